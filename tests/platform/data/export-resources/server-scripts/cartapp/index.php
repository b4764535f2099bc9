<?php // fixture: payment application

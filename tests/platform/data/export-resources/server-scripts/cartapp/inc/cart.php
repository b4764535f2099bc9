<?php // fixture: payment application include

<?php // fixture: form application

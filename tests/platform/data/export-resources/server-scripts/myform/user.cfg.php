<?php // fixture: user configuration

<?php // fixture: confirmation script

<?php // fixture: front file

<?php // fixture: service interface

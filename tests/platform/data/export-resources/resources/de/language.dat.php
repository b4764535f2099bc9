<?php // fixture: German texts

<?php // fixture: English texts

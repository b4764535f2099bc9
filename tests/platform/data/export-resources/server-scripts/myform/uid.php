<?php // fixture: uid

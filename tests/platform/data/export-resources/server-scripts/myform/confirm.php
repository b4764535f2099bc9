<?php // fixture: confirmation page

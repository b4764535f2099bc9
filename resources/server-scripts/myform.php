<?php
// Front file of a manually exported form. The export names it after the
// form folder beside it (Contact.php beside Contact/); the form page posts
// here, and the form application in that folder handles the request.
require __DIR__ . DIRECTORY_SEPARATOR . basename(__FILE__, '.php') . '/qvapp/index.php';

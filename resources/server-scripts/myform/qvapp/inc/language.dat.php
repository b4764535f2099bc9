<?php
// English texts of the form application. A form exported in another
// language carries that language's file under this name instead.
return array(
    'not_available' => 'This form cannot take submissions yet.',
    'no_configuration' => 'The configuration of this form is missing or damaged.',
);

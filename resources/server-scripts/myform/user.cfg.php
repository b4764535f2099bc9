<?php
// Settings of your own server that the form cannot know: edit them here
// after uploading the form. The form application reads this file; requested
// on its own it shows nothing.
return array(
    // How notification and auto-response emails leave the server: 'mail'
    // (PHP's mail function) or 'smtp' with the settings below.
    'mail_transport' => 'mail',
    'smtp_host' => '',
    'smtp_port' => 587,
    'smtp_username' => '',
    'smtp_password' => '',
);

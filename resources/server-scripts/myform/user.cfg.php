<?php
// Settings of your own server that the form cannot know: edit them here
// after uploading the form. The form application reads this file; requested
// on its own it shows nothing. A new export of the form keeps this file.
return array(
    // How notification and auto-response emails leave the server: 'mail'
    // (PHP's mail function, the only transport this version offers; the
    // smtp settings below are kept for a later one).
    'mail_transport' => 'mail',
    'smtp_host' => '',
    'smtp_port' => 587,
    'smtp_username' => '',
    'smtp_password' => '',
    // Where submissions, uploaded files and the failure log are kept: an
    // absolute path (starting with "/") to a folder PHP may write to, best
    // one outside the web site, which no address of the site reaches, for
    // example '/home/you/form-data/contact'. Empty: the storage folder
    // beside this file, whose name ("storage-" and 32 random letters and
    // digits) is the only thing keeping it from visitors on a server that
    // does not refuse it (see qvapp/README.txt).
    'storage_folder' => '',
    // The shortest time, in seconds, a person takes to fill in the form: a
    // form sent sooner after its page first opened (the time on a page sent
    // back with errors counts on) is taken for a bot's.
    'min_fill_seconds' => 3,
    // The largest uploaded file the form takes, in bytes, whatever the
    // form's own limit says.
    'max_upload_bytes' => 10485760,
    // How many emails to an address a visitor types may go out within the
    // last hour: the auto-response, and the notification where its To, CC
    // or BCC names a field of the form. They count together to one address
    // (its "+" tags and letter case make no other address), from one
    // visitor's computer (its internet address; visitors behind one proxy
    // share it, an IPv6 network of 64 bits counts as one computer) and for
    // this form from everybody together. Beyond that the submission is kept
    // and the notification goes to your own addresses; only the visitor's
    // address is left out: the form is no relay for mail to strangers. 0
    // switches a bound off. The counts are kept in the storage folder:
    // where the server cannot write there, such mail is held back (and the
    // failure log says so).
    'auto_responses_per_address' => 5,
    'auto_responses_per_client' => 30,
    'auto_responses_per_form' => 50,
    // The mailing-list service the form subscribes submitters with: its
    // domain (the data centre named in the API key goes in front of it), a
    // file of certificate authorities to trust instead of the server's own
    // (empty: the server's), and how many seconds its requests for one
    // submission may take together (the visitor waits for them).
    'mailing_list_domain' => 'api.mailchimp.com',
    'mailing_list_ca_file' => '',
    'mailing_list_timeout' => 10,
);

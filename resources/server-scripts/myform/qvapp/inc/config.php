<?php
// Reads the form's server configuration from the form folder:
// "form.cfg.php" (a manual export) or "form.cfg.dat" (the hosting service).
// The file starts with a PHP statement that ends any request for it; after
// that statement's closing tag comes one JSON object with the members "settings",
// "rules", "payment_rules", "conditional_rules", "resource_version" (hosting
// service only) and "application_version".

// The form folder: two levels above this file (<form>/qvapp/inc).
function qv_form_folder()
{
    return dirname(__DIR__, 2);
}

// The configuration as an array, or null when the folder has none or it
// cannot be read.
function qv_read_configuration($formFolder)
{
    foreach (array('form.cfg.php', 'form.cfg.dat') as $name) {
        $path = $formFolder . DIRECTORY_SEPARATOR . $name;
        if (!is_file($path)) {
            continue;
        }
        $text = file_get_contents($path);
        $end = $text === false ? false : strpos($text, '?>');
        if ($end === false) {
            return null;
        }
        $configuration = json_decode(substr($text, $end + 2), true);
        return is_array($configuration) ? $configuration : null;
    }
    return null;
}

// A text member of the form settings, or '' when it is missing.
function qv_setting($configuration, array $keys)
{
    $value = isset($configuration['settings']) ? $configuration['settings'] : null;
    foreach ($keys as $key) {
        if (!is_array($value) || !array_key_exists($key, $value)) {
            return '';
        }
        $value = $value[$key];
    }
    return is_string($value) ? $value : '';
}

<?php
// The failure log in the storage folder: one line per problem, with the
// submission's reference that the submitter is shown. Nothing of the
// submitted values is written, and no password: the log is for finding
// what went wrong, the data lives in the storage itself.
declare(strict_types=1);

const QV_LOG_NAME = 'qvapp.log';

// A fresh reference for one submission, short enough to read out.
function qv_new_reference(): string
{
    return bin2hex(random_bytes(6));
}

function qv_log_failure(string $storage, string $reference, string $step, string $message): void
{
    $line = gmdate('Y-m-d\TH:i:s\Z') . ' ' . $reference . ' [' . $step . '] ' .
        preg_replace('/[\x00-\x1F\x7F]+/', ' ', $message) . "\n";
    $path = $storage . DIRECTORY_SEPARATOR . QV_LOG_NAME;
    if (!is_dir($storage) || @file_put_contents($path, $line, FILE_APPEND | LOCK_EX) === false) {
        // The storage itself is the problem: the server's own log must do.
        error_log('Form application: ' . rtrim($line));
    }
}

// Logs the message unless the log holds it already: for a condition that
// lasts until the owner acts, one line says enough.
function qv_log_once(string $storage, string $reference, string $step, string $message): void
{
    $needle = ' [' . $step . '] ' . preg_replace('/[\x00-\x1F\x7F]+/', ' ', $message) . "\n";
    $handle = @fopen($storage . DIRECTORY_SEPARATOR . QV_LOG_NAME, 'rb');
    if ($handle !== false) {
        while (($line = fgets($handle)) !== false) {
            if (substr($line, -strlen($needle)) === $needle) {
                fclose($handle);
                return;
            }
        }
        fclose($handle);
    }
    qv_log_failure($storage, $reference, $step, $message);
}

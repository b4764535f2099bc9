<?php
// The CSV file of the submissions in the storage folder's "csv": UTF-8 with
// a byte-order mark (spreadsheets read the encoding from it), one header
// row when the file is made, then one row per submission. Writers hold an
// exclusive lock while they look at the file and append, so submissions at
// the same moment neither interleave nor write the header twice.
declare(strict_types=1);

const QV_CSV_TIME_COLUMN = 'Submitted';
// Columns no field can take (field names have no blanks): the column of a
// field named like the time column, and the order of a form that takes
// payments.
const QV_CSV_TIME_FIELD_COLUMN = 'Submitted (field)';
const QV_CSV_PAYMENT_COLUMNS = array(
    'reference' => 'Payment reference',
    'total' => 'Payment total',
    'currency' => 'Payment currency',
);
// The status of an order no gateway could take.
const QV_CSV_PAYMENT_STATUS_COLUMN = 'Payment status';
// The mailing lists a submission asks to leave, in a form whose lists take
// such requests.
const QV_CSV_UNSUBSCRIBE_COLUMN = 'Asks to leave mailing lists';
// What a page of an earlier version of the form sent under names the form
// no longer has (qv_earlier_text).
const QV_CSV_EARLIER_COLUMN = 'Values of an earlier form';

// The file name of the settings made safe for one name in the csv folder.
function qv_csv_file_name(string $configured): string
{
    $name = basename(str_replace('\\', '/', trim($configured)));
    $name = (string) preg_replace('/[^A-Za-z0-9._ -]/', '_', $name);
    $name = ltrim($name, '. ');
    if ($name === '') {
        $name = 'form-results.csv';
    }
    if (strtolower(substr($name, -4)) !== '.csv') {
        $name .= '.csv';
    }
    return $name;
}

// A cell a spreadsheet would read as a formula gets a leading apostrophe:
// submitted text is shown, never run. Some imports trim the blanks at the
// start of a cell first, or drop what cannot be seen, so a formula sign
// behind blanks (spaces, no-break spaces, any other kind), control
// characters or invisible format characters (zero-width spaces, word
// joiners, byte-order marks) counts too.
function qv_csv_cell(string $value): string
{
    if (preg_match('/^[\s\p{Z}\p{Cc}\p{Cf}]*[=+\-@]|^[\t\r]/u', $value) === 1) {
        return "'" . $value;
    }
    return $value;
}

// The cells of one submission by column name: the fields in form order,
// then the order when the form takes payments, then the lists it asks to
// leave where the form's lists take such requests.
function qv_csv_cells(array $submission): array
{
    $cells = array();
    foreach ($submission['fields'] as $field) {
        $column = $field['name'] === QV_CSV_TIME_COLUMN ? QV_CSV_TIME_FIELD_COLUMN : $field['name'];
        $cells[$column] = $field['hidden'] ? '' : implode(', ', $field['stored']);
    }
    if (isset($submission['payment'])) {
        foreach (QV_CSV_PAYMENT_COLUMNS as $member => $column) {
            $cells[$column] = $submission['payment'][$member];
        }
    }
    if (isset($submission['payment']['status'])) {
        $cells[QV_CSV_PAYMENT_STATUS_COLUMN] = $submission['payment']['status'];
    }
    if (isset($submission['unsubscribe'])) {
        $cells[QV_CSV_UNSUBSCRIBE_COLUMN] = qv_unsubscribe_lists($submission);
    }
    $earlier = qv_earlier_text($submission);
    if ($earlier !== '') {
        $cells[QV_CSV_EARLIER_COLUMN] = $earlier;
    }
    return $cells;
}

// Whether a submission's cells all stand under a header of their own in a
// file with this header, and every field the header names is still one of
// the form's: then its row goes on in that file. Payment and unsubscribe
// columns may stay empty (a submission without an order). The first column
// of the time's name holds the time; a later one of that name is the field
// named like it.
function qv_csv_fits(array $header, array $cells): bool
{
    if (count($header) === 0 || $header[0] !== QV_CSV_TIME_COLUMN) {
        return false;
    }
    $columns = array();
    foreach (array_slice($header, 1) as $column) {
        $columns[$column === QV_CSV_TIME_COLUMN ? QV_CSV_TIME_FIELD_COLUMN : $column] = true;
    }
    foreach (array_keys($cells) as $name) {
        if (!isset($columns[$name])) {
            return false;
        }
    }
    $optional = array_flip(array_merge(array_values(QV_CSV_PAYMENT_COLUMNS), array(QV_CSV_PAYMENT_STATUS_COLUMN,
        QV_CSV_UNSUBSCRIBE_COLUMN, QV_CSV_EARLIER_COLUMN)));
    foreach (array_keys($columns) as $column) {
        if (!array_key_exists($column, $cells) && !isset($optional[$column])) {
            return false;
        }
    }
    return true;
}

// The row of one submission in the order of `$header`, which fits it
// (qv_csv_fits).
function qv_csv_row(array $header, array $cells, string $time): array
{
    $row = array($time);
    foreach (array_slice($header, 1) as $column) {
        if ($column === QV_CSV_TIME_COLUMN) {
            $column = QV_CSV_TIME_FIELD_COLUMN;
        }
        $row[] = array_key_exists($column, $cells) ? qv_csv_cell($cells[$column]) : '';
    }
    return $row;
}

// The files of one CSV name are numbered in the order they were begun: the
// name itself, then "<name> 2.csv", "<name> 3.csv" and on, each begun when
// the form's fields changed. The number of a file name of the series, or 0.
function qv_csv_number(string $base, string $name): int
{
    if ($name === $base) {
        return 1;
    }
    $stem = substr($base, 0, -4);
    if (preg_match('/^' . preg_quote($stem, '/') . ' ([1-9][0-9]{0,8})\.csv$/', $name, $m) === 1 && $m[1] !== '1') {
        return (int) $m[1];
    }
    return 0;
}

function qv_csv_numbered(string $base, int $number): string
{
    return $number === 1 ? $base : substr($base, 0, -4) . ' ' . $number . '.csv';
}

// The number of the series' latest file in the folder (1 when there is none).
function qv_csv_latest(string $folder, string $base): int
{
    $latest = 1;
    $names = @scandir($folder);
    foreach ($names === false ? array() : $names as $name) {
        $latest = max($latest, qv_csv_number($base, (string) $name));
    }
    return $latest;
}

// Appends the submission to the latest file of the series when its columns
// fit that file's header, else begins the next file with a header of its
// own: the rows already written stay as they are, and every value stands
// under its field's name. '' on success, else what went wrong.
function qv_store_csv(array $submission, string $storage, string $fileName, string $time): string
{
    $folder = qv_storage_subfolder($storage, 'csv');
    if ($folder === '') {
        return 'the csv folder cannot be made';
    }
    $base = qv_csv_file_name($fileName);
    $cells = qv_csv_cells($submission);
    $header = array_merge(array(QV_CSV_TIME_COLUMN), array_keys($cells));
    // Each round either writes or sees a later file than the round before;
    // the bound only keeps a folder that misbehaves from holding the request.
    for ($round = 0; $round < 100; $round++) {
        $number = qv_csv_latest($folder, $base);
        $path = $folder . DIRECTORY_SEPARATOR . qv_csv_numbered($base, $number);
        $handle = @fopen($path, 'c+b');
        if ($handle === false) {
            return 'the csv file cannot be opened for writing';
        }
        if (!flock($handle, LOCK_EX)) {
            fclose($handle);
            return 'the csv file cannot be locked';
        }
        // Another submission may have begun a later file while this one
        // waited for the lock: the row goes there.
        if (qv_csv_latest($folder, $base) !== $number) {
            flock($handle, LOCK_UN);
            fclose($handle);
            continue;
        }
        $stat = fstat($handle);
        $problem = '';
        if ($stat !== false && $stat['size'] > 0) {
            $existing = qv_csv_read_header($handle);
            if ($existing === null || !qv_csv_fits($existing, $cells)) {
                flock($handle, LOCK_UN);
                fclose($handle);
                // Made empty and exclusively: whoever locks it first writes
                // its header, and a name another request made first is taken
                // up by the next round.
                $next = @fopen($folder . DIRECTORY_SEPARATOR . qv_csv_numbered($base, $number + 1), 'xb');
                if ($next !== false) {
                    fclose($next);
                } elseif (qv_csv_latest($folder, $base) === $number) {
                    return 'the next csv file cannot be made';
                }
                continue;
            }
            $header = $existing;
            fseek($handle, 0, SEEK_END);
        } elseif (fwrite($handle, "\xEF\xBB\xBF") !== 3 || qv_csv_write($handle, $header) === false) {
            $problem = 'the csv header cannot be written';
        }
        if ($problem === '' && qv_csv_write($handle, qv_csv_row($header, $cells, $time)) === false) {
            $problem = 'the csv row cannot be written';
        }
        if ($problem === '' && !fflush($handle)) {
            $problem = 'the csv file cannot be written to disk';
        }
        flock($handle, LOCK_UN);
        fclose($handle);
        return $problem;
    }
    return 'the csv file keeps changing';
}

function qv_csv_write($handle, array $row)
{
    // No escape character: quotes are doubled, as every spreadsheet expects.
    return fputcsv($handle, $row, ',', '"', '');
}

function qv_csv_read_header($handle)
{
    rewind($handle);
    $row = fgetcsv($handle, 0, ',', '"', '');
    if (!is_array($row) || count($row) === 0 || $row[0] === null) {
        return null;
    }
    $row[0] = (string) preg_replace('/^\xEF\xBB\xBF/', '', (string) $row[0]);
    return array_map('strval', $row);
}

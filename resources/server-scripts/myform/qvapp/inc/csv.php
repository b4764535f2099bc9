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
// The mailing lists a submission asks to leave, in a form whose lists take
// such requests.
const QV_CSV_UNSUBSCRIBE_COLUMN = 'Asks to leave mailing lists';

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
    if (isset($submission['unsubscribe'])) {
        $cells[QV_CSV_UNSUBSCRIBE_COLUMN] = qv_unsubscribe_lists($submission);
    }
    return $cells;
}

// The row of one submission in the order of `$header`; fields the header
// does not know (the form gained them after the file was made) follow as
// "name: value" cells, so that nothing submitted is dropped. The first
// column of the time's name holds the time; a later one of that name is a
// field's, from a file written before such a field had a column of its own.
function qv_csv_row(array $header, array $submission, string $time): array
{
    $cells = qv_csv_cells($submission);
    $row = array();
    $used = array();
    $timeWritten = false;
    foreach ($header as $column) {
        if ($column === QV_CSV_TIME_COLUMN && !$timeWritten) {
            $row[] = $time;
            $timeWritten = true;
            continue;
        }
        if ($column === QV_CSV_TIME_COLUMN) {
            $column = QV_CSV_TIME_FIELD_COLUMN;
        }
        if (array_key_exists($column, $cells) && !isset($used[$column])) {
            $row[] = qv_csv_cell($cells[$column]);
            $used[$column] = true;
        } else {
            $row[] = '';
        }
    }
    foreach ($cells as $name => $value) {
        if (!isset($used[$name]) && $value !== '') {
            $row[] = qv_csv_cell($name . ': ' . $value);
        }
    }
    return $row;
}

// Appends the submission; '' on success, else what went wrong.
function qv_store_csv(array $submission, string $storage, string $fileName, string $time): string
{
    $folder = qv_storage_subfolder($storage, 'csv');
    if ($folder === '') {
        return 'the csv folder cannot be made';
    }
    $path = $folder . DIRECTORY_SEPARATOR . qv_csv_file_name($fileName);
    $handle = @fopen($path, 'c+b');
    if ($handle === false) {
        return 'the csv file cannot be opened for writing';
    }
    $problem = '';
    if (!flock($handle, LOCK_EX)) {
        fclose($handle);
        return 'the csv file cannot be locked';
    }
    $stat = fstat($handle);
    $header = array_merge(array(QV_CSV_TIME_COLUMN), array_keys(qv_csv_cells($submission)));
    if ($stat !== false && $stat['size'] > 0) {
        $existing = qv_csv_read_header($handle);
        if ($existing !== null) {
            $header = $existing;
        }
        fseek($handle, 0, SEEK_END);
    } else {
        if (fwrite($handle, "\xEF\xBB\xBF") !== 3 || qv_csv_write($handle, $header) === false) {
            $problem = 'the csv header cannot be written';
        }
    }
    if ($problem === '' && qv_csv_write($handle, qv_csv_row($header, $submission, $time)) === false) {
        $problem = 'the csv row cannot be written';
    }
    if ($problem === '' && !fflush($handle)) {
        $problem = 'the csv file cannot be written to disk';
    }
    flock($handle, LOCK_UN);
    fclose($handle);
    return $problem;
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

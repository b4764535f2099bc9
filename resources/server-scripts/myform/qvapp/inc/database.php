<?php
// The submissions table in the owner's MySQL or MariaDB database, through
// PDO. The table is made when it is missing, and gains a column when the
// form gained a field, or when a table the owner made lacks one the
// application writes. Names of the table and columns come from the
// configuration and are checked and quoted; every value goes in as a bound
// parameter.
//
// A value is kept whole or not at all: the session asks for the strict
// mode and four-byte UTF-8 whatever the server's defaults, so a value a
// column cannot hold (too long, or characters its character set lacks) is
// refused rather than cut or turned into "?", and the refusal names the
// column and why.
declare(strict_types=1);

const QV_DB_ID_COLUMN = '_qv_id';
const QV_DB_TIME_COLUMN = '_qv_submitted';
// The order of a form that takes payments, in columns no field name can
// take. A table made before the form took payments gains them.
const QV_DB_PAYMENT_COLUMNS = array(
    'reference' => array('_qv_payment_reference', 'VARCHAR(64) NULL'),
    'total' => array('_qv_payment_total', 'DECIMAL(20,2) NULL'),
    'currency' => array('_qv_payment_currency', 'CHAR(3) NULL'),
);

// The status of an order no gateway could take.
const QV_DB_PAYMENT_STATUS_COLUMN = '_qv_payment_status';
// The mailing lists a submission asks to leave, in a form whose lists take
// such requests.
const QV_DB_UNSUBSCRIBE_COLUMN = '_qv_unsubscribe';
// What a page of an earlier version of the form sent under names the form
// no longer has (qv_earlier_text).
const QV_DB_EARLIER_COLUMN = '_qv_earlier_values';
// MySQL's and MariaDB's numbers of the errors that say a value does not fit
// its column, and that a column is there already.
const QV_DB_VALUE_ERRORS = array(1264, 1292, 1366, 1406);
const QV_DB_DUPLICATE_COLUMN = 1060;

function qv_db_identifier(string $name): string
{
    return '`' . str_replace('`', '``', $name) . '`';
}

// The column of a field; the file itself of an upload that the form keeps
// in the database goes into a column of its own, which no field name can
// take (field names start with a letter).
function qv_db_file_column(string $key): string
{
    $column = '_qvf_' . $key;
    return strlen($column) <= 64 ? $column : substr($column, 0, 55) . '_' . substr(md5($key), 0, 8);
}

function qv_db_keeps_file(array $field): bool
{
    return $field['type'] === 'fileupload' && isset($field['rule']['database']) &&
        $field['rule']['database'] === true;
}

// The columns the table needs, in form order: name => SQL type. The time
// is one of them: a table made by hand may lack it (the column made with
// the table requires it; one added later is left empty in the rows there).
function qv_db_columns(array $submission): array
{
    $columns = array(QV_DB_TIME_COLUMN => 'DATETIME NULL');
    foreach ($submission['fields'] as $key => $field) {
        $columns[$key] = 'MEDIUMTEXT NULL';
        if (qv_db_keeps_file($field)) {
            $columns[qv_db_file_column($key)] = 'LONGBLOB NULL';
        }
    }
    if (isset($submission['payment'])) {
        foreach (QV_DB_PAYMENT_COLUMNS as $column) {
            $columns[$column[0]] = $column[1];
        }
    }
    if (isset($submission['payment']['status'])) {
        $columns[QV_DB_PAYMENT_STATUS_COLUMN] = 'MEDIUMTEXT NULL';
    }
    if (isset($submission['unsubscribe'])) {
        $columns[QV_DB_UNSUBSCRIBE_COLUMN] = 'MEDIUMTEXT NULL';
    }
    if (qv_earlier_text($submission) !== '') {
        $columns[QV_DB_EARLIER_COLUMN] = 'MEDIUMTEXT NULL';
    }
    return $columns;
}

// Stores the submission; '' on success, else what went wrong (without the
// password, which PDO's messages never carry, but we make sure).
function qv_store_database(array $submission, array $settings, string $time): string
{
    $table = isset($settings['tablename']) && is_string($settings['tablename'])
        ? trim($settings['tablename']) : '';
    if (preg_match('/^[A-Za-z0-9_]{1,64}$/', $table) !== 1) {
        return 'the table name "' . $table . '" is not a plain name';
    }
    if (!extension_loaded('pdo_mysql')) {
        return 'PHP on this server has no MySQL support (pdo_mysql)';
    }
    $host = isset($settings['server']) && is_string($settings['server']) ? trim($settings['server']) : '';
    $database = isset($settings['database']) && is_string($settings['database'])
        ? trim($settings['database']) : '';
    $port = isset($settings['port']) && is_int($settings['port']) && $settings['port'] > 0
        ? $settings['port'] : 3306;
    if ($host === '' || preg_match('/[;=\s]/', $host . $database) === 1 || $database === '') {
        return 'the database server or name is not usable';
    }
    $user = isset($settings['username']) && is_string($settings['username']) ? $settings['username'] : '';
    $password = isset($settings['password']) && is_string($settings['password']) ? $settings['password'] : '';
    try {
        $pdo = new PDO(
            'mysql:host=' . $host . ';port=' . $port . ';dbname=' . $database . ';charset=utf8mb4',
            $user,
            $password,
            array(
                PDO::ATTR_ERRMODE => PDO::ERRMODE_EXCEPTION,
                PDO::ATTR_EMULATE_PREPARES => false,
                PDO::ATTR_TIMEOUT => 10,
            )
        );
        // Strict for every table (not only transactional ones), so that
        // nothing is cut or replaced; the character set again, for servers
        // that take the connection's from their own configuration.
        $pdo->exec("SET NAMES utf8mb4");
        $pdo->exec("SET SESSION sql_mode = 'STRICT_ALL_TABLES,NO_ENGINE_SUBSTITUTION'");
        qv_db_prepare_table($pdo, $table, qv_db_columns($submission));
        qv_db_insert($pdo, $table, $submission, $time);
    } catch (Throwable $e) {
        $message = $e->getMessage();
        if ($password !== '') {
            $message = str_replace($password, '***', $message);
        }
        $code = $e instanceof PDOException && isset($e->errorInfo[1]) ? (int) $e->errorInfo[1] : 0;
        if (in_array($code, QV_DB_VALUE_ERRORS, true)) {
            return 'the table "' . $table . '" cannot hold a value whole, so nothing was stored there: ' . $message;
        }
        return 'the database refused the submission: ' . $message;
    }
    return '';
}

// Makes the table when it is missing and adds the columns it lacks. Only
// what is missing is asked for, so a user that may only insert into a
// table that has every column stores as well. A column another submission
// added meanwhile is no failure.
function qv_db_prepare_table(PDO $pdo, string $table, array $columns): void
{
    $present = qv_db_present_columns($pdo, $table);
    if (count($present) === 0) {
        $definitions = array(
            qv_db_identifier(QV_DB_ID_COLUMN) . ' BIGINT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY',
            qv_db_identifier(QV_DB_TIME_COLUMN) . ' DATETIME NOT NULL',
        );
        foreach ($columns as $name => $type) {
            if ($name !== QV_DB_TIME_COLUMN) {
                $definitions[] = qv_db_identifier($name) . ' ' . $type;
            }
        }
        $pdo->exec('CREATE TABLE IF NOT EXISTS ' . qv_db_identifier($table) . ' (' .
            implode(', ', $definitions) . ') DEFAULT CHARSET=utf8mb4');
        $present = qv_db_present_columns($pdo, $table);
    }
    foreach ($columns as $name => $type) {
        if (isset($present[strtolower($name)])) {
            continue;
        }
        try {
            $pdo->exec('ALTER TABLE ' . qv_db_identifier($table) . ' ADD COLUMN ' .
                qv_db_identifier($name) . ' ' . $type);
        } catch (PDOException $e) {
            if (!isset($e->errorInfo[1]) || (int) $e->errorInfo[1] !== QV_DB_DUPLICATE_COLUMN) {
                throw $e;
            }
        }
    }
}

// The table's columns by lower-case name; empty when there is no table.
function qv_db_present_columns(PDO $pdo, string $table): array
{
    $query = $pdo->prepare('SELECT COLUMN_NAME FROM information_schema.COLUMNS ' .
        'WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ?');
    $query->execute(array($table));
    $present = array();
    foreach ($query->fetchAll(PDO::FETCH_COLUMN, 0) as $column) {
        $present[strtolower((string) $column)] = true;
    }
    return $present;
}

function qv_db_insert(PDO $pdo, string $table, array $submission, string $time): void
{
    $names = array(qv_db_identifier(QV_DB_TIME_COLUMN));
    $values = array(array($time, PDO::PARAM_STR));
    foreach ($submission['fields'] as $key => $field) {
        $names[] = qv_db_identifier($key);
        $values[] = $field['hidden'] ? array(null, PDO::PARAM_NULL)
            : array(implode(', ', $field['stored']), PDO::PARAM_STR);
        if (qv_db_keeps_file($field)) {
            $names[] = qv_db_identifier(qv_db_file_column($key));
            $path = isset($field['file']['path']) ? $field['file']['path'] : '';
            $bytes = $path !== '' ? file_get_contents($path) : false;
            $values[] = $bytes === false ? array(null, PDO::PARAM_NULL) : array($bytes, PDO::PARAM_LOB);
        }
    }
    if (isset($submission['payment'])) {
        foreach (QV_DB_PAYMENT_COLUMNS as $member => $column) {
            $names[] = qv_db_identifier($column[0]);
            $values[] = array($submission['payment'][$member], PDO::PARAM_STR);
        }
    }
    if (isset($submission['payment']['status'])) {
        $names[] = qv_db_identifier(QV_DB_PAYMENT_STATUS_COLUMN);
        $values[] = array($submission['payment']['status'], PDO::PARAM_STR);
    }
    $earlier = qv_earlier_text($submission);
    if ($earlier !== '') {
        $names[] = qv_db_identifier(QV_DB_EARLIER_COLUMN);
        $values[] = array($earlier, PDO::PARAM_STR);
    }
    if (isset($submission['unsubscribe'])) {
        $lists = qv_unsubscribe_lists($submission);
        $names[] = qv_db_identifier(QV_DB_UNSUBSCRIBE_COLUMN);
        $values[] = $lists === '' ? array(null, PDO::PARAM_NULL) : array($lists, PDO::PARAM_STR);
    }
    $statement = $pdo->prepare('INSERT INTO ' . qv_db_identifier($table) . ' (' . implode(', ', $names) .
        ') VALUES (' . implode(', ', array_fill(0, count($names), '?')) . ')');
    foreach ($values as $i => $value) {
        $statement->bindValue($i + 1, $value[0], $value[1]);
    }
    $statement->execute();
}

<?php
// The submissions table in the owner's MySQL or MariaDB database, through
// PDO. The table is made when it is missing, and gains a column when the
// form gained a field. Names of the table and columns come from the
// configuration and are checked and quoted; every value goes in as a bound
// parameter.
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

// The mailing lists a submission asks to leave, in a form whose lists take
// such requests.
const QV_DB_UNSUBSCRIBE_COLUMN = '_qv_unsubscribe';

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

// The columns the table needs, in form order: name => SQL type.
function qv_db_columns(array $submission): array
{
    $columns = array();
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
    if (isset($submission['unsubscribe'])) {
        $columns[QV_DB_UNSUBSCRIBE_COLUMN] = 'MEDIUMTEXT NULL';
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
        qv_db_prepare_table($pdo, $table, qv_db_columns($submission));
        qv_db_insert($pdo, $table, $submission, $time);
    } catch (Throwable $e) {
        $message = $e->getMessage();
        if ($password !== '') {
            $message = str_replace($password, '***', $message);
        }
        return 'the database refused the submission: ' . $message;
    }
    return '';
}

function qv_db_prepare_table(PDO $pdo, string $table, array $columns): void
{
    $definitions = array(
        qv_db_identifier(QV_DB_ID_COLUMN) . ' BIGINT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY',
        qv_db_identifier(QV_DB_TIME_COLUMN) . ' DATETIME NOT NULL',
    );
    foreach ($columns as $name => $type) {
        $definitions[] = qv_db_identifier($name) . ' ' . $type;
    }
    $pdo->exec('CREATE TABLE IF NOT EXISTS ' . qv_db_identifier($table) . ' (' .
        implode(', ', $definitions) . ') DEFAULT CHARSET=utf8mb4');

    $query = $pdo->prepare('SELECT COLUMN_NAME FROM information_schema.COLUMNS ' .
        'WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ?');
    $query->execute(array($table));
    $present = array();
    foreach ($query->fetchAll(PDO::FETCH_COLUMN, 0) as $column) {
        $present[strtolower((string) $column)] = true;
    }
    foreach ($columns as $name => $type) {
        if (!isset($present[strtolower($name)])) {
            $pdo->exec('ALTER TABLE ' . qv_db_identifier($table) . ' ADD COLUMN ' .
                qv_db_identifier($name) . ' ' . $type);
        }
    }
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

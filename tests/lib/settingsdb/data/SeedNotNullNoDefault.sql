-- Test seed: a newer seed whose merge must be refused.
--
-- TExtraSettings here has one column more than in the product seed,
-- ESScope INTEGER NOT NULL without a DEFAULT. Such a column cannot be added
-- to a table that already exists, so merging this seed into an older
-- database (the product seed with its DataBaseVersion lowered) fails on
-- TExtraSettings: the open fails with the alter-table error, TExtraSettings
-- keeps its columns, and DataBaseVersion stays as it was, so the next start
-- tries the merge again. Build it with
--     sqlite3 SeedNotNullNoDefault.tws < SeedNotNullNoDefault.sql
--
-- The merge visits tables in name order (TApplications, TEncryptedFields,
-- TEncryptedTables, TExtraSettings, TGlobalSettings): TExtraSettings was
-- picked because it comes before TGlobalSettings, so the failure stops the
-- merge before the seed's DataBaseVersion row could reach an older database
-- that lacks that row.

BEGIN TRANSACTION;

CREATE TABLE TGlobalSettings (
    IDGlobal      INTEGER PRIMARY KEY,
    GlobalName    TEXT,
    GlobalValue   TEXT,
    GlobalEncrypt INTEGER DEFAULT 0,
    GlobalFormat  INTEGER DEFAULT 2
);
INSERT INTO TGlobalSettings (IDGlobal, GlobalName, GlobalValue, GlobalEncrypt, GlobalFormat)
    VALUES (1, 'DataBaseVersion', '1.0.10', 0, 2);

CREATE TABLE TEncryptedTables (
    IDTable   INTEGER PRIMARY KEY,
    TableName TEXT
);
INSERT INTO TEncryptedTables (IDTable, TableName) VALUES (1, 'TServers');
INSERT INTO TEncryptedTables (IDTable, TableName) VALUES (2, 'TProxies');

CREATE TABLE TEncryptedFields (
    IDField    INTEGER PRIMARY KEY,
    IDEncTable INTEGER,
    FieldName  TEXT
);
INSERT INTO TEncryptedFields (IDField, IDEncTable, FieldName) VALUES (1, 1, 'ServerPass');
INSERT INTO TEncryptedFields (IDField, IDEncTable, FieldName) VALUES (2, 2, 'ProxyPass');

CREATE TABLE TApplications (
    IDApp               INTEGER PRIMARY KEY,
    AppName             TEXT,
    UsesCommonEditor    INTEGER DEFAULT 1,
    UsesCommonServers   INTEGER DEFAULT 1,
    UsesCommonProxies   INTEGER DEFAULT 1,
    UsesCommonTemplates INTEGER DEFAULT 1,
    AppVersion          TEXT
);

-- Program settings with the column the merge must refuse to add.
CREATE TABLE TExtraSettings (
    IDExtraSettings INTEGER PRIMARY KEY,
    IDApp           INTEGER,
    ESName          TEXT,
    ESValue         TEXT,
    ESFormat        INTEGER DEFAULT 2,
    ESScope         INTEGER NOT NULL
);

COMMIT;

-- Test seed: a "newer" seed to merge into an older settings database.
--
-- The older database is the product seed (resources/seed/SharedSettings.sql)
-- with its DataBaseVersion lowered (say to 1.0.9, or the row removed), so that
-- opening it with this file as the seed runs the merge. Build this file with
--     sqlite3 SeedWithModels.tws < SeedWithModels.sql
-- It keeps DataBaseVersion "1.0.10" and carries only the tables the merge
-- cases need; tables it lacks are left alone in the older database.
--
-- What the merge must make of the older database:
--  * TEditorLangs, steered by TEditorLangsModel:
--      - IDLang 2 (CSS) has Overwrite 1: every column is rewritten from this
--        seed, so its FilePattern becomes '*.css;*.scss'.
--      - IDLang 3 (JavaScript) differs here too ('*.js;*.json;*.mjs') but its
--        model row has Overwrite 0 and Remove 0: the old row stays as it was
--        ('*.js;*.json').
--      - IDLang 5 (Plain Text) has Remove 1: the row is deleted.
--      - IDLang 6 (Markdown) is new: it is inserted.
--      - IDLang 1 and 4 are the same as before and stay.
--  * TSnippets gains the column CursorPos (INTEGER NOT NULL DEFAULT -1):
--      - rows 1 to 5 exist in both: only the added column is filled from this
--        seed (1 -> 70, 2 -> 9, 3 -> 28, 4 -> 18, 5 -> 6); their other columns
--        stay, so row 4 keeps the Description 'Function declaration' although
--        this seed says 'Function declaration with a body'.
--      - row 6 (CSS comment) is new: it is inserted with CursorPos 3.
--      - rows that only the older database has get the default -1.
--  * TEditorThemes does not exist in the older database: it is created with
--    both rows.
--  * TEditorLangsModel itself never reaches the older database.
-- Table names sort TApplications, TEditorLangs, TEditorThemes,
-- TEncryptedFields, TEncryptedTables, TGlobalSettings, TSnippets: the order
-- in which the merge visits them.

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

-- Languages: the product rows with one overwritten, one changed without
-- permission, one removed and one added (see the top of the file).
CREATE TABLE TEditorLangs (
    IDLang      INTEGER PRIMARY KEY,
    LangName    TEXT,
    Lexer       INTEGER DEFAULT 0,
    FilePattern TEXT,
    Folds       INTEGER DEFAULT 0,
    StyleBits   INTEGER DEFAULT 0,
    DisplayPos  INTEGER DEFAULT -1,
    ShortName   TEXT
);
INSERT INTO TEditorLangs (IDLang, LangName, Lexer, FilePattern, Folds, StyleBits, DisplayPos, ShortName)
    VALUES (1, 'HTML', 4, '*.html;*.htm;*.xhtml;*.shtml', 1, 7, 0, 'html');
INSERT INTO TEditorLangs (IDLang, LangName, Lexer, FilePattern, Folds, StyleBits, DisplayPos, ShortName)
    VALUES (2, 'CSS', 38, '*.css;*.scss', 1, 5, 1, 'css');
INSERT INTO TEditorLangs (IDLang, LangName, Lexer, FilePattern, Folds, StyleBits, DisplayPos, ShortName)
    VALUES (3, 'JavaScript', 3, '*.js;*.json;*.mjs', 1, 5, 2, 'js');
INSERT INTO TEditorLangs (IDLang, LangName, Lexer, FilePattern, Folds, StyleBits, DisplayPos, ShortName)
    VALUES (4, 'PHP', 69, '*.php;*.phtml', 1, 7, 3, 'php');
INSERT INTO TEditorLangs (IDLang, LangName, Lexer, FilePattern, Folds, StyleBits, DisplayPos, ShortName)
    VALUES (5, 'Plain Text', 1, '*.txt;*.*', 0, 5, 4, 'txt');
INSERT INTO TEditorLangs (IDLang, LangName, Lexer, FilePattern, Folds, StyleBits, DisplayPos, ShortName)
    VALUES (6, 'Markdown', 1, '*.md;*.markdown', 0, 5, 5, 'md');

-- Which TEditorLangs rows the merge overwrites or removes, by the table's key.
-- A row with both flags 0 asks for nothing.
CREATE TABLE TEditorLangsModel (
    IDLang    INTEGER PRIMARY KEY,
    Overwrite INTEGER NOT NULL DEFAULT 0,
    Remove    INTEGER NOT NULL DEFAULT 0
);
INSERT INTO TEditorLangsModel (IDLang, Overwrite, Remove) VALUES (2, 1, 0);
INSERT INTO TEditorLangsModel (IDLang, Overwrite, Remove) VALUES (3, 0, 0);
INSERT INTO TEditorLangsModel (IDLang, Overwrite, Remove) VALUES (5, 0, 1);

-- Built-in snippets with a cursor position: the column the older database
-- lacks. Its default is an integer, which survives being re-quoted by the
-- merge.
CREATE TABLE TSnippets (
    IDSnippet   INTEGER PRIMARY KEY,
    IDLang      INTEGER DEFAULT -1,
    Label       TEXT,
    Description TEXT,
    Value       TEXT,
    CursorPos   INTEGER NOT NULL DEFAULT -1
);
INSERT INTO TSnippets (IDSnippet, IDLang, Label, Description, Value, CursorPos) VALUES (1, 1, 'HTML5 page', 'Skeleton of an HTML5 document',
'<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title></title>
</head>
<body>
</body>
</html>
', 70);
INSERT INTO TSnippets (IDSnippet, IDLang, Label, Description, Value, CursorPos) VALUES (2, 1, 'Link', 'Link that opens in a new window',
'<a href="" target="_blank"></a>', 9);
INSERT INTO TSnippets (IDSnippet, IDLang, Label, Description, Value, CursorPos) VALUES (3, 2, 'Media query', 'Rules for narrow screens',
'@media (max-width: 600px) {
}
', 28);
INSERT INTO TSnippets (IDSnippet, IDLang, Label, Description, Value, CursorPos) VALUES (4, 3, 'Function', 'Function declaration with a body',
'function name() {
}
', 18);
INSERT INTO TSnippets (IDSnippet, IDLang, Label, Description, Value, CursorPos) VALUES (5, 4, 'PHP block', 'Opening and closing PHP tags',
'<?php

?>', 6);
INSERT INTO TSnippets (IDSnippet, IDLang, Label, Description, Value, CursorPos) VALUES (6, 2, 'Comment', 'Block comment',
'/*  */', 3);

-- Colour themes of the editor: a table the older database does not have.
CREATE TABLE TEditorThemes (
    IDTheme   INTEGER PRIMARY KEY,
    ThemeName TEXT,
    IsDark    INTEGER DEFAULT 0
);
INSERT INTO TEditorThemes (IDTheme, ThemeName, IsDark) VALUES (1, 'Light', 0);
INSERT INTO TEditorThemes (IDTheme, ThemeName, IsDark) VALUES (2, 'Dark', 1);

COMMIT;

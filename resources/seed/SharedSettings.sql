-- Seed of the shared settings database SharedSettings.tws.
--
-- The application ships the database built from this script:
--     sqlite3 SharedSettings.tws < SharedSettings.sql
-- A user whose database is missing (or empty) gets a copy of it. An older
-- database is brought up to date by merging a newer seed into it: tables it
-- lacks are created with the seed's rows, columns it lacks are added, and seed
-- rows whose key it lacks are inserted. Rows are matched by the table's one
-- INTEGER PRIMARY KEY column, so ids of seed rows must never be reused for
-- something else in a later seed.
--
-- The file is shared by the maker's desktop applications (this application,
-- the editors, the file-transfer tools). Each table below says what it keeps.
--
-- Keep these rules when the seed changes:
--  * Every table has exactly one INTEGER PRIMARY KEY column; key columns start
--    with ID. No AUTOINCREMENT: the merge would have to carry sqlite_sequence.
--  * Raise DataBaseVersion in TGlobalSettings together with the structure
--    version the settings helper compares against; an older database is only
--    merged when its stored version is lower.
--  * A column added to an existing table must not be NOT NULL without a
--    DEFAULT: the merge cannot add such a column to a table that has rows and
--    refuses the whole table.
--  * Text columns carry no DEFAULT. The merge re-quotes the default it reads
--    back from the table description; an integer default survives that, a
--    quoted text default would come back with its quotes as part of the value.
--  * Seed rows give every column a value, never NULL: the merge hands values
--    over as text, and a NULL would arrive in the user's database as ''.
--  * No MagicNumber row: every installation stores its own number on the
--    first open and derives its column key from it.
--  * No rows in tables that hold encrypted columns (TServers, TProxies): the
--    seed has no column key to encrypt them with.
--  * No table whose name ends in "Model": such tables only steer a merge
--    (which rows to overwrite or remove) and are dropped after it.
--  * Tables that the store joins name some columns unqualified: TServers and
--    TProxies with TApplications (USING IDApp), TEncryptedTables with
--    TEncryptedFields, TEditorKeywords with TEditorKeywordsValues. A new column
--    must not repeat a column name of its join partner.
--  * No UNIQUE constraints: the readers resolve duplicate rows themselves
--    (the first or the last row read wins), and a constraint would make
--    writes fail that they expect to succeed.

BEGIN TRANSACTION;

------------------------------------------------------------------------------
-- Store tables
------------------------------------------------------------------------------

-- Global settings shared by every application that uses the file: the
-- version of the table structure, and the store's own key settings
-- (UsesPassword, EncryptionKey, MagicNumber), which are added at run time.
-- GlobalEncrypt 1 means GlobalValue holds cipher text; GlobalFormat is the
-- kind of the value (0 integer, 2 text).
CREATE TABLE TGlobalSettings (
    IDGlobal      INTEGER PRIMARY KEY,
    GlobalName    TEXT,
    GlobalValue   TEXT,
    GlobalEncrypt INTEGER DEFAULT 0,
    GlobalFormat  INTEGER DEFAULT 2
);
INSERT INTO TGlobalSettings (IDGlobal, GlobalName, GlobalValue, GlobalEncrypt, GlobalFormat)
    VALUES (1, 'DataBaseVersion', '1.0.10', 0, 2);

-- Tables that have encrypted columns. Names match byte for byte, case included.
CREATE TABLE TEncryptedTables (
    IDTable   INTEGER PRIMARY KEY,
    TableName TEXT
);
INSERT INTO TEncryptedTables (IDTable, TableName) VALUES (1, 'TServers');
INSERT INTO TEncryptedTables (IDTable, TableName) VALUES (2, 'TProxies');

-- The encrypted columns of those tables (IDEncTable is an IDTable above). The
-- store decrypts them when reading and encrypts them when writing, so the
-- record classes always hold plain text.
CREATE TABLE TEncryptedFields (
    IDField    INTEGER PRIMARY KEY,
    IDEncTable INTEGER,
    FieldName  TEXT
);
INSERT INTO TEncryptedFields (IDField, IDEncTable, FieldName) VALUES (1, 1, 'ServerPass');
INSERT INTO TEncryptedFields (IDField, IDEncTable, FieldName) VALUES (2, 2, 'ProxyPass');

-- One row per application that uses the file, registered by the application
-- on its first start. AppVersion is the version that last upgraded its data.
-- The UsesCommon columns are bit sets owned by each application: for servers
-- and proxies, a bit of 0x44 shares the application's rows with the others
-- and a bit of 0x66 lets the others rewrite them.
-- No rows: every application adds its own.
CREATE TABLE TApplications (
    IDApp               INTEGER PRIMARY KEY,
    AppName             TEXT,
    UsesCommonEditor    INTEGER DEFAULT 1,
    UsesCommonServers   INTEGER DEFAULT 1,
    UsesCommonProxies   INTEGER DEFAULT 1,
    UsesCommonTemplates INTEGER DEFAULT 1,
    AppVersion          TEXT
);

------------------------------------------------------------------------------
-- Connections
------------------------------------------------------------------------------

-- Stored server connections (FTP, SFTP, FTPS, HTTP and hosting-service
-- accounts), owned by the application in IDApp and shared through its
-- UsesCommonServers bits. Protocol: 0 FTP, 1 SFTP, 2 FTPS implicit,
-- 3 FTPS explicit (AUTH SSL), 4 FTPS explicit (AUTH TLS), 5 HTTP, 6 HTTPS,
-- 7 the hosting service. ServerPass is encrypted. IDProxy is an IDProxy of
-- TProxies, -1 for none. CurlSwitches is a bit set; bit 0 is the insecure
-- switch. The ids are chosen by the writer (one more than the largest).
CREATE TABLE TServers (
    IDServer     INTEGER PRIMARY KEY,
    IDApp        INTEGER,
    ServerName   TEXT,
    Url          TEXT,
    ServerUser   TEXT,
    ServerPass   TEXT,
    Protocol     INTEGER DEFAULT 0,
    localDir     TEXT,
    remoteDir    TEXT,
    port         INTEGER DEFAULT 21,
    connections  INTEGER DEFAULT 1,
    comment      TEXT,
    IDProxy      INTEGER DEFAULT -1,
    PassiveMode  INTEGER DEFAULT 0,
    ModDateSet   INTEGER DEFAULT 0,
    ModDateGet   INTEGER DEFAULT 0,
    CurlSwitches INTEGER NOT NULL DEFAULT 0
);

-- Proxy servers the applications connect through, shared through the owner's
-- UsesCommonProxies bits. ProxyUrl is the host without port; ProxyPass is
-- encrypted. The ids are chosen by the writer (one more than the largest).
CREATE TABLE TProxies (
    IDProxy   INTEGER PRIMARY KEY,
    IDApp     INTEGER,
    ProxyName TEXT,
    ProxyUrl  TEXT,
    ProxyUser TEXT,
    ProxyPass TEXT,
    ProxyPort INTEGER DEFAULT 0
);

------------------------------------------------------------------------------
-- Per-application data
------------------------------------------------------------------------------

-- Recently used projects of each application; the smallest IDProject is the
-- oldest entry.
CREATE TABLE TRecentProjects (
    IDProject   INTEGER PRIMARY KEY,
    IDApp       INTEGER,
    ProjectName TEXT,
    ProjectPath TEXT
);

-- Program settings of each application as named values (preferences,
-- hosting-service state, the per-installation key of project secrets).
-- ESFormat: 0 an integer as decimal text, 2 a text.
CREATE TABLE TExtraSettings (
    IDExtraSettings INTEGER PRIMARY KEY,
    IDApp           INTEGER,
    ESName          TEXT,
    ESValue         TEXT,
    ESFormat        INTEGER DEFAULT 2
);

-- Recently used files of each application. ToShow is the text shown, ToOpen
-- the path or address used to open it (remote addresses without
-- credentials); IsRemote is 1 or more for a file on a server.
CREATE TABLE TRecentFiles (
    IDRecent INTEGER PRIMARY KEY,
    IDApp    INTEGER,
    ToShow   TEXT,
    ToOpen   TEXT,
    IsRemote INTEGER DEFAULT -1
);

-- Named pieces of code with a description, kept by each application.
-- CodeType is the kind of code (0 integer, 2 text).
CREATE TABLE TTemplates (
    IDTemplate   INTEGER PRIMARY KEY,
    IDApp        INTEGER,
    TemplateName TEXT,
    Description  TEXT,
    Code         TEXT,
    CodeType     INTEGER DEFAULT 0
);

-- Positions and sizes of the windows of each application, by window
-- identifier (wxID). The only table whose name starts with a lower-case t.
CREATE TABLE tWindows (
    IDWin   INTEGER PRIMARY KEY,
    IDApp   INTEGER,
    wxID    INTEGER DEFAULT -1,
    topPos  INTEGER DEFAULT 0,
    leftPos INTEGER DEFAULT 0,
    width   INTEGER DEFAULT 0,
    height  INTEGER DEFAULT 0
);

-- Confirmation setting of each application per target: Type is the transfer
-- engine's confirmation value for that target.
CREATE TABLE TConfirmations (
    IDConfirmation INTEGER PRIMARY KEY,
    IDApp          INTEGER,
    Target         TEXT,
    Type           INTEGER DEFAULT 0
);

-- Local favourites: a path on this computer under a nickname. SO is the
-- operating system the path belongs to.
CREATE TABLE TLocalFavorites (
    IDLocalFavorite INTEGER PRIMARY KEY,
    IDApp           INTEGER,
    SO              INTEGER DEFAULT 0,
    Url             TEXT,
    NickName        TEXT
);

-- Remote favourites: a folder on one of the stored servers (IDServer of
-- TServers) under a nickname.
CREATE TABLE TRemoteFavorites (
    IDRemoteFavorite INTEGER PRIMARY KEY,
    IDApp            INTEGER,
    IDServer         INTEGER DEFAULT -1,
    RemoteFolder     TEXT,
    NickName         TEXT
);

-- Hybrid favourites: a pair of one local and one remote favourite under a
-- nickname.
CREATE TABLE THybridFavorites (
    IDHybridFavorite INTEGER PRIMARY KEY,
    IDApp            INTEGER,
    IDLocalFavorite  INTEGER DEFAULT -1,
    IDRemoteFavorite INTEGER DEFAULT -1,
    NickName         TEXT
);

------------------------------------------------------------------------------
-- Text editor shared by the maker's applications
------------------------------------------------------------------------------

-- The editor's on/off switches, one row per switch: ECName is the switch's
-- key, ECValue "1" for on and "0" for off, ECFormat the value's kind.
-- IDEditorCommon says which editor configuration the row belongs to.
-- No rows: a switch without a row reads as its built-in default.
CREATE TABLE TEditorConfig (
    IDEditorConfig INTEGER PRIMARY KEY,
    IDEditorCommon INTEGER DEFAULT 1,
    IDApp          INTEGER,
    ECName         TEXT,
    ECValue        TEXT,
    ECFormat       INTEGER DEFAULT 0
);

-- The languages the editor knows. FilePattern lists the file patterns that
-- select the language, separated by ";" (a "*.*" pattern makes the language
-- the fallback for unknown files). Lexer, Folds and StyleBits are codes of
-- the editor component (lexer: 1 plain, 3 C-like, 4 HTML, 38 CSS, 69 PHP).
-- DisplayPos orders the language list; a negative value has no fixed place.
-- IDLang is the key by which all other editor data is filed.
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
    VALUES (2, 'CSS', 38, '*.css', 1, 5, 1, 'css');
INSERT INTO TEditorLangs (IDLang, LangName, Lexer, FilePattern, Folds, StyleBits, DisplayPos, ShortName)
    VALUES (3, 'JavaScript', 3, '*.js;*.json', 1, 5, 2, 'js');
INSERT INTO TEditorLangs (IDLang, LangName, Lexer, FilePattern, Folds, StyleBits, DisplayPos, ShortName)
    VALUES (4, 'PHP', 69, '*.php;*.phtml', 1, 7, 3, 'php');
INSERT INTO TEditorLangs (IDLang, LangName, Lexer, FilePattern, Folds, StyleBits, DisplayPos, ShortName)
    VALUES (5, 'Plain Text', 1, '*.txt;*.*', 0, 5, 4, 'txt');

-- Display types: colours, font and letter case that style slots refer to by
-- TypeIndex (IDType of TEditorStyles). Rows are only updated by the
-- applications, so every type the editor offers must be here. Colours are
-- integers with red in the lowest byte (0xBBGGRR); FontStyle and LetterCase
-- 0 are the plain forms. IDApp is -1: the types belong to no application.
CREATE TABLE TEditorTypes (
    IDEditorType INTEGER PRIMARY KEY,
    IDApp        INTEGER DEFAULT -1,
    TypeIndex    INTEGER DEFAULT -1,
    TypeName     TEXT,
    Foreground   INTEGER DEFAULT 0,
    Background   INTEGER DEFAULT 0,
    Fontname     TEXT,
    Fontsize     INTEGER DEFAULT 10,
    FontStyle    INTEGER DEFAULT 0,
    LetterCase   INTEGER DEFAULT 0,
    IDLang       INTEGER DEFAULT -1
);
INSERT INTO TEditorTypes (IDEditorType, IDApp, TypeIndex, TypeName, Foreground, Background, Fontname, Fontsize, FontStyle, LetterCase, IDLang)
    VALUES (1, -1, 1, 'Default', 0, 16777215, 'Monospace', 10, 0, 0, 1);
INSERT INTO TEditorTypes (IDEditorType, IDApp, TypeIndex, TypeName, Foreground, Background, Fontname, Fontsize, FontStyle, LetterCase, IDLang)
    VALUES (2, -1, 2, 'Tag', 8388608, 16777215, 'Monospace', 10, 0, 0, 1);
INSERT INTO TEditorTypes (IDEditorType, IDApp, TypeIndex, TypeName, Foreground, Background, Fontname, Fontsize, FontStyle, LetterCase, IDLang)
    VALUES (3, -1, 3, 'Attribute', 255, 16777215, 'Monospace', 10, 0, 0, 1);
INSERT INTO TEditorTypes (IDEditorType, IDApp, TypeIndex, TypeName, Foreground, Background, Fontname, Fontsize, FontStyle, LetterCase, IDLang)
    VALUES (4, -1, 4, 'String', 16711680, 16777215, 'Monospace', 10, 0, 0, 1);
INSERT INTO TEditorTypes (IDEditorType, IDApp, TypeIndex, TypeName, Foreground, Background, Fontname, Fontsize, FontStyle, LetterCase, IDLang)
    VALUES (5, -1, 5, 'Comment', 32768, 16777215, 'Monospace', 10, 0, 0, 1);
INSERT INTO TEditorTypes (IDEditorType, IDApp, TypeIndex, TypeName, Foreground, Background, Fontname, Fontsize, FontStyle, LetterCase, IDLang)
    VALUES (6, -1, 6, 'Default', 0, 16777215, 'Monospace', 10, 0, 0, 2);
INSERT INTO TEditorTypes (IDEditorType, IDApp, TypeIndex, TypeName, Foreground, Background, Fontname, Fontsize, FontStyle, LetterCase, IDLang)
    VALUES (7, -1, 7, 'Selector', 8388736, 16777215, 'Monospace', 10, 0, 0, 2);
INSERT INTO TEditorTypes (IDEditorType, IDApp, TypeIndex, TypeName, Foreground, Background, Fontname, Fontsize, FontStyle, LetterCase, IDLang)
    VALUES (8, -1, 8, 'Property', 255, 16777215, 'Monospace', 10, 0, 0, 2);
INSERT INTO TEditorTypes (IDEditorType, IDApp, TypeIndex, TypeName, Foreground, Background, Fontname, Fontsize, FontStyle, LetterCase, IDLang)
    VALUES (9, -1, 9, 'Comment', 32768, 16777215, 'Monospace', 10, 0, 0, 2);
INSERT INTO TEditorTypes (IDEditorType, IDApp, TypeIndex, TypeName, Foreground, Background, Fontname, Fontsize, FontStyle, LetterCase, IDLang)
    VALUES (10, -1, 10, 'Default', 0, 16777215, 'Monospace', 10, 0, 0, 3);
INSERT INTO TEditorTypes (IDEditorType, IDApp, TypeIndex, TypeName, Foreground, Background, Fontname, Fontsize, FontStyle, LetterCase, IDLang)
    VALUES (11, -1, 11, 'Keyword', 16711680, 16777215, 'Monospace', 10, 0, 0, 3);
INSERT INTO TEditorTypes (IDEditorType, IDApp, TypeIndex, TypeName, Foreground, Background, Fontname, Fontsize, FontStyle, LetterCase, IDLang)
    VALUES (12, -1, 12, 'String', 1381795, 16777215, 'Monospace', 10, 0, 0, 3);
INSERT INTO TEditorTypes (IDEditorType, IDApp, TypeIndex, TypeName, Foreground, Background, Fontname, Fontsize, FontStyle, LetterCase, IDLang)
    VALUES (13, -1, 13, 'Number', 8421376, 16777215, 'Monospace', 10, 0, 0, 3);
INSERT INTO TEditorTypes (IDEditorType, IDApp, TypeIndex, TypeName, Foreground, Background, Fontname, Fontsize, FontStyle, LetterCase, IDLang)
    VALUES (14, -1, 14, 'Comment', 32768, 16777215, 'Monospace', 10, 0, 0, 3);
INSERT INTO TEditorTypes (IDEditorType, IDApp, TypeIndex, TypeName, Foreground, Background, Fontname, Fontsize, FontStyle, LetterCase, IDLang)
    VALUES (15, -1, 15, 'Default', 0, 16777215, 'Monospace', 10, 0, 0, 4);
INSERT INTO TEditorTypes (IDEditorType, IDApp, TypeIndex, TypeName, Foreground, Background, Fontname, Fontsize, FontStyle, LetterCase, IDLang)
    VALUES (16, -1, 16, 'Keyword', 16711680, 16777215, 'Monospace', 10, 0, 0, 4);
INSERT INTO TEditorTypes (IDEditorType, IDApp, TypeIndex, TypeName, Foreground, Background, Fontname, Fontsize, FontStyle, LetterCase, IDLang)
    VALUES (17, -1, 17, 'Variable', 8388736, 16777215, 'Monospace', 10, 0, 0, 4);
INSERT INTO TEditorTypes (IDEditorType, IDApp, TypeIndex, TypeName, Foreground, Background, Fontname, Fontsize, FontStyle, LetterCase, IDLang)
    VALUES (18, -1, 18, 'Comment', 32768, 16777215, 'Monospace', 10, 0, 0, 4);
INSERT INTO TEditorTypes (IDEditorType, IDApp, TypeIndex, TypeName, Foreground, Background, Fontname, Fontsize, FontStyle, LetterCase, IDLang)
    VALUES (19, -1, 19, 'Default', 0, 16777215, 'Monospace', 10, 0, 0, 5);

-- The style table of each language: StyleIndex is the slot (0 to 127) of the
-- editor component's lexer, IDType the display type (TypeIndex of
-- TEditorTypes) it is drawn with, Words the keyword set (KeyIndex of
-- TEditorKeywords) it colours, -1 for none. Slots without a row keep the
-- editor's defaults.
CREATE TABLE TEditorStyles (
    IDEditorStyle INTEGER PRIMARY KEY,
    IDLang        INTEGER DEFAULT -1,
    StyleIndex    INTEGER DEFAULT 0,
    IDType        INTEGER DEFAULT -1,
    Words         INTEGER DEFAULT -1,
    Description   TEXT
);
INSERT INTO TEditorStyles (IDEditorStyle, IDLang, StyleIndex, IDType, Words, Description) VALUES (1, 1, 0, 1, -1, 'Text');
INSERT INTO TEditorStyles (IDEditorStyle, IDLang, StyleIndex, IDType, Words, Description) VALUES (2, 1, 1, 2, 0, 'Tag');
INSERT INTO TEditorStyles (IDEditorStyle, IDLang, StyleIndex, IDType, Words, Description) VALUES (3, 1, 3, 3, 1, 'Attribute');
INSERT INTO TEditorStyles (IDEditorStyle, IDLang, StyleIndex, IDType, Words, Description) VALUES (4, 1, 6, 4, -1, 'Double-quoted string');
INSERT INTO TEditorStyles (IDEditorStyle, IDLang, StyleIndex, IDType, Words, Description) VALUES (5, 1, 7, 4, -1, 'Single-quoted string');
INSERT INTO TEditorStyles (IDEditorStyle, IDLang, StyleIndex, IDType, Words, Description) VALUES (6, 1, 9, 5, -1, 'Comment');
INSERT INTO TEditorStyles (IDEditorStyle, IDLang, StyleIndex, IDType, Words, Description) VALUES (7, 2, 0, 6, -1, 'Default');
INSERT INTO TEditorStyles (IDEditorStyle, IDLang, StyleIndex, IDType, Words, Description) VALUES (8, 2, 1, 7, -1, 'Selector');
INSERT INTO TEditorStyles (IDEditorStyle, IDLang, StyleIndex, IDType, Words, Description) VALUES (9, 2, 6, 8, 0, 'Property');
INSERT INTO TEditorStyles (IDEditorStyle, IDLang, StyleIndex, IDType, Words, Description) VALUES (10, 2, 9, 9, -1, 'Comment');
INSERT INTO TEditorStyles (IDEditorStyle, IDLang, StyleIndex, IDType, Words, Description) VALUES (11, 3, 0, 10, -1, 'Default');
INSERT INTO TEditorStyles (IDEditorStyle, IDLang, StyleIndex, IDType, Words, Description) VALUES (12, 3, 1, 14, -1, 'Comment');
INSERT INTO TEditorStyles (IDEditorStyle, IDLang, StyleIndex, IDType, Words, Description) VALUES (13, 3, 2, 14, -1, 'Line comment');
INSERT INTO TEditorStyles (IDEditorStyle, IDLang, StyleIndex, IDType, Words, Description) VALUES (14, 3, 4, 13, -1, 'Number');
INSERT INTO TEditorStyles (IDEditorStyle, IDLang, StyleIndex, IDType, Words, Description) VALUES (15, 3, 5, 11, 0, 'Keyword');
INSERT INTO TEditorStyles (IDEditorStyle, IDLang, StyleIndex, IDType, Words, Description) VALUES (16, 3, 6, 12, -1, 'String');
INSERT INTO TEditorStyles (IDEditorStyle, IDLang, StyleIndex, IDType, Words, Description) VALUES (17, 4, 0, 15, -1, 'Default');
INSERT INTO TEditorStyles (IDEditorStyle, IDLang, StyleIndex, IDType, Words, Description) VALUES (18, 4, 1, 18, -1, 'Comment');
INSERT INTO TEditorStyles (IDEditorStyle, IDLang, StyleIndex, IDType, Words, Description) VALUES (19, 4, 3, 17, -1, 'Variable');
INSERT INTO TEditorStyles (IDEditorStyle, IDLang, StyleIndex, IDType, Words, Description) VALUES (20, 4, 5, 16, 0, 'Keyword');
INSERT INTO TEditorStyles (IDEditorStyle, IDLang, StyleIndex, IDType, Words, Description) VALUES (21, 5, 0, 19, -1, 'Text');

-- Further named display settings of each language (selection, line numbers),
-- found by IDLang and SettName. Rows are only updated by the applications, so
-- every setting the editor offers must be here. Colours as in TEditorTypes;
-- Fontstyle is spelled with a lower-case s in this table.
CREATE TABLE TEditorExtraSetts (
    IDEditorExtraSett INTEGER PRIMARY KEY,
    IDLang            INTEGER DEFAULT -1,
    SettName          TEXT,
    DisplayName       TEXT,
    Foreground        INTEGER DEFAULT 0,
    Background        INTEGER DEFAULT 0,
    Fontname          TEXT,
    Fontsize          INTEGER DEFAULT 10,
    Fontstyle         INTEGER DEFAULT 0
);
INSERT INTO TEditorExtraSetts (IDEditorExtraSett, IDLang, SettName, DisplayName, Foreground, Background, Fontname, Fontsize, Fontstyle)
    VALUES (1, 1, 'LineNumbers', 'Line numbers', 8421504, 15790320, 'Monospace', 10, 0);
INSERT INTO TEditorExtraSetts (IDEditorExtraSett, IDLang, SettName, DisplayName, Foreground, Background, Fontname, Fontsize, Fontstyle)
    VALUES (2, 1, 'Selection', 'Selection', 0, 16766637, 'Monospace', 10, 0);
INSERT INTO TEditorExtraSetts (IDEditorExtraSett, IDLang, SettName, DisplayName, Foreground, Background, Fontname, Fontsize, Fontstyle)
    VALUES (3, 2, 'LineNumbers', 'Line numbers', 8421504, 15790320, 'Monospace', 10, 0);
INSERT INTO TEditorExtraSetts (IDEditorExtraSett, IDLang, SettName, DisplayName, Foreground, Background, Fontname, Fontsize, Fontstyle)
    VALUES (4, 2, 'Selection', 'Selection', 0, 16766637, 'Monospace', 10, 0);
INSERT INTO TEditorExtraSetts (IDEditorExtraSett, IDLang, SettName, DisplayName, Foreground, Background, Fontname, Fontsize, Fontstyle)
    VALUES (5, 3, 'LineNumbers', 'Line numbers', 8421504, 15790320, 'Monospace', 10, 0);
INSERT INTO TEditorExtraSetts (IDEditorExtraSett, IDLang, SettName, DisplayName, Foreground, Background, Fontname, Fontsize, Fontstyle)
    VALUES (6, 3, 'Selection', 'Selection', 0, 16766637, 'Monospace', 10, 0);
INSERT INTO TEditorExtraSetts (IDEditorExtraSett, IDLang, SettName, DisplayName, Foreground, Background, Fontname, Fontsize, Fontstyle)
    VALUES (7, 4, 'LineNumbers', 'Line numbers', 8421504, 15790320, 'Monospace', 10, 0);
INSERT INTO TEditorExtraSetts (IDEditorExtraSett, IDLang, SettName, DisplayName, Foreground, Background, Fontname, Fontsize, Fontstyle)
    VALUES (8, 4, 'Selection', 'Selection', 0, 16766637, 'Monospace', 10, 0);
INSERT INTO TEditorExtraSetts (IDEditorExtraSett, IDLang, SettName, DisplayName, Foreground, Background, Fontname, Fontsize, Fontstyle)
    VALUES (9, 5, 'LineNumbers', 'Line numbers', 8421504, 15790320, 'Monospace', 10, 0);
INSERT INTO TEditorExtraSetts (IDEditorExtraSett, IDLang, SettName, DisplayName, Foreground, Background, Fontname, Fontsize, Fontstyle)
    VALUES (10, 5, 'Selection', 'Selection', 0, 16766637, 'Monospace', 10, 0);

-- Snippets that come with the applications: named pieces of text the user
-- inserts into a document of the language. Never written by the
-- applications; the user's own snippets live in TUserSnippets.
CREATE TABLE TSnippets (
    IDSnippet   INTEGER PRIMARY KEY,
    IDLang      INTEGER DEFAULT -1,
    Label       TEXT,
    Description TEXT,
    Value       TEXT
);
INSERT INTO TSnippets (IDSnippet, IDLang, Label, Description, Value) VALUES (1, 1, 'HTML5 page', 'Skeleton of an HTML5 document',
'<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title></title>
</head>
<body>
</body>
</html>
');
INSERT INTO TSnippets (IDSnippet, IDLang, Label, Description, Value) VALUES (2, 1, 'Link', 'Link that opens in a new window',
'<a href="" target="_blank"></a>');
INSERT INTO TSnippets (IDSnippet, IDLang, Label, Description, Value) VALUES (3, 2, 'Media query', 'Rules for narrow screens',
'@media (max-width: 600px) {
}
');
INSERT INTO TSnippets (IDSnippet, IDLang, Label, Description, Value) VALUES (4, 3, 'Function', 'Function declaration',
'function name() {
}
');
INSERT INTO TSnippets (IDSnippet, IDLang, Label, Description, Value) VALUES (5, 4, 'PHP block', 'Opening and closing PHP tags',
'<?php

?>');

-- The user's own snippets, per language; CursorPos is where the cursor goes
-- after insertion, -1 for no position. No rows.
CREATE TABLE TUserSnippets (
    IDSnippet   INTEGER PRIMARY KEY,
    IDLang      INTEGER DEFAULT -1,
    Label       TEXT,
    Description TEXT,
    Value       TEXT,
    CursorPos   INTEGER DEFAULT -1
);

-- Keyword sets of each language, numbered by KeyIndex (0, 1, ...) within the
-- language. Words are only added to existing sets, so every set the editor
-- uses must be here.
CREATE TABLE TEditorKeywords (
    IDKey    INTEGER PRIMARY KEY,
    IDLang   INTEGER DEFAULT -1,
    KeyIndex INTEGER DEFAULT 0
);
INSERT INTO TEditorKeywords (IDKey, IDLang, KeyIndex) VALUES (1, 1, 0);
INSERT INTO TEditorKeywords (IDKey, IDLang, KeyIndex) VALUES (2, 1, 1);
INSERT INTO TEditorKeywords (IDKey, IDLang, KeyIndex) VALUES (3, 2, 0);
INSERT INTO TEditorKeywords (IDKey, IDLang, KeyIndex) VALUES (4, 3, 0);
INSERT INTO TEditorKeywords (IDKey, IDLang, KeyIndex) VALUES (5, 4, 0);

-- The words of each keyword set (IDKey of TEditorKeywords), one per row.
CREATE TABLE TEditorKeywordsValues (
    IDKeywordValue INTEGER PRIMARY KEY,
    IDKey          INTEGER,
    Value          TEXT
);
-- HTML tag names
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (1, 1, 'a');
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (2, 1, 'body');
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (3, 1, 'div');
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (4, 1, 'form');
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (5, 1, 'head');
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (6, 1, 'html');
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (7, 1, 'img');
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (8, 1, 'input');
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (9, 1, 'label');
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (10, 1, 'script');
-- HTML attribute names
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (11, 2, 'action');
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (12, 2, 'alt');
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (13, 2, 'class');
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (14, 2, 'href');
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (15, 2, 'id');
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (16, 2, 'method');
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (17, 2, 'name');
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (18, 2, 'src');
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (19, 2, 'type');
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (20, 2, 'value');
-- CSS property names
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (21, 3, 'background');
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (22, 3, 'border');
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (23, 3, 'color');
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (24, 3, 'display');
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (25, 3, 'font-size');
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (26, 3, 'margin');
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (27, 3, 'padding');
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (28, 3, 'width');
-- JavaScript keywords
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (29, 4, 'break');
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (30, 4, 'const');
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (31, 4, 'else');
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (32, 4, 'for');
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (33, 4, 'function');
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (34, 4, 'if');
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (35, 4, 'let');
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (36, 4, 'return');
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (37, 4, 'var');
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (38, 4, 'while');
-- PHP keywords
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (39, 5, 'array');
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (40, 5, 'echo');
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (41, 5, 'else');
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (42, 5, 'foreach');
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (43, 5, 'function');
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (44, 5, 'if');
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (45, 5, 'isset');
INSERT INTO TEditorKeywordsValues (IDKeywordValue, IDKey, Value) VALUES (46, 5, 'return');

-- Auto-completion keys of each language: tag names, with SelfClosed 1 for
-- tags that close themselves.
CREATE TABLE TEditorAutoKeywords (
    IDAutoKey    INTEGER PRIMARY KEY,
    IDLang       INTEGER DEFAULT -1,
    AutoKeyValue TEXT,
    SelfClosed   INTEGER DEFAULT 0
);
INSERT INTO TEditorAutoKeywords (IDAutoKey, IDLang, AutoKeyValue, SelfClosed) VALUES (1, 1, 'a', 0);
INSERT INTO TEditorAutoKeywords (IDAutoKey, IDLang, AutoKeyValue, SelfClosed) VALUES (2, 1, 'br', 1);
INSERT INTO TEditorAutoKeywords (IDAutoKey, IDLang, AutoKeyValue, SelfClosed) VALUES (3, 1, 'form', 0);
INSERT INTO TEditorAutoKeywords (IDAutoKey, IDLang, AutoKeyValue, SelfClosed) VALUES (4, 1, 'img', 1);
INSERT INTO TEditorAutoKeywords (IDAutoKey, IDLang, AutoKeyValue, SelfClosed) VALUES (5, 1, 'input', 1);

-- The parameters (attribute names) that an auto-completion key takes.
CREATE TABLE TEditorAutoParameters (
    IDAutoParam INTEGER PRIMARY KEY,
    IDLang      INTEGER DEFAULT -1,
    IDAutoKey   INTEGER,
    Value       TEXT
);
INSERT INTO TEditorAutoParameters (IDAutoParam, IDLang, IDAutoKey, Value) VALUES (1, 1, 1, 'href');
INSERT INTO TEditorAutoParameters (IDAutoParam, IDLang, IDAutoKey, Value) VALUES (2, 1, 1, 'target');
INSERT INTO TEditorAutoParameters (IDAutoParam, IDLang, IDAutoKey, Value) VALUES (3, 1, 3, 'action');
INSERT INTO TEditorAutoParameters (IDAutoParam, IDLang, IDAutoKey, Value) VALUES (4, 1, 3, 'method');
INSERT INTO TEditorAutoParameters (IDAutoParam, IDLang, IDAutoKey, Value) VALUES (5, 1, 4, 'alt');
INSERT INTO TEditorAutoParameters (IDAutoParam, IDLang, IDAutoKey, Value) VALUES (6, 1, 4, 'src');
INSERT INTO TEditorAutoParameters (IDAutoParam, IDLang, IDAutoKey, Value) VALUES (7, 1, 5, 'name');
INSERT INTO TEditorAutoParameters (IDAutoParam, IDLang, IDAutoKey, Value) VALUES (8, 1, 5, 'type');

-- The values offered for a parameter (IDParam is an IDAutoParam of
-- TEditorAutoParameters).
CREATE TABLE TEditorAutoValues (
    IDAutoValue INTEGER PRIMARY KEY,
    IDLang      INTEGER DEFAULT -1,
    IDAutoKey   INTEGER,
    IDParam     INTEGER,
    Value       TEXT
);
INSERT INTO TEditorAutoValues (IDAutoValue, IDLang, IDAutoKey, IDParam, Value) VALUES (1, 1, 1, 2, '_blank');
INSERT INTO TEditorAutoValues (IDAutoValue, IDLang, IDAutoKey, IDParam, Value) VALUES (2, 1, 1, 2, '_parent');
INSERT INTO TEditorAutoValues (IDAutoValue, IDLang, IDAutoKey, IDParam, Value) VALUES (3, 1, 1, 2, '_self');
INSERT INTO TEditorAutoValues (IDAutoValue, IDLang, IDAutoKey, IDParam, Value) VALUES (4, 1, 1, 2, '_top');
INSERT INTO TEditorAutoValues (IDAutoValue, IDLang, IDAutoKey, IDParam, Value) VALUES (5, 1, 3, 4, 'get');
INSERT INTO TEditorAutoValues (IDAutoValue, IDLang, IDAutoKey, IDParam, Value) VALUES (6, 1, 3, 4, 'post');
INSERT INTO TEditorAutoValues (IDAutoValue, IDLang, IDAutoKey, IDParam, Value) VALUES (7, 1, 5, 8, 'checkbox');
INSERT INTO TEditorAutoValues (IDAutoValue, IDLang, IDAutoKey, IDParam, Value) VALUES (8, 1, 5, 8, 'email');
INSERT INTO TEditorAutoValues (IDAutoValue, IDLang, IDAutoKey, IDParam, Value) VALUES (9, 1, 5, 8, 'password');
INSERT INTO TEditorAutoValues (IDAutoValue, IDLang, IDAutoKey, IDParam, Value) VALUES (10, 1, 5, 8, 'submit');
INSERT INTO TEditorAutoValues (IDAutoValue, IDLang, IDAutoKey, IDParam, Value) VALUES (11, 1, 5, 8, 'text');

-- Numbered entries with a label and a description per language, the same
-- for every application (no IDApp). Identifier numbers the entry within its
-- language.
CREATE TABLE THelpers (
    IDHelper    INTEGER PRIMARY KEY,
    IDLang      INTEGER DEFAULT -1,
    Identifier  INTEGER DEFAULT -1,
    Label       TEXT,
    Description TEXT
);
INSERT INTO THelpers (IDHelper, IDLang, Identifier, Label, Description) VALUES (1, 1, 1, 'a', 'Defines a hyperlink.');
INSERT INTO THelpers (IDHelper, IDLang, Identifier, Label, Description) VALUES (2, 1, 2, 'form', 'Defines a form for user input.');
INSERT INTO THelpers (IDHelper, IDLang, Identifier, Label, Description) VALUES (3, 1, 3, 'img', 'Embeds an image.');
INSERT INTO THelpers (IDHelper, IDLang, Identifier, Label, Description) VALUES (4, 2, 1, 'color', 'Sets the colour of the text.');
INSERT INTO THelpers (IDHelper, IDLang, Identifier, Label, Description) VALUES (5, 3, 1, 'function', 'Declares a function.');

COMMIT;

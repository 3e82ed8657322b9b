-- Protocol tool objects for the farm's SQL Server database.
-- Untested against a live server: no server can run where this tool is built. Review it, and
-- run it once on a copy of a farm database, before it is delivered.
-- Batches end at GO lines. Comment lines start in the first column; no statement has an
-- empty line. Written for SQL Server 2005 and later (no DECLARE with a value, no IIF or
-- TRY_CAST).
-- Texts are nvarchar, so that Persian text is stored whatever the columns' collation; the
-- tool writes its text literals with the N prefix, so that they arrive whatever the database's
-- default collation is.
-- Dates are solar date texts "yyyy/mm/dd" in varchar(10).
--
-- The levels of each protocol: one row per level, the level number unique within a protocol.
-- PDesignID only gives the rows a key for editing.
IF OBJECT_ID('dbo.P_ProtocolDesign', 'U') IS NULL
CREATE TABLE dbo.P_ProtocolDesign (
    ProName nvarchar(50) NOT NULL,
    PLevel int NOT NULL,
    PDays int NULL,
    PAct nvarchar(100) NULL,
    PDesignID int IDENTITY(1, 1) NOT NULL CONSTRAINT PK_P_ProtocolDesign PRIMARY KEY,
    CONSTRAINT UQ_P_ProtocolDesign_Level UNIQUE (ProName, PLevel)
)
GO
-- One row per enrolment of a cow in a protocol; open while POutDate is NULL or blank (the
-- server's = ignores trailing blanks). NextLvlDate and DisIn are written by E_P_ComputeDis.
-- Serial is varchar so that a join with the suite's Serial converts our side, not the suite's.
IF OBJECT_ID('dbo.P_Work', 'U') IS NULL
CREATE TABLE dbo.P_Work (
    ProID int IDENTITY(1, 1) NOT NULL CONSTRAINT PK_P_Work PRIMARY KEY,
    ProName nvarchar(50) NULL,
    Serial varchar(20) NULL,
    PCurLevel int NULL,
    PInDate varchar(10) NULL,
    PDoc nvarchar(100) NULL,
    StartCurActDate varchar(10) NULL,
    PLastAct nvarchar(100) NULL,
    PNextAct nvarchar(100) NULL,
    NextLvlDays varchar(10) NULL,
    NextLvlDate varchar(10) NULL,
    POutDate varchar(10) NULL,
    POutResone nvarchar(200) NULL,
    DisIn int NULL
)
GO
-- The people who sign in to the barn's list: a name and the Argon2id hash of the person's PIN
-- (libsodium's text form). The barn program makes it at its start where it is missing, with
-- the statement between the lines --{BarnPeople and --}.
--{BarnPeople the people of the barn's list
IF OBJECT_ID('dbo.P_BarnPeople', 'U') IS NULL
CREATE TABLE dbo.P_BarnPeople (
    PersonName nvarchar(50) NOT NULL CONSTRAINT PK_P_BarnPeople PRIMARY KEY,
    PinHash varchar(128) NOT NULL
)
--}
GO
IF NOT EXISTS (SELECT * FROM sysindexes WHERE name = 'IX_P_Work_Serial')
CREATE INDEX IX_P_Work_Serial ON dbo.P_Work (Serial)
GO
IF NOT EXISTS (SELECT * FROM sysindexes WHERE name = 'IX_P_Work_Level')
CREATE INDEX IX_P_Work_Level ON dbo.P_Work (ProName, PCurLevel)
GO
-- The history of every change the tool makes to an enrolment: one row per enrolment changed,
-- never changed or removed afterwards (the trigger below refuses it). RunID groups the rows of
-- one operation (a single change, a group run, a group entry, an undo), UndoOf names the run an
-- undo took back. Kind is Enter, Advance, Exit, Change, Correct, Restore (an undone change),
-- Remove (an undone entry) or Return (an undone removal). The Old and New columns hold the
-- enrolment's columns before and after the change; they are all NULL where there was no
-- enrolment (before an entry, after a removal).
IF OBJECT_ID('dbo.P_WorkHistory', 'U') IS NULL
CREATE TABLE dbo.P_WorkHistory (
    HistID int IDENTITY(1, 1) NOT NULL CONSTRAINT PK_P_WorkHistory PRIMARY KEY,
    RunID int NOT NULL,
    UndoOf int NULL,
    ProID int NOT NULL,
    Serial varchar(20) NULL,
    Kind varchar(10) NOT NULL,
    ChangedAt varchar(19) NOT NULL,
    UserName nvarchar(100) NULL,
    MachineName nvarchar(100) NULL,
    OldProName nvarchar(50) NULL,
    OldPCurLevel int NULL,
    OldPInDate varchar(10) NULL,
    OldPDoc nvarchar(100) NULL,
    OldStartCurActDate varchar(10) NULL,
    OldPLastAct nvarchar(100) NULL,
    OldPNextAct nvarchar(100) NULL,
    OldNextLvlDays varchar(10) NULL,
    OldPOutDate varchar(10) NULL,
    OldPOutResone nvarchar(200) NULL,
    NewProName nvarchar(50) NULL,
    NewPCurLevel int NULL,
    NewPInDate varchar(10) NULL,
    NewPDoc nvarchar(100) NULL,
    NewStartCurActDate varchar(10) NULL,
    NewPLastAct nvarchar(100) NULL,
    NewPNextAct nvarchar(100) NULL,
    NewNextLvlDays varchar(10) NULL,
    NewPOutDate varchar(10) NULL,
    NewPOutResone nvarchar(200) NULL
)
GO
IF NOT EXISTS (SELECT * FROM sysindexes WHERE name = 'IX_P_WorkHistory_Run')
CREATE INDEX IX_P_WorkHistory_Run ON dbo.P_WorkHistory (RunID)
GO
IF NOT EXISTS (SELECT * FROM sysindexes WHERE name = 'IX_P_WorkHistory_Cow')
CREATE INDEX IX_P_WorkHistory_Cow ON dbo.P_WorkHistory (Serial)
GO
IF NOT EXISTS (SELECT * FROM sysindexes WHERE name = 'IX_P_WorkHistory_Enrolment')
CREATE INDEX IX_P_WorkHistory_Enrolment ON dbo.P_WorkHistory (ProID)
GO
IF OBJECT_ID('dbo.P_WorkHistory_Kept', 'TR') IS NULL
EXEC ('CREATE TRIGGER dbo.P_WorkHistory_Kept ON dbo.P_WorkHistory INSTEAD OF UPDATE, DELETE AS BEGIN RAISERROR (''P_WorkHistory rows are never changed or removed'', 16, 1); ROLLBACK TRANSACTION; END')
GO
IF OBJECT_ID('dbo.P_vWork', 'V') IS NOT NULL
DROP VIEW dbo.P_vWork
GO
-- The work list: every enrolment with the cow's figures, also when the cow is missing from the
-- suite's view. Every column it may update comes from P_Work alone, which keeps the view
-- updatable: the group operations edit and post its rows.
CREATE VIEW dbo.P_vWork
AS
SELECT
    w.ProName,
    w.PCurLevel,
    c.Body,
    c.MilkPeriod,
    w.PInDate,
    w.StartCurActDate,
    w.PLastAct,
    w.PDoc,
    w.NextLvlDate,
    w.PNextAct,
    w.DisIn,
    c.CowKind,
    c.LastBriding,
    c.DateLastBriding,
    c.TalghihStatus,
    c.DateTalghih,
    c.LastTDate,
    c.TNum,
    c.DryStartDate,
    c.ZDate,
    c.ZSDate,
    c.ZSittuation,
    c.MilkAmountSumDate,
    c.MilkAmountSum,
    c.BCode,
    w.POutDate,
    w.POutResone,
    w.Serial,
    w.ProID,
    w.NextLvlDays
FROM dbo.P_Work w
    LEFT OUTER JOIN dbo.cowStatusView c ON c.Serial = w.Serial
GO
-- Solar calendar day arithmetic. Day numbers are Julian day numbers, and the years follow the
-- 2820-year arithmetic rule: year Y begins floor((Y - 475) * 1029983 / 2820) days after
-- 475/01/01, Julian day 2121446. This is the rule of Qt's Jalali calendar, which the tool's
-- windows use, so that the server and the tool agree on every date.
-- The arithmetic is written as inline table-valued functions, used through CROSS APPLY: the
-- server expands them into the statement that uses them, so the procedure below is one
-- set-based UPDATE with no function called per row (scalar functions are not inlined before
-- SQL Server 2019 and cost a call per row).
-- The expressions between a line "--{Name" and the line "--}" are written in SQL that both
-- engines read alike: the tool's build takes them from this file for the same work on its
-- SQLite farm database, so that its tests run this arithmetic. They read the columns named in
-- their comments and must stay free of engine-specific functions.
IF OBJECT_ID('dbo.E_P_ComputeDis', 'P') IS NOT NULL
DROP PROCEDURE dbo.E_P_ComputeDis
GO
IF OBJECT_ID('dbo.P_SolarText', 'IF') IS NOT NULL
DROP FUNCTION dbo.P_SolarText
GO
IF OBJECT_ID('dbo.P_SolarDay', 'IF') IS NOT NULL
DROP FUNCTION dbo.P_SolarDay
GO
IF OBJECT_ID('dbo.P_SolarYearStart', 'IF') IS NOT NULL
DROP FUNCTION dbo.P_SolarYearStart
GO
-- Scalar functions of an earlier version of this script.
IF OBJECT_ID('dbo.P_SolarToDays', 'FN') IS NOT NULL
DROP FUNCTION dbo.P_SolarToDays
GO
IF OBJECT_ID('dbo.P_DaysToSolar', 'FN') IS NOT NULL
DROP FUNCTION dbo.P_DaysToSolar
GO
-- FirstDay: the day number of the first day of year @Year. Integer division truncates towards
-- zero in both engines, so years before 475 round down through the second branch.
CREATE FUNCTION dbo.P_SolarYearStart (@Year bigint)
RETURNS TABLE
AS
RETURN
SELECT
--{YearStart (reads Y)
    2121446 + CASE WHEN CAST(Y AS bigint) >= 475
        THEN (CAST(Y AS bigint) - 475) * 1029983 / 2820
        ELSE 0 - ((475 - CAST(Y AS bigint)) * 1029983 + 2819) / 2820 END
--}
    AS FirstDay
FROM (SELECT @Year AS Y) v
GO
-- DayNo: the day number of a solar date text, or NULL. The text is read as the tool reads
-- dates: blanks, tabs and line breaks around it are dropped; it has two slashes and only the
-- digits 0 to 9 besides (compared by code, whatever the collation); each part has one to nine
-- digits; a year of fewer than four digits is completed from 1300; year 1 to 9999, month 1 to
-- 12, day 1 to 31, and a day beyond its month's length counts on into the next month. The
-- tool's columns hold at most 10 characters.
CREATE FUNCTION dbo.P_SolarDay (@Text nvarchar(30))
RETURNS TABLE
AS
RETURN
SELECT
    CASE WHEN p.Y BETWEEN 1 AND 9999 AND p.M BETWEEN 1 AND 12 AND p.D BETWEEN 1 AND 31 THEN
        f.FirstDay +
--{MonthStart (reads M): the days of the months before month M
        CASE WHEN M <= 7 THEN (M - 1) * 31 ELSE (M - 7) * 30 + 186 END
--}
        + p.D - 1
    END AS DayNo
FROM (SELECT LTRIM(RTRIM(REPLACE(REPLACE(REPLACE(@Text, NCHAR(9), N' '), NCHAR(10), N' '),
        NCHAR(13), N' '))) AS s) t
    CROSS APPLY (SELECT CASE WHEN t.s <> N''
            AND PATINDEX(N'%[^0-9/]%', t.s COLLATE Latin1_General_BIN) = 0
            AND LEN(t.s) - LEN(REPLACE(t.s, N'/', N'')) = 2
        THEN CHARINDEX(N'/', t.s) END AS p1) a
    CROSS APPLY (SELECT CHARINDEX(N'/', t.s, a.p1 + 1) AS p2) b
    CROSS APPLY (SELECT SUBSTRING(t.s, 1, a.p1 - 1) AS ys,
        SUBSTRING(t.s, a.p1 + 1, b.p2 - a.p1 - 1) AS ms,
        SUBSTRING(t.s, b.p2 + 1, 30) AS ds) c
    CROSS APPLY (SELECT CASE WHEN LEN(c.ys) BETWEEN 1 AND 9 AND LEN(c.ms) BETWEEN 1 AND 9
        AND LEN(c.ds) BETWEEN 1 AND 9 THEN 1 ELSE 0 END AS ok) k
    CROSS APPLY (SELECT
        CASE WHEN k.ok = 1 THEN CAST(CASE WHEN LEN(c.ys) < 4
            THEN LEFT(N'1300', 4 - LEN(c.ys)) + c.ys ELSE c.ys END AS int) END AS Y,
        CASE WHEN k.ok = 1 THEN CAST(c.ms AS int) END AS M,
        CASE WHEN k.ok = 1 THEN CAST(c.ds AS int) END AS D) p
    CROSS APPLY dbo.P_SolarYearStart(p.Y) f
GO
-- SolarText: the solar date text "yyyy/mm/dd" of day number @Day; NULL outside the years 1 to
-- 9999. The first guess of the year is never late and at most one year early.
CREATE FUNCTION dbo.P_SolarText (@Day bigint)
RETURNS TABLE
AS
RETURN
SELECT
    CASE WHEN y.Y BETWEEN 1 AND 9999 THEN
        RIGHT('000' + CAST(y.Y AS varchar(4)), 4)
        + '/' + RIGHT('0' + CAST(md.M AS varchar(2)), 2)
        + '/' + RIGHT('0' + CAST(md.D AS varchar(2)), 2)
    END AS SolarText
FROM (SELECT @Day AS DayNo) d
    CROSS APPLY (SELECT
--{YearOfDay (reads DayNo): the year of day DayNo, or the year before it
        475 + CASE WHEN CAST(DayNo AS bigint) >= 2121446
            THEN (CAST(DayNo AS bigint) - 2121446) * 2820 / 1029983
            ELSE 0 - ((2121446 - CAST(DayNo AS bigint)) * 2820 + 1029982) / 1029983 END
--}
        AS Y0) e
    CROSS APPLY dbo.P_SolarYearStart(e.Y0 + 1) nx
    CROSS APPLY (SELECT CASE WHEN d.DayNo >= nx.FirstDay THEN e.Y0 + 1 ELSE e.Y0 END AS Y) y
    CROSS APPLY dbo.P_SolarYearStart(y.Y) f
    CROSS APPLY (SELECT d.DayNo - f.FirstDay + 1 AS DayOfYear) dy
    CROSS APPLY (SELECT
--{MonthOfDay (reads DayOfYear): the month of the year's day DayOfYear
        CASE WHEN DayOfYear <= 186 THEN (DayOfYear - 1) / 31 + 1 ELSE (DayOfYear - 187) / 30 + 7 END
--}
        AS M,
--{DayOfMonth (reads DayOfYear): the day of the month of the year's day DayOfYear
        CASE WHEN DayOfYear <= 186 THEN (DayOfYear - 1) % 31 + 1 ELSE (DayOfYear - 187) % 30 + 1 END
--}
        AS D) md
GO
-- Run by the tool with today's solar date after every change of enrolments. For every
-- enrolment:
--   NextLvlDate = StartCurActDate moved on by the PDays of level PCurLevel + 1 less the PDays
--                 of PCurLevel; the empty text when the protocol has no level PCurLevel + 1 (a
--                 gap in the level numbers ends the protocol), no level PCurLevel, or the date
--                 is unusable;
--   DisIn       = days from PInDate to @Today while the enrolment is open (POutDate NULL or
--                 blank), to POutDate once it is closed; NULL when a date is unusable.
-- One UPDATE over the whole table; only rows whose values change are written.
CREATE PROCEDURE dbo.E_P_ComputeDis (@Today varchar(10))
AS
BEGIN
    SET NOCOUNT ON;
    UPDATE w SET
        NextLvlDate = x.NewNextLvlDate,
        DisIn = x.NewDisIn
    FROM dbo.P_Work w
        LEFT OUTER JOIN dbo.P_ProtocolDesign c ON c.ProName = w.ProName AND c.PLevel = w.PCurLevel
        LEFT OUTER JOIN dbo.P_ProtocolDesign n ON n.ProName = w.ProName AND n.PLevel = w.PCurLevel + 1
        CROSS APPLY dbo.P_SolarDay(w.StartCurActDate) s
        CROSS APPLY dbo.P_SolarDay(w.PInDate) i
        CROSS APPLY dbo.P_SolarDay(CASE WHEN w.POutDate IS NULL OR LTRIM(RTRIM(w.POutDate)) = ''
            THEN @Today ELSE w.POutDate END) o
        CROSS APPLY dbo.P_SolarText(s.DayNo + n.PDays - c.PDays) t
        CROSS APPLY (SELECT ISNULL(t.SolarText, '') AS NewNextLvlDate,
            CAST(o.DayNo - i.DayNo AS int) AS NewDisIn) x
    WHERE w.NextLvlDate IS NULL
        OR w.NextLvlDate <> x.NewNextLvlDate
        OR (w.DisIn IS NULL AND x.NewDisIn IS NOT NULL)
        OR (w.DisIn IS NOT NULL AND x.NewDisIn IS NULL)
        OR w.DisIn <> x.NewDisIn;
END
GO

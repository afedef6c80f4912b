-- The nine tables of the client, delivered initialised in Data/ of the program folder.
-- Text sizes count CP949 bytes (a Korean syllable takes two); SQLite does not enforce them,
-- the program checks them before storing. Amounts are whole won. Dates are YYYY-MM-DD and
-- times HH:MM:SS text.

PRAGMA foreign_keys = OFF;

-- Transfer batch header.
CREATE TABLE Apt1 (
    AptID      INTEGER NOT NULL PRIMARY KEY,
    GiganID    VARCHAR(10),
    FileGubun  VARCHAR(2),
    BankCode   VARCHAR(2),
    MoBankNo   VARCHAR(16),
    IcheDate   DATE_TEXT CHECK (IcheDate IS NULL OR IcheDate GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]'),
    IcheEDate  DATE_TEXT CHECK (IcheEDate IS NULL OR IcheEDate GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]'),
    SendDate   DATE_TEXT CHECK (SendDate IS NULL OR SendDate GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]'),
    Pass       VARCHAR(8),
    E1TotNo    INTEGER,
    E1TotMon   INTEGER,
    E1JunNo    INTEGER,
    E1JunMon   INTEGER,
    E1JoNo     INTEGER,
    E1JoMon    INTEGER,
    E1SucNo    INTEGER,
    E1SucMon   INTEGER,
    Rdate      DATE_TEXT CHECK (Rdate IS NULL OR Rdate GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]'),
    State      INTEGER CHECK (State IS NULL OR State BETWEEN -32768 AND 32767),
    Stime      TIME_TEXT CHECK (Stime IS NULL OR Stime GLOB '[0-2][0-9]:[0-5][0-9]:[0-5][0-9]'),
    TotNo      INTEGER,
    TotMoney   INTEGER,
    DataNo     INTEGER,
    Bigo       VARCHAR(80)
);

-- Transfer detail row, one per household and transfer.
CREATE TABLE Apt2 (
    Apt2ID     INTEGER PRIMARY KEY AUTOINCREMENT,
    AptID      INTEGER,
    BankCode   VARCHAR(2),
    BankNo     VARCHAR(16),
    IcheDate   DATE_TEXT CHECK (IcheDate IS NULL OR IcheDate GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]'),
    IcheMoney  INTEGER,
    IcheYebu   VARCHAR(1),
    ResultID   VARCHAR(4),
    NapbuNo    VARCHAR(24),
    Rdate      DATE_TEXT CHECK (Rdate IS NULL OR Rdate GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]'),
    State      INTEGER CHECK (State IS NULL OR State BETWEEN -32768 AND 32767),
    Sdate      DATE_TEXT CHECK (Sdate IS NULL OR Sdate GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]'),
    Stime      TIME_TEXT CHECK (Stime IS NULL OR Stime GLOB '[0-2][0-9]:[0-5][0-9]:[0-5][0-9]'),
    DataNo     INTEGER,
    Bigo       VARCHAR(20),
    Kita       VARCHAR(20),
    DongInt    DOUBLE,
    Dong       VARCHAR(10),
    HoInt      DOUBLE,
    Ho         VARCHAR(10),
    AptName    VARCHAR(16),
    DanJi      VARCHAR(10),
    NabBuName  VARCHAR(10)
);
CREATE INDEX AptID2 ON Apt2 (AptID);

-- Group template header.
CREATE TABLE GroupAp1 (
    GroupName  VARCHAR(20),
    AptID      INTEGER NOT NULL PRIMARY KEY,
    GiganID    VARCHAR(10),
    FileGubun  VARCHAR(2),
    BankCode   VARCHAR(2),
    MoBankNo   VARCHAR(16),
    IcheDate   DATE_TEXT CHECK (IcheDate IS NULL OR IcheDate GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]'),
    IcheEDate  DATE_TEXT CHECK (IcheEDate IS NULL OR IcheEDate GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]'),
    SendDate   DATE_TEXT CHECK (SendDate IS NULL OR SendDate GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]'),
    Pass       VARCHAR(8),
    State      INTEGER CHECK (State IS NULL OR State BETWEEN -32768 AND 32767),
    TotNo      INTEGER,
    TotMoney   INTEGER,
    Bigo       VARCHAR(80)
);

-- Group template row. The last three fields are carried into a batch by the group copy.
CREATE TABLE GroupAp2 (
    Apt2ID     INTEGER PRIMARY KEY AUTOINCREMENT,
    AptID      INTEGER,
    BankCode   VARCHAR(2),
    BankNo     VARCHAR(16),
    IcheDate   DATE_TEXT CHECK (IcheDate IS NULL OR IcheDate GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]'),
    IcheMoney  INTEGER,
    IcheYebu   VARCHAR(1),
    ResultID   VARCHAR(2),
    NapbuNo    VARCHAR(24),
    State      INTEGER CHECK (State IS NULL OR State BETWEEN -32768 AND 32767),
    DataNo     INTEGER,
    Bigo       VARCHAR(20),
    Kita       VARCHAR(20),
    DongInt    DOUBLE,
    Dong       VARCHAR(10),
    HoInt      DOUBLE,
    Ho         VARCHAR(10),
    AptName    VARCHAR(16),
    DanJi      VARCHAR(10),
    NabBuName  VARCHAR(10)
);
CREATE INDEX GrpApID2 ON GroupAp2 (AptID);

-- Institutions (management offices) the client sends for.
CREATE TABLE UserCode (
    Name       VARCHAR(40),
    APID       VARCHAR(10),
    APIN       VARCHAR(5),
    APOUT      VARCHAR(5),
    APPASS     VARCHAR(8),
    APBCODE    VARCHAR(8),
    BankNoApt  VARCHAR(18),
    Rec        INTEGER PRIMARY KEY AUTOINCREMENT
);
CREATE INDEX APIDIX ON UserCode (APID);

-- Code tables: banks (kind 0), result codes (kind 16), transfer flags (kind 21).
CREATE TABLE BankCode (
    ID         VARCHAR(2) NOT NULL PRIMARY KEY,
    Name       VARCHAR(20)
);
CREATE TABLE CodeP (
    ID         VARCHAR(4) NOT NULL PRIMARY KEY,
    Name       VARCHAR(40)
);
CREATE TABLE CodeS (
    ID         VARCHAR(4) NOT NULL PRIMARY KEY,
    Name       VARCHAR(40)
);

-- Import layouts: pairs of small integers (start position, length), used by position.
CREATE TABLE APTCONV (
    Name        VARCHAR(20) NOT NULL PRIMARY KEY,
    Len         INTEGER,
    DongS INTEGER CHECK (DongS IS NULL OR DongS BETWEEN -32768 AND 32767),
    DongN INTEGER CHECK (DongN IS NULL OR DongN BETWEEN -32768 AND 32767),
    HoS INTEGER CHECK (HoS IS NULL OR HoS BETWEEN -32768 AND 32767),
    HoN INTEGER CHECK (HoN IS NULL OR HoN BETWEEN -32768 AND 32767),
    NameS INTEGER CHECK (NameS IS NULL OR NameS BETWEEN -32768 AND 32767),
    NameN INTEGER CHECK (NameN IS NULL OR NameN BETWEEN -32768 AND 32767),
    BankCodeS INTEGER CHECK (BankCodeS IS NULL OR BankCodeS BETWEEN -32768 AND 32767),
    BankCodeN INTEGER CHECK (BankCodeN IS NULL OR BankCodeN BETWEEN -32768 AND 32767),
    BankNoS INTEGER CHECK (BankNoS IS NULL OR BankNoS BETWEEN -32768 AND 32767),
    BankNoN INTEGER CHECK (BankNoN IS NULL OR BankNoN BETWEEN -32768 AND 32767),
    IcheMoneyS INTEGER CHECK (IcheMoneyS IS NULL OR IcheMoneyS BETWEEN -32768 AND 32767),
    IcheMoneyN INTEGER CHECK (IcheMoneyN IS NULL OR IcheMoneyN BETWEEN -32768 AND 32767),
    IcheDateS INTEGER CHECK (IcheDateS IS NULL OR IcheDateS BETWEEN -32768 AND 32767),
    IcheDateN INTEGER CHECK (IcheDateN IS NULL OR IcheDateN BETWEEN -32768 AND 32767),
    NapbuNoS INTEGER CHECK (NapbuNoS IS NULL OR NapbuNoS BETWEEN -32768 AND 32767),
    NapbuNoN INTEGER CHECK (NapbuNoN IS NULL OR NapbuNoN BETWEEN -32768 AND 32767),
    BankNameS INTEGER CHECK (BankNameS IS NULL OR BankNameS BETWEEN -32768 AND 32767),
    BankNameN INTEGER CHECK (BankNameN IS NULL OR BankNameN BETWEEN -32768 AND 32767)
);

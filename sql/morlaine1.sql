-- Morlaine I sample (Morlaine.mdb, an SQLite file): one credit union's members, their share
-- balances and transactions over the tax year 6 April 2023 - 5 April 2024 and around it.
-- Scheme money sits in share account 2. Types as in qel-register.sql: DATE/DATETIME dates,
-- CURRENCY amounts, INTEGER whole numbers, TEXT texts.
PRAGMA encoding = 'UTF-8';

CREATE TABLE Control (
    cuname      TEXT,
    YearEndDate DATE
);
INSERT INTO Control VALUES ('Quillfen Community Credit Union', '2024-09-30');

CREATE TABLE MemberMain (
    MemberNo INTEGER PRIMARY KEY,
    Forename TEXT,
    Surname  TEXT,
    DOB      DATE,
    NINumber TEXT
);
INSERT INTO MemberMain VALUES
    (1001, 'Amelia', 'Hughes',  '2012-05-14', 'JB123456A'),
    (1002, 'Oliver', 'Price',   '2009-11-02', 'JC234567B'),
    (1003, 'Isla',   'Morgan',  '2006-04-30', 'JD345678C'),     -- 216 months at 5/4/2024
    (1004, 'Harry',  'Evans',   '2006-03-31', 'JE456789D'),     -- 217 months: too old
    (1005, 'Ava',    'Roberts', '2015-02-28', NULL),            -- no NI number
    (1006, 'George', 'Lewis',   '2008-03-01', 'JF567890'),      -- 8 characters
    (1007, 'Mia',    'Walker',  '2007-12-25', 'JG678901E'),
    (1008, 'Noah',   'Wright',  '2011-06-06', 'JH789012FXYZ1'), -- 13 characters
    (1009, 'Emily',  'Green',   NULL,         'JJ890123G'),     -- age unknown
    (1010, 'Jack',   'Hall',    '2010-09-09', ''),
    (1011, 'Sophie', 'Clarke',  '1980-01-15', 'JK901234H'),     -- an adult
    (1012, 'Leo',    NULL,      '2013-08-19', 'JL012345J');
-- Member 1013 has balances but no MemberMain row.

CREATE TABLE MemberBals (
    Memberno INTEGER PRIMARY KEY,
    S1Bal    CURRENCY,
    S2Bal    CURRENCY,
    S3Bal    CURRENCY,
    S4Bal    CURRENCY
);
INSERT INTO MemberBals VALUES
    (1001, 15.00, 396.25, 0, 0),
    (1002, 0,     125.00, 0, 0),
    (1003, 40.00, 90.00,  0, 0),
    (1004, 0,     60.00,  0, 0),
    (1005, 0,     250.00, 0, 0),
    (1006, 0,     0.99,   0, 0),
    (1007, 0,     5.00,   0, 0),
    (1008, 0,     300.00, 0, 0),
    (1009, 0,     20.00,  0, 0),
    (1010, 0,     10.00,  0, 0),
    (1011, 850.00, 0,     0, 12.50),
    (1012, 0,     0,      0, 0),
    (1013, 0,     45.00,  0, 0);

-- Transactions of earlier years.
CREATE TABLE MemberAllTrans (
    ID         INTEGER PRIMARY KEY,
    MemberNo   INTEGER,
    TranDate   DATETIME,
    Tranvalue1 CURRENCY,
    Narrative  TEXT,
    Account    INTEGER
);
INSERT INTO MemberAllTrans (MemberNo, TranDate, Tranvalue1, Narrative, Account) VALUES
    (1001, '2022-04-10',          250.00, 'Voucher',            2),
    (1001, '2022-06-01',          15.00,  'Cash deposit',       1),
    (1001, '2023-04-06',          50.00,  'Cash deposit',       2),  -- first day, midnight
    (1002, '2022-11-02',          100.00, 'Individual payment', 2),
    (1002, '2023-05-01',          25.00,  NULL,                 2),
    (1003, '2021-04-30',          60.00,  'Endowment',          2),
    (1003, '2022-09-12',          40.00,  'Cash deposit',       1),
    (1004, '2023-06-30',          60.00,  'Cash deposit',       2),
    (1005, '2023-02-28',          250.00, 'voucher',            2),
    (1011, '2019-01-15',          850.00, 'Cash deposit',       1),
    (1011, '2020-03-01',          12.50,  'Cash deposit',       4),
    (1013, '2023-08-08',          45.00,  'Cash deposit',       2);

-- Transactions of the current year.
CREATE TABLE MemberTrans (
    ID         INTEGER PRIMARY KEY,
    MemberNo   INTEGER,
    TranDate   DATETIME,
    Tranvalue1 CURRENCY,
    Narrative  TEXT,
    Account    INTEGER
);
INSERT INTO MemberTrans (MemberNo, TranDate, Tranvalue1, Narrative, Account) VALUES
    (1001, '2023-07-01',          20.00,  'Standing order',     2),
    (1001, '2023-10-01',          1.25,   'Interest',           2),
    (1001, '2024-04-05',          30.00,  'Cash deposit',       2),  -- last day, midnight: inside
    (1001, '2024-04-05 10:00:00', 40.00,  'Cash deposit',       2),  -- last day, 10:00: outside
    (1001, '2024-04-06',          5.00,   'Cash deposit',       2),  -- next year
    (1003, '2023-12-24',          30.00,  'Dividend',           2),
    (1005, '2024-01-10',          -0.50,  'Charge',             2),
    (1006, '2023-05-05',          0.333,  'Cash deposit',       2),
    (1006, '2023-06-05',          0.333,  'Cash deposit',       2),
    (1006, '2023-07-05',          0.333,  'Cash deposit',       2),
    (1007, '2023-04-20',          5.00,   'Cash deposit',       2),
    (1007, '2023-11-11',          -17.30, 'Withdrawal',         2),
    (1008, '2023-09-01',          300.00, 'Transfer in',        2),
    (1009, '2023-04-05 23:59:59', 20.00,  'Cash deposit',       2),  -- day before the year
    (1010, '2023-12-01',          10.00,  'Cash deposit',       2);

-- Morlaine II sample, transactions database (MorlTran.mdb, an SQLite file): transactions by
-- product over the tax year 6 April 2023 - 5 April 2024 and around it.
PRAGMA encoding = 'UTF-8';

-- Transactions of earlier years.
CREATE TABLE MemberAllTrans (
    ID          INTEGER PRIMARY KEY,
    MemberNo    INTEGER,
    TranDate    DATETIME,
    TranValue1  CURRENCY,
    Narrative   TEXT,
    ProductCode TEXT
);
INSERT INTO MemberAllTrans (MemberNo, TranDate, TranValue1, Narrative, ProductCode) VALUES
    (2001, '2022-04-10',          250.00, 'Voucher',            'QEL'),
    (2001, '2023-04-06',          50.00,  'Cash deposit',       'QEL'),  -- first day, midnight
    (2002, '2022-11-02',          100.00, 'Individual payment', 'QEL'),
    (2002, '2023-05-01',          25.00,  NULL,                 'QEL'),
    (2002, '2022-05-01',          80.00,  'Transfer in',        'BRK'),
    (2004, '2023-06-30',          60.00,  'Cash deposit',       'QEL'),
    (2005, '2023-02-28',          250.00, 'VOUCHER',            'QEL'),
    (2010, '2022-09-12',          10.00,  'Cash deposit',       'S1'),
    (2011, '2019-01-15',          850.00, 'Cash deposit',       'S1');

-- Transactions of the current year.
CREATE TABLE MemberTrans (
    ID          INTEGER PRIMARY KEY,
    MemberNo    INTEGER,
    TranDate    DATETIME,
    TranValue1  CURRENCY,
    Narrative   TEXT,
    ProductCode TEXT
);
INSERT INTO MemberTrans (MemberNo, TranDate, TranValue1, Narrative, ProductCode) VALUES
    (2001, '2023-07-01',          20.00,  'Standing order',     'QEL'),
    (2001, '2023-10-01',          1.25,   'Interest',           'QEL'),
    (2001, '2024-04-05',          30.00,  'Cash deposit',       'QEL'),  -- last day, midnight: inside
    (2001, '2024-04-05 10:00:00', 40.00,  'Cash deposit',       'QEL'),  -- last day, 10:00: outside
    (2001, '2024-04-06',          5.00,   'Cash deposit',       'QEL'),  -- next year
    (2006, '2023-05-05',          0.333,  'Cash deposit',       'QEL'),
    (2006, '2023-06-05',          0.333,  'Cash deposit',       'QEL'),
    (2006, '2023-07-05',          0.333,  'Cash deposit',       'QEL'),
    (2007, '2023-04-20',          5.00,   'Cash deposit',       'QEL'),
    (2007, '2023-11-11',          -17.30, 'Withdrawal',         'QEL'),
    (2008, '2023-09-01',          300.00, 'Endowment payment',  'BRK'),
    (2009, '2023-04-05 23:59:59', 20.00,  'Cash deposit',       'QEL'),  -- day before the year
    (2011, '2023-12-01',          12.50,  'Cash deposit',       'XMAS'),
    (2013, '2023-08-08',          45.00,  'Cash deposit',       'QEL');

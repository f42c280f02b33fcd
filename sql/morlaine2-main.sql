-- Morlaine II sample, main database (MorlMain.mdb, an SQLite file): members, products and who
-- holds which product. Scheme money is held under products QEL and BRK (type 12).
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
    (2001, 'Amelia', 'Hughes',  '2012-05-14', 'JB123456A'),
    (2002, 'Oliver', 'Price',   '2009-11-02', 'JC234567B'),
    (2003, 'Isla',   'Morgan',  '2004-04-30', 'JD345678C'),  -- over 18: no age test here
    (2004, 'Harry',  'Evans',   '2006-03-31', NULL),
    (2005, 'Ava',    'Roberts', '2015-02-28', ''),
    (2006, 'George', 'Lewis',   '2008-03-01', 'JF567890'),
    (2007, 'Mia',    'Walker',  '2007-12-25', 'JG678901E'),
    (2008, 'Noah',   'Wright',  '2011-06-06', 'JH789012F'),
    (2009, 'Emily',  'Green',   NULL,         'JJ890123G'),
    (2010, 'Jack',   'Hall',    '2010-09-09', 'JK901234H'),
    (2011, 'Sophie', 'Clarke',  '1980-01-15', 'JL012345J'),
    (2012, 'Leo',    'Turner',  '2013-08-19', 'JM123450K');
-- Member 2013 holds a product but has no MemberMain row.

CREATE TABLE Product (
    ProductCode TEXT PRIMARY KEY,
    Description TEXT,
    ProductType INTEGER
);
INSERT INTO Product VALUES
    ('BRK',  'Bracken saver',     12),
    ('LOAN', 'Personal loan',     20),
    ('QEL',  'Scheme account',    3),
    ('S1',   'Share account',     1),
    ('XMAS', 'Christmas saver',   2),
    ('qel',  'Old scheme account', 4),
    ('AB-1', 'Savings',           1);

CREATE TABLE MemberBalances (
    ID          INTEGER PRIMARY KEY,
    ProductCode TEXT,
    Memberno    INTEGER,
    Balance     CURRENCY
);
INSERT INTO MemberBalances (ProductCode, Memberno, Balance) VALUES
    ('QEL',  2001, 345.00),
    ('QEL',  2002, 125.00),
    ('BRK',  2002, 80.00),   -- two chosen products: written twice
    ('QEL',  2003, 0),
    ('QEL',  2004, 60.00),
    ('QEL',  2005, 250.00),
    ('QEL',  2006, 0.99),
    ('QEL',  2007, -12.30),
    ('BRK',  2008, 300.00),
    ('QEL',  2009, 20.00),
    ('S1',   2010, 10.00),
    ('S1',   2011, 850.00),
    ('XMAS', 2011, 12.50),
    ('QEL',  2013, 45.00);

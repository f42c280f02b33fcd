-- A few events for a demonstration register: run after qel-register.sql.
-- Three sent in an earlier run (IDs 1 to 3), the rest pending.
INSERT INTO Qelmoras (Entity, CRN, DOB, Amount, DOD, MemberNo, PeriodEndSent, RecordOutput, Ref, SentRef, Type) VALUES
    ('Voucher',      'AB123456C', '2012-05-14', 250,    NULL,         1001, '16/01/24', 1, NULL,       'From ID 1 to 3', ''),
    ('RAA',          'AB123457D', '2009-11-02', 100,    NULL,         1002, '16/01/24', 1, NULL,       'From ID 1 to 3', ''),
    ('Endowment',    'CD654321A', '2006-07-30', 250,    NULL,         1003, '16/01/24', 1, 'End-0042', 'From ID 1 to 3', '2'),
    ('Voucher',      'EF112233B', '2015-02-28', 250,    NULL,         1004, NULL,       0, NULL,       NULL,             ''),
    ('RAA',          'EF112234_', '2010-09-09', 75.5,   NULL,         1005, NULL,       0, NULL,       NULL,             ''),
    ('Exception',    'GH445566E', '2008-03-01', 0,      NULL,         1006, NULL,       0, 'Ex-17',    NULL,             '1'),
    ('Endowment',    'JK778899F', '2007-12-25', 500,    NULL,         1007, NULL,       0, NULL,       NULL,             ''),
    ('TransferedIn', 'LM990011G', '2011-06-06', 0,      NULL,         1008, NULL,       0, NULL,       NULL,             ''),
    ('ChildDeath',   'NP223344H', '2013-08-19', 0,      '2024-02-10', 1009, NULL,       0, NULL,       NULL,             ''),
    ('Bonus',        'QR556677J', '2014-10-01', 10,     NULL,         0,    NULL,       0, NULL,       NULL,             '');

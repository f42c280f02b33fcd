-- The event register QEL.mdb (an SQLite file): table Qelmoras, empty.
-- Declared types give each field its kind: DATE a date stored as 'YYYY-MM-DD'
-- (' HH:MM:SS' added only when not midnight), CURRENCY an amount stored as a number,
-- BOOLEAN 1 or 0, INTEGER a whole number, TEXT a text.
-- Type is TEXT: it holds a code's digits or the empty text.
PRAGMA encoding = 'UTF-8';

CREATE TABLE Qelmoras (
    ID            INTEGER PRIMARY KEY AUTOINCREMENT,
    Entity        TEXT,
    CRN           TEXT,
    DOB           DATE,
    Amount        CURRENCY DEFAULT 0,
    DOD           DATE,
    MemberNo      INTEGER DEFAULT 0,
    PeriodEndSent TEXT,
    RecordOutput  BOOLEAN DEFAULT 0,
    Ref           TEXT,
    SentRef       TEXT,
    Type          TEXT
);

-- Look-ups by reference compare without regard to case.
CREATE INDEX QelmorasCRN ON Qelmoras (CRN COLLATE NOCASE);
CREATE INDEX QelmorasRecordOutput ON Qelmoras (RecordOutput);

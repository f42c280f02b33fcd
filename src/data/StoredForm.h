#pragma once

#include "data/Value.h"

#include <QString>
#include <QVariant>

// How values sit in the SQLite files, so that any SQLite tool reads them:
//
//   declared column type                                   kind      stored as
//   DATE, DATETIME, TIMESTAMP, TIME                        Date      text "YYYY-MM-DD", with
//                                                                    " HH:MM:SS" unless midnight
//                                                                    (".fff" for milliseconds)
//   BIT, BOOL, BOOLEAN, YESNO, LOGICAL                     Boolean   1 or 0 (non-zero reads True)
//   CURRENCY, MONEY, DOUBLE, REAL, FLOAT, SINGLE,          Decimal   a REAL or INTEGER number,
//     NUMERIC, DECIMAL                                               read as ten-thousandths
//   INTEGER, INT, LONG, BIGINT, SMALLINT, TINYINT,         Integer   INTEGER
//     BYTE, COUNTER, AUTOINCREMENT
//   TEXT, CHAR, VARCHAR, NCHAR, NVARCHAR, MEMO, CLOB       Text      TEXT
//   anything else, or none (expressions)                   the stored value's own type
//
// A type word is matched on the first word of the declaration ("VARCHAR(50)" is VARCHAR); an
// unlisted word falls back on what it contains: INT, then CHAR/TEXT/CLOB, then REAL/FLOA/DOUB,
// then DATE/TIME.
namespace StoredForm {

// Value::Kind::Null stands for "no declared kind": the stored value decides.
Value::Kind kindOfDeclaredType(const QString &declaredType);

// A stored value as the windows see it. A stored value that cannot be read as the column's
// kind keeps its own (a text in a date column stays a text).
Value read(const QVariant &stored, Value::Kind columnKind);

// What goes into a column of the given kind. Throws QelError for a value the column cannot
// take; a text given to a date column is read day first ("dd/mm/yyyy", optionally with
// " hh:mm[:ss]").
QVariant write(const Value &value, Value::Kind columnKind, const QString &fieldName);

// A bound parameter in its stored form: dates as their text, Booleans as 1 or 0.
QVariant parameter(const QVariant &value);

QString dateText(const QDateTime &when);
QDateTime parseDateText(const QString &text); // the stored form; invalid when it is none
// A day-first date ("05/04/2024", "5/4/24"), optionally with " H:mm[:ss]"; invalid when it is none.
QDateTime parseDayFirstDateTime(const QString &text);

} // namespace StoredForm

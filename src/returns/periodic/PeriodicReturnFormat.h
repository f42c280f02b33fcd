#pragma once

#include "data/Value.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <cstdint>
#include <optional>
#include <stdexcept>

// The periodic return "IRReturn.txt": a header line, then "NilReturn" or one pipe-delimited line
// per pending event of a known kind, each line Windows-1252 with CR LF.
namespace PeriodicReturnFormat {

inline const QString kReturnFileName = QStringLiteral("IRReturn.txt");
inline const QString kNilReturn = QStringLiteral("NilReturn");

// The fields of an event that its line reads.
struct EventFields
{
    Value entity;
    Value crn;
    Value dob;
    Value amount;
    Value dod;
    Value type;
    Value ref;
};

// A value that would break its line, which the return refuses rather than write: a "|" or a
// line break in a text, a date that is no date, an amount that is no number or that the amount
// field cannot hold. Raised by the field forms and eventLine().
class RefusedField : public std::runtime_error
{
public:
    RefusedField(const QString &field, const QString &reason);
    QString field;  // the register's name for it: "CRN", "DOB", "Amount", "DOD", "Type", "Ref"
    QString reason; // "holds a line break", ...
};

// The reference as nine characters, padded with blanks or cut.
QString crn9(const Value &crn);
// A date as "yyyy/mm/dd". Registers written by other programs hold dates in several forms: a
// text that reads as a date (day first, or the stored "yyyy-mm-dd") is written as that date, a
// number as a day count from 30/12/1899. Null and the empty text give an empty field.
QString dateField(const Value &date, const QString &field = QStringLiteral("DOB"));
// An amount as "#0.00", rounded once to pence from the value as stored. Null and the empty text
// give an empty field.
QString amountField(const Value &amount);

QString headerLine(const QDate &periodEnd);
// The event's line, or nothing when its kind, compared without regard to case, is none of
// the six that the return holds. Raises RefusedField for a field of the line that would break it.
std::optional<QString> eventLine(const EventFields &event);

// What every row of a run is marked with: "From ID 7 to 30".
QString sentRef(std::int32_t minId, std::int32_t maxId);
// The log copy of a run: "C:\temp\ZV" + ddMMyyyy + "-" + hhmm + ".log".
QString logCopyName(const QDate &periodEnd, const QTime &start);

// The period end proposed on a day: the last day of the month before on days 1 to 14, the
// day itself on the 15th, the 15th on days 16 to 31.
QDate defaultPeriodEnd(const QDate &today);

} // namespace PeriodicReturnFormat

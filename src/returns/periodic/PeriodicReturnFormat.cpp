/*
 * Turns the fields of one pending event into the pipe-delimited text of the periodic return, along
 * with the header line, the run's sent reference, the log copy's name and the proposed period end.
 * Each field form either gives its text or throws RefusedField naming the field. eventLine() lets
 * those exceptions through to its caller, so one bad field stops the whole line. Only the six
 * known kinds produce a line; any other kind gives no line at all.
 */
#include "returns/periodic/PeriodicReturnFormat.h"

#include "data/Formats.h"
#include "platform/CodePage.h"

#include <QStringBuilder>

namespace PeriodicReturnFormat {

namespace {

// Day 0 of the serial day count that dates held as numbers use.
const QDate kSerialDayZero(1899, 12, 30);

} // namespace

// The runtime_error message joins the field name and the reason with a blank, while field and
// reason stay apart for the caller to word its own message.
RefusedField::RefusedField(const QString &fieldName, const QString &why)
    : std::runtime_error((fieldName + QLatin1Char(' ') + why).toStdString())
    , field(fieldName)
    , reason(why)
{
}

namespace {

// A text field as written, unless it holds what would end the field or the line.
QString checkedText(const QString &text, const QString &field)
{
    // The "|" test comes first, so a text holding both a "|" and a line break is refused for the
    // "|".
    if (text.contains(QLatin1Char('|')))
        throw RefusedField(field, QStringLiteral("holds a \"|\", which separates the fields of the return"));
    if (text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')))
        throw RefusedField(field, QStringLiteral("holds a line break, which would start a new line of the "
                                                 "return"));
    return text;
}

QString textField(const Value &value, const QString &field)
{
    return checkedText(value.toText(), field);
}

} // namespace

QString crn9(const Value &crn)
{
    // The CRN is fitted to nine characters first and checked after, so a "|" that falls beyond the
    // ninth character is cut off rather than refused.
    return checkedText(windows1252Field(crn.toText(), 9), QStringLiteral("CRN"));
}

QString dateField(const Value &date, const QString &field)
{
    QDate day;
    switch (date.kind()) {
    case Value::Kind::Null:
        return QString();
    case Value::Kind::Date:
        day = date.toDate();
        break;
    case Value::Kind::Integer:
    case Value::Kind::Decimal:
        // A number counts days from the serial day zero: 2 gives the first day of 1900, and a
        // negative count goes back before day zero.
        day = kSerialDayZero.addDays(date.toInteger());
        break;
    case Value::Kind::Text:
        if (date.toText().isEmpty())
            return QString();
        // A text that reads as a date, with or without a time of day, is written as its day.
        day = date.toDate();
        break;
    // A boolean leaves the day invalid, so it is always refused below.
    case Value::Kind::Boolean:
        break;
    }
    // The year test keeps the written year within four digits, even for a serial count that lands
    // outside them.
    if (!day.isValid() || day.year() < 1 || day.year() > 9999)
        throw RefusedField(field, QStringLiteral("holds \"%1\", which is no date").arg(date.toText()));
    return formatYyyyMmDd(day);
}

QString amountField(const Value &amount)
{
    // Only null and a text that is exactly empty give an empty field; a text of blanks goes on to
    // toAmount() and is refused if it reads as no amount.
    if (amount.isNull() || (amount.kind() == Value::Kind::Text && amount.toText().isEmpty()))
        return QString();
    const std::optional<ExactAmount> exact = amount.toAmount();
    if (!exact)
        throw RefusedField(QStringLiteral("Amount"),
                           QStringLiteral("holds \"%1\", which is no amount").arg(amount.toText()));
    // A value that reads as an amount but is too large is refused with its own reason, apart from
    // one that is no amount at all.
    if (!exact->fits())
        throw RefusedField(QStringLiteral("Amount"),
                           QStringLiteral("holds more than the return can write as an amount "
                                          "(922337203685477.58 either way)"));
    return formatAmount(*exact);
}

QString headerLine(const QDate &periodEnd)
{
    return QStringLiteral("Header|") + formatYyyyMmDd(periodEnd);
}

namespace {

// The kind in capitals. Plain letters compare without an upper-cased copy; other letters are
// upper-cased first, as some become plain capitals.
QString kindOf(const Value &entity)
{
    QString kind = entity.toText();
    // Any character outside the first 128 sends the whole text through toUpper(), which is
    // returned without a check against the six kinds; eventLine() then compares it with them
    // itself.
    for (const QChar c : std::as_const(kind)) {
        if (c.unicode() >= 0x80)
            return kind.toUpper();
    }
    for (const QLatin1String word :
         {QLatin1String("VOUCHER"), QLatin1String("RAA"), QLatin1String("ENDOWMENT"),
          QLatin1String("CHILDDEATH"), QLatin1String("TRANSFEREDIN"), QLatin1String("EXCEPTION")}) {
        // The size test skips the case-insensitive compare for texts of another length; a match
        // returns the list's own capitalised word.
        if (kind.size() == word.size() && kind.compare(word, Qt::CaseInsensitive) == 0)
            return word;
    }
    // An unknown kind gives an empty text, which matches none of the names in eventLine() and so
    // gives no line.
    return QString();
}

} // namespace

std::optional<QString> eventLine(const EventFields &e)
{
    const QString kind = kindOf(e.entity);
    const QChar bar = QLatin1Char('|');
    if (kind == QLatin1String("VOUCHER"))
        return QStringLiteral("Voucher|") % crn9(e.crn) % bar % dateField(e.dob) % bar %
               amountField(e.amount);
    if (kind == QLatin1String("RAA"))
        return QStringLiteral("RAA|") % crn9(e.crn) % bar % dateField(e.dob) % bar % amountField(e.amount) %
               bar;
    if (kind == QLatin1String("ENDOWMENT"))
        return QStringLiteral("Endowment|") % crn9(e.crn) % bar % dateField(e.dob) % bar %
               amountField(e.amount) % bar % textField(e.type, QStringLiteral("Type")) % bar %
               textField(e.ref, QStringLiteral("Ref"));
    if (kind == QLatin1String("CHILDDEATH"))
        return QStringLiteral("ChildDeath|") % crn9(e.crn) % bar % dateField(e.dob) % bar %
               dateField(e.dod, QStringLiteral("DOD"));
    if (kind == QLatin1String("TRANSFEREDIN"))
        return QStringLiteral("TransferedIn|") % crn9(e.crn) % bar % dateField(e.dob);
    if (kind == QLatin1String("EXCEPTION"))
        return QStringLiteral("Exception|") % crn9(e.crn) % bar % dateField(e.dob) % bar %
               textField(e.type, QStringLiteral("Type")) % bar % textField(e.ref, QStringLiteral("Ref"));
    return std::nullopt;
}

QString sentRef(std::int32_t minId, std::int32_t maxId)
{
    return QStringLiteral("From ID %1 to %2").arg(minId).arg(maxId);
}

QString logCopyName(const QDate &periodEnd, const QTime &start)
{
    // The name takes the run's start time in hours and minutes, so two runs in the same minute for
    // the same period end share one log name.
    return QStringLiteral("C:\\temp\\ZV") + formatDdMmYyyyCompact(periodEnd) + QLatin1Char('-') +
           formatZeroHash(start.hour()) + formatZeroHash(start.minute()) + QStringLiteral(".log");
}

QDate defaultPeriodEnd(const QDate &today)
{
    const int d = today.day();
    // On the 10th, addDays(-10) lands on the last day of the month before; on the 20th,
    // addDays(-5) lands on the 15th; on the 15th it adds nothing.
    if (d <= 14)
        return today.addDays(-d);
    return today.addDays(-(d - 15));
}

} // namespace PeriodicReturnFormat

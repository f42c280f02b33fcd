#include "returns/periodic/PeriodicReturnFormat.h"

#include "data/Formats.h"

#include <QStringBuilder>

namespace PeriodicReturnFormat {

namespace {

// Day 0 of the serial day count that dates held as numbers use.
const QDate kSerialDayZero(1899, 12, 30);

} // namespace

QString crn9(const Value &crn)
{
    const QString text = crn.toText();
    return text.size() >= 9 ? text.left(9) : text.leftJustified(9, QLatin1Char(' '));
}

QString dateField(const Value &date)
{
    switch (date.kind()) {
    case Value::Kind::Null:
        return QString();
    case Value::Kind::Date:
        return formatYyyyMmDd(date.toDate());
    case Value::Kind::Integer:
    case Value::Kind::Decimal: {
        const QDate day = kSerialDayZero.addDays(date.toInteger());
        return day.isValid() ? formatYyyyMmDd(day) : date.toText();
    }
    default:
        break;
    }
    // A text that reads as a date, with or without a time of day, is written as its day.
    const QDate day = date.toDate();
    return day.isValid() ? formatYyyyMmDd(day) : date.toText();
}

QString amountField(const Value &amount)
{
    switch (amount.kind()) {
    case Value::Kind::Null:
        return QString();
    case Value::Kind::Integer:
    case Value::Kind::Decimal:
    case Value::Kind::Boolean:
        return formatAmount(amount.toTenThousandths());
    default:
        break;
    }
    const QString text = amount.toText();
    const LeadingNumber number = leadingNumber(text);
    if (number.isEmpty() || number.text() != text.trimmed() || !number.fitsTenThousandths())
        return text;
    return formatAmount(number.toTenThousandths());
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
    for (const QChar c : std::as_const(kind)) {
        if (c.unicode() >= 0x80)
            return kind.toUpper();
    }
    for (const QLatin1String word :
         {QLatin1String("VOUCHER"), QLatin1String("RAA"), QLatin1String("ENDOWMENT"),
          QLatin1String("CHILDDEATH"), QLatin1String("TRANSFEREDIN"), QLatin1String("EXCEPTION")}) {
        if (kind.size() == word.size() && kind.compare(word, Qt::CaseInsensitive) == 0)
            return word;
    }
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
               amountField(e.amount) % bar % e.type.toText() % bar % e.ref.toText();
    if (kind == QLatin1String("CHILDDEATH"))
        return QStringLiteral("ChildDeath|") % crn9(e.crn) % bar % dateField(e.dob) % bar % dateField(e.dod);
    if (kind == QLatin1String("TRANSFEREDIN"))
        return QStringLiteral("TransferedIn|") % crn9(e.crn) % bar % dateField(e.dob);
    if (kind == QLatin1String("EXCEPTION"))
        return QStringLiteral("Exception|") % crn9(e.crn) % bar % dateField(e.dob) % bar % e.type.toText() %
               bar % e.ref.toText();
    return std::nullopt;
}

QString sentRef(std::int32_t minId, std::int32_t maxId)
{
    return QStringLiteral("From ID %1 to %2").arg(minId).arg(maxId);
}

QString logCopyName(const QDate &periodEnd, const QTime &start)
{
    return QStringLiteral("C:\\temp\\ZV") + formatDdMmYyyyCompact(periodEnd) + QLatin1Char('-') +
           formatZeroHash(start.hour()) + formatZeroHash(start.minute()) + QStringLiteral(".log");
}

QDate defaultPeriodEnd(const QDate &today)
{
    const int d = today.day();
    if (d <= 14)
        return today.addDays(-d);
    return today.addDays(-(d - 15));
}

} // namespace PeriodicReturnFormat

/*
 * Implements Value, a tagged value whose factories set one kind and fill the matching member,
 * while the converters branch on that kind. Integer, Decimal and Boolean share one 64-bit integer,
 * with Decimal holding ten-thousandths, and a Decimal made from a binary number also keeps that
 * double for toAmount(). Dates are reduced to UTC wall-clock fields when made, and a text is read
 * as a number or date only when a converter asks for one.
 */
#include "data/Value.h"

#include "data/Formats.h"
#include "data/StoredForm.h"

#include <cmath>
#include <limits>

namespace {

// One unit is 10000 ten-thousandths: 12.5 is held as 125000.
constexpr std::int64_t kScale = 10000;

// Whole number to ten-thousandths, pinned to the int64 ends: the limit is max / 10000, about
// 9.2e14, so 10^15 gives max rather than overflowing.
std::int64_t saturatingScale(std::int64_t v)
{
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / kScale;
    if (v > limit)
        return std::numeric_limits<std::int64_t>::max();
    if (v < -limit)
        return std::numeric_limits<std::int64_t>::min();
    return v * kScale;
}

// Trace for -12500: the magnitude is 12500, the whole part 1 and the fraction 2500, padded to
// "2500", stripped to "25", giving "-1.25"; 10005 gives "1.0005", because the padding keeps the
// leading zeros.
QString decimalText(std::int64_t tenThousandths)
{
    const bool negative = tenThousandths < 0;
    // Work in unsigned so that the smallest value has a magnitude too.
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(tenThousandths)
                                             : static_cast<std::uint64_t>(tenThousandths);
    QString text = QString::number(magnitude / kScale);
    std::uint64_t fraction = magnitude % kScale;
    if (fraction != 0) {
        QString digits = QString::number(fraction).rightJustified(4, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += QLatin1Char('.') + digits;
    }
    return negative ? QLatin1Char('-') + text : text;
}

} // namespace

Value Value::integer(std::int64_t v)
{
    Value value;
    value.m_kind = Kind::Integer;
    value.m_int = v;
    return value;
}

Value Value::decimal(std::int64_t tenThousandths)
{
    Value value;
    value.m_kind = Kind::Decimal;
    value.m_int = tenThousandths;
    return value;
}

Value Value::real(double v)
{
    // Beyond what ten-thousandths in 64 bits hold, clamped rather than overflowing.
    const double scaled = std::round(v * kScale);
    // Below int64's maximum of about 9.22e18, so the cast below stays in range; a NaN fails both
    // tests and becomes 0, since only NaN differs from itself.
    constexpr double limit = 9.2e18;
    std::int64_t t = 0;
    if (!(scaled < limit))
        t = scaled != scaled ? 0 : std::numeric_limits<std::int64_t>::max();
    else if (!(scaled > -limit))
        t = std::numeric_limits<std::int64_t>::min();
    else
        t = static_cast<std::int64_t>(scaled);
    Value value = decimal(t);
    value.m_real = v;
    return value;
}

Value Value::text(const QString &v)
{
    Value value;
    value.m_kind = Kind::Text;
    // A null QString would be bound as SQL NULL; an empty text is a text.
    value.m_text = v.isNull() ? QStringLiteral("") : v;
    return value;
}

Value Value::date(const QDateTime &v)
{
    Value value;
    // An invalid date makes Null, not a Date.
    if (!v.isValid())
        return value;
    value.m_kind = Kind::Date;
    // Dates carry no zone, as the databases hold them: the wall-clock fields are kept in a UTC
    // QDateTime, which no daylight-saving change can shift and which is cheap to make.
    value.m_date = v.timeSpec() == Qt::UTC ? v : QDateTime(v.date(), v.time(), Qt::UTC);
    return value;
}

Value Value::date(const QDate &v)
{
    if (!v.isValid())
        return Value();
    return date(QDateTime(v, QTime(0, 0), Qt::UTC));
}

Value Value::boolean(bool v)
{
    Value value;
    value.m_kind = Kind::Boolean;
    value.m_int = v ? 1 : 0;
    return value;
}

std::int64_t Value::toInteger() const
{
    switch (m_kind) {
    case Kind::Integer:
        return m_int;
    case Kind::Decimal:
        // Integer division truncates toward zero: -15000 gives -1, and 19999 gives 1.
        return m_int / kScale;
    case Kind::Boolean:
        return m_int ? -1 : 0;
    case Kind::Text: {
        std::int64_t t = 0;
        // The text is read as ten-thousandths, so "12.75" gives 127500 and then 12; a text that is
        // not a number gives 0.
        return readNumberText(m_text, &t) ? t / kScale : 0;
    }
    default:
        return 0;
    }
}

std::int64_t Value::toTenThousandths() const
{
    switch (m_kind) {
    case Kind::Integer:
        return saturatingScale(m_int);
    case Kind::Decimal:
        return m_int;
    case Kind::Boolean:
        return m_int ? -kScale : 0;
    case Kind::Text: {
        std::int64_t t = 0;
        return readNumberText(m_text, &t) ? t : 0;
    }
    default:
        return 0;
    }
}

double Value::toDouble() const
{
    switch (m_kind) {
    case Kind::Integer:
        return double(m_int);
    case Kind::Decimal:
        return double(m_int) / kScale;
    case Kind::Boolean:
        return m_int ? -1.0 : 0.0;
    case Kind::Text: {
        const std::optional<ExactAmount> number = ExactAmount::fromText(m_text);
        if (!number)
            return 0.0;
        // Beyond an exact amount, the text's own binary reading (C locale, whatever the machine's).
        return number->isBeyond() ? m_text.trimmed().toDouble() : number->toDouble();
    }
    default:
        return 0.0;
    }
}

std::optional<ExactAmount> Value::toAmount() const
{
    switch (m_kind) {
    case Kind::Integer:
        return ExactAmount::fromWhole(m_int);
    case Kind::Decimal:
        // A Decimal from real() answers with its double, not the rounded ten-thousandths, so
        // 1.23456 is not reported as 1.2346.
        return m_real ? ExactAmount::fromDouble(*m_real) : ExactAmount::fromTenThousandths(m_int);
    case Kind::Boolean:
        return ExactAmount::fromWhole(m_int ? -1 : 0);
    case Kind::Text:
        return ExactAmount::fromText(m_text);
    default:
        return std::nullopt;
    }
}

bool Value::toBool() const
{
    switch (m_kind) {
    case Kind::Integer:
    case Kind::Decimal:
    case Kind::Boolean:
        return m_int != 0;
    case Kind::Text: {
        const QString t = m_text.trimmed();
        // "true" in any case is True; otherwise only a text that reads as a non-zero number is, so
        // "False", "yes" and "" are all False.
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        std::int64_t n = 0;
        return readNumberText(t, &n) && n != 0;
    }
    default:
        return false;
    }
}

QDateTime Value::toDateTime() const
{
    if (m_kind == Kind::Text) { // a date column declared TEXT, or without a type
        // As a date-typed variant reads a text: the stored form, or a day-first date.
        const QDateTime stored = StoredForm::parseDateText(m_text);
        return stored.isValid() ? stored : StoredForm::parseDayFirstDateTime(m_text);
    }
    return m_kind == Kind::Date ? m_date : QDateTime();
}

QString Value::toText() const
{
    switch (m_kind) {
    case Kind::Integer:
        return QString::number(m_int);
    case Kind::Decimal:
        return decimalText(m_int);
    case Kind::Text:
        return m_text;
    case Kind::Date: {
        QString text = formatDdMmYyyy(m_date.date());
        // Midnight shows as the date alone: 5 April 2024 at 00:00 gives just the "dd/mm/yyyy"
        // part.
        if (m_date.time() != QTime(0, 0))
            text += m_date.time().toString(QStringLiteral(" HH:mm:ss"));
        return text;
    }
    case Kind::Boolean:
        return m_int ? QStringLiteral("True") : QStringLiteral("False");
    case Kind::Null:
        break;
    }
    return QString();
}

QVariant Value::toVariant() const
{
    switch (m_kind) {
    case Kind::Integer:
        return QVariant(qlonglong(m_int));
    case Kind::Decimal:
        // Bound as a double, so the exact ten-thousandths can round once the amount goes past what
        // a double holds exactly.
        return QVariant(double(m_int) / kScale);
    case Kind::Text:
        return QVariant(m_text);
    case Kind::Date:
        return QVariant(m_date);
    case Kind::Boolean:
        return QVariant(m_int != 0);
    case Kind::Null:
        break;
    }
    return QVariant();
}

bool Value::operator==(const Value &other) const
{
    const auto numeric = [](Kind k) { return k == Kind::Integer || k == Kind::Decimal; };
    // Integer and Decimal compare by amount: integer(5) equals decimal(50000). A real()'s kept
    // double is ignored here, and Boolean never equals a number.
    if (numeric(m_kind) && numeric(other.m_kind))
        return toTenThousandths() == other.toTenThousandths();
    if (m_kind != other.m_kind)
        return false;
    switch (m_kind) {
    case Kind::Null:
        return true;
    case Kind::Text:
        return m_text == other.m_text;
    case Kind::Date:
        return m_date == other.m_date;
    default:
        // Boolean: both hold 0 or 1, so True equals only True.
        return m_int == other.m_int;
    }
}

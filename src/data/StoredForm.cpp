/*
 * Converts values between the program's Value kinds and the forms kept in the database, guided by
 * the kind that kindOfDeclaredType derives from a column's declared type. read turns a stored
 * QVariant into a Value and falls back to the stored value's own kind when it does not fit the
 * column. write does the reverse and throws QelError TypeMismatch, through refuse, for a value the
 * column cannot take. Amounts move as ten-thousandths, and dates are stored as text built by
 * dateText and read by parseDateText. parameter applies the same date and boolean forms to bound
 * query values, so a comparison in a query matches what write stored.
 */
#include "data/StoredForm.h"

#include "data/DataErrors.h"
#include "data/Formats.h"
#include "data/QelError.h"

#include <QHash>
#include <QRegularExpression>
#include <cmath>
#include <limits>
#include <optional>

namespace StoredForm {

namespace {

constexpr std::int64_t kScale = 10000;
// The largest whole amount whose ten-thousandths still fit in int64, so whole * kScale in read
// cannot overflow.
constexpr std::int64_t kMaxWholeAmount = std::numeric_limits<std::int64_t>::max() / kScale;

// Rounds half away from zero to whole units.
std::int64_t unitsOf(std::int64_t tenThousandths)
{
    // C++ division truncates toward zero, so rest has the sign of the input: 25000 gives whole 2
    // and rest 5000, so 3; -25000 gives -2 and -5000, so -3; 24999 stays 2.
    const std::int64_t whole = tenThousandths / kScale;
    const std::int64_t rest = tenThousandths % kScale;
    if (rest >= kScale / 2)
        return whole + 1;
    if (rest <= -kScale / 2)
        return whole - 1;
    return whole;
}

// Whole amounts go in as INTEGER, the rest as REAL, which holds four decimals exactly only up
// to about 900 thousand million: beyond that nothing is stored rather than a near amount.
std::optional<QVariant> numberOf(std::int64_t tenThousandths)
{
    // For example, 20000 goes in as the integer 2 and 12345 as the real 1.2345.
    if (tenThousandths % kScale == 0)
        return QVariant(qlonglong(tenThousandths / kScale));
    const double real = double(tenThousandths) / kScale;
    // Below the bound reading it back does not saturate, so a match is a true round trip.
    if (!(std::fabs(real) < 9e14) || Value::real(real).toTenThousandths() != tenThousandths)
        return std::nullopt;
    return QVariant(real);
}

bool isWholeNumberType(const QVariant &v)
{
    // The integer type ids a QVariant from the driver may carry; read and natural use this test to
    // decide what counts as a whole number.
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

bool isFloatType(const QVariant &v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// The Value a stored item has when the column's kind gives no better reading: byte arrays become
// UTF-8 text, and any type not listed becomes its string form.
Value natural(const QVariant &stored)
{
    if (isWholeNumberType(stored))
        return Value::integer(stored.toLongLong());
    if (isFloatType(stored))
        return Value::real(stored.toDouble());
    switch (stored.typeId()) {
    case QMetaType::Bool:
        return Value::boolean(stored.toBool());
    case QMetaType::QDateTime:
        return Value::date(stored.toDateTime());
    case QMetaType::QDate:
        return Value::date(stored.toDate());
    case QMetaType::QByteArray:
        return Value::text(QString::fromUtf8(stored.toByteArray()));
    default:
        return Value::text(stored.toString());
    }
}

// Reads count decimal digits from position at, giving -1 when the text is too short or any
// character is not a digit; callers let that -1 make the date or time invalid.
int digitsAt(const QString &s, qsizetype at, qsizetype count)
{
    if (at + count > s.size())
        return -1;
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = s.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

[[noreturn]] void refuse(const Value &value, const QString &fieldName, const QString &what)
{
    // Texts are quoted in the message and other kinds are shown bare, so an empty text still shows
    // as ''.
    const QString shown =
        value.kind() == Value::Kind::Text ? QStringLiteral("'%1'").arg(value.toText()) : value.toText();
    throw QelError(DataErrors::TypeMismatch, DataErrors::recordsetSource(),
                   QStringLiteral("Data type mismatch: the value %1 is not %2, so it cannot be "
                                  "stored in the field %3.")
                       .arg(shown, what, fieldName));
}

} // namespace

QDateTime parseDayFirstDateTime(const QString &text)
{
    // Splits off a trailing H:MM or H:MM:SS time, with the date part being whatever non-blank run
    // comes before it; with no match the whole text is the date part and the time is midnight.
    static const QRegularExpression withTime(
        QStringLiteral("^\\s*(\\S+)\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?\\s*$"));
    QString datePart = text;
    QTime time(0, 0);
    const QRegularExpressionMatch m = withTime.match(text);
    if (m.hasMatch()) {
        datePart = m.captured(1);
        time = QTime(m.captured(2).toInt(), m.captured(3).toInt(),
                     m.capturedLength(4) ? m.captured(4).toInt() : 0);
        // A time such as 25:00 or 9:75 is invalid, so the whole text is refused rather than the
        // time being dropped.
        if (!time.isValid())
            return QDateTime();
    }
    const QDate date = parseDayFirstDate(datePart);
    return date.isValid() ? QDateTime(date, time, Qt::UTC) : QDateTime();
}

namespace {

// What a user or another program may give for a date column: day first, or the stored form.
QDateTime parseDayFirstText(const QString &text)
{
    // The day-first form is tried first, so a text that both readers accept is taken day first.
    const QDateTime dayFirst = parseDayFirstDateTime(text);
    return dayFirst.isValid() ? dayFirst : parseDateText(text.trimmed());
}

} // namespace

// Returns Null for a declared type it does not recognise, and read and write treat Null as having
// no declared kind.
Value::Kind kindOfDeclaredType(const QString &declaredType)
{
    static const QHash<QString, Value::Kind> words = {
        {QStringLiteral("DATE"), Value::Kind::Date},
        {QStringLiteral("DATETIME"), Value::Kind::Date},
        {QStringLiteral("TIMESTAMP"), Value::Kind::Date},
        {QStringLiteral("TIME"), Value::Kind::Date},
        {QStringLiteral("BIT"), Value::Kind::Boolean},
        {QStringLiteral("BOOL"), Value::Kind::Boolean},
        {QStringLiteral("BOOLEAN"), Value::Kind::Boolean},
        {QStringLiteral("YESNO"), Value::Kind::Boolean},
        {QStringLiteral("LOGICAL"), Value::Kind::Boolean},
        {QStringLiteral("CURRENCY"), Value::Kind::Decimal},
        {QStringLiteral("MONEY"), Value::Kind::Decimal},
        {QStringLiteral("DOUBLE"), Value::Kind::Decimal},
        {QStringLiteral("REAL"), Value::Kind::Decimal},
        {QStringLiteral("FLOAT"), Value::Kind::Decimal},
        {QStringLiteral("SINGLE"), Value::Kind::Decimal},
        {QStringLiteral("NUMERIC"), Value::Kind::Decimal},
        {QStringLiteral("DECIMAL"), Value::Kind::Decimal},
        {QStringLiteral("INTEGER"), Value::Kind::Integer},
        {QStringLiteral("INT"), Value::Kind::Integer},
        {QStringLiteral("LONG"), Value::Kind::Integer},
        {QStringLiteral("BIGINT"), Value::Kind::Integer},
        {QStringLiteral("SMALLINT"), Value::Kind::Integer},
        {QStringLiteral("TINYINT"), Value::Kind::Integer},
        {QStringLiteral("BYTE"), Value::Kind::Integer},
        {QStringLiteral("COUNTER"), Value::Kind::Integer},
        {QStringLiteral("AUTOINCREMENT"), Value::Kind::Integer},
        {QStringLiteral("TEXT"), Value::Kind::Text},
        {QStringLiteral("CHAR"), Value::Kind::Text},
        {QStringLiteral("VARCHAR"), Value::Kind::Text},
        {QStringLiteral("NCHAR"), Value::Kind::Text},
        {QStringLiteral("NVARCHAR"), Value::Kind::Text},
        {QStringLiteral("MEMO"), Value::Kind::Text},
        {QStringLiteral("CLOB"), Value::Kind::Text},
    };
    // Only the leading word is looked up, so "VARCHAR(20)" is found as VARCHAR and "DOUBLE
    // PRECISION" as DOUBLE.
    const QString upper = declaredType.trimmed().toUpper();
    qsizetype end = 0;
    while (end < upper.size() && (upper.at(end).isLetterOrNumber() || upper.at(end) == QLatin1Char('_')))
        ++end;
    const auto found = words.constFind(upper.left(end));
    if (found != words.constEnd())
        return found.value();
    // Substring tests for names not in the table, in this order: "UNSIGNED BIG INT" is Integer,
    // "DATETIME2" matches none before DATE and is Date, and a word holding both INT and CHAR is
    // Integer.
    if (upper.contains(QLatin1String("INT")))
        return Value::Kind::Integer;
    if (upper.contains(QLatin1String("CHAR")) || upper.contains(QLatin1String("TEXT")) ||
        upper.contains(QLatin1String("CLOB")))
        return Value::Kind::Text;
    if (upper.contains(QLatin1String("REAL")) || upper.contains(QLatin1String("FLOA")) ||
        upper.contains(QLatin1String("DOUB")))
        return Value::Kind::Decimal;
    if (upper.contains(QLatin1String("DATE")) || upper.contains(QLatin1String("TIME")))
        return Value::Kind::Date;
    return Value::Kind::Null;
}

// Each case returns only when the stored value converts cleanly; otherwise it breaks out to
// natural, so nothing stored is lost: a date column holding text that is no date reads as that
// text.
Value read(const QVariant &stored, Value::Kind columnKind)
{
    if (stored.isNull())
        return Value();
    switch (columnKind) {
    case Value::Kind::Date:
        if (stored.typeId() == QMetaType::QString) {
            const QDateTime when = parseDateText(stored.toString());
            if (when.isValid())
                return Value::date(when);
        }
        break;
    case Value::Kind::Boolean:
        if (isWholeNumberType(stored) || isFloatType(stored))
            return Value::boolean(stored.toDouble() != 0.0);
        if (stored.typeId() == QMetaType::QString) {
            std::int64_t t = 0;
            if (readNumberText(stored.toString(), &t))
                return Value::boolean(t != 0);
        }
        break;
    case Value::Kind::Decimal:
        // A whole number or a text that ten-thousandths cannot hold keeps its own kind, which
        // holds it exactly (1e16 as an integer, a text with all its digits).
        if (isWholeNumberType(stored)) {
            const std::int64_t whole = stored.toLongLong();
            if (whole > kMaxWholeAmount || whole < -kMaxWholeAmount)
                return Value::integer(whole);
            // For example, a stored 3 reads as the decimal 30000 ten-thousandths.
            return Value::decimal(whole * kScale);
        }
        if (isFloatType(stored))
            return Value::real(stored.toDouble());
        if (stored.typeId() == QMetaType::QString) {
            const std::optional<ExactAmount> number = ExactAmount::fromText(stored.toString());
            if (const std::optional<std::int64_t> t = number ? number->toTenThousandths() : std::nullopt)
                return Value::decimal(*t);
        }
        break;
    case Value::Kind::Integer:
        if (isFloatType(stored)) {
            const double d = stored.toDouble();
            // 9.2e18 stays under the int64 maximum (about 9.22e18), so the cast cannot overflow;
            // 3.0 reads as the integer 3 and 3.5 stays a real.
            if (d != std::trunc(d) || std::fabs(d) >= 9.2e18)
                return Value::real(d); // keep what an integer would lose
            return Value::integer(static_cast<std::int64_t>(d));
        }
        break;
    case Value::Kind::Text:
        if (isWholeNumberType(stored) || isFloatType(stored))
            return Value::text(stored.toString());
        break;
    default:
        break;
    }
    return natural(stored);
}

// Returns the QVariant to store, or throws through refuse, which never returns; that is why no
// case falls through into the next.
QVariant write(const Value &value, Value::Kind columnKind, const QString &fieldName)
{
    if (value.isNull())
        return QVariant();
    const Value::Kind kind = value.kind();
    switch (columnKind) {
    case Value::Kind::Date: {
        // A date stored with a zero time keeps only its day, since dateText drops a midnight time.
        if (kind == Value::Kind::Date)
            return dateText(value.toDateTime());
        if (kind == Value::Kind::Text) {
            const QDateTime when = parseDayFirstText(value.toText());
            if (when.isValid())
                return dateText(when);
        }
        refuse(value, fieldName, QStringLiteral("a date"));
    }
    case Value::Kind::Boolean: {
        if (kind == Value::Kind::Text) {
            const QString t = value.toText().trimmed();
            std::int64_t n = 0;
            // True and False are accepted in any letter case; any other text must read as a
            // number, and every non-zero number is stored as 1.
            if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
                return qlonglong(1);
            if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
                return qlonglong(0);
            if (!readNumberText(t, &n))
                refuse(value, fieldName, QStringLiteral("True or False"));
            return qlonglong(n != 0 ? 1 : 0);
        }
        if (kind == Value::Kind::Date)
            refuse(value, fieldName, QStringLiteral("True or False"));
        return qlonglong(value.toBool() ? 1 : 0);
    }
    case Value::Kind::Decimal:
    case Value::Kind::Integer: {
        // A whole number as it is, so that none is squeezed into ten-thousandths.
        if (kind == Value::Kind::Integer)
            return qlonglong(value.toInteger());
        std::int64_t t = 0;
        if (kind == Value::Kind::Text) {
            if (!readNumberText(value.toText(), &t))
                refuse(value, fieldName, QStringLiteral("a number"));
        } else if (kind == Value::Kind::Date) {
            refuse(value, fieldName, QStringLiteral("a number"));
        } else {
            t = value.toTenThousandths();
        }
        // An Integer column rounds half away from zero: a text read as 2.5, 25000 ten-thousandths,
        // is stored as 3.
        if (columnKind == Value::Kind::Integer)
            return qlonglong(unitsOf(t));
        if (const std::optional<QVariant> stored = numberOf(t))
            return *stored;
        refuse(value, fieldName, QStringLiteral("an amount that can be stored exactly"));
    }
    case Value::Kind::Text:
        // Any kind is accepted by a Text column and stored as its text form.
        return value.toText();
    default:
        break;
    }
    // No declared kind: the value's own stored form.
    switch (kind) {
    case Value::Kind::Integer:
        return qlonglong(value.toInteger());
    case Value::Kind::Decimal:
        if (const std::optional<QVariant> stored = numberOf(value.toTenThousandths()))
            return *stored;
        refuse(value, fieldName, QStringLiteral("an amount that can be stored exactly"));
    case Value::Kind::Date:
        return dateText(value.toDateTime());
    case Value::Kind::Boolean:
        return qlonglong(value.toBool() ? 1 : 0);
    default:
        return value.toText();
    }
}

// Dates become the stored text form so that a comparison in a query matches what write stored; an
// invalid date binds as null and a boolean as 1 or 0.
QVariant parameter(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        // A bare date is taken as midnight UTC, so it binds as the day alone.
        return value.toDate().isValid() ? QVariant(dateText(QDateTime(value.toDate(), QTime(0, 0), Qt::UTC)))
                                        : QVariant();
    case QMetaType::QDateTime:
        return value.toDateTime().isValid() ? QVariant(dateText(value.toDateTime())) : QVariant();
    case QMetaType::Bool:
        return QVariant(qlonglong(value.toBool() ? 1 : 0));
    default:
        return value;
    }
}

// Uses the date and time fields as given, without converting the time zone; parseDateText reads
// the result back.
QString dateText(const QDateTime &when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    QString text = QStringLiteral("%1-%2-%3")
                       .arg(d.year(), 4, 10, QLatin1Char('0'))
                       .arg(d.month(), 2, 10, QLatin1Char('0'))
                       .arg(d.day(), 2, 10, QLatin1Char('0'));
    // The time is written only when not midnight; 09:05 becomes " 09:05:00" and adds ".007" when
    // there are 7 milliseconds.
    if (t.hour() || t.minute() || t.second() || t.msec())
        text += QStringLiteral(" %1:%2:%3")
                    .arg(t.hour(), 2, 10, QLatin1Char('0'))
                    .arg(t.minute(), 2, 10, QLatin1Char('0'))
                    .arg(t.second(), 2, 10, QLatin1Char('0'));
    if (t.msec())
        text += QStringLiteral(".%1").arg(t.msec(), 3, 10, QLatin1Char('0'));
    return text;
}

QDateTime parseDateText(const QString &text)
{
    // "YYYY-MM-DD", then optionally " HH:MM[:SS[.f...]]" (or "T" for the blank) and "Z": the
    // forms SQLite's date functions read too, so that a query and a field agree on what is a
    // date. Read by hand, as this runs for every date of every row.
    const int year = digitsAt(text, 0, 4);
    // Fixed positions: four year digits, '-' at 4 and 7, then two month and two day digits; an
    // unreadable month or day is -1 and makes the QDate invalid.
    if (year < 0 || text.size() < 10 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-'))
        return QDateTime();
    const int month = digitsAt(text, 5, 2);
    const int day = digitsAt(text, 8, 2);
    const QDate date(year, month, day);
    if (!date.isValid())
        return QDateTime();
    // A date alone is midnight UTC.
    if (text.size() == 10)
        return QDateTime(date, QTime(0, 0), Qt::UTC);
    // A time needs at least HH:MM, so the separator sits at 10 and the colon at 13.
    if (text.size() < 16 || (text.at(10) != QLatin1Char(' ') && text.at(10) != QLatin1Char('T')) ||
        text.at(13) != QLatin1Char(':'))
        return QDateTime();
    const int hour = digitsAt(text, 11, 2);
    const int minute = digitsAt(text, 14, 2);
    int second = 0;
    int msec = 0;
    qsizetype at = 16;
    if (text.size() >= 19 && text.at(16) == QLatin1Char(':')) {
        second = digitsAt(text, 17, 2);
        at = 19;
        if (at + 1 < text.size() && text.at(at) == QLatin1Char('.') && text.at(at + 1).isDigit()) {
            // Milliseconds; finer digits are dropped.
            ++at;
            // The scale falls 100, 10, 1 and then 0, so the fourth and later digits add nothing:
            // ".1234" gives 123 ms.
            for (int scale = 100; at < text.size() && text.at(at).isDigit(); ++at, scale /= 10)
                msec += scale * (text.at(at).unicode() - u'0');
        }
    }
    if (at < text.size() && (text.at(at) == QLatin1Char('Z') || text.at(at) == QLatin1Char('z')))
        ++at;
    const QTime time(hour, minute, second, msec);
    // Anything left after the optional Z, or an hour or minute that did not read as digits (-1),
    // refuses the whole text.
    if (at != text.size() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time, Qt::UTC);
}

} // namespace StoredForm

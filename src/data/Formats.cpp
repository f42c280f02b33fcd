/*
 * Converts between text and the numbers and dates that the data layer reads and writes.
 * leadingNumber keeps only the numeric prefix of a text, and LeadingNumber turns that prefix into
 * saturating integers, ten-thousandths or doubles. ExactAmount holds an amount as a signed
 * __int128 count of 10^-18. It is filled from doubles, whole numbers or complete number texts,
 * summed with a sticky, saturating beyond flag, and rounded half away from zero to pence or
 * ten-thousandths. The date formatters give an empty text for an invalid date, and the line
 * writers end every line with CR LF after toWindows1252.
 */
#include "data/Formats.h"

#include "data/Value.h"
#include "platform/Clock.h"

#include <QIODevice>
#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::uint64_t kMaxMagnitude = std::uint64_t(kMax);

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Accumulates decimal digits into a magnitude; false when it passes limit.
bool accumulate(std::uint64_t &value, QStringView digits, std::uint64_t limit)
{
    // Expects digits only; callers pass texts built from digits alone.
    for (const QChar c : digits) {
        const std::uint64_t d = std::uint64_t(c.unicode() - '0');
        // value * 10 + d exceeds limit exactly when value > floor((limit - d) / 10), so overflow
        // is caught before the multiply can wrap.
        if (value > (limit - d) / 10)
            return false;
        value = value * 10 + d;
    }
    return true;
}

// The negative limit is one further than the positive one.
std::uint64_t limitFor(bool negative)
{
    // 9223372036854775808 for a negative number, because int64 min has no positive counterpart.
    return negative ? kMaxMagnitude + 1 : kMaxMagnitude;
}

std::int64_t signedOf(bool negative, std::uint64_t magnitude)
{
    if (!negative)
        return std::int64_t(magnitude);
    // Negating int64(2^63) would overflow, so the one magnitude that only a negative can reach
    // maps straight to min.
    if (magnitude == kMaxMagnitude + 1)
        return std::numeric_limits<std::int64_t>::min();
    return -std::int64_t(magnitude);
}

// Zero-padded to width digits; built by hand, as return files format every date of every row.
QString padded(int n, int width)
{
    // Negatives and numbers too wide for width go to QString::arg, which pads but never truncates;
    // width 2 has a limit of 100, any other width 10000.
    if (n < 0 || n >= (width == 2 ? 100 : 10000))
        return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
    // Digits fill from the right, and the leading zeros are already there: padded(7, 2) writes '7'
    // into "00" to give "07", and 0 gives "00" without entering the loop.
    QString text(width, QLatin1Char('0'));
    for (qsizetype i = width - 1; i >= 0 && n > 0; --i, n /= 10)
        text[i] = QLatin1Char(char('0' + n % 10));
    return text;
}

QString twoDigits(int n)
{
    return padded(n, 2);
}

QString fourDigits(int n)
{
    return padded(n, 4);
}

} // namespace

std::int64_t LeadingNumber::toInt64() const
{
    std::uint64_t magnitude = 0;
    // The fraction is dropped, so "-12.9" gives -12. Digits past the signed range saturate to min
    // or max.
    if (!accumulate(magnitude, m_whole, limitFor(m_negative)))
        return m_negative ? std::numeric_limits<std::int64_t>::min() : kMax;
    return signedOf(m_negative, magnitude);
}

namespace {
// The exact count of ten-thousandths, or false when it does not fit (out then saturated).
bool tenThousandthsOf(bool negative, const QString &whole, const QString &fraction, std::int64_t &out)
{
    // The whole digits followed by exactly four fraction digits. For "12.3", "12" + "3" + "000"
    // gives 123000, that is 12.3000.
    QString digits = whole + fraction.left(4);
    digits += QString(4 - qMin<qsizetype>(4, fraction.size()), QLatin1Char('0'));
    std::uint64_t magnitude = 0;
    const std::uint64_t limit = limitFor(negative);
    bool fits = accumulate(magnitude, digits, limit);
    if (!fits) {
        // Saturated at the limit, and reported as not fitting.
        magnitude = limit;
    } else if (fraction.size() > 4 && fraction.at(4) >= QLatin1Char('5')) {
        // Only the fifth fraction digit decides the rounding, half away from zero: "0.12345" gives
        // 1235, and "0.1234499" gives 1234.
        if (magnitude < limit)
            ++magnitude;
        else
            fits = false;
    }
    out = signedOf(negative, magnitude);
    return fits;
}
} // namespace

std::int64_t LeadingNumber::toTenThousandths() const
{
    std::int64_t value = 0;
    // The fit flag is ignored here, so an out-of-range number gives the saturated value;
    // fitsTenThousandths runs the same computation and returns only that flag.
    tenThousandthsOf(m_negative, m_whole, m_fraction, value);
    return value;
}

bool LeadingNumber::fitsTenThousandths() const
{
    std::int64_t value = 0;
    return tenThousandthsOf(m_negative, m_whole, m_fraction, value);
}

double LeadingNumber::toDouble() const
{
    if (isEmpty())
        return 0.0;
    const QString plain = (m_negative ? QStringLiteral("-") : QString()) +
                          (m_whole.isEmpty() ? QStringLiteral("0") : m_whole) + QLatin1Char('.') +
                          (m_fraction.isEmpty() ? QStringLiteral("0") : m_fraction);
    return plain.toDouble(); // QString::toDouble reads the C locale's form
}

LeadingNumber leadingNumber(const QString &text)
{
    qsizetype i = 0;
    // Only spaces are skipped before the number, not tabs or other blanks.
    while (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    const qsizetype start = i;
    bool negative = false;
    // A sign is consumed even when no digit follows it; "- 5" then stops at the space and yields
    // an empty number.
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    QString whole;
    QString fraction;
    bool point = false;
    // Stops at the first character that is neither a digit nor the first point. "1.2.3" gives
    // whole "1" and fraction "2", and "12kg" gives 12.
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (isDigit(c))
            (point ? fraction : whole) += c;
        else if (c == QLatin1Char('.') && !point)
            point = true;
        else
            break;
    }
    LeadingNumber n;
    if (whole.isEmpty() && fraction.isEmpty())
        return n;
    // The consumed span runs from the sign onward, without the leading spaces: "  -12.5kg" keeps
    // "-12.5".
    n.m_text = text.mid(start, i - start);
    n.m_negative = negative;
    n.m_whole = whole;
    n.m_fraction = fraction;
    return n;
}

int expandTwoDigitYear(int twoDigits)
{
    // A fixed window would read the defaults of a tax year ending in 2030 as 1930.
    const int last = platform::Clock::today().year() + 20;
    // The century window ends 20 years after the current year. When last is 2044, 30 becomes 2030
    // and 50 becomes 1950.
    const int year = last - last % 100 + twoDigits;
    return year > last ? year - 100 : year;
}

bool readNumberText(const QString &text, std::int64_t *tenThousandths)
{
    // The whole text must be a number; trailing text is refused, unlike leadingNumber.
    const std::optional<ExactAmount> number = ExactAmount::fromText(text);
    if (!number || number->isBeyond())
        return false;
    // Rounds half away from zero at the fourth decimal, so "1.23456" stores 12346. The output is
    // left untouched on every false return.
    const std::optional<std::int64_t> exact = number->roundedToTenThousandths().toTenThousandths();
    if (!exact)
        return false;
    *tenThousandths = *exact;
    return true;
}

QDate parseDayFirstDate(const QString &text)
{
    // The backreference \2 makes the second separator repeat the first, so "5-3-24" matches and
    // "5/3-24" does not. The day comes first, then the month.
    static const QRegularExpression form(
        QStringLiteral("^ *([0-9]{1,2})([/.-])([0-9]{1,2})\\2([0-9]{4}|[0-9]{2}) *$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return QDate();
    const int day = m.captured(1).toInt();
    const int month = m.captured(3).toInt();
    const QString yearText = m.captured(4);
    int year = yearText.toInt();
    if (yearText.size() == 2)
        year = expandTwoDigitYear(year);
    return QDate(year, month, day); // invalid when the day or month is out of range
}

QString formatDdMmYy(const QDate &date)
{
    if (!date.isValid())
        return QString();
    return twoDigits(date.day()) + QLatin1Char('/') + twoDigits(date.month()) + QLatin1Char('/') +
           twoDigits(date.year() % 100);
}

QString shortDateText(const Value &value)
{
    const QDate date = value.toDate();
    // A value that is not a date falls back to its own text.
    return date.isValid() ? formatDdMmYy(date) : value.toText();
}

QString formatDdMmYyyy(const QDate &date)
{
    if (!date.isValid())
        return QString();
    return twoDigits(date.day()) + QLatin1Char('/') + twoDigits(date.month()) + QLatin1Char('/') +
           fourDigits(date.year());
}

QString formatYyyyMmDd(const QDate &date)
{
    if (!date.isValid())
        return QString();
    int year = 0;
    int month = 0;
    int day = 0;
    date.getDate(&year, &month, &day);
    // Negative and five-digit years take the slower padded path, which falls back to QString::arg.
    if (year < 0 || year > 9999)
        return fourDigits(year) + QLatin1Char('/') + twoDigits(month) + QLatin1Char('/') + twoDigits(day);
    // Years 0 to 9999 are written digit by digit into a fixed ten-character buffer in yyyy/mm/dd
    // form.
    const char16_t text[10] = {char16_t(u'0' + year / 1000),
                               char16_t(u'0' + year / 100 % 10),
                               char16_t(u'0' + year / 10 % 10),
                               char16_t(u'0' + year % 10),
                               u'/',
                               char16_t(u'0' + month / 10),
                               char16_t(u'0' + month % 10),
                               u'/',
                               char16_t(u'0' + day / 10),
                               char16_t(u'0' + day % 10)};
    return QString(reinterpret_cast<const QChar *>(text), 10);
}

QString formatMmDdYy(const QDate &date)
{
    if (!date.isValid())
        return QString();
    return twoDigits(date.month()) + QLatin1Char('/') + twoDigits(date.day()) + QLatin1Char('/') +
           twoDigits(date.year() % 100);
}

QString formatDdMmYyyyCompact(const QDate &date)
{
    if (!date.isValid())
        return QString();
    return twoDigits(date.day()) + twoDigits(date.month()) + fourDigits(date.year());
}

std::int64_t roundToHundredths(std::int64_t tenThousandths)
{
    const bool negative = tenThousandths < 0;
    // The magnitude is negated in unsigned arithmetic, so int64 min does not overflow.
    const std::uint64_t magnitude =
        negative ? std::uint64_t(0) - std::uint64_t(tenThousandths) : std::uint64_t(tenThousandths);
    // Cannot overflow: the largest magnitudes end in ...807 and ...808, which round down.
    std::uint64_t rounded = magnitude / 100 * 100;
    // Rounds half away from zero: -150 has magnitude 150, which rounds to 200 and returns -200.
    if (magnitude % 100 >= 50)
        rounded += 100;
    return signedOf(negative, rounded);
}

namespace {

using Units = __int128;

constexpr Units power10(int n)
{
    Units p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// One unit is 10^-18, so 10^14 units make one ten-thousandth, 10^16 one penny and 10^18 one whole
// unit.
constexpr Units kPerTenThousandth = power10(14);
constexpr Units kPerPenny = power10(16);
constexpr Units kPerUnit = power10(18);
// Far beyond any amount that fits, and small enough that adding two never overflows.
constexpr Units kBeyond = power10(37);

struct ParsedNumber
{
    Units units = 0; // the magnitude
    bool negative = false;
    bool beyond = false;
};

bool isBlank(char16_t c)
{
    // Space and the ASCII controls from tab to carriage return.
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// A number text's value in 10^-18 (digits finer than that dropped), or nothing when the text is
// no number. Beyond 10^19 either way the result is marked beyond. Read by hand and for both
// character widths, as sums read the texts of every row.
template <typename Char> std::optional<ParsedNumber> parseNumberText(const Char *at, const Char *end)
{
    const auto digit = [](Char c) { return c >= Char('0') && c <= Char('9'); };
    // Blanks are trimmed at both ends; any other character left over makes the text no number.
    while (at != end && isBlank(char16_t(at[0])))
        ++at;
    while (end != at && isBlank(char16_t(end[-1])))
        --end;
    ParsedNumber parsed;
    if (at != end && (*at == Char('-') || *at == Char('+')))
        parsed.negative = *at++ == Char('-');
    // The significant digits, leading zeros dropped, and the power of ten of the last one.
    char significant[40];
    int count = 0;
    int dropped = 0; // significant digits past what is kept, all before the point
    int exponent = 0;
    bool anyDigit = false;
    bool point = false;
    for (; at != end; ++at) {
        if (digit(*at)) {
            anyDigit = true;
            // Leading zeros are not stored, but after the point each one still lowers the
            // exponent.
            if (count == 0 && *at == Char('0')) {
                if (point)
                    --exponent;
                continue;
            }
            // After 39 significant digits, later fraction digits are ignored, because they lie
            // below 10^-18 for any amount that is not beyond. Later whole digits only raise the
            // exponent.
            if (count < 39) {
                significant[count++] = char(*at - Char('0'));
                if (point)
                    --exponent;
            } else if (!point) {
                ++dropped;
            }
        } else if (*at == Char('.') && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    if (at != end) {
        // Only an exponent may follow the digits. It needs at least one digit, so "1e", "1e+" and
        // "1ex" are refused.
        if (*at != Char('e') && *at != Char('E'))
            return std::nullopt;
        ++at;
        bool negativeExponent = false;
        if (at != end && (*at == Char('-') || *at == Char('+')))
            negativeExponent = *at++ == Char('-');
        if (at == end)
            return std::nullopt;
        int written = 0;
        for (; at != end && digit(*at); ++at)
            written = std::min(written * 10 + int(*at - Char('0')), 100000);
        if (at != end)
            return std::nullopt;
        // For "12.5", the digits are 1, 2, 5 with exponent -1, giving shift 17 and 125 * 10^17
        // units.
        exponent += negativeExponent ? -written : written;
    }
    exponent += dropped;
    // In 10^-18: the digits times 10^(exponent + 18). Digits below 10^-18 are dropped.
    int shift = exponent + 18;
    if (shift < 0) {
        // Digits below 10^-18 are truncated, not rounded: the nineteenth decimal alone gives count
        // 0 and an amount of zero.
        count = std::max(0, count + shift);
        shift = 0;
    }
    if (count == 0)
        return parsed;
    if (count + shift > 38) { // 10^37 or more
        parsed.beyond = true;
        return parsed;
    }
    // At most 38 digits here, which fits an __int128.
    Units value = 0;
    for (int i = 0; i < count; ++i)
        value = value * 10 + significant[i];
    value *= power10(shift);
    parsed.beyond = value >= kBeyond;
    parsed.units = parsed.beyond ? kBeyond : value;
    return parsed;
}

} // namespace

ExactAmount ExactAmount::fromTenThousandths(std::int64_t tenThousandths)
{
    ExactAmount a;
    // An int64 times 10^14 is at most about 9.2e32, so this is never beyond.
    a.m_units = Units(tenThousandths) * kPerTenThousandth;
    return a;
}

ExactAmount ExactAmount::fromWhole(std::int64_t units)
{
    ExactAmount a;
    a.m_units = Units(units) * kPerUnit; // at most 9.3e36, within the bound
    return a;
}

ExactAmount ExactAmount::fromDouble(double value)
{
    ExactAmount a;
    if (!std::isfinite(value)) {
        a.m_beyond = true;
        // NaN is not below zero, so it becomes positive beyond.
        a.m_units = value < 0 ? -kBeyond : kBeyond;
        return a;
    }
    // Most stored amounts are whole ten-thousandths t with fewer than sixteen digits: v is the
    // double nearest to t / 10^4 (the division is correctly rounded), and fifteen digits give
    // that decimal back, so it is v's own.
    if (std::fabs(value) < 1e11) {
        // For example, 12.34 scales to 123400, and 123400 / 10000.0 compares equal to 12.34, so
        // the amount is taken as exactly 123400 ten-thousandths.
        const double scaled = std::nearbyint(value * 10000.0);
        if (scaled / 10000.0 == value)
            return fromTenThousandths(std::int64_t(scaled));
    }
    // "-d.dddddddddddddde+xx": fifteen significant digits, correctly rounded. Sums read every
    // stored amount this way, so no QString is made.
    char text[32];
    // 0.1 is written as "1.00000000000000e-01": mantissa 100000000000000, exponent -1, shift 3,
    // which gives 10^17 units.
    const char *end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 14).ptr;
    const bool negative = text[0] == '-';
    const char *e = std::find(static_cast<const char *>(text), end, 'e');
    int exponent = 0;
    // std::from_chars does not accept a leading '+', so it is skipped.
    std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), end, exponent);
    Units mantissa = 0;
    for (const char *c = text + (negative ? 1 : 0); c != e; ++c) {
        if (*c != '.')
            mantissa = mantissa * 10 + (*c - '0');
    }
    // value = mantissa * 10^(exponent - 14), so in 10^-18 it is mantissa * 10^(exponent + 4).
    const int shift = exponent + 4;
    if (shift > 22) { // the mantissa has fifteen digits: 10^37 or more
        a.m_beyond = mantissa != 0;
        a.m_units = a.m_beyond ? kBeyond : 0;
    } else if (shift >= 0) {
        a.m_units = mantissa * power10(shift);
        a.m_beyond = a.m_units >= kBeyond;
    } else {
        // A mantissa below 10^15 divided by 10^16 or more is always zero. The division truncates
        // toward zero.
        a.m_units = shift < -15 ? 0 : mantissa / power10(-shift);
    }
    if (a.m_beyond)
        a.m_units = kBeyond;
    if (negative)
        a.m_units = -a.m_units;
    return a;
}

ExactAmount ExactAmount::fromMagnitude(__int128 units, bool negative, bool beyond)
{
    ExactAmount a;
    a.m_beyond = beyond;
    // A beyond magnitude is always clamped to 10^37 before the sign is applied.
    a.m_units = beyond ? kBeyond : units;
    if (negative)
        a.m_units = -a.m_units;
    return a;
}

std::optional<ExactAmount> ExactAmount::fromText(QStringView text)
{
    // Reads the UTF-16 code units directly, with no conversion.
    const auto *begin = reinterpret_cast<const char16_t *>(text.utf16());
    const std::optional<ParsedNumber> p = parseNumberText(begin, begin + text.size());
    return p ? std::optional(fromMagnitude(p->units, p->negative, p->beyond)) : std::nullopt;
}

std::optional<ExactAmount> ExactAmount::fromText(std::string_view utf8)
{
    const std::optional<ParsedNumber> p = parseNumberText(utf8.data(), utf8.data() + utf8.size());
    return p ? std::optional(fromMagnitude(p->units, p->negative, p->beyond)) : std::nullopt;
}

ExactAmount &ExactAmount::operator+=(const ExactAmount &other)
{
    m_units += other.m_units;
    // Beyond is sticky: once set, by either operand or by the sum reaching 10^37, the result stays
    // pinned at plus or minus 10^37.
    m_beyond = m_beyond || other.m_beyond || m_units >= kBeyond || m_units <= -kBeyond;
    if (m_beyond)
        m_units = m_units < 0 ? -kBeyond : kBeyond;
    return *this;
}

ExactAmount ExactAmount::roundedTo(__int128 step) const
{
    // A beyond amount is returned unchanged and keeps its flag.
    if (m_beyond)
        return *this;
    const Units magnitude = m_units < 0 ? -m_units : m_units;
    Units steps = magnitude / step;
    // Half away from zero, since it works on the magnitude. toPence turns 0.125 (1.25e17 units,
    // step 1e16) into 12 steps plus 5e15, which rounds up to 0.13.
    if (magnitude % step >= step / 2)
        ++steps;
    ExactAmount a;
    a.m_units = (m_units < 0 ? -steps : steps) * step;
    return a;
}

ExactAmount ExactAmount::toPence() const
{
    return roundedTo(kPerPenny);
}

ExactAmount ExactAmount::roundedToTenThousandths() const
{
    return roundedTo(kPerTenThousandth);
}

bool ExactAmount::fits() const
{
    const ExactAmount pence = toPence();
    if (pence.m_beyond)
        return false;
    // The pence must fit an int64 count of ten-thousandths.
    const Units limit = Units(std::numeric_limits<std::int64_t>::max()) * kPerTenThousandth;
    return pence.m_units <= limit && pence.m_units >= -limit;
}

std::int64_t ExactAmount::penceInTenThousandths() const
{
    // Whole pence below the limit in ten-thousandths; beyond it, the largest such amount.
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max() / 100 * 100;
    if (!fits())
        return m_units < 0 ? -largest : largest;
    // For example, 12.345 rounds to 12.35 and gives 123500.
    return std::int64_t(toPence().m_units / kPerTenThousandth);
}

std::optional<std::int64_t> ExactAmount::toWhole() const
{
    // Only exact whole numbers convert; 1.5 gives nothing.
    if (m_beyond || m_units % kPerUnit != 0)
        return std::nullopt;
    const Units whole = m_units / kPerUnit;
    if (whole > Units(std::numeric_limits<std::int64_t>::max()) ||
        whole < Units(std::numeric_limits<std::int64_t>::min()))
        return std::nullopt;
    return std::int64_t(whole);
}

std::optional<std::int64_t> ExactAmount::toTenThousandths() const
{
    if (m_beyond || m_units % kPerTenThousandth != 0)
        return std::nullopt;
    const Units t = m_units / kPerTenThousandth;
    if (t > Units(std::numeric_limits<std::int64_t>::max()) ||
        t < Units(std::numeric_limits<std::int64_t>::min()))
        return std::nullopt;
    return std::int64_t(t);
}

QString ExactAmount::toText() const
{
    const Units magnitude = m_units < 0 ? -m_units : m_units;
    // The whole part is at most 10^19, which fits a quint64.
    QString text = QString::number(quint64(magnitude / kPerUnit));
    if (const quint64 fraction = quint64(magnitude % kPerUnit)) {
        // The 18 fraction digits are left-padded and then stripped of trailing zeros. 0.05 has
        // fraction 5e16, which pads to "050000000000000000" and trims to "05".
        QString digits = QString::number(fraction).rightJustified(18, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += QLatin1Char('.') + digits;
    }
    return m_units < 0 ? QLatin1Char('-') + text : text;
}

double ExactAmount::toDouble() const
{
    // Whole ten-thousandths that a double holds exactly: one correctly rounded division gives
    // the nearest double, as the text does.
    constexpr Units exactInDouble = Units(1) << 53;
    // Below 2^53 the integer converts to a double exactly, so the single division is the only
    // rounding.
    if (m_units % kPerTenThousandth == 0 && m_units / kPerTenThousandth < exactInDouble &&
        m_units / kPerTenThousandth > -exactInDouble)
        return double(std::int64_t(m_units / kPerTenThousandth)) / 10000.0;
    // Written out in decimal and read back, so that the nearest double is chosen exactly.
    return toText().toDouble();
}

QString formatAmount(const ExactAmount &amount)
{
    // Amounts out of range print as the saturated largest pence amount, with their sign.
    return formatAmount(amount.penceInTenThousandths());
}

QString formatAmount(std::int64_t tenThousandths)
{
    const std::int64_t rounded = roundToHundredths(tenThousandths);
    const bool negative = rounded < 0;
    const std::uint64_t magnitude =
        negative ? std::uint64_t(0) - std::uint64_t(rounded) : std::uint64_t(rounded);
    // The number of pence. -12345 rounds to -12300, giving 123 pence and printing "-1.23".
    const std::uint64_t cents = magnitude / 100;
    QString text = QString::number(cents / 100);
    text.reserve(text.size() + 4);
    // The sign follows the rounded value, so -49 ten-thousandths prints "0.00", not "-0.00".
    if (negative)
        text.prepend(QLatin1Char('-'));
    const int fraction = int(cents % 100);
    text += QLatin1Char('.');
    text += QLatin1Char(char('0' + fraction / 10));
    text += QLatin1Char(char('0' + fraction % 10));
    return text;
}

QString formatZeroHash(int value)
{
    // Widened to 64 bits so that negating int min does not overflow. The sign stays outside the
    // padding: -5 gives "-05", and 123 gives "123".
    const std::int64_t v = value;
    const QString digits = QStringLiteral("%1").arg(v < 0 ? -v : v, 2, 10, QLatin1Char('0'));
    return v < 0 ? QLatin1Char('-') + digits : digits;
}

QByteArray windows1252Lines(const QStringList &lines)
{
    QByteArray out;
    // Every line ends with CR LF, the last one included; an empty list gives an empty array.
    for (const QString &line : lines)
        out += toWindows1252(line) + "\r\n";
    return out;
}

bool writeWindows1252Line(QIODevice &device, const QString &line)
{
    const QByteArray bytes = toWindows1252(line) + "\r\n";
    // True only when a single write call takes the whole line, including its CR LF.
    return device.write(bytes) == bytes.size();
}

#pragma once

#include "platform/CodePage.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string_view>

class QIODevice;
class Value;

// The number at the start of a text: blanks skipped, then an optional sign, digits and at most
// one "."; reading stops at the first other character. No digits means no number, worth 0.
class LeadingNumber
{
public:
    LeadingNumber() = default; // no number

    // The characters that were read as the number ("-12.50", "0042", ".5"); empty when none.
    const QString &text() const { return m_text; }
    bool isEmpty() const { return m_text.isEmpty(); }

    std::int64_t toInt64() const;          // the whole part, truncated toward zero; saturates
    std::int64_t toTenThousandths() const; // rounded half away from zero; saturates
    double toDouble() const;

    // False when toTenThousandths() had to saturate (more digits than an amount can hold).
    bool fitsTenThousandths() const;

private:
    QString m_text;
    bool m_negative = false;
    QString m_whole;    // digits before the point
    QString m_fraction; // digits after it
    friend LeadingNumber leadingNumber(const QString &text);
};

LeadingNumber leadingNumber(const QString &text);

// A text that is wholly one number that an amount can hold, read as ExactAmount::fromText reads
// it, in ten-thousandths (rounded half away from zero) in *tenThousandths; false for any other
// text.
bool readNumberText(const QString &text, std::int64_t *tenThousandths);

// The year that a two-digit year (0-99) names: the one in the hundred years that end twenty
// years after the clock's current year (in 2026, 47 is 1947 and 46 is 2046).
int expandTwoDigitYear(int twoDigits);

// A day-first date: "d/m/yyyy" or "dd/mm/yy" with "/", "-" or "." between the parts (the same
// one twice); a two-digit year as expandTwoDigitYear reads it. Invalid otherwise.
QDate parseDayFirstDate(const QString &text);

// Fixed date forms, whatever the machine's locale; the empty text for an invalid date.
QString formatDdMmYy(const QDate &date); // 15/03/24
// A value that reads as a date in the short date form "dd/mm/yy", as a date shows as text;
// any other value as its own text.
QString shortDateText(const Value &value);
QString formatDdMmYyyy(const QDate &date);        // 15/03/2024
QString formatYyyyMmDd(const QDate &date);        // 2024/03/15
QString formatMmDdYy(const QDate &date);          // 03/15/24
QString formatDdMmYyyyCompact(const QDate &date); // 15032024

// An amount held in ten-thousandths, rounded half away from zero to whole hundredths.
std::int64_t roundToHundredths(std::int64_t tenThousandths);

// An amount exactly as it was stored, to eighteen decimals, so that it is brought to pence once
// and from what was stored (2.004999 is 2.00, where ten-thousandths first would make it 2.0050
// and then 2.01), and so that sums of stored amounts stay exact until they are rounded.
class ExactAmount
{
public:
    ExactAmount() = default; // 0
    static ExactAmount fromTenThousandths(std::int64_t tenThousandths);
    static ExactAmount fromWhole(std::int64_t units);
    // A binary number as it was meant: its fifteen significant digits, which is how the databases
    // and the system's own conversions show it (2.675 is 2.675, not 2.67499999999999982...).
    static ExactAmount fromDouble(double value);
    // A text that is wholly a number, every digit of it to eighteen decimals: a sign, digits
    // with at most one ".", an exponent ("1e3", "2.5E-2"), blanks (space, tab, line breaks)
    // around it alike. Nothing for any other text.
    static std::optional<ExactAmount> fromText(QStringView text);
    static std::optional<ExactAmount> fromText(std::string_view utf8);

    ExactAmount &operator+=(const ExactAmount &other);
    friend ExactAmount operator+(ExactAmount a, const ExactAmount &b) { return a += b; }
    bool operator==(const ExactAmount &other) const = default;

    // Rounded half away from zero to whole pence, or to whole ten-thousandths.
    ExactAmount toPence() const;
    ExactAmount roundedToTenThousandths() const;
    // Whether, rounded to pence, it is an amount the return files hold: the ten-thousandths of
    // it fit in 64 bits, at most 922337203685477.58 either way.
    bool fits() const;
    // Rounded to pence, in ten-thousandths; saturated when it does not fit.
    std::int64_t penceInTenThousandths() const;
    // The whole number it is; nothing when it has a fraction or is beyond 64 bits.
    std::optional<std::int64_t> toWhole() const;
    // Exactly in ten-thousandths; nothing when it has finer digits or does not fit in 64 bits.
    std::optional<std::int64_t> toTenThousandths() const;
    // The binary number nearest to it, which fromDouble reads back as this amount whenever it has
    // at most fifteen significant digits. Meaningless for an amount beyond the bound.
    double toDouble() const;
    // Plain decimal digits ("-12.5", "0.004999999999999999"); meaningless beyond the bound.
    QString toText() const;

    // Lies at or beyond 10^19 either way, where it is known only to be that large: every result
    // made from it (a sum, a rounding) is beyond too, and none fits.
    bool isBeyond() const { return m_beyond; }

private:
    static ExactAmount fromMagnitude(__int128 units, bool negative, bool beyond);
    ExactAmount roundedTo(__int128 step) const;

    __int128 m_units = 0; // in 10^-18; below 10^19 either way, marked beyond it
    bool m_beyond = false;
};

// An amount as "#0.00" and "###0.00" write it: at least one whole digit, two decimals, no
// grouping, "-" in front of a negative amount. A value that rounds to zero is "0.00".
QString formatAmount(std::int64_t tenThousandths);
// The same, rounded once to pence from the exact amount.
QString formatAmount(const ExactAmount &amount);

// A whole number as "0#": at least two digits (7 -> "07", -6 -> "-06", 0 -> "00").
QString formatZeroHash(int value);

// Every line followed by CR LF, the last one included.
QByteArray windows1252Lines(const QStringList &lines);
// Writes one line and its CR LF; false when the device did not take all of it.
bool writeWindows1252Line(QIODevice &device, const QString &line);

#pragma once

#include "data/Formats.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>

// A field's value as the windows see it: it knows Null and its kind.
class Value
{
public:
    enum class Kind { Null, Integer, Decimal, Text, Date, Boolean };

    Value() = default; // Null
    static Value null() { return Value(); }
    static Value integer(std::int64_t v);
    static Value decimal(std::int64_t tenThousandths); // an amount, exact to 1/10000
    // A number stored in binary: a Decimal, in ten-thousandths as above, that also keeps the
    // number itself for toAmount().
    static Value real(double v);
    static Value text(const QString &v);
    static Value date(const QDateTime &v);
    static Value date(const QDate &v);
    static Value boolean(bool v);

    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Kind::Null; }

    std::int64_t toInteger() const;        // numbers truncated toward zero; Boolean True is -1
    std::int64_t toTenThousandths() const; // numbers in ten-thousandths
    double toDouble() const;
    // The amount exactly as stored: numbers, Booleans (True is -1) and a text that is wholly a
    // number; nothing for a date, Null or any other text.
    std::optional<ExactAmount> toAmount() const;
    bool toBool() const; // any non-zero number is True
    // Invalid unless a date, or a text in a stored date form ("YYYY-MM-DD", with " HH:MM:SS"
    // or "T", fractions of a second, "Z"); the wall-clock time as a UTC QDateTime (dates carry
    // no zone).
    QDateTime toDateTime() const;
    QDate toDate() const { return toDateTime().date(); }

    // The plain text form: numbers without a fixed number of decimals ("12.5", "-3", "0"),
    // dates "dd/mm/yyyy" (with " hh:mm:ss" when the time is not midnight), Booleans "True" and
    // "False", Null the empty text.
    QString toText() const;

    // For binding as a query parameter.
    QVariant toVariant() const;

    bool operator==(const Value &other) const;

private:
    Kind m_kind = Kind::Null;
    std::int64_t m_int = 0;       // Integer, Decimal (ten-thousandths), Boolean (0/1)
    std::optional<double> m_real; // a Decimal read from a binary number
    QString m_text;
    QDateTime m_date;
};

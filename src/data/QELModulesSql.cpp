#include "data/DatabaseSettings.h"
#include "data/Formats.h"
#include "data/QELModules.h"
#include "data/QelError.h"

#include <QRegularExpression>

namespace {

// Read afresh on every call, so a change on the main window applies to the next query. Without
// a main window the store reads as Access files.
int chkSQL()
{
    const DatabaseSettings *store = DatabaseSettings::current();
    return store ? store->chkSQL() : 0;
}

constexpr std::uint32_t kBadIsNull = 0x80040000u + 525u;
constexpr std::uint32_t kInvalidArgument = 0x800A0005u; // "Invalid procedure call or argument"
constexpr std::uint32_t kTypeMismatch = 0x800A000Du;

[[noreturn]] void badIsNull()
{
    const QString source = QStringLiteral("modMorlaine.SQLISNULL");
    throw QelError(kBadIsNull, source,
                   source + QLatin1Char('\r') +
                       QStringLiteral("Badly formatted ISNULL statement. Should be of the form "
                                      "'ISNULL(Field, 0)'"));
}

// The whitespace characters that a WhiteSpace value names; 0 names all four.
QString whitespaceChars(qint32 whiteSpace)
{
    if (whiteSpace == 0)
        return QStringLiteral(" \t\r\n");
    QString chars;
    if (whiteSpace & 1)
        chars += QLatin1Char(' ');
    if (whiteSpace & 4)
        chars += QLatin1Char('\t');
    if (whiteSpace & 8)
        chars += QLatin1Char('\r');
    if (whiteSpace & 32)
        chars += QLatin1Char('\n');
    return chars;
}

// Replaces the first occurrence, then searches again from the start, until none is left; so an
// occurrence that a replacement forms with its neighbours goes too.
void replaceUntilGone(QString &text, const QString &find, const QString &replaceWith)
{
    qsizetype at;
    while ((at = text.indexOf(find, 0, Qt::CaseInsensitive)) >= 0)
        text.replace(at, find.size(), replaceWith);
}

} // namespace

QString CleanString(const QString &text, qint32 mode, const QString &find, const QString &replaceWith,
                    qint32 whiteSpace, qint32 runLength)
{
    QString result = text;
    qint64 m = mode;

    if ((m & (2 | 32)) && !find.isEmpty()) {
        // Such a replacement would never end.
        if (replaceWith.contains(find, Qt::CaseInsensitive) && result.contains(find, Qt::CaseInsensitive))
            throw QelError(kInvalidArgument, QStringLiteral("modMorlaine.CleanString"),
                           QStringLiteral("Invalid procedure call or argument: the replacement "
                                          "text '%1' contains the text '%2' that it replaces.")
                               .arg(replaceWith, find));
        replaceUntilGone(result, find, replaceWith);
    }

    // Added, not or-ed: a mode that already holds 64 carries into 128.
    if (whiteSpace != 0 && (m & 32))
        m += 64;

    const QString blanks = whitespaceChars(whiteSpace);
    const auto isWhite = [&](QChar c) { return blanks.contains(c); };

    if (m & 64) {
        QString kept;
        kept.reserve(result.size());
        for (const QChar c : std::as_const(result)) {
            if (!isWhite(c))
                kept += c;
        }
        result = kept;
    }
    if (m & 4) {
        qsizetype from = 0;
        while (from < result.size() && isWhite(result.at(from)))
            ++from;
        result.remove(0, from);
    }
    if (m & 8) {
        qsizetype to = result.size();
        while (to > 0 && isWhite(result.at(to - 1)))
            --to;
        result.truncate(to);
    }
    if ((m & 128) && runLength >= 1) {
        QStringList units;
        if (!find.isEmpty())
            units << find;
        const bool all = whiteSpace == 0;
        if (all || (whiteSpace & 1))
            units << QStringLiteral(" ");
        if (all || (whiteSpace & 4))
            units << QStringLiteral("\t");
        if (all || (whiteSpace & 8))
            units << QStringLiteral("\r");
        if (all || (whiteSpace & 32))
            units << QStringLiteral("\n");
        if (all || (whiteSpace & (8 | 32)))
            units << QStringLiteral("\r\n");
        for (const QString &unit : std::as_const(units)) {
            if (qint64(unit.size()) * runLength > result.size())
                continue; // no such run can be in the text
            // Each run found keeps its own first RunLength - 1 units.
            const QString run = unit.repeated(runLength);
            qsizetype at;
            while ((at = result.indexOf(run, 0, Qt::CaseInsensitive)) >= 0)
                result.remove(at + unit.size() * (runLength - 1), unit.size());
        }
    }
    if (m & 1)
        result = result.toUpper();
    return result;
}

QString SQLDateConvert(const QString &sql)
{
    if (chkSQL() == 0)
        return sql;

    // \z, not $: "$" would also match before a final line break.
    static const QRegularExpression datePattern(
        QStringLiteral("\\A[0-9]{2}/[0-9]{2}/([0-9]{2}|[0-9]{4})\\z"));
    QString out;
    QString rest = sql;
    for (;;) {
        const qsizetype first = rest.indexOf(QLatin1Char('#'));
        if (first < 0)
            break;
        const qsizetype second = rest.indexOf(QLatin1Char('#'), first + 1);
        if (second < 0)
            break;
        out += rest.left(first);
        const QString candidate = rest.mid(first + 1, second - first - 1);
        rest = rest.mid(second + 1);
        if (!datePattern.match(candidate).hasMatch()) {
            out += QLatin1Char('#') + candidate + QLatin1Char('#');
            continue;
        }
        const QString month = candidate.mid(0, 2);
        const QString day = candidate.mid(3, 2);
        const QString year = candidate.mid(6);
        const QDate date = parseDayFirstDate(day + QLatin1Char('/') + month + QLatin1Char('/') + year);
        if (!date.isValid())
            throw QelError(kTypeMismatch, QStringLiteral("modMorlaine.SQLDateConvert"),
                           QStringLiteral("Type mismatch: #%1# is no date.").arg(candidate));
        out += QStringLiteral("CONVERT(DATETIME, '") + date.toString(QStringLiteral("yyyy-MM-dd")) +
               QStringLiteral(" 00:00:00', 102)");
    }
    return out + rest;
}

QString SQLISNULL(const QString &sql, bool forceIsNull)
{
    if (!forceIsNull && chkSQL() == 1)
        return sql;

    static const QString call = QStringLiteral("ISNULL(");
    QString out;
    QString rest = sql;
    for (;;) {
        const qsizetype at = rest.indexOf(call, 0, Qt::CaseInsensitive);
        if (at < 0)
            return out + rest;
        out += rest.left(at);
        rest = rest.mid(at + call.size());

        qsizetype i = 0;
        int depth = 0;
        for (; i < rest.size(); ++i) {
            const QChar c = rest.at(i);
            if (c == QLatin1Char('('))
                ++depth;
            else if (c == QLatin1Char(')'))
                --depth;
            else if (c == QLatin1Char(',') && depth == 0)
                break;
        }
        if (i == rest.size())
            badIsNull();
        const QString field = rest.left(i);
        rest = rest.mid(i + 1);

        QString fallback;
        depth = 0;
        for (i = 0; i < rest.size(); ++i) {
            const QChar c = rest.at(i);
            if (c == QLatin1Char(')')) {
                if (depth == 0)
                    break;
                --depth;
            } else if (c == QLatin1Char('(')) {
                ++depth;
            }
            fallback += c;
        }
        if (i == rest.size())
            badIsNull();
        rest = rest.mid(i + 1);

        const QString inner = SQLISNULL(field, forceIsNull);
        out += QStringLiteral("IIF(ISNULL(") + inner + QStringLiteral("),") + fallback +
               QStringLiteral(", ") + inner + QLatin1Char(')');
    }
}

QString SQLTranslate(const QString &sql, bool forceIsNull)
{
    if (chkSQL() == 0)
        return SQLISNULL(sql, forceIsNull);

    QString text = SQLDateConvert(sql);
    text = CleanString(text, 2, QStringLiteral("TRUE"), QStringLiteral("1"), 0, 0);
    text = CleanString(text, 2, QStringLiteral("FALSE"), QStringLiteral("0"), 0, 0);
    static const QString deleteAll = QStringLiteral("DELETE *");
    if (text.left(deleteAll.size()).toUpper() == deleteAll)
        text = QStringLiteral("DELETE") + text.mid(deleteAll.size());
    return text;
}

#include "data/DatabaseSettings.h"
#include "data/Formats.h"
#include "data/QELModules.h"
#include "data/QelError.h"

#include <algorithm>
#include <vector>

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

// The text with every letter case-folded, unit for unit, as comparisons without regard to case
// see it; a character whose folded form would change the length keeps its own.
QString foldedUnits(const QString &text)
{
    QString folded = text;
    for (qsizetype i = 0; i < folded.size(); ++i) {
        const QChar c = folded.at(i);
        if (c.isHighSurrogate() && i + 1 < folded.size() && folded.at(i + 1).isLowSurrogate()) {
            const char32_t f = QChar::toCaseFolded(QChar::surrogateToUcs4(c, folded.at(i + 1)));
            if (QChar::requiresSurrogates(f)) {
                folded[i] = QChar(QChar::highSurrogate(f));
                folded[i + 1] = QChar(QChar::lowSurrogate(f));
            }
            ++i;
        } else {
            folded[i] = c.toCaseFolded();
        }
    }
    return folded;
}

[[noreturn]] void replacementNeverEnds(const QString &find, const QString &replaceWith)
{
    throw QelError(kInvalidArgument, QStringLiteral("modMorlaine.CleanString"),
                   QStringLiteral("Invalid procedure call or argument: replacing '%1' by '%2' never "
                                  "ends, as each replacement forms '%1' again.")
                       .arg(find, replaceWith));
}

// Replaces the first occurrence of find, without regard to case, then searches again from the
// first character, until none is left; so an occurrence that a replacement forms with its
// neighbours goes too. Of each occurrence the first keep characters stay and replaceWith follows
// them.
//
// Done in one pass: the text before the first occurrence holds none, so the search only ever
// goes on from the end of what has been read, and the text put in is read next as if it had
// stood there. A replacement longer than what it replaces can form one occurrence after another
// for ever ("ab" by "bbaa" in "aab"); once the text grows to eight times what replacing each
// first occurrence once could make of it, and by a million characters, it is taken for one.
QString replaceUntilGone(const QString &text, const QString &find, const QString &replaceWith,
                         qsizetype keep = 0)
{
    const QString pattern = foldedUnits(find);
    const qsizetype k = pattern.size();
    // The longest proper border of each prefix of the pattern (Knuth-Morris-Pratt).
    std::vector<qsizetype> border(size_t(k) + 1, 0);
    for (qsizetype i = 1, b = 0; i < k; ++i) {
        while (b > 0 && pattern.at(i) != pattern.at(b))
            b = border[size_t(b)];
        if (pattern.at(i) == pattern.at(b))
            ++b;
        border[size_t(i) + 1] = b;
    }

    const QString foldedText = foldedUnits(text);
    const QString foldedReplacement = foldedUnits(replaceWith);
    struct Source
    {
        const QString *text;
        const QString *folded;
        qsizetype at;
    };
    std::vector<Source> unread{{&text, &foldedText, 0}};
    qsizetype unreadSize = text.size();
    const qsizetype growth = replaceWith.size() - (k - keep);
    const qsizetype limit = growth <= 0 ? -1
                                        : std::max(text.size() + (qsizetype(1) << 20),
                                                   8 * (text.size() + text.size() / k * growth));

    QString out;
    out.reserve(text.size());
    std::vector<qsizetype> matched; // of the pattern, at the end of out up to each character
    matched.reserve(size_t(text.size()));
    while (!unread.empty()) {
        Source &source = unread.back();
        if (source.at == source.text->size()) {
            unread.pop_back();
            continue;
        }
        const QChar f = source.folded->at(source.at);
        out += source.text->at(source.at);
        ++source.at;
        --unreadSize;
        qsizetype m = matched.empty() ? 0 : matched.back();
        while (m > 0 && pattern.at(m) != f)
            m = border[size_t(m)];
        if (pattern.at(m) == f)
            ++m;
        matched.push_back(m);
        if (m < k)
            continue;
        out.chop(k - keep);
        matched.resize(matched.size() - size_t(k - keep));
        if (!replaceWith.isEmpty()) {
            unread.push_back({&replaceWith, &foldedReplacement, 0});
            unreadSize += replaceWith.size();
            if (limit >= 0 && out.size() + unreadSize > limit)
                replacementNeverEnds(find, replaceWith);
        }
    }
    return out;
}

} // namespace

QString CleanString(const QString &text, qint32 mode, const QString &find, const QString &replaceWith,
                    qint32 whiteSpace, qint32 runLength)
{
    QString result = text;
    qint64 m = mode;

    if ((m & (2 | 32)) && !find.isEmpty()) {
        if (replaceWith.contains(find, Qt::CaseInsensitive) && result.contains(find, Qt::CaseInsensitive))
            replacementNeverEnds(find, replaceWith);
        result = replaceUntilGone(result, find, replaceWith);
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
            result =
                replaceUntilGone(result, unit.repeated(runLength), QString(), unit.size() * (runLength - 1));
        }
    }
    if (m & 1)
        result = result.toUpper();
    return result;
}

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// "##/##/##" or "##/##/####", each "#" a digit.
bool isDateCandidate(QStringView text)
{
    if (text.size() != 8 && text.size() != 10)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if ((i == 2 || i == 5) ? text.at(i) != QLatin1Char('/') : !isDigit(text.at(i)))
            return false;
    }
    return true;
}

} // namespace

QString SQLDateConvert(const QString &sql)
{
    if (chkSQL() == 0)
        return sql;

    QString out;
    out.reserve(sql.size());
    qsizetype rest = 0;
    for (;;) {
        const qsizetype first = sql.indexOf(QLatin1Char('#'), rest);
        if (first < 0)
            break;
        const qsizetype second = sql.indexOf(QLatin1Char('#'), first + 1);
        if (second < 0)
            break;
        out += QStringView(sql).mid(rest, first - rest);
        const QStringView candidate = QStringView(sql).mid(first + 1, second - first - 1);
        rest = second + 1;
        if (!isDateCandidate(candidate)) {
            out += QStringView(sql).mid(first, second + 1 - first);
            continue;
        }
        // Day first, as the date conversion of the platform reads it.
        const QDate date = parseDayFirstDate(
            QStringLiteral("%1/%2/%3").arg(candidate.mid(3, 2), candidate.mid(0, 2), candidate.mid(6)));
        if (!date.isValid())
            throw QelError(kTypeMismatch, QStringLiteral("modMorlaine.SQLDateConvert"),
                           QStringLiteral("Type mismatch: #%1# is no date.").arg(candidate));
        out += QStringLiteral("CONVERT(DATETIME, '") + date.toString(QStringLiteral("yyyy-MM-dd")) +
               QStringLiteral(" 00:00:00', 102)");
    }
    out += QStringView(sql).mid(rest);
    return out;
}

namespace {

// The ISNULL calls of one text, rewritten. Where each call and each argument ends is looked up
// in tables made once for the whole text, so that a call nested in another's field is read once,
// not again for every call around it.
class IsNullCalls
{
public:
    explicit IsNullCalls(const QString &sql)
        : m_sql(sql)
    {
        for (qsizetype at = 0; (at = sql.indexOf(kCall, at, Qt::CaseInsensitive)) >= 0; at += kCall.size())
            m_calls.push_back(at);
        // A scan that counts "(" up and ")" down from a position meets depth 0 again exactly
        // where the depth counted from the start of the text is what it was there.
        const auto n = size_t(sql.size());
        std::vector<qsizetype> depth(n + 1, 0);
        qsizetype lowest = 0;
        qsizetype highest = 0;
        for (size_t i = 0; i < n; ++i) {
            const QChar c = sql.at(qsizetype(i));
            depth[i + 1] = depth[i] + (c == QLatin1Char('(')) - (c == QLatin1Char(')'));
            lowest = std::min(lowest, depth[i + 1]);
            highest = std::max(highest, depth[i + 1]);
        }
        // From each position, the next "," and ")" at its depth, read from the end.
        m_nextComma.assign(n + 1, -1);
        m_nextClose.assign(n + 1, -1);
        std::vector<qsizetype> comma(size_t(highest - lowest) + 1, -1);
        std::vector<qsizetype> close(size_t(highest - lowest) + 1, -1);
        for (size_t i = n + 1; i-- > 0;) {
            const auto level = size_t(depth[i] - lowest);
            if (i < n && sql.at(qsizetype(i)) == QLatin1Char(','))
                comma[level] = qsizetype(i);
            else if (i < n && sql.at(qsizetype(i)) == QLatin1Char(')'))
                close[level] = qsizetype(i);
            m_nextComma[i] = comma[level];
            m_nextClose[i] = close[level];
        }
    }

    // The text with its calls rewritten.
    QString rewrite() const
    {
        QString out;
        out.reserve(m_sql.size() + m_sql.size() / 2);
        // A field that holds a call of its own is written once, as Nz(field, default), or every
        // level of nesting would double the text; it is read as a part of its own, and then the
        // part around it goes on.
        struct Around
        {
            QStringView fallback;
            qsizetype rest;
            qsizetype to;
        };
        std::vector<Around> around;
        qsizetype rest = 0;
        qsizetype to = m_sql.size();
        for (;;) {
            const auto call = std::lower_bound(m_calls.begin(), m_calls.end(), rest);
            if (call == m_calls.end() || *call >= to) {
                out += QStringView(m_sql).mid(rest, to - rest);
                if (around.empty())
                    return out;
                out += QLatin1Char(',');
                out += around.back().fallback;
                out += QLatin1Char(')');
                rest = around.back().rest;
                to = around.back().to;
                around.pop_back();
                continue;
            }
            out += QStringView(m_sql).mid(rest, *call - rest);
            const qsizetype fieldStart = *call + kCall.size();
            const qsizetype comma = before(m_nextComma, fieldStart, to);
            const qsizetype fallbackStart = comma + 1;
            const qsizetype close = before(m_nextClose, fallbackStart, to);
            const QStringView fallback = QStringView(m_sql).mid(fallbackStart, close - fallbackStart);
            if (const auto inner = std::lower_bound(call, m_calls.end(), fieldStart);
                inner != m_calls.end() && *inner < comma) {
                out += QStringLiteral("Nz(");
                around.push_back({fallback, close + 1, to});
                rest = fieldStart;
                to = comma;
                continue;
            }
            const QStringView field = QStringView(m_sql).mid(fieldStart, comma - fieldStart);
            for (const QStringView part : {QStringView(u"IIF(ISNULL("), field, QStringView(u"),"), fallback,
                                           QStringView(u", "), field, QStringView(u")")})
                out += part;
            rest = close + 1;
        }
    }

private:
    // The position in next for from, when it lies before to; else the error.
    static qsizetype before(const std::vector<qsizetype> &next, qsizetype from, qsizetype to)
    {
        const qsizetype at = next[size_t(from)];
        if (at < 0 || at >= to)
            badIsNull();
        return at;
    }

    static inline const QString kCall = QStringLiteral("ISNULL(");
    const QString &m_sql;
    std::vector<qsizetype> m_calls;
    std::vector<qsizetype> m_nextComma;
    std::vector<qsizetype> m_nextClose;
};

} // namespace

QString SQLISNULL(const QString &sql, bool forceIsNull)
{
    if (!forceIsNull && chkSQL() == 1)
        return sql;
    return IsNullCalls(sql).rewrite();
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

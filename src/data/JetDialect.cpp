#include "data/JetDialect.h"

#include "data/DataErrors.h"
#include "data/QelError.h"
#include "data/StoredForm.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QVector>
#include <algorithm>
#include <optional>

namespace JetDialect {

namespace {

enum class Kind { Space, Comment, String, QuotedName, Number, Word, DateLiteral, Param, Op, Punct };

struct Token
{
    Kind kind;
    qsizetype start;
    QString text;
    QString upper; // words only
};

bool isWordStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

qsizetype quotedEnd(const QString &s, qsizetype i, QChar close)
{
    // A doubled closing character stands for itself.
    qsizetype j = i + 1;
    while (j < s.size()) {
        if (s.at(j) == close) {
            if (close != QLatin1Char(']') && j + 1 < s.size() && s.at(j + 1) == close) {
                j += 2;
                continue;
            }
            return j + 1;
        }
        ++j;
    }
    return s.size();
}

QVector<Token> tokenize(const QString &s)
{
    QVector<Token> tokens;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const QChar c = s.at(i);
        qsizetype j = i + 1;
        Kind kind;
        if (c.isSpace()) {
            while (j < n && s.at(j).isSpace())
                ++j;
            kind = Kind::Space;
        } else if (c == QLatin1Char('-') && j < n && s.at(j) == QLatin1Char('-')) {
            while (j < n && s.at(j) != QLatin1Char('\n'))
                ++j;
            kind = Kind::Comment;
        } else if (c == QLatin1Char('/') && j < n && s.at(j) == QLatin1Char('*')) {
            const qsizetype end = s.indexOf(QStringLiteral("*/"), j + 1);
            j = end < 0 ? n : end + 2;
            kind = Kind::Comment;
        } else if (c == QLatin1Char('\'')) {
            j = quotedEnd(s, i, c);
            kind = Kind::String;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('`')) {
            j = quotedEnd(s, i, c);
            kind = Kind::QuotedName;
        } else if (c == QLatin1Char('[')) {
            j = quotedEnd(s, i, QLatin1Char(']'));
            kind = Kind::QuotedName;
        } else if (c.isDigit() || (c == QLatin1Char('.') && j < n && s.at(j).isDigit())) {
            while (j < n && (s.at(j).isDigit() || s.at(j) == QLatin1Char('.')))
                ++j;
            if (j < n && (s.at(j) == QLatin1Char('e') || s.at(j) == QLatin1Char('E'))) {
                qsizetype k = j + 1;
                if (k < n && (s.at(k) == QLatin1Char('+') || s.at(k) == QLatin1Char('-')))
                    ++k;
                if (k < n && s.at(k).isDigit()) {
                    j = k;
                    while (j < n && s.at(j).isDigit())
                        ++j;
                }
            }
            kind = Kind::Number;
        } else if (isWordStart(c)) {
            while (j < n && isWordChar(s.at(j)))
                ++j;
            kind = Kind::Word;
        } else if (c == QLatin1Char('#')) {
            const qsizetype end = s.indexOf(QLatin1Char('#'), j);
            if (end > 0) {
                j = end + 1;
                kind = Kind::DateLiteral;
            } else {
                kind = Kind::Punct;
            }
        } else if (c == QLatin1Char('?')) {
            kind = Kind::Param;
        } else if (QStringLiteral("<>!=|").contains(c)) {
            const QString two = s.mid(i, 2);
            static const QStringList twoChar = {QStringLiteral("<="), QStringLiteral(">="),
                                                QStringLiteral("<>"), QStringLiteral("!="),
                                                QStringLiteral("=="), QStringLiteral("||")};
            if (twoChar.contains(two))
                j = i + 2;
            kind = Kind::Op;
        } else {
            kind = QStringLiteral("+-*/%&").contains(c) ? Kind::Op : Kind::Punct;
        }
        Token t{kind, i, s.mid(i, j - i), QString()};
        if (kind == Kind::Word)
            t.upper = t.text.toUpper();
        tokens.append(t);
        i = j;
    }
    return tokens;
}

bool significant(const Token &t)
{
    return t.kind != Kind::Space && t.kind != Kind::Comment;
}

bool isPunct(const Token &t, char c)
{
    return t.kind == Kind::Punct && t.text.size() == 1 && t.text.at(0) == QLatin1Char(c);
}

bool isWord(const Token &t, const char *upper)
{
    return t.kind == Kind::Word && t.upper == QLatin1String(upper);
}

// Words after which no operand has ended, so no comparison can begin after them.
const QSet<QString> &nonOperandWords()
{
    static const QSet<QString> words = {
        QStringLiteral("SELECT"),  QStringLiteral("FROM"),   QStringLiteral("WHERE"),
        QStringLiteral("AND"),     QStringLiteral("OR"),     QStringLiteral("NOT"),
        QStringLiteral("ON"),      QStringLiteral("SET"),    QStringLiteral("BY"),
        QStringLiteral("HAVING"),  QStringLiteral("WHEN"),   QStringLiteral("THEN"),
        QStringLiteral("ELSE"),    QStringLiteral("CASE"),   QStringLiteral("IS"),
        QStringLiteral("IN"),      QStringLiteral("LIKE"),   QStringLiteral("BETWEEN"),
        QStringLiteral("JOIN"),    QStringLiteral("AS"),     QStringLiteral("DISTINCT"),
        QStringLiteral("ALL"),     QStringLiteral("EXISTS"), QStringLiteral("VALUES"),
        QStringLiteral("COLLATE"), QStringLiteral("ESCAPE"), QStringLiteral("USING")};
    return words;
}

bool endsOperand(const QVector<Token> &tokens, int index, int before)
{
    const Token &t = tokens.at(index);
    if (before >= 0 && isWord(tokens.at(before), "COLLATE"))
        return false; // already has a collation
    switch (t.kind) {
    case Kind::String:
    case Kind::QuotedName:
    case Kind::Number:
    case Kind::DateLiteral:
    case Kind::Param:
        return true;
    case Kind::Word:
        return !nonOperandWords().contains(t.upper);
    case Kind::Punct:
        return isPunct(t, ')');
    default:
        return false;
    }
}

// A right-hand operand that is a number, a date or True/False, or a parameter bound to one:
// letter case cannot matter, and leaving the comparison alone keeps the column's index usable.
bool isPlainLiteralOperand(const QVector<Token> &tokens, const QVector<int> &sig, int pos,
                           const QHash<int, bool> &plainParameterAt)
{
    int p = pos;
    if (p < sig.size() && tokens.at(sig.at(p)).kind == Kind::Op &&
        (tokens.at(sig.at(p)).text == QLatin1String("-") || tokens.at(sig.at(p)).text == QLatin1String("+")))
        ++p;
    if (p >= sig.size())
        return false;
    const Token &t = tokens.at(sig.at(p));
    const bool literal = t.kind == Kind::Number || t.kind == Kind::DateLiteral || isWord(t, "TRUE") ||
                         isWord(t, "FALSE") || plainParameterAt.value(sig.at(p), false);
    if (!literal)
        return false;
    if (p + 1 < sig.size()) {
        const Token &next = tokens.at(sig.at(p + 1));
        if (next.kind == Kind::Op || isPunct(next, '.'))
            return false; // part of a longer expression
    }
    return true;
}

// The point in time that "#m/d/y[ h:m[:s]]#" names; invalid when the text has no such form.
// An impossible date raises QelError, as the engine would.
QDateTime dateLiteralValue(const QString &literal)
{
    static const QRegularExpression form(QStringLiteral(
        "^#\\s*(\\d{1,2})/(\\d{1,2})/(\\d{4}|\\d{2})(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?\\s*#$"));
    const QRegularExpressionMatch m = form.match(literal);
    if (!m.hasMatch())
        return QDateTime(); // not a date; the engine will say what is wrong with it
    int year = m.captured(3).toInt();
    if (m.captured(3).size() == 2)
        year += year < 30 ? 2000 : 1900;
    const QDate date(year, m.captured(1).toInt(), m.captured(2).toInt());
    const bool hasTime = m.capturedLength(4) > 0;
    const int hour = hasTime ? m.captured(4).toInt() : 0;
    const int minute = hasTime ? m.captured(5).toInt() : 0;
    const int second = m.capturedLength(6) > 0 ? m.captured(6).toInt() : 0;
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59) {
        throw QelError(DataErrors::QueryFailed, DataErrors::recordsetSource(),
                       QStringLiteral("Syntax error in date in query expression '%1'.").arg(literal));
    }
    return QDateTime(date, QTime(hour, minute, second), Qt::UTC);
}

QString quotedText(const QString &text)
{
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QString translateDateLiteral(const QString &literal)
{
    const QDateTime when = dateLiteralValue(literal);
    return when.isValid() ? quotedText(StoredForm::dateText(when)) : literal;
}

QVector<int> significantIndexes(const QVector<Token> &tokens)
{
    QVector<int> sig;
    sig.reserve(tokens.size());
    for (int i = 0; i < tokens.size(); ++i) {
        if (significant(tokens.at(i)))
            sig.append(i);
    }
    return sig;
}

// An ORDER BY or GROUP BY list being read: its terms get the collation when they end.
struct TermList
{
    int depth;
    bool groupBy;
    int firstToken = -1;
    int lastToken = -1;
    int beforeLast = -1;
    bool hasCollate = false;
};

const QString kCollate = QStringLiteral(" COLLATE NOCASE");

void endTerm(TermList &list, const QVector<Token> &tokens, QVector<QString> &suffix)
{
    if (list.lastToken >= 0 && !list.hasCollate) {
        const Token &last = tokens.at(list.lastToken);
        const bool direction = isWord(last, "ASC") || isWord(last, "DESC");
        const int at = direction ? list.beforeLast : list.lastToken;
        if (at >= 0)
            suffix[at] += kCollate;
    }
    list.firstToken = list.lastToken = list.beforeLast = -1;
    list.hasCollate = false;
}

bool endsTermList(const Token &t, const TermList &list)
{
    static const QSet<QString> words = {QStringLiteral("LIMIT"),     QStringLiteral("OFFSET"),
                                        QStringLiteral("HAVING"),    QStringLiteral("UNION"),
                                        QStringLiteral("INTERSECT"), QStringLiteral("EXCEPT"),
                                        QStringLiteral("WINDOW"),    QStringLiteral("ORDER")};
    if (t.kind == Kind::Word && words.contains(t.upper))
        return list.groupBy || t.upper != QLatin1String("ORDER");
    return isPunct(t, ';');
}

QString unquote(const Token &t)
{
    if (t.kind != Kind::QuotedName)
        return t.text;
    const QChar open = t.text.at(0);
    const QChar close = open == QLatin1Char('[') ? QLatin1Char(']') : open;
    QString inner = t.text.mid(1, t.text.size() - 2);
    if (open != QLatin1Char('['))
        inner.replace(QString(2, close), QString(close));
    return inner;
}

bool isName(const Token &t)
{
    return t.kind == Kind::QuotedName || (t.kind == Kind::Word && !nonOperandWords().contains(t.upper));
}

// --- Comparisons with date literals -------------------------------------------------------
//
// Other programs store a date as text in more than one form ("2024-04-05", "2024-04-05
// 00:00:00", "2024-04-05T00:00:00.000"), so comparing the stored text with one form of the
// literal would put one point in time on both sides of it. A comparison of an operand X with
// date literals becomes
//     (X >= 'lo' AND X < 'hi' AND substr(X, 5, 1) = '-' AND julianday(X) <op> julianday('literal'))
// where [lo, hi) is a span of texts holding every stored form of every date that can pass: the
// bare X there lets an index on the column narrow the rows, and julianday() decides each row
// by the point in time it names. A number, or a text that is no date, lies outside every span
// or fails the last two tests, and never passes.

enum class DateTest {
    Less,
    LessOrEqual,
    Greater,
    GreaterOrEqual,
    Equal,
    NotEqual,
    Between,
    NotBetween,
    In,
    NotIn
};

const QString kLowestDate = QStringLiteral("'0000-01-01'");
const QString kBeyondDates = QStringLiteral("'9999-12-32'"); // above every date text

// The day's own text; the texts of all its stored forms sort from it up to the next day's.
QString dayText(const QDate &day)
{
    return day.year() > 9999 ? kBeyondDates
                             : quotedText(StoredForm::dateText(QDateTime(day, QTime(0, 0), Qt::UTC)));
}

QString dateTestText(const QString &x, DateTest test, const QList<QDateTime> &points)
{
    const auto [earliest, latest] = std::minmax_element(points.begin(), points.end());
    const QString fromEarliest = dayText(earliest->date());
    const QString pastLatest = dayText(latest->date().addDays(1));
    QStringList days;
    for (const QDateTime &p : points)
        days.append(QStringLiteral("julianday(%1)").arg(quotedText(StoredForm::dateText(p))));

    QString lo = kLowestDate;
    QString hi = kBeyondDates;
    QString op;
    QString right = days.constFirst();
    switch (test) {
    case DateTest::Less:
    case DateTest::LessOrEqual:
        hi = pastLatest;
        op = test == DateTest::Less ? QStringLiteral("<") : QStringLiteral("<=");
        break;
    case DateTest::Greater:
    case DateTest::GreaterOrEqual:
        lo = fromEarliest;
        op = test == DateTest::Greater ? QStringLiteral(">") : QStringLiteral(">=");
        break;
    case DateTest::Equal:
    case DateTest::In:
        lo = fromEarliest;
        hi = pastLatest;
        op = test == DateTest::Equal ? QStringLiteral("=") : QStringLiteral("IN");
        break;
    case DateTest::NotEqual:
    case DateTest::NotIn:
        op = test == DateTest::NotEqual ? QStringLiteral("<>") : QStringLiteral("NOT IN");
        break;
    case DateTest::Between:
        // In the order written: a first date after the second matches nothing.
        lo = dayText(points.at(0).date());
        hi = dayText(points.at(1).date().addDays(1));
        op = QStringLiteral("BETWEEN");
        break;
    case DateTest::NotBetween:
        op = QStringLiteral("NOT BETWEEN");
        break;
    }
    if (test == DateTest::Between || test == DateTest::NotBetween)
        right = days.join(QStringLiteral(" AND "));
    else if (test == DateTest::In || test == DateTest::NotIn)
        right = QLatin1Char('(') + days.join(QStringLiteral(", ")) + QLatin1Char(')');
    // julianday() also reads a number, or a text that is one, as a day count: no stored date.
    return QStringLiteral("(%1 >= %2 AND %1 < %3 AND substr(%1, 5, 1) = '-' AND julianday(%1) %4 %5)")
        .arg(x, lo, hi, op, right);
}

std::optional<DateTest> dateTestOf(const Token &op)
{
    static const QHash<QString, DateTest> tests = {
        {QStringLiteral("<"), DateTest::Less},      {QStringLiteral("<="), DateTest::LessOrEqual},
        {QStringLiteral(">"), DateTest::Greater},   {QStringLiteral(">="), DateTest::GreaterOrEqual},
        {QStringLiteral("="), DateTest::Equal},     {QStringLiteral("=="), DateTest::Equal},
        {QStringLiteral("<>"), DateTest::NotEqual}, {QStringLiteral("!="), DateTest::NotEqual}};
    const auto found = tests.constFind(op.text);
    if (op.kind != Kind::Op || found == tests.constEnd())
        return std::nullopt;
    return found.value();
}

// "#date# < X" is "X > #date#".
DateTest mirrored(DateTest test)
{
    switch (test) {
    case DateTest::Less:
        return DateTest::Greater;
    case DateTest::LessOrEqual:
        return DateTest::GreaterOrEqual;
    case DateTest::Greater:
        return DateTest::Less;
    case DateTest::GreaterOrEqual:
        return DateTest::LessOrEqual;
    default:
        return test;
    }
}

struct DateRewrite
{
    int first; // token indexes
    int last;
    QString text;
};

// Finds the comparisons of an operand with date literals whose extent the text makes plain:
//   X op #d#, #d# op X (op one of = == <> != < <= > >=), X [NOT] BETWEEN #d1# AND #d2#,
//   X [NOT] IN (#d1#, ...)
// where X is a name (t.TranDate, [Tran Date]), a function call, a parenthesised expression or a
// string, with no parameter in it, standing between a clause word, AND, OR, NOT, "(" or ","
// and what ends a condition. Anything else keeps the plain text of its literals.
QVector<DateRewrite> dateComparisons(const QString &sql, const QVector<Token> &tokens,
                                     const QVector<int> &sig)
{
    static const QSet<QString> before = {
        QStringLiteral("WHERE"),  QStringLiteral("AND"),      QStringLiteral("OR"),
        QStringLiteral("NOT"),    QStringLiteral("ON"),       QStringLiteral("WHEN"),
        QStringLiteral("THEN"),   QStringLiteral("ELSE"),     QStringLiteral("HAVING"),
        QStringLiteral("SELECT"), QStringLiteral("DISTINCT"), QStringLiteral("RETURNING")};
    static const QSet<QString> after = {
        QStringLiteral("AND"),       QStringLiteral("OR"),    QStringLiteral("THEN"),
        QStringLiteral("ELSE"),      QStringLiteral("END"),   QStringLiteral("WHEN"),
        QStringLiteral("ORDER"),     QStringLiteral("GROUP"), QStringLiteral("HAVING"),
        QStringLiteral("LIMIT"),     QStringLiteral("UNION"), QStringLiteral("EXCEPT"),
        QStringLiteral("INTERSECT"), QStringLiteral("FROM"),  QStringLiteral("AS"),
        QStringLiteral("WINDOW")};
    const int n = int(sig.size());
    const auto tok = [&](int p) -> const Token & { return tokens.at(sig.at(p)); };

    QVector<int> partner(n, -1); // the matching parenthesis
    QVector<int> open;
    for (int p = 0; p < n; ++p) {
        if (isPunct(tok(p), '(')) {
            open.append(p);
        } else if (isPunct(tok(p), ')') && !open.isEmpty()) {
            partner[p] = open.last();
            partner[open.takeLast()] = p;
        }
    }
    const auto separator = [&](const Token &t) {
        return isPunct(t, '(') || isPunct(t, ')') || isPunct(t, ',') || isPunct(t, ';');
    };
    const auto startsCondition = [&](int p) {
        return p == 0 || (separator(tok(p - 1)) && !isPunct(tok(p - 1), ')')) ||
               (tok(p - 1).kind == Kind::Word && before.contains(tok(p - 1).upper));
    };
    const auto endsCondition = [&](int p) {
        return p >= n || (separator(tok(p)) && !isPunct(tok(p), '(')) ||
               (tok(p).kind == Kind::Word && after.contains(tok(p).upper));
    };
    const auto isFunctionName = [&](int p) {
        return p >= 0 && p < n && tok(p).kind == Kind::Word && isName(tok(p));
    };
    // The first and last positions of the operand that ends, or starts, at p; -1 when it is none.
    const auto operandEndingAt = [&](int p) {
        if (p < 0)
            return -1;
        if (isPunct(tok(p), ')')) {
            p = partner.at(p);
            if (isFunctionName(p - 1))
                --p;
        } else if (isName(tok(p))) {
            while (p >= 2 && isPunct(tok(p - 1), '.') && isName(tok(p - 2)))
                p -= 2;
        } else if (tok(p).kind != Kind::String) {
            return -1;
        }
        return p >= 0 && startsCondition(p) ? p : -1;
    };
    const auto operandStartingAt = [&](int p) {
        if (p >= n)
            return -1;
        if (isPunct(tok(p), '(')) {
            p = partner.at(p);
        } else if (isName(tok(p))) {
            while (p + 2 < n && isPunct(tok(p + 1), '.') && isName(tok(p + 2)))
                p += 2;
            if (p + 1 < n && isPunct(tok(p + 1), '(') && isFunctionName(p))
                p = partner.at(p + 1);
        } else if (tok(p).kind != Kind::String) {
            return -1;
        }
        return p >= 0 && endsCondition(p + 1) ? p : -1;
    };
    const auto dateAt = [&](int p) {
        return p >= 0 && p < n && tok(p).kind == Kind::DateLiteral ? dateLiteralValue(tok(p).text)
                                                                   : QDateTime();
    };
    // The operand's text, itself translated, or empty when it cannot be repeated.
    const auto operandText = [&](int from, int to) {
        for (int p = from; p <= to; ++p) {
            if (tok(p).kind == Kind::Param)
                return QString(); // each "?" takes the next value
        }
        const qsizetype start = tok(from).start;
        return translate(sql.mid(start, tok(to).start + tok(to).text.size() - start));
    };

    QVector<DateRewrite> found;
    const auto add = [&](int from, int to, const QString &text) {
        while (!found.isEmpty() && found.last().first >= sig.at(from))
            found.removeLast(); // inside this operand, which was translated whole
        found.append({sig.at(from), sig.at(to), text});
    };
    const bool isUpdate = n > 0 && isWord(tok(0), "UPDATE");
    bool inSetList = false;
    int depth = 0;
    for (int q = 0; q < n; ++q) {
        const Token &t = tok(q);
        if (isPunct(t, '('))
            ++depth;
        else if (isPunct(t, ')'))
            --depth;
        if (isUpdate && depth == 0 && t.kind == Kind::Word) {
            if (t.upper == QLatin1String("SET"))
                inSetList = true;
            else if (t.upper == QLatin1String("WHERE") || t.upper == QLatin1String("FROM"))
                inSetList = false;
        }

        if (const std::optional<DateTest> test = dateTestOf(t); test && !(inSetList && depth == 0)) {
            const QDateTime right = dateAt(q + 1);
            const int from = right.isValid() && endsCondition(q + 2) ? operandEndingAt(q - 1) : -1;
            if (from >= 0) {
                const QString x = operandText(from, q - 1);
                if (!x.isEmpty()) {
                    add(from, q + 1, dateTestText(x, *test, {right}));
                    ++q;
                    continue;
                }
            }
            const QDateTime left = dateAt(q - 1);
            const int to = left.isValid() && startsCondition(q - 1) ? operandStartingAt(q + 1) : -1;
            if (to >= 0) {
                const QString x = operandText(q + 1, to);
                if (!x.isEmpty()) {
                    add(q - 1, to, dateTestText(x, mirrored(*test), {left}));
                    q = to;
                }
            }
        } else if (isWord(t, "BETWEEN") || isWord(t, "IN")) {
            const bool negated = q > 0 && isWord(tok(q - 1), "NOT");
            const int from = operandEndingAt(q - (negated ? 2 : 1));
            QList<QDateTime> dates;
            int last = -1;
            if (isWord(t, "BETWEEN")) {
                const QDateTime low = dateAt(q + 1);
                const QDateTime high = dateAt(q + 3);
                if (low.isValid() && high.isValid() && isWord(tok(q + 2), "AND")) {
                    dates = {low, high};
                    last = q + 3;
                }
            } else if (q + 1 < n && isPunct(tok(q + 1), '(')) {
                last = partner.at(q + 1);
                for (int p = q + 2; last > 0 && p < last; p += 2) {
                    const QDateTime d = dateAt(p);
                    if (!d.isValid() || (p + 1 < last && !isPunct(tok(p + 1), ',')))
                        last = -1;
                    else
                        dates.append(d);
                }
            }
            if (from < 0 || last < 0 || dates.isEmpty() || !endsCondition(last + 1))
                continue;
            const QString x = operandText(from, q - (negated ? 2 : 1));
            if (x.isEmpty())
                continue;
            const DateTest test = isWord(t, "IN") ? (negated ? DateTest::NotIn : DateTest::In)
                                                  : (negated ? DateTest::NotBetween : DateTest::Between);
            add(from, last, dateTestText(x, test, dates));
            q = last; // past balanced parentheses only: the depth stays right
        }
    }
    return found;
}

// The significant tokens of the top level of a SELECT, with the positions of its clauses.
struct SelectShape
{
    QVector<Token> tokens;
    QVector<int> sig;   // indexes into tokens
    QVector<int> depth; // paren depth at each significant token (before it)
    int selectAt = -1;  // index into sig
    int fromAt = -1;    // index into sig, the top-level FROM
    bool hasDistinct = false;
    bool hasGroupBy = false;
    bool isCompound = false;
};

SelectShape shapeOf(const QString &sql)
{
    SelectShape shape;
    shape.tokens = tokenize(sql);
    shape.sig = significantIndexes(shape.tokens);
    int depth = 0;
    for (int p = 0; p < shape.sig.size(); ++p) {
        const Token &t = shape.tokens.at(shape.sig.at(p));
        if (isPunct(t, ')'))
            --depth;
        shape.depth.append(depth);
        if (isPunct(t, '('))
            ++depth;
        if (depth != 0 || t.kind != Kind::Word)
            continue;
        if (t.upper == QLatin1String("SELECT")) {
            if (shape.selectAt < 0)
                shape.selectAt = p;
            else
                shape.isCompound = true;
        } else if (t.upper == QLatin1String("FROM") && shape.fromAt < 0 && shape.selectAt >= 0) {
            shape.fromAt = p;
        } else if (t.upper == QLatin1String("DISTINCT") && shape.fromAt < 0) {
            shape.hasDistinct = true;
        } else if (t.upper == QLatin1String("GROUP")) {
            shape.hasGroupBy = true;
        } else if (t.upper == QLatin1String("UNION") || t.upper == QLatin1String("INTERSECT") ||
                   t.upper == QLatin1String("EXCEPT")) {
            shape.isCompound = true;
        }
    }
    if (shape.selectAt != 0)
        shape.selectAt = -1; // only a statement that begins with SELECT counts
    return shape;
}

struct FromClause
{
    QList<TableRef> tables;
    bool hasSubquery = false;
};

FromClause readFrom(const SelectShape &shape)
{
    FromClause from;
    if (shape.selectAt < 0 || shape.fromAt < 0)
        return from;
    static const QSet<QString> clauseEnd = {
        QStringLiteral("WHERE"),     QStringLiteral("GROUP"),  QStringLiteral("ORDER"),
        QStringLiteral("HAVING"),    QStringLiteral("LIMIT"),  QStringLiteral("UNION"),
        QStringLiteral("INTERSECT"), QStringLiteral("EXCEPT"), QStringLiteral("WINDOW")};
    static const QSet<QString> joinWords = {
        QStringLiteral("INNER"), QStringLiteral("LEFT"),  QStringLiteral("RIGHT"),   QStringLiteral("FULL"),
        QStringLiteral("OUTER"), QStringLiteral("CROSS"), QStringLiteral("NATURAL"), QStringLiteral("JOIN")};
    const auto tok = [&](int p) -> const Token & { return shape.tokens.at(shape.sig.at(p)); };
    const int n = int(shape.sig.size());
    int p = shape.fromAt + 1;
    bool expectTable = true;
    while (p < n) {
        const Token &t = tok(p);
        const int depth = shape.depth.at(p);
        if (depth < 0 || isPunct(t, ';') || (t.kind == Kind::Word && clauseEnd.contains(t.upper)))
            break;
        if (expectTable) {
            expectTable = false;
            if (isPunct(t, '(')) {
                from.hasSubquery = true;
                ++p;
                while (p < n && shape.depth.at(p) > depth)
                    ++p;
                ++p; // the closing parenthesis
            } else if (isName(t)) {
                TableRef ref{unquote(t), QString()};
                ++p;
                while (p + 1 < n && isPunct(tok(p), '.') && isName(tok(p + 1))) {
                    ref.name = unquote(tok(p + 1)); // schema.table: the table counts
                    p += 2;
                }
                if (p < n && isWord(tok(p), "AS"))
                    ++p;
                if (p < n && isName(tok(p)) && !joinWords.contains(tok(p).upper) &&
                    !clauseEnd.contains(tok(p).upper)) {
                    ref.alias = unquote(tok(p));
                    ++p;
                }
                from.tables.append(ref);
            } else {
                ++p;
            }
            continue;
        }
        if (isPunct(t, ',') || isWord(t, "JOIN")) {
            expectTable = true;
        }
        ++p;
    }
    return from;
}

} // namespace

QString translate(const QString &sql, const QList<bool> &plainParameters)
{
    const QVector<Token> tokens = tokenize(sql);
    const QVector<int> sig = significantIndexes(tokens);
    QHash<int, bool> plainParameterAt; // by token
    for (qsizetype p = 0, n = 0; p < sig.size() && n < plainParameters.size(); ++p) {
        if (tokens.at(sig.at(p)).kind == Kind::Param)
            plainParameterAt.insert(sig.at(p), plainParameters.at(n++));
    }
    QVector<QString> text(tokens.size());
    QVector<QString> suffix(tokens.size());
    for (int i = 0; i < tokens.size(); ++i)
        text[i] = tokens.at(i).text;

    static const QSet<QString> noCollation = {
        QStringLiteral("CREATE"), QStringLiteral("ALTER"),   QStringLiteral("DROP"),
        QStringLiteral("PRAGMA"), QStringLiteral("VACUUM"),  QStringLiteral("ATTACH"),
        QStringLiteral("DETACH"), QStringLiteral("REINDEX"), QStringLiteral("ANALYZE")};
    const QString first = sig.isEmpty() ? QString() : tokens.at(sig.first()).upper;
    const bool collate = !noCollation.contains(first);
    const bool isUpdate = first == QLatin1String("UPDATE");

    const QVector<DateRewrite> rewrites =
        collate ? dateComparisons(sql, tokens, sig) : QVector<DateRewrite>();
    QHash<int, qsizetype> rewriteAt; // by its first token
    for (qsizetype r = 0; r < rewrites.size(); ++r)
        rewriteAt.insert(rewrites.at(r).first, r);

    int depth = 0;
    bool inSetList = false;
    QVector<TermList> lists;
    for (int p = 0; p < sig.size(); ++p) {
        const int i = sig.at(p);
        const Token &t = tokens.at(i);
        if (const auto r = rewriteAt.constFind(i); r != rewriteAt.constEnd()) {
            // One operand from here on: its own parentheses are balanced.
            const DateRewrite &rewrite = rewrites.at(r.value());
            text[i] = rewrite.text;
            for (int k = i + 1; k <= rewrite.last; ++k)
                text[k].clear();
            if (!lists.isEmpty()) {
                TermList &list = lists.last();
                if (list.firstToken < 0)
                    list.firstToken = i;
                list.beforeLast = list.lastToken;
                list.lastToken = rewrite.last;
            }
            while (p + 1 < sig.size() && sig.at(p + 1) <= rewrite.last)
                ++p;
            continue;
        }
        if (t.kind == Kind::DateLiteral)
            text[i] = translateDateLiteral(t.text);
        else if (isWord(t, "TRUE"))
            text[i] = QStringLiteral("1");
        else if (isWord(t, "FALSE"))
            text[i] = QStringLiteral("0");

        if (isPunct(t, ')')) {
            while (!lists.isEmpty() && lists.last().depth == depth) {
                endTerm(lists.last(), tokens, suffix);
                lists.removeLast();
            }
            --depth;
        }

        // ORDER BY / GROUP BY terms
        if (!lists.isEmpty()) {
            TermList &list = lists.last();
            const bool atListLevel = list.depth == depth && !isPunct(t, ')');
            if (atListLevel && endsTermList(t, list)) {
                endTerm(list, tokens, suffix);
                lists.removeLast();
            } else if (atListLevel && isPunct(t, ',')) {
                endTerm(list, tokens, suffix);
            } else {
                if (atListLevel && isWord(t, "COLLATE"))
                    list.hasCollate = true;
                if (list.firstToken < 0)
                    list.firstToken = i;
                list.beforeLast = list.lastToken;
                list.lastToken = i;
            }
        }
        if (collate && (isWord(t, "ORDER") || isWord(t, "GROUP")) && p + 1 < sig.size() &&
            isWord(tokens.at(sig.at(p + 1)), "BY")) {
            lists.append(TermList{depth, isWord(t, "GROUP")});
            ++p; // BY
            continue;
        }

        if (isUpdate && depth == 0) {
            if (isWord(t, "SET"))
                inSetList = true;
            else if (isWord(t, "WHERE") || isWord(t, "FROM") || isWord(t, "RETURNING"))
                inSetList = false;
        }

        if (collate && p > 0) {
            bool comparison = false;
            int operandAt = p + 1;
            if (t.kind == Kind::Op) {
                static const QSet<QString> ops = {
                    QStringLiteral("="), QStringLiteral("=="), QStringLiteral("<>"), QStringLiteral("!="),
                    QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),  QStringLiteral(">=")};
                comparison = ops.contains(t.text) && !(inSetList && depth == 0);
            } else if (isWord(t, "IN") || isWord(t, "BETWEEN")) {
                comparison = true;
            } else if (isWord(t, "NOT") && p + 1 < sig.size() &&
                       (isWord(tokens.at(sig.at(p + 1)), "IN") ||
                        isWord(tokens.at(sig.at(p + 1)), "BETWEEN"))) {
                comparison = true;
                operandAt = p + 2;
            }
            if (comparison && endsOperand(tokens, sig.at(p - 1), p >= 2 ? sig.at(p - 2) : -1) &&
                !isPlainLiteralOperand(tokens, sig, operandAt, plainParameterAt)) {
                suffix[sig.at(p - 1)] += kCollate;
            }
        }

        if (isPunct(t, '('))
            ++depth;
    }
    while (!lists.isEmpty()) {
        endTerm(lists.last(), tokens, suffix);
        lists.removeLast();
    }

    QString out;
    out.reserve(sql.size() + 64);
    for (int i = 0; i < tokens.size(); ++i) {
        out += text.at(i);
        out += suffix.at(i);
    }
    return out;
}

QList<TableRef> fromTables(const QString &sql)
{
    return readFrom(shapeOf(sql)).tables;
}

QList<SelectItem> selectItems(const QString &sql)
{
    QList<SelectItem> items;
    const SelectShape shape = shapeOf(sql);
    if (shape.selectAt < 0)
        return items;
    const int end = shape.fromAt < 0 ? int(shape.sig.size()) : shape.fromAt;
    const auto tok = [&](int p) -> const Token & { return shape.tokens.at(shape.sig.at(p)); };
    int p = shape.selectAt + 1;
    while (p < end && (isWord(tok(p), "DISTINCT") || isWord(tok(p), "ALL")))
        ++p;
    QVector<int> item;
    const auto finish = [&]() {
        QVector<int> e = item;
        // Leave out the alias: "expr AS name" or "expr name".
        if (e.size() >= 3 && isWord(tok(e.at(e.size() - 2)), "AS"))
            e.resize(e.size() - 2);
        else if (e.size() >= 2 && isName(tok(e.last())) && !isPunct(tok(e.at(e.size() - 2)), '.'))
            e.resize(e.size() - 1);
        SelectItem si;
        const auto is = [&](int k, auto pred) { return k < e.size() && pred(tok(e.at(k))); };
        const auto name = [](const Token &t) { return isName(t); };
        const auto dot = [](const Token &t) { return isPunct(t, '.'); };
        const auto star = [](const Token &t) { return t.kind == Kind::Op && t.text == QLatin1String("*"); };
        if (e.size() == 1 && is(0, star)) {
            si.what = SelectItem::What::AllColumns;
        } else if (e.size() == 3 && is(0, name) && is(1, dot) && is(2, star)) {
            si.what = SelectItem::What::AllColumns;
            si.qualifier = unquote(tok(e.at(0)));
        } else if (e.size() == 1 && is(0, name)) {
            si.what = SelectItem::What::Column;
            si.column = unquote(tok(e.at(0)));
        } else if (e.size() == 3 && is(0, name) && is(1, dot) && is(2, name)) {
            si.what = SelectItem::What::Column;
            si.qualifier = unquote(tok(e.at(0)));
            si.column = unquote(tok(e.at(2)));
        } else if ((e.size() == 4 || e.size() == 6) && tok(e.at(0)).kind == Kind::Word &&
                   QSet<QString>{QStringLiteral("SUM"), QStringLiteral("MIN"), QStringLiteral("MAX"),
                                 QStringLiteral("FIRST"), QStringLiteral("LAST")}
                       .contains(tok(e.at(0)).upper) &&
                   isPunct(tok(e.at(1)), '(') && isPunct(tok(e.last()), ')')) {
            si.aggregate = true;
            if (e.size() == 4 && is(2, name)) {
                si.what = SelectItem::What::Column;
                si.column = unquote(tok(e.at(2)));
            } else if (e.size() == 6 && is(2, name) && is(3, dot) && is(4, name)) {
                si.what = SelectItem::What::Column;
                si.qualifier = unquote(tok(e.at(2)));
                si.column = unquote(tok(e.at(4)));
            }
        }
        items.append(si);
        item.clear();
    };
    for (; p < end; ++p) {
        if (shape.depth.at(p) == 0 && isPunct(tok(p), ',')) {
            finish();
            continue;
        }
        item.append(p);
    }
    if (!item.isEmpty())
        finish();
    return items;
}

qsizetype selectListEnd(const QString &sql)
{
    const SelectShape shape = shapeOf(sql);
    if (shape.selectAt < 0 || shape.fromAt < 0)
        return -1;
    return shape.tokens.at(shape.sig.at(shape.fromAt)).start;
}

bool isSingleTableSelect(const QString &sql)
{
    const SelectShape shape = shapeOf(sql);
    if (shape.selectAt < 0 || shape.fromAt < 0 || shape.hasDistinct || shape.hasGroupBy || shape.isCompound)
        return false;
    const FromClause from = readFrom(shape);
    return from.tables.size() == 1 && !from.hasSubquery;
}

QString quoteName(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QStringList names(const QString &sql)
{
    QStringList found;
    for (const Token &t : tokenize(sql)) {
        if (t.kind == Kind::Word || t.kind == Kind::QuotedName)
            found.append(unquote(t));
    }
    return found;
}

QList<ValueComparison> valueComparisons(const QString &sql)
{
    QList<ValueComparison> found;
    const QVector<Token> tokens = tokenize(sql);
    const QVector<int> sig = significantIndexes(tokens);
    const int n = int(sig.size());
    const auto tok = [&](int p) -> const Token & { return tokens.at(sig.at(p)); };
    // Whether the token at p carries an operand on into a longer expression.
    const auto joins = [&](int p) {
        return p >= 0 && p < n && (tok(p).kind == Kind::Op || isPunct(tok(p), '.') || isPunct(tok(p), '('));
    };
    const auto isValue = [&](int p) {
        return p >= 0 && p < n &&
               (tok(p).kind == Kind::Param || tok(p).kind == Kind::Number || tok(p).kind == Kind::String);
    };
    const auto isCollateNocase = [&](int p) {
        return p >= 0 && p + 1 < n && isWord(tok(p), "COLLATE") && isWord(tok(p + 1), "NOCASE");
    };
    for (int eq = 1; eq + 1 < n; ++eq) {
        if (tok(eq).kind != Kind::Op ||
            (tok(eq).text != QLatin1String("=") && tok(eq).text != QLatin1String("==")))
            continue;
        ValueComparison c;
        int left = eq - 1; // the left operand's last token
        if (left >= 2 && isCollateNocase(left - 1)) {
            c.caseless = true;
            left -= 2;
        }
        int right = eq + 1; // the right operand's first token
        if (isName(tok(left)) && isValue(right)) {
            c.column = unquote(tok(left));
            if (left >= 2 && isPunct(tok(left - 1), '.') && isName(tok(left - 2))) {
                c.qualifier = unquote(tok(left - 2));
                left -= 2;
            }
        } else if (isValue(left) && isName(tok(right))) {
            c.column = unquote(tok(right));
            if (right + 2 < n && isPunct(tok(right + 1), '.') && isName(tok(right + 2))) {
                c.qualifier = c.column;
                c.column = unquote(tok(right + 2));
                right += 2;
            }
        } else {
            continue;
        }
        if (isWord(tok(left), "NULL") || joins(left - 1))
            continue;
        if (isCollateNocase(right + 1)) {
            c.caseless = true;
            right += 2;
        }
        if (!joins(right + 1))
            found.append(c);
    }
    return found;
}

} // namespace JetDialect

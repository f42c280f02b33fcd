/*
 * Rewrites query text written for Jet into text SQLite runs, and reads the shape of simple SELECT
 * statements. Every entry point starts from tokenize(), whose tokens keep their offsets and cover
 * the whole text, so output is rebuilt token by token around the original spaces and comments.
 * translate() first lets Comparisons scan the significant tokens and collect edits for comparisons
 * with dates and numbers. It then walks the tokens again, applying those edits, turning Jet
 * literals and functions into SQLite forms, and appending COLLATE NOCASE to ORDER BY and GROUP BY
 * terms and to other comparisons so that letter case does not matter. shapeOf() and readFrom()
 * find the top-level SELECT, FROM and clause words that fromTables(), selectItems(),
 * selectListEnd() and isSingleTableSelect() answer from, and valueComparisons() picks out
 * equalities of a column with a value. An impossible date literal, or a date used in arithmetic,
 * raises QelError during translate().
 */
#include "data/JetDialect.h"

#include "data/DataErrors.h"
#include "data/Formats.h"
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

// Space and Comment tokens are kept so that the output can be rebuilt from every token's text;
// significant() drops them from the positions that the rewriting counts in.
enum class Kind { Space, Comment, String, QuotedName, Number, Word, DateLiteral, Param, Op, Punct };

// start is the offset of the token's first character in the statement, which textOf() and
// selectListEnd() use to cut out original text; text is exactly the characters read, delimiters
// included.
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

// A '$' or a digit may continue a word but not begin one, so "2a" reads as the number 2 followed
// by the word a.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Answers the offset just past the closing character, or the text's end when it never closes, so
// an unterminated string or name takes the rest of the statement. A ']' is never doubled: "[a]]b]"
// ends at the first ']'.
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

// Reads left to right, each branch setting j to the end of one token, so the tokens cover the
// statement with no gap or overlap and their texts joined give it back unchanged.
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
            // An unclosed block comment takes the rest of the text.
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
            // Anything not named above, such as '(', ')', ',', ';' and '.', is punctuation of one
            // character, which is what isPunct() tests for.
            kind = QStringLiteral("+-*/%&").contains(c) ? Kind::Op : Kind::Punct;
        }
        // upper is filled only for words, the only tokens that isWord() and the keyword sets look
        // at.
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

// Whether a COLLATE may follow the token at index, an index into tokens; before is the significant
// token ahead of it, or -1. After COLLATE the token is a collation's name, and another suffix
// would stack two collations. A ')' ends an operand; a '(' or an operator never does.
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
    // pos counts significant tokens; one leading '+' or '-' is skipped, so "= -5" counts.
    // plainParameterAt says, by token index, which '?' was bound to such a value; a parameter it
    // lacks counts as not plain. A literal followed by an operator or '.', as in "= 5 + x", starts
    // a longer expression and does not count.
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
    // The first part is the month and the second the day (#3/15/2024# is 15 March 2024); spaces
    // may sit inside the '#'s, and a time, when present, needs hours and minutes with optional
    // seconds.
    static const QRegularExpression form(QStringLiteral(
        "^#\\s*(\\d{1,2})/(\\d{1,2})/(\\d{4}|\\d{2})(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?\\s*#$"));
    const QRegularExpressionMatch m = form.match(literal);
    if (!m.hasMatch())
        return QDateTime(); // not a date; the engine will say what is wrong with it
    int year = m.captured(3).toInt();
    if (m.captured(3).size() == 2)
        year = expandTwoDigitYear(year);
    // QDate is invalid for a day its month lacks, such as #2/30/2024#, and hours, minutes and
    // seconds are range-checked by hand; either way the literal raises the error below rather than
    // giving an invalid value.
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

// A literal in the form becomes the quoted text that StoredForm writes for that moment; one
// outside the form stays as written.
QString translateDateLiteral(const QString &literal)
{
    const QDateTime when = dateLiteralValue(literal);
    return when.isValid() ? quotedText(StoredForm::dateText(when)) : literal;
}

// Most of this code counts positions among the significant tokens; each entry maps such a position
// back to its index in tokens.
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
    // The parenthesis depth where ORDER or GROUP stood, so only a comma or clause word at that
    // depth separates or ends terms.
    int depth;
    bool groupBy;
    // Token indexes of the current term's first and last significant tokens and of the one before
    // the last; -1 while no term has begun.
    int firstToken = -1;
    int lastToken = -1;
    int beforeLast = -1;
    // Set when the term already names a collation at its own level, so none is added.
    bool hasCollate = false;
};

// Appended after a token's text; its leading space keeps it apart from that text.
const QString kCollate = QStringLiteral(" COLLATE NOCASE");

// With ASC or DESC last, the collation goes after the token ahead of it: "Name DESC" becomes "Name
// COLLATE NOCASE DESC". A term ending in a call gets it after the closing ')'. The list is reset
// for the next term whether or not anything was added.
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

// ORDER ends a GROUP BY list, as in "GROUP BY a ORDER BY b", but not an ORDER BY list; a ';' ends
// either.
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

// Strips the delimiters of a quoted name and undoes a doubled quote or backquote ("a""b" gives
// a"b); a bracketed name keeps its inside as it is. Any other token gives its text.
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

// A keyword from nonOperandWords is never a name, but any other word is, END, NULL and function
// names included.
bool isName(const Token &t)
{
    return t.kind == Kind::QuotedName || (t.kind == Kind::Word && !nonOperandWords().contains(t.upper));
}

// --- Comparisons with dates and numbers ---------------------------------------------------
//
// Other programs store a date as text in more than one form ("2024-04-05", "2024-04-05
// 00:00:00", "2024-04-05T00:00:00.000", or day first, "05/04/2024"), and a number as text
// ("0.00"). Jet's typed columns compare such values as the dates and numbers they are, and so
// must these queries. A comparison of a column X with date literals becomes
//     ((X >= 'lo' AND X < 'hi' OR <the day-first spans>) AND qel_date(X) <op> 'literal')
// where [lo, hi) holds every stored form of every date that can pass and the day-first spans
// hold every text that begins as a day-first date does: the bare X lets an index on the column
// narrow the rows, and qel_date() decides each row by the point in time it names, so a number
// or a text that is no date never passes. Any other operand (a function's result, a value in
// parentheses, a text, a parameter) is compared as qel_date(operand), written once however
// deeply comparisons nest. A comparison of a column X with numbers becomes
//     (X <op> n AND X < '' OR X >= '' AND qel_number(X) <op> n)
// whose first part takes the numbers, which sort before every text, through the column's index,
// and whose second takes the texts by the numbers they hold.
//
// A date literal compared with anything else, or in arithmetic, means on Jet what SQLite cannot
// be told (Jet counts dates in days), so it is refused rather than compared as a text.

enum class Test {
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

// The lower bound used when a test sets none.
const QString kLowestDate = QStringLiteral("'0000-01-01'");
const QString kBeyondDates = QStringLiteral("'9999-12-32'"); // above every date text

// Every day-first date begins with whitespace, or with a day of one or two digits and "-", "."
// or "/"; these spans of texts hold all such beginnings and no ISO date of the years 1800-2199,
// which lie between them (no bound is all digits: a column that reads numbers would read it as
// one).
const std::pair<const char *, const char *> kDayFirstSpans[] = {
    {"", "18/:"}, {"18:", "19/:"}, {"19:", "20/:"}, {"20:", "21/:"}, {"21:", ":"}};

// The day's own text; the texts of all its stored forms sort from it up to the next day's.
QString dayText(const QDate &day)
{
    return day.year() > 9999 ? kBeyondDates
                             : quotedText(StoredForm::dateText(QDateTime(day, QTime(0, 0), Qt::UTC)));
}

// The test that a value undergoes: "<= 5", "BETWEEN 1 AND 2", "NOT IN ('a', 'b')".
QString testText(Test test, const QStringList &right)
{
    static const QHash<Test, QString> words = {
        {Test::Less, QStringLiteral("<")},          {Test::LessOrEqual, QStringLiteral("<=")},
        {Test::Greater, QStringLiteral(">")},       {Test::GreaterOrEqual, QStringLiteral(">=")},
        {Test::Equal, QStringLiteral("=")},         {Test::NotEqual, QStringLiteral("<>")},
        {Test::Between, QStringLiteral("BETWEEN")}, {Test::NotBetween, QStringLiteral("NOT BETWEEN")},
        {Test::In, QStringLiteral("IN")},           {Test::NotIn, QStringLiteral("NOT IN")}};
    switch (test) {
    case Test::Between:
    case Test::NotBetween:
        return words.value(test) + QLatin1Char(' ') + right.value(0) + QStringLiteral(" AND ") +
               right.value(1);
    case Test::In:
    case Test::NotIn:
        return words.value(test) + QStringLiteral(" (") + right.join(QStringLiteral(", ")) + QLatin1Char(')');
    default:
        return words.value(test) + QLatin1Char(' ') + right.value(0);
    }
}

// Builds the rewritten comparison for column text x and its date literals, choosing the index
// range [lo, hi) per test. "X <= #3/15/2024#" keeps lo at kLowestDate and sets hi to the text of
// 16 March, since a stored form of the 15th with a time sorts after the 15th's own text; "X >=
// ..." starts lo at the earliest day's own text. NotEqual, NotBetween and NotIn keep the whole
// range, as their passing rows can lie anywhere.
QString dateTestText(const QString &x, Test test, const QList<QDateTime> &points)
{
    const auto [earliest, latest] = std::minmax_element(points.begin(), points.end());
    QStringList texts;
    for (const QDateTime &p : points)
        texts.append(quotedText(StoredForm::dateText(p)));

    QString lo = kLowestDate;
    QString hi = kBeyondDates;
    switch (test) {
    case Test::Less:
    case Test::LessOrEqual:
        hi = dayText(latest->date().addDays(1));
        break;
    case Test::Greater:
    case Test::GreaterOrEqual:
        lo = dayText(earliest->date());
        break;
    case Test::Equal:
    case Test::In:
        lo = dayText(earliest->date());
        hi = dayText(latest->date().addDays(1));
        break;
    case Test::Between:
        // In the order written: a first date after the second matches nothing.
        lo = dayText(points.at(0).date());
        hi = dayText(points.at(1).date().addDays(1));
        break;
    default:
        break;
    }
    // The bare-column range comes first and the five day-first spans after it, all joined by OR;
    // the whole sits in parentheses so that the AND with qel_date() covers every span.
    QStringList spans{QStringLiteral("%1 >= %2 AND %1 < %3").arg(x, lo, hi)};
    for (const auto &[from, to] : kDayFirstSpans)
        spans.append(
            QStringLiteral("%1 BETWEEN '%2' AND '%3'").arg(x, QLatin1String(from), QLatin1String(to)));
    return QStringLiteral("((%1) AND qel_date(%2) %3)")
        .arg(spans.join(QStringLiteral(" OR ")), x, testText(test, texts));
}

// "X > 5" becomes "(X > 5 AND X < '' OR X >= '' AND qel_number(X) > 5)". AND binds tighter than
// OR, so each half pairs its own tests; X < '' holds for numbers, which SQLite sorts below every
// text, and X >= '' for texts, so a row is decided by one half only and a NULL by neither.
QString numberTestText(const QString &x, Test test, const QStringList &numbers)
{
    return QStringLiteral("(%1 %2 AND %1 < '' OR %1 >= '' AND qel_number(%1) %2)")
        .arg(x, testText(test, numbers));
}

// The kind is checked as well as the text, so only operator tokens map to a test; "==" reads as
// "=" and "!=" as "<>".
std::optional<Test> testOf(const Token &op)
{
    static const QHash<QString, Test> tests = {
        {QStringLiteral("<"), Test::Less},      {QStringLiteral("<="), Test::LessOrEqual},
        {QStringLiteral(">"), Test::Greater},   {QStringLiteral(">="), Test::GreaterOrEqual},
        {QStringLiteral("="), Test::Equal},     {QStringLiteral("=="), Test::Equal},
        {QStringLiteral("<>"), Test::NotEqual}, {QStringLiteral("!="), Test::NotEqual}};
    const auto found = tests.constFind(op.text);
    if (op.kind != Kind::Op || found == tests.constEnd())
        return std::nullopt;
    return found.value();
}

// "5 < X" is "X > 5".
Test mirrored(Test test)
{
    // Equal and NotEqual read the same either way round and come back unchanged.
    switch (test) {
    case Test::Less:
        return Test::Greater;
    case Test::LessOrEqual:
        return Test::GreaterOrEqual;
    case Test::Greater:
        return Test::Less;
    case Test::GreaterOrEqual:
        return Test::LessOrEqual;
    default:
        return test;
    }
}

// The matching parenthesis of each "(" and ")", by position among the significant tokens; -1
// for one without a partner.
QVector<int> parenPartners(const QVector<Token> &tokens, const QVector<int> &sig)
{
    QVector<int> partner(sig.size(), -1);
    QVector<int> open;
    for (int p = 0; p < sig.size(); ++p) {
        const Token &t = tokens.at(sig.at(p));
        if (isPunct(t, '(')) {
            open.append(p);
        } else if (isPunct(t, ')') && !open.isEmpty()) {
            partner[p] = open.last();
            partner[open.takeLast()] = p;
        }
    }
    return partner;
}

// first and last are token indexes, so the span also covers spaces and comments between them;
// translate() writes text in place of the first token and clears the rest.
struct Replacement
{
    int first; // token indexes
    int last;
    QString text;
};

// What the comparisons of a statement turn into: comparisons of a column replaced whole, other
// operands wrapped in qel_date(), and the comparison words whose sides are thereby decided and
// take no collation.
struct ComparisonEdits
{
    QVector<Replacement> replaced; // in the order of the statement
    // By token index; translate() writes the before text ahead of the token's own text and the
    // after text behind it.
    QHash<int, QString> before;    // by token
    QHash<int, QString> after;
    // Token indexes of comparison words whose operands go through qel_date(); translate() adds no
    // COLLATE at them.
    QSet<int> decided;
};

// Scans one statement's significant tokens once, left to right, and records in m_edits how each
// comparison with dates or numbers is to be rewritten, changing no text itself. Positions p and q
// in its methods count significant tokens; replace() and wrap() convert them to token indexes.
class Comparisons
{
public:
    Comparisons(const QString &sql, const QVector<Token> &tokens, const QVector<int> &sig)
        : m_sql(sql)
        , m_tokens(tokens)
        , m_sig(sig)
        , m_n(int(sig.size()))
        , m_partner(parenPartners(tokens, sig))
        , m_caseEnd(m_n, -1)
    {
        // Pairs each CASE with its END by nesting, as parenPartners() pairs parentheses; an
        // unmatched one stays -1 and makes no operand.
        QVector<int> open;
        for (int p = 0; p < m_n; ++p) {
            if (isWord(tok(p), "CASE")) {
                open.append(p);
            } else if (isWord(tok(p), "END") && !open.isEmpty()) {
                m_caseEnd[p] = open.last();
                m_caseEnd[open.takeLast()] = p;
            }
        }
    }

    // The positions returned by comparison(), between() and in() skip only spans with no
    // parentheses or balanced ones, so depth stays right after a jump.
    ComparisonEdits edits()
    {
        const bool isUpdate = m_n > 0 && isWord(tok(0), "UPDATE");
        bool inSetList = false;
        int depth = 0;
        for (int q = 0; q < m_n; ++q) {
            const Token &t = tok(q);
            if (isPunct(t, '('))
                ++depth;
            else if (isPunct(t, ')'))
                --depth;
            // In an UPDATE, each "=" at top level between SET and WHERE or FROM is an assignment,
            // not a comparison.
            if (isUpdate && depth == 0 && t.kind == Kind::Word) {
                if (t.upper == QLatin1String("SET"))
                    inSetList = true;
                else if (t.upper == QLatin1String("WHERE") || t.upper == QLatin1String("FROM"))
                    inSetList = false;
            }
            // Any operator that is not a comparison, '+' or '||' for one, next to a valid date
            // literal is arithmetic on a date and is refused, even inside the SET list. isDate()
            // parses the literal, so an impossible date here raises its own error first.
            if (t.kind == Kind::Op && !testOf(t) && (isDate(q - 1) || isDate(q + 1)))
                refuse(isDate(q - 1) ? q - 1 : q + 1);
            if (inSetList && depth == 0)
                continue; // assignments
            // Each handler answers the position of the last token it dealt with, and the loop goes
            // on after it.
            if (const std::optional<Test> test = testOf(t))
                q = comparison(q, *test);
            else if (isWord(t, "BETWEEN"))
                q = between(q);
            else if (isWord(t, "IN") && q + 1 < m_n && isPunct(tok(q + 1), '('))
                q = in(q);
        }
        return m_edits;
    }

private:
    // An operand whose extent the text makes plain: a column's name (t.TranDate, [Tran Date]),
    // a function call, a value in parentheses, CASE ... END, a string, a parameter or a date.
    struct Operand
    {
        int first = -1; // positions among the significant tokens
        int last = -1;
        // True only for a name or dotted name, the one shape that the range rewrites may put
        // around a bare column.
        bool column = false;
        bool valid() const { return first >= 0; }
    };

    const Token &tok(int p) const { return m_tokens.at(m_sig.at(p)); }

    // Throws QelError, through dateLiteralValue(), for a literal in the date form whose date or
    // time is impossible.
    bool isDate(int p) const
    {
        return p >= 0 && p < m_n && tok(p).kind == Kind::DateLiteral &&
               dateLiteralValue(tok(p).text).isValid();
    }
    bool isFunctionName(int p) const
    {
        return p >= 0 && p < m_n && tok(p).kind == Kind::Word && isName(tok(p));
    }
    bool isSeparator(int p) const
    {
        const Token &t = tok(p);
        return isPunct(t, '(') || isPunct(t, ')') || isPunct(t, ',') || isPunct(t, ';');
    }
    // Whether an operand that begins at p, or one that ends before p, stands alone there.
    bool startsOperand(int p) const
    {
        static const QSet<QString> before = {
            QStringLiteral("WHERE"),  QStringLiteral("AND"),      QStringLiteral("OR"),
            QStringLiteral("NOT"),    QStringLiteral("ON"),       QStringLiteral("WHEN"),
            QStringLiteral("THEN"),   QStringLiteral("ELSE"),     QStringLiteral("HAVING"),
            QStringLiteral("SELECT"), QStringLiteral("DISTINCT"), QStringLiteral("RETURNING"),
            QStringLiteral("BY")};
        // After ')' an operand would be part of something longer, so that separator does not
        // count; after '(', ',', ';' or a listed word it stands alone.
        return p == 0 || (isSeparator(p - 1) && !isPunct(tok(p - 1), ')')) ||
               (tok(p - 1).kind == Kind::Word && before.contains(tok(p - 1).upper));
    }
    bool endsOperand(int p) const
    {
        static const QSet<QString> after = {
            QStringLiteral("AND"),       QStringLiteral("OR"),    QStringLiteral("THEN"),
            QStringLiteral("ELSE"),      QStringLiteral("END"),   QStringLiteral("WHEN"),
            QStringLiteral("ORDER"),     QStringLiteral("GROUP"), QStringLiteral("HAVING"),
            QStringLiteral("LIMIT"),     QStringLiteral("UNION"), QStringLiteral("EXCEPT"),
            QStringLiteral("INTERSECT"), QStringLiteral("FROM"),  QStringLiteral("AS"),
            QStringLiteral("WINDOW"),    QStringLiteral("ASC"),   QStringLiteral("DESC")};
        // Past the last token, at ')', ',', ';' or a listed word the operand has ended; a '('
        // after it would make it a call or part of more.
        return p >= m_n || (isSeparator(p) && !isPunct(tok(p), '(')) ||
               (tok(p).kind == Kind::Word && after.contains(tok(p).upper));
    }

    // Reads backwards from p: "t.TranDate" runs from t to TranDate as a column, "Format(x, 'y')"
    // from Format to ')', and "CASE ... END" from CASE. A number is no operand here;
    // numberEndingAt() reads those.
    Operand operandEndingAt(int p) const
    {
        if (p < 0 || p >= m_n)
            return {};
        const Token &t = tok(p);
        if (isPunct(t, ')')) {
            int first = m_partner.at(p);
            if (first < 0)
                return {};
            if (isFunctionName(first - 1))
                --first;
            return {first, p, false};
        }
        if (isWord(t, "END") && m_caseEnd.at(p) >= 0)
            return {m_caseEnd.at(p), p, false};
        if (isName(t)) {
            int first = p;
            while (first >= 2 && isPunct(tok(first - 1), '.') && isName(tok(first - 2)))
                first -= 2;
            return {first, p, true};
        }
        if (t.kind == Kind::String || t.kind == Kind::Param || isDate(p))
            return {p, p, false};
        return {};
    }

    // Reads forwards from p; a dotted name followed by '(' is a call, not a column, and runs to
    // the call's closing ')'. An unmatched '(' or CASE gives an invalid operand.
    Operand operandStartingAt(int p) const
    {
        if (p < 0 || p >= m_n)
            return {};
        const Token &t = tok(p);
        if (isPunct(t, '('))
            return m_partner.at(p) < 0 ? Operand{} : Operand{p, m_partner.at(p), false};
        if (isWord(t, "CASE"))
            return m_caseEnd.at(p) < 0 ? Operand{} : Operand{p, m_caseEnd.at(p), false};
        if (isName(t)) {
            int last = p;
            while (last + 2 < m_n && isPunct(tok(last + 1), '.') && isName(tok(last + 2)))
                last += 2;
            if (last + 1 < m_n && isPunct(tok(last + 1), '(') && isFunctionName(last))
                return m_partner.at(last + 1) < 0 ? Operand{} : Operand{p, m_partner.at(last + 1), false};
            return {p, last, true};
        }
        if (t.kind == Kind::String || t.kind == Kind::Param || isDate(p))
            return {p, p, false};
        return {};
    }

    // A number, with its sign, that begins or ends at p: its last or first position, or -1.
    bool isSign(int p) const
    {
        return p >= 0 && p < m_n && tok(p).kind == Kind::Op &&
               (tok(p).text == QLatin1String("-") || tok(p).text == QLatin1String("+"));
    }
    int numberStartingAt(int p) const
    {
        if (isSign(p))
            ++p;
        return p < m_n && tok(p).kind == Kind::Number ? p : -1;
    }
    int numberEndingAt(int p) const
    {
        if (p < 0 || p >= m_n || tok(p).kind != Kind::Number)
            return -1;
        // A sign joins the number only where an operand could begin: in "WHERE -5 < X" the minus
        // is the number's, but in "a -5 < X" it is a subtraction, the number is just 5, and it
        // does not stand alone.
        return isSign(p - 1) && startsOperand(p - 1) ? p - 1 : p;
    }

    QString textOf(int first, int last) const
    {
        // Cut from the original statement, so the spaces and comments inside the span come along:
        // a column written "t . x" stays so.
        const qsizetype start = tok(first).start;
        return m_sql.mid(start, tok(last).start + tok(last).text.size() - start);
    }
    // Joins only the significant tokens, so "- 5" is written "-5" and comments between them drop
    // out.
    QString numberText(int first, int last) const
    {
        QString text;
        for (int p = first; p <= last; ++p)
            text += tok(p).text;
        return text;
    }

    void replace(int first, int last, const QString &text)
    {
        // Appended in statement order, since the scan only moves forward; translate() looks each
        // one up by its first token.
        m_edits.replaced.append({m_sig.at(first), m_sig.at(last), text});
    }
    void wrap(const Operand &operand)
    {
        // Marks the operand's first and last tokens, so translate() writes "qel_date(" before the
        // one and ")" after the other while the tokens between keep their own edits.
        m_edits.before[m_sig.at(operand.first)] += QStringLiteral("qel_date(");
        m_edits.after[m_sig.at(operand.last)] += QLatin1Char(')');
    }

    // The first date of the comparison whose word is at p, for a message.
    int firstDateNear(int p) const
    {
        // Looks one step right, then one left, then two each way, so the nearest date wins and the
        // right-hand one on a tie; p itself when there is none.
        for (int d = 1; d < m_n; ++d) {
            if (isDate(p + d))
                return p + d;
            if (isDate(p - d))
                return p - d;
        }
        return p;
    }

    [[noreturn]] void refuse(int literal) const
    {
        // The message quotes up to three significant tokens either side of the literal, cut from
        // the original text.
        const QString where = textOf(std::max(0, literal - 3), std::min(m_n - 1, literal + 3));
        throw QelError(DataErrors::QueryFailed, DataErrors::recordsetSource(),
                       QStringLiteral("The date %1 cannot be compared as it is written in \"%2\": a date "
                                      "is compared here only with a field, a function's result, a value "
                                      "in parentheses, a text or a parameter, and takes no part in "
                                      "arithmetic.")
                           .arg(tok(literal).text, where));
    }

    // "X op value" and "value op X"; answers where the scan goes on.
    int comparison(int q, Test test)
    {
        // With neither side a date literal, numberComparison() may still rewrite; with both,
        // nothing is wrapped and translate() writes each literal as text.
        if (isDate(q - 1) == isDate(q + 1))
            return numberComparison(q, test); // two dates compare as their stored texts do
        if (isDate(q + 1)) {
            const Operand x = operandEndingAt(q - 1);
            // The other side must be an operand standing alone: in "a + X < #1/1/2024#" X does not
            // start one, and the comparison is refused rather than misread.
            if (!x.valid() || !startsOperand(x.first) || !endsOperand(q + 2))
                refuse(q + 1);
            // A column is rewritten whole around its bare name; any other operand is wrapped in
            // qel_date(), and the literal is left for translate() to turn into text.
            if (x.column)
                replace(x.first, q + 1,
                        dateTestText(textOf(x.first, x.last), test, {dateLiteralValue(tok(q + 1).text)}));
            else
                decide(q, q, {x});
            // q + 1 is the date, so the scan resumes after it.
            return q + 1;
        }
        const Operand x = operandStartingAt(q + 1);
        if (!x.valid() || !endsOperand(x.last + 1) || !startsOperand(q - 1))
            refuse(q - 1);
        if (!x.column) {
            decide(q, q, {x});
            return q; // the operand's own comparisons are read on
        }
        // The test is mirrored, "#1/1/2024# < X" being "X > #1/1/2024#", since dateTestText() puts
        // the column on the left.
        replace(q - 1, x.last,
                dateTestText(textOf(x.first, x.last), mirrored(test), {dateLiteralValue(tok(q - 1).text)}));
        return x.last;
    }

    // Rewrites only a bare column against a number, either way round and each alone, such as "X >=
    // 0.5" or "-1 < t.X". Anything else, "X = Y" or "X + 1 = 2", is answered with q and left to
    // translate() and its collation.
    int numberComparison(int q, Test test)
    {
        const Operand x = operandEndingAt(q - 1);
        const int number = numberStartingAt(q + 1);
        if (x.column && startsOperand(x.first) && number >= 0 && endsOperand(number + 1)) {
            replace(x.first, number,
                    numberTestText(textOf(x.first, x.last), test, {numberText(q + 1, number)}));
            return number;
        }
        const int first = numberEndingAt(q - 1);
        const Operand y = operandStartingAt(q + 1);
        if (first >= 0 && startsOperand(first) && y.column && endsOperand(y.last + 1)) {
            replace(first, y.last,
                    numberTestText(textOf(y.first, y.last), mirrored(test), {numberText(first, q - 1)}));
            return y.last;
        }
        return q;
    }

    // Whether a value in parentheses is a number or a sum: Jet would count a date from it in days.
    bool computesNumber(int open, int close) const
    {
        // A call's parentheses, and any call nested inside, are skipped. "(5)" or "(-5)" counts,
        // as does any non-comparison operator among the tokens read, as in "(a + b)"; a CASE or a
        // name is never a number here.
        if (!isPunct(tok(open), '(') || isFunctionName(open - 1))
            return false;
        if (const int number = numberStartingAt(open + 1); number >= 0 && number + 1 == close)
            return true;
        for (int p = open + 1; p < close; ++p) {
            if (isPunct(tok(p), '(') && m_partner.at(p) > p) {
                if (computesNumber(p, m_partner.at(p)))
                    return true;
                p = m_partner.at(p);
            } else if (tok(p).kind == Kind::Op && !testOf(tok(p))) {
                return true;
            }
        }
        return false;
    }

    // The operands of a comparison with dates, other than the dates, are read by qel_date();
    // from the first word of the comparison to the last, none takes a collation.
    void decide(int firstWord, int lastWord, const QList<Operand> &operands)
    {
        // Every operand is checked before any is wrapped. Date literals among the operands are not
        // wrapped, since translate() writes them as text; firstWord to lastWord covers NOT with
        // BETWEEN or IN.
        for (const Operand &operand : operands) {
            if (computesNumber(operand.first, operand.last))
                refuse(firstDateNear(firstWord));
        }
        for (const Operand &operand : operands) {
            if (!isDate(operand.first))
                wrap(operand);
        }
        for (int p = firstWord; p <= lastWord; ++p)
            m_edits.decided.insert(m_sig.at(p));
    }

    // "X [NOT] BETWEEN low AND high"
    int between(int q)
    {
        // Each bound is a number with its sign or an operand, and AND must follow the low bound
        // directly. With a date as either bound, both must be operands and the whole must stand
        // alone, or it is refused; numbers on both sides of a bare column give a number test, and
        // anything else changes nothing.
        const bool negated = q > 0 && isWord(tok(q - 1), "NOT");
        const int word = negated ? q - 1 : q;
        const Operand x = operandEndingAt(word - 1);
        const Test test = negated ? Test::NotBetween : Test::Between;
        const auto valueAt = [&](int p) -> std::pair<Operand, int> { // the operand, or a number's end
            const int number = numberStartingAt(p);
            return {number >= 0 ? Operand{} : operandStartingAt(p), number};
        };
        const auto [low, lowNumber] = valueAt(q + 1);
        // The low bound's last position, whichever kind it is; -1 when it is neither.
        const int lowLast = low.valid() ? low.last : lowNumber;
        const bool hasAnd = lowLast >= 0 && lowLast + 1 < m_n && isWord(tok(lowLast + 1), "AND");
        const auto [high, highNumber] =
            hasAnd ? valueAt(lowLast + 2) : std::pair<Operand, int>{Operand{}, -1};
        const int highLast = high.valid() ? high.last : highNumber;
        const bool alone = x.valid() && startsOperand(x.first) && highLast >= 0 && endsOperand(highLast + 1);

        const bool dates = isDate(q + 1) || (hasAnd && isDate(lowLast + 2));
        if (dates) {
            if (!alone || !low.valid() || !high.valid())
                refuse(isDate(q + 1) ? q + 1 : lowLast + 2);
            // "X BETWEEN #1/1/2024# AND #1/31/2024#" becomes one range test from X through the
            // second date, with lo the text of 1 January and hi that of 1 February.
            if (x.column && isDate(low.first) && isDate(high.first)) {
                replace(x.first, highLast,
                        dateTestText(
                            textOf(x.first, x.last), test,
                            {dateLiteralValue(tok(low.first).text), dateLiteralValue(tok(high.first).text)}));
                return highLast;
            }
            // The words from NOT, or from BETWEEN, to BETWEEN are marked; the AND between the
            // bounds is no comparison word.
            decide(word, q, {x, low, high});
            return q;
        }
        if (alone && x.column && lowNumber >= 0 && highNumber >= 0) {
            replace(x.first, highLast,
                    numberTestText(textOf(x.first, x.last), test,
                                   {numberText(q + 1, lowNumber), numberText(lowLast + 2, highNumber)}));
            return highLast;
        }
        return q;
    }

    // "X [NOT] IN (value, ...)"
    int in(int q)
    {
        // The list must be closed, non-empty and no subquery. Its values are read one by one
        // between commas, and plain stays true only while each value ends at a comma or the
        // closing ')'.
        const bool negated = q > 0 && isWord(tok(q - 1), "NOT");
        const int word = negated ? q - 1 : q;
        const int close = m_partner.at(q + 1);
        if (close < 0 || close == q + 2 || isWord(tok(q + 2), "SELECT"))
            return q;
        int firstDate = -1;
        for (int p = q + 2; p < close && firstDate < 0; ++p) {
            if (isPunct(tok(p), '(') && m_partner.at(p) > p)
                p = m_partner.at(p); // a date inside is not one of the values
            else if (isDate(p))
                firstDate = p;
        }
        // The values: each a number, a date or another operand, alone between its commas.
        QList<Operand> values;
        QStringList numbers;
        bool plain = true;
        for (int p = q + 2; p < close && plain;) {
            const int number = numberStartingAt(p);
            const Operand value = number >= 0 ? Operand{} : operandStartingAt(p);
            const int last = value.valid() ? value.last : number;
            plain = last >= 0 && (last + 1 == close || isPunct(tok(last + 1), ','));
            if (value.valid())
                values.append(value);
            else if (number >= 0)
                numbers.append(numberText(p, number));
            // last + 2 steps over the comma; when last is -1, plain is already false and the loop
            // stops.
            p = last + 2;
        }
        const Operand x = operandEndingAt(word - 1);
        const bool alone = plain && x.valid() && startsOperand(x.first) && endsOperand(close + 1);
        const Test test = negated ? Test::NotIn : Test::In;
        if (firstDate >= 0) {
            // A list with dates may not also hold numbers, and the comparison must stand alone.
            if (!alone || !numbers.isEmpty())
                refuse(firstDate);
            QList<QDateTime> points;
            for (const Operand &value : std::as_const(values)) {
                if (isDate(value.first))
                    points.append(dateLiteralValue(tok(value.first).text));
            }
            // Only when every value is a date and x is a column is the range rewrite possible;
            // otherwise x joins the values and every operand that is not a date is wrapped.
            if (x.column && points.size() == values.size()) {
                replace(x.first, close, dateTestText(textOf(x.first, x.last), test, points));
                return close;
            }
            values.append(x);
            decide(word, q, values);
            return q;
        }
        // Numbers only, each alone, with a bare column: one number test over the whole list, as in
        // "X IN (1, 2)".
        if (alone && x.column && values.isEmpty()) {
            replace(x.first, close, numberTestText(textOf(x.first, x.last), test, numbers));
            return close;
        }
        return q;
    }

    // References to the caller's data: a Comparisons must not outlive the statement, tokens or
    // positions it was built from.
    const QString &m_sql;
    const QVector<Token> &m_tokens;
    const QVector<int> &m_sig;
    const int m_n;
    // By significant position, as parenPartners() gives it.
    const QVector<int> m_partner;
    QVector<int> m_caseEnd; // the matching CASE or END
    ComparisonEdits m_edits;
};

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
    // Set by a second top-level SELECT or by UNION, INTERSECT or EXCEPT.
    bool isCompound = false;
};

// Depth is recorded after a ')' lowers it and before a '(' raises it, so both parentheses of a
// pair get the depth outside them and no token inside a subquery is at 0. DISTINCT counts only
// before the top-level FROM, GROUP anywhere at the top level.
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

// hasSubquery is set when a table position holds something in parentheses.
struct FromClause
{
    QList<TableRef> tables;
    bool hasSubquery = false;
};

// Walks from after the top-level FROM until a clause word, a ';' or a stray ')' that takes depth
// below zero. expectTable is set at the start and after each ',' or JOIN, and the next token is
// then a table, a subquery or something skipped. "FROM s.a AS x LEFT JOIN b ON x.k = b.k" gives a
// with alias x, then b.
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
                // Skips the subquery's tokens, all deeper than its '('; the ')' has the outer
                // depth and is stepped over next.
                while (p < n && shape.depth.at(p) > depth)
                    ++p;
                ++p; // the closing parenthesis
            } else if (isName(t)) {
                TableRef ref{unquote(t), QString()};
                ++p;
                // For schema.table only the last name is kept.
                while (p + 1 < n && isPunct(tok(p), '.') && isName(tok(p + 1))) {
                    ref.name = unquote(tok(p + 1)); // schema.table: the table counts
                    p += 2;
                }
                if (p < n && isWord(tok(p), "AS"))
                    ++p;
                // A name after the table is its alias unless it is a join word or a clause word;
                // keywords such as ON are never names.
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

// Rebuilds the statement token by token: text[i] replaces a token's own text and suffix[i] follows
// it, so no edit shifts another token's place. plainParameters gives, in order, whether each '?'
// is bound to a value that isPlainLiteralOperand() treats as plain; a parameter beyond the list
// counts as not plain.
QString translate(const QString &sql, const QList<bool> &plainParameters)
{
    const QVector<Token> tokens = tokenize(sql);
    const QVector<int> sig = significantIndexes(tokens);
    QHash<int, bool> plainParameterAt; // by token
    // The n-th '?' of the statement takes the n-th flag.
    for (qsizetype p = 0, n = 0; p < sig.size() && n < plainParameters.size(); ++p) {
        if (tokens.at(sig.at(p)).kind == Kind::Param)
            plainParameterAt.insert(sig.at(p), plainParameters.at(n++));
    }
    QVector<QString> text(tokens.size());
    QVector<QString> suffix(tokens.size());
    for (int i = 0; i < tokens.size(); ++i)
        text[i] = tokens.at(i).text;

    // A statement beginning with one of these words gets no collation and no comparison rewrites;
    // date literals, True, False and the function words are still translated.
    static const QSet<QString> noCollation = {
        QStringLiteral("CREATE"), QStringLiteral("ALTER"),   QStringLiteral("DROP"),
        QStringLiteral("PRAGMA"), QStringLiteral("VACUUM"),  QStringLiteral("ATTACH"),
        QStringLiteral("DETACH"), QStringLiteral("REINDEX"), QStringLiteral("ANALYZE")};
    const QString first = sig.isEmpty() ? QString() : tokens.at(sig.first()).upper;
    const bool collate = !noCollation.contains(first);
    const bool isUpdate = first == QLatin1String("UPDATE");

    const ComparisonEdits edits = collate ? Comparisons(sql, tokens, sig).edits() : ComparisonEdits();
    const QVector<Replacement> &rewrites = edits.replaced;
    QHash<int, qsizetype> rewriteAt; // by its first token
    for (qsizetype r = 0; r < rewrites.size(); ++r)
        rewriteAt.insert(rewrites.at(r).first, r);
    const QVector<int> partner = parenPartners(tokens, sig);

    int depth = 0;
    bool inSetList = false;
    QVector<TermList> lists;
    for (int p = 0; p < sig.size(); ++p) {
        const int i = sig.at(p);
        const Token &t = tokens.at(i);
        if (const auto r = rewriteAt.constFind(i); r != rewriteAt.constEnd()) {
            // One operand from here on: its own parentheses are balanced.
            const Replacement &rewrite = rewrites.at(r.value());
            text[i] = rewrite.text;
            for (int k = i + 1; k <= rewrite.last; ++k)
                text[k].clear();
            // A rewritten comparison inside an ORDER BY or GROUP BY term counts as part of that
            // term, which now ends at the rewrite's last token.
            if (!lists.isEmpty()) {
                TermList &list = lists.last();
                if (list.firstToken < 0)
                    list.firstToken = i;
                list.beforeLast = list.lastToken;
                list.lastToken = rewrite.last;
            }
            // Skips the significant positions the rewrite covers; their parentheses are balanced,
            // so depth needs no change.
            while (p + 1 < sig.size() && sig.at(p + 1) <= rewrite.last)
                ++p;
            continue;
        }
        // Date literals not taken by a rewrite become quoted text here, where an impossible one
        // raises QelError; True and False become 1 and 0. Each function word is translated only
        // when a matched '(' follows it, so a column named Sum or Nz keeps its name.
        if (t.kind == Kind::DateLiteral)
            text[i] = translateDateLiteral(t.text);
        else if (isWord(t, "TRUE"))
            text[i] = QStringLiteral("1");
        else if (isWord(t, "FALSE"))
            text[i] = QStringLiteral("0");
        else if (p + 1 < sig.size() && partner.at(p + 1) > p && isWord(t, "ISNULL")) {
            // Jet's IsNull(x); SQLite knows only the operator.
            text[i] = QStringLiteral("(");
            // With the word already turned into "(", IsNull(x) comes out as "((x) IS NULL)".
            suffix[sig.at(partner.at(p + 1))] += QStringLiteral(" IS NULL)");
        } else if (p + 1 < sig.size() && partner.at(p + 1) > p && isWord(t, "ISDATE")) {
            // Jet's IsDate(x): a date, or a text that the program reads as one.
            text[i] = QStringLiteral("qel_isdate");
        } else if (p + 1 < sig.size() && partner.at(p + 1) > p && isWord(t, "NZ")) {
            // Nz(x, y) becomes ifnull(x, y).
            text[i] = QStringLiteral("ifnull");
        } else if (p + 1 < sig.size() && partner.at(p + 1) > p && isWord(t, "SUM")) {
            // Amounts add up as decimals, as Jet's Currency does (see JetFunctions).
            text[i] = QStringLiteral("qel_sum");
        }

        // A ')' first closes every term list opened inside these parentheses, such as a subquery's
        // ORDER BY, before depth drops to the outer level.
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
            // Tokens deeper than the list's level, such as a call's arguments, belong to the
            // current term and never end it.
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
        // Checked after the list handling, so "GROUP BY a ORDER BY b" ends the GROUP BY list at
        // ORDER before the ORDER BY list opens; BY is skipped and joins no term.
        if (collate && (isWord(t, "ORDER") || isWord(t, "GROUP")) && p + 1 < sig.size() &&
            isWord(tokens.at(sig.at(p + 1)), "BY")) {
            lists.append(TermList{depth, isWord(t, "GROUP")});
            ++p; // BY
            continue;
        }

        // Between SET and WHERE, FROM or RETURNING at top level, a "=" assigns and gets no
        // COLLATE.
        if (isUpdate && depth == 0) {
            if (isWord(t, "SET"))
                inSetList = true;
            else if (isWord(t, "WHERE") || isWord(t, "FROM") || isWord(t, "RETURNING"))
                inSetList = false;
        }

        // The COLLATE goes after the left operand's last token, so "Name = ?" becomes "Name
        // COLLATE NOCASE = ?"; an explicit COLLATE on an operand sets the comparison's collation
        // in SQLite. For NOT IN the suffix is added at NOT; at IN the token before is NOT, which
        // ends no operand, so no second suffix follows.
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
            // Skipped for comparisons that go through qel_date() and for a right side that is a
            // plain literal.
            if (comparison && !edits.decided.contains(i) &&
                endsOperand(tokens, sig.at(p - 1), p >= 2 ? sig.at(p - 2) : -1) &&
                !isPlainLiteralOperand(tokens, sig, operandAt, plainParameterAt)) {
                suffix[sig.at(p - 1)] += kCollate;
            }
        }

        if (isPunct(t, '('))
            ++depth;
    }
    // Lists still open at the end, such as a statement's closing ORDER BY, get their last term's
    // collation here.
    while (!lists.isEmpty()) {
        endTerm(lists.last(), tokens, suffix);
        lists.removeLast();
    }

    QString out;
    out.reserve(sql.size() + 64);
    // Each token's parts go out in a fixed order: the opening of qel_date(, the token's text, the
    // closing ')', then any suffix, so a COLLATE follows a whole wrapped operand.
    for (int i = 0; i < tokens.size(); ++i) {
        out += edits.before.value(i);
        out += text.at(i);
        out += edits.after.value(i);
        out += suffix.at(i);
    }
    return out;
}

QList<TableRef> fromTables(const QString &sql)
{
    // Empty unless the statement begins with SELECT and has a top-level FROM.
    return readFrom(shapeOf(sql)).tables;
}

QList<SelectItem> selectItems(const QString &sql)
{
    // Splits the top-level select list at commas outside parentheses and reads each item's shape
    // after dropping its alias: "*", "t.*", a column, a qualified column, or Sum, Min, Max, First
    // or Last of one. Any other item is still listed with the fields it could set, and an empty
    // item between two commas also adds one.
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
        // In "t.col" the last name follows a '.', so it is not taken for an alias; a lone name is
        // never stripped.
        QVector<int> e = item;
        // Leave out the alias: "expr AS name" or "expr name".
        if (e.size() >= 3 && isWord(tok(e.at(e.size() - 2)), "AS"))
            e.resize(e.size() - 2);
        else if (e.size() >= 2 && isName(tok(e.last())) && !isPunct(tok(e.at(e.size() - 2)), '.'))
            e.resize(e.size() - 1);
        SelectItem si;
        // Tests the k-th token of the item, and is false past its end.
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
                   // qel_sum is Sum as translate() writes it.
                   QSet<QString>{QStringLiteral("SUM"), QStringLiteral("QEL_SUM"), QStringLiteral("MIN"),
                                 QStringLiteral("MAX"), QStringLiteral("FIRST"), QStringLiteral("LAST")}
                       .contains(tok(e.at(0)).upper) &&
                   isPunct(tok(e.at(1)), '(') && isPunct(tok(e.last()), ')')) {
            // Marked as an aggregate whatever its argument; the column is filled only for "(col)"
            // or "(t.col)".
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
    // The offset in sql of the top-level FROM, where the select list ends; -1 when the statement
    // is not a SELECT with one.
    const SelectShape shape = shapeOf(sql);
    if (shape.selectAt < 0 || shape.fromAt < 0)
        return -1;
    return shape.tokens.at(shape.sig.at(shape.fromAt)).start;
}

bool isSingleTableSelect(const QString &sql)
{
    // Needs a SELECT from exactly one named table, with no DISTINCT, GROUP BY, compound or
    // subquery; a join or a comma list gives more than one table.
    const SelectShape shape = shapeOf(sql);
    if (shape.selectAt < 0 || shape.fromAt < 0 || shape.hasDistinct || shape.hasGroupBy || shape.isCompound)
        return false;
    const FromClause from = readFrom(shape);
    return from.tables.size() == 1 && !from.hasSubquery;
}

QString quoteName(const QString &name)
{
    // Doubles each '"' inside, so a"b becomes "a""b", which unquote() reads back.
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QStringList names(const QString &sql)
{
    // Every word and quoted name, keywords included, unquoted and in order of appearance; strings,
    // numbers, date literals and comments are left out.
    QStringList found;
    for (const Token &t : tokenize(sql)) {
        if (t.kind == Kind::Word || t.kind == Kind::QuotedName)
            found.append(unquote(t));
    }
    return found;
}

QList<ValueComparison> valueComparisons(const QString &sql)
{
    // Finds each "name = value" or "value = name", where value is a parameter, number or string
    // and name may be qualified, that stands alone: an operator, '.' or '(' just before it or just
    // after it leaves it out, as in "a + x = 1" or "x = 1 + a". A COLLATE NOCASE right after
    // either operand, as translate() writes it, marks the comparison caseless.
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
        // left >= 2 leaves room for an operand ahead of COLLATE NOCASE.
        if (left >= 2 && isCollateNocase(left - 1)) {
            c.caseless = true;
            left -= 2;
        }
        int right = eq + 1; // the right operand's first token
        if (isName(tok(left)) && isValue(right)) {
            c.column = unquote(tok(left));
            // On the left the qualifier lies two tokens back; left moves to it so that the joins()
            // test looks before the whole name.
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
        // NULL is a word that isName() accepts, so "NULL = 1" is left out here.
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

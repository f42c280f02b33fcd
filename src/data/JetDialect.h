#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The query texts of this program are written for the Access (Jet) engine; its files are SQLite
// here. translate() rewrites a statement so that SQLite means by it what Jet would:
// - "#mm/dd/yy#" and "#mm/dd/yyyy#" (optionally with " hh:mm[:ss]") name points in time;
//   a two-digit year is read as expandTwoDigitYear (Formats.h) reads it. Compared with an operand
//   (a column, a function call, a value in parentheses, CASE ... END, a string or a parameter) by
//   = <> < <= > >=, BETWEEN or IN, the operand passes by the point in time it names, whichever
//   form it holds: every text that the program reads as a date (Value::toDateTime), stored forms
//   and day-first texts alike; a number or a text that is no date never passes, and an index on
//   a compared column still serves its rows in a stored form. Elsewhere a literal becomes the
//   stored date text 'yyyy-mm-dd[ hh:mm:ss]'. A literal compared with anything else, or in
//   arithmetic ("D + 1 <= #01/01/24#"), raises QelError rather than compare a number with a text;
//   so does an impossible one ("#02/30/24#");
// - a column compared with numbers (= <> < <= > >=, BETWEEN, IN) compares as numbers also where
//   it holds a text that reads as one ("0.00"); an index on it still serves its numbers;
// - the words True and False become 1 and 0; Jet's IsNull(x) and Nz(x, y) become SQLite's, and
//   IsDate(x) becomes qel_isdate(x);
//   Sum(x) becomes qel_sum(x), which adds the values as decimals (JetFunctions);
// - text compares and sorts without regard to letter case: COLLATE NOCASE goes on the left
//   operand of every comparison (=, <>, !=, <, <=, >, >=, IN, BETWEEN) and on every ORDER BY and
//   GROUP BY term. A comparison with a number, a date or True/False is left alone, so that an
//   index still serves it; so is one with a "?" whose value will be one of those: give one flag
//   per "?" in plainParameters, in the order they stand.
// Nothing inside string literals, quoted names or comments is touched. The functions that the
// result calls are those of JetFunctions, which every connection of Connection has.
namespace JetDialect {

QString translate(const QString &sql, const QList<bool> &plainParameters = {});

struct TableRef
{
    QString name;
    QString alias; // empty when none
};

// The tables named in the top-level FROM clause of a SELECT, in order. A sub-query in the FROM
// clause gives no entry.
QList<TableRef> fromTables(const QString &sql);

// One item of a SELECT's column list, as far as it can be told from the text.
struct SelectItem
{
    enum class What { Column, AllColumns, Expression };
    What what = What::Expression;
    QString qualifier; // "t" of "t.col", "t.*" or "Sum(t.col)"
    QString column;    // the column that a plain or Sum/Min/Max/First/Last item reads
    bool aggregate = false;
};

// The items of the top-level SELECT list; empty when the text is no SELECT.
QList<SelectItem> selectItems(const QString &sql);

// Where the top-level SELECT list ends (the position of its FROM), or -1. Used to add a column
// to an updatable recordset's query.
qsizetype selectListEnd(const QString &sql);

// True when the SELECT reads one table's rows one for one: one table, no GROUP BY, DISTINCT or
// compound part. Only such a query can be updated through its rows.
bool isSingleTableSelect(const QString &sql);

// A name as SQLite quotes it.
QString quoteName(const QString &name);

// Every word and quoted name of a statement (unquoted), outside literals and comments: among
// them, the tables it reads.
QStringList names(const QString &sql);

// A column compared by "=" with one value: a "?", a number or a string ("t.c = ?", "? = c",
// "c COLLATE NOCASE = 'x'"), anywhere in a (translated) statement.
struct ValueComparison
{
    QString qualifier; // empty when the column stands alone
    QString column;
    bool caseless = false; // compared COLLATE NOCASE
};
QList<ValueComparison> valueComparisons(const QString &sql);

} // namespace JetDialect

/*
 * Date conversions shared by the date boxes, the default period and the SQL literals, and the
 * rules for which transactions count as contributions. The date helpers turn box text into a QDate
 * and a QDate into box or query text. holdsUndatedTransactions asks both transaction tables once
 * whether any date field holds a non-date, so that per-member checks run only when one exists.
 */
#include "returns/annual/AnnualReturnRules.h"

#include "data/Formats.h"
#include "data/QelError.h"
#include "data/Recordset.h"

#include <QRegularExpression>

namespace AnnualReturnRules {

QDate boxDate(const QString &shown)
{
    // Each part must be exactly two digits, so a box with "_" still in it gives an invalid date
    // before any parsing.
    static const QRegularExpression form(QStringLiteral("^[0-9]{2}/[0-9]{2}/[0-9]{2}$"));
    if (!form.match(shown).hasMatch())
        return QDate();
    return parseDayFirstDate(shown);
}

QString boxText(const QDate &date)
{
    return formatDdMmYy(date);
}

QString sqlDate(const QDate &date)
{
    // Month first between "#" marks, e.g. 5 April 2024 gives "#04/05/24#".
    return QLatin1Char('#') + formatMmDdYy(date) + QLatin1Char('#');
}

QDate startDefault(const QDate &today)
{
    // Only the year of today is used: any day in 2025 gives 6 April 2024.
    return QDate(today.year() - 1, 4, 6);
}

QDate endDefault(const QDate &start, const QDate &today)
{
    const QDate from = start.isValid() ? start : startDefault(today);
    // Start 6 April 2024 gives 6 April 2025 less one day, 5 April 2025.
    return from.addYears(1).addDays(-1);
}

bool excludesNarrative(const Value &narrative)
{
    if (narrative.isNull())
        return false;
    const QString upper = narrative.toText().toUpper();
    // A word anywhere in the narrative excludes it, so "DIVIDEND" matches "DIV".
    for (const char *word : {"VOU", "ENDOW", "DIV", "INTEREST"}) {
        if (upper.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

ExactAmount contribution(const Value &tranValue, const Value &narrative)
{
    if (excludesNarrative(narrative))
        return ExactAmount();
    // A value that is no number adds zero instead of raising.
    return tranValue.toAmount().value_or(ExactAmount()).toPence();
}

bool holdsUndatedTransactions(Connection &cn)
{
    const QString any = QStringLiteral(
        "Select TranDate from MemberAllTrans where TranDate Is Not Null and Not IsDate(TranDate) ;");
    // The first table with such a row answers true, and the second is then not asked.
    for (const QString &sql : {any, secondTableQuery(any)}) {
        Recordset rows;
        try {
            rows.open(sql, cn, Recordset::CursorType::ForwardOnly, Recordset::LockType::ReadOnly);
        } catch (const QelError &e) {
            // The number and source are kept, and only the query text is added to the description.
            throw QelError(e.number(), e.source(),
                           QStringLiteral("%1 (in the query \"%2\")").arg(e.description(), sql));
        }
        if (!rows.eof())
            return true;
    }
    return false;
}

QString undatedRefusal(const Value &tranDate)
{
    return QStringLiteral("the date \"%1\" of a transaction is no date, so the transaction would be left "
                          "out of the figures")
        .arg(tranDate.toText());
}

QString secondTableQuery(const QString &firstTableQuery)
{
    QString text = firstTableQuery;
    // Case sensitive, so "MemberAllTrans" becomes "MemberTrans"; any other "AllT" in the text
    // changes too.
    return text.replace(QStringLiteral("AllT"), QStringLiteral("T"), Qt::CaseSensitive);
}

} // namespace AnnualReturnRules

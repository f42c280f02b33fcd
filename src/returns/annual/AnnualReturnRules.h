#pragma once

#include "data/Value.h"

#include <QDate>
#include <QString>
#include <cstdint>

class Connection;

// The rules that both editions' returns and the annual return window share.
namespace AnnualReturnRules {

// The date a date box shows ("dd/mm/yy", with "_" in positions not typed), or an invalid date
// when the text does not read as one. The year is read as expandTwoDigitYear reads it.
QDate boxDate(const QString &shown);
// A date as the boxes show it, "dd/mm/yy".
QString boxText(const QDate &date);
// A date as the queries write it: "#mm/dd/yy#".
QString sqlDate(const QDate &date);

// The start of the tax year that ends on 5 April of today's year: 6 April a year earlier.
QDate startDefault(const QDate &today);
// One year less one day after the start (29 February gives 27 February of the next year). With
// no valid start, the end of the tax year that startDefault(today) begins.
QDate endDefault(const QDate &start, const QDate &today);

// A narrative that marks money that is not a contribution: vouchers, endowments, dividends and
// interest, in any letter case. A Null narrative excludes nothing.
bool excludesNarrative(const Value &narrative);
// What one transaction adds to the contributions: its amount rounded once to pence from the
// stored value, or 0 when its narrative excludes it or it is no number.
ExactAmount contribution(const Value &tranValue, const Value &narrative);

// Whether either transaction table on cn holds a transaction whose date is no date, whoever's
// it is: rare, so that a member's own are looked for only where a table holds one. A failure
// raises QelError naming the query.
bool holdsUndatedTransactions(Connection &cn);
// Why a member's return cannot be written when one of their transactions has a date that is no
// date: it would be counted in neither the balance nor the contributions.
QString undatedRefusal(const Value &tranDate);

// The second transaction table's query, made from the first's: every "AllT" becomes "T".
QString secondTableQuery(const QString &firstTableQuery);

} // namespace AnnualReturnRules

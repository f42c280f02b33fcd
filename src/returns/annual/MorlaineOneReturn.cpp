#include "returns/annual/MorlaineOneReturn.h"

#include "data/Connection.h"
#include "data/QelError.h"
#include "data/ReadSnapshot.h"
#include "data/Recordset.h"
#include "returns/annual/AnnualReturnFile.h"
#include "returns/annual/AnnualReturnRules.h"

#include <cstdint>
#include <optional>

namespace {

using AnnualReturnRules::sqlDate;

// Runs one query, or the same query again with a new member number; a failure names the query,
// so that the user sees which table or column is missing, and the member whose rows it read.
Recordset &runQuery(Recordset &rs, const QString &sql, Connection &cn, const QVariantList &parameters = {})
{
    try {
        if (rs.isOpen())
            rs.requery(parameters);
        else
            rs.open(sql, cn, Recordset::CursorType::ForwardOnly, Recordset::LockType::ReadOnly, parameters);
    } catch (const QelError &e) {
        const QString member =
            parameters.isEmpty() ? QString()
                                 : QStringLiteral(", for member %1").arg(parameters.constFirst().toString());
        throw QelError(e.number(), e.source(),
                       QStringLiteral("%1 (in the query \"%2\"%3)").arg(e.description(), sql, member));
    }
    return rs;
}

// The member number a value holds: a whole number, or a text or binary number that reads as one.
std::optional<qlonglong> wholeNumber(const Value &value)
{
    if (value.kind() == Value::Kind::Integer)
        return qlonglong(value.toInteger());
    if (value.kind() != Value::Kind::Decimal && value.kind() != Value::Kind::Text)
        return std::nullopt;
    const std::optional<ExactAmount> exact = value.toAmount();
    return exact ? exact->toWhole() : std::nullopt;
}

} // namespace

QString MorlaineOneReturn::memberQuery(int account)
{
    return QStringLiteral("Select * from MemberBals where S%1Bal > 0 ;").arg(account);
}

QString MorlaineOneReturn::balanceQuery(int account, const QDate &end)
{
    return QStringLiteral("Select sum(Tranvalue1) as CurrBal from MemberAllTrans where Account = %1 and "
                          "MemberNo = ? and TranDate <= %2 ;")
        .arg(account)
        .arg(sqlDate(end));
}

QString MorlaineOneReturn::contributionsQuery(int account, const QDate &start, const QDate &end)
{
    return QStringLiteral("Select * from MemberAllTrans where MemberNo = ? and Account = %1 and TranDate >= "
                          "%2 and TranDate <= %3 AND TranValue1 > 0 ;")
        .arg(account)
        .arg(sqlDate(start), sqlDate(end));
}

QString MorlaineOneReturn::undatedQuery(int account)
{
    return QStringLiteral(
               "Select TranDate from MemberAllTrans where Account = %1 and MemberNo = ? and TranDate "
               "Is Not Null and Not IsDate(TranDate) ;")
        .arg(account);
}

QString MorlaineOneReturn::niQuery()
{
    return QStringLiteral("Select DOB, NINumber from MemberMain where MemberNo = ? ;");
}

int MorlaineOneReturn::monthsFrom(const QDate &dateOfBirth, const QDate &end)
{
    return 12 * (end.year() - dateOfBirth.year()) + end.month() - dateOfBirth.month();
}

MorlaineOneReturn::MorlaineOneReturn(Connection &cnMain)
    : m_cnMain(cnMain)
{
}

void MorlaineOneReturn::run(const QDate &start, const QDate &end, int account, const QString &path,
                            const std::function<void()> &membersRead, const std::function<void()> &memberDone)
{
    AnnualReturnFile file(path);
    file.create();

    // One state of the database for the whole run, and one read lock instead of one per query.
    const ReadSnapshot snapshot(m_cnMain);

    Recordset members;
    runQuery(members, memberQuery(account), m_cnMain);
    if (membersRead)
        membersRead();

    if (members.eof()) {
        file.writeHeader(end);
        file.writeNilReturn();
        file.commit();
        return;
    }

    // One recordset for each query, each run again for every member.
    struct Query
    {
        QString sql;
        Recordset rs;
    };
    Query balance[2];
    balance[0].sql = balanceQuery(account, end);
    balance[1].sql = AnnualReturnRules::secondTableQuery(balance[0].sql);
    Query contributionRows[2];
    contributionRows[0].sql = contributionsQuery(account, start, end);
    contributionRows[1].sql = AnnualReturnRules::secondTableQuery(contributionRows[0].sql);
    Query member;
    member.sql = niQuery();
    // A date that is no date is rare: each member's transactions are looked through for one only
    // where a table holds one at all, which is asked once a member gets a line.
    std::optional<bool> undatedRows;
    Query undated[2];
    undated[0].sql = undatedQuery(account);
    undated[1].sql = AnnualReturnRules::secondTableQuery(undated[0].sql);

    file.writeHeader(end);
    for (; !members.eof(); members.moveNext()) {
        const Value memberNo = members.field(QStringLiteral("Memberno"));
        // A member number that is no whole number matches no transaction and no member, so the
        // member gets no line.
        const std::optional<qlonglong> number = wholeNumber(memberNo);
        if (!number)
            continue;
        const QVariantList m{*number};

        ExactAmount balanceTotal;
        for (Query &sum : balance) {
            runQuery(sum.rs, sum.sql, m_cnMain, m);
            const Value currBal = sum.rs.eof() ? Value() : sum.rs.field(QStringLiteral("CurrBal"));
            if (!currBal.isNull())
                balanceTotal += currBal.toAmount().value_or(ExactAmount());
        }

        ExactAmount contributions;
        for (Query &rows : contributionRows) {
            runQuery(rows.rs, rows.sql, m_cnMain, m);
            for (; !rows.rs.eof(); rows.rs.moveNext()) {
                contributions += AnnualReturnRules::contribution(rows.rs.field(QStringLiteral("Tranvalue1")),
                                                                 rows.rs.field(QStringLiteral("Narrative")));
            }
        }

        QString niNumber;
        runQuery(member.rs, member.sql, m_cnMain, m);
        if (!member.rs.eof()) {
            niNumber = AnnualReturnFile::niField(member.rs.field(QStringLiteral("NINumber")).toText());
            const QDate dob = member.rs.field(QStringLiteral("DOB")).toDate();
            if (dob.isValid() && monthsFrom(dob, end) > kMaximumMonths)
                niNumber.clear();
        }
        if (!AnnualReturnFile::isBlankNi(AnnualReturnFile::niField(niNumber))) {
            // A transaction whose date is no date is in neither figure: the line would be wrong.
            if (!undatedRows)
                undatedRows = AnnualReturnRules::holdsUndatedTransactions(m_cnMain);
            for (Query &rows : undated) {
                if (*undatedRows && !runQuery(rows.rs, rows.sql, m_cnMain, m).eof())
                    file.refuse(QString::number(*number),
                                AnnualReturnRules::undatedRefusal(rows.rs.field(QStringLiteral("TranDate"))));
            }
            file.writeAccount(QString::number(*number), niNumber, balanceTotal, contributions);
        }
        if (memberDone)
            memberDone();
    }
    file.commit();
}

#include "returns/annual/MorlaineOneReturn.h"

#include "data/Connection.h"
#include "data/QelError.h"
#include "data/Recordset.h"
#include "returns/annual/AnnualReturnFile.h"
#include "returns/annual/AnnualReturnRules.h"

#include <cstdint>

namespace {

using AnnualReturnRules::sqlDate;

// Runs one query; a failure names the query, so that the user sees which table or column is
// missing.
void openQuery(Recordset &rs, const QString &sql, Connection &cn, const QVariantList &parameters = {})
{
    try {
        rs.open(sql, cn, Recordset::CursorType::ForwardOnly, Recordset::LockType::ReadOnly, parameters);
    } catch (const QelError &e) {
        throw QelError(e.number(), e.source(),
                       QStringLiteral("%1 (in the query \"%2\")").arg(e.description(), sql));
    }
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
                            const std::function<void()> &membersRead)
{
    AnnualReturnFile file(path);
    file.create();

    Recordset members;
    openQuery(members, memberQuery(account), m_cnMain);
    if (membersRead)
        membersRead();

    if (members.eof()) {
        file.writeHeader(end);
        file.writeNilReturn();
        file.commit();
        return;
    }

    const QString balance1 = balanceQuery(account, end);
    const QString balance2 = AnnualReturnRules::secondTableQuery(balance1);
    const QString contributions1 = contributionsQuery(account, start, end);
    const QString contributions2 = AnnualReturnRules::secondTableQuery(contributions1);
    const QString ni = niQuery();

    file.writeHeader(end);
    Recordset sum;
    Recordset rows;
    Recordset member;
    for (; !members.eof(); members.moveNext()) {
        const Value memberNo = members.field(QStringLiteral("Memberno"));
        // A member number that is no number matches no transaction and no member.
        const QVariantList m{memberNo.isNull() ? QVariant() : QVariant(qlonglong(memberNo.toInteger()))};

        std::int64_t balanceTotal = 0;
        for (const QString *query : {&balance1, &balance2}) {
            openQuery(sum, *query, m_cnMain, m);
            const Value currBal = sum.eof() ? Value() : sum.field(QStringLiteral("CurrBal"));
            if (!currBal.isNull())
                balanceTotal += currBal.toTenThousandths();
        }

        std::int64_t contributions = 0;
        for (const QString *query : {&contributions1, &contributions2}) {
            openQuery(rows, *query, m_cnMain, m);
            for (; !rows.eof(); rows.moveNext()) {
                contributions += AnnualReturnRules::contribution(rows.field(QStringLiteral("Tranvalue1")),
                                                                 rows.field(QStringLiteral("Narrative")));
            }
        }

        QString niNumber;
        openQuery(member, ni, m_cnMain, m);
        if (!member.eof()) {
            niNumber = AnnualReturnFile::niField(member.field(QStringLiteral("NINumber")).toText());
            const QDate dob = AnnualReturnRules::dateOf(member.field(QStringLiteral("DOB")));
            if (dob.isValid() && monthsFrom(dob, end) > kMaximumMonths)
                niNumber.clear();
        }
        if (!AnnualReturnFile::isBlankNi(AnnualReturnFile::niField(niNumber)))
            file.writeAccount(niNumber, balanceTotal, contributions);
    }
    file.commit();
}

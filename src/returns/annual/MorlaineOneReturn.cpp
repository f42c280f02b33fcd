#include "returns/annual/MorlaineOneReturn.h"

#include "data/Connection.h"
#include "data/Formats.h"
#include "data/Recordset.h"
#include "data/StoredForm.h"
#include "returns/annual/AnnualReturnFile.h"
#include "returns/annual/AnnualReturnRules.h"

#include <cstdint>

namespace {

using AnnualReturnRules::sqlDate;

// A date of birth as the credit union's system may hold it: a date, or a text in the stored
// form or day first. Anything else is no date, and the member then has no age limit.
QDate dateOf(const Value &value)
{
    switch (value.kind()) {
    case Value::Kind::Date:
        return value.toDate();
    case Value::Kind::Text: {
        const QString text = value.toText().trimmed();
        const QDateTime stored = StoredForm::parseDateText(text);
        return stored.isValid() ? stored.date() : parseDayFirstDate(text);
    }
    default:
        return QDate();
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
    using RS = Recordset;
    AnnualReturnFile file(path);
    file.create();

    RS members;
    members.open(memberQuery(account), m_cnMain, RS::CursorType::ForwardOnly, RS::LockType::ReadOnly);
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
    RS sum;
    RS rows;
    RS member;
    for (; !members.eof(); members.moveNext()) {
        const Value memberNo = members.field(QStringLiteral("Memberno"));
        // A member number that is no number matches no transaction and no member.
        const QVariantList m{memberNo.isNull() ? QVariant() : QVariant(qlonglong(memberNo.toInteger()))};

        std::int64_t balanceTotal = 0;
        for (const QString *query : {&balance1, &balance2}) {
            sum.open(*query, m_cnMain, RS::CursorType::ForwardOnly, RS::LockType::ReadOnly, m);
            const Value currBal = sum.eof() ? Value() : sum.field(QStringLiteral("CurrBal"));
            if (!currBal.isNull())
                balanceTotal += currBal.toTenThousandths();
        }

        std::int64_t contributions = 0;
        for (const QString *query : {&contributions1, &contributions2}) {
            rows.open(*query, m_cnMain, RS::CursorType::ForwardOnly, RS::LockType::ReadOnly, m);
            for (; !rows.eof(); rows.moveNext()) {
                contributions += AnnualReturnRules::contribution(rows.field(QStringLiteral("Tranvalue1")),
                                                                 rows.field(QStringLiteral("Narrative")));
            }
        }

        QString niNumber;
        member.open(ni, m_cnMain, RS::CursorType::ForwardOnly, RS::LockType::ReadOnly, m);
        if (!member.eof()) {
            niNumber = AnnualReturnFile::niField(member.field(QStringLiteral("NINumber")).toText());
            const QDate dob = dateOf(member.field(QStringLiteral("DOB")));
            if (dob.isValid() && monthsFrom(dob, end) > kMaximumMonths)
                niNumber.clear();
        }
        if (!AnnualReturnFile::isBlankNi(AnnualReturnFile::niField(niNumber)))
            file.writeAccount(niNumber, balanceTotal, contributions);
    }
    file.commit();
}

/*
 * Writes the return for a set of product codes from the member balances on the main connection and
 * the two transaction tables on the transaction connection. The codes are bound as parameters, and
 * only the member number changes from one member to the next. For each member row, the balance to
 * the end date is summed over both tables, the positive transactions in the period are passed
 * through the contribution rule, and the NI number is read from the main connection. A member
 * whose NI field is blank gets no line. With no member rows, the return is the header and a
 * NilReturn line.
 */
#include "returns/annual/MorlaineIIReturn.h"

#include "data/Connection.h"
#include "data/QELModules.h"
#include "data/Recordset.h"
#include "returns/annual/AnnualReturnFile.h"
#include "returns/annual/AnnualReturnRules.h"

#include <QVariantList>

namespace {

// placeholders(3) gives "(?, ?, ?)"; a count of 0 gives "()".
QString placeholders(int count)
{
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// A Null code reads as the empty text, and must be bound as such, not as Null.
QVariantList codeParameters(const QStringList &codes)
{
    QVariantList values;
    for (const QString &code : codes)
        values << QVariant(code.isNull() ? QStringLiteral("") : code);
    return values;
}

// The member number as its digits stood in the query text: a whole number where it reads as one.
QVariant memberParameter(const Value &memberNo)
{
    // For example, Decimal 42.0000 has ten-thousandths 420000, which divides by 10000, so it binds
    // as 42; 42.5 binds unchanged; Text " 17 " binds as 17 after trimming.
    switch (memberNo.kind()) {
    case Value::Kind::Integer:
        return QVariant(qlonglong(memberNo.toInteger()));
    case Value::Kind::Decimal:
        if (memberNo.toTenThousandths() % 10000 == 0)
            return QVariant(qlonglong(memberNo.toInteger()));
        return memberNo.toVariant();
    case Value::Kind::Text: {
        bool whole = false;
        const qlonglong n = memberNo.toText().trimmed().toLongLong(&whole);
        return whole ? QVariant(n) : memberNo.toVariant();
    }
    default:
        return memberNo.toVariant();
    }
}

} // namespace

QString MorlaineIIReturn::listText(const QStringList &codes)
{
    QString text = QStringLiteral("(");
    for (qsizetype i = 0; i < codes.size(); ++i) {
        if (i > 0)
            text += QStringLiteral(", ");
        // For example, ["A", "B"] gives "('A', 'B')".
        text += QLatin1Char('\'') + codes.at(i) + QLatin1Char('\'');
    }
    return text + QLatin1Char(')');
}

QString MorlaineIIReturn::memberQuery(int codeCount)
{
    return QStringLiteral("Select * FROM MemberBalances WHERE ProductCode IN ") + placeholders(codeCount) +
           QStringLiteral(" ;");
}

QString MorlaineIIReturn::balanceQuery(int codeCount, const QDate &end)
{
    // The codes come first and the member number last, the order that sumParameters follows in
    // run.
    return QStringLiteral("Select Sum(TranValue1) as CurrBalance FROM MemberAllTrans WHERE ProductCode IN ") +
           placeholders(codeCount) + QStringLiteral(" and MemberNo = ? and Trandate <= ") +
           AnnualReturnRules::sqlDate(end) + QStringLiteral(" ;");
}

QString MorlaineIIReturn::contributionsQuery(int codeCount, const QDate &start, const QDate &end)
{
    // Here the member number comes first and the codes after it, matching rowParameters.
    return QStringLiteral("Select * from MemberAllTrans where MemberNo = ? and ProductCode in ") +
           placeholders(codeCount) + QStringLiteral(" and TranDate >= ") + AnnualReturnRules::sqlDate(start) +
           QStringLiteral(" and TranDate <= ") + AnnualReturnRules::sqlDate(end) +
           QStringLiteral(" AND TranValue1 > 0 ;");
}

QString MorlaineIIReturn::niQuery()
{
    return QStringLiteral("Select NINumber from MemberMain where MemberNo = ? ;");
}

MorlaineIIReturn::MorlaineIIReturn(Connection &cnMain, Connection &cnTran)
    : m_main(cnMain)
    , m_tran(cnTran)
{
}

void MorlaineIIReturn::run(const QDate &start, const QDate &end, const QStringList &codes,
                           const QString &path)
{
    using AnnualReturnRules::secondTableQuery;
    const int n = int(codes.size());
    const QVariantList codeValues = codeParameters(codes);

    // The texts are the same for every member, the member number being a parameter.
    const QString balance1 = SQLTranslate(balanceQuery(n, end), false);
    // The table rename is applied before SQLTranslate, so it acts on the text as written here.
    const QString balance2 = SQLTranslate(secondTableQuery(balanceQuery(n, end)), false);
    const QString contributions1 = SQLTranslate(contributionsQuery(n, start, end), false);
    const QString contributions2 = SQLTranslate(secondTableQuery(contributionsQuery(n, start, end)), false);

    AnnualReturnFile file(path);
    // The file is opened before any query, so an unwritable path fails before the database is
    // read.
    file.create();

    Recordset members;
    members.open(memberQuery(n), m_main, Recordset::CursorType::ForwardOnly, Recordset::LockType::ReadOnly,
                 codeValues);
    // The header goes out whether or not any member is found.
    file.writeHeader(end);
    if (members.eof()) {
        file.writeNilReturn();
        file.commit();
        return;
    }

    // Declared once and reopened for each member in the loop.
    Recordset sums;
    Recordset rows;
    Recordset person;
    for (; !members.eof(); members.moveNext()) {
        const QVariant m = memberParameter(members.field(QStringLiteral("Memberno")));
        // Two parameter lists are built because the balance and contribution queries place the
        // member number at opposite ends.
        const QVariantList sumParameters = QVariantList(codeValues) << m;
        QVariantList rowParameters{m};
        rowParameters += codeValues;

        // Kept in ten-thousandths; a Null sum, when a table has no rows for the member, adds
        // nothing.
        std::int64_t total = 0;
        for (const QString &sql : {balance1, balance2}) {
            sums.open(sql, m_tran, Recordset::CursorType::ForwardOnly, Recordset::LockType::ReadOnly,
                      sumParameters);
            const Value current = sums.field(QStringLiteral("CurrBalance"));
            if (!current.isNull())
                total += current.toTenThousandths();
        }

        std::int64_t paidIn = 0;
        for (const QString &sql : {contributions1, contributions2}) {
            rows.open(sql, m_tran, Recordset::CursorType::ForwardOnly, Recordset::LockType::ReadOnly,
                      rowParameters);
            for (; !rows.eof(); rows.moveNext())
                paidIn += AnnualReturnRules::contribution(rows.field(QStringLiteral("Tranvalue1")),
                                                          rows.field(QStringLiteral("Narrative")));
        }

        person.open(niQuery(), m_main, Recordset::CursorType::ForwardOnly, Recordset::LockType::ReadOnly,
                    {m});
        // With no MemberMain row the NI stays empty, its field is all blanks, and the member gets
        // no line.
        QString ni;
        if (!person.eof())
            ni = person.field(QStringLiteral("NINumber")).toText();
        if (!AnnualReturnFile::isBlankNi(AnnualReturnFile::niField(ni)))
            file.writeAccount(ni, total, paidIn);
    }
    // Reached only when every member has been written, so a throw anywhere above leaves the
    // previous return in place.
    file.commit();
}

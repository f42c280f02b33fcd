#include "returns/annual/MorlaineTwoReturn.h"

#include "data/Connection.h"
#include "data/QELModules.h"
#include "data/QelError.h"
#include "data/ReadSnapshot.h"
#include "data/Recordset.h"
#include "returns/annual/AnnualReturnFile.h"
#include "returns/annual/AnnualReturnRules.h"

#include <QHash>
#include <QVariantList>
#include <optional>

namespace {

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

// A failure names its query, so that the user sees which table or column is missing, and the
// member whose rows it read.
QelError inQuery(const QelError &e, const QString &sql, const QString &member = QString())
{
    const QString forMember = member.isNull() ? QString() : QStringLiteral(", for member %1").arg(member);
    return QelError(e.number(), e.source(),
                    QStringLiteral("%1 (in the query \"%2\"%3)").arg(e.description(), sql, forMember));
}

// One of the per-member queries. Its text is the same for every member, the member number
// being a parameter, so it is prepared on the first member and run again for the others.
class Query
{
public:
    Query(Connection &cn, const QString &text)
        : m_connection(cn)
        , m_sql(text)
    {
    }

    Query &run(const QVariantList &parameters, const QString &member)
    {
        try {
            if (m_rs.isOpen())
                m_rs.requery(parameters);
            else
                m_rs.open(m_sql, m_connection, Recordset::CursorType::ForwardOnly,
                          Recordset::LockType::ReadOnly, parameters);
        } catch (const QelError &e) {
            throw inQuery(e, m_sql, member);
        }
        return *this;
    }

    bool eof() const { return m_rs.eof(); }
    void moveNext() { m_rs.moveNext(); }

    // By name regardless of case, as Recordset::field, with the field's number found once.
    Value field(const QString &name)
    {
        auto it = m_columns.constFind(name);
        if (it == m_columns.constEnd()) {
            int found = -1;
            for (int i = 0; i < m_rs.fieldCount() && found < 0; ++i) {
                if (m_rs.fieldName(i).compare(name, Qt::CaseInsensitive) == 0)
                    found = i;
            }
            if (found < 0)
                return m_rs.field(name); // raises the recordset's own error
            it = m_columns.insert(name, found);
        }
        return m_rs.field(it.value());
    }

private:
    Connection &m_connection;
    QString m_sql;
    Recordset m_rs;
    QHash<QString, int> m_columns;
};

// What the return says of one member, the same on each of their rows.
struct MemberFigures
{
    QString ni;
    ExactAmount balance;
    ExactAmount contributions;
    Value undated; // the date of a transaction that is no date, counted in neither figure
};

} // namespace

QString MorlaineTwoReturn::listText(const QStringList &codes)
{
    QString text = QStringLiteral("(");
    for (qsizetype i = 0; i < codes.size(); ++i) {
        if (i > 0)
            text += QStringLiteral(", ");
        text += QLatin1Char('\'') + codes.at(i) + QLatin1Char('\'');
    }
    return text + QLatin1Char(')');
}

QString MorlaineTwoReturn::memberQuery(int codeCount)
{
    return QStringLiteral("Select * FROM MemberBalances WHERE ProductCode IN ") + placeholders(codeCount) +
           QStringLiteral(" ;");
}

QString MorlaineTwoReturn::balanceQuery(int codeCount, const QDate &end)
{
    return QStringLiteral("Select Sum(TranValue1) as CurrBalance FROM MemberAllTrans WHERE ProductCode IN ") +
           placeholders(codeCount) + QStringLiteral(" and MemberNo = ? and Trandate <= ") +
           AnnualReturnRules::sqlDate(end) + QStringLiteral(" ;");
}

QString MorlaineTwoReturn::contributionsQuery(int codeCount, const QDate &start, const QDate &end)
{
    return QStringLiteral("Select * from MemberAllTrans where MemberNo = ? and ProductCode in ") +
           placeholders(codeCount) + QStringLiteral(" and TranDate >= ") + AnnualReturnRules::sqlDate(start) +
           QStringLiteral(" and TranDate <= ") + AnnualReturnRules::sqlDate(end) +
           QStringLiteral(" AND TranValue1 > 0 ;");
}

QString MorlaineTwoReturn::undatedQuery(int codeCount)
{
    return QStringLiteral("Select TranDate FROM MemberAllTrans WHERE ProductCode IN ") +
           placeholders(codeCount) +
           QStringLiteral(" and MemberNo = ? and TranDate Is Not Null and Not IsDate(TranDate) ;");
}

QString MorlaineTwoReturn::niQuery()
{
    return QStringLiteral("Select NINumber from MemberMain where MemberNo = ? ;");
}

MorlaineTwoReturn::MorlaineTwoReturn(Connection &cnMain, Connection &cnTran)
    : m_main(cnMain)
    , m_tran(cnTran)
{
}

void MorlaineTwoReturn::run(const QDate &start, const QDate &end, const QStringList &codes,
                            const QString &path, const std::function<void()> &memberDone)
{
    using AnnualReturnRules::secondTableQuery;
    const int n = int(codes.size());
    const QVariantList codeValues = codeParameters(codes);

    AnnualReturnFile file(path);
    file.create();

    const ReadSnapshot mainSnapshot(m_main);
    const ReadSnapshot tranSnapshot(m_tran);

    Recordset members;
    try {
        members.open(memberQuery(n), m_main, Recordset::CursorType::ForwardOnly,
                     Recordset::LockType::ReadOnly, codeValues);
    } catch (const QelError &e) {
        throw inQuery(e, memberQuery(n));
    }
    file.writeHeader(end);
    if (members.eof()) {
        file.writeNilReturn();
        file.commit();
        return;
    }

    Query balance1{m_tran, SQLTranslate(balanceQuery(n, end), false)};
    Query balance2{m_tran, SQLTranslate(secondTableQuery(balanceQuery(n, end)), false)};
    Query contributions1{m_tran, SQLTranslate(contributionsQuery(n, start, end), false)};
    Query contributions2{m_tran, SQLTranslate(secondTableQuery(contributionsQuery(n, start, end)), false)};
    Query person{m_main, niQuery()};
    // On SQL Server a date column holds nothing but dates; in a database file a text can sit there.
    // Such a date is rare: each member's transactions are looked through for one only where a
    // table holds one at all, which is asked once a member gets a line.
    std::optional<bool> undatedRows;
    if (m_tran.dialect() != Connection::Dialect::Jet)
        undatedRows = false;
    Query undated1{m_tran, undatedQuery(n)};
    Query undated2{m_tran, secondTableQuery(undatedQuery(n))};

    const auto figuresOf = [&](const QVariant &m, const QString &member) {
        MemberFigures figures;
        const QVariantList sumParameters = QVariantList(codeValues) << m;
        for (Query *sums : {&balance1, &balance2}) {
            const Value current = sums->run(sumParameters, member).field(QStringLiteral("CurrBalance"));
            if (!current.isNull())
                figures.balance += current.toAmount().value_or(ExactAmount());
        }
        QVariantList rowParameters{m};
        rowParameters += codeValues;
        for (Query *rows : {&contributions1, &contributions2}) {
            for (rows->run(rowParameters, member); !rows->eof(); rows->moveNext())
                figures.contributions += AnnualReturnRules::contribution(
                    rows->field(QStringLiteral("Tranvalue1")), rows->field(QStringLiteral("Narrative")));
        }
        person.run({m}, member);
        if (!person.eof())
            figures.ni = person.field(QStringLiteral("NINumber")).toText();
        if (AnnualReturnFile::isBlankNi(AnnualReturnFile::niField(figures.ni)))
            return figures;
        if (!undatedRows)
            undatedRows = AnnualReturnRules::holdsUndatedTransactions(m_tran);
        for (Query *rows : {&undated1, &undated2}) {
            if (*undatedRows && !rows->run(sumParameters, member).eof()) {
                figures.undated = rows->field(QStringLiteral("TranDate"));
                break;
            }
        }
        return figures;
    };

    // A member who holds two chosen products gets the same figures on both lines: read once.
    QHash<QString, MemberFigures> done;
    for (; !members.eof(); members.moveNext()) {
        const Value memberNo = members.field(QStringLiteral("Memberno"));
        const QVariant m = memberParameter(memberNo);
        const QString key =
            m.isNull() ? QString() : QString::number(m.typeId()) + QLatin1Char(':') + m.toString();
        auto it = done.constFind(key);
        if (it == done.constEnd())
            it = done.insert(key, figuresOf(m, memberNo.toText()));
        if (!AnnualReturnFile::isBlankNi(AnnualReturnFile::niField(it->ni))) {
            if (!it->undated.isNull())
                file.refuse(memberNo.toText(), AnnualReturnRules::undatedRefusal(it->undated));
            file.writeAccount(memberNo.toText(), it->ni, it->balance, it->contributions);
        }
        if (memberDone)
            memberDone();
    }
    file.commit();
}

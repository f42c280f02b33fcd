/*
 * The register's six record kinds, and the code lists that go with the Exception and Endowment
 * kinds, as plain data for the entry window's combo boxes. Entity texts are compared exactly, with
 * letter case counting. kinds() builds its list once and hands out the same reference every time.
 */
#include "register/EventTypes.h"

namespace EventTypes {

namespace {
// These two strings are shared by kinds(), typeListFor() and expectsType(), so all three compare
// against identical texts.
const QString kException = QStringLiteral("Exception");
const QString kEndowment = QStringLiteral("Endowment");
} // namespace

const QStringList &kinds()
{
    // The list is a function-local static, built on the first call.
    static const QStringList list{
        QStringLiteral("Voucher"),      QStringLiteral("RAA"),       kException, kEndowment,
        QStringLiteral("TransferedIn"), QStringLiteral("ChildDeath")};
    return list;
}

QList<TypeEntry> typeListFor(const QString &entityText)
{
    if (entityText == kException) {
        return {{1, QStringLiteral("No QEL for this URN")},
                {2, QStringLiteral("Hold QEL wrong DOB")},
                {3, QStringLiteral("Other exception")}};
    }
    if (entityText == kEndowment) {
        return {{0, QStringLiteral("Manual endowment (0)")}, {1, QStringLiteral("Additional endowment (1)")},
                {2, QStringLiteral("Universal Age 7 (2)")},  {3, QStringLiteral("Special endowment (3)")},
                {4, QStringLiteral("Additional Age 7 (4)")}, {5, QStringLiteral("Special Age 7 (5)")},
                {6, QStringLiteral("DLA Contribution (6)")}, {7, QStringLiteral("DLA Higher Rate (7)")},
                {8, QStringLiteral("DLA Topup (8)")}};
    }
    return {};
}

bool expectsType(const QString &entityText)
{
    return entityText == kException || entityText == kEndowment;
}

int matchEntity(const QStringList &entries, const QString &stored)
{
    if (stored.isEmpty())
        return -1;
    // A stored text shorter than three characters is compared whole, so "Endow" finds "Endowment"
    // but "RA" finds no entry. The six kinds differ in their first three characters, so at most
    // one matches.
    const QString prefix = stored.left(3);
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i).left(3) == prefix)
            return i;
    }
    return -1;
}

} // namespace EventTypes

/*
 * Checks the entity kinds and their type lists. kinds() gives the six names in list order.
 * typeListFor returns coded entries only for an exact entity name, and expectsType is true only
 * for "Endowment" and "Exception". matchEntity finds a stored entity in the kinds list by its
 * first three characters, case-sensitively, or gives -1.
 */
#include "register/EventTypes.h"

#include <gtest/gtest.h>

namespace {

TEST(EventTypes, kindsInListOrder)
{
    EXPECT_EQ(EventTypes::kinds(),
              (QStringList{"Voucher", "RAA", "Exception", "Endowment", "TransferedIn", "ChildDeath"}));
}

TEST(EventTypes, endowmentListHasNineCodesInOrder)
{
    const QList<EventTypes::TypeEntry> list = EventTypes::typeListFor(QStringLiteral("Endowment"));
    // The Endowment list numbers its codes from 0, so each entry's code equals its position: nine
    // entries, codes 0 to 8.
    ASSERT_EQ(list.size(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(list.at(i).code, i);
        // Endowment labels end with their code in brackets.
        EXPECT_TRUE(list.at(i).label.endsWith(QStringLiteral("(%1)").arg(i)))
            << list.at(i).label.toStdString();
    }
    EXPECT_EQ(list.at(0).label, QStringLiteral("Manual endowment (0)"));
    EXPECT_EQ(list.at(7).label, QStringLiteral("DLA Higher Rate (7)"));
}

TEST(EventTypes, exceptionListHasCodesOneToThree)
{
    // Exception codes start at 1, not 0: entry 0 has code 1 and entry 2 has code 3.
    const QList<EventTypes::TypeEntry> list = EventTypes::typeListFor(QStringLiteral("Exception"));
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list.at(0).code, 1);
    EXPECT_EQ(list.at(0).label, QStringLiteral("No QEL for this URN"));
    EXPECT_EQ(list.at(1).label, QStringLiteral("Hold QEL wrong DOB"));
    EXPECT_EQ(list.at(2).code, 3);
    EXPECT_EQ(list.at(2).label, QStringLiteral("Other exception"));
}

class NoTypes : public ::testing::TestWithParam<const char *>
{
};

// Lookup is exact and case-sensitive. A different case, a plural, a leading blank, the empty name
// or a kind without types all give an empty list and no warning.
TEST_P(NoTypes, listEmptyAndNoWarning)
{
    const QString entity = QString::fromLatin1(GetParam());
    EXPECT_TRUE(EventTypes::typeListFor(entity).isEmpty());
    EXPECT_FALSE(EventTypes::expectsType(entity));
}

INSTANTIATE_TEST_SUITE_P(EventTypes, NoTypes,
                         ::testing::Values("ENDOWMENT", "endowment", "exception", "Voucher", "Endowments",
                                           " Endowment", ""));

TEST(EventTypes, warningOnlyForTheExactTwo)
{
    EXPECT_TRUE(EventTypes::expectsType(QStringLiteral("Endowment")));
    EXPECT_TRUE(EventTypes::expectsType(QStringLiteral("Exception")));
}

struct MatchCase
{
    const char *stored;
    int index;
};

class EntityMatch : public ::testing::TestWithParam<MatchCase>
{
};

// "Transferred in" finds TransferedIn through its first three characters "Tra". "En" has fewer
// than three characters, and "ENDOWMENT" and "voucher" differ in case, so each gives -1.
TEST_P(EntityMatch, byFirstThreeCharacters)
{
    EXPECT_EQ(EventTypes::matchEntity(EventTypes::kinds(), QString::fromLatin1(GetParam().stored)),
              GetParam().index)
        << GetParam().stored;
}

INSTANTIATE_TEST_SUITE_P(EventTypes, EntityMatch,
                         ::testing::Values(MatchCase{"Endowments", 3}, MatchCase{"Endowment", 3},
                                           MatchCase{"Exc", 2}, MatchCase{"Transferred in", 4},
                                           MatchCase{"RAA", 1}, MatchCase{"ENDOWMENT", -1},
                                           MatchCase{"En", -1}, MatchCase{"voucher", -1}, MatchCase{"", -1}));

} // namespace

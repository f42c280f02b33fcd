// qel: gui
#include "settings/MenuSettings.h"
#include "support/TestSupport.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// One line per field, so that a failure shows every field side by side.
std::string describe(const MenuSettings &s)
{
    // The three text fields go through one multi-argument arg call, which fills %4, %5 and %6 in
    // order; the numeric fields print as plain integers.
    return QStringLiteral("txtDatabase=[%1] chkSQL=%2 chkAdmin=%3 sqlUserName=[%4] sqlPW=[%5] SQLSubset=[%6]")
        .arg(s.txtDatabase)
        .arg(s.chkSQL)
        .arg(s.chkAdmin)
        .arg(s.sqlUserName, s.sqlPW, s.SQLSubset)
        .toStdString();
}

// The optional text fields default to empty, which is what every case expects when the load never
// reaches those values.
MenuSettings settings(const char *database, int sql, int admin, const char *userName = "",
                      const char *password = "", const char *subset = "")
{
    MenuSettings s;
    s.txtDatabase = QString::fromUtf8(database);
    s.chkSQL = sql;
    s.chkAdmin = admin;
    s.sqlUserName = QString::fromUtf8(userName);
    s.sqlPW = QString::fromUtf8(password);
    s.SQLSubset = QString::fromUtf8(subset);
    return s;
}

// What the load returns when it stops before reading any value. Each case without a usable
// "Database" expects exactly this: a fixed database text, SQL unticked, admin ticked and all three
// texts empty.
const MenuSettings kMorlaineOne = settings("K:\\", 0, 1);

// A single parameter of the load test: the label printed for it, the raw value lines and the
// settings the load must return.
struct RegistryCase
{
    const char *label;
    // The value lines of the Morlaine key, in regedit's export form; null: no registry file.
    QByteArray values;
    MenuSettings expected;
};

// gtest calls this to print a parameter in failure output, so a failing case shows its label
// instead of a byte dump of the struct.
void PrintTo(const RegistryCase &c, std::ostream *os)
{
    *os << c.label;
}

// The fixture is built anew for each case, so every case gets its own Environment to write its
// registry through.
class MenuSettingsTest : public ::testing::TestWithParam<RegistryCase>
{
protected:
    testsupport::Environment env;
};

TEST_P(MenuSettingsTest, LoadsTheSettingsAsTheLoadStepDoes)
{
    const RegistryCase &c = GetParam();
    // A null byte array writes no registry file at all, which differs from a key that exists with
    // none of the expected values. Otherwise the lines are framed by the export header and key
    // line, with CRLF endings and a closing line break.
    if (!c.values.isNull()) {
        env.writeRegistry(QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                                         "[HKEY_LOCAL_MACHINE\\Software\\Brunmoor\\Morlaine]\r\n") +
                          QString::fromUtf8(c.values) + QStringLiteral("\r\n"));
    }
    // Descriptions are compared instead of the structs, so a mismatch prints every field of both
    // sides.
    EXPECT_EQ(describe(LoadMenuSettings()), describe(c.expected));
}

// 40000 characters, too long for one value in the load; the over-long cases and the warning test
// share it.
const QByteArray kLongText(40000, 'x');

// Names come from the index, as case0, case1 and so on, because the labels hold blanks and
// punctuation that gtest parameter names cannot contain; PrintTo still shows the label on failure.
INSTANTIATE_TEST_SUITE_P(
    Registry, MenuSettingsTest,
    ::testing::Values(
        // Without "Database" the load stops early and the rest keep their start values.
        RegistryCase{"no registry file", QByteArray(), kMorlaineOne},
        RegistryCase{"key without Database",
                     "\"SQLDatabase\"=\"\"\r\n\"Admin\"=dword:00000000\r\n\"AdminPW\"=\"pw\"\r\n"
                     "\"AdminUserName\"=\"bob\"\r\n\"DataSubset\"=\"X\"",
                     kMorlaineOne},
        RegistryCase{"empty Database: nothing else read",
                     "\"Database\"=\"\"\r\n\"SQLDatabase\"=\"\"\r\n\"Admin\"=dword:00000000\r\n"
                     "\"AdminPW\"=\"pw\"\r\n\"AdminUserName\"=\"bob\"",
                     kMorlaineOne},
        RegistryCase{"Database of another type",
                     "\"Database\"=hex(2):44,00,3a,00,5c,00,00,00\r\n\"Admin\"=dword:0", kMorlaineOne},

        // "SQLDatabase" against "Database".
        RegistryCase{"same text ticks SQL and keeps the subset",
                     "\"Database\"=\"SRV01\"\r\n\"SQLDatabase\"=\"SRV01\"\r\n\"Admin\"=dword:00000001\r\n"
                     "\"AdminUserName\"=\"qeluser\"\r\n\"AdminPW\"=\"s3cret\"\r\n\"DataSubset\"=\"01\"",
                     settings("SRV01", 1, 1, "qeluser", "s3cret", "01")},
        RegistryCase{"letter case counts, and the subset is emptied",
                     "\"Database\"=\"SRV01\"\r\n\"SQLDatabase\"=\"srv01\"\r\n\"Admin\"=dword:00000001\r\n"
                     "\"DataSubset\"=\"X\"",
                     settings("SRV01", 0, 1)},
        RegistryCase{"missing SQLDatabase against a text",
                     "\"Database\"=\"D:\\\\Data\\\\\"\r\n\"Admin\"=dword:00000000\r\n\"DataSubset\"=\"X\"",
                     settings("D:\\Data\\", 0, 0)},
        RegistryCase{"equal numbers", "\"Database\"=dword:00000005\r\n\"SQLDatabase\"=dword:00000005",
                     settings("5", 1, 0)},
        RegistryCase{"a number never equals a text", "\"Database\"=dword:00000005\r\n\"SQLDatabase\"=\"5\"",
                     settings("5", 0, 0)},
        RegistryCase{"missing SQLDatabase counts as 0 against a number", "\"Database\"=dword:00000000",
                     settings("0", 1, 0)},
        RegistryCase{"numbers are signed", "\"Database\"=dword:ffffffff\r\n\"SQLDatabase\"=dword:00000007",
                     settings("-1", 0, 0)},

        // "Admin" against the number 1.
        RegistryCase{"Admin text 1", "\"Database\"=\"D:\\\\\"\r\n\"Admin\"=\"1\"", settings("D:\\", 0, 1)},
        RegistryCase{"Admin text reading as 1", "\"Database\"=\"D:\\\\\"\r\n\"Admin\"=\" 1.0 \"",
                     settings("D:\\", 0, 1)},
        RegistryCase{"Admin number 2", "\"Database\"=\"D:\\\\\"\r\n\"Admin\"=dword:00000002",
                     settings("D:\\", 0, 0)},
        RegistryCase{"Admin text 2", "\"Database\"=\"D:\\\\\"\r\n\"Admin\"=\"2\"", settings("D:\\", 0, 0)},
        RegistryCase{"Admin absent", "\"Database\"=\"D:\\\\\"", settings("D:\\", 0, 0)},
        RegistryCase{"Admin empty text fails the test, so it is ticked",
                     "\"Database\"=\"D:\\\\\"\r\n\"Admin\"=\"\"", settings("D:\\", 0, 1)},
        RegistryCase{"Admin text that is no number", "\"Database\"=\"D:\\\\\"\r\n\"Admin\"=\"yes\"",
                     settings("D:\\", 0, 1)},
        RegistryCase{"Admin of another type", "\"Database\"=\"D:\\\\\"\r\n\"Admin\"=hex:01",
                     settings("D:\\", 0, 0)},

        // The three texts, converted.
        RegistryCase{"numbers become their digits",
                     "\"Database\"=\"SRV\"\r\n\"SQLDatabase\"=\"SRV\"\r\n\"AdminUserName\"=dword:0000000c\r\n"
                     "\"AdminPW\"=dword:fffffffe\r\n\"DataSubset\"=dword:00000002",
                     settings("SRV", 1, 0, "12", "-2", "2")},

        // A failing read skips its step only.
        RegistryCase{"an over-long password is skipped, the rest still read",
                     "\"Database\"=\"SRV\"\r\n\"SQLDatabase\"=\"SRV\"\r\n\"AdminUserName\"=\"sa2\"\r\n"
                     "\"AdminPW\"=\"" +
                         kLongText + "\"\r\n\"DataSubset\"=\"Z\"",
                     settings("SRV", 1, 0, "sa2", "", "Z")},
        RegistryCase{"an over-long SQLDatabase fails the test, so SQL is ticked",
                     "\"Database\"=\"SRV\"\r\n\"SQLDatabase\"=\"" + kLongText + "\"\r\n\"DataSubset\"=\"Z\"",
                     settings("SRV", 1, 0, "", "", "Z")}),
    [](const ::testing::TestParamInfo<RegistryCase> &info) { return "case" + std::to_string(info.index); });

// Only the WOW6432Node key exists here, yet every value comes back, so the load turns to the
// 32-bit view when the plain key is absent.
TEST(MenuSettingsExports, ThirtyTwoBitViewIsReadWhereThePlainKeyIsAbsent)
{
    testsupport::Environment env;
    env.writeRegistry(QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Brunmoor\\Morlaine]\r\n"
                                     "\"Database\"=\"SRV01\"\r\n\"SQLDatabase\"=\"SRV01\"\r\n"
                                     "\"Admin\"=dword:00000001\r\n\"AdminUserName\"=\"qeluser\"\r\n"
                                     "\"AdminPW\"=\"pw\"\r\n\"DataSubset\"=\"01\"\r\n"));
    EXPECT_EQ(describe(LoadMenuSettings()), describe(settings("SRV01", 1, 1, "qeluser", "pw", "01")));
}

// Global because a Qt message handler is a plain function pointer and cannot carry any state of
// its own.
QStringList g_warnings;

// Only warnings are kept; other message types are dropped here instead of being passed on to the
// earlier handler.
void collectWarning(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg)
        g_warnings << message;
}

TEST(MenuSettingsExports, AnOverLongValueIsSkippedWithAWarningThatNamesIt)
{
    testsupport::Environment env;
    env.writeRegistry(QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                                     "[HKEY_LOCAL_MACHINE\\Software\\Brunmoor\\Morlaine]\r\n"
                                     "\"Database\"=\"SRV\"\r\n\"AdminUserName\"=\"sa2\"\r\n\"AdminPW\"=\"") +
                      QString::fromLatin1(kLongText) + QStringLiteral("\"\r\n"));
    // Cleared first, so only warnings from this one load are counted.
    g_warnings.clear();
    // The earlier handler is put back right after the load, before any ASSERT can end the test, so
    // later tests log as usual.
    const QtMessageHandler previous = qInstallMessageHandler(collectWarning);
    const MenuSettings loaded = LoadMenuSettings();
    qInstallMessageHandler(previous);
    // The user name read before the password is kept and the password stays empty. With no
    // "SQLDatabase" and no "Admin", both ticks are off.
    EXPECT_EQ(describe(loaded), describe(settings("SRV", 0, 0, "sa2", "")));
    // Exactly one warning is allowed; on failure all collected warnings are printed, one per line.
    ASSERT_EQ(g_warnings.size(), 1) << g_warnings.join('\n').toStdString();
    EXPECT_TRUE(g_warnings.first().contains(QStringLiteral("\"AdminPW\"")))
        << g_warnings.first().toStdString();
    // The warning must name the skipped value in quotes and state its length, here 40000.
    EXPECT_TRUE(g_warnings.first().contains(QStringLiteral("40000"))) << g_warnings.first().toStdString();
}

} // namespace

/*
 * Checks how the system information helpers read the registry and start a program, using a
 * registry the test environment loads from .reg text. Each GetKeyValue case reads one value from
 * the key written in SetUp. It compares the returned flag and the text left in the out argument,
 * which starts as "pre" so that keeping, appending to or clearing it can be told apart. Each
 * StartSysInfo case creates empty executables on a fake drive C plus registry values, then
 * compares the result with the start records ProcessStarter keeps. Every case ends by checking
 * that no registry key is left open.
 */
#include "shell/SysInfo.h"
#include "data/QelError.h"
#include "platform/ProcessStarter.h"
#include "platform/RegistryStore.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using platform::HKEY_LOCAL_MACHINE;
using platform::ProcessStarter;
using platform::RegistryStore;

namespace {

// Put in front of every registry text written here, so that each one reads as a complete .reg file
// with CRLF line ends.
const QString kHeader = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n");

// ---- GetKeyValue ----

struct KeyValueCase
{
    // The value name to read, and also the generated name of the test case.
    const char *name;
    // The flag GetKeyValue must return for this value.
    bool result;
    QString keyVal; // KeyVal starts as "pre"
};

class GetKeyValueTest : public ::testing::TestWithParam<KeyValueCase>
{
protected:
    void SetUp() override
    {
        // The two long strings pin a length limit: "Fills", at 1023 characters, must come back
        // whole, and "Overruns", one character longer, must fail and leave an empty text.
        env.writeRegistry(kHeader +
                          QStringLiteral("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\r\n"
                                         "\"Text\"=\"C:\\\\Tools\\\\msinfo32.exe\"\r\n"
                                         "\"One\"=dword:00000001\r\n"
                                         "\"Mixed\"=dword:0a0b0c0d\r\n"
                                         "\"Zero\"=dword:00000000\r\n"
                                         "\"Binary\"=hex:01,02\r\n"
                                         "\"Expand\"=hex(2):25,00,41,00,25,00,00,00\r\n"
                                         "\"NoNul\"=hex(1):41,00,42,00\r\n"
                                         "\"EmbeddedNul\"=hex(1):41,00,00,00,42,00,00,00\r\n"
                                         "\"Fills\"=\"") +
                          QString(1023, QLatin1Char('f')) + QStringLiteral("\"\r\n\"Overruns\"=\"") +
                          QString(1024, QLatin1Char('o')) + QStringLiteral("\"\r\n"));
    }

    // gtest builds a new fixture for each case, so each case sees only the key written in SetUp.
    testsupport::Environment env;
};

TEST_P(GetKeyValueTest, ReadsOneValueAsText)
{
    const KeyValueCase &c = GetParam();
    QString keyVal = QStringLiteral("pre");
    // The key path is given in lower case while the file writes "SOFTWARE\Test", so the lookup
    // must ignore case for any case to pass.
    EXPECT_EQ(sysinfo::GetKeyValue(HKEY_LOCAL_MACHINE, QStringLiteral("software\\test"),
                                   QString::fromLatin1(c.name), keyVal),
              c.result);
    EXPECT_EQ(keyVal, c.keyVal);
    // Whether it succeeds or fails, GetKeyValue must close the key it opened.
    EXPECT_EQ(RegistryStore::openKeyCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    SysInfo, GetKeyValueTest,
    ::testing::Values(KeyValueCase{"Text", true, QStringLiteral("C:\\Tools\\msinfo32.exe")},
                      // A number's bytes last first, each without leading zeros, after KeyVal as it
                      // was; a last byte of 0 counts as a closing NUL and is dropped.
                      KeyValueCase{"One", true, QStringLiteral("&hpre001")},
                      KeyValueCase{"Mixed", true, QStringLiteral("&hpreABCD")},
                      KeyValueCase{"Zero", true, QStringLiteral("&hpre000")},
                      KeyValueCase{"Binary", true, QStringLiteral("pre")},
                      KeyValueCase{"Expand", true, QStringLiteral("pre")},
                      KeyValueCase{"NoNul", true, QStringLiteral("AB")},
                      KeyValueCase{"EmbeddedNul", true, QStringLiteral("A") + QChar(0) + QStringLiteral("B")},
                      KeyValueCase{"Fills", true, QString(1023, QLatin1Char('f'))},
                      KeyValueCase{"Overruns", false, QString()}, KeyValueCase{"Missing", false, QString()}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(GetKeyValue, AKeyThatDoesNotOpenGivesFalseAndEmpty)
{
    testsupport::Environment env;
    QString keyVal = QStringLiteral("pre");
    // A key that is not in the registry gives false and also clears KeyVal, which started as
    // "pre".
    EXPECT_FALSE(sysinfo::GetKeyValue(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Absent"),
                                      QStringLiteral("PATH"), keyVal));
    EXPECT_TRUE(keyVal.isEmpty());
    // A null root handle fails as well, with a plain false.
    EXPECT_FALSE(sysinfo::GetKeyValue(0, QStringLiteral("SOFTWARE"), QStringLiteral("PATH"), keyVal));
    EXPECT_EQ(RegistryStore::openKeyCount(), 0);
}

TEST(GetKeyValue, AValueOfSizeZeroRaisesAndTheKeyIsClosed)
{
    testsupport::Environment env;
    // "hex:" with no bytes after it gives a binary value of length zero.
    env.writeRegistry(kHeader + QStringLiteral("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\r\n\"Empty\"=hex:\r\n"));
    QString keyVal;
    // A zero-length value raises QelError rather than returning false, and the check after it
    // shows the key is closed anyway.
    EXPECT_THROW(sysinfo::GetKeyValue(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Test"),
                                      QStringLiteral("Empty"), keyVal),
                 QelError);
    EXPECT_EQ(RegistryStore::openKeyCount(), 0);
}

// ---- StartSysInfo ----

struct StartCase
{
    // The case name, also used as the generated test name.
    const char *what;
    QString registry;  // values under HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft
    QStringList files; // executables made on drive C:, "/"-separated
    // What StartSysInfo must return.
    bool started;
    QString program; // the tail of the program started, when one was
    int attempts;    // starts tried
};

class StartSysInfoTest : public ::testing::TestWithParam<StartCase>
{
protected:
    testsupport::Environment env;
};

TEST_P(StartSysInfoTest, StartsTheProgramTheRegistryNames)
{
    const StartCase &c = GetParam();
    const QString drive = env.addDrive('c');
    for (const QString &file : c.files) {
        // section(..., 0, -2) drops the last "/" part and leaves the folders to create, e.g.
        // "Tools/MSINFO32.EXE" gives "Tools".
        QDir(drive).mkpath(file.section(QLatin1Char('/'), 0, -2));
        QFile f(drive + QLatin1Char('/') + file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The files are empty; only their presence and the owner execute bit are set up.
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    // An empty registry string writes no registry at all, as in "nothing_in_the_registry".
    if (!c.registry.isEmpty())
        env.writeRegistry(kHeader + c.registry);

    EXPECT_EQ(sysinfo::StartSysInfo(), c.started);
    const QList<platform::StartRecord> records = ProcessStarter::records();
    // attempts counts every start tried, whether it worked or not: 1 with a false result means a
    // start was tried and failed, and 0 means no candidate was found.
    ASSERT_EQ(records.size(), c.attempts);
    if (c.started) {
        // Only the tail is compared, because the folder behind the fake drive changes from run to
        // run.
        EXPECT_TRUE(records.first().program.endsWith(c.program)) << records.first().program.toStdString();
        EXPECT_TRUE(records.first().arguments.isEmpty());
        EXPECT_EQ(records.first().style, platform::WindowStyle::NormalFocus);
    }
    EXPECT_EQ(RegistryStore::openKeyCount(), 0);
}

// The key whose PATH value names the program outright.
const QString kPathKey =
    QStringLiteral("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\r\n");
// The key whose MSINFO value names a folder that the program file is looked for in.
const QString kFolderKey =
    QStringLiteral("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools Location]\r\n");
// Names C:\Tools as the folder; the cases expect MSINFO32.EXE to be found inside it.
const QString kFolderValue = kFolderKey + QStringLiteral("\"MSINFO\"=\"C:\\\\Tools\"\r\n");

// The cases fix the order: a PATH value, when present, is used even if it names no file or is not
// text, and the folder value is not read. The folder is used only when that value is absent, and
// the file name is matched without regard to case. A PATH value of size zero ends with no attempt
// at all.
INSTANTIATE_TEST_SUITE_P(
    SysInfo, StartSysInfoTest,
    ::testing::Values(
        StartCase{"path_value",
                  kPathKey + QStringLiteral("\"PATH\"=\"C:\\\\Program Files\\\\MSInfo\\\\msinfo32.exe\"\r\n"),
                  {QStringLiteral("Program Files/MSInfo/msinfo32.exe")},
                  true,
                  QStringLiteral("/Program Files/MSInfo/msinfo32.exe"),
                  1},
        // A first value that names no file is tried and fails; the folder is not consulted.
        StartCase{"path_value_missing_file",
                  kPathKey + QStringLiteral("\"PATH\"=\"C:\\\\Gone\\\\msinfo32.exe\"\r\n") +
                      QStringLiteral("\r\n") + kFolderValue,
                  {QStringLiteral("Tools/MSINFO32.EXE")},
                  false,
                  QString(),
                  1},
        StartCase{"folder_value",
                  kFolderValue,
                  {QStringLiteral("Tools/MSINFO32.EXE")},
                  true,
                  QStringLiteral("/Tools/MSINFO32.EXE"),
                  1},
        StartCase{"folder_value_other_case",
                  kFolderValue,
                  {QStringLiteral("tools/msinfo32.exe")},
                  true,
                  QStringLiteral("/tools/msinfo32.exe"),
                  1},
        StartCase{
            "folder_without_program", kFolderValue, {QStringLiteral("Tools/other.exe")}, false, QString(), 0},
        // Found with an empty text, which cannot start.
        StartCase{"path_value_of_other_type",
                  kPathKey + QStringLiteral("\"PATH\"=hex:01,02\r\n\r\n") + kFolderValue,
                  {QStringLiteral("Tools/MSINFO32.EXE")},
                  false,
                  QString(),
                  1},
        StartCase{"path_value_of_size_zero",
                  kPathKey + QStringLiteral("\"PATH\"=hex(1):\r\n\r\n") + kFolderValue,
                  {QStringLiteral("Tools/MSINFO32.EXE")},
                  false,
                  QString(),
                  0},
        StartCase{"nothing_in_the_registry",
                  QString(),
                  {QStringLiteral("Tools/MSINFO32.EXE")},
                  false,
                  QString(),
                  0}),
    [](const auto &info) { return std::string(info.param.what); });

} // namespace

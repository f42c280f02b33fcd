/*
 * Tests how platform::Paths maps Windows-style paths onto a prefix folder. A drive letter goes
 * through the prefix's dosdevices link, and each later component is matched to an existing entry
 * regardless of case. Components that do not exist keep the spelling given. The fixture drive k
 * holds Data/Sub and one database file, while testsupport::Environment supplies the prefix, root
 * and program folder. Native paths pass through, drives without a link resolve to an empty string,
 * and the program folder can be overridden and reset.
 */
#include "platform/Paths.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Creates or empties the file. ASSERT_TRUE in a void helper only returns from the helper, so a
// failed open is reported but does not end the calling test.
void touch(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

class PathsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // addDrive gives the real folder behind drive k, while resolve answers with the link path
        // that kLink builds.
        kDrive = env.addDrive('k');
        ASSERT_TRUE(QDir(kDrive).mkpath(QStringLiteral("Data/Sub")));
        touch(kDrive + QStringLiteral("/Data/Morlaine.mdb"));
    }

    // Every resolved path for drive k starts here, with the drive letter in lower case, not at the
    // real folder.
    QString kLink() const { return env.prefix() + QStringLiteral("/dosdevices/k:"); }

    testsupport::Environment env;
    QString kDrive;
};

TEST_F(PathsTest, PrefixComesFromTheEnvironment)
{
    EXPECT_EQ(platform::Paths::prefix(), env.prefix());
}

TEST_F(PathsTest, DriveLettersResolveThroughTheirLinks)
{
    using platform::Paths;
    const QString expected = kLink() + QStringLiteral("/Data/Morlaine.mdb");
    // Mixed slashes, a doubled separator and a '.' component all collapse to the same link path. A
    // bare drive, with or without a trailing backslash, gives the link itself.
    const std::pair<const char *, QString> cases[] = {
        {"K:\\Data\\Morlaine.mdb", expected},
        {"k:\\data\\MORLAINE.MDB", expected}, // components match regardless of case
        {"K:/Data\\Morlaine.mdb", expected},
        {"K:\\\\Data\\.\\Morlaine.mdb", expected},
        {"K:\\", kLink()},
        {"K:", kLink()},
        {"K:\\DATA\\sub", kLink() + QStringLiteral("/Data/Sub")},
    };
    for (const auto &[input, result] : cases) {
        EXPECT_EQ(Paths::resolve(QString::fromLatin1(input)), result) << input;
    }
    // The link must lead to the real drive folder, so both sides canonicalize to the same file.
    EXPECT_EQ(QFileInfo(Paths::resolve(QStringLiteral("k:\\data\\morlaine.mdb"))).canonicalFilePath(),
              QFileInfo(kDrive + QStringLiteral("/Data/Morlaine.mdb")).canonicalFilePath());
}

TEST(Paths, FolderPrefixAndShownFormKeepOneSeparator)
{
    using platform::Paths;
    const std::pair<const char *, const char *> prefixes[] = {
        {"/home/ann/qel", "/home/ann/qel/"},
        {"C:\\Apps\\Reg", "C:\\Apps\\Reg\\"},
        {"D:\\Returns\\", "D:\\Returns\\"},
        {"/", "/"},
    };
    for (const auto &[folder, prefix] : prefixes)
        EXPECT_EQ(Paths::folderPrefix(QString::fromLatin1(folder)), QString::fromLatin1(prefix)) << folder;

    // In these cases a path starting with '/' gets forward slashes throughout, while drive-letter
    // and relative paths get backslashes throughout.
    const std::pair<const char *, const char *> shown[] = {
        {"/home/ann/build\\IRReturn.txt", "/home/ann/build/IRReturn.txt"},
        {"/home/ann/build/IRReturn.txt", "/home/ann/build/IRReturn.txt"},
        {"D:\\IRReturns\\IRReturn.txt", "D:\\IRReturns\\IRReturn.txt"},
        {"D:/IRReturns\\Qelanrtn.txt", "D:\\IRReturns\\Qelanrtn.txt"},
        {"C:\\temp\\ZV15012024-1030.log", "C:\\temp\\ZV15012024-1030.log"},
        {"Returns/IRReturn.txt", "Returns\\IRReturn.txt"},
        {"IRReturn.txt", "IRReturn.txt"},
    };
    for (const auto &[path, form] : shown)
        EXPECT_EQ(Paths::shown(QString::fromLatin1(path)), QString::fromLatin1(form)) << path;
}

TEST_F(PathsTest, ADriveWithoutALinkResolvesToNothing)
{
    // Drive Q has no link under the prefix, so resolution fails outright instead of falling back
    // to a native reading of the path.
    EXPECT_TRUE(platform::Paths::resolve(QStringLiteral("Q:\\QEL.mdb")).isEmpty());
    EXPECT_TRUE(platform::Paths::resolve(QStringLiteral("Q:")).isEmpty());
    EXPECT_FALSE(platform::Paths::isOrdinaryFile(QStringLiteral("Q:\\QEL.mdb")));
}

TEST_F(PathsTest, NamesThatDoNotExistKeepTheGivenCase)
{
    using platform::Paths;
    // Existing folders get their on-disk case (Data), while the missing file keeps NewFile.TXT.
    // Once a component is missing, every later one keeps its spelling, even DATA.
    EXPECT_EQ(Paths::resolve(QStringLiteral("k:\\data\\NewFile.TXT")),
              kLink() + QStringLiteral("/Data/NewFile.TXT"));
    EXPECT_EQ(Paths::resolve(QStringLiteral("K:\\New Folder\\DATA\\x.txt")),
              kLink() + QStringLiteral("/New Folder/DATA/x.txt"));
}

TEST_F(PathsTest, NativePathsPassThrough)
{
    using platform::Paths;
    const QString file = env.root() + QStringLiteral("/program/Some File.txt");
    touch(file);
    // A path already under the root comes back unchanged, whether or not the file exists.
    EXPECT_EQ(Paths::resolve(file), file);
    EXPECT_EQ(Paths::resolve(env.root() + QStringLiteral("/program/absent.txt")),
              env.root() + QStringLiteral("/program/absent.txt"));
    // A native folder followed by a Windows-style separator, as the program folder is used.
    EXPECT_EQ(Paths::resolve(env.root() + QStringLiteral("/program\\Some File.txt")), file);
    // Case-insensitive matching applies to native paths too: the on-disk spelling is returned.
    EXPECT_EQ(Paths::resolve(env.root() + QStringLiteral("/program/some file.TXT")), file);
}

TEST_F(PathsTest, OnlyVisibleRegularFilesAreOrdinary)
{
    using platform::Paths;
    // A name starting with a dot counts as hidden, so this regular file is not ordinary.
    touch(kDrive + QStringLiteral("/Data/.hidden.ini"));
    const std::pair<const char *, bool> cases[] = {
        {"K:\\Data\\Morlaine.mdb", true}, {"K:\\DATA\\morlaine.MDB", true}, {"K:\\Data\\.hidden.ini", false},
        {"K:\\Data\\Sub", false},         {"K:\\Data\\Absent.mdb", false},  {"K:\\", false},
    };
    for (const auto &[input, ordinary] : cases)
        EXPECT_EQ(Paths::isOrdinaryFile(QString::fromLatin1(input)), ordinary) << input;
    // isOrdinaryFile accepts the native path of the drive folder as well as the Windows form.
    EXPECT_TRUE(Paths::isOrdinaryFile(kDrive + QStringLiteral("/Data/Morlaine.mdb")));
}

TEST_F(PathsTest, ProgramFolderCanBeSetAndRestored)
{
    using platform::Paths;
    // The fixture starts with the environment's program folder. An empty string falls back to the
    // application's own folder, and the final call puts the fixture's value back so later tests
    // see it.
    EXPECT_EQ(Paths::programFolder(), env.programFolder());
    Paths::setProgramFolder(QString());
    EXPECT_EQ(Paths::programFolder(), QCoreApplication::applicationDirPath());
    Paths::setProgramFolder(env.programFolder());
}

} // namespace

/*
 * Tests the annual return writer in two layers. The first layer is its static line builders
 * (accountLine, headerLine, niField and isBlankNi). The second is its file lifecycle of create,
 * writeHeader, writeAccount or writeNilReturn, then commit. Nothing appears at the target path
 * until commit, and a run that is dropped or fails leaves the previous return and no extra files
 * in the folder. Amounts go in as ExactAmount ten-thousandths and come out as plain hundredths.
 * Paths are given in Windows form against drives that the test environment maps onto local
 * folders, and failures arrive as QelError naming the path.
 */
#include "returns/annual/AnnualReturnFile.h"
#include "data/QelError.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

const qint64 kUnit = 10000; // ten-thousandths in one pound

// Returns a marker rather than an empty array when the file cannot be opened, so a missing file
// never compares equal to an expected empty content.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

// ASSERT_TRUE here only leaves this helper on failure; the calling test carries on and fails on
// its own comparisons.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// One formatting case: ni is the raw number as typed, balance and contributions are in
// ten-thousandths, and line is the exact expected text.
struct LineCase
{
    const char *ni;
    qint64 balance;
    qint64 contributions;
    const char *line;
};

class AccountLineTest : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(AccountLineTest, HasSevenFieldsWithTheNiNumberNineWide)
{
    const LineCase &c = GetParam();
    EXPECT_EQ(AnnualReturnFile::accountLine(QString::fromLatin1(c.ni),
                                            ExactAmount::fromTenThousandths(c.balance),
                                            ExactAmount::fromTenThousandths(c.contributions)),
              QString::fromLatin1(c.line));
}

// Traces: 12345000 / 10000 is 1234.5, printed "1234.50"; "QQ123456" is padded with one space to
// nine characters; "QQ123456CXYZ1" is cut to its first nine; 9900 is 0.99; 123456789 pounds plus
// 50 ten-thousandths is 123456789.005, which rounds up to ".01".
INSTANTIATE_TEST_SUITE_P(
    Lines, AccountLineTest,
    ::testing::Values(
        LineCase{"QQ123456C", 12345000, 250 * kUnit, "Account|QQ123456C|2|y|1234.50|0.00|250.00"},
        LineCase{"QQ123456", -123000, 0, "Account|QQ123456 |2|y|-12.30|0.00|0.00"},
        LineCase{"QQ123456CXYZ1", 0, 9900, "Account|QQ123456C|2|y|0.00|0.00|0.99"},
        // No grouping, and amounts rounded to hundredths half away from zero.
        LineCase{"AB", 123456789 * kUnit + 50, 5, "Account|AB       |2|y|123456789.01|0.00|0.00"}));

TEST(AnnualReturnFileLines, HeaderAndBlankNumbers)
{
    // The header date is written year/month/day with zero padding, separated by slashes.
    EXPECT_EQ(AnnualReturnFile::headerLine(QDate(2024, 4, 5)), QStringLiteral("Header|2024/04/05"));
    // An empty or all-space number pads to a blank nine-wide field, while a field with a single
    // non-space character is not blank.
    EXPECT_TRUE(AnnualReturnFile::isBlankNi(AnnualReturnFile::niField(QString())));
    EXPECT_TRUE(AnnualReturnFile::isBlankNi(AnnualReturnFile::niField(QStringLiteral("   "))));
    EXPECT_FALSE(AnnualReturnFile::isBlankNi(AnnualReturnFile::niField(QStringLiteral("        X"))));
}

// Each test gets a fresh environment whose 'r' drive is backed by folder, so windowsPath and local
// name the same file; folderEntries lists hidden files too, so a leftover temporary file would
// show up.
class AnnualReturnFileTest : public ::testing::Test
{
protected:
    testsupport::Environment env;
    QString folder = env.addDrive('r');
    QString local = folder + QStringLiteral("/QELANRTN.txt");
    QString windowsPath = QStringLiteral("R:\\QELANRTN.txt");

    QStringList folderEntries() const { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }
};

TEST_F(AnnualReturnFileTest, WritesWindowsLinesAndReplacesThePreviousReturn)
{
    // The old content is longer than the new return, so any bytes left over from writing in place
    // would show in the comparison after commit.
    writeAll(local, "an older return, longer than the new one\r\n\r\n\r\n");
    AnnualReturnFile file(windowsPath);
    file.create();
    file.writeHeader(QDate(2024, 4, 5));
    file.writeAccount(QStringLiteral("1"), QStringLiteral("QQ123456C"),
                      ExactAmount::fromTenThousandths(12345000), ExactAmount::fromWhole(250));
    file.writeAccount(QStringLiteral("2"), QStringLiteral("JF567890"), ExactAmount::fromTenThousandths(9900),
                      ExactAmount::fromTenThousandths(9900));
    // Nothing shows at the path until the return is complete.
    EXPECT_EQ(readAll(local), QByteArray("an older return, longer than the new one\r\n\r\n\r\n"));
    file.commit();
    EXPECT_EQ(readAll(local), QByteArray("Header|2024/04/05\r\n"
                                         "Account|QQ123456C|2|y|1234.50|0.00|250.00\r\n"
                                         "Account|JF567890 |2|y|0.99|0.00|0.99\r\n"));
    // Only the return itself remains; no working copy is left beside it.
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("QELANRTN.txt")});
}

// The second run proves a header-only return also replaces a nil return completely.
TEST_F(AnnualReturnFileTest, NilReturnAndHeaderAlone)
{
    {
        AnnualReturnFile file(windowsPath);
        file.create();
        file.writeHeader(QDate(2030, 12, 31));
        file.writeNilReturn();
        file.commit();
    }
    EXPECT_EQ(readAll(local), QByteArray("Header|2030/12/31\r\nNilReturn\r\n"));
    {
        AnnualReturnFile file(windowsPath);
        file.create();
        file.writeHeader(QDate(2024, 4, 5));
        file.commit();
    }
    EXPECT_EQ(readAll(local), QByteArray("Header|2024/04/05\r\n"));
}

TEST_F(AnnualReturnFileTest, AnUnfinishedReturnLeavesThePreviousOneAndNoLitter)
{
    writeAll(local, "Header|2023/04/05\r\nNilReturn\r\n");
    {
        // The file object goes out of scope without commit, which must discard its work.
        AnnualReturnFile file(windowsPath);
        file.create();
        file.writeHeader(QDate(2024, 4, 5));
        file.writeAccount(QStringLiteral("1"), QStringLiteral("QQ123456C"), {}, {});
        // The run stops here: no commit.
    }
    EXPECT_EQ(readAll(local), QByteArray("Header|2023/04/05\r\nNilReturn\r\n"));
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("QELANRTN.txt")});
}

// Both failures surface from create itself, and the description carries both the Windows path and
// the reason wording.
TEST_F(AnnualReturnFileTest, AFolderThatCannotTakeTheFileIsReportedByName)
{
    const struct
    {
        QString path;
        QString reason;
    } cases[] = {
        {QStringLiteral("R:\\Missing\\QELANRTN.txt"), QStringLiteral("folder does not exist")},
        {QStringLiteral("Q:\\QELANRTN.txt"), QStringLiteral("drive is not linked")},
    };
    for (const auto &c : cases) {
        AnnualReturnFile file(c.path);
        try {
            file.create();
            ADD_FAILURE() << "no error for " << qPrintable(c.path);
        } catch (const QelError &e) {
            EXPECT_TRUE(e.description().contains(c.path)) << qPrintable(e.description());
            EXPECT_TRUE(e.description().contains(c.reason)) << qPrintable(e.description());
        }
    }
    // The mapped R folder gains no files from either failed attempt.
    EXPECT_TRUE(folderEntries().isEmpty());
}

TEST_F(AnnualReturnFileTest, APathThatIsAFolderFailsAndIsLeftAlone)
{
    // A directory takes the return's name, so the write must fail somewhere between create and
    // commit.
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("QELANRTN.txt")));
    AnnualReturnFile file(windowsPath);
    bool failed = false;
    try {
        file.create();
        file.writeHeader(QDate(2024, 4, 5));
        file.commit();
    } catch (const QelError &e) {
        failed = true;
        EXPECT_TRUE(e.description().contains(windowsPath)) << qPrintable(e.description());
    }
    EXPECT_TRUE(failed);
    EXPECT_TRUE(QFileInfo(local).isDir());
    // QDir::Files excludes directories, so an empty list shows no file was created next to the
    // directory.
    EXPECT_EQ(folderEntries(), QStringList());
}

// A return that the user could not write into is not replaced either.
TEST_F(AnnualReturnFileTest, AReadOnlyReturnIsNotReplaced)
{
    const QByteArray previous = "Header|2023/04/05\r\nNilReturn\r\n";
    writeAll(local, previous);
    testsupport::WriteProtection protection(local);
    // The test is skipped rather than failed where the protection cannot be applied.
    if (!protection.holds())
        GTEST_SKIP() << "this system cannot write-protect a file against the tests";
    AnnualReturnFile file(windowsPath);
    try {
        file.create();
        file.writeHeader(QDate(2024, 4, 5));
        file.commit();
        ADD_FAILURE() << "a read-only return was replaced";
    } catch (const QelError &e) {
        EXPECT_TRUE(e.description().contains(windowsPath)) << qPrintable(e.description());
        EXPECT_TRUE(e.description().contains(QStringLiteral("cannot be written")))
            << qPrintable(e.description());
    }
    // Protection is lifted before reading back so that the read itself cannot fail for that
    // reason.
    protection.release();
    EXPECT_EQ(readAll(local), previous);
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("QELANRTN.txt")});
}

// A return that is a link is replaced where the link points and stays a link: an absolute link,
// a relative one read from the drive's true folder (its "../" leaves that folder, not the drive
// link's), and a chain of both.
TEST_F(AnnualReturnFileTest, AReturnThatIsALinkIsReplacedWhereItPoints)
{
    // The shared folder sits outside the drive's folder, so each link leads out of the mapped
    // drive.
    const QString shared = env.root() + QStringLiteral("/shared");
    QDir().mkpath(shared + QStringLiteral("/deeper"));
    const struct
    {
        const char *name;
        QString link;  // what R:\QELANRTN.txt holds
        QString chain; // a second link the first one points to, and what it holds; may be empty
        QString target;
    } cases[] = {
        {"absolute", shared + QStringLiteral("/QELANRTN.txt"), QString(),
         shared + QStringLiteral("/QELANRTN.txt")},
        {"relative through the drive link", QStringLiteral("../shared/QELANRTN.txt"), QString(),
         shared + QStringLiteral("/QELANRTN.txt")},
        {"relative to a relative one", QStringLiteral("../shared/link.txt"),
         QStringLiteral("deeper/QELANRTN.txt"), shared + QStringLiteral("/deeper/QELANRTN.txt")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Files from the previous case are cleared so each case starts from its own link layout.
        QFile::remove(local);
        QFile::remove(shared + QStringLiteral("/link.txt"));
        QFile::remove(c.target);
        writeAll(c.target, "an older return\r\n");
        ASSERT_TRUE(QFile::link(c.link, local));
        // In the chain case, link.txt in shared holds "deeper/QELANRTN.txt", which is read
        // relative to shared.
        if (!c.chain.isEmpty()) {
            ASSERT_TRUE(QFile::link(c.chain, shared + QStringLiteral("/link.txt")));
        }

        AnnualReturnFile file(windowsPath);
        file.create();
        file.writeHeader(QDate(2024, 4, 5));
        file.writeNilReturn();
        file.commit();
        EXPECT_EQ(readAll(c.target), QByteArray("Header|2024/04/05\r\nNilReturn\r\n"));
        // After commit the path is still a link, so the new return went into the file it points to
        // rather than over the link.
        EXPECT_TRUE(QFileInfo(local).isSymLink());
        EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("QELANRTN.txt")});
    }
}

// A character outside the basic plane is written as one byte, so the field stays nine bytes.
TEST(AnnualReturnFileLines, TheNiFieldIsNineBytesWhateverItsCharacters)
{
    const QString wide = QString::fromUtf8("QQ\U0001F600\U0001F600456");
    EXPECT_EQ(toWindows1252(AnnualReturnFile::accountLine(wide, {}, {})),
              QByteArray("Account|QQ??456  |2|y|0.00|0.00|0.00"));
    EXPECT_EQ(toWindows1252(AnnualReturnFile::accountLine(wide + QStringLiteral("CXYZ"), {}, {})),
              QByteArray("Account|QQ??456CX|2|y|0.00|0.00|0.00"));
}

} // namespace

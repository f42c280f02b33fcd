#include "returns/annual/AnnualReturnFile.h"
#include "data/QelError.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

const qint64 kUnit = 10000; // ten-thousandths in one pound

QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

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
    EXPECT_EQ(AnnualReturnFile::accountLine(QString::fromLatin1(c.ni), c.balance, c.contributions),
              QString::fromLatin1(c.line));
}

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
    EXPECT_EQ(AnnualReturnFile::headerLine(QDate(2024, 4, 5)), QStringLiteral("Header|2024/04/05"));
    EXPECT_TRUE(AnnualReturnFile::isBlankNi(AnnualReturnFile::niField(QString())));
    EXPECT_TRUE(AnnualReturnFile::isBlankNi(AnnualReturnFile::niField(QStringLiteral("   "))));
    EXPECT_FALSE(AnnualReturnFile::isBlankNi(AnnualReturnFile::niField(QStringLiteral("        X"))));
}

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
    writeAll(local, "an older return, longer than the new one\r\n\r\n\r\n");
    AnnualReturnFile file(windowsPath);
    file.create();
    file.writeHeader(QDate(2024, 4, 5));
    file.writeAccount(QStringLiteral("QQ123456C"), 12345000, 250 * kUnit);
    file.writeAccount(QStringLiteral("JF567890"), 9900, 9900);
    // Nothing shows at the path until the return is complete.
    EXPECT_EQ(readAll(local), QByteArray("an older return, longer than the new one\r\n\r\n\r\n"));
    file.commit();
    EXPECT_EQ(readAll(local), QByteArray("Header|2024/04/05\r\n"
                                         "Account|QQ123456C|2|y|1234.50|0.00|250.00\r\n"
                                         "Account|JF567890 |2|y|0.99|0.00|0.99\r\n"));
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("QELANRTN.txt")});
}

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
        AnnualReturnFile file(windowsPath);
        file.create();
        file.writeHeader(QDate(2024, 4, 5));
        file.writeAccount(QStringLiteral("QQ123456C"), 0, 0);
        // The run stops here: no commit.
    }
    EXPECT_EQ(readAll(local), QByteArray("Header|2023/04/05\r\nNilReturn\r\n"));
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("QELANRTN.txt")});
}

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
    EXPECT_TRUE(folderEntries().isEmpty());
}

TEST_F(AnnualReturnFileTest, APathThatIsAFolderFailsAndIsLeftAlone)
{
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
    EXPECT_EQ(folderEntries(), QStringList());
}

} // namespace

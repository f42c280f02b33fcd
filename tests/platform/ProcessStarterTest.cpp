/*
 * Tests how platform::ProcessStarter splits a command line into a program and arguments, resolves
 * them and starts the program. The fixture narrows PATH to one temporary bin folder filled with
 * shell scripts, so every lookup finds only what the test put there. Each start adds a StartRecord
 * that last() reads back. Windows-form paths resolve through the same drive links as Paths, a
 * missing notepad falls back to xdg-open, and arguments reach the program without a shell.
 * TearDown restores PATH and switches recording back on for the next test.
 */
#include "platform/ProcessStarter.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using platform::ProcessStarter;
using platform::WindowStyle;

// A PATH of one temporary folder, so that what is found there is all the test put there.
class ProcessStarterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // PATH is saved before it is replaced so TearDown can restore it. qputenv changes the
        // environment of the whole process, not just this test.
        m_oldPath = qgetenv("PATH");
        m_bin = env.root() + QStringLiteral("/bin");
        ASSERT_TRUE(QDir().mkpath(m_bin));
        qputenv("PATH", m_bin.toLocal8Bit());
    }

    void TearDown() override
    {
        qputenv("PATH", m_oldPath);
        ProcessStarter::setRecording(true);
    }

    // An executable shell script that writes its arguments, one a line, beside itself.
    QString addProgram(const QString &path, bool executable = true)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        // The script writes to its own path plus .args, so a test can read back exactly what it
        // received. printf '%s\n' prints each argument literally on its own line.
        f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n");
        f.close();
        // Without execute permission, the file exists but must be refused as a program.
        QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner;
        if (executable)
            perms |= QFile::ExeOwner;
        f.setPermissions(perms);
        return path;
    }

    static platform::StartRecord last()
    {
        const QList<platform::StartRecord> records = ProcessStarter::records();
        // With nothing recorded, an empty StartRecord is returned, so the checks fail on its
        // fields instead of calling last() on an empty list.
        return records.isEmpty() ? platform::StartRecord{} : records.last();
    }

    testsupport::Environment env;
    QString m_bin;
    QByteArray m_oldPath;
};

TEST_F(ProcessStarterTest, ACommandLineIsAProgramAndOneArgumentWithItsBlanks)
{
    const QString notepad = addProgram(m_bin + QStringLiteral("/notepad"));
    const QString drive = env.addDrive('d');
    ASSERT_TRUE(QDir(drive).mkpath(QStringLiteral("IR Returns")));

    // Only the first blank splits the line. Everything after the program name, blanks included,
    // becomes one argument, here a Windows path containing a space.
    EXPECT_TRUE(ProcessStarter::startCommandLine(QStringLiteral("notepad D:\\ir returns\\IRReturn.txt"),
                                                 WindowStyle::MaximizedFocus));
    const platform::StartRecord r = last();
    EXPECT_EQ(r.program, notepad);
    // The Windows-form argument resolves through the drive link; the folder's own case is found
    // and the new file keeps the case given.
    EXPECT_EQ(r.arguments,
              QStringList{env.prefix() + QStringLiteral("/dosdevices/d:/IR Returns/IRReturn.txt")});
    EXPECT_EQ(r.style, WindowStyle::MaximizedFocus);
    EXPECT_TRUE(r.started);
}

TEST_F(ProcessStarterTest, ArgumentsThatAreNoPathsAreLeftAlone)
{
    addProgram(m_bin + QStringLiteral("/notepad"));
    // A bare file name is not resolved, and trailing blanks are trimmed. A line with no argument
    // gives an empty list, and an inner double blank survives inside the one argument.
    const std::pair<const char *, QStringList> cases[] = {
        {"notepad IRReturn.txt", {QStringLiteral("IRReturn.txt")}},
        {"notepad", {}},
        {"notepad ", {}},
        {"notepad Q:\\Nowhere\\IRReturn.txt", {QStringLiteral("Q:\\Nowhere\\IRReturn.txt")}}, // no drive Q
        {"notepad a  b ", {QStringLiteral("a  b")}},
    };
    for (const auto &[line, arguments] : cases) {
        EXPECT_TRUE(ProcessStarter::startCommandLine(QString::fromLatin1(line), WindowStyle::MaximizedFocus))
            << line;
        EXPECT_EQ(last().arguments, arguments) << line;
    }
}

TEST_F(ProcessStarterTest, ANativeFolderWithABackslashResolves)
{
    addProgram(m_bin + QStringLiteral("/notepad"));
    // The program folder is native, and the backslash before the file name is read as a separator
    // and rewritten as '/'.
    ProcessStarter::startCommandLine(QStringLiteral("notepad ") + env.programFolder() +
                                         QStringLiteral("\\Qelanrtn.txt"),
                                     WindowStyle::MaximizedFocus);
    EXPECT_EQ(last().arguments, QStringList{env.programFolder() + QStringLiteral("/Qelanrtn.txt")});
}

TEST_F(ProcessStarterTest, WithoutNotepadTheDesktopOpenerTakesTheFile)
{
    // Only xdg-open is in PATH. It becomes the program and gets just the file as its argument.
    const QString opener = addProgram(m_bin + QStringLiteral("/xdg-open"));
    EXPECT_TRUE(ProcessStarter::startCommandLine(QStringLiteral("notepad /tmp/IRReturn.txt"),
                                                 WindowStyle::MaximizedFocus));
    EXPECT_EQ(last().program, opener);
    EXPECT_EQ(last().arguments, QStringList{QStringLiteral("/tmp/IRReturn.txt")});
}

TEST_F(ProcessStarterTest, NothingToStartIsReportedAsAFailure)
{
    // PATH is still empty here. The record keeps the requested name and marks the start as failed.
    EXPECT_FALSE(ProcessStarter::startCommandLine(QStringLiteral("notepad /tmp/IRReturn.txt"),
                                                  WindowStyle::MaximizedFocus));
    EXPECT_FALSE(last().started);
    EXPECT_EQ(last().program, QStringLiteral("notepad"));
    // Only notepad has a stand-in.
    addProgram(m_bin + QStringLiteral("/xdg-open"));
    EXPECT_FALSE(ProcessStarter::start(QStringLiteral("wordpad"), {}, WindowStyle::NormalFocus));
}

TEST_F(ProcessStarterTest, AWindowsFormProgramMustBeAnExecutableFile)
{
    // A Windows-form program path is resolved like an argument. Each step below adds one condition
    // until the start succeeds.
    const QString submission = QStringLiteral("C:\\Program Files\\Qelmora Interface\\Qelmora.exe");
    EXPECT_FALSE(ProcessStarter::start(submission, {}, WindowStyle::NormalFocus)); // no drive C

    const QString drive = env.addDrive('c');
    ASSERT_TRUE(QDir(drive).mkpath(QStringLiteral("program files/qelmora interface")));
    EXPECT_FALSE(ProcessStarter::start(submission, {}, WindowStyle::NormalFocus)); // no program

    // The folders are lower case and the file upper case, unlike the requested path, so the match
    // must ignore case at every level.
    const QString local = drive + QStringLiteral("/program files/qelmora interface/QELMORA.EXE");
    addProgram(local, false);
    EXPECT_FALSE(ProcessStarter::start(submission, {}, WindowStyle::NormalFocus)); // not executable

    addProgram(local, true);
    EXPECT_TRUE(ProcessStarter::start(submission, {}, WindowStyle::NormalFocus));
    // The recorded program is the path through the c: link, using the case found on disk.
    EXPECT_EQ(last().program,
              env.prefix() + QStringLiteral("/dosdevices/c:/program files/qelmora interface/QELMORA.EXE"));
    EXPECT_EQ(last().style, WindowStyle::NormalFocus);
}

TEST_F(ProcessStarterTest, AStartedProgramGetsItsArgumentsWithoutAShell)
{
    const QString program = addProgram(m_bin + QStringLiteral("/notepad"));
    const QString marker = env.root() + QStringLiteral("/shell-ran");
    // Had the argument passed through a shell, the ';' would run touch and create the marker.
    const QString argument = QStringLiteral("a b; touch ") + marker;
    ProcessStarter::setRecording(false);
    ASSERT_TRUE(
        ProcessStarter::startCommandLine(QStringLiteral("notepad ") + argument, WindowStyle::MaximizedFocus));
    const QString expected = argument + QLatin1Char('\n');
    QString written;
    // Polls for up to ten seconds in 50 ms steps because the script runs on its own. QTest::qWait
    // keeps processing events meanwhile.
    for (int waited = 0; waited < 10000 && written != expected; waited += 50) {
        QTest::qWait(50);
        QFile args(program + QStringLiteral(".args"));
        if (args.open(QIODevice::ReadOnly))
            written = QString::fromLocal8Bit(args.readAll());
    }
    EXPECT_EQ(written, expected);
    // With no marker, the whole text, ';' included, reached the script as a single argument.
    EXPECT_FALSE(QFile::exists(marker));
}

} // namespace

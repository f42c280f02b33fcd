/*
 * Runs the program under test as a child process with a chosen DISPLAY and Qt platform plugin, and
 * checks that a window system it cannot reach ends it with exit status 1 and a plain message on
 * standard error, rather than an abort. unusedDisplay picks a display number that has neither an X
 * socket nor a lock file. startProgram builds the child's environment and gathers its exit code,
 * exit status and error output into a Started, which each test then reads.
 */
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

// A display number on which no X server listens on this machine.
QString unusedDisplay()
{
    // The search counts up from 517 and takes the first number with neither file; for example, if
    // /tmp/.X11-unix/X517 exists, :518 is tried next.
    for (int n = 517;; ++n) {
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) &&
            !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            return QStringLiteral(":%1").arg(n);
    }
}

struct Started
{
    int exitCode;
    QProcess::ExitStatus status;
    QString errors;
};

Started startProgram(const QString &display, const QString &platform)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // WAYLAND_DISPLAY and any inherited QT_QPA_PLATFORM are removed so that the child's choice
    // rests only on DISPLAY and the platform argument. An empty platform leaves Qt to choose its
    // default.
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("DISPLAY"), display);
    if (!platform.isEmpty())
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(QEL_PROGRAM), {});
    // The -1 means no timeout, so a child that never ends holds the test.
    EXPECT_TRUE(program.waitForFinished(-1));
    return {program.exitCode(), program.exitStatus(), QString::fromLocal8Bit(program.readAllStandardError())};
}

// A DISPLAY left over from an earlier session: said in plain words, with what to do, and the
// program ends with status 1 rather than an abort.
TEST(WindowSystemCheck, ADisplayWithoutAnXServerIsSaidPlainly)
{
    const QString display = unusedDisplay();
    const Started started = startProgram(display, QString());
    EXPECT_EQ(started.status, QProcess::NormalExit);
    EXPECT_EQ(started.exitCode, 1);
    EXPECT_TRUE(started.errors.contains(
        QStringLiteral("no X server answers on the display \"%1\" that DISPLAY names").arg(display)))
        << started.errors.toStdString();
    EXPECT_TRUE(started.errors.contains(QStringLiteral("over ssh -X"))) << started.errors.toStdString();
    EXPECT_FALSE(started.errors.contains(QStringLiteral("Reinstalling"))) << started.errors.toStdString();
}

TEST(WindowSystemCheck, AWindowSystemThatCannotStartIsNamed)
{
    const Started started = startProgram(QString(), QStringLiteral("nosuchsystem"));
    EXPECT_EQ(started.status, QProcess::NormalExit);
    EXPECT_EQ(started.exitCode, 1);
    EXPECT_TRUE(
        started.errors.contains(QStringLiteral("QT_QPA_PLATFORM \"nosuchsystem\") could not be reached")))
        << started.errors.toStdString();
}

} // namespace

// qel: gui
#include "platform/MessageBox.h"
#include "platform/ProcessStarter.h"
#include "platform/Twips.h"
#include "shell/frmAbout.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <memory>

using platform::MessageBox;
using platform::ProcessStarter;

// Tests the About box through its single-instance showWindow entry, with a new test environment
// made in init and dropped in cleanup.
class tst_frmAbout : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void captionsComeFromTheBuild();
    void layout();
    void showsOneBoxAndLoadsItAfresh();
    void keysAndCloseBox_data();
    void keysAndCloseBox();
    void sysInfoUnavailableIsReported();
    void sysInfoStartsTheProgram();

private:
    frmAbout *open();
    // A closed About box is destroyed only once the deferred-delete events are delivered, so tests
    // call this before they check that a QPointer has gone null.
    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    std::unique_ptr<testsupport::Environment> m_env;
};

void tst_frmAbout::initTestCase()
{
    // The box's caption, its title label and the System Info message title are all expected to
    // show this application name.
    QApplication::setApplicationName(QStringLiteral("QEL"));
}

void tst_frmAbout::init()
{
    m_env = std::make_unique<testsupport::Environment>();
}

void tst_frmAbout::cleanup()
{
    // Closes any About box a test left open, so that the next showWindow builds a new one. The
    // deletes are flushed before the environment is released.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<frmAbout *>(w))
            w->close();
    }
    flushDeletes();
    m_env.reset();
}

frmAbout *tst_frmAbout::open()
{
    // showWindow returns the box already open if there is one, and otherwise a new one.
    frmAbout *about = frmAbout::showWindow();
    // Only a warning, so the checks that follow still run.
    if (!QTest::qWaitForWindowActive(about))
        qWarning("About box not active");
    return about;
}

void tst_frmAbout::captionsComeFromTheBuild()
{
    frmAbout *about = open();
    QCOMPARE(about->windowTitle(), QStringLiteral("About QEL"));
    QCOMPARE(about->findChild<QLabel *>("lblTitle")->text(), QStringLiteral("QEL"));
    QCOMPARE(about->findChild<QLabel *>("lblVersion")->text(), QStringLiteral("Version 1.0.0"));
    // The description begins with the running executable's base name, so it depends on the test
    // binary.
    QCOMPARE(about->findChild<QLabel *>("lblDescription")->text(),
             QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() +
                 QStringLiteral(" - Qelmora account administration and tax returns"));
    QVERIFY(about->findChild<QLabel *>("lblDisclaimer")->text().startsWith(QLatin1String("Warning: ")));
    QCOMPARE(about->findChild<QPushButton *>("cmdOK")->text(), QStringLiteral("OK"));
    QCOMPARE(about->findChild<QPushButton *>("cmdSysInfo")->text(), QStringLiteral("&System Info..."));
}

void tst_frmAbout::layout()
{
    frmAbout *about = open();
    // The box keeps its designed size: its minimum size equals its maximum size, and it shows no
    // minimize or maximize buttons.
    QCOMPARE(about->size(), QSize(platform::twips(5730), platform::twips(3555)));
    QCOMPARE(about->minimumSize(), about->maximumSize());
    QVERIFY(!(about->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(about->findChild<QPushButton *>("cmdOK")->geometry(),
             platform::twipsRect(4245, 2625, 1260, 345));
    QCOMPARE(about->findChild<QPushButton *>("cmdSysInfo")->geometry(),
             platform::twipsRect(4260, 3075, 1245, 345));

    // The focus starts on OK and moves between the two buttons only.
    auto *ok = about->findChild<QPushButton *>("cmdOK");
    QTRY_VERIFY(ok->hasFocus());
    QTest::keyClick(ok, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cmdSysInfo"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cmdOK"));
}

void tst_frmAbout::showsOneBoxAndLoadsItAfresh()
{
    const QPointer<frmAbout> first = open();
    // A second showWindow while the first box is open gives back that same object.
    QCOMPARE(frmAbout::showWindow(), first.data());

    auto *version = first->findChild<QLabel *>("lblVersion");
    version->setText(QStringLiteral("changed"));
    // The edited text survives, which shows that the open box is shown again rather than reloaded.
    QCOMPARE(frmAbout::showWindow()->findChild<QLabel *>("lblVersion")->text(), QStringLiteral("changed"));

    QTest::mouseClick(first->findChild<QPushButton *>("cmdOK"), Qt::LeftButton);
    flushDeletes();
    // OK destroys the box, so the next open gives a newly loaded box with the original version
    // text.
    QVERIFY(first.isNull());

    frmAbout *second = open();
    QVERIFY(second->isVisible());
    QCOMPARE(second->findChild<QLabel *>("lblVersion")->text(), QStringLiteral("Version 1.0.0"));
}

void tst_frmAbout::keysAndCloseBox_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key"); // 0: the close box
    QTest::addColumn<bool>("closes");

    QTest::newRow("Enter on OK") << "cmdOK" << int(Qt::Key_Return) << true;
    QTest::newRow("Esc on OK") << "cmdOK" << int(Qt::Key_Escape) << true;
    QTest::newRow("Esc on System Info") << "cmdSysInfo" << int(Qt::Key_Escape) << true;
    // Enter on System Info presses that button rather than OK, and the box stays open.
    QTest::newRow("Enter on System Info") << "cmdSysInfo" << int(Qt::Key_Return) << false;
    // A key of 0 closes the box through close(), the same path as the title bar's close button.
    QTest::newRow("close box") << "cmdOK" << 0 << true;
}

void tst_frmAbout::keysAndCloseBox()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(bool, closes);
    const QPointer<frmAbout> about = open();
    auto *target = about->findChild<QPushButton *>(focus);
    target->setFocus();
    QTRY_VERIFY(target->hasFocus());

    if (key == 0)
        about->close();
    else
        QTest::keyClick(target, Qt::Key(key));

    if (closes) {
        // When this first passes, the box may be deleted already or only hidden; the flush and the
        // next check confirm that it was deleted.
        QTRY_VERIFY(about.isNull() || !about->isVisible());
        flushDeletes();
        QVERIFY(about.isNull());
        QVERIFY(MessageBox::calls().isEmpty());
    } else {
        // Enter presses System Info; with no system information program that means the message.
        QTRY_COMPARE(MessageBox::calls().size(), 1);
        QVERIFY(about->isVisible());
    }
}

void tst_frmAbout::sysInfoUnavailableIsReported()
{
    // A registry without either of the system information program's values.
    m_env->writeRegistry(QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                                        "[HKEY_LOCAL_MACHINE\\Software\\Brunmoor\\Morlaine]\r\n"
                                        "\"Database\"=\"K:\\\\\"\r\n"));
    const QPointer<frmAbout> about = open();
    QTest::mouseClick(about->findChild<QPushButton *>("cmdSysInfo"), Qt::LeftButton);

    const QList<platform::MessageBoxCall> calls = MessageBox::calls();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.at(0).text, QStringLiteral("System Information Is Unavailable At This Time"));
    QCOMPARE(calls.at(0).title, QStringLiteral("QEL"));
    QCOMPARE(calls.at(0).buttons, platform::MsgButtons::OK);
    // No icon, unlike the menu window's failure messages, which use Information.
    QCOMPARE(calls.at(0).icon, platform::MsgIcon::None);
    // When no program is found, no start is recorded at all.
    QVERIFY(ProcessStarter::records().isEmpty());
    QVERIFY(about->isVisible());
}

void tst_frmAbout::sysInfoStartsTheProgram()
{
    // The PATH value written below points at this file on the fake drive C, so StartSysInfo takes
    // its first route.
    const QString folder =
        m_env->addDrive('c') + QStringLiteral("/Program Files/Common Files/Microsoft Shared/MSInfo");
    QVERIFY(QDir().mkpath(folder));
    QFile program(folder + QStringLiteral("/msinfo32.exe"));
    QVERIFY(program.open(QIODevice::WriteOnly));
    program.close();
    // The file is empty; the owner execute bit is what the recorded start, marked as started,
    // depends on.
    program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_env->writeRegistry(QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                                        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\r\n"
                                        "\"PATH\"=\"C:\\\\Program Files\\\\Common Files\\\\Microsoft "
                                        "Shared\\\\MSInfo\\\\msinfo32.exe\"\r\n"));

    const QPointer<frmAbout> about = open();
    QTest::mouseClick(about->findChild<QPushButton *>("cmdSysInfo"), Qt::LeftButton);

    QCOMPARE(ProcessStarter::records().size(), 1);
    QVERIFY(ProcessStarter::records().at(0).started);
    QCOMPARE(ProcessStarter::records().at(0).style, platform::WindowStyle::NormalFocus);
    QVERIFY(MessageBox::calls().isEmpty());
    // Starting the program leaves the About box open.
    QVERIFY(about->isVisible());
}

QTEST_MAIN(tst_frmAbout)
#include "tst_frmAbout.moc"

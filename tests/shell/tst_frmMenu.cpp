// qel: gui
#include "platform/Help.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/ProcessStarter.h"
#include "platform/Program.h"
#include "platform/Twips.h"
#include "register/frmQELMaint.h"
#include "register/frmQELView.h"
#include "shell/frmAbout.h"
#include "shell/frmMenu.h"
#include "support/TestSupport.h"
#include "support/WindowTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QTest>
#include <memory>

using platform::MessageBox;
using platform::ProcessStarter;

// Tests the main menu window: its layout, captions and tab order, the settings it loads from the
// registry and exposes through DatabaseSettings, and the programs its buttons start. Starts and
// message boxes are read back from ProcessStarter and MessageBox.
class tst_frmMenu : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void windowAndMenu();
    void buttons_data();
    void buttons();
    void settingsControls();
    void captionsAreFullyVisible();
    void thePictureFillsTheClientArea();
    void tabOrderVisitsButtonsAndCheckBoxes();
    void loadFillsTheSettingsFromTheRegistry();
    void settingsAreReadLive();
    void notepadButtonsOpenTheReturn_data();
    void notepadButtonsOpenTheReturn();
    void submissionStartsTheProgram();
    void failedStartsAreReported_data();
    void failedStartsAreReported();
    void aFailingOpenerIsReported_data();
    void aFailingOpenerIsReported();
    void exitAndCloseBoxEndTheProgram();
    void aboutShowsOneBox();
    void f1OpensTheHelpContext();
    void workWindowsShowOnce();

private:
    std::unique_ptr<frmMenu> openMenu();
    // A folder holding an executable "notepad", to put on PATH.
    QString fakeNotepadFolder();
    void emptyPath();
    template <typename T> T *control(const char *name) { return testsupport::control<T>(m_menu.get(), name); }

    // PATH as it was when the suite started; cleanup puts it back because several tests replace
    // it.
    QByteArray m_path;
    // Made new in init and released in cleanup, after the menu window.
    std::unique_ptr<testsupport::Environment> m_env;
    // Declared after m_env, so even without cleanup's explicit reset the window is destroyed
    // before the environment.
    std::unique_ptr<frmMenu> m_menu;
};

void tst_frmMenu::initTestCase()
{
    QApplication::setApplicationName(QStringLiteral("QEL"));
    // Saved once here, for cleanup to restore after each test.
    m_path = qgetenv("PATH");
}

void tst_frmMenu::init()
{
    m_env = std::make_unique<testsupport::Environment>();
}

void tst_frmMenu::cleanup()
{
    // The About box and the work windows are top-level windows separate from the menu. They are
    // closed, and their deferred deletes flushed, before the menu and then the environment are
    // released.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<frmAbout *>(w) || qobject_cast<frmQELMaint *>(w) || qobject_cast<frmQELView *>(w))
            w->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_menu.reset();
    m_env.reset();
    // Restores PATH for tests that changed it with emptyPath or a fake program folder.
    qputenv("PATH", m_path);
}

std::unique_ptr<frmMenu> tst_frmMenu::openMenu()
{
    auto menu = std::make_unique<frmMenu>();
    // load fills the controls from the registry before the window shows; until then they hold only
    // their start values.
    menu->load();
    menu->show();
    // Activated explicitly so that tests which rely on focus find cmdEntry focused.
    menu->activateWindow();
    if (!QTest::qWaitForWindowActive(menu.get()))
        qWarning("main window not active");
    return menu;
}

QString tst_frmMenu::fakeNotepadFolder()
{
    const QString folder = m_env->root() + QStringLiteral("/bin");
    QDir().mkpath(folder);
    QFile notepad(folder + QStringLiteral("/notepad"));
    if (!notepad.open(QIODevice::WriteOnly))
        qFatal("cannot write the fake notepad");
    // A shell script that exits with 0, so a start of it succeeds without opening anything.
    notepad.write("#!/bin/sh\nexit 0\n");
    notepad.close();
    // Without the owner execute bit the script would not be found as a program on PATH.
    notepad.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

void tst_frmMenu::emptyPath()
{
    const QString folder = m_env->root() + QStringLiteral("/empty-bin");
    QDir().mkpath(folder);
    // PATH becomes a folder that exists but is empty, so neither an editor nor a desktop opener
    // can be found.
    qputenv("PATH", QFile::encodeName(folder));
}

void tst_frmMenu::windowAndMenu()
{
    m_menu = openMenu();
    // The title keeps its leading space; setMainCaption later replaces it with a longer text that
    // adds the database location.
    QCOMPARE(m_menu->windowTitle(), QStringLiteral(" QEL administration"));
    // F1 is expected to request this same context number.
    QCOMPARE(m_menu->helpContextID(), 1000);

    // The client area below the menu bar.
    const QLabel *picture = control<QLabel>("Picture1");
    // The picture's parent is the client area below the menu bar.
    QCOMPARE(picture->parentWidget()->size(), QSize(platform::twips(12315), platform::twips(7680)));
    QCOMPARE(picture->geometry(), platform::twipsRect(2400, 0, 9855, 7575));
    QCOMPARE(picture->pixmap().size(), QSize(661, 512));
    QCOMPARE(control<QGroupBox>("fraButtons")->geometry(), platform::twipsRect(120, 0, 2295, 7575));
    // The frame shows no title, only its buttons.
    QVERIFY(control<QGroupBox>("fraButtons")->title().isEmpty());

    // The File menu is looked up by the object name "munufile"; its actions are About, a separator
    // and Exit, in that order.
    auto *file = control<QMenu>("munufile");
    QCOMPARE(file->title(), QStringLiteral("File"));
    const QList<QAction *> items = file->actions();
    QCOMPARE(items.size(), 3);
    QCOMPARE(items.at(0)->objectName(), QStringLiteral("mnuAbout"));
    QCOMPARE(items.at(0)->text(), QStringLiteral("About"));
    QVERIFY(items.at(1)->isSeparator());
    QCOMPARE(items.at(1)->objectName(), QStringLiteral("mnuDash"));
    QCOMPARE(items.at(2)->objectName(), QStringLiteral("mnuExit"));
    QCOMPARE(items.at(2)->text(), QStringLiteral("E&xit"));
}

void tst_frmMenu::buttons_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("top");

    // top is in twips. Every button shares left 120, width 2055 and height 735, and each top is
    // 840 below the one before it, e.g. 360 + 840 = 1200 for the enquiry button.
    QTest::newRow("entry") << "cmdEntry"
                           << "QEL &maintenance" << 360;
    QTest::newRow("enquiry") << "cmdEnquiry"
                             << "QEL &enquiry" << 1200;
    QTest::newRow("output") << "cmdOutput"
                            << "QEL &output" << 2040;
    QTest::newRow("submit") << "cmdSubmit"
                            << "QEL &submission" << 2880;
    QTest::newRow("edit return") << "cmdEditReturn"
                                 << "Edit QEL &return" << 3720;
    QTest::newRow("annual") << "cmdAnnualReturn"
                            << "&Annual return output" << 4560;
    QTest::newRow("edit annual") << "cmdEditAnReturn"
                                 << "Edit A&nnual return" << 5400;
    // The exit caption ends with a space, and the comparison keeps it.
    QTest::newRow("exit") << "cmdExit"
                          << "E&xit QEL " << 6240;
}

void tst_frmMenu::buttons()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(int, top);
    m_menu = openMenu();
    auto *button = m_menu->findChild<QPushButton *>(name);
    QVERIFY(button);
    QCOMPARE(button->text(), caption);
    QCOMPARE(button->parentWidget()->objectName(), QStringLiteral("fraButtons"));
    QCOMPARE(button->geometry(), platform::twipsRect(120, top, 2055, 735));
    QVERIFY(button->isVisible());
}

void tst_frmMenu::settingsControls()
{
    m_menu = openMenu();
    auto *chkSQL = control<QCheckBox>("chkSQL");
    auto *chkAdmin = control<QCheckBox>("chkAdmin");
    QCOMPARE(chkSQL->text(), QStringLiteral("Are we connecting to SQL server?"));
    QCOMPARE(chkAdmin->text(), QStringLiteral("Use SA login for sql?"));
    // The check boxes are wider than the text box, for their captions' sake.
    QCOMPARE(chkSQL->geometry(), platform::twipsRect(120, 1800, 2535, 555));
    QCOMPARE(control<QLineEdit>("txtDatabase")->geometry(), platform::twipsRect(120, 2400, 1695, 285));
    QCOMPARE(chkAdmin->geometry(), platform::twipsRect(120, 2700, 2535, 435));

    // All six settings controls sit on the picture, not on the button frame.
    for (const char *name : {"chkSQL", "chkAdmin", "txtDatabase", "sqlUserName", "sqlPW", "SQLSubset"}) {
        QWidget *c = control<QWidget>(name);
        QCOMPARE(c->parentWidget()->objectName(), QStringLiteral("Picture1"));
    }
    QVERIFY(control<QLineEdit>("txtDatabase")->isVisible());
    // The user name, password and subset boxes exist but stay hidden; only the database box shows.
    for (const char *name : {"sqlUserName", "sqlPW", "SQLSubset"})
        QVERIFY2(!control<QLineEdit>(name)->isVisible(), name);
    QCOMPARE(control<QLineEdit>("sqlPW")->echoMode(), QLineEdit::Password);
    // The subset box is masked like the password box.
    QCOMPARE(control<QLineEdit>("SQLSubset")->echoMode(), QLineEdit::Password);
    QCOMPARE(control<QLineEdit>("sqlUserName")->echoMode(), QLineEdit::Normal);
}

void tst_frmMenu::captionsAreFullyVisible()
{
    m_menu = openMenu();
    // Measured in the font the desktop gives the window, so that no caption is cut short.
    for (QPushButton *b : control<QGroupBox>("fraButtons")->findChildren<QPushButton *>()) {
        const QFontMetrics fm(b->font());
        const int margin = b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b);
        // The ampersand only marks the mnemonic and is not drawn, so it is removed before
        // measuring.
        const QString text = QString(b->text()).remove(QLatin1Char('&'));
        // A caption fits when its width plus one button margin on each side is no wider than the
        // button.
        QVERIFY2(fm.horizontalAdvance(text) + 2 * margin <= b->width(), qPrintable(text));
        QVERIFY2(fm.height() <= b->height(), qPrintable(text));
    }
    QList<QWidget *> shown;
    for (QWidget *c : control<QLabel>("Picture1")->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (c->isVisible())
            shown << c;
    }
    // Three controls show: the database box and the two check boxes, because the other three are
    // hidden.
    QCOMPARE(shown.size(), 3);
    for (const char *name : {"chkSQL", "chkAdmin"}) {
        auto *box = control<QCheckBox>(name);
        // A check box's text begins after the indicator and its spacing, so only the rest of the
        // width is room for text.
        const int textLeft = box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
                             box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
        const int room = box->width() - textLeft;
        // The text is measured with word wrap inside that room and a height too large to clip, so
        // the check fails only if the wrapped text is wider than the room or taller than the box.
        const QRect needed =
            QFontMetrics(box->font()).boundingRect(QRect(0, 0, room, 10000), Qt::TextWordWrap, box->text());
        QVERIFY2(needed.width() <= room && needed.height() <= box->height(), name);
    }
    // Nothing on the picture covers part of another control.
    for (QWidget *a : shown) {
        for (QWidget *b : shown) {
            if (a != b)
                QVERIFY2(!a->geometry().intersects(b->geometry()), qPrintable(a->objectName()));
        }
    }
}

void tst_frmMenu::thePictureFillsTheClientArea()
{
    m_menu = openMenu();
    QWidget *client = control<QLabel>("Picture1")->parentWidget();
    const QImage shown = client->grab().toImage();
    const QImage picture = control<QLabel>("Picture1")->pixmap().toImage();
    const QColor grey = client->palette().color(QPalette::Window);
    // Right of the picture and below it, where neither the picture box nor the buttons' frame
    // reaches, the window shows the picture's own edge rather than its grey background.
    const QPoint strips[] = {{shown.width() - 1, shown.height() - 1},
                             {shown.width() - 1, 100},
                             {shown.width() - 100, shown.height() - 1},
                             {300, shown.height() - 1}};
    for (const QPoint &at : strips) {
        const QColor colour = shown.pixelColor(at);
        QVERIFY2(colour != grey, qPrintable(QStringLiteral("%1,%2").arg(at.x()).arg(at.y())));
        // A point past the pixmap is clamped to the pixmap's last column or row, so the expected
        // colour is the picture's edge pixel carried outward; e.g. with a 661-pixel-wide pixmap, a
        // point at x = 900 is compared with column 660.
        const QPoint edge(qMin(at.x(), picture.width() - 1), qMin(at.y(), picture.height() - 1));
        QCOMPARE(colour, picture.pixelColor(edge));
    }
}

void tst_frmMenu::tabOrderVisitsButtonsAndCheckBoxes()
{
    m_menu = openMenu();
    auto *first = control<QPushButton>("cmdEntry");
    QTRY_VERIFY(first->hasFocus());

    // After cmdExit the focus goes to the check boxes, admin before SQL, then to the two
    // annual-return buttons, and back round to cmdEntry. The database box is never visited.
    const QStringList expected{"cmdEnquiry", "cmdOutput", "cmdSubmit",       "cmdEditReturn",   "cmdExit",
                               "chkAdmin",   "chkSQL",    "cmdAnnualReturn", "cmdEditAnReturn", "cmdEntry"};
    QStringList visited;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // A null focus widget is recorded as an empty name, so the list comparison fails instead
        // of dereferencing null.
        visited << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
    }
    QCOMPARE(visited, expected);

    // The text box takes the focus only by the mouse.
    auto *database = control<QLineEdit>("txtDatabase");
    QTest::mouseClick(database, Qt::LeftButton);
    QTRY_VERIFY(database->hasFocus());
}

void tst_frmMenu::loadFillsTheSettingsFromTheRegistry()
{
    m_env->writeRegistry(QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                                        "[HKEY_LOCAL_MACHINE\\Software\\Brunmoor\\Morlaine]\r\n"
                                        "\"Database\"=\"SRV01\"\r\n"
                                        "\"SQLDatabase\"=\"SRV01\"\r\n"
                                        "\"Admin\"=dword:00000000\r\n"
                                        "\"AdminUserName\"=\"qeluser\"\r\n"
                                        "\"AdminPW\"=\"s3cret\"\r\n"
                                        "\"DataSubset\"=\"01\"\r\n"));
    frmMenu menu;
    // Before the load step the controls hold their start values.
    QCOMPARE(menu.txtDatabase(), QString());
    QCOMPARE(menu.chkSQL(), 0);
    QCOMPARE(menu.chkAdmin(), 1);
    // The window registers itself as the current DatabaseSettings when it is built, before load
    // runs.
    QCOMPARE(DatabaseSettings::current(), &menu);

    menu.load();
    QCOMPARE(menu.findChild<QLineEdit *>("txtDatabase")->text(), QStringLiteral("SRV01"));
    QVERIFY(menu.findChild<QCheckBox *>("chkSQL")->isChecked());
    // The Admin value of 0 leaves the admin box unchecked.
    QVERIFY(!menu.findChild<QCheckBox *>("chkAdmin")->isChecked());
    QCOMPARE(menu.findChild<QLineEdit *>("sqlUserName")->text(), QStringLiteral("qeluser"));
    QCOMPARE(menu.findChild<QLineEdit *>("sqlPW")->text(), QStringLiteral("s3cret"));
    QCOMPARE(menu.findChild<QLineEdit *>("SQLSubset")->text(), QStringLiteral("01"));
    // load also sets the help file to QELHelp.chm in the program folder, with the ">main" suffix.
    QCOMPARE(platform::Help::helpFile(), m_env->programFolder() + QStringLiteral("/QELHelp.chm>main"));
}

void tst_frmMenu::settingsAreReadLive()
{
    m_env->writeRegistry(QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                                        "[HKEY_LOCAL_MACHINE\\Software\\Brunmoor\\Morlaine]\r\n"
                                        "\"Database\"=\"SRV01\"\r\n"
                                        "\"SQLDatabase\"=\"SRV01\"\r\n"
                                        "\"Admin\"=dword:00000001\r\n"));
    m_menu = openMenu();
    DatabaseSettings *settings = DatabaseSettings::current();
    QCOMPARE(settings, static_cast<DatabaseSettings *>(m_menu.get()));
    // The getters agree with what load put into the controls.
    QCOMPARE(settings->txtDatabase(), QStringLiteral("SRV01"));
    QCOMPARE(settings->chkSQL(), 1);
    QCOMPARE(settings->chkAdmin(), 1);

    // One click changes chkSQL at once, so the settings are read from the live controls, not from
    // values stored at load.
    QTest::mouseClick(control<QCheckBox>("chkSQL"), Qt::LeftButton);
    QCOMPARE(settings->chkSQL(), 0);
    auto *database = control<QLineEdit>("txtDatabase");
    // selectAll makes the typed text replace the old value instead of being added to it.
    database->selectAll();
    QTest::keyClicks(database, "K:\\");
    QCOMPARE(settings->txtDatabase(), QStringLiteral("K:\\"));

    // setMainCaption sets the window title directly.
    settings->setMainCaption(QStringLiteral(" QEL administration (QEL.mdb location is K:\\)"));
    QCOMPARE(m_menu->windowTitle(), QStringLiteral(" QEL administration (QEL.mdb location is K:\\)"));

    m_menu.reset();
    // Destroying the window unregisters it, so no current settings remain.
    QCOMPARE(DatabaseSettings::current(), nullptr);
}

void tst_frmMenu::notepadButtonsOpenTheReturn_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("file");
    QTest::newRow("periodic") << "cmdEditReturn"
                              << "IRReturn.txt";
    QTest::newRow("annual") << "cmdEditAnReturn"
                            << "Qelanrtn.txt";
}

void tst_frmMenu::notepadButtonsOpenTheReturn()
{
    QFETCH(QString, button);
    QFETCH(QString, file);
    // A blank in the folder must not split the file name into two arguments.
    const QString folder = m_env->root() + QStringLiteral("/my programs");
    QDir().mkpath(folder);
    // The return files are looked for in the program folder, which here has a blank in its name.
    platform::Paths::setProgramFolder(folder);
    const QString bin = fakeNotepadFolder();
    // Only the fake notepad's folder is on PATH, so that notepad is the editor found.
    qputenv("PATH", QFile::encodeName(bin));

    m_menu = openMenu();
    QTest::mouseClick(m_menu->findChild<QPushButton *>(button), Qt::LeftButton);

    const QList<platform::StartRecord> records = ProcessStarter::records();
    QCOMPARE(records.size(), 1);
    // The recorded program is the full path of the notepad found on PATH.
    QCOMPARE(records.at(0).program, bin + QStringLiteral("/notepad"));
    // The return file is passed as one argument, the program folder joined with the file name,
    // blank included.
    QCOMPARE(records.at(0).arguments, QStringList{folder + QLatin1Char('/') + file});
    // notepad starts maximized, while the submission program starts in a normal window.
    QCOMPARE(records.at(0).style, platform::WindowStyle::MaximizedFocus);
    QVERIFY(records.at(0).started);
    // The return file does not exist: that is Notepad's to report.
    QVERIFY(MessageBox::calls().isEmpty());
}

void tst_frmMenu::submissionStartsTheProgram()
{
    const QString driveC = m_env->addDrive('c');
    // The submission program is looked for at this fixed place on drive C.
    const QString folder = driveC + QStringLiteral("/Program Files/Qelmora Interface");
    QDir().mkpath(folder);
    QFile program(folder + QStringLiteral("/Qelmora.exe"));
    QVERIFY(program.open(QIODevice::WriteOnly));
    program.close();
    program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    m_menu = openMenu();
    QTest::mouseClick(control<QPushButton>("cmdSubmit"), Qt::LeftButton);

    const QList<platform::StartRecord> records = ProcessStarter::records();
    QCOMPARE(records.size(), 1);
    // Compared by canonical path, so a different spelling of the same file does not matter.
    QCOMPARE(QFileInfo(records.at(0).program).canonicalFilePath(), QFileInfo(program).canonicalFilePath());
    QVERIFY(records.at(0).arguments.isEmpty());
    QCOMPARE(records.at(0).style, platform::WindowStyle::NormalFocus);
    QVERIFY(records.at(0).started);
    QVERIFY(MessageBox::calls().isEmpty());
}

void tst_frmMenu::failedStartsAreReported_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("existing"); // a file made in the returns folder first, if any
    QTest::addColumn<QString>("message");  // %1: the program folder
    // Each row fills %2 with the return's file name now and keeps a literal "%1" for the program
    // folder, which is known only when the test runs.
    const QString missing =
        QStringLiteral("Unable to find the document %1/%2 - please find this file manually");
    const QString noEditor = QStringLiteral("Unable to open the document %1/%2: no text editor could be "
                                            "started (neither notepad nor xdg-open was "
                                            "found) - please open this file manually");
    // The submission message has no "%1", so it is compared as it stands.
    QTest::newRow("submission")
        << "cmdSubmit" << QString()
        << "Unable to find the submission program - please run this application manually";
    QTest::newRow("periodic, no file")
        << "cmdEditReturn" << QString() << missing.arg(QStringLiteral("%1"), QStringLiteral("IRReturn.txt"));
    QTest::newRow("annual, no file") << "cmdEditAnReturn" << QString()
                                     << missing.arg(QStringLiteral("%1"), QStringLiteral("Qelanrtn.txt"));
    // The file is there, so it is the editor that is missing, not the document.
    QTest::newRow("periodic, file there")
        << "cmdEditReturn"
        << "IRReturn.txt" << noEditor.arg(QStringLiteral("%1"), QStringLiteral("IRReturn.txt"));
    // As the annual return writes it: the name's case differs from the button's.
    QTest::newRow("annual, file there")
        << "cmdEditAnReturn"
        << "QELANRTN.txt" << noEditor.arg(QStringLiteral("%1"), QStringLiteral("Qelanrtn.txt"));
}

void tst_frmMenu::failedStartsAreReported()
{
    QFETCH(QString, button);
    QFETCH(QString, existing);
    QFETCH(QString, message);
    emptyPath(); // neither notepad nor a desktop opener; and no drive C for the submission program
    if (!existing.isEmpty()) {
        QFile file(m_env->programFolder() + QLatin1Char('/') + existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The content does not matter; only the file's presence changes which message is shown.
        file.write("Header|2024/01/15\r\n");
    }
    m_menu = openMenu();
    // The box is titled with the caption as it stands.
    const QString caption = QStringLiteral(" QEL administration (QEL.mdb location is K:\\)");
    // The message must take as its title the caption set after load, not the one load set.
    m_menu->setMainCaption(caption);

    QTest::mouseClick(m_menu->findChild<QPushButton *>(button), Qt::LeftButton);

    // One start was tried and recorded as not started.
    QCOMPARE(ProcessStarter::records().size(), 1);
    QVERIFY(!ProcessStarter::records().at(0).started);
    const QList<platform::MessageBoxCall> calls = MessageBox::calls();
    QCOMPARE(calls.size(), 1);
    // Only messages that contain "%1" get the program folder put in; the submission message is
    // compared unchanged.
    QCOMPARE(calls.at(0).text,
             message.contains(QLatin1String("%1")) ? message.arg(m_env->programFolder()) : message);
    QCOMPARE(calls.at(0).title, caption);
    QCOMPARE(calls.at(0).buttons, platform::MsgButtons::OK);
    QCOMPARE(calls.at(0).icon, platform::MsgIcon::Information);
    QVERIFY(!calls.at(0).hourglass); // given back before the message
}

void tst_frmMenu::aFailingOpenerIsReported_data()
{
    QTest::addColumn<int>("exitCode"); // the opener's
    QTest::addColumn<QString>("message");
    // An exit code of 0 means the opener worked, and no message may follow.
    QTest::newRow("opened") << 0 << QString();
    // xdg-open's codes for "no method available" and for a file that is not there.
    QTest::newRow("no handler") << 3
                                << "Unable to open the document %1/IRReturn.txt: no text editor could be "
                                   "started (the desktop's opener found none that works) - please open "
                                   "this file manually";
    QTest::newRow("no file")
        << 2 << "Unable to find the document %1/IRReturn.txt - please find this file manually";
}

void tst_frmMenu::aFailingOpenerIsReported()
{
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    // No notepad: the desktop's opener stands in, and it ends at once with its code.
    const QString bin = m_env->root() + QStringLiteral("/opener-bin");
    QDir().mkpath(bin);
    const QString ran = m_env->root() + QStringLiteral("/opener-ran");
    QFile opener(bin + QStringLiteral("/xdg-open"));
    QVERIFY(opener.open(QIODevice::WriteOnly));
    // The fake opener creates the marker file and then exits with the row's code, so the test can
    // tell that it ran.
    opener.write(QStringLiteral("#!/bin/sh\n: > '%1'\nexit %2\n").arg(ran).arg(exitCode).toLocal8Bit());
    opener.close();
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", QFile::encodeName(bin));
    // Recording is off for this test; the guard turns it back on when the function returns,
    // including when a failed check returns early.
    ProcessStarter::setRecording(false);
    const auto recordAgain = qScopeGuard([] { ProcessStarter::setRecording(true); });

    m_menu = openMenu();
    QTest::mouseClick(control<QPushButton>("cmdEditReturn"), Qt::LeftButton);
    // The button returns before the opener has ended: the window is not held up by it.
    QVERIFY(MessageBox::calls().isEmpty());
    // Waiting for the marker file shows the opener ran before its exit code is judged.
    QTRY_VERIFY(QFileInfo::exists(ran));
    if (message.isEmpty()) {
        // Long enough for the watch to have seen the opener end.
        QTest::qWait(500);
        QVERIFY(MessageBox::calls().isEmpty());
        return;
    }
    // The message comes later, once the opener's exit has been seen, so the check retries until it
    // appears.
    QTRY_COMPARE(MessageBox::calls().size(), 1);
    const platform::MessageBoxCall call = MessageBox::calls().at(0);
    QCOMPARE(call.text, message.arg(m_env->programFolder()));
    // The title is the window title as it stands when the message is shown.
    QCOMPARE(call.title, m_menu->windowTitle());
    QCOMPARE(call.icon, platform::MsgIcon::Information);
}

void tst_frmMenu::exitAndCloseBoxEndTheProgram()
{
    m_menu = openMenu();
    QTest::mouseClick(control<QPushButton>("cmdExit"), Qt::LeftButton);
    // Each way out asks the program to end once, and Program::endRequests counts the requests.
    QCOMPARE(platform::Program::endRequests(), 1);
    control<QAction>("mnuExit")->trigger();
    QCOMPARE(platform::Program::endRequests(), 2);
    // The close box counts as a third request.
    m_menu->close();
    QCOMPARE(platform::Program::endRequests(), 3);
    // The settings store stays readable until the program has ended.
    QVERIFY(m_menu->isVisible());
    QCOMPARE(DatabaseSettings::current(), static_cast<DatabaseSettings *>(m_menu.get()));
}

void tst_frmMenu::aboutShowsOneBox()
{
    m_menu = openMenu();
    auto aboutBoxes = [] {
        QList<frmAbout *> boxes;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            // Only visible About boxes are counted.
            if (auto *about = qobject_cast<frmAbout *>(w); about && about->isVisible())
                boxes << about;
        }
        return boxes;
    };
    control<QAction>("mnuAbout")->trigger();
    QCOMPARE(aboutBoxes().size(), 1);
    const QPointer<frmAbout> first = aboutBoxes().at(0);
    QCOMPARE(first->windowTitle(), QStringLiteral("About QEL"));
    // Centred on the main window.
    QCOMPARE(first->frameGeometry().center(), m_menu->frameGeometry().center());

    control<QAction>("mnuAbout")->trigger();
    QCOMPARE(aboutBoxes().size(), 1);
    // Triggering About a second time shows the same box, not a new one.
    QCOMPARE(aboutBoxes().at(0), first.data());
}

void tst_frmMenu::f1OpensTheHelpContext()
{
    m_menu = openMenu();
    QTRY_VERIFY(control<QPushButton>("cmdEntry")->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    // F1 requests the window's help context, the 1000 that windowAndMenu reads.
    QCOMPARE(platform::Help::requests(), QList<int>{1000});
}

void tst_frmMenu::workWindowsShowOnce()
{
    // A database built from the register script is placed as QEL.mdb in the program folder, so the
    // work windows can open it.
    testsupport::makeDatabase(testsupport::sqlScript(QStringLiteral("qel-register.sql")),
                              m_env->programFolder() + QStringLiteral("/QEL.mdb"));
    m_menu = openMenu();
    auto shown = [] {
        int maint = 0;
        int view = 0;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            maint += qobject_cast<frmQELMaint *>(w) && w->isVisible();
            view += qobject_cast<frmQELView *>(w) && w->isVisible();
        }
        return QPair<int, int>(maint, view);
    };
    control<QPushButton>("cmdEntry")->click();
    control<QPushButton>("cmdEnquiry")->click();
    // Each button is clicked twice, yet only one visible window of each kind is expected.
    control<QPushButton>("cmdEntry")->click();
    control<QPushButton>("cmdEnquiry")->click();
    QCOMPARE(shown(), (QPair<int, int>(1, 1)));
    // Opening the register tells where it was found.
    QCOMPARE(m_menu->windowTitle(), QStringLiteral(" QEL administration (QEL.mdb location is ") +
                                        m_env->programFolder() + QLatin1Char(')'));
}

QTEST_MAIN(tst_frmMenu)
#include "tst_frmMenu.moc"

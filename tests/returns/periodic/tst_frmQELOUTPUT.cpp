// qel: gui
#include "data/DatabaseSettings.h"
#include "platform/Clock.h"
#include "platform/FileDialog.h"
#include "platform/Help.h"
#include "platform/Hourglass.h"
#include "platform/MaskEdBox.h"
#include "platform/MessageBox.h"
#include "platform/Twips.h"
#include "returns/periodic/frmQELOUTPUT.h"
#include "shell/frmMenu.h"
#include "support/TestSupport.h"
#include "support/WindowTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <memory>
#include <optional>

using platform::MaskEdBox;
using platform::MessageBox;
using platform::MsgIcon;

namespace {

// Window title the tests expect both on the window and as the title of the run and recreate
// messages; the period-end refusal and the database error carry "QEL" instead.
const QString kCaption = QStringLiteral(" QEL - ASCII output");
// Base colour of the period-end box while it has the focus; kWhite is its colour once the focus
// has left.
const QColor kCyan(0, 255, 255);
const QColor kWhite(255, 255, 255);

using testsupport::readFile;

// Any open failure or short write stops the whole test program through qFatal, so no check ever
// runs over a fixture that was only partly written.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A register beside the program with three pending events (one of no known kind) and one sent,
// the submission program's settings on drive C: naming the returns folder on drive R:, and the
// clock on 14 June 2024.
struct World : testsupport::Office
{
    // Host path of the register database; it stays empty when the World is built without a
    // register.
    QString qel;
    // Host folder behind the returns folder on drive R:, where the run writes IRReturn.txt.
    QString returns;
    // Host folder behind C:\Temp, where a run leaves its log copy and where the recreate dialog
    // opens.
    QString temp;

    // With withRegister false the drives and settings are still made but no QEL.mdb exists, which
    // is what registerThatCannotBeOpened needs; the clock fixed at 10:07 is why the first run's
    // log is named ZV31052024-1007.log.
    explicit World(bool withRegister = true)
        : Office(QStringLiteral("K:\\"), QDateTime(QDate(2024, 6, 14), QTime(10, 7)))
    {
        const QString c = env.addDrive('c');
        temp = c + QStringLiteral("/Temp");
        QDir().mkpath(temp);
        QDir().mkpath(c + QStringLiteral("/Program Files/Qelmora Interface"));
        // The settings file uses CRLF line ends and a trailing backslash on the path, as a Windows
        // ini file would.
        writeFile(c + QStringLiteral("/Program Files/Qelmora Interface/Settings.ini"),
                  "[Paths]\r\nReturnsPath = R:\\IR Returns\\\r\n");
        returns = env.addDrive('r') + QStringLiteral("/IRReturns");
        QDir().mkpath(returns);
        // Leaving here keeps qel empty, so marks() must not be called on such a World.
        if (!withRegister)
            return;
        qel = env.programFolder() + QStringLiteral("/QEL.mdb");
        testsupport::makeDatabase(testsupport::sqlScript(QStringLiteral("qel-register.sql")), qel);
        // IDs 7, 12 and 30 are pending (RecordOutput 0) and 9 is already sent; 'Bonus' is the kind
        // the return does not write, yet it is still listed and still marked; row 12 has Null CRN
        // and DOB.
        testsupport::execSql(
            qel,
            QStringLiteral("INSERT INTO Qelmoras (ID, Entity, CRN, DOB, Amount, RecordOutput, Type) VALUES "
                           "(7, 'Voucher', 'AB123456C', '2012-05-14', 250, 0, ''),"
                           "(9, 'RAA', 'AB123457D', '2009-11-02', 100, 1, ''),"
                           "(12, 'Bonus', NULL, NULL, 5, 0, ''),"
                           "(30, 'RAA', 'AB12345_', '2010-09-09', 75.5, 0, '');"));
    }

    // Compared against "<missing>" by the tests when no return file exists.
    QByteArray returnFile() const { return readFile(returns + QStringLiteral("/IRReturn.txt")); }

    // "ID RecordOutput PeriodEndSent SentRef" for each row.
    QStringList marks() const
    {
        QStringList out;
        {
            // A separately named connection, so the check never touches the connection the window
            // holds open on the same file.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            db.setDatabaseName(qel);
            db.open();
            // The inner block destroys the query and the database handle before removeDatabase,
            // since Qt warns and keeps the connection while a QSqlDatabase for it is still alive.
            QSqlQuery q(
                QStringLiteral("SELECT ID, RecordOutput, PeriodEndSent, SentRef FROM Qelmoras ORDER BY ID"),
                db);
            while (q.next()) {
                QStringList row;
                // A Null column prints as "-", so the sent row reads "9 1 - -".
                for (int i = 0; i < 4; ++i)
                    row << (q.value(i).isNull() ? QStringLiteral("-") : q.value(i).toString());
                out << row.join(QLatin1Char(' '));
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
        return out;
    }
};

// Expected return: the header carries the period end as yyyy/MM/dd, then the entries in the list's
// order (RAA before Voucher); the CRN is padded to nine characters, the amount has two decimals,
// and Bonus has no line.
const QByteArray kReturn = "Header|2024/05/31\r\n"
                           "RAA|AB12345_ |2010/09/09|75.50|\r\n"
                           "Voucher|AB123456C|2012/05/14|250.00\r\n";
// After a run every pending row of the snapshot, Bonus included, has RecordOutput 1, PeriodEndSent
// set to the run day as dd/MM/yy, and SentRef naming the lowest and highest ID marked (7 and 30);
// row 9, sent before, keeps its Nulls.
const QStringList kMarked{"7 1 14/06/24 From ID 7 to 30", "9 1 - -", "12 1 14/06/24 From ID 7 to 30",
                          "30 1 14/06/24 From ID 7 to 30"};
// The register exactly as World leaves it, used where a run or a recreate must mark nothing.
const QStringList kUnmarked{"7 0 - -", "9 1 - -", "12 0 - -", "30 0 - -"};
// Note the two spaces on each side of the bracketed path; the comparison is exact.
const QString kCreated = QStringLiteral("ASCII file  [R:\\IRReturns\\IRReturn.txt]  has been created");

// The window as the user meets it: loaded, shown and active.
struct Window : testsupport::OwnedWindow<frmQELOUTPUT>
{
    // Each accessor looks its widget up by object name on every call, so they stay valid after the
    // window rebuilds nothing but are only as good as those names in the form.
    MaskEdBox *periodEnd() const { return get<MaskEdBox>("mskPEnd"); }
    QListWidget *list() const { return get<QListWidget>("List1"); }
    QPushButton *create() const { return get<QPushButton>("cmdXML"); }
    QPushButton *recreate() const { return get<QPushButton>("cmdRecreate"); }
    QPushButton *exit() const { return get<QPushButton>("cmdExit"); }

    // "Create, Recreate, Exit" enabled states as three letters, "-" for disabled.
    QString buttons() const
    {
        // For example "--X" after a successful run and "-RX" after a failed one.
        return QString(create()->isEnabled() ? 'C' : '-') + (recreate()->isEnabled() ? 'R' : '-') +
               (exit()->isEnabled() ? 'X' : '-');
    }
    QStringList entries() const
    {
        QStringList out;
        for (int i = 0; i < list()->count(); ++i)
            out << list()->item(i)->text();
        return out;
    }
    // Enter in the period-end box arms "&Create ASCII"; Enter there presses it.
    bool createByKeys() const
    {
        // Fails early if the box cannot take the focus or Enter does not move the focus to the
        // button, so a test never presses a button that was not armed.
        if (!testsupport::giveFocus(periodEnd()) || !testsupport::enterTo(periodEnd(), create()))
            return false;
        // The count is taken before the press so the wait ends on the first new message, not on
        // one left over from earlier steps.
        const qsizetype before = MessageBox::calls().size();
        QTest::keyClick(create(), Qt::Key_Return);
        // qWaitFor returns false on its timeout, which the caller's QVERIFY turns into a failure.
        return QTest::qWaitFor([&] { return MessageBox::calls().size() > before; });
    }
};

// Texts of every recorded message box, in the order they were raised.
QStringList texts()
{
    QStringList out;
    for (const platform::MessageBoxCall &c : MessageBox::calls())
        out << c.text;
    return out;
}

} // namespace

class tst_frmQELOUTPUT : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QApplication::setApplicationName(QStringLiteral("QEL")); }
    // Runs before every test function, so the message boxes, help and dialog requests each test
    // checks come from that test alone.
    void init() { testsupport::recordSeams(); }

    void opensReady();
    void periodEndTest_data();
    void periodEndTest();
    void createAndCreateAgain();
    void invalidPeriodEndStopsTheButton_data();
    void invalidPeriodEndStopsTheButton();
    void mouseEntryIntoThePeriodEnd();
    void logCopyThatFails();
    void failedRunChangesNothing_data();
    void failedRunChangesNothing();
    void registerThatCannotBeOpened();
    void entryThatWouldBreakTheReturn();
    void failureAfterTheNewReturnReplacedTheOld();
    void recreate_data();
    void recreate();
    void recreateOverALinkedOrReadOnlyReturn();
    void oneInstanceFromTheMainWindow();
};

void tst_frmQELOUTPUT::opensReady()
{
    World world;
    // Counted before the window exists, so after closing the count must come back to exactly this
    // value.
    const qsizetype connections = QSqlDatabase::connectionNames().size();
    Window win;
    QVERIFY(win.open());
    QCOMPARE(win.w->windowTitle(), kCaption);
    // Sizes are given in twips and converted by platform::twips, as the form states them.
    QCOMPARE(win.w->size(), QSize(platform::twips(4995), platform::twips(3450)));
    QCOMPARE(win.get<QLabel>("Label2")->text(), QStringLiteral("Period end"));
    QVERIFY(win.get<QLabel>("Label2")->font().bold());
    QCOMPARE(win.get<QLabel>("Label1")->text(), QStringLiteral("Sample of records to be output"));
    QCOMPARE(win.create()->text(), QStringLiteral("&Create ASCII"));
    QCOMPARE(win.recreate()->text(), QStringLiteral("&Recreate"));
    QCOMPARE(win.exit()->text(), QStringLiteral("E&xit"));
    // The buttons side by side along the bottom, below the list.
    QVERIFY(win.create()->x() < win.recreate()->x() && win.recreate()->x() < win.exit()->x());
    QCOMPARE(win.create()->y(), win.exit()->y());
    QVERIFY(win.list()->geometry().bottom() < win.create()->y());
    QVERIFY(win.w->rect().contains(win.exit()->geometry()));
    QCOMPARE(win.buttons(), QStringLiteral("CRX"));
    QCOMPARE(MessageBox::calls().size(), 0);

    // The pending events by kind (without regard to case), then reference; a Null reference
    // shows as nothing.
    QCOMPARE(win.entries(), (QStringList{"Bonus - ", "RAA - AB12345_", "Voucher - AB123456C"}));

    // The proposal for the 14th is the end of the month before; the box has the focus, all
    // selected, in cyan.
    QTRY_VERIFY(win.periodEnd()->hasFocus());
    // On the 14th of June the proposal is the last day of May; Tag keeps the same value, and it is
    // what a refused entry brings back.
    QCOMPARE(win.periodEnd()->Text(), QStringLiteral("31/05/2024"));
    QCOMPARE(win.periodEnd()->Tag(), QStringLiteral("31/05/2024"));
    // Ten characters is the whole dd/MM/yyyy text, so the entire proposal is selected.
    QCOMPARE(win.periodEnd()->SelLength(), 10);
    QCOMPARE(win.periodEnd()->palette().color(QPalette::Base), kCyan);

    // Only these five names are collected, each on its first appearance, so other widgets in the
    // focus chain do not affect the order compared.
    const QStringList expected{"mskPEnd", "cmdXML", "cmdRecreate", "cmdExit", "List1"};
    QStringList chain;
    QWidget *w = win.periodEnd();
    do {
        if (expected.contains(w->objectName()) && !chain.contains(w->objectName()))
            chain << w->objectName();
        w = w->nextInFocusChain();
    } while (w != win.periodEnd());
    QCOMPARE(chain, expected);

    QTest::keyClick(win.periodEnd(), Qt::Key_F1);
    // F1 in the box asks for help context 4000.
    QCOMPARE(platform::Help::requests(), QList<int>{4000});

    // Closing ends the snapshot and the connection.
    QVERIFY(QSqlDatabase::connectionNames().size() > connections);
    win.w->close();
    QCOMPARE(QSqlDatabase::connectionNames().size(), connections);
}

void tst_frmQELOUTPUT::periodEndTest_data()
{
    // "typed" is the digits keyed into the mask, "kept" the text the box must show after Enter;
    // every refused entry falls back to the proposal.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("a valid date stays") << "20032024"
                                        << "20/03/2024";
    // June has 30 days, so day 31 is refused.
    QTest::newRow("day 31 in a 30-day month") << "31062024"
                                              << "31/05/2024";
    QTest::newRow("month 13") << "01132024"
                              << "31/05/2024";
    // Only day and month are given, so the date is incomplete and refused.
    QTest::newRow("half a date") << "1203"
                                 << "31/05/2024";
}

// Leaving the box checks it; Enter leaves it for "&Create ASCII", enabled whatever its state.
void tst_frmQELOUTPUT::periodEndTest()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    World world;
    Window win;
    QVERIFY(win.open());
    QTRY_VERIFY(win.periodEnd()->hasFocus());
    // An earlier valid date does not become the one brought back.
    QTest::keyClicks(win.periodEnd(), QStringLiteral("01012024"));
    win.list()->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(win.list()->hasFocus());
    QCOMPARE(win.periodEnd()->palette().color(QPalette::Base), kWhite);
    QCOMPARE(win.periodEnd()->Text(), QStringLiteral("01/01/2024"));
    // Disabled here to show that Enter in the box enables the button again.
    win.create()->setEnabled(false);

    win.periodEnd()->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(win.periodEnd()->hasFocus());
    // Delete followed by the digits replaces the earlier entry, since a valid row must keep
    // exactly what was typed.
    QTest::keyClick(win.periodEnd(), Qt::Key_Delete);
    QTest::keyClicks(win.periodEnd(), typed);
    QTest::keyClick(win.periodEnd(), Qt::Key_Return);
    QTRY_VERIFY(win.create()->hasFocus());
    QVERIFY(win.create()->isEnabled());
    QCOMPARE(win.periodEnd()->Text(), kept);
    // Only a refused date raises the one exclamation message; an accepted date raises none.
    if (kept == QLatin1String("31/05/2024")) {
        QCOMPARE(MessageBox::calls().size(), 1);
        const platform::MessageBoxCall call = MessageBox::calls().first();
        QCOMPARE(call.text, QStringLiteral("Invalid period end date!"));
        QCOMPARE(call.title, QStringLiteral("QEL"));
        QCOMPARE(call.icon, MsgIcon::Exclamation);
        QCOMPARE(call.buttons, platform::MsgButtons::OK);
    } else {
        QCOMPARE(MessageBox::calls().size(), 0);
    }
    QCOMPARE(world.returnFile(), QByteArray("<missing>")); // Enter only arms the button
}

void tst_frmQELOUTPUT::createAndCreateAgain()
{
    World world;
    Window win;
    QVERIFY(win.open());
    QVERIFY(win.createByKeys());
    QCOMPARE(texts(), QStringList{kCreated});
    QCOMPARE(MessageBox::calls().first().title, kCaption);
    QCOMPARE(MessageBox::calls().first().icon, MsgIcon::Information);
    // After a successful run only Exit stays enabled.
    QCOMPARE(win.buttons(), QStringLiteral("--X"));
    QVERIFY(!platform::Hourglass::showing());
    QCOMPARE(world.returnFile(), kReturn);
    QCOMPARE(world.marks(), kMarked);
    // The log copy is named ZV, the period end as ddMMyyyy, a dash and the run's clock time as
    // HHmm: 31/05/2024 at 10:07 gives ZV31052024-1007.log.
    QCOMPARE(readFile(world.temp + QStringLiteral("/ZV31052024-1007.log")), kReturn);

    // Enter arms it again for a run over the same snapshot, with another period end; an event
    // made pending meanwhile waits for the next opening.
    testsupport::execSql(world.qel, QStringLiteral("UPDATE Qelmoras SET RecordOutput = 0 WHERE ID = 9"));
    platform::Clock::setFixed(QDateTime(QDate(2024, 6, 17), QTime(8, 0)));
    MessageBox::clearCalls();
    win.periodEnd()->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(win.periodEnd()->hasFocus());
    QTest::keyClicks(win.periodEnd(), QStringLiteral("15062024"));
    QTest::keyClick(win.periodEnd(), Qt::Key_Return);
    QTRY_VERIFY(win.create()->hasFocus());
    // Enter in the box enables Create again, but Recreate stays disabled.
    QCOMPARE(win.buttons(), QStringLiteral("C-X"));
    QTest::keyClick(win.create(), Qt::Key_Return);
    QTRY_COMPARE(MessageBox::calls().size(), 1);
    QCOMPARE(texts(), QStringList{kCreated});
    // The same entries are written again; only the header changes, to the new period end.
    QCOMPARE(world.returnFile(), QByteArray(kReturn).replace("2024/05/31", "2024/06/15"));
    QStringList marked = kMarked;
    // PeriodEndSent follows the clock of each run, here the 17th.
    marked.replaceInStrings(QStringLiteral("14/06/24"), QStringLiteral("17/06/24"));
    marked[1] = QStringLiteral("9 0 - -");
    QCOMPARE(world.marks(), marked);
    // The second run adds ZV15062024-0800.log beside the first log instead of replacing it.
    QCOMPARE(QDir(world.temp).entryList(QDir::Files),
             (QStringList{"ZV15062024-0800.log", "ZV31052024-1007.log"}));
    QCOMPARE(win.buttons(), QStringLiteral("--X"));
}

void tst_frmQELOUTPUT::invalidPeriodEndStopsTheButton_data()
{
    QTest::addColumn<bool>("byAccessKey");
    QTest::newRow("Alt+C") << true;
    QTest::newRow("mouse click") << false;
}

// The button's press moves the focus, and the period end's leave test refuses the date: the
// message, the proposal back in the box, and no run until the button is pressed again.
void tst_frmQELOUTPUT::invalidPeriodEndStopsTheButton()
{
    QFETCH(bool, byAccessKey);
    World world;
    Window win;
    QVERIFY(win.open());
    QTRY_VERIFY(win.periodEnd()->hasFocus());
    // Alt+C goes to whatever widget has the focus, here the period-end box; both ways move the
    // focus to the button, so the box's leave test runs before the press counts.
    auto press = [&] {
        if (byAccessKey)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::AltModifier);
        else
            QTest::mouseClick(win.create(), Qt::LeftButton);
    };
    // April has 30 days, so the 31st is refused.
    QTest::keyClicks(win.periodEnd(), QStringLiteral("31042024"));
    press();
    QTRY_VERIFY(win.create()->hasFocus());
    QCOMPARE(texts(), QStringList{QStringLiteral("Invalid period end date!")});
    QCOMPARE(win.periodEnd()->Text(), QStringLiteral("31/05/2024"));
    QCOMPARE(world.returnFile(), QByteArray("<missing>"));
    QCOMPARE(world.marks(), kUnmarked);
    QCOMPARE(QDir(world.temp).entryList(QDir::Files), QStringList());
    // A refused date disables nothing.
    QCOMPARE(win.buttons(), QStringLiteral("CRX"));

    // Pressed again, it runs with the date now in the box.
    QCoreApplication::processEvents();
    press();
    // Two messages in all: the earlier refusal, then the run's confirmation.
    QTRY_COMPARE(MessageBox::calls().size(), 2);
    QCOMPARE(MessageBox::calls().at(1).text, kCreated);
    QCOMPARE(world.returnFile(), kReturn);
}

void tst_frmQELOUTPUT::mouseEntryIntoThePeriodEnd()
{
    World world;
    Window win;
    QVERIFY(win.open());
    // The focus starts on the list, so it is the click that brings the focus into the box.
    QVERIFY(testsupport::giveFocus(win.list()));
    QTest::mouseClick(win.periodEnd(), Qt::LeftButton, {}, win.periodEnd()->rect().center());
    QTRY_VERIFY(win.periodEnd()->hasFocus());
    QTest::keyClicks(win.periodEnd(), QStringLiteral("15052024"));
    // The click lands in the middle of the box, yet the eight digits fill the whole date, so entry
    // starts from its first position.
    QCOMPARE(win.periodEnd()->Text(), QStringLiteral("15/05/2024"));
    QVERIFY(testsupport::enterTo(win.periodEnd(), win.create()));
    QTest::keyClick(win.create(), Qt::Key_Return);
    QTRY_COMPARE(texts(), QStringList{kCreated});
    QCOMPARE(world.returnFile(), QByteArray(kReturn).replace("2024/05/31", "2024/05/15"));
}

// "C:\Temp" gone: the copy's message, then the run ends as usual.
void tst_frmQELOUTPUT::logCopyThatFails()
{
    World world;
    // With no log folder the copy fails, but the return is still written and the rows still
    // marked.
    QDir(world.temp).removeRecursively();
    Window win;
    QVERIFY(win.open());
    QVERIFY(win.createByKeys());
    QTRY_COMPARE(MessageBox::calls().size(), 2);
    // The copy's message comes first and the usual confirmation second.
    QCOMPARE(texts(), (QStringList{QStringLiteral(
                                       "Unable to make a copy of the document [R:\\IRReturns\\IRReturn.txt] "
                                       "- please do this manually"),
                                   kCreated}));
    QCOMPARE(MessageBox::calls().first().icon, MsgIcon::Information);
    QCOMPARE(MessageBox::calls().first().title, kCaption);
    QCOMPARE(world.returnFile(), kReturn);
    QCOMPARE(world.marks(), kMarked);
    QCOMPARE(win.buttons(), QStringLiteral("--X"));
}

void tst_frmQELOUTPUT::failedRunChangesNothing_data()
{
    // "sql" is applied after the window has taken its snapshot, "removeReturns" deletes the
    // returns folder after opening, and "sentence" must begin the one message raised.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("removeReturns");
    QTest::addColumn<QString>("sentence");
    QTest::newRow("returns folder missing")
        << QString() << true << "The return file R:\\IRReturns\\IRReturn.txt could not be written";
    QTest::newRow("an event changed in another window")
        << "UPDATE Qelmoras SET Amount = 300 WHERE ID = 7" << false
        << "An entry in the list has been changed or deleted in the register since this window was opened";
    QTest::newRow("an event deleted in another window")
        << "DELETE FROM Qelmoras WHERE ID = 30" << false
        << "An entry in the list has been changed or deleted in the register since this window was opened";
    // The trigger aborts the update of row 7 only, yet the test expects that no row at all carries
    // a mark.
    QTest::newRow("the register refuses the marks") << "CREATE TRIGGER refuse BEFORE UPDATE ON Qelmoras WHEN "
                                                       "OLD.ID = 7 BEGIN SELECT RAISE(ABORT, 'no'); END"
                                                    << false << "The register QEL.mdb could not be updated";
}

void tst_frmQELOUTPUT::failedRunChangesNothing()
{
    QFETCH(QString, sql);
    QFETCH(bool, removeReturns);
    QFETCH(QString, sentence);
    World world;
    // A return from an earlier period, which a failed run must leave in place.
    const QByteArray old = "Header|2024/04/30\r\nNilReturn\r\n";
    writeFile(world.returns + QStringLiteral("/IRReturn.txt"), old);
    Window win;
    QVERIFY(win.open());
    if (!sql.isEmpty())
        testsupport::execSql(world.qel, sql);
    if (removeReturns)
        QDir(world.returns).removeRecursively();

    QVERIFY(win.createByKeys());
    // Gives any second message time to appear, since exactly one is expected.
    QTest::qWait(20);
    QCOMPARE(MessageBox::calls().size(), 1);
    const platform::MessageBoxCall call = MessageBox::calls().first();
    QVERIFY2(call.text.startsWith(sentence), qPrintable(call.text));
    QVERIFY(call.text.contains(QStringLiteral("No entry has been marked as sent")));
    QVERIFY(!call.text.contains(QStringLiteral("has been created")));
    QCOMPARE(call.title, kCaption);
    QCOMPARE(call.icon, MsgIcon::Information); // a file or register that cannot be used
    QVERIFY(!call.details.isEmpty());
    QVERIFY(!platform::Hourglass::showing());
    // A failed run disables Create but leaves Recreate available.
    QCOMPARE(win.buttons(), QStringLiteral("-RX"));
    for (const QString &row : world.marks())
        QVERIFY2(!row.contains(QStringLiteral("From ID")), qPrintable(row));
    // When the folder itself was removed there is no old file to compare.
    if (!removeReturns)
        QCOMPARE(world.returnFile(), old);
    // A failed run leaves no log copy behind.
    QVERIFY(QDir(world.temp).entryList(QDir::Files).isEmpty());
}

void tst_frmQELOUTPUT::registerThatCannotBeOpened()
{
    // No QEL.mdb exists, so opening the register fails while the window still opens.
    World world(false);
    const int connections = int(QSqlDatabase::connectionNames().size());
    Window win;
    QVERIFY(win.open());
    QCOMPARE(MessageBox::calls().size(), 1);
    const platform::MessageBoxCall call = MessageBox::calls().first();
    QVERIFY2(call.text.startsWith(QStringLiteral("Unable to access the database\r\n")),
             qPrintable(call.text));
    // The fixed opening "Unable to access the database" plus CRLF is 31 characters, so anything
    // longer means the error's text follows.
    QVERIFY(call.text.size() > 31); // the error's own description follows
    QCOMPARE(call.title, QStringLiteral("QEL"));
    QCOMPARE(call.icon, MsgIcon::None);
    QVERIFY(!call.hourglass); // given back before the message
    QVERIFY(win.w->isVisible());
    QCOMPARE(win.buttons(), QStringLiteral("CRX"));
    QCOMPARE(win.list()->count(), 0);
    // No proposal is made when the register could not be read, and Tag is empty too.
    QCOMPARE(win.periodEnd()->typedText(), QString());
    QCOMPARE(win.periodEnd()->Tag(), QString());

    // Leaving the empty box says nothing; a run is refused rather than reporting no events.
    MessageBox::clearCalls();
    QTRY_VERIFY(win.periodEnd()->hasFocus());
    QTest::keyClick(win.periodEnd(), Qt::Key_Return);
    QTRY_VERIFY(win.create()->hasFocus());
    QCOMPARE(MessageBox::calls().size(), 0);
    // Pressing Create with no snapshot gives a refusal instead of an empty return.
    QTest::keyClick(win.create(), Qt::Key_Return);
    QTRY_COMPARE(MessageBox::calls().size(), 1);
    QVERIFY(MessageBox::calls().first().text.startsWith(QStringLiteral("The return cannot be created")));
    QCOMPARE(world.returnFile(), QByteArray("<missing>"));

    win.w->close();
    QCOMPARE(int(QSqlDatabase::connectionNames().size()), connections);
}

// An entry whose line would break the return: the run stops before anything is written or
// marked, and the message names the entry and the field.
void tst_frmQELOUTPUT::entryThatWouldBreakTheReturn()
{
    World world;
    // An amount of 1e20 is too large to write as an amount, and a CRLF in row 7's Ref would add a
    // bogus NilReturn line if that field were written.
    testsupport::execSql(
        world.qel,
        QStringLiteral("UPDATE Qelmoras SET Amount = 1e20 WHERE ID = 30;"
                       "UPDATE Qelmoras SET Ref = 'R-1' || char(13, 10) || 'NilReturn' WHERE ID = 7;"));
    const QByteArray old = "Header|2024/04/30\r\nNilReturn\r\n";
    writeFile(world.returns + QStringLiteral("/IRReturn.txt"), old);
    Window win;
    QVERIFY(win.open());
    QVERIFY(win.createByKeys());
    QCOMPARE(MessageBox::calls().size(), 1);
    const platform::MessageBoxCall call = MessageBox::calls().first();
    // Entries in the list's order: the RAA comes before the voucher, whose Ref is not written.
    QVERIFY2(call.text.startsWith(QStringLiteral("The return has not been created: the entry ID 30, CRN "
                                                 "\"AB12345_\": its Amount holds more than the return can "
                                                 "write as an amount")),
             qPrintable(call.text));
    QVERIFY(call.text.contains(QStringLiteral("No entry has been marked as sent")));
    QCOMPARE(call.icon, MsgIcon::Exclamation);
    QCOMPARE(world.returnFile(), old);
    QCOMPARE(world.marks(), kUnmarked);
    QVERIFY(QDir(world.temp).entryList(QDir::Files).isEmpty());
    // Listing hidden files too shows that no temporary file was left beside the return.
    QCOMPARE(QDir(world.returns).entryList(QDir::Files | QDir::Hidden), QStringList{"IRReturn.txt"});
    QCOMPARE(win.buttons(), QStringLiteral("-RX"));
}

// The register refused the marks after the new return had replaced the old one, which could not
// be put back: the message says what the folder holds now, not that the old file is as it was.
void tst_frmQELOUTPUT::failureAfterTheNewReturnReplacedTheOld()
{
    // failureText is called directly with a built Outcome, so no window or register is needed.
    PeriodicReturnWriter::Outcome outcome;
    outcome.failure = PeriodicReturnWriter::Failure::RegisterAfterReplacing;
    outcome.returnFile = QStringLiteral("R:\\IRReturns\\IRReturn.txt");
    const QString text = frmQELOUTPUT::failureText(outcome);
    // Lower case, because the phrase falls in the middle of the sentence.
    QVERIFY2(text.contains(QStringLiteral("no entry has been marked as sent")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("R:\\IRReturns\\IRReturn.txt now holds the new return")),
             qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("is as it was")), qPrintable(text));
}

void tst_frmQELOUTPUT::recreate_data()
{
    // "returnsThere" keeps or removes the returns folder, "message" is the one text expected (none
    // when empty), "buttons" the state afterwards, and "replaced" whether the return now holds the
    // log.
    QTest::addColumn<QString>("chosen"); // "" cancels; a name in the log folder
    QTest::addColumn<bool>("returnsThere");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("buttons");
    QTest::addColumn<bool>("replaced");
    const QString done =
        QStringLiteral("ASCII file  [R:\\IRReturns\\IRReturn.txt]  has been re-created from the log file.");
    const QString failed = QStringLiteral("Unable to re-create document from log file");
    QTest::newRow("cancelled") << "" << true << ""
                               << "CRX" << false;
    // A name the dialog returns but no file has: refused, and nothing becomes disabled.
    QTest::newRow("no such file") << "ZV01012024-0000.log" << true << failed << "CRX" << false;
    QTest::newRow("copied") << "ZV31052024-0931.LOG" << true << done << "--X" << true;
    // The name typed in lower case still finds ZV31052024-0931.LOG, so the log is matched without
    // regard to case.
    QTest::newRow("typed in other letters") << "zv31052024-0931.log" << true << done << "--X" << true;
    // The copy is attempted and fails, yet the buttons end as after a recreate.
    QTest::newRow("returns folder missing") << "ZV31052024-0931.LOG" << false << failed << "--X" << false;
}

void tst_frmQELOUTPUT::recreate()
{
    QFETCH(QString, chosen);
    QFETCH(bool, returnsThere);
    QFETCH(QString, message);
    QFETCH(QString, buttons);
    QFETCH(bool, replaced);
    World world;
    const QByteArray log = "Header|2024/05/31\r\nVoucher|AB000001A|2012/05/14|9.99\r\n";
    writeFile(world.temp + QStringLiteral("/ZV31052024-0931.LOG"), log);
    const QByteArray old = "Header|2024/04/30\r\nNilReturn\r\n";
    // The return exists under a name in other letters; a recreate must overwrite that file and not
    // add an IRReturn.txt beside it.
    writeFile(world.returns + QStringLiteral("/irreturn.TXT"), old);
    if (!returnsThere)
        QDir(world.returns).removeRecursively();
    Window win;
    QVERIFY(win.open());
    // With no answer set, the dialog comes back as cancelled.
    if (!chosen.isEmpty())
        platform::FileDialog::setNextAnswer(world.temp + QLatin1Char('/') + chosen);
    QTest::keyClick(win.w.get(), Qt::Key_R, Qt::AltModifier);

    QTRY_COMPARE(platform::FileDialog::openRequests().size(), 1);
    const platform::OpenFileRequest request = platform::FileDialog::openRequests().first();
    QCOMPARE(request.title, QStringLiteral("ZV Log files (Previously ASCII outputs)"));
    // The host folder that stands for C:\Temp.
    QCOMPARE(request.folder, world.env.prefix() + QStringLiteral("/dosdevices/c:/Temp")); // "C:\Temp"
    QCOMPARE(request.filter, QStringLiteral("*.LOG"));
    QCOMPARE(request.defaultSuffix, QStringLiteral("LOG"));
    QVERIFY(!request.mustExist); // a name of no file is answered by the window

    QTRY_COMPARE(win.buttons(), buttons);
    QTest::qWait(20);
    QCOMPARE(texts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty()) {
        QCOMPARE(MessageBox::calls().first().title, kCaption);
        QCOMPARE(MessageBox::calls().first().icon, MsgIcon::Information);
    }
    // A recreate that went through to the copy leaves the focus on Exit.
    if (buttons == QLatin1String("--X"))
        QTRY_VERIFY(win.exit()->hasFocus());
    // The return file whatever the case of its name; the register untouched.
    if (returnsThere) {
        QCOMPARE(QDir(world.returns).entryList(QDir::Files), QStringList{"irreturn.TXT"});
        QCOMPARE(readFile(world.returns + QStringLiteral("/irreturn.TXT")), replaced ? log : old);
    }
    // A recreate never marks the register, whatever its outcome.
    QCOMPARE(world.marks(), kUnmarked);

    // A run afterwards writes and marks the snapshot as usual.
    if (replaced) {
        MessageBox::clearCalls();
        // Recreate leaves Create disabled, but Enter in the box arms it again and the run then
        // works from the original snapshot.
        QVERIFY(win.createByKeys());
        QCOMPARE(readFile(world.returns + QStringLiteral("/irreturn.TXT")), kReturn);
        QCOMPARE(world.marks(), kMarked);
        QCOMPARE(win.buttons(), QStringLiteral("--X"));
    }
}

// The return a link whose "../" leaves the drive's folder: replaced where the link points. A
// return that could not be written into is not replaced.
void tst_frmQELOUTPUT::recreateOverALinkedOrReadOnlyReturn()
{
    World world;
    const QByteArray log = "Header|2024/05/31\r\nVoucher|AB000001A|2012/05/14|9.99\r\n";
    writeFile(world.temp + QStringLiteral("/ZV31052024-0931.LOG"), log);
    // A folder outside the drive folders, reached only through the link.
    const QString shared = world.env.root() + QStringLiteral("/shared");
    QDir().mkpath(shared);
    const QByteArray old = "Header|2024/04/30\r\nNilReturn\r\n";
    writeFile(shared + QStringLiteral("/IRReturn.txt"), old);
    // A relative link in the returns folder, so the window must follow it to reach the real file.
    QVERIFY(QFile::link(QStringLiteral("../../shared/IRReturn.txt"),
                        world.returns + QStringLiteral("/IRReturn.txt")));
    const QString failed = QStringLiteral("Unable to re-create document from log file");
    const QString done =
        QStringLiteral("ASCII file  [R:\\IRReturns\\IRReturn.txt]  has been re-created from the log file.");

    // The read-only pass comes first, then a writable one; each opens its own window.
    for (const bool readOnly : {true, false}) {
        MessageBox::clearCalls();
        platform::FileDialog::clearRequests();
        std::optional<testsupport::WriteProtection> protection;
        if (readOnly) {
            protection.emplace(shared + QStringLiteral("/IRReturn.txt"));
            // When the protection cannot be made to hold, the read-only case cannot be shown, so
            // the test is skipped.
            if (!protection->holds())
                QSKIP("this system cannot write-protect a file against the tests");
        }
        Window win;
        QVERIFY(win.open());
        platform::FileDialog::setNextAnswer(world.temp + QStringLiteral("/ZV31052024-0931.LOG"));
        QTest::keyClick(win.w.get(), Qt::Key_R, Qt::AltModifier);
        QTRY_COMPARE(win.buttons(), QStringLiteral("--X"));
        QCOMPARE(texts(), QStringList{readOnly ? failed : done});
        // Protection is lifted before the contents are read and before the writable pass.
        protection.reset();
        QCOMPARE(readFile(shared + QStringLiteral("/IRReturn.txt")), readOnly ? old : log);
        // The link survives: the content is written where the link points, and the link is not
        // swapped for a plain file.
        QVERIFY(QFileInfo(world.returns + QStringLiteral("/IRReturn.txt")).isSymLink());
        win.w->close();
    }
}

void tst_frmQELOUTPUT::oneInstanceFromTheMainWindow()
{
    World world;
    // No current database settings exist before the menu loads.
    DatabaseSettings::setCurrent(nullptr);
    auto menu = std::make_unique<frmMenu>();
    menu->load();
    menu->show();
    QVERIFY(QTest::qWaitForWindowActive(menu.get()));
    // Only visible top-level windows of this class count as open instances.
    auto outputWindows = [] {
        QList<frmQELOUTPUT *> found;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *o = qobject_cast<frmQELOUTPUT *>(w); o && o->isVisible())
                found << o;
        }
        return found;
    };
    QTest::keyClick(menu.get(), Qt::Key_O, Qt::AltModifier);
    QTRY_COMPARE(outputWindows().size(), 1);
    QPointer<frmQELOUTPUT> first = outputWindows().first();
    // The menu's title names the folder the register was found in.
    QCOMPARE(menu->windowTitle(), QStringLiteral(" QEL administration (QEL.mdb location is ") +
                                      world.env.programFolder() + QLatin1Char(')'));
    // The three pending events of World.
    QCOMPARE(first->findChild<QListWidget *>(QStringLiteral("List1"))->count(), 3);
    QVERIFY(QTest::qWaitForWindowActive(first));
    menu->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(menu.get()));
    // A second Alt+O brings the existing window to the front instead of opening another.
    QTest::keyClick(menu.get(), Qt::Key_O, Qt::AltModifier);
    QTRY_VERIFY(first->isActiveWindow());
    QCOMPARE(outputWindows().size(), 1);

    // A run, then Exit; the next opening takes a new snapshot without the events sent.
    first->findChild<QPushButton *>(QStringLiteral("cmdXML"))->click();
    QTRY_COMPARE(MessageBox::calls().size(), 1);
    first->findChild<QPushButton *>(QStringLiteral("cmdExit"))->click();
    // The guarded pointer turning null shows that Exit destroys the window, so the next opening
    // must build a new one.
    QTRY_VERIFY(first.isNull());
    // Only this new row is pending now, so the next snapshot lists one entry where the first
    // listed three.
    testsupport::execSql(world.qel, QStringLiteral("INSERT INTO Qelmoras (Entity, CRN, RecordOutput) VALUES "
                                                   "('Voucher', 'ZZ000001Z', 0)"));
    menu->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(menu.get()));
    QTest::keyClick(menu.get(), Qt::Key_O, Qt::AltModifier);
    QTRY_COMPARE(outputWindows().size(), 1);
    QCOMPARE(outputWindows().first()->findChild<QListWidget *>(QStringLiteral("List1"))->count(), 1);
    outputWindows().first()->close();
    // Flushes deferred deletions so the closed window is destroyed before the menu and the test
    // end.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QTEST_MAIN(tst_frmQELOUTPUT)
#include "tst_frmQELOUTPUT.moc"

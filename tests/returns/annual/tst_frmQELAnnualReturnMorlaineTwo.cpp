// qel: gui
#include "data/DatabaseSettings.h"
#include "data/QELModules.h"
#include "platform/Clock.h"
#include "platform/Hourglass.h"
#include "platform/MaskEdBox.h"
#include "platform/MessageBox.h"
#include "returns/annual/frmQELAnnualReturn.h"
#include "support/TestSupport.h"
#include "support/WindowTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTabWidget>
#include <QTest>
#include <algorithm>

using platform::MaskEdBox;
using platform::MessageBox;
using platform::MsgAnswer;

namespace {

// Title expected on the "No products selected" and write-failure messages, leading space included,
// so comparisons must match it exactly.
const QString kCaption = QStringLiteral(" QEL - Annual Return Output");

using testsupport::readFile;

// Codes as another program may store them: with a dash, a quote, "AllT" and TRUE inside; and the
// products that reading the codes back from the items' texts, or pasting them into the query
// texts, would have reported in their place.
const char *const kMain = R"(
CREATE TABLE Control (cuname TEXT, YearEndDate DATE);
INSERT INTO Control VALUES ('Quillfen Community Credit Union', '2024-09-30');
CREATE TABLE MemberMain (MemberNo INTEGER PRIMARY KEY, Forename TEXT, Surname TEXT, DOB DATE, NINumber TEXT);
INSERT INTO MemberMain VALUES (1, 'Ann', 'Ash', '2010-01-01', 'AA111111A'), (2, 'Ben', 'Birch', NULL, 'BB222222B'),
    (3, 'Cal', 'Cedar', NULL, 'CC333333C'), (4, 'Dee', 'Dale', NULL, 'DD444444D');
CREATE TABLE Product (ProductCode TEXT, Description TEXT, ProductType INTEGER);
INSERT INTO Product VALUES ('A', 'Another', 1), ('AB-1', 'Savings', 1), ('DOYLE''S', 'Club', 1),
    ('QEL', 'Scheme account', 3), ('SmAllTin', 'Small tin', 1), ('SmTin', 'Other tin', 1), ('True', 'Trust', 1);
CREATE TABLE MemberBalances (ID INTEGER PRIMARY KEY, ProductCode TEXT, Memberno INTEGER);
INSERT INTO MemberBalances (ProductCode, Memberno) VALUES ('QEL', 1), ('AB-1', 1), ('A', 2), ('DOYLE''S', 3),
    ('SmAllTin', 4), ('SmTin', 2), ('True', 3);
)";

// MemberAllTrans rows are all dated 2022, before any period these tests use, while MemberTrans
// rows fall between 06/04/23 and 05/04/24; the row with code '1' matches no Product row and so
// belongs to no choosable product.
const char *const kTran = R"(
CREATE TABLE MemberAllTrans (ID INTEGER PRIMARY KEY, MemberNo INTEGER, TranDate DATETIME, TranValue1 CURRENCY,
                             Narrative TEXT, ProductCode TEXT);
CREATE TABLE MemberTrans (ID INTEGER PRIMARY KEY, MemberNo INTEGER, TranDate DATETIME, TranValue1 CURRENCY,
                          Narrative TEXT, ProductCode TEXT);
INSERT INTO MemberAllTrans (MemberNo, TranDate, TranValue1, Narrative, ProductCode) VALUES
    (1, '2022-06-01', 100, 'Cash', 'QEL'), (1, '2022-06-01', 20, 'Cash', 'AB-1'),
    (2, '2022-06-01', 500, 'Cash', 'A'), (3, '2022-06-01', 30, 'Cash', 'DOYLE''S'),
    (4, '2022-06-01', 40, 'Cash', 'SmAllTin'), (3, '2022-06-01', 60, 'Cash', 'True');
INSERT INTO MemberTrans (MemberNo, TranDate, TranValue1, Narrative, ProductCode) VALUES
    (1, '2023-06-01', 10, 'Cash', 'QEL'), (1, '2023-07-01', 2.5, NULL, 'AB-1'), (1, '2023-08-01', 7, 'Voucher', 'AB-1'),
    (3, '2023-06-01', 3, 'Cash', 'DOYLE''S'), (4, '2023-06-01', 4, 'Cash', 'SmAllTin'),
    (4, '2023-06-01', 900, 'Cash', 'SmTin'), (3, '2023-06-01', 6, 'Cash', 'True'), (3, '2023-06-01', 800, 'Cash', '1');
)";

// Morlaine II in a folder of drive M:, the clock on 13 December 2024, the returns beside the
// program.
struct World : testsupport::Office
{
    // Folder on the host that the environment maps to drive M:, where both databases are created.
    QString folder = env.addDrive('m');
    // The return always lands in the program folder, whatever databases are open, so every test
    // reads it from here.
    QString returnFile = env.programFolder() + QStringLiteral("/QELANRTN.txt");

    // Office is given the data drive and a fixed clock, so dates the form derives do not depend on
    // the real day.
    World()
        : Office(QStringLiteral("M:\\"), QDateTime(QDate(2024, 12, 13), QTime(9, 0)))
    {
        // Main and transaction tables live in two separate database files, and tests alter each
        // one independently.
        testsupport::execSql(folder + QStringLiteral("/MorlMain.mdb"), QString::fromUtf8(kMain));
        testsupport::execSql(folder + QStringLiteral("/MorlTran.mdb"), QString::fromUtf8(kTran));
    }
    // Closing any form left open keeps one test's window from being found by the next test.
    ~World() { testsupport::closeWindows<frmQELAnnualReturn>(); }

    // Writes an earlier return whose header reads 2023/04/05; tests that expect no output compare
    // the file with these exact bytes to prove nothing was overwritten.
    void previousReturn() const
    {
        QFile previous(returnFile);
        previous.open(QIODevice::WriteOnly);
        previous.write("Header|2023/04/05\r\nNilReturn\r\n");
    }
};

struct Window : testsupport::SingleWindow<frmQELAnnualReturn>
{
    // Controls are looked up by object name, so renaming a widget in the form breaks these
    // helpers.
    MaskEdBox *box(const char *name) const { return get<MaskEdBox>(QLatin1String(name)); }
    QListWidget *products() const { return get<QListWidget>(QStringLiteral("lstProduct")); }
    QPushButton *output() const { return get<QPushButton>(QStringLiteral("cmdOutput2")); }

    // Selects or clears the item with this text as a person does: a click on it.
    void click(const QString &text) const
    {
        // Exact matching means the text must include both code and description, e.g. "True -
        // Trust".
        const QList<QListWidgetItem *> found = products()->findItems(text, Qt::MatchExactly);
        // Fails the test when no item or several items carry the text, rather than clicking the
        // wrong one.
        QVERIFY2(found.size() == 1, qPrintable(text));
        const QRect rect = products()->visualItemRect(found.first());
        // A real mouse click toggles the item, so clicking an already selected item clears it;
        // checksInTheirOrder relies on that to empty the selection.
        QTest::mouseClick(products()->viewport(), Qt::LeftButton, {}, rect.center());
    }
    QStringList selected() const
    {
        QStringList texts;
        for (const QListWidgetItem *item : products()->selectedItems())
            texts << item->text();
        // Sorting lets tests compare selections regardless of the order the list keeps them in.
        texts.sort();
        return texts;
    }
    void dates(const QString &start, const QString &end) const
    {
        box("mskStartDate2")->setBoxText(start);
        box("mskEndDate2")->setBoxText(end);
    }
    // Returns false when the control could not take focus, which the callers verify.
    bool focus(QWidget *control) const { return testsupport::giveFocus(control); }
};

} // namespace

class tst_frmQELAnnualReturnMorlaineTwo : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test function, so message-box records and the hourglass state start fresh
    // every time.
    void init() { testsupport::recordSeams(); }

    void checksInTheirOrder_data();
    void checksInTheirOrder();
    void writesTheReturnForTheChosenCodes();
    void noRowOfTheChosenProducts();
    void runStaysPaintedAndTakesNoInput();
    void failedOutputLeavesThePreviousReturn();
    void unreachableServerIsNamedAndNothingIsWritten();
};

// Rows show that the form checks the start date, then the end date, then the selection, then asks
// to continue, and reports only the first failing check.
void tst_frmQELAnnualReturnMorlaineTwo::checksInTheirOrder_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("clearSelection");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("focus");
    // Both dates are bad here ("31/02/24" has no such day), yet only the start date is reported
    // and focus returns to it.
    QTest::newRow("both dates invalid, nothing chosen")
        << "__/__/__"
        << "31/02/24" << true << "Invalid starting date entered"
        << "Re-enter"
        << "mskStartDate2";
    // "05/04/2_" leaves the mask incomplete; with nothing chosen as well, the end date message
    // still wins over the selection message.
    QTest::newRow("end invalid, nothing chosen") << "06/04/23"
                                                 << "05/04/2_" << true << "Invalid ending date entered"
                                                 << "Re-enter"
                                                 << "mskEndDate2";
    QTest::newRow("nothing chosen") << "06/04/23"
                                    << "05/04/24" << true << "No products selected" << kCaption
                                    << "cmdOutput2";
    // Keeping the preselected QEL item reaches the question; answering No must leave the old
    // return in place and send focus back to Output.
    QTest::newRow("the preselection, No")
        << "06/04/23"
        << "05/04/24" << false << "Continue with the following selected accounts:\r\n\r\n('QEL') ?"
        << "Continue ?"
        << "cmdOutput2";
}

void tst_frmQELAnnualReturnMorlaineTwo::checksInTheirOrder()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(bool, clearSelection);
    QFETCH(QString, message);
    QFETCH(QString, title);
    QFETCH(QString, focus);
    World world;
    world.previousReturn();
    Window win;
    QVERIFY(win.open());
    // On opening, QEL is the only selected product.
    QCOMPARE(win.selected(), QStringList{"QEL - Scheme account"});
    if (clearSelection)
        win.click(QStringLiteral("QEL - Scheme account"));
    win.dates(start, end);
    QVERIFY(win.focus(win.output()));
    // Only the question row consumes this No; in the other rows the first check stops the run
    // before any question.
    MessageBox::setNextAnswer(MsgAnswer::No);
    // Space on the focused button presses it from the keyboard, so focus can be checked
    // afterwards.
    QTest::keyClick(win.output(), Qt::Key_Space);

    const auto calls = MessageBox::calls();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.at(0).text, message);
    QCOMPARE(calls.at(0).title, title);
    const bool question = title == QLatin1String("Continue ?");
    QCOMPARE(calls.at(0).icon, question ? platform::MsgIcon::Question : platform::MsgIcon::Critical);
    QCOMPARE(calls.at(0).buttons, question ? platform::MsgButtons::YesNo : platform::MsgButtons::OK);
    // Every message in these rows has its default on the first button.
    QCOMPARE(calls.at(0).defaultButton, 1);
    // QTRY_COMPARE waits, since focus may move only once queued events are processed.
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), focus);
    QCOMPARE(readFile(world.returnFile), QByteArray("Header|2023/04/05\r\nNilReturn\r\n"));
    QVERIFY(!platform::Hourglass::showing());
}

void tst_frmQELAnnualReturnMorlaineTwo::writesTheReturnForTheChosenCodes()
{
    World world;
    Window win;
    QVERIFY(win.open());
    // One item per Product row, seven in all, including codes with a dash, a quote and "AllT".
    QCOMPARE(win.products()->count(), 7);
    for (const char *text : {"AB-1 - Savings", "DOYLE'S - Club", "SmAllTin - Small tin", "True - Trust"})
        win.click(QString::fromUtf8(text));
    QCOMPARE(win.selected(), (QStringList{"AB-1 - Savings", "DOYLE'S - Club", "QEL - Scheme account",
                                          "SmAllTin - Small tin", "True - Trust"}));
    win.dates(QStringLiteral("06/04/23"), QStringLiteral("05/04/24"));
    QVERIFY(win.focus(win.products()));
    // Alt+O from the list triggers Output; no answer is queued here, yet the run goes on to write
    // the return.
    QTest::keyClick(win.products(), Qt::Key_O, Qt::AltModifier);
    QTRY_COMPARE(MessageBox::calls().size(), 2);

    // The messages name the returns path as the form builds it, not the test's own path.
    const QString path = GetReturnsPath() + QStringLiteral("QELANRTN.txt");
    const auto calls = MessageBox::calls();
    QCOMPARE(calls.at(0).text, QStringLiteral("Continue with the following selected accounts:\r\n\r\n"
                                              "('AB-1', 'DOYLE'S', 'QEL', 'SmAllTin', 'True') ?"));
    QCOMPARE(calls.at(1).text, QStringLiteral("Output complete \r\n") + path);
    QCOMPARE(calls.at(1).title, QStringLiteral("Finished creating ") + path);
    QCOMPARE(calls.at(1).icon, platform::MsgIcon::Information);
    QCOMPARE(calls.at(1).buttons, platform::MsgButtons::OK);
    QVERIFY(!platform::Hourglass::showing());
    // Member 1 holds two chosen products: two lines, each over both.
    QCOMPARE(readFile(world.returnFile), QByteArray("Header|2024/04/05\r\n"
                                                    "Account|AA111111A|2|y|139.50|0.00|12.50\r\n"
                                                    "Account|AA111111A|2|y|139.50|0.00|12.50\r\n"
                                                    "Account|CC333333C|2|y|99.00|0.00|9.00\r\n"
                                                    "Account|DD444444D|2|y|44.00|0.00|4.00\r\n"
                                                    "Account|CC333333C|2|y|99.00|0.00|9.00\r\n"));
    // A finished run leaves the window open for another.
    QVERIFY(win.w->isVisible());
}

void tst_frmQELAnnualReturnMorlaineTwo::noRowOfTheChosenProducts()
{
    World world;
    // Removing the only balance row of the preselected product leaves the run with no member to
    // report.
    testsupport::execSql(world.folder + QStringLiteral("/MorlMain.mdb"),
                         QStringLiteral("DELETE FROM MemberBalances WHERE ProductCode = 'QEL'"));
    Window win;
    QVERIFY(win.open());
    win.dates(QStringLiteral("06/04/23"), QStringLiteral("05/04/24"));
    QTest::mouseClick(win.output(), Qt::LeftButton);
    QCOMPARE(MessageBox::calls().size(), 2);
    // With no member rows, the return holds the header and a NilReturn line.
    QCOMPARE(readFile(world.returnFile), QByteArray("Header|2024/04/05\r\nNilReturn\r\n"));
}

// The window goes on painting while the members are read, and Output again or the close box
// meanwhile neither starts a second run nor closes the window.
void tst_frmQELAnnualReturnMorlaineTwo::runStaysPaintedAndTakesNoInput()
{
    World world;
    Window win;
    QVERIFY(win.open());
    win.dates(QStringLiteral("06/04/23"), QStringLiteral("05/04/24"));
    win.click(QStringLiteral("SmAllTin - Small tin"));

    // statements counts SQL sent to the transaction file; paints records that count at each
    // repaint of the list, placing every paint within the run.
    qsizetype statements = 0;
    qsizetype userActed = -1;
    QList<qsizetype> paints;
    const testsupport::PaintWatch list(win.products()->viewport(), [&] { paints.append(statements); });
    const testsupport::StatementWatch watch(
        world.folder + QStringLiteral("/MorlTran.mdb"), [&](const QString &sql) {
            ++statements;
            // The first MemberAllTrans query marks the point where member reading has begun; the
            // click, close request and repaint are queued only once.
            if (userActed < 0 && sql.contains(QLatin1String("MemberAllTrans"))) {
                userActed = statements;
                testsupport::queueClick(win.output());
                testsupport::queueCloseBox(win.w.data());
                // Requests a repaint so that painting during the run can be observed.
                win.products()->viewport()->update();
            }
        });
    QVERIFY(watch.watching());
    QTest::mouseClick(win.output(), Qt::LeftButton);
    // The click returns only after the run ends, so this is the statement count of one complete
    // run.
    const qsizetype runStatements = statements;

    QVERIFY(userActed > 0);
    // At least one paint must fall between the queued input and the run's last statement.
    QVERIFY2(std::any_of(paints.cbegin(), paints.cend(),
                         [&](qsizetype at) { return at >= userActed && at < runStatements; }),
             "nothing was painted while the members were read");
    // Flushing the queued click and close now shows whether they were held over: a second run
    // would add statements and messages.
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(MessageBox::calls().size(), 2);
    QCOMPARE(statements, runStatements);
    QVERIFY(win.w && win.w->isVisible());
    // Only QEL and SmAllTin are chosen, so member 1 counts QEL alone (100+10=110) and AB-1 is left
    // out.
    QCOMPARE(readFile(world.returnFile), QByteArray("Header|2024/04/05\r\n"
                                                    "Account|AA111111A|2|y|110.00|0.00|10.00\r\n"
                                                    "Account|DD444444D|2|y|44.00|0.00|4.00\r\n"));
}

void tst_frmQELAnnualReturnMorlaineTwo::failedOutputLeavesThePreviousReturn()
{
    World world;
    world.previousReturn();
    Window win;
    QVERIFY(win.open());
    // The table is dropped after the window opens, so opening succeeds and only Output fails.
    testsupport::execSql(world.folder + QStringLiteral("/MorlTran.mdb"),
                         QStringLiteral("DROP TABLE MemberTrans"));
    win.dates(QStringLiteral("06/04/23"), QStringLiteral("05/04/24"));
    QTest::mouseClick(win.output(), Qt::LeftButton);

    const auto calls = MessageBox::calls();
    QCOMPARE(calls.size(), 2);
    QVERIFY2(calls.at(1).text.startsWith(QStringLiteral("The annual return could not be written.")),
             qPrintable(calls.at(1).text));
    QVERIFY2(calls.at(1).text.contains(QStringLiteral("MemberTrans")), qPrintable(calls.at(1).text));
    QCOMPARE(calls.at(1).title, kCaption);
    QCOMPARE(calls.at(1).icon, platform::MsgIcon::Information);
    QCOMPARE(readFile(world.returnFile), QByteArray("Header|2023/04/05\r\nNilReturn\r\n"));
    // Hidden files are listed too, so no partly written or temporary file may remain beside the
    // return.
    QCOMPARE(QDir(world.env.programFolder()).entryList(QDir::Files | QDir::Hidden),
             QStringList{"QELANRTN.txt"});
    QVERIFY(!platform::Hourglass::showing());
    QVERIFY(win.w->isVisible());

    // Mended, the same window writes the return.
    testsupport::execSql(
        world.folder + QStringLiteral("/MorlTran.mdb"),
        QStringLiteral("CREATE TABLE MemberTrans (MemberNo, TranDate, TranValue1, Narrative, "
                       "ProductCode)"));
    // Clearing the record lets the second run's messages be counted from zero.
    MessageBox::clearCalls();
    QTest::mouseClick(win.output(), Qt::LeftButton);
    QCOMPARE(MessageBox::calls().size(), 2);
    QCOMPARE(readFile(world.returnFile),
             QByteArray("Header|2024/04/05\r\nAccount|AA111111A|2|y|100.00|0.00|0.00\r\n"));
}

void tst_frmQELAnnualReturnMorlaineTwo::unreachableServerIsNamedAndNothingIsWritten()
{
    // The server case needs the ODBC driver; without it the test is skipped, not failed.
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
        QSKIP("Qt's ODBC plugin is not installed");
    World world;
    world.previousReturn();
    // Nothing listens on port 1 of this machine.
    world.settings.sql = 1;
    world.settings.database = QStringLiteral("127.0.0.1,1");
    world.settings.userName = QStringLiteral("qel");
    // A distinctive password lets the test prove it never appears in the error text.
    world.settings.password = QStringLiteral("Pa55-word!");
    Window win;
    QVERIFY(win.open());
    // The failure is reported once, while the window opens, and the window still opens.
    auto calls = MessageBox::calls();
    QCOMPARE(calls.size(), 1);
    QVERIFY2(calls.at(0).text.startsWith(
                 QStringLiteral("The credit union's database \"Morlaine\" could not be opened.")),
             qPrintable(calls.at(0).text));
    QVERIFY2(calls.at(0).text.contains(QStringLiteral("SQL Server '127.0.0.1,1' (database 'MorlMain')")),
             qPrintable(calls.at(0).text));
    QVERIFY(!calls.at(0).text.contains(QStringLiteral("Pa55-word!")));
    QCOMPARE(calls.at(0).icon, platform::MsgIcon::Information);

    MessageBox::clearCalls();
    win.dates(QStringLiteral("06/04/23"), QStringLiteral("05/04/24"));
    // With no database the product list is empty, so Output stops at the selection check and
    // leaves the earlier return untouched.
    QTest::mouseClick(win.output(), Qt::LeftButton);
    calls = MessageBox::calls();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.at(0).text, QStringLiteral("No products selected"));
    QCOMPARE(readFile(world.returnFile), QByteArray("Header|2023/04/05\r\nNilReturn\r\n"));
}

QTEST_MAIN(tst_frmQELAnnualReturnMorlaineTwo)
#include "tst_frmQELAnnualReturnMorlaineTwo.moc"

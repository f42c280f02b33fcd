// qel: gui
#include "data/DatabaseSettings.h"
#include "platform/Beep.h"
#include "platform/Clock.h"
#include "platform/Help.h"
#include "platform/Hourglass.h"
#include "platform/MaskEdBox.h"
#include "platform/MessageBox.h"
#include "returns/annual/frmQELAnnualReturn.h"
#include "shell/frmMenu.h"
#include "support/TestSupport.h"
#include "support/WindowTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <algorithm>

using platform::MaskEdBox;
using platform::MessageBox;
using platform::MsgAnswer;

namespace {

// This title is expected both on the window and on the load-failure message box. The leading space
// is part of the compared text.
const QString kCaption = QStringLiteral(" QEL - Annual Return Output");
// These are the backgrounds a date box shows: cyan while it holds focus, and white once focus has
// left it.
const QColor kCyan(0, 255, 255);
const QColor kWhite(255, 255, 255);
// Green is the caption colour of the chosen share account and of lblStart2. kBlack is the colour
// of every share account that is not chosen.
const QColor kGreen(0, 0xC0, 0);
const QColor kBlack(0, 0, 0);

// Pixels of a caption drawn in green; black text has none.
int greenPixels(QWidget *w)
{
    // The rendered widget is grabbed rather than its palette read, so the count reflects what was
    // actually painted.
    const QImage image = w->grab().toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A pixel counts when its green channel beats both red and blue by more than 60. For
            // example, (0,192,0) counts, while (0,0,0) and any grey with equal channels do not.
            // The bool adds 0 or 1.
            n += c.green() > c.red() + 60 && c.green() > c.blue() + 60;
        }
    }
    return n;
}

using testsupport::readFile;

// Morlaine I on drive K:, the clock on 13 December 2024, the returns beside the program.
struct World : testsupport::Office
{
    // Members are initialised in declaration order after the Office base, so env exists here and
    // drive is set before morlaine is built from it.
    QString drive = env.addDrive('k');
    QString morlaine = drive + QStringLiteral("/Morlaine.mdb");
    // The tests read the written return from this path, and failedOutputLeavesThePreviousReturn
    // seeds it beforehand.
    QString returnFile = env.programFolder() + QStringLiteral("/QELANRTN.txt");

    // The database setting passed to Office picks the edition the window loads, and the clock is
    // fixed at 09:00 on 13 December 2024. edition_data shows that exactly "K:\\" gives the first
    // edition, while lower-case "k:\\" or a folder such as "K:\\Data\\" gives the second.
    explicit World(const QString &database = QStringLiteral("K:\\"))
        : Office(database, QDateTime(QDate(2024, 12, 13), QTime(9, 0)))
    {
        // The first edition's sample file is built in every World, even when the setting points
        // elsewhere, so each test starts from the same data.
        testsupport::makeDatabase(testsupport::sqlScript(QStringLiteral("morlaine1.sql")), morlaine);
    }
    // Each test declares its World before its Window, so this destructor runs after the Window has
    // gone out of scope.
    ~World() { testsupport::closeWindows<frmQELAnnualReturn, frmMenu>(); }

    // Morlaine II's two files in a folder of drive K: ("" for the drive itself).
    void morlaineTwo(const QString &folder, const QString &products)
    {
        // An empty folder puts the files at the drive root beside the first edition's file. For
        // example, "Data" gives drive + "/Data".
        const QString at = drive + (folder.isEmpty() ? QString() : QLatin1Char('/') + folder);
        // mkpath also returns true for a path that already exists, so the empty-folder case passes
        // through.
        QDir().mkpath(at);
        testsupport::makeDatabase(testsupport::sqlScript(QStringLiteral("morlaine2-main.sql")),
                                  at + QStringLiteral("/MorlMain.mdb"));
        testsupport::makeDatabase(testsupport::sqlScript(QStringLiteral("morlaine2-tran.sql")),
                                  at + QStringLiteral("/MorlTran.mdb"));
        // The Product rows the script made are replaced by the caller's rows, so the product list
        // comes only from the given SQL.
        testsupport::execSql(at + QStringLiteral("/MorlMain.mdb"),
                             QStringLiteral("DELETE FROM Product;") + products);
    }
};

// The one window as the main window's button shows it.
struct Window : testsupport::SingleWindow<frmQELAnnualReturn>
{
    // Each control is found by its object name through the SingleWindow helper, so these strings
    // must match the form's names exactly.
    MaskEdBox *box(const char *name) const { return get<MaskEdBox>(QLatin1String(name)); }
    // Accounts are numbered from 1, so option(2) is optShareAcc2.
    QRadioButton *option(int i) const { return get<QRadioButton>(QStringLiteral("optShareAcc%1").arg(i)); }
    QListWidget *products() const { return get<QListWidget>(QStringLiteral("lstProduct")); }
    QTabWidget *tabs() const { return get<QTabWidget>(QStringLiteral("SSTab")); }
    QString label(const char *name) const { return get<QLabel>(QLatin1String(name))->text(); }
    QPushButton *button(const char *name) const { return get<QPushButton>(QLatin1String(name)); }

    // Each row is encoded as "+" or "-" for its selected state, followed by its text, in list
    // order. One QStringList comparison then checks order, text and preselection together, as in
    // "+BRK - Bracken saver".
    QStringList productItems() const
    {
        QStringList items;
        for (int i = 0; i < products()->count(); ++i)
            items << (products()->item(i)->isSelected() ? "+" : "-") + products()->item(i)->text();
        return items;
    }
    QStringList optionCaptions() const
    {
        QStringList captions;
        // The loop is fixed to the four share-account options the form shows.
        for (int i = 1; i <= 4; ++i)
            captions << option(i)->text();
        return captions;
    }
    // The Morlaine I tab, chosen as a person does: Ctrl+Tab from the tab row.
    bool toMorlaineOne() const
    {
        // Left on the focused tab bar moves from the second tab to the first. The result is true
        // when the first tab is current afterwards, which also holds if it already was.
        QTabBar *bar = tabs()->tabBar();
        // The bar takes focus first so the key goes to it and not to a control inside the page.
        bar->setFocus(Qt::TabFocusReason);
        QTest::keyClick(bar, Qt::Key_Left);
        return tabs()->currentIndex() == 0;
    }
    // Tab from the focused control, until the focus lands somewhere new.
    QWidget *tab() const
    {
        QWidget *from = QApplication::focusWidget();
        QTest::keyClick(from, Qt::Key_Tab);
        // A focus that does not move shows in what the caller compares.
        (void)QTest::qWaitFor([&] { return QApplication::focusWidget() != from; });
        // This returns whatever holds focus once the wait ends, which is the old control if the
        // wait timed out. Callers compare it with the stop they expect.
        return QApplication::focusWidget();
    }
    // Enter is pressed from whatever currently has focus, and the shared helper reports whether
    // next ends up there.
    bool enterTo(QWidget *next) const { return testsupport::enterTo(QApplication::focusWidget(), next); }
    // The Morlaine I tab set for share account 2 over the sample's tax year.
    bool readyForAccountTwo() const
    {
        // The box texts are set directly, so the result does not depend on the defaults the boxes
        // propose on entry. These dates are the same ones the defaults give under the fixed
        // 13/12/2024 clock.
        if (!toMorlaineOne())
            return false;
        box("mskStartDate1")->setBoxText(QStringLiteral("06/04/23"));
        box("mskEndDate1")->setBoxText(QStringLiteral("05/04/24"));
        option(2)->setChecked(true);
        return true;
    }
    bool focus(QWidget *control) const { return testsupport::giveFocus(control); }

    // As a person would: to the first tab, into the start box for its default, the end box for
    // its own, Enter on to the share accounts, Down to account 2 and Alt+O. The two boxes' texts
    // as they were proposed, or nothing when a step failed.
    QStringList outputAccountTwoFromTheDefaults() const
    {
        // The chain stops at the first failing step and returns an empty list, which then shows up
        // in the caller's comparison.
        if (!toMorlaineOne() || !focus(box("mskStartDate1")) || !enterTo(box("mskEndDate1")))
            return {};
        // The texts are read once Enter has taken focus into the end box, so both boxes hold their
        // proposals by then.
        const QStringList proposed{box("mskStartDate1")->Text(), box("mskEndDate1")->Text()};
        if (!enterTo(option(1)))
            return {};
        // Down on the checked option moves the choice to account 2. The wait confirms the move
        // before Alt+O is pressed.
        QTest::keyClick(option(1), Qt::Key_Down);
        if (!QTest::qWaitFor([&] { return option(2)->isChecked(); }))
            return {};
        // Alt+O goes to the &Output button. The caller checks the run's messages and file.
        QTest::keyClick(option(2), Qt::Key_O, Qt::AltModifier);
        return proposed;
    }
};

QString focusName()
{
    QWidget *f = QApplication::focusWidget();
    if (!f)
        return QStringLiteral("<none>");
    // The tab bar is reported as "SSTab", the tab widget's name, so the tab row appears in the
    // expected lists under that name.
    if (qobject_cast<QTabBar *>(f))
        return QStringLiteral("SSTab");
    return f->objectName();
}

// There are five rows, including a lower-case code, a NULL type and a NULL description.
// edition_data expects them ordered BRK, LOAN, QEL, qelx, XMAS, ignoring case. The NULL
// description shows as nothing after " - ", and BRK and QEL come preselected.
const QString kProducts = QStringLiteral("INSERT INTO Product VALUES "
                                         "('QEL', 'Scheme account', 3),"
                                         "('BRK', 'Bracken saver', 12),"
                                         "('LOAN', 'Personal loan', 20),"
                                         "('qelx', 'Old scheme', NULL),"
                                         "('XMAS', NULL, 2);");

} // namespace

class tst_frmQELAnnualReturn : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls this before every test function and every data row.
    void init() { testsupport::recordSeams(); }

    void opensOnTheSecondTab();
    void tabOrderAndEnterWithinEachTab();
    void heading_data();
    void heading();
    void edition_data();
    void edition();
    void showAgainKeepsTheWindowExitRebuildsIt();
    void dateDefaults_data();
    void dateDefaults();
    void optionCaptionColours();
    void mouseEntryIntoTheDateBoxes();
    void pastedDateTakenWholeOrNotAtAll();
    void outputChecksDatesFirst_data();
    void outputChecksDatesFirst();
    void outputWritesTheReturn();
    void runPaintsItsCaptionFirstAndTakesNoInput();
    void failedOutputLeavesThePreviousReturn_data();
    // QtTest pairs a _data slot with its test by name, so where this sits among the slots does not
    // matter.
    void theDefaultsOf2030GiveTheReturnOf2030();
    void failedOutputLeavesThePreviousReturn();
    void loadFailureIsReportedAndTheWindowStays_data();
    void loadFailureIsReportedAndTheWindowStays();
    void loadFailureWaitsForTheWindow_data();
    void loadFailureWaitsForTheWindow();
    void mainWindowShowsOneWindow();
};

void tst_frmQELAnnualReturn::opensOnTheSecondTab()
{
    World world;
    Window win;
    // open() shows the window as the main window's button would, through the SingleWindow helper.
    QVERIFY(win.open());
    QCOMPARE(win.w->windowTitle(), kCaption);
    QCOMPARE(win.w->size(), QSize(406, 433)); // 6090 x 6495 twips
    QCOMPARE(win.tabs()->count(), 2);
    QCOMPARE(win.tabs()->tabText(0), QStringLiteral("Morlaine I user output"));
    QCOMPARE(win.tabs()->tabText(1), QStringLiteral("Morlaine II user output"));
    // Index 1 is the second tab, and it is current on open even under the first edition's setting.
    QCOMPARE(win.tabs()->currentIndex(), 1);
    QCOMPARE(win.label("lblProgNameGreen"), QStringLiteral("QEL Annual Return Output"));
    QCOMPARE(win.get<QGroupBox>(QStringLiteral("fraAccount1"))->title(),
             QStringLiteral("Select account used for QEL"));
    QCOMPARE(win.label("lblStart1"), QStringLiteral("Start of year"));
    QCOMPARE(win.label("lblEnd2"), QStringLiteral("End of year"));
    // lblStart2's colour is checked through its palette, not by rendering.
    QCOMPARE(win.get(QStringLiteral("lblStart2"))->palette().color(QPalette::WindowText), kGreen);
    QCOMPARE(win.get(QStringLiteral("fraOutlineRed"))->palette().color(QPalette::Window), QColor(0xC0, 0, 0));
    QCOMPARE(win.optionCaptions(),
             (QStringList{"Share account 1", "Share account 2", "Share account 3", "Share account 4"}));
    QVERIFY(win.option(1)->isChecked());
    for (const char *name : {"cmdOutput1", "cmdOutput2"})
        QCOMPARE(win.button(name)->text(), QStringLiteral("&Output"));
    for (const char *name : {"cmdExit1", "cmdExit2"})
        QCOMPARE(win.button(name)->text(), QStringLiteral("E&xit"));
    // Straight after load, an empty box shows only its mask. A default appears once the box is
    // entered, as dateDefaults shows.
    QCOMPARE(win.box("mskStartDate1")->Text(), QStringLiteral("__/__/__"));
    QCOMPARE(win.products()->selectionMode(), QAbstractItemView::MultiSelection);

    // F1 goes to the window itself, and the Help seam records the context number requested.
    QTest::keyClick(win.w.data(), Qt::Key_F1);
    QCOMPARE(platform::Help::requests(), QList<int>{2000});
}

void tst_frmQELAnnualReturn::tabOrderAndEnterWithinEachTab()
{
    World world;
    Window win;
    QVERIFY(win.open());
    // The walk starts from the start box and presses Tab five times, ending at the tab row. Focus
    // that stays put would repeat a name in the list.
    QVERIFY(win.focus(win.box("mskStartDate2")));
    QStringList second;
    for (int i = 0; i < 5; ++i) {
        win.tab();
        second << focusName();
    }
    // The walk stops at the tab row, one stop after Exit.
    QCOMPARE(second, (QStringList{"mskEndDate2", "lstProduct", "cmdOutput2", "cmdExit2", "SSTab"}));

    QVERIFY(win.toMorlaineOne());
    QVERIFY(win.focus(win.box("mskStartDate1")));
    QStringList first;
    for (int i = 0; i < 5; ++i) {
        win.tab();
        first << focusName();
    }
    // The share accounts are one stop: the chosen one.
    QCOMPARE(first, (QStringList{"mskEndDate1", "optShareAcc1", "cmdOutput1", "cmdExit1", "SSTab"}));

    // Enter moves on like Tab from the date boxes, the options and the product list.
    QVERIFY(win.focus(win.box("mskStartDate1")));
    // Each step starts where the previous one left focus, so this order is what is under test.
    QVERIFY(win.enterTo(win.box("mskEndDate1")));
    QVERIFY(win.enterTo(win.option(1)));
    QVERIFY(win.enterTo(win.button("cmdOutput1")));
    QVERIFY(MessageBox::calls().isEmpty()); // Enter reached no button
    // The tab is switched by index rather than by key, because only Enter's movement is under test
    // here.
    win.tabs()->setCurrentIndex(1);
    QVERIFY(win.focus(win.box("mskEndDate2")));
    // On the second tab, Enter leads from the end box to the product list and then from the list
    // to Output.
    QVERIFY(win.enterTo(win.products()));
    QVERIFY(win.enterTo(win.button("cmdOutput2")));
}

void tst_frmQELAnnualReturn::heading_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("year");
    // An empty sql runs nothing and leaves the sample's Control row.
    QTest::newRow("row") << ""
                         << "Quillfen Community Credit Union"
                         << "Processing for year end 30/09/24";
    // A year-end held as text still shows as dd/MM/yy: 2025-03-31 gives 31/03/25.
    QTest::newRow("date held as text") << "UPDATE Control SET YearEndDate = '2025-03-31 00:00:00'"
                                       << "Quillfen Community Credit Union"
                                       << "Processing for year end 31/03/25";
    // NULLs give an empty name, and nothing follows "year end ".
    QTest::newRow("nulls") << "UPDATE Control SET cuname = NULL, YearEndDate = NULL"
                           << ""
                           << "Processing for year end ";
    // With no Control row at all, fixed texts are shown in place of the read ones.
    QTest::newRow("no row") << "DELETE FROM Control"
                            << " Sample Credit Union Ltd"
                            << "Year-end 30 September 2003";
}

void tst_frmQELAnnualReturn::heading()
{
    QFETCH(QString, sql);
    QFETCH(QString, name);
    QFETCH(QString, year);
    World world;
    // The SQL runs before the window exists, so its load sees the change.
    if (!sql.isEmpty())
        testsupport::execSql(world.morlaine, sql);
    Window win;
    QVERIFY(win.open());
    QCOMPARE(win.label("lblCreditUnionName"), name);
    QCOMPARE(win.label("lblThisYear"), year);
    // Today's label comes from the fixed clock in dd/MM/yy form, so 13 December 2024 gives
    // 13/12/24.
    QCOMPARE(win.label("lblToday"), QStringLiteral("13/12/24"));
    // None of the heading cases raises a message.
    QVERIFY(MessageBox::calls().isEmpty());
}

void tst_frmQELAnnualReturn::edition_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("items");
    // Only the second edition lists products, so the "K:\\" row expects an empty list.
    const QStringList all{"+BRK - Bracken saver", "-LOAN - Personal loan", "+QEL - Scheme account",
                          "-qelx - Old scheme", "-XMAS - "};
    QTest::newRow("K:\\ is Morlaine I") << "K:\\"
                                        << "" << QStringList();
    QTest::newRow("k:\\ is Morlaine II") << "k:\\"
                                         << "" << all;
    // The folder column must name the same folder as the database path, so the second edition's
    // files sit where the setting points.
    QTest::newRow("a folder on K:") << "K:\\Data\\"
                                    << "Data" << all;
}

void tst_frmQELAnnualReturn::edition()
{
    QFETCH(QString, database);
    QFETCH(QString, folder);
    QFETCH(QStringList, items);
    World world(database);
    // The second edition's files are built in every row, even the "K:\\" row, where they sit
    // unread at the drive root.
    world.morlaineTwo(folder, kProducts);
    // Morlaine I's file has products too, which its edition never reads.
    testsupport::execSql(world.morlaine,
                         QStringLiteral("CREATE TABLE Product (ProductCode TEXT, Description TEXT, "
                                        "ProductType INTEGER);") +
                             kProducts);
    Window win;
    QVERIFY(win.open());
    QVERIFY(MessageBox::calls().isEmpty());
    QCOMPARE(win.productItems(), items);
    // The second tab stays current whichever edition loads.
    QCOMPARE(win.tabs()->currentIndex(), 1);
}

void tst_frmQELAnnualReturn::showAgainKeepsTheWindowExitRebuildsIt()
{
    World world(QStringLiteral("K:\\Data\\"));
    world.morlaineTwo(QStringLiteral("Data"), kProducts);
    Window win;
    QVERIFY(win.open());
    // Connections are counted after the first load, and the end of the test compares against this
    // count.
    const int connections = QSqlDatabase::connectionNames().size();
    // The preselection is changed and a box entered, so a fresh load would show up as different
    // items, box text and date.
    win.products()->item(0)->setSelected(false);
    win.products()->item(1)->setSelected(true);
    QVERIFY(win.focus(win.box("mskStartDate2")));
    QCOMPARE(win.box("mskStartDate2")->Text(), QStringLiteral("06/04/23"));
    const QStringList chosen = win.productItems();

    // Shown again while open: the same window, nothing loaded again.
    platform::Clock::setFixed(QDateTime(QDate(2025, 1, 2), QTime(9, 0)));
    const QPointer<frmQELAnnualReturn> first = win.w;
    QVERIFY(win.open());
    // The QPointer has to point to the very same object, not merely an equal one.
    QCOMPARE(win.w.data(), first.data());
    QCOMPARE(win.productItems(), chosen);
    QCOMPARE(win.label("lblToday"), QStringLiteral("13/12/24"));
    QCOMPARE(win.box("mskStartDate2")->Text(), QStringLiteral("06/04/23"));

    // Exit, then show: a fresh load with the preselection and empty boxes, and the connections
    // of the first load replaced rather than added to.
    QTest::mouseClick(win.button("cmdExit2"), Qt::LeftButton);
    // QPointer becomes null when the window is deleted. QTRY waits, since the deletion may arrive
    // through the event loop.
    QTRY_VERIFY(first.isNull());
    QVERIFY(win.open());
    // After the reload, the preselection is back to BRK and QEL.
    QCOMPARE(win.productItems(), (QStringList{"+BRK - Bracken saver", "-LOAN - Personal loan",
                                              "+QEL - Scheme account", "-qelx - Old scheme", "-XMAS - "}));
    QCOMPARE(win.box("mskStartDate2")->Text(), QStringLiteral("__/__/__"));
    QCOMPARE(win.label("lblToday"), QStringLiteral("02/01/25"));
    // The same number of connections after the reload shows the second load replaced the first
    // load's connections.
    QCOMPARE(QSqlDatabase::connectionNames().size(), connections);
}

void tst_frmQELAnnualReturn::dateDefaults_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("startBefore"); // typed into the start box first; "" types nothing
    QTest::addColumn<QString>("endBefore");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    // The rows show the proposed end as 5 April of today's calendar year, and the start as 6 April
    // of the year before, whether or not that 5 April has passed. 13/12/2024 gives 06/04/23 to
    // 05/04/24.
    QTest::newRow("13/12/2024") << QDate(2024, 12, 13) << 1 << ""
                                << ""
                                << "06/04/23"
                                << "05/04/24";
    // Before 5 April has passed, 1 March 2025 still proposes the year ending 05/04/25. This row is
    // run on the second tab.
    QTest::newRow("01/03/2025") << QDate(2025, 3, 1) << 2 << ""
                                << ""
                                << "06/04/24"
                                << "05/04/25";
    QTest::newRow("10/04/2025") << QDate(2025, 4, 10) << 1 << ""
                                << ""
                                << "06/04/24"
                                << "05/04/25";
    // A typed start is kept, and the end proposed is one year on less a day: 01/01/20 gives
    // 31/12/20.
    QTest::newRow("start 01/01/20") << QDate(2024, 12, 13) << 2 << "010120"
                                    << ""
                                    << "01/01/20"
                                    << "31/12/20";
    // From 29/02/20, one year on lands on 28/02/21, and a day less gives 27/02/21.
    QTest::newRow("start 29/02/20") << QDate(2024, 12, 13) << 1 << "290220"
                                    << ""
                                    << "29/02/20"
                                    << "27/02/21";
    // A typed end is kept even though it falls before the start's proposal of 06/04/23.
    QTest::newRow("end kept though before the start") << QDate(2024, 12, 13) << 1 << ""
                                                      << "310324"
                                                      << "06/04/23"
                                                      << "31/03/24";
    // 31/02/24 is no date, so the start is replaced by the clock's default and the end follows
    // from that default.
    QTest::newRow("impossible start replaced") << QDate(2024, 12, 13) << 2 << "310224"
                                               << ""
                                               << "06/04/23"
                                               << "05/04/24";
    // A half-filled mask such as 06/04/__ is likewise replaced by the default.
    QTest::newRow("half a start replaced") << QDate(2024, 12, 13) << 1 << "0604"
                                           << ""
                                           << "06/04/23"
                                           << "05/04/24";
}

void tst_frmQELAnnualReturn::dateDefaults()
{
    QFETCH(QDate, today);
    QFETCH(int, tab);
    QFETCH(QString, startBefore);
    QFETCH(QString, endBefore);
    QFETCH(QString, start);
    QFETCH(QString, end);
    World world;
    platform::Clock::setFixed(QDateTime(today, QTime(9, 0)));
    Window win;
    QVERIFY(win.open());
    if (tab == 1)
        QVERIFY(win.toMorlaineOne());
    MaskEdBox *startBox = win.box(tab == 1 ? "mskStartDate1" : "mskStartDate2");
    MaskEdBox *endBox = win.box(tab == 1 ? "mskEndDate1" : "mskEndDate2");

    // What the user typed before, then left the boxes.
    if (!startBefore.isEmpty() || !endBefore.isEmpty()) {
        // Both boxes are visited only when something is to be typed. An empty entry still clears
        // the box's default without typing anything.
        for (auto [box, typed] : {std::pair{startBox, startBefore}, std::pair{endBox, endBefore}}) {
            QVERIFY(win.focus(box));
            QTest::keyClick(box, Qt::Key_Backspace); // clears the default the box took
            // The caret goes back to the first place, so the typed digits fill the mask from its
            // start.
            box->setSelStart(0);
            QTest::keyClicks(box, typed);
        }
        // Moving to the tab row leaves both boxes, so the next entry into the start box is a fresh
        // one.
        QVERIFY(win.focus(win.tabs()->tabBar()));
    }

    QVERIFY(win.focus(startBox));
    QCOMPARE(startBox->Text(), start);
    // Entering selects the whole eight-character text from position 0, so anything typed replaces
    // the date.
    QCOMPARE(startBox->SelStart(), 0);
    QCOMPARE(startBox->SelLength(), 8);
    // The background is cyan only while the box has focus.
    QCOMPARE(testsupport::shownBackground(startBox), kCyan);
    // Tab must land straight on the end box, whose proposal is worked out from the start box as it
    // stands at that moment.
    QCOMPARE(win.tab(), endBox);
    QCOMPARE(testsupport::shownBackground(startBox), kWhite);
    QCOMPARE(endBox->Text(), end);
    QCOMPARE(endBox->SelLength(), 8);
    QCOMPARE(testsupport::shownBackground(endBox), kCyan);
    // A further Tab leaves the end box, which then turns white.
    win.tab();
    QCOMPARE(testsupport::shownBackground(endBox), kWhite);
}

void tst_frmQELAnnualReturn::optionCaptionColours()
{
    World world;
    Window win;
    QVERIFY(win.open());
    QVERIFY(win.toMorlaineOne());
    // Account 1, chosen by default, already paints some green before any click.
    QVERIFY(greenPixels(win.option(1)) > 0);
    // The click lands 8 pixels from the left edge at half height.
    QTest::mouseClick(win.option(3), Qt::LeftButton, {}, QPoint(8, win.option(3)->height() / 2));
    QVERIFY(win.option(3)->isChecked());
    for (int i = 1; i <= 4; ++i) {
        // Only the chosen account is green, and the palette and the rendered pixels must agree on
        // that.
        QCOMPARE(win.option(i)->palette().color(QPalette::WindowText), i == 3 ? kGreen : kBlack);
        QCOMPARE(greenPixels(win.option(i)) > 0, i == 3);
    }
    // Arrow keys choose too.
    QTest::keyClick(win.option(3), Qt::Key_Down);
    // QTRY waits for the arrow key's change of choice.
    QTRY_VERIFY(win.option(4)->isChecked());
    QCOMPARE(win.option(4)->palette().color(QPalette::WindowText), kGreen);
    QCOMPARE(win.option(3)->palette().color(QPalette::WindowText), kBlack);
}

// A click into the middle of a date box that shows a date selects it all, as Tab does, so that
// the date typed is the date kept.
void tst_frmQELAnnualReturn::mouseEntryIntoTheDateBoxes()
{
    World world;
    Window win;
    QVERIFY(win.open());
    // Typed digits fill the mask: 010523 shows as 01/05/23. The second tab's boxes come first in
    // the list.
    const QList<std::tuple<const char *, QString, QString>> boxes{{"mskStartDate2", "010523", "01/05/23"},
                                                                  {"mskEndDate2", "300424", "30/04/24"},
                                                                  {"mskStartDate1", "060423", "06/04/23"},
                                                                  {"mskEndDate1", "300424", "30/04/24"}};
    for (const auto &[name, typed, shown] : boxes) {
        // The switch to the first tab happens once, on reaching its start box.
        if (QLatin1String(name) == QLatin1String("mskStartDate1"))
            QVERIFY(win.toMorlaineOne());
        MaskEdBox *box = win.box(name);
        // Entered before, the box shows its default.
        QVERIFY(win.focus(box));
        // Focus leaves to the tab row, so the click is a fresh entry into a box that already shows
        // a date.
        QVERIFY(win.focus(win.tabs()->tabBar()));
        // The click lands at the centre of the box, in the middle of the shown date.
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        QTRY_VERIFY(box->hasFocus());
        QCOMPARE(box->SelLength(), 8);
        // The whole text was selected, so these digits replace the default rather than mixing with
        // it.
        QTest::keyClicks(box, typed);
        QCOMPARE(box->Text(), shown);
    }
    // The return is for the year typed.
    QTest::keyClick(win.box("mskEndDate1"), Qt::Key_O, Qt::AltModifier);
    QTRY_COMPARE(MessageBox::calls().size(), 2);
    QCOMPARE(MessageBox::calls().at(1).text, QStringLiteral("Output complete"));
    // The header carries the end date in yyyy/MM/dd form, so 30/04/24 gives 2024/04/30.
    QVERIFY(readFile(world.returnFile).startsWith("Header|2024/04/30\r\n"));
}

// A date pasted with a four-digit year does not fit the two-digit box and is refused whole, so it
// cannot become a date of 2020; the date in the box's own form goes in and makes the return.
void tst_frmQELAnnualReturn::pastedDateTakenWholeOrNotAtAll()
{
    World world;
    Window win;
    QVERIFY(win.open());
    QVERIFY(win.readyForAccountTwo());
    MaskEdBox *end = win.box("mskEndDate1");
    // This date is ten characters long, more than the box's eight-place mask holds.
    QApplication::clipboard()->setText(QStringLiteral("30/04/2024"));
    QVERIFY(testsupport::chooseFromContextMenu(end, QStringLiteral("&Paste")));
    // The box keeps 05/04/24, set by readyForAccountTwo, and exactly one beep is counted.
    QCOMPARE(end->Text(), QStringLiteral("05/04/24"));
    QCOMPARE(platform::Beep::count(), 1);
    QApplication::clipboard()->setText(QStringLiteral("30/04/24"));
    // The same date in the box's own two-digit form goes in without a beep, so the count stays at
    // 1.
    QVERIFY(testsupport::chooseFromContextMenu(end, QStringLiteral("&Paste")));
    QCOMPARE(end->Text(), QStringLiteral("30/04/24"));
    QCOMPARE(platform::Beep::count(), 1);

    // Yes is queued for the question the run asks before it writes anything.
    MessageBox::setNextAnswer(MsgAnswer::Yes);
    QTest::keyClick(end, Qt::Key_O, Qt::AltModifier);
    QTRY_COMPARE(MessageBox::calls().size(), 2);
    QCOMPARE(MessageBox::calls().at(1).text, QStringLiteral("Output complete"));
    QVERIFY(readFile(world.returnFile).startsWith("Header|2024/04/30\r\n"));
}

void tst_frmQELAnnualReturn::outputChecksDatesFirst_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // The start is checked before the end: with both invalid, only the start's message appears and
    // focus goes to the start box.
    QTest::newRow("both invalid") << "__/__/__"
                                  << "31/02/24"
                                  << "Invalid starting date entered"
                                  << "mskStartDate1";
    // A mask with a place still unfilled, as in 05/04/2_, counts as invalid.
    QTest::newRow("end invalid") << "06/04/23"
                                 << "05/04/2_"
                                 << "Invalid ending date entered"
                                 << "mskEndDate1";
    // With both dates valid, the question is asked, and answering No leaves focus on Output.
    QTest::newRow("both valid, No")
        << "06/04/23"
        << "05/04/24"
        << "Continue with the following selected account:\r\n\r\nShare account 1 ?"
        << "cmdOutput1";
}

void tst_frmQELAnnualReturn::outputChecksDatesFirst()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    World world;
    Window win;
    QVERIFY(win.open());
    QVERIFY(win.toMorlaineOne());
    win.box("mskStartDate1")->setBoxText(start);
    win.box("mskEndDate1")->setBoxText(end);
    QVERIFY(win.focus(win.button("cmdOutput1")));
    // No only matters for the question row. The error rows show an OK-only box.
    MessageBox::setNextAnswer(MsgAnswer::No);
    // Space presses the focused button.
    QTest::keyClick(win.button("cmdOutput1"), Qt::Key_Space);

    const auto calls = MessageBox::calls();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.at(0).text, message);
    const bool question = focus == QLatin1String("cmdOutput1");
    // Errors come as Critical with OK under "Re-enter", and the question as Question with Yes/No
    // under "Continue ?".
    QCOMPARE(calls.at(0).title, question ? QStringLiteral("Continue ?") : QStringLiteral("Re-enter"));
    QCOMPARE(calls.at(0).icon, question ? platform::MsgIcon::Question : platform::MsgIcon::Critical);
    QCOMPARE(calls.at(0).buttons, question ? platform::MsgButtons::YesNo : platform::MsgButtons::OK);
    // Every row expects default button 1.
    QCOMPARE(calls.at(0).defaultButton, 1);
    QTRY_COMPARE(focusName(), focus);
    // Whichever row, no return is written, the caption is unchanged and the hourglass is off.
    QVERIFY(!QFile::exists(world.returnFile));
    QCOMPARE(win.option(1)->text(), QStringLiteral("Share account 1"));
    QVERIFY(!platform::Hourglass::showing());
}

void tst_frmQELAnnualReturn::outputWritesTheReturn()
{
    World world;
    Window win;
    QVERIFY(win.open());
    // Account 2 from the proposed dates, as a person would... and then account 3.
    QCOMPARE(win.outputAccountTwoFromTheDefaults(), (QStringList{"06/04/23", "05/04/24"}));
    QTRY_COMPARE(MessageBox::calls().size(), 2); // the question, then the closing message

    const auto calls = MessageBox::calls();
    QCOMPARE(calls.at(0).text, QStringLiteral("Continue with the following selected account:\r\n\r\nShare "
                                              "account 2 ?"));
    QCOMPARE(calls.at(1).text, QStringLiteral("Output complete"));
    QCOMPARE(calls.at(1).title, QStringLiteral("Finished"));
    QCOMPARE(calls.at(1).icon, platform::MsgIcon::Information);
    QVERIFY(!platform::Hourglass::showing());
    const QByteArray written = readFile(world.returnFile);
    // The header carries the proposed end date, 05/04/24 written as 2024/04/05.
    QVERIFY(written.startsWith("Header|2024/04/05\r\nAccount|JB123456A|2|y|351.25|0.00|100.00\r\n"));
    // There are eight CRLF line ends: the header plus seven account lines.
    QCOMPARE(written.count("\r\n"), 8);
    // Only the account that was run gains " - Complete".
    QCOMPARE(win.optionCaptions(), (QStringList{"Share account 1", "Share account 2 - Complete",
                                                "Share account 3", "Share account 4"}));

    // A second run on another account rewrites the file and keeps the first caption.
    MessageBox::clearCalls();
    QTest::mouseClick(win.option(3), Qt::LeftButton, {}, QPoint(8, win.option(3)->height() / 2));
    QTest::mouseClick(win.button("cmdOutput1"), Qt::LeftButton);
    QCOMPARE(MessageBox::calls().size(), 2);
    // The whole file is compared, so nothing of the first run's lines survives. With nothing to
    // report for account 3, the file is just the header and NilReturn.
    QCOMPARE(readFile(world.returnFile), QByteArray("Header|2024/04/05\r\nNilReturn\r\n"));
    // Account 2 keeps its Complete caption across the second run.
    QCOMPARE(win.optionCaptions(), (QStringList{"Share account 1", "Share account 2 - Complete",
                                                "Share account 3 - Complete", "Share account 4"}));
}

// Two-digit years follow the clock: in 2030 the proposed tax year is 2029-2030, not 2029-1930.
void tst_frmQELAnnualReturn::theDefaultsOf2030GiveTheReturnOf2030()
{
    World world;
    // The sample six years on, every date of it, so that the same members qualify.
    const QString later = QStringLiteral("%1 = printf('%04d', substr(%1, 1, 4) + 6) || substr(%1, 5)");
    // DOB is shifted only where it is not NULL.
    testsupport::execSql(world.morlaine,
                         QStringLiteral("UPDATE MemberAllTrans SET %1; UPDATE MemberTrans SET %1;"
                                        "UPDATE MemberMain SET %2 WHERE DOB IS NOT NULL;")
                             .arg(later.arg(QStringLiteral("TranDate")), later.arg(QStringLiteral("DOB"))));
    // 1 June 2030 falls after 5 April, and the proposal is 06/04/29 to 05/04/30.
    platform::Clock::setFixed(QDateTime(QDate(2030, 6, 1), QTime(9, 0)));
    Window win;
    QVERIFY(win.open());
    // Two-digit 29 and 30 must be read as 2029 and 2030 under this clock, or the members would
    // fall outside the year.
    QCOMPARE(win.outputAccountTwoFromTheDefaults(), (QStringList{"06/04/29", "05/04/30"}));
    QTRY_COMPARE(MessageBox::calls().size(), 2);
    QCOMPARE(MessageBox::calls().at(1).text, QStringLiteral("Output complete"));
    // The same seven accounts as under the 2024 clock show the shifted sample qualifies the same
    // members.
    QCOMPARE(readFile(world.returnFile), QByteArray("Header|2030/04/05\r\n"
                                                    "Account|JB123456A|2|y|351.25|0.00|100.00\r\n"
                                                    "Account|JC234567B|2|y|125.00|0.00|25.00\r\n"
                                                    "Account|JD345678C|2|y|90.00|0.00|0.00\r\n"
                                                    "Account|JF567890 |2|y|1.00|0.00|0.99\r\n"
                                                    "Account|JG678901E|2|y|-12.30|0.00|5.00\r\n"
                                                    "Account|JH789012F|2|y|300.00|0.00|300.00\r\n"
                                                    "Account|JJ890123G|2|y|20.00|0.00|0.00\r\n"));
}

// A run can take many seconds. The working caption is on the screen before the members' own
// queries start, the window goes on painting while they run, and what the user does meanwhile
// (Output again, the close box) neither starts a second run nor closes the window.
void tst_frmQELAnnualReturn::runPaintsItsCaptionFirstAndTakesNoInput()
{
    World world;
    Window win;
    QVERIFY(win.open());
    QVERIFY(win.readyForAccountTwo());

    // Where the run stood, in statements begun, at each painting of the two captions.
    QStringList statements;
    // Each paint of account 2's caption records the text shown and how many statements had begun
    // at that moment.
    QList<std::pair<QString, qsizetype>> captionPaints;
    QList<qsizetype> otherPaints;
    const testsupport::PaintWatch caption(win.option(2), [&] {
        captionPaints.append({win.option(2)->text(), statements.size()});
    });
    // Account 1's paints are recorded as statement counts only, to show whether the window painted
    // during the run.
    const testsupport::PaintWatch other(win.option(1), [&] { otherPaints.append(statements.size()); });
    // This stays -1 until the first statement naming MemberAllTrans, then holds the statement
    // count at that point. The condition makes the acts happen once.
    qsizetype userActed = -1;
    const testsupport::StatementWatch watch(world.morlaine, [&](const QString &sql) {
        statements << sql;
        // Once the members' queries have begun: a click on Output, the close box, and a part of
        // the window to paint again.
        if (userActed < 0 && sql.contains(QLatin1String("MemberAllTrans"))) {
            userActed = statements.size();
            testsupport::queueClick(win.button("cmdOutput1"));
            testsupport::queueCloseBox(win.w.data());
            // update() asks for account 1 to be repainted. That paint is recorded only if the
            // window paints while the run goes on.
            win.option(1)->update();
        }
    });
    QVERIFY(watch.watching());
    // No answer is queued for this run. runStatements, taken right after the click, counts the
    // run's statements.
    QTest::mouseClick(win.button("cmdOutput1"), Qt::LeftButton);
    const qsizetype runStatements = statements.size();

    const auto working = std::find_if(captionPaints.cbegin(), captionPaints.cend(), [](const auto &paint) {
        // The caption is matched exactly as the window spells it.
        return paint.first == QStringLiteral("Share account 2 - outputing");
    });
    QVERIFY2(working != captionPaints.cend(), "the working caption was never painted");
    // These are the statements begun before the first paint of the working caption.
    const QStringList before = statements.mid(0, working->second);
    // After the member query, before any member's own.
    QCOMPARE(before.filter(QStringLiteral("S2Bal > 0")).size(), 1);
    for (const char *table : {"MemberAllTrans", "MemberTrans", "MemberMain"})
        QVERIFY2(before.filter(QLatin1String(table)).isEmpty(), qPrintable(before.join('\n')));
    QVERIFY(userActed > 0);
    // A paint of account 1 between the queued acts and the run's last statement shows the window
    // kept painting.
    QVERIFY2(std::any_of(otherPaints.cbegin(), otherPaints.cend(),
                         [&](qsizetype at) { return at >= userActed && at < runStatements; }),
             "nothing was painted while the members were read");

    // The queued input went with the run: one question, one closing message, the window open.
    QTest::qWait(0);
    // The zero wait and the posted-event flush deliver any input still queued, so the checks below
    // see what it did.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(MessageBox::calls().size(), 2);
    QCOMPARE(MessageBox::calls().at(1).text, QStringLiteral("Output complete"));
    // No statement beyond the run's own means the queued Output click started nothing.
    QCOMPARE(statements.size(), runStatements);
    // The window is still open and visible after the queued close.
    QVERIFY(win.w && win.w->isVisible());
    QCOMPARE(win.option(2)->text(), QStringLiteral("Share account 2 - Complete"));
    QVERIFY(readFile(world.returnFile)
                .startsWith("Header|2024/04/05\r\nAccount|JB123456A|2|y|351.25|0.00|100.00\r\n"));
    QVERIFY(!platform::Hourglass::showing());

    // Input once the run is over reaches the window again.
    MessageBox::setNextAnswer(MsgAnswer::No);
    testsupport::queueClick(win.button("cmdOutput1"));
    // Once the run is over, the queued click reaches the question again, which answers No, making
    // three calls in all.
    QTRY_COMPARE(MessageBox::calls().size(), 3);
}

void tst_frmQELAnnualReturn::failedOutputLeavesThePreviousReturn_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QStringList>("named");
    // The expected statement text writes the dates in #MM/dd/yy# form, so 06/04/23 appears as
    // #04/06/23#.
    const QString query = QStringLiteral("in the query \"Select * from MemberTrans where MemberNo = ? and "
                                         "Account = 2 and TranDate >= #04/06/23# and TranDate <= #04/05/24# "
                                         "AND TranValue1 > 0 ;\"");
    // With the table gone, the message names the table and the first query that touched it.
    QTest::newRow("no table") << "DROP TABLE MemberTrans"
                              << QStringList{
                                     "no such table: MemberTrans",
                                     "in the query \"Select sum(Tranvalue1) as CurrBal from MemberTrans"};
    // With the column renamed, the message names the column, its table and the failing statement.
    QTest::newRow("no column") << "ALTER TABLE MemberTrans RENAME COLUMN Narrative TO Note"
                               << QStringList{"The column Narrative", "the table MemberTrans", query};
}

void tst_frmQELAnnualReturn::failedOutputLeavesThePreviousReturn()
{
    QFETCH(QString, damage);
    QFETCH(QStringList, named);
    World world;
    // A return from an earlier year is written first, and a failed run must leave these bytes
    // exactly as they were.
    QFile previous(world.returnFile);
    QVERIFY(previous.open(QIODevice::WriteOnly));
    previous.write("Header|2023/04/05\r\nNilReturn\r\n");
    previous.close();
    testsupport::execSql(world.morlaine, damage);
    Window win;
    QVERIFY(win.open());
    QVERIFY(win.readyForAccountTwo());
    QTest::mouseClick(win.button("cmdOutput1"), Qt::LeftButton);

    const auto calls = MessageBox::calls();
    // Two messages are expected: the question, then the failure.
    QCOMPARE(calls.size(), 2);
    QVERIFY(calls.at(1).text.startsWith(QStringLiteral("The annual return could not be written.")));
    for (const QString &part : named)
        QVERIFY2(calls.at(1).text.contains(part), qPrintable(calls.at(1).text));
    QCOMPARE(calls.at(1).icon, platform::MsgIcon::Information);
    QCOMPARE(readFile(world.returnFile), QByteArray("Header|2023/04/05\r\nNilReturn\r\n"));
    // Only the return file is left in the program folder, hidden files included, after the
    // failure.
    QCOMPARE(QDir(world.env.programFolder()).entryList(QDir::Files | QDir::Hidden),
             QStringList{"QELANRTN.txt"});
    // The caption does not gain " - Complete" when the run fails.
    QCOMPARE(win.option(2)->text(), QStringLiteral("Share account 2"));
    QVERIFY(!platform::Hourglass::showing());
    QVERIFY(win.w->isVisible());
}

void tst_frmQELAnnualReturn::loadFailureIsReportedAndTheWindowStays_data()
{
    QTest::addColumn<QString>("damage"); // "" removes the database file
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QString>("reason");
    // reason is the path or the table name the message must contain.
    QTest::newRow("no database") << ""
                                 << "The credit union's database \"Morlaine\" could not be opened."
                                 << "K:\\Morlaine.mdb";
    QTest::newRow("no Control table")
        << "DROP TABLE Control"
        << "The Control table of the credit union's database \"Morlaine\" could not be read."
        << "Control";
}

void tst_frmQELAnnualReturn::loadFailureIsReportedAndTheWindowStays()
{
    QFETCH(QString, damage);
    QFETCH(QString, sentence);
    QFETCH(QString, reason);
    World world;
    // An empty damage removes the file; any other value is run as SQL.
    if (damage.isEmpty())
        QFile::remove(world.morlaine);
    else
        testsupport::execSql(world.morlaine, damage);
    Window win;
    QVERIFY(win.open());
    // Reported over the window once it shows.
    QTRY_COMPARE(MessageBox::calls().size(), 1);
    const auto calls = MessageBox::calls();
    QVERIFY2(calls.at(0).text.startsWith(sentence), qPrintable(calls.at(0).text));
    QVERIFY2(calls.at(0).text.contains(reason), qPrintable(calls.at(0).text));
    QCOMPARE(calls.at(0).title, kCaption);
    QCOMPARE(calls.at(0).icon, platform::MsgIcon::Information);
    QVERIFY(!calls.at(0).hourglass); // the load's busy pointer is back by then
    QVERIFY(win.w->isVisible());

    // Output then says what is wrong rather than half-running.
    win.tabs()->setCurrentIndex(0);
    win.box("mskStartDate1")->setBoxText(QStringLiteral("06/04/23"));
    win.box("mskEndDate1")->setBoxText(QStringLiteral("05/04/24"));
    MessageBox::clearCalls();
    QTest::mouseClick(win.button("cmdOutput1"), Qt::LeftButton);
    // The run's messages are checked only in the row where the file was removed.
    if (damage.isEmpty()) {
        QCOMPARE(MessageBox::calls().size(), 2);
        QVERIFY2(MessageBox::calls().at(1).text.contains(QStringLiteral("\"Morlaine\" is not open")),
                 qPrintable(MessageBox::calls().at(1).text));
        QCOMPARE(MessageBox::calls().at(1).icon, platform::MsgIcon::Information);
        // Nothing is written when the database is not open.
        QVERIFY(!QFile::exists(world.returnFile));
    }

    // Mended, then Exit and show again: the window works.
    testsupport::makeDatabase(testsupport::sqlScript(QStringLiteral("morlaine1.sql")),
                              world.morlaine + QStringLiteral(".new"));
    // QFile::rename does not overwrite an existing file, so the old one is removed first.
    QFile::remove(world.morlaine);
    QVERIFY(QFile::rename(world.morlaine + QStringLiteral(".new"), world.morlaine));
    // Exit on the second tab is the step that has to end this window.
    QTest::mouseClick(win.button("cmdExit2"), Qt::LeftButton);
    QTRY_VERIFY(win.w.isNull());
    MessageBox::clearCalls();
    QVERIFY(win.open());
    // The mended database loads without any message.
    QVERIFY(MessageBox::calls().isEmpty());
    QCOMPARE(win.label("lblCreditUnionName"), QStringLiteral("Quillfen Community Credit Union"));
}

void tst_frmQELAnnualReturn::loadFailureWaitsForTheWindow_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("damage"); // on MorlMain.mdb under Morlaine II, else Morlaine.mdb
    QTest::addColumn<QString>("named");
    QTest::newRow("no Control table") << "K:\\"
                                      << "DROP TABLE Control"
                                      << "Control";
    QTest::newRow("no Product table") << "K:\\Data\\"
                                      << "DROP TABLE Product"
                                      << "Product";
}

// A failing query of the load step is told over the window, not before it is on the screen.
void tst_frmQELAnnualReturn::loadFailureWaitsForTheWindow()
{
    QFETCH(QString, database);
    QFETCH(QString, damage);
    QFETCH(QString, named);
    World world(database);
    if (database == QStringLiteral("K:\\")) {
        testsupport::execSql(world.morlaine, damage);
    } else {
        world.morlaineTwo(QStringLiteral("Data"), kProducts);
        testsupport::execSql(world.drive + QStringLiteral("/Data/MorlMain.mdb"), damage);
    }
    // The window is built and loaded directly, not through the helper, so load() and show() can be
    // separated.
    frmQELAnnualReturn win;
    win.load();
    // load() reports nothing, and the failure waits until show().
    QVERIFY(MessageBox::calls().isEmpty());
    win.show();
    // The message arrives only after show().
    QTRY_COMPARE(MessageBox::calls().size(), 1);
    QVERIFY2(MessageBox::calls().at(0).text.contains(named), qPrintable(MessageBox::calls().at(0).text));
    QCOMPARE(MessageBox::calls().at(0).icon, platform::MsgIcon::Information);
    QVERIFY(win.isVisible());
}

void tst_frmQELAnnualReturn::mainWindowShowsOneWindow()
{
    World world;
    auto menu = std::make_unique<frmMenu>();
    menu->load();
    menu->show();
    QVERIFY(QTest::qWaitForWindowActive(menu.get()));
    // The setting is set after the menu loads, so the store the menu installed holds it.
    world.settings.database = QStringLiteral("K:\\"); // the main window installed its own store
    auto *button = menu->findChild<QPushButton *>(QStringLiteral("cmdAnnualReturn"));
    QVERIFY(button);
    button->setFocus();
    // Alt+A is sent to the focused Annual Return button.
    QTest::keyClick(button, Qt::Key_A, Qt::AltModifier);
    // This counts the visible top-level annual-return windows.
    auto shown = [] {
        QList<frmQELAnnualReturn *> windows;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *a = qobject_cast<frmQELAnnualReturn *>(w); a && a->isVisible())
                windows << a;
        }
        return windows;
    };
    QTRY_COMPARE(shown().size(), 1);
    // The window is not modal, and the menu stays enabled behind it.
    QVERIFY(!shown().at(0)->isModal());
    QVERIFY(menu->isEnabled());
    // A second click must not add a second visible window.
    button->click();
    QCOMPARE(shown().size(), 1);
}

// QTEST_MAIN creates the QApplication this GUI test needs and runs every private slot.
QTEST_MAIN(tst_frmQELAnnualReturn)
#include "tst_frmQELAnnualReturn.moc"

// qel: gui
#include "data/DatabaseSettings.h"
#include "platform/Help.h"
#include "platform/Hourglass.h"
#include "platform/MessageBox.h"
#include "platform/Twips.h"
#include "register/frmQELView.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFont>
#include <QHeaderView>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTableView>
#include <QTest>
#include <memory>

namespace {

// Four pending records (IDs 6, 2, 3, 1 in the pending order) and two sent ones. Record 3 was
// put back to pending and keeps its old SentRef. MemberNo tells numbers by value from text.
const char *const kRecords = "INSERT INTO Qelmoras (ID, Entity, CRN, MemberNo, RecordOutput, SentRef) VALUES "
                             "(1, 'Voucher', 'AB000002_', 10, 0, NULL),"
                             "(2, 'RAA', 'AB000009_', 2, 0, NULL),"
                             "(3, 'Voucher', 'AB000001_', 100, 0, 'From ID 1 to 3'),"
                             "(4, 'Endowment', 'CD000001A', 5, 1, 'From ID 4 to 5'),"
                             "(5, 'Exception', 'CD000002B', 7, 1, 'From ID 4 to 5'),"
                             "(6, 'ChildDeath', 'EF000001_', 20, 0, NULL);";

constexpr int kMemberNo = 6; // field index; grid column 7
constexpr int kEntity = 1;

} // namespace

// Each test builds a fresh register and resets the form's sort state in init; the window is
// tracked through a QPointer so that its deletion on close can be observed.
class tst_frmQELView : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void opensOnThePendingRecords();
    void seeAllListsEveryRecordFormattedAlike();
    void headerClicksSortAscendingThenDescending_data();
    void headerClicksSortAscendingThenDescending();
    void aClickOnARecordRowDoesNotSort();
    void theSortOrderOutlivesFillingsAndTheWindow();
    void showingAgainOnlyBringsTheWindowForward();
    void layoutFollowsTheWindowSize_data();
    void layoutFollowsTheWindowSize();
    void anUnreadableRegisterLeavesTheGridAsItWas_data();
    void anUnreadableRegisterLeavesTheGridAsItWas();
    void escapeClosesAndF1AsksForItsHelp();
    void aLockedRegisterIsWaitedForUnderTheHourglass();

private:
    // Fails when showWindow returns no window or the window is never exposed; callers wrap it in
    // QVERIFY.
    bool open();
    void closeWindow();
    QStringList column(int field) const;
    void clickHeader(int field);
    void clickCell(int row, int field);
    // Looks the controls up by object name, so these helpers return null if a name differs.
    QTableView *grid() const { return m_window->findChild<QTableView *>(QStringLiteral("MSHFlexGrid1")); }
    QPushButton *button(const char *name) const
    {
        return m_window->findChild<QPushButton *>(QString::fromLatin1(name));
    }

    std::unique_ptr<testsupport::Environment> m_env;
    std::unique_ptr<PlainDatabaseSettings> m_settings;
    QString m_register;
    // Becomes null once the window is deleted, which closeWindow and the Escape test wait for.
    QPointer<frmQELView> m_window;
};

void tst_frmQELView::init()
{
    m_env = std::make_unique<testsupport::Environment>();
    m_settings = std::make_unique<PlainDatabaseSettings>();
    m_settings->database = QStringLiteral("K:\\");
    DatabaseSettings::setCurrent(m_settings.get());
    m_register = m_env->programFolder() + QStringLiteral("/QEL.mdb");
    testsupport::makeDatabase(testsupport::sqlScript(QStringLiteral("qel-register.sql")), m_register);
    testsupport::execSql(m_register, QString::fromLatin1(kRecords));
    // The sort state outlives windows, as theSortOrderOutlivesFillingsAndTheWindow shows, so
    // without this reset one test's header clicks would change whether the next test's first click
    // sorts ascending or descending.
    frmQELView::resetSortState();
}

// The window is closed before the settings are released, and the current settings are cleared
// before the object they point to is destroyed.
void tst_frmQELView::cleanup()
{
    closeWindow();
    DatabaseSettings::setCurrent(nullptr);
    m_settings.reset();
    m_env.reset();
}

bool tst_frmQELView::open()
{
    m_window = frmQELView::showWindow();
    return m_window && QTest::qWaitForWindowExposed(m_window);
}

void tst_frmQELView::closeWindow()
{
    if (!m_window)
        return;
    QPointer<frmQELView> w = m_window;
    w->close();
    QTRY_VERIFY(w.isNull()); // closed windows are deleted and load afresh next time
}

// Reads the display text of one field for every row, top to bottom; an empty model gives an empty
// list.
QStringList tst_frmQELView::column(int field) const
{
    QStringList cells;
    const QAbstractItemModel *model = grid()->model();
    for (int r = 0; r < model->rowCount(); ++r)
        cells << model->index(r, field).data().toString();
    return cells;
}

void tst_frmQELView::clickHeader(int field)
{
    QHeaderView *header = grid()->horizontalHeader();
    // Aims at the middle of the section in viewport coordinates, which follow any horizontal
    // scroll; the check fails if that point is off-screen, which is why tests widen the window
    // first.
    const QPoint at(header->sectionViewportPosition(field) + header->sectionSize(field) / 2,
                    header->height() / 2);
    QVERIFY(header->viewport()->rect().contains(at));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

void tst_frmQELView::clickCell(int row, int field)
{
    const QRect cell = grid()->visualRect(grid()->model()->index(row, field));
    QVERIFY(grid()->viewport()->rect().contains(cell.center()));
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cell.center());
}

// Pending rows trace as 6 ChildDeath, 2 RAA, then the two Vouchers, 3 with CRN AB000001_ before 1
// with AB000002_.
void tst_frmQELView::opensOnThePendingRecords()
{
    QVERIFY(open());
    QCOMPARE(m_window->windowTitle(), QStringLiteral(" QEL - Entry enquiry"));
    QCOMPARE(column(0), (QStringList{"6", "2", "3", "1"})); // by Entity, then CRN
    // Focus starts on Close, and Tab cycles through Close, See all, the grid and back to Close.
    QTRY_VERIFY(button("cmdClose")->hasFocus());
    QTest::keyClick(button("cmdClose"), Qt::Key_Tab);
    QTRY_VERIFY(button("Command1")->hasFocus());
    QTest::keyClick(button("Command1"), Qt::Key_Tab);
    QTRY_VERIFY(grid()->hasFocus());
    QTest::keyClick(grid(), Qt::Key_Tab); // Tab leaves the grid rather than walking its cells
    QTRY_VERIFY(button("cmdClose")->hasFocus());
    QCOMPARE(button("cmdClose")->text(), QStringLiteral("&Close"));
    QCOMPARE(button("Command1")->text(), QStringLiteral("See &all"));
    // A state of zero column and zero order means no header has been clicked yet.
    QCOMPARE(frmQELView::sortState(), (EnquiryGrid::SortState{0, 0}));
    QVERIFY(QSqlDatabase::connectionNames().isEmpty()); // held only while filling
}

void tst_frmQELView::seeAllListsEveryRecordFormattedAlike()
{
    QVERIFY(open());
    QTest::mouseClick(button("Command1"), Qt::LeftButton);
    // By SentRef (none first), then Entity.
    QCOMPARE(column(0), (QStringList{"6", "2", "1", "3", "4", "5"}));

    QAbstractItemModel *model = grid()->model();
    QStringList names;
    for (int c = 0; c < model->columnCount(); ++c) {
        names << model->headerData(c, Qt::Horizontal).toString();
        QVERIFY(model->headerData(c, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    }
    QCOMPARE(names, (QStringList{"ID", "Entity", "CRN", "DOB", "Amount", "DOD", "MemberNo", "PeriodEndSent",
                                 "RecordOutput", "Ref", "SentRef", "Type"}));
    QHeaderView *header = grid()->horizontalHeader();
    // Only the ID column has its own width of 1050 twips; every other column keeps the header's
    // default size.
    QCOMPARE(header->sectionSize(0), platform::twips(1050));
    for (int c = 1; c < model->columnCount(); ++c)
        QCOMPARE(header->sectionSize(c), header->defaultSectionSize());
    QCOMPARE(grid()->verticalHeader()->width(), platform::twips(1275));
    QCOMPARE(model->headerData(0, Qt::Vertical).toString(), QString()); // the fixed column holds no data
    // Record cells can be selected but not edited.
    QVERIFY(!(model->flags(model->index(0, 1)) & Qt::ItemIsEditable));
}

void tst_frmQELView::headerClicksSortAscendingThenDescending_data()
{
    // The sort state reports columns one higher than model fields: MemberNo, field 6, is reported
    // as 7, and Entity, field 1, as 2; order 1 is ascending and 2 descending.
    QTest::addColumn<QList<int>>("clicks"); // fields whose header is clicked, in turn
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<int>("sortColumn");
    QTest::addColumn<int>("sortOrder");

    // MemberNo 20, 2, 100, 10: by value, where text would give 10, 100, 2, 20.
    QTest::newRow("number ascending") << QList<int>{kMemberNo} << QStringList{"2", "1", "6", "3"} << 7 << 1;
    QTest::newRow("number descending")
        << QList<int>{kMemberNo, kMemberNo} << QStringList{"3", "6", "1", "2"} << 7 << 2;
    // A click on the column already sorted descending turns it back to ascending.
    QTest::newRow("third click ascending again")
        << QList<int>{kMemberNo, kMemberNo, kMemberNo} << QStringList{"2", "1", "6", "3"} << 7 << 1;
    // Equal Entities keep the order they had.
    QTest::newRow("text descending") << QList<int>{kEntity, kEntity} << QStringList{"3", "1", "2", "6"} << 2
                                     << 2;
    // After MemberNo descending gives 3, 6, 1, 2, a click on CRN (field 2) sorts ascending at
    // once: AB000001_ (3), AB000002_ (1), AB000009_ (2), EF000001_ (6).
    QTest::newRow("another column starts ascending")
        << QList<int>{kMemberNo, kMemberNo, 2} << QStringList{"3", "1", "2", "6"} << 3 << 1;
}

void tst_frmQELView::headerClicksSortAscendingThenDescending()
{
    QFETCH(QList<int>, clicks);
    QFETCH(QStringList, ids);
    QFETCH(int, sortColumn);
    QFETCH(int, sortOrder);

    QVERIFY(open());
    m_window->resize(1600, 400); // every header in view
    for (int field : clicks)
        clickHeader(field);
    QCOMPARE(column(0), ids);
    QCOMPARE(frmQELView::sortState(), (EnquiryGrid::SortState{qint16(sortColumn), qint16(sortOrder)}));
    // Rows move whole.
    QCOMPARE(column(kMemberNo).size(), 4);
    const QStringList members = column(kMemberNo);
    const QStringList idColumn = column(0);
    // Member numbers by ID, taken from the inserted records.
    const QHash<QString, QString> memberOf{{"1", "10"}, {"2", "2"}, {"3", "100"}, {"6", "20"}};
    for (int r = 0; r < idColumn.size(); ++r)
        QCOMPARE(members.at(r), memberOf.value(idColumn.at(r)));
}

// Clicks on data cells, including the ID cell, leave both the row order and the sort state alone;
// the later header click then starts ascending from MemberNo 2, 10, 20, 100.
void tst_frmQELView::aClickOnARecordRowDoesNotSort()
{
    QVERIFY(open());
    m_window->resize(1600, 400);
    clickCell(0, kMemberNo);
    clickCell(2, 0);
    QCOMPARE(column(0), (QStringList{"6", "2", "3", "1"}));
    QCOMPARE(frmQELView::sortState(), (EnquiryGrid::SortState{0, 0}));

    clickHeader(kMemberNo);
    QCOMPARE(column(0), (QStringList{"2", "1", "6", "3"}));
}

void tst_frmQELView::theSortOrderOutlivesFillingsAndTheWindow()
{
    QVERIFY(open());
    m_window->resize(1600, 400);
    clickHeader(kMemberNo); // ascending

    // A filling shows the query's order and keeps the sort state.
    QTest::mouseClick(button("Command1"), Qt::LeftButton);
    QCOMPARE(column(0), (QStringList{"6", "2", "1", "3", "4", "5"}));
    QCOMPARE(frmQELView::sortState(), (EnquiryGrid::SortState{7, 1}));
    clickHeader(kMemberNo); // goes on: descending
    // Descending by MemberNo over all six rows: 100 (3), 20 (6), 10 (1), 7 (5), 5 (4), 2 (2).
    QCOMPARE(column(0), (QStringList{"3", "6", "1", "5", "4", "2"}));

    closeWindow();
    QVERIFY(open());
    m_window->resize(1600, 400);
    QCOMPARE(column(0), (QStringList{"6", "2", "3", "1"})); // loaded afresh, unsorted
    // The reopened window shows the query order, but the stored state is still descending, so the
    // next click goes ascending.
    QCOMPARE(frmQELView::sortState(), (EnquiryGrid::SortState{7, 2}));
    clickHeader(kMemberNo); // ascending again after descending
    QCOMPARE(column(0), (QStringList{"2", "1", "6", "3"}));
}

void tst_frmQELView::showingAgainOnlyBringsTheWindowForward()
{
    QVERIFY(open());
    frmQELView *first = m_window;
    testsupport::execSql(m_register,
                         QStringLiteral("INSERT INTO Qelmoras (ID, Entity, CRN, MemberNo, RecordOutput) "
                                        "VALUES (9, 'RAA', 'ZZ000001_', 1, 0);"));
    // Showing again returns the same window and does not refill it, so the newly inserted record 9
    // stays out of the grid.
    QCOMPARE(frmQELView::showWindow(), first);
    QCOMPARE(column(0).size(), 4); // not filled again

    closeWindow();
    QVERIFY(open());
    // Record 9 is an RAA with CRN ZZ000001_, so it sorts after record 2 (AB000009_).
    QCOMPARE(column(0), (QStringList{"6", "2", "9", "3", "1"}));
}

void tst_frmQELView::layoutFollowsTheWindowSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("gridPlaced");
    QTest::newRow("design size") << QSize(platform::twips(10500), platform::twips(4440)) << true;
    QTest::newRow("wide and tall") << QSize(1400, 900) << true;
    // At about 470 twips high, the grid's height works out near 470 minus 360 minus 120, which is
    // below zero, so the grid is left where it was.
    QTest::newRow("too low for the grid") << QSize(600, platform::twips(300 + 60 + 110)) << false;
    QTest::newRow("tiny") << QSize(3, 2) << false;
}

void tst_frmQELView::layoutFollowsTheWindowSize()
{
    QFETCH(QSize, size);
    QFETCH(bool, gridPlaced);

    QVERIFY(open());
    // A known size is set first and the grid's geometry saved, so the cases that must not place
    // the grid can be compared against it.
    m_window->resize(800, 500);
    QTRY_COMPARE(m_window->size(), QSize(800, 500));
    const QRect gridBefore = grid()->geometry();

    m_window->resize(size);
    QTRY_COMPARE(m_window->size(), size);
    QPushButton *close = button("cmdClose");
    QPushButton *seeAll = button("Command1");
    const int w = size.width();
    const int h = size.height();
    // Close is anchored 60 twips in from the right and bottom edges; See all sits 120 twips from
    // the left on the same row.
    const QPoint closeAt(w - (platform::twips(1080) + platform::twips(60)),
                         h - (platform::twips(300) + platform::twips(60)));
    QCOMPARE(close->pos(), closeAt);
    QCOMPARE(close->size(), QSize(platform::twips(1080), platform::twips(300)));
    QCOMPARE(seeAll->pos(), QPoint(platform::twips(120), closeAt.y()));
    // The grid keeps a 60-twip margin on every side, and its bottom stops 60 twips above the
    // buttons.
    if (gridPlaced)
        QCOMPARE(grid()->geometry(), QRect(platform::twips(60), platform::twips(60), w - platform::twips(120),
                                           closeAt.y() - platform::twips(120)));
    else
        QCOMPARE(grid()->geometry(), gridBefore);
}

void tst_frmQELView::anUnreadableRegisterLeavesTheGridAsItWas_data()
{
    QTest::addColumn<QString>("breakage");
    QTest::addColumn<QString>("message");
    QTest::newRow("register gone") << "remove"
                                   << "The register QEL.mdb could not be opened.";
    QTest::newRow("query fails") << "drop"
                                 << "The records could not be read from the register.";
}

void tst_frmQELView::anUnreadableRegisterLeavesTheGridAsItWas()
{
    QFETCH(QString, breakage);
    QFETCH(QString, message);

    QVERIFY(open());
    const QStringList before = column(0);
    // The replacement table has only an ID column, so the register still opens but reading the
    // records fails.
    if (breakage == QLatin1String("remove"))
        QVERIFY(QFile::remove(m_register));
    else
        testsupport::execSql(m_register,
                             QStringLiteral("DROP TABLE Qelmoras; CREATE TABLE Qelmoras (ID INTEGER);"));
    // Earlier calls are cleared so that only the message from this refill is counted.
    platform::MessageBox::clearCalls();

    QTest::mouseClick(button("Command1"), Qt::LeftButton);
    QCOMPARE(column(0), before);
    QCOMPARE(grid()->model()->columnCount(), 12);
    const QList<platform::MessageBoxCall> calls = platform::MessageBox::calls();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().text, message);
    QCOMPARE(calls.first().title, QStringLiteral(" QEL - Entry enquiry"));
    QCOMPARE(calls.first().icon, platform::MsgIcon::Information);
    // The message is shown after any hourglass has gone, and it carries the underlying error as
    // details.
    QVERIFY(!calls.first().hourglass);
    QVERIFY(!calls.first().details.isEmpty());
    QVERIFY(QSqlDatabase::connectionNames().isEmpty());

    // The first load of a window that finds no register shows an empty grid.
    closeWindow();
    platform::MessageBox::clearCalls();
    QFile::remove(m_register);
    QVERIFY(open());
    // A failed first load leaves no columns at all, unlike a failed refill, which keeps the 12
    // columns and rows it had.
    QCOMPARE(grid()->model()->rowCount(), 0);
    QCOMPARE(grid()->model()->columnCount(), 0);
    QCOMPARE(platform::MessageBox::calls().size(), 1);
    QVERIFY(m_window->isVisible());
}

void tst_frmQELView::escapeClosesAndF1AsksForItsHelp()
{
    QVERIFY(open());
    QTRY_VERIFY(button("cmdClose")->hasFocus());
    QTest::keyClick(button("cmdClose"), Qt::Key_F1);
    // F1 asks for help topic 3000, and Escape then closes the window, which deletes it.
    QCOMPARE(platform::Help::requests(), (QList<int>{3000}));
    QTest::keyClick(button("cmdClose"), Qt::Key_Escape);
    QTRY_VERIFY(m_window.isNull());
}

void tst_frmQELView::aLockedRegisterIsWaitedForUnderTheHourglass()
{
    QVERIFY(open());
    testsupport::LockUntilHourglass lock(m_register);
    QVERIFY(lock.locked());
    // The refill must wait out the lock with the hourglass showing, then list all six rows without
    // any message and with the hourglass gone.
    QTest::mouseClick(button("Command1"), Qt::LeftButton);
    QVERIFY(lock.sawHourglass());
    QCOMPARE(column(0), (QStringList{"6", "2", "1", "3", "4", "5"}));
    QCOMPARE(platform::MessageBox::calls().size(), 0);
    QVERIFY(!platform::Hourglass::showing());
}

QTEST_MAIN(tst_frmQELView)
#include "tst_frmQELView.moc"

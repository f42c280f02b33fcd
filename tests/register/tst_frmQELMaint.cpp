// qel: gui
#include "data/DatabaseSettings.h"
#include "platform/Beep.h"
#include "platform/Clock.h"
#include "platform/Help.h"
#include "platform/Hourglass.h"
#include "platform/MaskEdBox.h"
#include "platform/MessageBox.h"
#include "register/frmQELMaint.h"
#include "register/frmQELView.h"
#include "support/TestSupport.h"
#include "support/WindowTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <memory>

using platform::MaskEdBox;
using platform::MessageBox;
using platform::MsgAnswer;

namespace {

// The window's title, leading blank included; message boxes raised by the window carry it as their
// title too.
const QString kCaption = QStringLiteral(" QEL - Entry maintenance");
// The background a box shows while it holds the focus; on leaving it returns to the palette's base
// colour.
const QColor kCyan(0, 255, 255);

// The rows of a query on an SQLite file, read beside the window's own connection.
QList<QVariantMap> rowsOf(const QString &file, const QString &sql)
{
    QList<QVariantMap> rows;
    // A connection name of its own, so this read never takes over or closes the window's
    // connection to the same file.
    const QString name = QStringLiteral("tst_frmQELMaint_check");
    {
        // Database and query live in this inner block so both are destroyed before removeDatabase,
        // which Qt warns about while handles to the connection remain.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        // A file that will not open or a query that fails ends the whole run, since no later check
        // could mean anything.
        if (!db.open())
            qFatal("cannot open %s", qPrintable(file));
        QSqlQuery q(db);
        if (!q.exec(sql))
            qFatal("query failed: %s", qPrintable(sql));
        while (q.next()) {
            QVariantMap row;
            const QSqlRecord r = q.record();
            // Each row becomes a map from column name to value, so tests read fields by name
            // whatever the column order.
            for (int i = 0; i < r.count(); ++i)
                row.insert(r.fieldName(i), r.value(i));
            rows << row;
        }
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

using testsupport::shownBackground;

// What its parent shows just to the right of a control.
QColor shownBeside(QWidget *w)
{
    // The parent is grabbed because the control's own grab holds nothing outside its rectangle.
    // The pixel 3 past its right edge at mid-height shows what surrounds it.
    const QImage image = w->parentWidget()->grab().toImage();
    return image.pixelColor(w->geometry().right() + 3, w->geometry().center().y());
}

QColor shownCorner(QWidget *w)
{
    // The top-left pixel, where the outline frames are checked for their border colour.
    return w->grab().toImage().pixelColor(0, 0);
}

int countOf(const QString &file)
{
    // Rows in the register, counted through a fresh connection after each action.
    return rowsOf(file, QStringLiteral("SELECT ID FROM Qelmoras")).size();
}

// A register in the program folder, Morlaine I on drive K: and the clock on 14 June 2024.
struct World : testsupport::Office
{
    // Paths of the register and credit-union files; each stays empty when its flag asks for no
    // file.
    QString qel;
    QString morlaine;

    // Both files are built from SQL scripts before any window opens, with the clock fixed at 10:30
    // on 14 June 2024. Member 90001 gets a full name and date of birth, and 90002 a forename only,
    // so tests know exactly which name and age appear.
    explicit World(bool withRegister = true, bool withCreditUnion = true)
        : Office(QStringLiteral("K:\\"), QDateTime(QDate(2024, 6, 14), QTime(10, 30)))
    {
        if (withRegister) {
            qel = env.programFolder() + QStringLiteral("/QEL.mdb");
            testsupport::makeDatabase(testsupport::sqlScript(QStringLiteral("qel-register.sql")), qel);
        }
        if (withCreditUnion) {
            morlaine = env.addDrive('k') + QStringLiteral("/Morlaine.mdb");
            testsupport::makeDatabase(testsupport::sqlScript(QStringLiteral("morlaine1.sql")), morlaine);
            // The script's own Control row and these two members are deleted first, so the inserts
            // cannot clash with rows the script may hold.
            testsupport::execSql(morlaine,
                                 QStringLiteral("DELETE FROM Control;"
                                                "INSERT INTO Control (cuname, YearEndDate) VALUES ('Test "
                                                "Credit Union Ltd', '2024-09-30');"
                                                "DELETE FROM MemberMain WHERE MemberNo IN (90001, 90002);"
                                                "INSERT INTO MemberMain (MemberNo, Forename, Surname, DOB) "
                                                "VALUES (90001, 'Amy', 'Brook', '2010-06-15');"
                                                "INSERT INTO MemberMain (MemberNo, Forename, Surname, DOB) "
                                                "VALUES (90002, 'Ben', NULL, NULL);"));
        }
    }

    // A register row; returns its ID.
    int insert(const QString &values)
    {
        // values is spliced straight into the SQL: it must give ten values in the listed column
        // order, with text quoted and NULL written out.
        testsupport::execSql(qel,
                             QStringLiteral("INSERT INTO Qelmoras (Entity, CRN, DOB, Amount, MemberNo, "
                                            "PeriodEndSent, RecordOutput, Ref, SentRef, Type) VALUES (") +
                                 values + QStringLiteral(")"));
        // The new row's ID is taken as the highest ID, which holds as long as no row with a higher
        // ID was added before.
        return rowsOf(qel, QStringLiteral("SELECT max(ID) AS ID FROM Qelmoras")).first().value("ID").toInt();
    }
};

// The entry window as the user meets it: loaded, shown and active, the URN box focused.
struct Window : testsupport::OwnedWindow<frmQELMaint>
{
    // Controls are reached by the window's own object names, so renaming a control breaks every
    // test that reaches it.
    MaskEdBox *urn() const { return get<MaskEdBox>("mskURN"); }
    MaskEdBox *id() const { return get<MaskEdBox>("mskID"); }
    MaskEdBox *dob() const { return get<MaskEdBox>("mskDOB"); }
    MaskEdBox *amount() const { return get<MaskEdBox>("mskAmount"); }
    QComboBox *entity() const { return get<QComboBox>("cboEntity"); }
    QComboBox *type() const { return get<QComboBox>("cboType"); }
    QLineEdit *memberNo() const { return get<QLineEdit>("txtMemberNo"); }
    QCheckBox *sent() const { return get<QCheckBox>("chkSent"); }
    QPushButton *save() const { return get<QPushButton>("cmdSave"); }
    QPushButton *del() const { return get<QPushButton>("cmdDelete"); }
    QPushButton *view() const { return get<QPushButton>("CmdView"); }
    QPushButton *exit() const { return get<QPushButton>("cmdExit"); }
    QString label(const char *name) const { return get<QLabel>(name)->text(); }

    bool enterTo(QWidget *from, QWidget *next) const { return testsupport::enterTo(from, next); }
    // "Save, Delete, View, Exit" enabled states as four letters, "-" for disabled.
    QString buttons() const
    {
        // The letters follow the order Save, Delete, View, Exit, so two states compare as plain
        // strings.
        QString s;
        s += save()->isEnabled() ? 'S' : '-';
        s += del()->isEnabled() ? 'D' : '-';
        s += view()->isEnabled() ? 'V' : '-';
        s += exit()->isEnabled() ? 'X' : '-';
        return s;
    }
};

// Waiting for a key: only View and Exit are enabled. Editing a record: only Save and Delete are
// enabled.
const QString kWaiting = QStringLiteral("--VX");
const QString kEditing = QStringLiteral("SD--");

} // namespace

class tst_frmQELMaint : public QObject
{
    Q_OBJECT
private slots:
    // Each test starts with the platform seams recorded afresh; the counts of message boxes and
    // beeps in the tests assume this.
    void init() { testsupport::recordSeams(); }
    // A failed test may leave the enquiry window open; the next test starts without it.
    void cleanup()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<frmQELView *>(w))
                w->close();
        }
        // A zero wait lets the closes be processed before the next test starts.
        QTest::qWait(0);
    }

    void opensWaitingForAKey();
    void showOnceAndClose();
    void registerThatCannotBeOpened();
    // Each _data slot feeds its rows to the test of the same name.
    void headingWithoutControlRow_data();
    void headingWithoutControlRow();
    void lookUpNotOnFile_data();
    void lookUpNotOnFile();
    void eightCharacterUrnStoredWithUnderscoreAndFoundAgain();
    void idWithLeadingZeros_data();
    void idWithLeadingZeros();
    void typeWarning_data();
    void typeWarning();
    void savingSentRecord_data();
    void savingSentRecord();
    void displayRecord_data();
    void displayRecord();
    void memberLookUp_data();
    void memberLookUp();
    void withoutCreditUnionDatabase();
    void refusedSaveKeepsTheScreen_data();
    void refusedSaveKeepsTheScreen();
    void accessKeyLeavesTheControlFirst_data();
    void accessKeyLeavesTheControlFirst();
    void buttonThatTheLeavingDisables_data();
    void buttonThatTheLeavingDisables();
    void amountTooLargeToStore();
    void waitsShowTheHourglass_data();
    void waitsShowTheHourglass();
    void deleteAndReject();
    void refusedDeleteKeepsTheScreen();
    void fieldKeysAndColours();
    void typeChosenFromTheList_data();
    void typeChosenFromTheList();
    void wheelChangesNoBox();
    void mouseIntoTheBoxesKeepsWhatIsTyped();
    void pastedByMouseSavedAsShown_data();
    void pastedByMouseSavedAsShown();
    void viewOpensTheEnquiryWindow();
    void failingQueriesAreReported();
    void saveRefusedAsReadOnlySucceedsOnceWritable();
};

void tst_frmQELMaint::opensWaitingForAKey()
{
    World world;
    Window win;
    // open() is expected to leave the window loaded, shown and active; the URN box then takes the
    // focus.
    QVERIFY(win.open());
    QCOMPARE(win.w->windowTitle(), kCaption);
    QTRY_VERIFY(win.urn()->hasFocus());
    QCOMPARE(win.buttons(), kWaiting);
    QCOMPARE(win.label("lblCreditUnionName"), QStringLiteral("Test Credit Union Ltd"));
    // The year end comes from the Control row's 2024-09-30, shown day-first with a two-digit year;
    // today is the fixed clock's date.
    QCOMPARE(win.label("lblThisYear"), QStringLiteral("Processing for year end 30/09/24"));
    QCOMPARE(win.label("lblToday"), QStringLiteral("14/06/24"));
    QCOMPARE(win.label("lblProgNameGreen"), QStringLiteral("QEL Maintenance"));
    QCOMPARE(win.save()->toolTip(), QStringLiteral("Save entry to file"));
    QCOMPARE(win.del()->toolTip(), QStringLiteral("Delete entry"));
    QCOMPARE(win.exit()->toolTip(), QStringLiteral("Exit program"));
    QCOMPARE(win.view()->toolTip(), QStringLiteral("View details"));
    QCOMPARE(win.del()->text(), QStringLiteral("&Delete"));
    // The first focus cleared the screen.
    QCOMPARE(win.entity()->currentText(), QString());
    // A cleared amount box shows its eight mask prompts rather than an empty text, and the date
    // box likewise shows its prompts.
    QCOMPARE(win.amount()->Text(), QStringLiteral("____.__-"));
    QCOMPARE(win.dob()->Text(), QStringLiteral("__/__/____"));
    QCOMPARE(shownBackground(win.urn()), kCyan);
    // Outline colours and label colours, given as &HBBGGRR.
    QCOMPARE(shownCorner(win.get("fraOutlineBlack")), QColor(0, 0, 0));
    QCOMPARE(shownCorner(win.get("fraOutlineRed")), QColor(0xC0, 0, 0));
    QCOMPARE(shownCorner(win.get("fraOutlineGreen1")), QColor(0, 0x80, 0));
    QCOMPARE(win.get("lblNarrative")->palette().color(QPalette::WindowText), QColor(0, 0, 0x80));
    QCOMPARE(win.get("Label2")->palette().color(QPalette::WindowText), QColor(0x80, 0x40, 0));
    QVERIFY(win.get("Label2")->font().bold());
    QCOMPARE(win.get("lblProgNameGreen")->font().pointSizeF(), 18.0);
    // The entity list must hold the six kinds in the same order EventTypesTest expects of
    // EventTypes::kinds().
    QStringList kinds;
    for (int i = 0; i < win.entity()->count(); ++i)
        kinds << win.entity()->itemText(i);
    QCOMPARE(kinds, (QStringList{"Voucher", "RAA", "Exception", "Endowment", "TransferedIn", "ChildDeath"}));

    // Tab order, the ID box last and wrapping round to the URN box.
    const QStringList expected{"mskURN",  "cboEntity", "txtMemberNo", "mskDOB",  "mskAmount", "cboType",
                               "chkSent", "cmdSave",   "cmdDelete",   "cmdExit", "CmdView",   "mskID"};
    // Walks the focus chain once round from the URN box, keeping each named control the first time
    // it appears, so labels and frames between them do not matter.
    QStringList chain;
    QWidget *w = win.urn();
    do {
        if (expected.contains(w->objectName()) && !chain.contains(w->objectName()))
            chain << w->objectName();
        w = w->nextInFocusChain();
    } while (w != win.urn());
    QCOMPARE(chain, expected);

    // F1 in the URN box sends one help request, which the help seam records by its id instead of
    // opening help.
    QTest::keyClick(win.urn(), Qt::Key_F1);
    QCOMPARE(platform::Help::requests(), QList<int>{2000});
}

void tst_frmQELMaint::showOnceAndClose()
{
    World world;
    // showWindow keeps a single window: a second call while it is open returns the same object.
    QPointer<frmQELMaint> first = frmQELMaint::showWindow();
    QVERIFY(first);
    QVERIFY(QTest::qWaitForWindowActive(first));
    QCOMPARE(frmQELMaint::showWindow(), first.data());
    // Exit in the waiting state closes the window for good.
    first->findChild<QPushButton *>(QStringLiteral("cmdExit"))->click();
    // QPointer turns null once the window is deleted, so Exit must destroy it, not just hide it;
    // the next showWindow then builds a new one.
    QTRY_VERIFY(first.isNull());
    QPointer<frmQELMaint> second = frmQELMaint::showWindow();
    QVERIFY(second);
    // Closing the window directly also deletes it, as Exit did.
    second->close();
    QTRY_VERIFY(second.isNull());
}

void tst_frmQELMaint::registerThatCannotBeOpened()
{
    World world(false, false); // no QEL.mdb beside the program, no drive K:
    QPointer<frmQELMaint> w = frmQELMaint::showWindow();
    // One information box under the window's title, shown without the hourglass and carrying
    // details of the failure.
    const auto calls = MessageBox::calls();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().text, QStringLiteral("The register QEL.mdb could not be opened."));
    QCOMPARE(calls.first().title, kCaption);
    QCOMPARE(calls.first().icon, platform::MsgIcon::Information);
    QVERIFY(!calls.first().hourglass);
    QVERIFY(!calls.first().details.isEmpty());
    // The window may already be gone or only hidden at this point; either way it is deleted soon
    // after.
    QVERIFY(!w || !w->isVisible());
    QTRY_VERIFY(w.isNull());
}

void tst_frmQELMaint::headingWithoutControlRow_data()
{
    QTest::addColumn<QString>("sql");
    // An empty Control table and a missing one must both be met without any message.
    QTest::newRow("no row") << "DELETE FROM Control";
    QTest::newRow("table unreadable") << "DROP TABLE Control";
}

void tst_frmQELMaint::headingWithoutControlRow()
{
    QFETCH(QString, sql);
    World world;
    testsupport::execSql(world.morlaine, sql);
    Window win;
    QVERIFY(win.open());
    QTRY_VERIFY(win.urn()->hasFocus());
    QCOMPARE(MessageBox::calls().size(), 0);
    // The credit union's database is open, so the heading keeps its texts and members still count.
    QCOMPARE(win.label("lblCreditUnionName"), QStringLiteral(" Sample Credit Union Ltd"));
    QCOMPARE(win.label("lblThisYear"), QStringLiteral("Year-end 30 September 2003"));
    QCOMPARE(win.label("lblToday"), QStringLiteral("14/06/24"));
    // Only the Control row is missing, so member numbers still look up and the box stays enabled
    // and empty.
    QVERIFY(win.memberNo()->isEnabled());
    QCOMPARE(win.memberNo()->text(), QString());
}

void tst_frmQELMaint::lookUpNotOnFile_data()
{
    QTest::addColumn<bool>("byUrn");
    QTest::addColumn<MsgAnswer>("answer");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("buttons");
    QTest::addColumn<QString>("deleteCaption");

    // Yes to the create question on a URN starts a new record: the editing buttons show and Delete
    // becomes Reject.
    QTest::newRow("URN, Yes: new record") << true << MsgAnswer::Yes << "cboEntity" << kEditing << "&Reject";
    QTest::newRow("URN, No: back to the URN box")
        << true << MsgAnswer::No << "mskURN" << kWaiting << "&Delete";
    // No record can be created from an ID: the window waits with the ID box still filled.
    QTest::newRow("ID, Yes: waiting in the URN box")
        << false << MsgAnswer::Yes << "mskURN" << kWaiting << "&Reject";
    // No on the ID path hands the focus back to the ID box so the number can be corrected.
    QTest::newRow("ID, No: back to the ID box") << false << MsgAnswer::No << "mskID" << kWaiting << "&Delete";
}

void tst_frmQELMaint::lookUpNotOnFile()
{
    QFETCH(bool, byUrn);
    QFETCH(MsgAnswer, answer);
    QFETCH(QString, focus);
    QFETCH(QString, buttons);
    QFETCH(QString, deleteCaption);

    World world;
    Window win;
    QVERIFY(win.open());
    QTRY_VERIFY(win.urn()->hasFocus());
    // The same look-up runs from either key box. The ID path first leaves the empty URN box, which
    // must ask nothing.
    MaskEdBox *box = byUrn ? win.urn() : win.id();
    if (!byUrn) {
        // Leaving the empty URN box goes to the ID box.
        QVERIFY(win.enterTo(win.urn(), win.id()));
        QCOMPARE(MessageBox::calls().size(), 0);
    }
    // The register is empty, so neither key is found and the create question must appear.
    QTest::keyClicks(box, byUrn ? QStringLiteral("ZZ999999") : QStringLiteral("77"));
    MessageBox::setNextAnswer(answer);
    QTest::keyClick(box, Qt::Key_Return);
    QTRY_COMPARE(MessageBox::calls().size(), 1);
    const platform::MessageBoxCall call = MessageBox::calls().first();
    QCOMPARE(call.text, QStringLiteral("Record not on file - Create?"));
    QCOMPARE(call.title, kCaption);
    QCOMPARE(call.buttons, platform::MsgButtons::YesNo);
    QCOMPARE(call.icon, platform::MsgIcon::Information);
    // The first button, Yes, is the default.
    QCOMPARE(call.defaultButton, 1);

    QWidget *expectedFocus = win.get(focus.toLatin1().constData());
    QTRY_VERIFY(expectedFocus->hasFocus());
    QTest::qWait(20); // no later focus event may undo it
    QVERIFY(expectedFocus->hasFocus());
    QCOMPARE(win.buttons(), buttons);
    QCOMPARE(win.del()->text(), deleteCaption);
    QCOMPARE(MessageBox::calls().size(), 1);
    // Answering the question never writes a row; a new record is stored only by Save.
    QCOMPARE(countOf(world.qel), 0);
}

void tst_frmQELMaint::eightCharacterUrnStoredWithUnderscoreAndFoundAgain()
{
    World world;
    Window win;
    QVERIFY(win.open());
    QTRY_VERIFY(win.urn()->hasFocus());

    // The URN box upper-cases what is typed. Eight characters leave the ninth mask place showing
    // its underscore.
    QTest::keyClicks(win.urn(), QStringLiteral("ab123456"));
    QCOMPARE(win.urn()->Text(), QStringLiteral("AB123456_"));
    MessageBox::setNextAnswer(MsgAnswer::Yes);
    QVERIFY(win.enterTo(win.urn(), win.entity()));
    // While the record is new, the delete button reads Reject.
    QCOMPARE(win.del()->text(), QStringLiteral("&Reject"));

    QTest::keyClicks(win.entity(), QStringLiteral("Voucher"));
    QVERIFY(win.enterTo(win.entity(), win.memberNo()));
    QTest::keyClicks(win.memberNo(), QStringLiteral("90001"));
    QVERIFY(win.enterTo(win.memberNo(), win.dob()));
    // Leaving the member box looks the member up. The name label is filled, and so is the date of
    // birth, which was empty. The age is 13 on the fixed 14 June 2024, a day short of the
    // birthday.
    QCOMPARE(win.label("lblName"), QStringLiteral("Amy Brook"));
    QCOMPARE(win.dob()->Text(), QStringLiteral("15/06/2010"));
    QCOMPARE(win.label("lblAge"), QStringLiteral("13"));
    QVERIFY(win.enterTo(win.dob(), win.amount()));
    QTest::keyClicks(win.amount(), QStringLiteral("12.50"));
    QCOMPARE(win.amount()->Text(), QStringLiteral("12.50"));
    QVERIFY(win.enterTo(win.amount(), win.type()));
    // The amount is left before Save is clicked, so its leave rule has already run. Voucher has no
    // types, so the empty type asks nothing.
    QTest::mouseClick(win.save(), Qt::LeftButton);

    // A successful save empties both key boxes and returns to waiting in the URN box.
    QTRY_VERIFY(win.urn()->hasFocus());
    QCOMPARE(win.buttons(), kWaiting);
    QCOMPARE(win.urn()->typedText(), QString());
    QCOMPARE(win.id()->typedText(), QString());
    const QList<QVariantMap> rows = rowsOf(world.qel, QStringLiteral("SELECT * FROM Qelmoras"));
    QCOMPARE(rows.size(), 1);
    const QVariantMap row = rows.first();
    QCOMPARE(row.value("CRN").toString(), QStringLiteral("AB123456_"));
    QCOMPARE(row.value("Entity").toString(), QStringLiteral("Voucher"));
    QCOMPARE(row.value("MemberNo").toInt(), 90001);
    // The date is stored year first and the amount as a number. A new record gets RecordOutput 0
    // and a null PeriodEndSent.
    QCOMPARE(row.value("DOB").toString(), QStringLiteral("2010-06-15"));
    QCOMPARE(row.value("Amount").toDouble(), 12.5);
    QCOMPARE(row.value("Type").toString(), QString());
    QCOMPARE(row.value("RecordOutput").toInt(), 0);
    QVERIFY(row.value("PeriodEndSent").isNull());

    // Typed with all nine characters it is another reference.
    MessageBox::clearCalls();
    // Typing a ninth character fills the mask place, so "AB1234560" is a different key: the create
    // question comes up, and No returns to the URN box.
    QTest::keyClicks(win.urn(), QStringLiteral("AB1234560"));
    MessageBox::setNextAnswer(MsgAnswer::No);
    QTest::keyClick(win.urn(), Qt::Key_Return);
    QTRY_COMPARE(MessageBox::calls().size(), 1);
    QTRY_VERIFY(win.urn()->hasFocus());

    // Typed the same way, it is found, with its ID filled in.
    win.urn()->setBoxText(QString());
    QTest::keyClicks(win.urn(), QStringLiteral("AB123456"));
    QVERIFY(win.enterTo(win.urn(), win.entity()));
    QCOMPARE(MessageBox::calls().size(), 1);
    QCOMPARE(win.buttons(), kEditing);
    QCOMPARE(win.del()->text(), QStringLiteral("&Delete"));
    QCOMPARE(win.id()->typedText(), row.value("ID").toString());
    QCOMPARE(win.entity()->currentText(), QStringLiteral("Voucher"));
    // The amount comes back as the stored number, 12.5, not as the typed "12.50".
    QCOMPARE(win.amount()->Text(), QStringLiteral("12.5"));
    QCOMPARE(win.memberNo()->text(), QStringLiteral("90001"));
    QCOMPARE(win.label("lblName"), QStringLiteral("Amy Brook"));
    QVERIFY(!win.sent()->isChecked());
}

void tst_frmQELMaint::idWithLeadingZeros_data()
{
    QTest::addColumn<bool>("leaveWithTab");
    QTest::addColumn<QString>("buttons");
    // Tab wraps round to the URN box, whose focus routine then waits for a key.
    QTest::newRow("left with Tab") << true << kWaiting;
    QTest::newRow("left by a click into a field") << false << kEditing;
}

void tst_frmQELMaint::idWithLeadingZeros()
{
    QFETCH(bool, leaveWithTab);
    QFETCH(QString, buttons);
    World world;
    // 41 filler rows come first, so the record under test gets ID 42.
    for (int i = 0; i < 41; ++i)
        world.insert(QStringLiteral("'RAA', 'XX000000_', '2015-01-01', 1, 0, NULL, 0, NULL, NULL, ''"));
    const int id = world.insert(
        QStringLiteral("'Voucher', 'QE424242_', '2012-03-04', 250, 90001, NULL, 0, NULL, NULL, ''"));
    QCOMPARE(id, 42);

    Window win;
    QVERIFY(win.open());
    // The ID box is entered by mouse, so no URN look-up runs on the way.
    win.id()->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(win.id()->hasFocus());
    // Leading zeros do not stop the look-up: "0000000042" finds ID 42, and the box keeps the text
    // as typed.
    QTest::keyClicks(win.id(), QStringLiteral("0000000042"));
    if (leaveWithTab) {
        QTest::keyClick(win.id(), Qt::Key_Tab);
        QTRY_VERIFY(win.urn()->hasFocus());
    } else {
        win.amount()->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(win.amount()->hasFocus());
    }
    QCOMPARE(MessageBox::calls().size(), 0);
    QCOMPARE(win.urn()->Text(), QStringLiteral("QE424242_"));
    QCOMPARE(win.id()->typedText(), QStringLiteral("0000000042"));
    QCOMPARE(win.entity()->currentText(), QStringLiteral("Voucher"));
    // 2012-03-04 shows day-first as 04/03/2012, which is age 12 on 14 June 2024.
    QCOMPARE(win.dob()->Text(), QStringLiteral("04/03/2012"));
    QCOMPARE(win.label("lblAge"), QStringLiteral("12"));
    QCOMPARE(win.buttons(), buttons);

    if (leaveWithTab) {
        // Both key boxes now hold characters: leaving the URN box looks nothing up.
        QVERIFY(win.enterTo(win.urn(), win.entity()));
        // The short wait gives any delayed question or look-up time to show before the count.
        QTest::qWait(20);
        QCOMPARE(MessageBox::calls().size(), 0);
        QCOMPARE(win.buttons(), kWaiting);
        QCOMPARE(win.entity()->currentText(), QStringLiteral("Voucher"));
    }
}

void tst_frmQELMaint::typeWarning_data()
{
    QTest::addColumn<QString>("entity");
    QTest::addColumn<bool>("warned");
    QTest::addColumn<MsgAnswer>("answer");
    QTest::addColumn<int>("written");

    // The written column counts rows after the first save. No to the warning writes nothing and
    // Yes writes the row. Lower-case "endowment" matches no kind, so it saves without a warning.
    QTest::newRow("Endowment, No") << "Endowment" << true << MsgAnswer::No << 0;
    QTest::newRow("Exception, Yes") << "Exception" << true << MsgAnswer::Yes << 1;
    QTest::newRow("endowment in small letters") << "endowment" << false << MsgAnswer::No << 1;
}

void tst_frmQELMaint::typeWarning()
{
    QFETCH(QString, entity);
    QFETCH(bool, warned);
    QFETCH(MsgAnswer, answer);
    QFETCH(int, written);

    World world;
    Window win;
    QVERIFY(win.open());
    QTRY_VERIFY(win.urn()->hasFocus());
    QTest::keyClicks(win.urn(), QStringLiteral("CD000001"));
    // Yes creates the new record as the URN box is left.
    MessageBox::setNextAnswer(MsgAnswer::Yes);
    QVERIFY(win.enterTo(win.urn(), win.entity()));
    QTest::keyClicks(win.entity(), entity);
    QVERIFY(win.enterTo(win.entity(), win.memberNo()));
    QVERIFY(win.enterTo(win.memberNo(), win.dob()));
    // A date of birth is typed because a new record without one is refused on save.
    QTest::keyClicks(win.dob(), QStringLiteral("01022015"));
    // Calls are cleared so the count below sees only what Save asks.
    MessageBox::clearCalls();
    MessageBox::setNextAnswer(answer);
    QTest::mouseClick(win.save(), Qt::LeftButton);

    if (warned) {
        QCOMPARE(MessageBox::calls().size(), 1);
        const platform::MessageBoxCall call = MessageBox::calls().first();
        QCOMPARE(call.text, QStringLiteral("This type of entity usually requires a type and none has "
                                           "been selected - continue save?"));
        QCOMPARE(call.title, QStringLiteral("Saving item"));
        QCOMPARE(call.buttons, platform::MsgButtons::YesNo);
        QCOMPARE(call.icon, platform::MsgIcon::None);
        // The second button, No, is the default.
        QCOMPARE(call.defaultButton, 2);
    } else {
        QCOMPARE(MessageBox::calls().size(), 0);
    }
    QCOMPARE(countOf(world.qel), written);
    if (written) {
        QTRY_VERIFY(win.urn()->hasFocus());
        const QVariantMap row = rowsOf(world.qel, QStringLiteral("SELECT * FROM Qelmoras")).first();
        QCOMPARE(row.value("Entity").toString(), entity);
        QCOMPARE(row.value("Type").toString(), QString());
    } else {
        // After No, the focus goes to the type box so a type can be chosen, and the record stays
        // in editing.
        QTRY_VERIFY(win.type()->hasFocus());
        QCOMPARE(win.buttons(), kEditing);
        QCOMPARE(win.urn()->Text(), QStringLiteral("CD000001_"));
        // A type chosen now is what the save writes.
        win.type()->setCurrentIndex(2);
        QTest::mouseClick(win.save(), Qt::LeftButton);
        // Still one call: with a type chosen, the second save raises no warning.
        QCOMPARE(MessageBox::calls().size(), 1);
        QCOMPARE(
            rowsOf(world.qel, QStringLiteral("SELECT Type FROM Qelmoras")).first().value("Type").toString(),
            QStringLiteral("2"));
    }
}

void tst_frmQELMaint::savingSentRecord_data()
{
    QTest::addColumn<bool>("untick");
    QTest::addColumn<int>("recordOutput");
    QTest::addColumn<QString>("periodEndSent"); // a null text for Null

    QTest::newRow("unticked: pending again") << true << 0 << QString();
    // Left ticked, the stored sent marks are written back unchanged.
    QTest::newRow("left ticked: stays sent") << false << 1 << QStringLiteral("05/01/07");
}

void tst_frmQELMaint::savingSentRecord()
{
    QFETCH(bool, untick);
    QFETCH(int, recordOutput);
    QFETCH(QString, periodEndSent);

    World world;
    // An already submitted record: RecordOutput 1, PeriodEndSent stored as the text '05/01/07', a
    // Ref and SentRef, and type 7.
    world.insert(QStringLiteral(
        "'Endowment', 'SE000001A', '2016-02-29', 250.25, 90002, '05/01/07', 1, 'R1', 'From ID 1 to 3', '7'"));
    Window win;
    QVERIFY(win.open());
    QTRY_VERIFY(win.urn()->hasFocus());
    QTest::keyClicks(win.urn(), QStringLiteral("SE000001A"));
    QVERIFY(win.enterTo(win.urn(), win.entity()));
    QVERIFY(win.sent()->isChecked());
    // The caption repeats the stored sent date exactly as stored.
    QCOMPARE(win.sent()->text(), QStringLiteral("Submitted on 05/01/07"));
    QCOMPARE(win.type()->currentText(), QStringLiteral("DLA Higher Rate (7)"));
    // Member 90002 has no surname, so the name ends in a blank.
    QCOMPARE(win.label("lblName"), QStringLiteral("Ben "));

    win.sent()->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(win.sent()->hasFocus());
    const QString tip = QStringLiteral("Uncheck this box if you need to submit this record");
    QCOMPARE(win.sent()->toolTip(), tip);
    QCOMPARE(shownBackground(win.sent()), kCyan);
    if (untick) {
        // Space unticks the box: the caption empties but the tool tip stays.
        QTest::keyClick(win.sent(), Qt::Key_Space);
        QVERIFY(!win.sent()->isChecked());
        QCOMPARE(win.sent()->text(), QString());
        QCOMPARE(win.sent()->toolTip(), tip);
    }
    QTest::mouseClick(win.save(), Qt::LeftButton);
    QTRY_VERIFY(win.urn()->hasFocus());
    // Once the focus has left, the check box background matches what surrounds it.
    QCOMPARE(shownBackground(win.sent()), shownBeside(win.sent()));
    QVERIFY(shownBackground(win.sent()) != kCyan);

    const QList<QVariantMap> rows = rowsOf(world.qel, QStringLiteral("SELECT * FROM Qelmoras"));
    QCOMPARE(rows.size(), 1);
    const QVariantMap row = rows.first();
    QCOMPARE(row.value("RecordOutput").toInt(), recordOutput);
    // Nullness is compared as well as text, since a null and an empty PeriodEndSent both give an
    // empty string.
    QCOMPARE(row.value("PeriodEndSent").isNull(), periodEndSent.isNull());
    QCOMPARE(row.value("PeriodEndSent").toString(), periodEndSent);
    // SentRef, Ref, type, amount, date and URN survive the save whichever way the box was left.
    QCOMPARE(row.value("SentRef").toString(), QStringLiteral("From ID 1 to 3"));
    QCOMPARE(row.value("Ref").toString(), QStringLiteral("R1"));
    QCOMPARE(row.value("Type").toString(), QStringLiteral("7"));
    QCOMPARE(row.value("Amount").toDouble(), 250.25);
    QCOMPARE(row.value("DOB").toString(), QStringLiteral("2016-02-29"));
    QCOMPARE(row.value("CRN").toString(), QStringLiteral("SE000001A"));
}

void tst_frmQELMaint::displayRecord_data()
{
    QTest::addColumn<QString>("values");
    QTest::addColumn<QString>("entity");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("dob");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("age");

    // "Endowments" matches Endowment by its first three letters, so the Endowment list is used and
    // code 6 shows with its label.
    QTest::newRow("Endowments matches Endowment by three letters")
        << "'Endowments', 'DR0000001', '2010-06-15', 12.5, 90001, NULL, 0, NULL, NULL, '6'"
        << "Endowment"
        << "DLA Contribution (6)"
        << "15/06/2010"
        << "12.5"
        << "Amy Brook"
        << "13";
    // "ENDOWMENT" matches no kind, so entity and type show empty. Born a day earlier than the
    // other rows, this member is 14.
    QTest::newRow("ENDOWMENT matches nothing")
        << "'ENDOWMENT', 'DR0000001', '2010-06-14', 3, 90001, NULL, 0, NULL, NULL, '6'"
        << ""
        << ""
        << "14/06/2010"
        << "3"
        << "Amy Brook"
        << "14";
    // Code 5 is not in the Exception list, so the type box shows nothing.
    QTest::newRow("Exception with an unknown type")
        << "'Exception', 'DR0000001', '2010-06-15', 3, 90001, NULL, 0, NULL, NULL, '5'"
        << "Exception"
        << ""
        << "15/06/2010"
        << "3"
        << "Amy Brook"
        << "13";
    // Voucher has no type list, so the stored type 2 is not shown.
    QTest::newRow("Voucher with a type")
        << "'Voucher', 'DR0000001', '2010-06-15', 3, 90001, NULL, 0, NULL, NULL, '2'"
        << "Voucher"
        << ""
        << "15/06/2010"
        << "3"
        << "Amy Brook"
        << "13";
    // A null amount shows 0, and a null date shows the empty mask and no age. An unknown member
    // shows "not known" in small letters here, where the member look-up shows "Not known".
    QTest::newRow("Null amount and date of birth, unknown member")
        << "'RAA', 'DR0000001', NULL, NULL, 4242, NULL, NULL, NULL, NULL, NULL"
        << "RAA"
        << ""
        << "__/__/____"
        << "0"
        << "not known"
        << "";
}

void tst_frmQELMaint::displayRecord()
{
    QFETCH(QString, values);
    QFETCH(QString, entity);
    QFETCH(QString, type);
    QFETCH(QString, dob);
    QFETCH(QString, amount);
    QFETCH(QString, name);
    QFETCH(QString, age);

    World world;
    world.insert(values);
    Window win;
    QVERIFY(win.open());
    QTRY_VERIFY(win.urn()->hasFocus());
    QTest::keyClicks(win.urn(), QStringLiteral("DR0000001"));
    QVERIFY(win.enterTo(win.urn(), win.entity()));
    QCOMPARE(MessageBox::calls().size(), 0);
    // The entity box shows the matched kind from its list, not the stored text.
    QCOMPARE(win.entity()->currentText(), entity);
    QCOMPARE(win.type()->currentText(), type);
    QCOMPARE(win.dob()->Text(), dob);
    QCOMPARE(win.amount()->Text(), amount);
    QCOMPARE(win.label("lblName"), name);
    QCOMPARE(win.label("lblAge"), age);
    QVERIFY(!win.sent()->isChecked());
    QCOMPARE(win.sent()->text(), QString());
}

void tst_frmQELMaint::memberLookUp_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("typedDob");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("dob");

    QTest::newRow("known member fills the date of birth") << "90001"
                                                          << ""
                                                          << "Amy Brook"
                                                          << "15/06/2010";
    // A date already typed, even a partial one, is kept rather than replaced by the member's.
    QTest::newRow("typed date of birth is kept") << "90001"
                                                 << "0102"
                                                 << "Amy Brook"
                                                 << "01/02/____";
    QTest::newRow("member without date of birth") << "90002"
                                                  << ""
                                                  << "Ben "
                                                  << "__/__/____";
    QTest::newRow("unknown member") << "4242"
                                    << ""
                                    << "Not known"
                                    << "__/__/____";
    // Member 0 is no member: no name is shown and the date stays empty.
    QTest::newRow("member 0 looks nothing up") << "0"
                                               << ""
                                               << ""
                                               << "__/__/____";
}

void tst_frmQELMaint::memberLookUp()
{
    QFETCH(QString, member);
    QFETCH(QString, typedDob);
    QFETCH(QString, name);
    QFETCH(QString, dob);

    World world;
    Window win;
    QVERIFY(win.open());
    QTRY_VERIFY(win.urn()->hasFocus());
    QTest::keyClicks(win.urn(), QStringLiteral("ML000001"));
    MessageBox::setNextAnswer(MsgAnswer::Yes);
    QVERIFY(win.enterTo(win.urn(), win.entity()));
    // The date box is typed by mouse entry before the member box is visited.
    if (!typedDob.isEmpty()) {
        win.dob()->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(win.dob()->hasFocus());
        QTest::keyClicks(win.dob(), typedDob);
    }
    win.memberNo()->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(win.memberNo()->hasFocus());
    QCOMPARE(shownBackground(win.memberNo()), kCyan);
    // Only digits reach the box.
    QTest::keyClicks(win.memberNo(), QStringLiteral("x.-") + member);
    QCOMPARE(win.memberNo()->text(), member);
    QVERIFY(win.enterTo(win.memberNo(), win.dob()));
    // The refused characters raise no beep.
    QCOMPARE(platform::Beep::count(), 0);
    // Leaving returns the member box to the palette's base colour.
    QCOMPARE(shownBackground(win.memberNo()), QApplication::palette().color(QPalette::Base));
    QCOMPARE(win.label("lblName"), name);
    QCOMPARE(win.dob()->Text(), dob);
    // The only message is the create question from the URN box.
    QCOMPARE(MessageBox::calls().size(), 1);
}

void tst_frmQELMaint::withoutCreditUnionDatabase()
{
    World world(true, false);
    world.insert(QStringLiteral("'Voucher', 'NC0000001', '2011-01-01', 5, 1234, NULL, 0, NULL, NULL, ''"));
    Window win;
    QVERIFY(win.open());
    QTRY_VERIFY(win.urn()->hasFocus());
    // Without the credit union file, the heading falls back to a plain name with no year line, and
    // the member box is disabled and says so.
    QCOMPARE(win.label("lblCreditUnionName"), QStringLiteral("Credit Union"));
    QCOMPARE(win.label("lblThisYear"), QString());
    QCOMPARE(win.memberNo()->text(), QStringLiteral("Not in use"));
    QCOMPARE(win.memberNo()->toolTip(), QStringLiteral("Not in use"));
    QVERIFY(!win.memberNo()->isEnabled());

    // A new record skips the member number and stores 0.
    QTest::keyClicks(win.urn(), QStringLiteral("NC0000002"));
    MessageBox::setNextAnswer(MsgAnswer::Yes);
    QVERIFY(win.enterTo(win.urn(), win.entity()));
    QTest::keyClicks(win.entity(), QStringLiteral("RAA"));
    // Leaving the entity box skips the disabled member box and goes straight to the date of birth.
    QVERIFY(win.enterTo(win.entity(), win.dob()));
    QTest::keyClicks(win.dob(), QStringLiteral("02032019"));
    QTest::mouseClick(win.save(), Qt::LeftButton);
    QTRY_VERIFY(win.urn()->hasFocus());
    const QList<QVariantMap> rows =
        rowsOf(world.qel, QStringLiteral("SELECT MemberNo FROM Qelmoras WHERE CRN = 'NC0000002'"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value("MemberNo").toInt(), 0);
    QCOMPARE(win.memberNo()->text(), QStringLiteral("Not in use"));

    // A stored member number is not shown.
    QTest::keyClicks(win.urn(), QStringLiteral("NC0000001"));
    QVERIFY(win.enterTo(win.urn(), win.entity()));
    QCOMPARE(win.entity()->currentText(), QStringLiteral("Voucher"));
    QCOMPARE(win.memberNo()->text(), QStringLiteral("Not in use"));
    QCOMPARE(win.label("lblName"), QString());
}

void tst_frmQELMaint::refusedSaveKeepsTheScreen_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("new record without a date of birth") << false;
    // The row vanishes from under the window between the look-up and the save.
    QTest::newRow("record deleted by another window") << true;
}

void tst_frmQELMaint::refusedSaveKeepsTheScreen()
{
    QFETCH(bool, existing);
    World world;
    if (existing)
        world.insert(
            QStringLiteral("'Voucher', 'RS0000001', '2011-01-01', 5, 90001, NULL, 0, NULL, NULL, ''"));
    Window win;
    QVERIFY(win.open());
    QTRY_VERIFY(win.urn()->hasFocus());
    QTest::keyClicks(win.urn(), QStringLiteral("RS0000001"));
    if (!existing)
        MessageBox::setNextAnswer(MsgAnswer::Yes);
    QVERIFY(win.enterTo(win.urn(), win.entity()));
    // The entity and amount are set straight into the boxes, not typed.
    win.entity()->setEditText(QStringLiteral("RAA"));
    win.amount()->setBoxText(QStringLiteral("7.25"));
    // Removing every row makes saving the found record fail as if another window had deleted it.
    if (existing)
        testsupport::execSql(world.qel, QStringLiteral("DELETE FROM Qelmoras"));
    // The delete caption is kept to show that a refused save leaves it alone, Reject or Delete
    // alike.
    const QString deleteCaption = win.del()->text();
    MessageBox::clearCalls();

    QTest::mouseClick(win.save(), Qt::LeftButton);
    QCOMPARE(MessageBox::calls().size(), 1);
    QCOMPARE(MessageBox::calls().first().title, kCaption);
    QCOMPARE(MessageBox::calls().first().text, QStringLiteral("The entry could not be saved."));
    QCOMPARE(MessageBox::calls().first().icon, platform::MsgIcon::Information); // not input to mend
    // Nothing is written in either case: the new record has no date of birth, and the found one no
    // longer exists.
    QCOMPARE(countOf(world.qel), 0);
    QCOMPARE(win.urn()->Text(), QStringLiteral("RS0000001"));
    QCOMPARE(win.entity()->currentText(), QStringLiteral("RAA"));
    QCOMPARE(win.amount()->Text(), QStringLiteral("7.25"));
    QCOMPARE(win.buttons(), kEditing);
    QCOMPARE(win.del()->text(), deleteCaption);

    if (!existing) {
        // Once the date is given, the same screen saves.
        win.dob()->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(win.dob()->hasFocus());
        QTest::keyClicks(win.dob(), QStringLiteral("01012011"));
        QTest::mouseClick(win.save(), Qt::LeftButton);
        // Still one message: the second save succeeds without one.
        QCOMPARE(MessageBox::calls().size(), 1);
        QCOMPARE(countOf(world.qel), 1);
        const QVariantMap row = rowsOf(world.qel, QStringLiteral("SELECT * FROM Qelmoras")).first();
        QCOMPARE(row.value("Entity").toString(), QStringLiteral("RAA"));
        QCOMPARE(row.value("Amount").toDouble(), 7.25);
    }
}

void tst_frmQELMaint::accessKeyLeavesTheControlFirst_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("memberNo");
    QTest::addColumn<QString>("dob");
    QTest::addColumn<double>("amount");

    // The member look-up on leaving fills the date of birth, without which nothing saves.
    QTest::newRow("member number looked up") << "txtMemberNo"
                                             << "90001" << 90001 << "2010-06-15" << 0.0;
    // Leaving the amount box turns what is no number into 0.
    QTest::newRow("amount 5- stored as 0") << "mskAmount"
                                           << "5-" << 0 << "2015-02-01" << 0.0;
}

void tst_frmQELMaint::accessKeyLeavesTheControlFirst()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    World world;
    Window win;
    QVERIFY(win.open());
    QTRY_VERIFY(win.urn()->hasFocus());
    QTest::keyClicks(win.urn(), QStringLiteral("AK0000001"));
    MessageBox::setNextAnswer(MsgAnswer::Yes);
    QVERIFY(win.enterTo(win.urn(), win.entity()));
    QTest::keyClicks(win.entity(), QStringLiteral("RAA"));
    QVERIFY(win.enterTo(win.entity(), win.memberNo()));
    // The amount row types the date of birth by hand, since no member is looked up for it.
    if (box == QLatin1String("mskAmount")) {
        QVERIFY(win.enterTo(win.memberNo(), win.dob()));
        QTest::keyClicks(win.dob(), QStringLiteral("01022015"));
        QVERIFY(win.enterTo(win.dob(), win.amount()));
    }
    QWidget *control = win.get(box.toLatin1().constData());
    QVERIFY(control->hasFocus());
    QTest::keyClicks(control, typed);

    // Alt+S fires Save while the focus is still in the box, so the box's leave rule must run
    // before the save reads its value.
    QTest::keyClick(control, Qt::Key_S, Qt::AltModifier);

    QTRY_VERIFY(win.urn()->hasFocus());
    QCOMPARE(MessageBox::calls().size(), 1);
    const QList<QVariantMap> rows = rowsOf(world.qel, QStringLiteral("SELECT * FROM Qelmoras"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value("CRN").toString(), QStringLiteral("AK0000001"));
    // QTEST compares against this row's column of the same name.
    QTEST(rows.first().value("MemberNo").toInt(), "memberNo");
    QTEST(rows.first().value("DOB").toString(), "dob");
    QTEST(rows.first().value("Amount").toDouble(), "amount");
    QCOMPARE(win.buttons(), kWaiting);
}

void tst_frmQELMaint::buttonThatTheLeavingDisables_data()
{
    QTest::addColumn<bool>("byAccessKey");
    QTest::newRow("Alt+V") << true;
    QTest::newRow("mouse click") << false;
}

void tst_frmQELMaint::buttonThatTheLeavingDisables()
{
    QFETCH(bool, byAccessKey);
    World world;
    world.insert(QStringLiteral("'Voucher', 'AV0000001', '2011-01-01', 5, 90001, NULL, 0, NULL, NULL, ''"));
    Window win;
    QVERIFY(win.open());
    QTRY_VERIFY(win.urn()->hasFocus());
    QTest::keyClicks(win.urn(), QStringLiteral("AV0000001"));
    // Leaving the URN box finds the record, which disables View: nothing is clicked, and the
    // record stays on the screen ready to save.
    if (byAccessKey)
        QTest::keyClick(win.urn(), Qt::Key_V, Qt::AltModifier);
    else
        QTest::mouseClick(win.view(), Qt::LeftButton);
    // The wait gives a window opened by the View press time to appear.
    QTest::qWait(20);
    QCOMPARE(win.entity()->currentText(), QStringLiteral("Voucher"));
    // The found record is the only row, so its ID is 1.
    QCOMPARE(win.id()->typedText(), QStringLiteral("1"));
    QCOMPARE(win.buttons(), kEditing);
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(!qobject_cast<frmQELView *>(w) || !w->isVisible(), "the enquiry window opened");

    // Exit is disabled too: Alt+X leaves the window open.
    QTest::keyClick(win.w.get(), Qt::Key_X, Qt::AltModifier);
    QTest::qWait(20);
    QVERIFY(win.w->isVisible());
    QCOMPARE(win.buttons(), kEditing);
}

void tst_frmQELMaint::amountTooLargeToStore()
{
    World world;
    Window win;
    QVERIFY(win.open());
    QTRY_VERIFY(win.urn()->hasFocus());
    QTest::keyClicks(win.urn(), QStringLiteral("TL0000001"));
    MessageBox::setNextAnswer(MsgAnswer::Yes);
    QVERIFY(win.enterTo(win.urn(), win.entity()));
    QTest::keyClicks(win.entity(), QStringLiteral("RAA"));
    // The date box is entered by mouse, so the member box is skipped.
    win.dob()->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(win.dob()->hasFocus());
    QTest::keyClicks(win.dob(), QStringLiteral("01022015"));
    QVERIFY(win.enterTo(win.dob(), win.amount()));
    // Twenty digits are too many to hold as ten-thousandths in 64 bits, so the save must refuse
    // the amount.
    QTest::keyClicks(win.amount(), QStringLiteral("12345678901234567890"));
    MessageBox::clearCalls();

    QTest::keyClick(win.amount(), Qt::Key_S, Qt::AltModifier);
    QCOMPARE(MessageBox::calls().size(), 1);
    const platform::MessageBoxCall call = MessageBox::calls().first();
    QCOMPARE(call.text, QStringLiteral("The amount is too large to store."));
    QCOMPARE(call.title, kCaption);
    // An exclamation here, since the amount is input to mend, unlike the information box of a
    // failed save.
    QCOMPARE(call.icon, platform::MsgIcon::Exclamation);
    QCOMPARE(countOf(world.qel), 0);
    // The screen keeps what was typed, and the amount box has the focus to mend it.
    QCOMPARE(win.amount()->Text(), QStringLiteral("12345678901234567890"));
    QCOMPARE(win.urn()->Text(), QStringLiteral("TL0000001"));
    QCOMPARE(win.buttons(), kEditing);
    QTRY_VERIFY(win.amount()->hasFocus());

    // The amount box has the focus again, so typing replaces the oversized amount.
    QTest::keyClicks(win.amount(), QStringLiteral("7.25"));
    QTest::keyClick(win.amount(), Qt::Key_S, Qt::AltModifier);
    QTRY_VERIFY(win.urn()->hasFocus());
    QCOMPARE(MessageBox::calls().size(), 1);
    QCOMPARE(
        rowsOf(world.qel, QStringLiteral("SELECT Amount FROM Qelmoras")).first().value("Amount").toDouble(),
        7.25);
}

void tst_frmQELMaint::waitsShowTheHourglass_data()
{
    QTest::addColumn<QString>("wait");
    QTest::newRow("look-up") << "look-up";
    QTest::newRow("save") << "save";
    QTest::newRow("delete") << "delete";
    QTest::newRow("member look-up") << "member";
}

void tst_frmQELMaint::waitsShowTheHourglass()
{
    QFETCH(QString, wait);
    World world;
    world.insert(QStringLiteral("'Voucher', 'HG0000001', '2011-01-01', 5, 90001, NULL, 0, NULL, NULL, ''"));
    Window win;
    QVERIFY(win.open());
    QTRY_VERIFY(win.urn()->hasFocus());
    QTest::keyClicks(win.urn(), QStringLiteral("HG0000001"));
    // The helper locks the file the operation under test reads and reports whether the hourglass
    // came on while it held the lock.
    std::unique_ptr<testsupport::LockUntilHourglass> lock;
    auto lockedBy = [&](const QString &file) {
        lock = std::make_unique<testsupport::LockUntilHourglass>(file);
        return lock->locked();
    };

    if (wait == QLatin1String("look-up")) {
        QVERIFY(lockedBy(world.qel));
        QVERIFY(win.enterTo(win.urn(), win.entity()));
        QCOMPARE(win.entity()->currentText(), QStringLiteral("Voucher"));
    } else {
        QVERIFY(win.enterTo(win.urn(), win.entity()));
        if (wait == QLatin1String("member")) {
            QVERIFY(win.enterTo(win.entity(), win.memberNo()));
            // The number is set without typing, and only then is the credit union file locked, so
            // the lock meets the look-up on leaving.
            win.memberNo()->setText(QStringLiteral("90002"));
            QVERIFY(lockedBy(world.morlaine));
            QVERIFY(win.enterTo(win.memberNo(), win.dob()));
            QCOMPARE(win.label("lblName"), QStringLiteral("Ben "));
        } else {
            QVERIFY(lockedBy(world.qel));
            QTest::mouseClick(wait == QLatin1String("save") ? win.save() : win.del(), Qt::LeftButton);
            QTRY_VERIFY(win.urn()->hasFocus());
            // Saving the found record keeps its one row; deleting leaves none.
            QCOMPARE(countOf(world.qel), wait == QLatin1String("save") ? 1 : 0);
        }
    }
    QVERIFY(lock->sawHourglass());
    QCOMPARE(MessageBox::calls().size(), 0);
    // No hourglass is left showing afterwards.
    QVERIFY(!platform::Hourglass::showing());
}

void tst_frmQELMaint::deleteAndReject()
{
    World world;
    world.insert(QStringLiteral("'Voucher', 'DL0000001', '2011-01-01', 5, 90001, NULL, 0, NULL, NULL, ''"));
    Window win;
    QVERIFY(win.open());
    QTRY_VERIFY(win.urn()->hasFocus());

    // Reject abandons a new record.
    QTest::keyClicks(win.urn(), QStringLiteral("DL0000002"));
    MessageBox::setNextAnswer(MsgAnswer::Yes);
    QVERIFY(win.enterTo(win.urn(), win.entity()));
    // The button reads Reject here; clicking it leaves the register untouched.
    QTest::mouseClick(win.del(), Qt::LeftButton);
    QTRY_VERIFY(win.urn()->hasFocus());
    QCOMPARE(countOf(world.qel), 1);
    QCOMPARE(win.buttons(), kWaiting);
    QCOMPARE(win.urn()->typedText(), QString());

    // Delete removes a found record at once.
    QTest::keyClicks(win.urn(), QStringLiteral("DL0000001"));
    QVERIFY(win.enterTo(win.urn(), win.entity()));
    QCOMPARE(win.del()->text(), QStringLiteral("&Delete"));
    // Delete removes the found record without a question: the message count stays at the one
    // create question.
    QTest::mouseClick(win.del(), Qt::LeftButton);
    QTRY_VERIFY(win.urn()->hasFocus());
    QCOMPARE(countOf(world.qel), 0);
    QCOMPARE(win.buttons(), kWaiting);
    QCOMPARE(win.urn()->typedText(), QString());
    QCOMPARE(win.id()->typedText(), QString());
    QCOMPARE(win.entity()->currentText(), QString());
    QCOMPARE(MessageBox::calls().size(), 1);
}

void tst_frmQELMaint::refusedDeleteKeepsTheScreen()
{
    World world;
    world.insert(QStringLiteral("'Voucher', 'RD0000001', '2011-01-01', 5, 90001, NULL, 0, NULL, NULL, ''"));
    Window win;
    QVERIFY(win.open());
    QTRY_VERIFY(win.urn()->hasFocus());
    QTest::keyClicks(win.urn(), QStringLiteral("RD0000001"));
    QVERIFY(win.enterTo(win.urn(), win.entity()));
    // Another window deletes the row and a new one takes its place under the same reference.
    testsupport::execSql(world.qel, QStringLiteral("DELETE FROM Qelmoras"));
    world.insert(QStringLiteral("'RAA', 'RD0000001', '2012-02-02', 6, 0, NULL, 0, NULL, NULL, ''"));

    // The delete does not fall back to the URN: the newer row under the same reference stays, and
    // the failure is reported with details.
    QTest::mouseClick(win.del(), Qt::LeftButton);
    QCOMPARE(MessageBox::calls().size(), 1);
    QCOMPARE(MessageBox::calls().first().text, QStringLiteral("The entry could not be deleted."));
    QCOMPARE(MessageBox::calls().first().title, kCaption);
    QVERIFY(!MessageBox::calls().first().details.isEmpty());
    QCOMPARE(countOf(world.qel), 1);
    QCOMPARE(win.urn()->Text(), QStringLiteral("RD0000001"));
    QVERIFY(!win.id()->typedText().isEmpty());
    QCOMPARE(win.entity()->currentText(), QStringLiteral("Voucher"));
    QCOMPARE(win.amount()->Text(), QStringLiteral("5"));
    QCOMPARE(win.buttons(), kEditing);
}

void tst_frmQELMaint::fieldKeysAndColours()
{
    World world;
    Window win;
    QVERIFY(win.open());
    QTRY_VERIFY(win.urn()->hasFocus());
    QTest::keyClicks(win.urn(), QStringLiteral("FK0000001"));
    MessageBox::setNextAnswer(MsgAnswer::Yes);
    QVERIFY(win.enterTo(win.urn(), win.entity()));
    // Once the URN box is left, it loses the focus colour.
    QCOMPARE(shownBackground(win.urn()), QApplication::palette().color(QPalette::Base));

    // The type list follows the entity each time the type box is entered.
    QTest::keyClicks(win.entity(), QStringLiteral("Endowment"));
    win.type()->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(win.type()->hasFocus());
    // Entering the type box builds it from the Endowment list: nine items whose data holds the
    // code, with none chosen.
    QCOMPARE(win.type()->count(), 9);
    QCOMPARE(win.type()->itemData(8).toInt(), 8);
    QCOMPARE(win.type()->currentText(), QString());
    // An entity that matches no kind leaves the type list empty on the next entry, as checked
    // after the amount.
    win.entity()->setEditText(QStringLiteral("ENDOWMENT"));
    win.amount()->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(win.amount()->hasFocus());

    // The amount box: entering selects all; "." then gives "0." and two decimals at most, a
    // third refused with a beep.
    QCOMPARE(shownBackground(win.amount()), kCyan);
    QCOMPARE(win.amount()->SelLength(), 8);
    // The point arrives first and becomes "0.", then "50" fills both decimals without a beep.
    QTest::keyClicks(win.amount(), QStringLiteral(".50"));
    QCOMPARE(platform::Beep::count(), 0);
    QTest::keyClicks(win.amount(), QStringLiteral("1"));
    QCOMPARE(win.amount()->Text(), QStringLiteral("0.50"));
    QCOMPARE(platform::Beep::count(), 1);
    // Enter moves on, with a beep.
    QVERIFY(win.enterTo(win.amount(), win.type()));
    QCOMPARE(platform::Beep::count(), 2);
    QCOMPARE(win.type()->count(), 0);
    QCOMPARE(win.amount()->Text(), QStringLiteral("0.50"));

    // A lone "-" is no number and becomes 0 on leaving.
    win.amount()->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(win.amount()->hasFocus());
    // The second minus is refused, leaving a lone "-".
    QTest::keyClicks(win.amount(), QStringLiteral("--"));
    QCOMPARE(win.amount()->Text(), QStringLiteral("-"));
    win.dob()->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(win.dob()->hasFocus());
    QCOMPARE(win.amount()->Text(), QStringLiteral("0"));
    QCOMPARE(shownBackground(win.amount()), QApplication::palette().color(QPalette::Base));

    // The age follows every change of the date of birth, counted from the day of loading.
    QCOMPARE(shownBackground(win.dob()), kCyan);
    // Seven digits leave the year incomplete, so no age shows.
    QTest::keyClicks(win.dob(), QStringLiteral("1506201"));
    QCOMPARE(win.label("lblAge"), QString());
    // The clock moves to 2030, yet completing the date gives 13, as on 14 June 2024, so the age is
    // not read from the clock at each change.
    platform::Clock::setFixed(QDateTime(QDate(2030, 1, 1), QTime(9, 0)));
    QTest::keyClicks(win.dob(), QStringLiteral("0"));
    QCOMPARE(win.label("lblAge"), QStringLiteral("13"));
    // Backspace makes the date incomplete again, which clears the age.
    QTest::keyClick(win.dob(), Qt::Key_Backspace);
    QCOMPARE(win.label("lblAge"), QString());
}

void tst_frmQELMaint::typeChosenFromTheList_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Alt+Down") << "Alt+Down";
    QTest::newRow("F4") << "F4";
    QTest::newRow("mouse on the arrow") << "mouse";
}

// In a newly opened window, so that the list opens for the first time: opening it is no leave,
// and closing it no entry that would rebuild the list over the pick.
void tst_frmQELMaint::typeChosenFromTheList()
{
    QFETCH(QString, how);
    World world;
    world.insert(
        QStringLiteral("'Endowment', 'EN0000001', '2016-01-01', 5, 90001, NULL, 0, NULL, NULL, '2'"));
    Window win;
    QVERIFY(win.open());
    QTRY_VERIFY(win.urn()->hasFocus());
    QTest::keyClicks(win.urn(), QStringLiteral("EN0000001"));
    QVERIFY(win.enterTo(win.urn(), win.entity()));
    // The stored code 2 shows with its Endowment label.
    QCOMPARE(win.type()->currentText(), QStringLiteral("Universal Age 7 (2)"));

    QComboBox *type = win.type();
    // The list opens by the route under test: Alt+Down, F4 or a click on the arrow.
    QVERIFY(testsupport::openList(type, how));
    QCOMPARE(type->count(), 9);
    // Row 1 is picked, by mouse on the mouse route and by keys otherwise.
    QVERIFY(testsupport::pickFromList(type, 1, how == QLatin1String("mouse")));
    QTRY_VERIFY(type->hasFocus());
    QCOMPARE(type->currentText(), QStringLiteral("Additional endowment (1)"));

    QTest::keyClick(type, Qt::Key_S, Qt::AltModifier);
    QTRY_VERIFY(win.urn()->hasFocus());
    QCOMPARE(MessageBox::calls().size(), 0); // no warning of a missing type
    const QList<QVariantMap> rows = rowsOf(world.qel, QStringLiteral("SELECT Type FROM Qelmoras"));
    QCOMPARE(rows.first().value("Type").toString(), QStringLiteral("1"));
}

// A wheel over a box that has not the focus changes nothing and moves no focus, so the box
// being typed in keeps it and runs no leave rule.
void tst_frmQELMaint::wheelChangesNoBox()
{
    World world;
    world.insert(QStringLiteral("'Endowment', 'WH0000001', '2011-01-01', 5, 90001, NULL, 0, NULL, NULL, ''"));
    Window win;
    QVERIFY(win.open());
    QTRY_VERIFY(win.urn()->hasFocus());
    QTest::keyClicks(win.urn(), QStringLiteral("WH0000001"));
    // The wheel turns over the entity and type boxes while the URN box holds typed text.
    testsupport::wheelOver(win.entity(), 1);
    testsupport::wheelOver(win.type(), 1);
    QVERIFY(win.urn()->hasFocus());
    QCOMPARE(MessageBox::calls().size(), 0);
    QCOMPARE(win.buttons(), kWaiting);
    // The entity is still empty, so the wheel neither chose an item nor left the URN box for a
    // look-up.
    QCOMPARE(win.entity()->currentText(), QString());

    QVERIFY(win.enterTo(win.urn(), win.entity()));
    QCOMPARE(win.buttons(), kEditing);
    // The focus moves to the amount box for a second round, this time with the record found.
    QVERIFY(testsupport::giveFocus(win.amount()));
    testsupport::wheelOver(win.entity(), 1);
    testsupport::wheelOver(win.type(), 1);
    QVERIFY(win.amount()->hasFocus());
    QCOMPARE(win.entity()->currentText(), QStringLiteral("Endowment"));
    QCOMPARE(win.type()->currentText(), QString());

    // Saved as shown: no type, after the warning.
    MessageBox::setNextAnswer(MsgAnswer::Yes);
    QTest::keyClick(win.amount(), Qt::Key_S, Qt::AltModifier);
    QTRY_VERIFY(win.urn()->hasFocus());
    QCOMPARE(MessageBox::calls().size(), 1);
    const QVariantMap row = rowsOf(world.qel, QStringLiteral("SELECT Entity, Type FROM Qelmoras")).first();
    QCOMPARE(row.value("Entity").toString(), QStringLiteral("Endowment"));
    QCOMPARE(row.value("Type").toString(), QString());
}

// Clicks into the masked boxes, in the middle or to the right of the prompts, then typing: what
// is typed is what is kept, saved and looked up.
void tst_frmQELMaint::mouseIntoTheBoxesKeepsWhatIsTyped()
{
    World world;
    // 12 is the first two digits of 123, so an ID box that kept only part of the typed number
    // would find the wrong row. The new row will get an ID above 123.
    testsupport::execSql(world.qel,
                         QStringLiteral("INSERT INTO Qelmoras (ID, Entity, CRN, DOB, Amount, MemberNo, "
                                        "RecordOutput, Type) VALUES "
                                        "(12, 'RAA', 'ID0000012', '2015-01-01', 1, 0, 0, ''),"
                                        "(123, 'Voucher', 'ID0000123', '2012-03-04', 2, 0, 0, '');"));
    Window win;
    QVERIFY(win.open());
    QTRY_VERIFY(win.urn()->hasFocus());
    // Clicks at the box's centre or 4 pixels from its right edge, then waits for the box to take
    // the focus.
    auto click = [](QLineEdit *box, bool right) {
        QTest::mouseClick(box, Qt::LeftButton, {},
                          right ? QPoint(box->width() - 4, box->height() / 2) : box->rect().center());
        return QTest::qWaitFor([box] { return box->hasFocus(); });
    };

    QVERIFY(click(win.urn(), true));
    QTest::keyClicks(win.urn(), QStringLiteral("mk123456a"));
    // Typed after a click past the prompts, the URN still fills the mask from its start,
    // upper-cased.
    QCOMPARE(win.urn()->Text(), QStringLiteral("MK123456A"));
    MessageBox::setNextAnswer(MsgAnswer::Yes);
    QVERIFY(win.enterTo(win.urn(), win.entity()));
    QTest::keyClicks(win.entity(), QStringLiteral("RAA"));
    // The member number box too: a second visit by mouse replaces what the first typed.
    QVERIFY(click(win.memberNo(), false));
    QTest::keyClicks(win.memberNo(), QStringLiteral("4242"));
    QVERIFY(click(win.dob(), false));
    // Leaving by a click also runs the member look-up; 4242 is not known.
    QCOMPARE(win.label("lblName"), QStringLiteral("Not known"));
    QVERIFY(click(win.memberNo(), false));
    QTest::keyClicks(win.memberNo(), QStringLiteral("90002"));
    QCOMPARE(win.memberNo()->text(), QStringLiteral("90002"));
    QVERIFY(click(win.dob(), false));
    QTest::keyClicks(win.dob(), QStringLiteral("01022015"));
    QVERIFY(click(win.amount(), false));
    QTest::keyClicks(win.amount(), QStringLiteral("12.5"));
    QCOMPARE(win.amount()->Text(), QStringLiteral("12.5"));
    QCOMPARE(platform::Beep::count(), 0);
    QTest::keyClick(win.amount(), Qt::Key_S, Qt::AltModifier);
    QTRY_VERIFY(win.urn()->hasFocus());
    const QVariantMap saved =
        rowsOf(world.qel, QStringLiteral("SELECT CRN, MemberNo, DOB, Amount FROM Qelmoras WHERE ID > 123"))
            .first();
    QCOMPARE(saved.value("CRN").toString(), QStringLiteral("MK123456A"));
    QCOMPARE(saved.value("MemberNo").toInt(), 90002);
    QCOMPARE(saved.value("DOB").toString(), QStringLiteral("2015-02-01"));
    QCOMPARE(saved.value("Amount").toDouble(), 12.5);

    // The ID box is clicked near its right edge as well; the typed 123 must find ID 123, not 12.
    QVERIFY(click(win.id(), true));
    QTest::keyClicks(win.id(), QStringLiteral("123"));
    QTest::keyClick(win.id(), Qt::Key_Tab);
    QTRY_VERIFY(win.urn()->hasFocus());
    QCOMPARE(win.urn()->Text(), QStringLiteral("ID0000123"));
    QCOMPARE(win.entity()->currentText(), QStringLiteral("Voucher"));
    QCOMPARE(MessageBox::calls().size(), 1); // the create question only
    QCOMPARE(platform::Beep::count(), 0);
}

void tst_frmQELMaint::pastedByMouseSavedAsShown_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("shown"); // after the paste
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("saved");

    // The member number, date of birth and amount were typed first as 4242, 01022015 and 7; the
    // paste goes over the whole text, which entering the box selected. The URN box and, in the
    // middle-button and drop rows, the date-of-birth box are empty.
    // clang-format off
    QTest::newRow("member number") << "member" << "menu" << "1004" << "1004" << "MemberNo" << "1004";
    // A blank, letter or sign in a pasted member number refuses the whole paste, so the typed 4242
    // stays.
    QTest::newRow("member number with a blank") << "member" << "menu" << "10 04" << "4242" << "MemberNo" << "4242";
    QTest::newRow("member number with a letter") << "member" << "menu" << "1002x9" << "4242" << "MemberNo" << "4242";
    QTest::newRow("member number with a sign") << "member" << "menu" << "-1003" << "4242" << "MemberNo" << "4242";
    QTest::newRow("amount") << "amount" << "menu" << "12.50" << "12.50" << "Amount" << "12.5";
    // A paste starting with a point is treated like a typed point, giving "0.5".
    QTest::newRow("amount from its point") << "amount" << "menu" << ".5" << "0.5" << "Amount" << "0.5";
    // More than two decimals refuses the whole paste, leaving the typed 7; so does a fifth-decimal
    // amount.
    QTest::newRow("amount of five decimals") << "amount" << "menu" << "1.23456" << "7" << "Amount" << "7";
    QTest::newRow("amount of a tenth of a penny") << "amount" << "menu" << "0.00005" << "7" << "Amount" << "7";
    // Dashes do not fit the date mask, so the paste is refused and the typed date stays.
    QTest::newRow("date of birth with dashes") << "dob" << "menu" << "15-06-2010" << "01/02/2015" << "DOB" << "2015-02-01";
    // A pasted URN is upper-cased just as typing does.
    QTest::newRow("URN by the menu") << "urn" << "menu" << "ab123456c" << "AB123456C" << "CRN" << "AB123456C";
    QTest::newRow("URN by the middle button") << "urn" << "middle" << "AB123456C" << "AB123456C" << "CRN" << "AB123456C";
    QTest::newRow("URN dropped") << "urn" << "drop" << "AB123456C" << "AB123456C" << "CRN" << "AB123456C";
    QTest::newRow("date of birth by the middle button") << "dob" << "middle" << "15/06/2010" << "15/06/2010" << "DOB" << "2010-06-15";
    QTest::newRow("date of birth dropped") << "dob" << "drop" << "15/06/2010" << "15/06/2010" << "DOB" << "2010-06-15";
    // clang-format on
}

// Text pasted with the mouse goes in as if typed, with the boxes' own key rules, or not at all
// with a beep; Save stores what the box shows.
void tst_frmQELMaint::pastedByMouseSavedAsShown()
{
    QFETCH(QString, box);
    QFETCH(QString, route);
    QFETCH(QString, pasted);
    QFETCH(QString, shown);
    QFETCH(QString, field);
    QFETCH(QString, saved);
    if (route == QLatin1String("middle") && !QApplication::clipboard()->supportsSelection())
        QSKIP("This platform keeps no selection clipboard, so the middle button pastes nothing (the "
              "offscreen platform among them); the dropped rows land text at the pointer the same way");

    World world;
    Window win;
    QVERIFY(win.open());
    QTRY_VERIFY(win.urn()->hasFocus());
    // True for the middle-button and drop routes, which paste into an empty box.
    const bool emptyBox = route != QLatin1String("menu");
    auto paste = [&](QLineEdit *target) {
        // The beep count is reset so only this paste's beeps are counted.
        platform::Beep::resetCount();
        const QString before = target->text();
        // Near the right edge, past any prompts.
        const QPoint at(target->width() - 4, target->height() / 2);
        if (route == QLatin1String("menu")) {
            QApplication::clipboard()->setText(pasted);
            QVERIFY(testsupport::chooseFromContextMenu(target, QStringLiteral("&Paste"), at));
        } else if (route == QLatin1String("middle")) {
            QApplication::clipboard()->setText(pasted, QClipboard::Selection);
            // Waits until the selection clipboard holds the text before the middle click pastes
            // it.
            QTRY_COMPARE(QApplication::clipboard()->text(QClipboard::Selection), pasted);
            testsupport::middleClick(target, at);
        } else {
            testsupport::dropText(target, pasted, at);
        }
        QCOMPARE(target->text(), shown);
        // A refused paste leaves the box as it was, with one beep.
        QCOMPARE(platform::Beep::count(), shown == before ? 1 : 0);
    };

    if (box == QLatin1String("urn"))
        paste(win.urn());
    else
        QTest::keyClicks(win.urn(), QStringLiteral("PA000001A"));
    // A failed check inside the lambda returns only from the lambda, so the test must stop here on
    // its own.
    if (QTest::currentTestFailed())
        return;
    MessageBox::setNextAnswer(MsgAnswer::Yes);
    QVERIFY(win.enterTo(win.urn(), win.entity()));
    QTest::keyClicks(win.entity(), QStringLiteral("Voucher"));
    QVERIFY(win.enterTo(win.entity(), win.memberNo()));
    QTest::keyClicks(win.memberNo(), QStringLiteral("4242"));
    QVERIFY(win.enterTo(win.memberNo(), win.dob()));
    // The empty-box rows leave the date of birth untyped so the paste lands in an empty box.
    if (!(box == QLatin1String("dob") && emptyBox))
        QTest::keyClicks(win.dob(), QStringLiteral("01022015"));
    QVERIFY(win.enterTo(win.dob(), win.amount()));
    QTest::keyClicks(win.amount(), QStringLiteral("7"));
    QVERIFY(win.enterTo(win.amount(), win.type()));

    if (box == QLatin1String("member"))
        paste(win.memberNo());
    else if (box == QLatin1String("dob"))
        paste(win.dob());
    else if (box == QLatin1String("amount"))
        paste(win.amount());
    if (QTest::currentTestFailed())
        return;

    QTest::mouseClick(win.save(), Qt::LeftButton);
    QTRY_VERIFY(win.urn()->hasFocus());
    QCOMPARE(MessageBox::calls().size(), 1); // the create question only
    const QVariant value = rowsOf(world.qel, QStringLiteral("SELECT * FROM Qelmoras")).first().value(field);
    // Numbers are compared as values, since the column may come back as integer or real.
    if (field == QLatin1String("MemberNo") || field == QLatin1String("Amount"))
        QCOMPARE(value.toDouble(), saved.toDouble());
    else
        QCOMPARE(value.toString(), saved);
}

void tst_frmQELMaint::viewOpensTheEnquiryWindow()
{
    World world;
    Window win;
    QVERIFY(win.open());
    QTRY_VERIFY(win.urn()->hasFocus());
    auto openViews = [] {
        QList<frmQELView *> views;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *v = qobject_cast<frmQELView *>(w); v && v->isVisible())
                views << v;
        }
        return views;
    };
    QVERIFY(openViews().isEmpty());
    // View in the waiting state opens the enquiry window.
    QTest::mouseClick(win.view(), Qt::LeftButton);
    QCOMPARE(openViews().size(), 1);
    QPointer<frmQELView> view = openViews().first();
    // A second click opens no second window; the same one stays the only visible one.
    QTest::mouseClick(win.view(), Qt::LeftButton);
    QCOMPARE(openViews(), QList<frmQELView *>{view.data()});
    view->close();
    QTRY_VERIFY(view.isNull());
}

void tst_frmQELMaint::failingQueriesAreReported()
{
    World world;
    world.insert(QStringLiteral("'Voucher', 'FQ0000001', '2011-01-01', 5, 90001, NULL, 0, NULL, NULL, ''"));
    Window win;
    QVERIFY(win.open());
    QTRY_VERIFY(win.urn()->hasFocus());
    // Dropping MemberMain makes every member query fail while the register still works.
    testsupport::execSql(world.morlaine, QStringLiteral("DROP TABLE MemberMain"));

    // The record still shows in full when its member's name cannot be read.
    QTest::keyClicks(win.urn(), QStringLiteral("FQ0000001"));
    QVERIFY(win.enterTo(win.urn(), win.entity()));
    // Finding the record reports that the name could not be read, yet the rest of the record
    // shows.
    QCOMPARE(MessageBox::calls().size(), 1);
    QCOMPARE(MessageBox::calls().at(0).text, QStringLiteral("The member's name could not be looked up."));
    QCOMPARE(win.amount()->Text(), QStringLiteral("5"));
    QCOMPARE(win.dob()->Text(), QStringLiteral("01/01/2011"));
    QCOMPARE(win.buttons(), kEditing);

    win.memberNo()->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(win.memberNo()->hasFocus());
    // Leaving the member box reports a second, different failure and empties the name.
    QVERIFY(win.enterTo(win.memberNo(), win.dob()));
    QCOMPARE(MessageBox::calls().size(), 2);
    QCOMPARE(MessageBox::calls().at(1).text, QStringLiteral("The member could not be looked up."));
    QCOMPARE(win.label("lblName"), QString());

    // A look-up that fails asks nothing and leaves nothing that looks savable.
    win.id()->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(win.id()->hasFocus());
    // The ID box still holds the found ID. It is emptied because, with both key boxes filled,
    // leaving the URN box looks nothing up.
    win.id()->setBoxText(QString());
    win.urn()->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(win.urn()->hasFocus());
    // The register table is dropped only now, so the search itself fails.
    testsupport::execSql(world.qel, QStringLiteral("DROP TABLE Qelmoras"));
    QTest::keyClick(win.urn(), Qt::Key_Return);
    QTRY_COMPARE(MessageBox::calls().size(), 3);
    QCOMPARE(MessageBox::calls().at(2).text, QStringLiteral("The register could not be searched."));
    QVERIFY(!MessageBox::calls().at(2).details.isEmpty());
    // The wait shows that no create question follows the error.
    QTest::qWait(20);
    QCOMPARE(MessageBox::calls().size(), 3);
    QCOMPARE(win.buttons(), kWaiting);
}

void tst_frmQELMaint::saveRefusedAsReadOnlySucceedsOnceWritable()
{
    World world;
    // The file stays write-protected while the helper holds it; release makes it writable again.
    testsupport::WriteProtection protection(world.qel);
    if (!protection.holds())
        QSKIP("this system cannot write-protect a file against the tests");
    Window win;
    QVERIFY(win.open());
    QTRY_VERIFY(win.urn()->hasFocus());
    QTest::keyClicks(win.urn(), QStringLiteral("WP0000001"));
    MessageBox::setNextAnswer(MsgAnswer::Yes);
    QVERIFY(win.enterTo(win.urn(), win.entity()));
    win.entity()->setEditText(QStringLiteral("Voucher"));
    win.dob()->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(win.dob()->hasFocus());
    QTest::keyClicks(win.dob(), QStringLiteral("01012011"));
    MessageBox::clearCalls();

    QTest::mouseClick(win.save(), Qt::LeftButton);
    QCOMPARE(MessageBox::calls().size(), 1);
    QCOMPARE(MessageBox::calls().first().text, QStringLiteral("The entry could not be saved."));
    QCOMPARE(countOf(world.qel), 0);
    QCOMPARE(win.urn()->Text(), QStringLiteral("WP0000001"));

    // The file is made writable while the window stays open: the same screen saves.
    protection.release();
    QTest::mouseClick(win.save(), Qt::LeftButton);
    // Still the one failure message: the second save succeeds without a message.
    QCOMPARE(MessageBox::calls().size(), 1);
    const QList<QVariantMap> rows = rowsOf(world.qel, QStringLiteral("SELECT * FROM Qelmoras"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value("CRN").toString(), QStringLiteral("WP0000001"));
    QCOMPARE(rows.first().value("Entity").toString(), QStringLiteral("Voucher"));
    QTRY_VERIFY(win.urn()->hasFocus());
    QCOMPARE(win.buttons(), kWaiting);
}

// QTEST_MAIN creates the application the widgets need and runs each private slot in turn, with
// init and cleanup around every one.
QTEST_MAIN(tst_frmQELMaint)
#include "tst_frmQELMaint.moc"

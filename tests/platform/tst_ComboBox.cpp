// qel: gui
#include "platform/ComboBox.h"
#include "platform/ControlEvents.h"
#include "support/TestSupport.h"
#include "support/WindowTestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using platform::ComboBox;
using platform::ControlEvents;

namespace {

const QStringList kEntries{"one", "two", "three"};

// A line edit, a combo box and another line edit; the combo box rebuilds its list whenever it
// is entered, as the entry window's type box does, so that a false leave and re-entry shows.
struct Window
{
    std::unique_ptr<QWidget> w = std::make_unique<QWidget>();
    QLineEdit *before = new QLineEdit(w.get());
    ComboBox *combo = new ComboBox(w.get());
    QLineEdit *after = new QLineEdit(w.get());
    QStringList log;

    Window()
    {
        auto *layout = new QVBoxLayout(w.get());
        for (QWidget *c :
             {static_cast<QWidget *>(before), static_cast<QWidget *>(combo), static_cast<QWidget *>(after)})
            layout->addWidget(c);
        combo->addItems(kEntries);
        ControlEvents::onGotFocus(combo, [this] {
            log << QStringLiteral("combo got");
            combo->clear();
            combo->addItems(kEntries);
            combo->setCurrentIndex(-1);
        });
        ControlEvents::onLostFocus(combo, [this] { log << QStringLiteral("combo lost"); });
        ControlEvents::onLostFocus(before, [this] { log << QStringLiteral("before lost"); });
    }

    bool open()
    {
        w->show();
        if (!QTest::qWaitForWindowActive(w.get()))
            return false;
        before->setFocus(Qt::TabFocusReason);
        return QTest::qWaitFor([this] { return before->hasFocus(); });
    }
};

} // namespace

class tst_ComboBox : public QObject
{
    Q_OBJECT
private slots:
    void init() { testsupport::recordSeams(); }
    void openingTheListIsNoLeave_data();
    void openingTheListIsNoLeave();
    void wheelOnlyWithTheFocus();
};

void tst_ComboBox::openingTheListIsNoLeave_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Alt+Down") << "Alt+Down";
    QTest::newRow("F4") << "F4";
    QTest::newRow("mouse") << "mouse";
}

// Each window is new, so that the list opens for the first time, as it does the first time in
// a newly opened window.
void tst_ComboBox::openingTheListIsNoLeave()
{
    QFETCH(QString, how);
    Window win;
    QVERIFY(win.open());

    // By mouse on the arrow, the press gives the box the focus and opens the list.
    QVERIFY(testsupport::openList(win.combo, how));
    QCOMPARE(win.log, (QStringList{"before lost", "combo got"}));
    QVERIFY(testsupport::pickFromList(win.combo, 1, how == QLatin1String("mouse")));
    QTRY_VERIFY(win.combo->hasFocus());
    QCOMPARE(win.combo->currentText(), QStringLiteral("two"));
    QCOMPARE(win.log, (QStringList{"before lost", "combo got"}));

    // A real move away is a leave, and the pick stands.
    QTest::keyClick(win.combo, Qt::Key_Tab);
    QTRY_VERIFY(win.after->hasFocus());
    QCOMPARE(win.log, (QStringList{"before lost", "combo got", "combo lost"}));
    QCOMPARE(win.combo->currentText(), QStringLiteral("two"));
}

void tst_ComboBox::wheelOnlyWithTheFocus()
{
    Window win;
    QVERIFY(win.open());
    win.combo->setCurrentIndex(0);
    win.log.clear();

    // Over the box on the way elsewhere: nothing changes, and the focus stays where it is.
    testsupport::wheelOver(win.combo, 1);
    QTest::qWait(20);
    QCOMPARE(win.combo->currentText(), QStringLiteral("one"));
    QVERIFY(win.before->hasFocus());
    QCOMPARE(win.log, QStringList());

    // In the box the wheel turns it.
    QTest::keyClick(win.before, Qt::Key_Tab);
    QTRY_VERIFY(win.combo->hasFocus());
    win.combo->setCurrentIndex(0);
    testsupport::wheelOver(win.combo, 1);
    QCOMPARE(win.combo->currentText(), QStringLiteral("two"));
    QVERIFY(win.combo->hasFocus());
}

QTEST_MAIN(tst_ComboBox)
#include "tst_ComboBox.moc"

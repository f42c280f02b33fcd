// qel: gui
#include "data/SendKeys.h"
#include "platform/ControlEvents.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

// Three boxes in tab order; Enter in any of them becomes a Tab, as the windows do it.
class EnterAsTabWindow : public QWidget
{
public:
    // keys is the text the Enter handler sends. Each box logs its handler finishing and its focus
    // changes, in the order they run.
    explicit EnterAsTabWindow(const QString &keys = QStringLiteral("{tab}"))
    {
        auto *layout = new QVBoxLayout(this);
        for (QLineEdit **box : {&first, &second, &third}) {
            *box = new QLineEdit(this);
            layout->addWidget(*box);
            const QString name = box == &first    ? QStringLiteral("first")
                                 : box == &second ? QStringLiteral("second")
                                                  : QStringLiteral("third");
            QLineEdit *edit = *box;
            // Only key code 13 is handled; both Return and keypad Enter reach the handler with
            // that code.
            platform::ControlEvents::onKeyPress(edit, [this, edit, name, keys](int &key) {
                if (key != 13)
                    return;
                // The log entry after this call records the focus as kept, which shows the Tab is
                // queued rather than delivered during the call.
                SendKeysViaShell(keys);
                log << name + QStringLiteral(" handler done, focus ") +
                           (edit->hasFocus() ? QStringLiteral("kept") : QStringLiteral("moved"));
                // Setting the key to 0 drops the Enter, so the box's text stays unchanged.
                key = 0;
            });
            platform::ControlEvents::onLostFocus(edit,
                                                 [this, name] { log << name + QStringLiteral(" lost"); });
            platform::ControlEvents::onGotFocus(edit, [this, name] { log << name + QStringLiteral(" got"); });
        }
    }

    // Shows the window with the focus in the first box and an empty log.
    bool showWithFocusOnFirst()
    {
        show();
        if (!QTest::qWaitForWindowExposed(this))
            return false;
        first->setFocus();
        const bool focused = QTest::qWaitFor([this] { return first->hasFocus(); });
        // The log is cleared after the focus settles, so focus events from showing the window
        // never appear in a check.
        log.clear();
        return focused;
    }

    QLineEdit *first = nullptr;
    QLineEdit *second = nullptr;
    QLineEdit *third = nullptr;
    QStringList log;
};

class tst_SendKeys : public QObject
{
    Q_OBJECT
private slots:
    void enterMovesOnAfterTheHandler_data();
    void enterMovesOnAfterTheHandler();
    void otherKeyTextsAreIgnored_data();
    void otherKeyTextsAreIgnored();
    void nothingHappensWithoutAFocusedControl();
};

void tst_SendKeys::enterMovesOnAfterTheHandler_data()
{
    QTest::addColumn<QString>("keys");
    QTest::newRow("{tab}") << QStringLiteral("{tab}");
    QTest::newRow("{TAB}") << QStringLiteral("{TAB}");
}

void tst_SendKeys::enterMovesOnAfterTheHandler()
{
    QFETCH(QString, keys);
    EnterAsTabWindow window(keys);
    QVERIFY(window.showWithFocusOnFirst());
    window.first->setText(QStringLiteral("abc"));

    QTest::keyClick(window.first, Qt::Key_Return);
    // QTRY_VERIFY polls because the queued Tab arrives after keyClick returns.
    QTRY_VERIFY(window.second->hasFocus());
    QCOMPARE(window.log, (QStringList{"first handler done, focus kept", "first lost", "second got"}));
    QCOMPARE(window.first->text(), QStringLiteral("abc")); // the Enter itself was dropped

    window.log.clear();
    QTest::keyClick(window.second, Qt::Key_Enter);
    QTRY_VERIFY(window.third->hasFocus());
    QCOMPARE(window.log, (QStringList{"second handler done, focus kept", "second lost", "third got"}));
}

void tst_SendKeys::otherKeyTextsAreIgnored_data()
{
    QTest::addColumn<QString>("keys");
    QTest::newRow("enter") << QStringLiteral("{enter}");
    QTest::newRow("letters") << QStringLiteral("abc");
    QTest::newRow("empty") << QString();
    QTest::newRow("tab twice") << QStringLiteral("{tab}{tab}");
}

void tst_SendKeys::otherKeyTextsAreIgnored()
{
    QFETCH(QString, keys);
    EnterAsTabWindow window(keys);
    QVERIFY(window.showWithFocusOnFirst());

    QTest::keyClick(window.first, Qt::Key_Return);
    // A fixed wait gives any queued key time to arrive; none should move the focus or type text.
    QTest::qWait(50);
    QVERIFY(window.first->hasFocus());
    QCOMPARE(window.first->text(), QString());
    QCOMPARE(window.log, (QStringList{"first handler done, focus kept"}));
}

void tst_SendKeys::nothingHappensWithoutAFocusedControl()
{
    // No window is shown in this test, so there is no focused control to receive the key.
    QVERIFY(!QApplication::focusWidget());
    SendKeysViaShell(QStringLiteral("{tab}"));
    QTest::qWait(20); // the queued key finds no control and is dropped
    QVERIFY(!QApplication::focusWidget());
}

QTEST_MAIN(tst_SendKeys)
#include "tst_SendKeys.moc"

// qel: gui
#include "platform/CommandButton.h"
#include "platform/ControlEvents.h"
#include "platform/MessageBox.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using platform::MessageBox;

// Checks that when leaving a line edit shows a message box, the press that caused the leave is not
// delivered as a click, and that the next press is.
class tst_CommandButton : public QObject
{
    Q_OBJECT
private slots:
    void init() { testsupport::recordSeams(); }
    void leaveThatShowsAMessageStopsTheClick_data();
    void leaveThatShowsAMessageStopsTheClick();
};

void tst_CommandButton::leaveThatShowsAMessageStopsTheClick_data()
{
    QTest::addColumn<bool>("byAccessKey");
    QTest::addColumn<bool>("refused");
    // The rows cover both ways of pressing the button, Alt+G for the &Go access key and a mouse
    // click. Each way is tried with a focus handler that refuses the leave and with one that
    // accepts it.
    QTest::newRow("access key, leave refused") << true << true;
    QTest::newRow("mouse, leave refused") << false << true;
    QTest::newRow("access key, leave accepted") << true << false;
    QTest::newRow("mouse, leave accepted") << false << false;
}

void tst_CommandButton::leaveThatShowsAMessageStopsTheClick()
{
    QFETCH(bool, byAccessKey);
    QFETCH(bool, refused);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *box = new QLineEdit(&window);
    auto *button = new platform::CommandButton(QStringLiteral("&Go"), &window);
    layout->addWidget(box);
    layout->addWidget(button);
    platform::ControlEvents::onLostFocus(box, [&] {
        if (refused) {
            MessageBox::show(&window, QStringLiteral("Not so"), QString());
            box->setText(QStringLiteral("put back"));
        }
    });
    QSignalSpy clicks(button, &QPushButton::clicked);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    box->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(box->hasFocus());

    auto press = [&] {
        if (byAccessKey)
            QTest::keyClick(box->hasFocus() ? static_cast<QWidget *>(box) : button, Qt::Key_G,
                            Qt::AltModifier);
        else
            QTest::mouseClick(button, Qt::LeftButton);
    };
    press();
    QTRY_VERIFY(button->hasFocus());
    // The focus reaches the button in every row. Only a refused leave shows one message and
    // swallows the click, and the button must not be left drawn pressed.
    QCOMPARE(MessageBox::calls().size(), refused ? 1 : 0);
    QCOMPARE(clicks.size(), refused ? 0 : 1);
    QVERIFY(!button->isDown());

    // With the message answered, the next press is a click like any other.
    QCoreApplication::processEvents();
    press();
    // The second press always clicks, giving 1 click in total when refused and 2 when accepted. No
    // further message appears, since the box no longer has the focus to lose.
    QCOMPARE(clicks.size(), refused ? 1 : 2);
    QCOMPARE(MessageBox::calls().size(), refused ? 1 : 0);
}

QTEST_MAIN(tst_CommandButton)
#include "tst_CommandButton.moc"

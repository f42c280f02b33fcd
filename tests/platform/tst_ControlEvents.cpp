// qel: gui
#include "platform/ControlEvents.h"
#include "support/TestSupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

// Checks the hooks ControlEvents attaches to a widget: a KeyPress handler that sees each character
// key and may change or drop it, and focus handlers that run in got-then-lost order.
class tst_ControlEvents : public QObject
{
    Q_OBJECT
private slots:
    void keyPressCanDropAndReplaceKeys();
    void focusHandlersRunAfterTheControl();
};

void tst_ControlEvents::keyPressCanDropAndReplaceKeys()
{
    QWidget window;
    auto *edit = new QLineEdit(&window);
    new QVBoxLayout(&window);
    window.layout()->addWidget(edit);
    QList<int> seen;
    // The handler gets the key by reference: setting it to 0 drops the key, and another value
    // replaces it.
    platform::ControlEvents::onKeyPress(edit, [&](int &key) {
        seen << key;
        if (key == 'x')
            key = 0;
        else if (key == 'a')
            key = 'b';
    });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    QTest::keyClicks(edit, "axc");
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Left); // no character: not a KeyPress
    QCOMPARE(edit->text(), QStringLiteral("bc"));
    // Typing "axc" leaves "bc": a becomes b, x is dropped and c passes. Return reaches the handler
    // as 13, while Left never does.
    QCOMPARE(seen, (QList<int>{'a', 'x', 'c', 13}));
}

void tst_ControlEvents::focusHandlersRunAfterTheControl()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *first = new QLineEdit(QStringLiteral("hello"), &window);
    auto *second = new QPushButton(QStringLiteral("b"), &window);
    layout->addWidget(first);
    layout->addWidget(second);
    QStringList log;
    platform::ControlEvents::onGotFocus(first, [&] {
        log << QStringLiteral("got");
        // The selection of characters 1 to 2 surviving Tab entry shows that the handler runs after
        // QLineEdit's own focus-in, which selects everything on a Tab focus reason.
        first->setSelection(1, 2);
    });
    platform::ControlEvents::onLostFocus(first, [&] { log << QStringLiteral("lost"); });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    first->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(first->hasFocus());
    QCOMPARE(first->selectedText(), QStringLiteral("el"));
    second->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(second->hasFocus());
    QCOMPARE(log, (QStringList{"got", "lost"}));
}

QTEST_MAIN(tst_ControlEvents)
#include "tst_ControlEvents.moc"

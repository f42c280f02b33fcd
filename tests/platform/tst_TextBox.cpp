// qel: gui
#include "platform/Beep.h"
#include "platform/ControlEvents.h"
#include "platform/MaskEdBox.h"
#include "platform/TextBox.h"
#include "support/TestSupport.h"
#include "support/WindowTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using platform::MaskEdBox;
using platform::TextBox;

namespace {

// The boxes of the table: a member-number box (digits only, silently, as its key filter has it),
// masked boxes whose handler only takes Enter, and a plain masked edit box with a short limit.
struct Box
{
    QString mask;
    int maxLength = 0;
    bool digitsOnly = false;
};

Box boxNamed(const QString &name)
{
    if (name == QLatin1String("digits"))
        return {QString(), 8, true};
    if (name == QLatin1String("date"))
        return {QStringLiteral("##/##/####"), 10, false};
    if (name == QLatin1String("reference"))
        return {QStringLiteral(">AA999999a"), 9, false};
    return {QString(), 4, false};
}

} // namespace

class tst_TextBox : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void pasteTakenWholeOrNotAtAll_data();
    void pasteTakenWholeOrNotAtAll();
    void handlerThatTypesItselfAndBeeps();
    void middleButtonLandsWhereTypingCarriesOn_data();
    void middleButtonLandsWhereTypingCarriesOn();

private:
    std::unique_ptr<QWidget> m_window;
    TextBox *m_box = nullptr;

    // Shows a window with the box named, its text, and the focus in it with the caret where typing
    // carries on (after the text; in a masked box, after its last filled position).
    void makeBox(const QString &name, const QString &text);
};

void tst_TextBox::init()
{
    testsupport::recordSeams();
}

void tst_TextBox::cleanup()
{
    m_window.reset();
    m_box = nullptr;
}

void tst_TextBox::makeBox(const QString &name, const QString &text)
{
    const Box spec = boxNamed(name);
    m_window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(m_window.get());
    layout->addWidget(new QLineEdit(m_window.get()));
    if (spec.digitsOnly) {
        m_box = new TextBox(m_window.get());
        m_box->setMaxLength(spec.maxLength);
        m_box->setText(text);
        platform::ControlEvents::onKeyPress(m_box, [](int &key) {
            if (!((key >= '0' && key <= '9') || key == 8))
                key = 0;
        });
    } else {
        auto *box = new MaskEdBox(m_window.get());
        box->setMask(spec.mask);
        box->setMaxLength(spec.maxLength);
        box->setBoxText(text);
        m_box = box;
        platform::ControlEvents::onKeyPress(m_box, [](int &key) {
            if (key == 13)
                key = 0;
        });
    }
    layout->addWidget(m_box);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_box->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(m_box->hasFocus());
    const qsizetype firstPrompt = spec.mask.isEmpty() ? -1 : m_box->text().indexOf(u'_');
    m_box->setCursorPosition(int(firstPrompt < 0 ? m_box->text().size() : firstPrompt));
}

void tst_TextBox::pasteTakenWholeOrNotAtAll_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("shown");

    struct Case
    {
        const char *name, *box, *text, *pasted, *shown;
    };
    // clang-format off
    const Case cases[] = {
        {"digits",                    "digits",    "12", "34",          "1234"},
        {"digits to the limit",       "digits",    "12", "345678",      "12345678"},
        {"a blank",                   "digits",    "12", "3 4",         "12"},
        {"a sign",                    "digits",    "12", "-3",          "12"},
        {"a letter",                  "digits",    "12", "3x4",         "12"},
        {"a line break",              "digits",    "12", "34\n",        "12"},
        {"past the limit",            "digits",    "12", "3456789",     "12"},
        {"plain box, past its limit", "plain",     "ab", "cde",         "ab"},
        {"date with slashes",         "date",      "",   "15/06/2010",  "15/06/2010"},
        {"date without",              "date",      "",   "15062010",    "15/06/2010"},
        {"date, other separators",    "date",      "",   "15-06-2010",  "__/__/____"},
        {"date, a digit too many",    "date",      "",   "15/06/20101", "__/__/____"},
        {"year after the day",        "date",      "15/06/____", "2010", "15/06/2010"},
        {"reference in capitals",     "reference", "",   "ab123456c",   "AB123456C"},
        {"reference, a blank",        "reference", "",   "AB 123456C",  "_________"},
    };
    // clang-format on
    // The member-number box's own filter drops Ctrl+V (code 22), as the window's does.
    for (const char *route : {"Ctrl+V", "Shift+Insert", "context menu", "drop", "input method"}) {
        for (const Case &c : cases) {
            if (QByteArray(route) == "Ctrl+V" && QByteArray(c.box) == "digits")
                continue;
            QTest::addRow("%s: %s", route, c.name)
                << c.box << c.text << route << QString::fromUtf8(c.pasted) << QString::fromUtf8(c.shown);
        }
    }
}

// However text arrives, it goes in as typed or not at all, with one beep when refused.
void tst_TextBox::pasteTakenWholeOrNotAtAll()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, route);
    QFETCH(QString, pasted);
    QFETCH(QString, shown);
    makeBox(box, text);
    const QString before = m_box->text();
    const bool taken = shown != before;
    auto *masked = qobject_cast<MaskEdBox *>(m_box);
    std::unique_ptr<QSignalSpy> changes;
    if (masked)
        changes = std::make_unique<QSignalSpy>(masked, &MaskEdBox::Change);
    QApplication::clipboard()->setText(pasted);

    if (route == QLatin1String("Ctrl+V")) {
        QTest::keyClick(m_box, Qt::Key_V, Qt::ControlModifier);
    } else if (route == QLatin1String("Shift+Insert")) {
        QTest::keyClick(m_box, Qt::Key_Insert, Qt::ShiftModifier);
    } else if (route == QLatin1String("context menu")) {
        QVERIFY(testsupport::chooseFromContextMenu(m_box, QStringLiteral("&Paste")));
    } else if (route == QLatin1String("drop")) {
        // Dropped near the right edge, past the text and any prompts.
        QCOMPARE(testsupport::dropText(m_box, pasted, QPoint(m_box->width() - 4, m_box->height() / 2)),
                 taken);
    } else {
        QInputMethodEvent commit;
        commit.setCommitString(pasted);
        QApplication::sendEvent(m_box, &commit);
    }

    QCOMPARE(m_box->text(), shown);
    QCOMPARE(platform::Beep::count(), taken ? 0 : 1);
    if (masked)
        QCOMPARE(changes->count(), taken ? 1 : 0);
}

// A handler that rewrites the box for a key, as the amount's filter turns "." at the start into
// "0.", is typing too; a handler that beeps for the key it drops gives the only beep.
void tst_TextBox::handlerThatTypesItselfAndBeeps()
{
    makeBox(QStringLiteral("plain"), QString());
    auto *box = qobject_cast<MaskEdBox *>(m_box);
    box->setMaxLength(64);
    platform::ControlEvents::onKeyPress(box, [box](int &key) {
        const int point = int(box->Text().indexOf(u'.'));
        if (key == '.' && box->SelStart() == 0) {
            box->setBoxText(QStringLiteral("0."));
            box->setSelStart(2);
            key = 0;
        } else if (key >= '0' && key <= '9' && point >= 0 && box->Text().size() - point - 1 >= 2) {
            platform::Beep::beep();
            key = 0;
        }
    });
    QSignalSpy changes(box, &MaskEdBox::Change);

    QApplication::clipboard()->setText(QStringLiteral(".5"));
    QVERIFY(testsupport::chooseFromContextMenu(box, QStringLiteral("&Paste")));
    QCOMPARE(box->Text(), QStringLiteral("0.5"));
    QCOMPARE(box->SelStart(), 3);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(platform::Beep::count(), 0);

    box->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("1.23456"));
    QVERIFY(testsupport::chooseFromContextMenu(box, QStringLiteral("&Paste")));
    QCOMPARE(box->Text(), QStringLiteral("0.5"));
    QCOMPARE(box->SelLength(), 3); // still selected, as before the paste
    QCOMPARE(changes.count(), 1);
    QCOMPARE(platform::Beep::count(), 1);
}

void tst_TextBox::middleButtonLandsWhereTypingCarriesOn_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("shown");

    // clang-format off
    QTest::newRow("empty date") << "date" << "" << "15/06/2010" << "15/06/2010";
    QTest::newRow("empty reference") << "reference" << "" << "AB123456C" << "AB123456C";
    QTest::newRow("year after the day") << "date" << "15/06/____" << "2010" << "15/06/2010";
    QTest::newRow("digits after the text") << "digits" << "12" << "34" << "1234";
    QTest::newRow("digits refused") << "digits" << "12" << "-34" << "12";
    // clang-format on
}

// Clicked near the right edge, past the prompts: the selection clipboard's text goes in where a
// key typed after a click would, or not at all.
void tst_TextBox::middleButtonLandsWhereTypingCarriesOn()
{
    if (!QApplication::clipboard()->supportsSelection())
        QSKIP("This platform keeps no selection clipboard, so the middle button pastes nothing "
              "(the offscreen platform among them); the drop rows of pasteTakenWholeOrNotAtAll land "
              "text at the pointer the same way");
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, pasted);
    QFETCH(QString, shown);
    makeBox(box, text);
    const QString before = m_box->text();
    QApplication::clipboard()->setText(pasted, QClipboard::Selection);
    QTRY_COMPARE(QApplication::clipboard()->text(QClipboard::Selection), pasted);
    testsupport::middleClick(m_box, QPoint(m_box->width() - 4, m_box->height() / 2));
    QCOMPARE(m_box->text(), shown);
    QCOMPARE(platform::Beep::count(), shown == before ? 1 : 0);
}

QTEST_MAIN(tst_TextBox)
#include "tst_TextBox.moc"

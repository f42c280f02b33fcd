// qel: gui
#include "platform/Beep.h"
#include "platform/ControlEvents.h"
#include "platform/MaskEdBox.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using platform::MaskEdBox;

// Tests MaskEdBox, a line edit that holds input to a mask: typing, deleting, program writes,
// Change signals, selection, the KeyPress hook, paste and cut, and entry by mouse. Refused keys
// are checked through Beep::count().
class tst_MaskEdBox : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void typing_data();
    void typing();
    void backspaceAndDelete();
    void programWrites_data();
    void programWrites();
    void changeOncePerChange();
    void selectionFromGotFocus_data();
    void selectionFromGotFocus();
    void selectionRoundTrip();
    void unmaskedTypingStopsAtMaxLength();
    void keyPressHandlerRunsFirst();
    void keyPressHandlerCanRewriteUnmaskedBox();
    void pasteAndCutKeepTheMask();
    void mouseEntryActsAsTab_data();
    void mouseEntryActsAsTab();
    void clickInTheFocusedBox_data();
    void clickInTheFocusedBox();

private:
    // The box, and a line edit beside it to take the focus away.
    std::unique_ptr<QWidget> m_window;
    // Both widgets are children of m_window and are freed with it in cleanup; the pointers are
    // reset there so that none outlives its widget.
    MaskEdBox *m_box = nullptr;
    QLineEdit *m_other = nullptr;

    void focusBox(Qt::FocusReason reason = Qt::OtherFocusReason);
};

void tst_MaskEdBox::init()
{
    testsupport::recordSeams();
    // Each test gets a new window. m_other is created before the box, so Tab from m_other moves to
    // the box.
    m_window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(m_window.get());
    m_other = new QLineEdit(m_window.get());
    m_box = new MaskEdBox(m_window.get());
    layout->addWidget(m_other);
    layout->addWidget(m_box);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void tst_MaskEdBox::cleanup()
{
    m_window.reset();
    m_box = nullptr;
    m_other = nullptr;
}

// Giving m_other the focus first means the box always receives a fresh focus-in, either by a real
// Tab key or by setFocus with the given reason.
void tst_MaskEdBox::focusBox(Qt::FocusReason reason)
{
    m_other->setFocus();
    QTRY_VERIFY(m_other->hasFocus());
    if (reason == Qt::TabFocusReason)
        QTest::keyClick(m_other, Qt::Key_Tab);
    else
        m_box->setFocus(reason);
    QTRY_VERIFY(m_box->hasFocus());
}

void tst_MaskEdBox::typing_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("beeps");

    // clang-format off
    QTest::newRow("reference of eight") << ">AA999999a" << "ab123456" << "AB123456_" << "AB123456" << 0;
    // c is refused at a digit place with one beep, the rest fill the places, and z lands in the
    // last place as Z.
    QTest::newRow("reference refuses letter for digit")
        << ">AA999999a" << "ab1c23456z" << "AB123456Z" << "AB123456Z" << 1;
    // Ten digits meet nine places, so the tenth has nowhere to go and beeps.
    QTest::newRow("reference full, then more") << ">AA999999a" << "1234567890" << "123456789" << "123456789" << 1;
    QTest::newRow("date, slashes skipped") << "##/##/####" << "15062010" << "15/06/2010" << "15062010" << 0;
    // A typed slash matching the literal is taken without a beep, and the caret moves past it.
    QTest::newRow("date, slashes typed") << "##/##/####" << "15/06/2010" << "15/06/2010" << "15062010" << 0;
    // x beeps and is dropped, so 5 takes the second place; typedText keeps only "15".
    QTest::newRow("date refuses letters") << "##/##/####" << "1x5" << "15/__/____" << "15" << 1;
    QTest::newRow("id with leading zeros") << "##########" << "0000000042" << "0000000042" << "0000000042" << 0;
    QTest::newRow("short-year date") << "99/99/99" << "060423" << "06/04/23" << "060423" << 0;
    // clang-format on
}

void tst_MaskEdBox::typing()
{
    QFETCH(QString, mask);
    QFETCH(QString, keys);
    m_box->setMask(mask);
    focusBox();
    m_box->setSelStart(0);
    QTest::keyClicks(m_box, keys);
    // For every row, Text and FormattedText must agree.
    QTEST(m_box->Text(), "text");
    QTEST(m_box->FormattedText(), "text");
    QTEST(m_box->typedText(), "typed");
    QTEST(platform::Beep::count(), "beeps");
}

void tst_MaskEdBox::backspaceAndDelete()
{
    m_box->setMask("##/##/####");
    m_box->setBoxText("15/06/2010");
    focusBox();
    QSignalSpy changes(m_box, &MaskEdBox::Change);

    m_box->setSelStart(3);
    QTest::keyClick(m_box, Qt::Key_Backspace); // over the slash to the 5
    QCOMPARE(m_box->Text(), QStringLiteral("1_/06/2010"));
    // Backspace from 3 crosses the literal, empties place 1 and leaves the caret there.
    QCOMPARE(m_box->SelStart(), 1);

    QTest::keyClick(m_box, Qt::Key_Delete); // at the empty place: nothing changes
    QCOMPARE(m_box->Text(), QStringLiteral("1_/06/2010"));
    QTest::keyClick(m_box, Qt::Key_Delete); // past the slash, empties the 0
    QCOMPARE(m_box->Text(), QStringLiteral("1_/_6/2010"));
    // Delete skips the slash at 2, empties the 0 at 3 and leaves the caret after it, at 4.
    QCOMPARE(m_box->SelStart(), 4);

    m_box->setSelStart(5);
    m_box->setSelLength(5); // "/2010"
    QTest::keyClick(m_box, Qt::Key_Backspace);
    // Backspace over a selection empties each place in it but keeps the literal slash, and the
    // caret stays at the selection start.
    QCOMPARE(m_box->Text(), QStringLiteral("1_/_6/____"));
    QCOMPARE(m_box->SelStart(), 5);
    QCOMPARE(m_box->typedText(), QStringLiteral("16"));

    m_box->setSelStart(0);
    QTest::keyClick(m_box, Qt::Key_Backspace); // nothing before the caret
    QCOMPARE(m_box->Text(), QStringLiteral("1_/_6/____"));
    // Three changes come from the Backspace at 3, the second Delete and the selection Backspace.
    // The Delete at an empty place and the Backspace at 0 change nothing and emit nothing.
    QCOMPARE(changes.count(), 3);
    QCOMPARE(platform::Beep::count(), 0);
}

// Each row writes before and then written through setBoxText, after setting the mask and
// maxLength, and expects the shown text and typedText.
void tst_MaskEdBox::programWrites_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("typed");

    // clang-format off
    QTest::newRow("date") << "##/##/####" << 10 << "" << "15/06/2010" << "15/06/2010" << "15062010";
    // Writing only the prompts, or nothing at all, empties the box back to its prompts.
    QTest::newRow("date emptied by prompts") << "##/##/####" << 10 << "15/06/2010" << "__/__/____"
                                             << "__/__/____" << "";
    QTest::newRow("date emptied by nothing") << "##/##/####" << 10 << "15/06/2010" << "" << "__/__/____" << "";
    QTest::newRow("reference emptied") << ">AA999999a" << 9 << "AB123456C" << "_________" << "_________" << "";
    QTest::newRow("stored reference") << ">AA999999a" << 9 << "" << "AB123456_" << "AB123456_" << "AB123456";
    // A short write fills places from the left and leaves the rest as prompts.
    QTest::newRow("record number") << "##########" << 10 << "" << "42" << "42________" << "42";
    // The a cannot take a digit place, so that place stays a prompt while the rest of the write
    // still lands.
    QTest::newRow("misfit leaves a place empty") << "##/##/####" << 10 << "" << "1a/06/2010" << "1_/06/2010"
                                                 << "1062010";
    // Without a mask, the text is kept as written, prompt characters included, and typedText
    // equals it.
    QTest::newRow("unmasked cleared amount") << "" << 64 << "12.50" << "____.__-" << "____.__-" << "____.__-";
    // A program write may exceed maxLength; only the user's input is held to it, as
    // unmaskedTypingStopsAtMaxLength shows.
    QTest::newRow("unmasked beyond maxLength") << "" << 5 << "" << "1234567890" << "1234567890" << "1234567890";
    QTest::newRow("unmasked empty") << "" << 64 << "0.5" << "" << "" << "";
    // clang-format on
}

void tst_MaskEdBox::programWrites()
{
    QFETCH(QString, mask);
    QFETCH(int, maxLength);
    QFETCH(QString, before);
    QFETCH(QString, written);
    m_box->setMask(mask);
    m_box->setMaxLength(maxLength);
    m_box->setBoxText(before);
    m_box->setBoxText(written);
    QTEST(m_box->Text(), "text");
    QTEST(m_box->typedText(), "typed");
    // Every write leaves the caret at 0, and neither setMask nor setBoxText alters the maxLength
    // set above.
    QCOMPARE(m_box->SelStart(), 0);
    QCOMPARE(m_box->maxLength(), maxLength);
}

void tst_MaskEdBox::changeOncePerChange()
{
    m_box->setMask("##/##/####");
    QStringList seen; // what a Change handler reads
    connect(m_box, &MaskEdBox::Change, this, [&] { seen << m_box->Text(); });

    m_box->setBoxText("15/06/2010");
    m_box->setBoxText("15062010"); // shows the same
    focusBox();
    m_box->setSelStart(0);
    QTest::keyClick(m_box, Qt::Key_X); // refused
    QTest::keyClick(m_box, Qt::Key_2); // overwrites the 1
    QTest::keyClick(m_box, Qt::Key_5); // the same character again
    QTest::keyClick(m_box, Qt::Key_Backspace);
    m_box->setBoxText("");

    // Only four signals arrive: the first write, the 2, the Backspace and the clearing write. The
    // second write shows the same text, X is refused, and 5 puts back the same character, so none
    // of these emits. Each entry is the text the handler read.
    QCOMPARE(seen, (QStringList{"15/06/2010", "25/06/2010", "2_/06/2010", "__/__/____"}));

    // A box without a mask reports each typed character too.
    m_box->setMask(QString());
    m_box->setBoxText("");
    seen.clear();
    // The box still has the focus from focusBox above, so these keys reach it directly.
    QTest::keyClicks(m_box, "ab");
    QCOMPARE(seen, (QStringList{"a", "ab"}));
}

void tst_MaskEdBox::selectionFromGotFocus_data()
{
    QTest::addColumn<Qt::FocusReason>("reason");
    // clang-format off
    QTest::newRow("tab") << Qt::TabFocusReason;
    QTest::newRow("program") << Qt::OtherFocusReason;
    // clang-format on
}

// The windows select the whole shown text when a box takes the focus; a key then replaces it.
void tst_MaskEdBox::selectionFromGotFocus()
{
    // The handler's full selection must hold for both Tab and program entry, even though the caret
    // was put at 4 beforehand.
    QFETCH(Qt::FocusReason, reason);
    m_box->setMask("##/##/####");
    m_box->setBoxText("15/06/2010");
    platform::ControlEvents::onGotFocus(m_box, [this] {
        m_box->setSelStart(0);
        m_box->setSelLength(int(m_box->Text().length()));
    });
    m_box->setSelStart(4);
    focusBox(reason);
    QCOMPARE(m_box->SelStart(), 0);
    QCOMPARE(m_box->SelLength(), 10);
    QCOMPARE(m_box->selectedText(), QStringLiteral("15/06/2010"));

    // A key over the full selection empties every place, puts 3 in the first, and leaves the caret
    // after it with nothing selected.
    QTest::keyClick(m_box, Qt::Key_3);
    QCOMPARE(m_box->Text(), QStringLiteral("3_/__/____"));
    QCOMPARE(m_box->SelStart(), 1);
    QCOMPARE(m_box->SelLength(), 0);
}

void tst_MaskEdBox::selectionRoundTrip()
{
    m_box->setMask(">AA999999a");
    m_box->setBoxText("AB123456C");
    m_box->setSelStart(3);
    QCOMPARE(m_box->SelStart(), 3);
    QCOMPARE(m_box->SelLength(), 0);
    m_box->setSelLength(2);
    QCOMPARE(m_box->SelStart(), 3);
    QCOMPARE(m_box->SelLength(), 2);
    QCOMPARE(m_box->selectedText(), QStringLiteral("23"));
    // SelLength is clamped to the characters after SelStart: 9 - 3 = 6.
    m_box->setSelLength(50); // up to the end
    QCOMPARE(m_box->SelLength(), 6);
    m_box->setSelStart(50);
    // SelStart is clamped to the text length of 9, and moving it clears the selection.
    QCOMPARE(m_box->SelStart(), 9);
    QCOMPARE(m_box->SelLength(), 0);
}

void tst_MaskEdBox::unmaskedTypingStopsAtMaxLength()
{
    m_box->setMaxLength(3);
    focusBox();
    // With no mask, typing stops at maxLength 3: d beeps and is dropped.
    QTest::keyClicks(m_box, "abcd");
    QCOMPARE(m_box->Text(), QStringLiteral("abc"));

    // The program's longer text stays whole; the user may shorten it but not lengthen it.
    m_box->setBoxText("123456");
    m_box->setSelStart(6);
    // At six characters, over the limit of 3, the 7 is refused. After Backspace the text has five
    // characters, still over 3, so the next 7 is refused too.
    QTest::keyClick(m_box, Qt::Key_7);
    QCOMPARE(m_box->Text(), QStringLiteral("123456"));
    QTest::keyClick(m_box, Qt::Key_Backspace);
    QTest::keyClick(m_box, Qt::Key_7);
    QCOMPARE(m_box->Text(), QStringLiteral("12345"));

    // A paste that would go past the limit is refused whole, with a beep; one that fits goes in.
    QCOMPARE(platform::Beep::count(), 3); // "d" and both "7"s held back, none silently
    m_box->setBoxText("a");
    m_box->setSelStart(1);
    QApplication::clipboard()->setText(QStringLiteral("xyz"));
    // Pasting xyz would make 4 characters, one past 3, so nothing goes in and the caret stays at
    // 1.
    QTest::keyClick(m_box, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(m_box->Text(), QStringLiteral("a"));
    QCOMPARE(m_box->SelStart(), 1);
    QCOMPARE(platform::Beep::count(), 4);
    QApplication::clipboard()->setText(QStringLiteral("xy"));
    // xy makes exactly 3 characters, so it goes in and the caret moves after it.
    QTest::keyClick(m_box, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(m_box->Text(), QStringLiteral("axy"));
    QCOMPARE(m_box->SelStart(), 3);
    QCOMPARE(platform::Beep::count(), 4);
}

void tst_MaskEdBox::keyPressHandlerRunsFirst()
{
    m_box->setMask(">AA999999a");
    QList<int> seen;
    // The handler sees each key before the mask does: 1 becomes 2, and x and Return are dropped,
    // so "ab1x3" shows AB23. The x would have been refused at a digit place, yet no beep sounds,
    // because a dropped key never reaches the mask.
    platform::ControlEvents::onKeyPress(m_box, [&](int &key) {
        seen << key;
        if (key == 'x' || key == 13)
            key = 0;
        else if (key == '1')
            key = '2';
    });
    focusBox();
    m_box->setSelStart(0);
    QTest::keyClicks(m_box, "ab1x3");
    QTest::keyClick(m_box, Qt::Key_Return);
    QCOMPARE(m_box->Text(), QStringLiteral("AB23_____"));
    QCOMPARE(seen, (QList<int>{'a', 'b', '1', 'x', '3', 13}));
    QCOMPARE(platform::Beep::count(), 0); // a dropped key is not refused by the mask
}

// The amount box's filter rewrites the text and the caret from its KeyPress handler.
void tst_MaskEdBox::keyPressHandlerCanRewriteUnmaskedBox()
{
    m_box->setMaxLength(64);
    m_box->setBoxText("____.__-");
    // A dot typed at place 0 rewrites the text to "0." with the caret at 2, then drops the key so
    // that the box adds nothing of its own.
    platform::ControlEvents::onKeyPress(m_box, [this](int &key) {
        if (key == '.' && m_box->SelStart() == 0) {
            m_box->setBoxText("0.");
            m_box->setSelStart(2);
            key = 0;
        }
    });
    focusBox();
    m_box->setSelStart(0);
    m_box->setSelLength(int(m_box->Text().length()));
    QSignalSpy changes(m_box, &MaskEdBox::Change);
    QTest::keyClicks(m_box, ".5");
    QCOMPARE(m_box->Text(), QStringLiteral("0.5"));
    QCOMPARE(m_box->SelStart(), 3);
    // The dot over the full selection gives "0.", and the 5 then appends, making one Change per
    // key with the caret at 3.
    QCOMPARE(changes.count(), 2);
}

void tst_MaskEdBox::pasteAndCutKeepTheMask()
{
    m_box->setMask("##/##/####");
    focusBox();
    m_box->setSelStart(0);
    // A text with a character the mask refuses is refused whole.
    QApplication::clipboard()->setText(QStringLiteral("15-06-2010"));
    // The dashes do not match the slash literals, so the paste is refused whole with one beep and
    // the box keeps its prompts.
    QTest::keyClick(m_box, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(m_box->Text(), QStringLiteral("__/__/____"));
    QCOMPARE(platform::Beep::count(), 1);
    QApplication::clipboard()->setText(QStringLiteral("15/06/2010"));
    QTest::keyClick(m_box, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(m_box->Text(), QStringLiteral("15/06/2010"));
    QCOMPARE(platform::Beep::count(), 1);

    m_box->setSelStart(3);
    m_box->setSelLength(2);
    // Cutting 2 characters from 3 empties those places to prompts and puts the characters on the
    // clipboard.
    QTest::keyClick(m_box, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(m_box->Text(), QStringLiteral("15/__/2010"));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("06"));

    QApplication::clipboard()->setText(QStringLiteral("ab"));
    // Letters for digit places are refused with the second beep.
    QTest::keyClick(m_box, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(m_box->Text(), QStringLiteral("15/__/2010"));
    QCOMPARE(platform::Beep::count(), 2);

    // A plain write past the box's own editing is held to the mask as well.
    m_box->QLineEdit::setText(QStringLiteral("01022003"));
    QCOMPARE(m_box->Text(), QStringLiteral("01/02/2003"));
}

namespace {
// A point in the box: its middle, or near its right edge, past the shown text.
QPoint pointIn(const QWidget *box, const QString &where)
{
    // The point lies 4 pixels in from the right edge, at half the height.
    if (where == QLatin1String("right"))
        return {box->width() - 4, box->height() / 2};
    return box->rect().center();
}
} // namespace

void tst_MaskEdBox::mouseEntryActsAsTab_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");

    // clang-format off
    QTest::newRow("short date, middle") << "99/99/99" << "06/04/23" << "middle" << "060423" << "06/04/23";
    // Clicked right of the text, 01022015 still replaces all of 15/06/2010 instead of starting at
    // the end.
    QTest::newRow("date, right of the text") << "##/##/####" << "15/06/2010" << "right" << "01022015" << "01/02/2015";
    QTest::newRow("empty reference, right of the prompts") << ">AA999999a" << "" << "right" << "ab123456c" << "AB123456C";
    QTest::newRow("empty number, right of the prompts") << "##########" << "" << "right" << "123" << "123_______";
    QTest::newRow("no mask, middle") << "" << "____.__-" << "middle" << "12.5" << "12.5";
    // clang-format on
}

// A click that enters the box leaves the selection that entering by Tab gives, made here by the
// box's focus handler as the windows make it, so that what is typed replaces the text.
void tst_MaskEdBox::mouseEntryActsAsTab()
{
    QFETCH(QString, mask);
    QFETCH(QString, text);
    QFETCH(QString, where);
    m_box->setMask(mask);
    m_box->setBoxText(text);
    // Sixteen W widths leaves room to the right of a ten-character text, so the right-hand point
    // falls past the text.
    m_box->setFixedWidth(m_box->fontMetrics().horizontalAdvance(QStringLiteral("W")) * 16);
    int entries = 0;
    platform::ControlEvents::onGotFocus(m_box, [&] {
        ++entries;
        m_box->setSelStart(0);
        m_box->setSelLength(int(m_box->Text().size()));
    });
    m_other->setFocus();
    QTRY_VERIFY(m_other->hasFocus());

    QTest::mouseClick(m_box, Qt::LeftButton, {}, pointIn(m_box, where));
    QTRY_VERIFY(m_box->hasFocus());
    // entries stays at 1, so the handler ran once and the mouse press did not undo the selection
    // it made.
    QCOMPARE(entries, 1);
    QCOMPARE(m_box->SelStart(), 0);
    QCOMPARE(m_box->SelLength(), int(m_box->Text().size()));
    QFETCH(QString, typed);
    QTest::keyClicks(m_box, typed);
    QTEST(m_box->Text(), "shown");
    QCOMPARE(platform::Beep::count(), 0);
}

void tst_MaskEdBox::clickInTheFocusedBox_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("text");
    // Each row clicks a box that already has the focus from Tab, then checks where typing lands.
    QTest::addColumn<int>("clickedAt"); // the caret position clicked, -1 for right of the text
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("beeps");

    // clang-format off
    QTest::newRow("empty: the first position") << "##########" << "" << -1 << "123" << "123_______" << 0;
    // Even when clicked at position 5, an empty box starts typing at place 0.
    QTest::newRow("empty: clicked mid-way") << ">AA999999a" << "" << 5 << "ab1" << "AB1______" << 0;
    // With 12 already typed, a click past it puts the caret where typing carries on, after the
    // slash.
    QTest::newRow("begun: where typing carries on") << "##/##/####" << "12" << -1 << "06" << "12/06/____" << 0;
    // Within the typed text the caret goes where clicked, so the 7 overwrites the 0 at 3.
    QTest::newRow("within the typed text: where clicked") << "##/##/####" << "15/06/2010" << 3 << "7" << "15/76/2010" << 0;
    // In a full box clicked at the end there is no place for the 1, so it beeps.
    QTest::newRow("full: a key beeps") << "##/##/####" << "15/06/2010" << -1 << "1" << "15/06/2010" << 1;
    // clang-format on
}

void tst_MaskEdBox::clickInTheFocusedBox()
{
    QFETCH(QString, mask);
    QFETCH(QString, text);
    QFETCH(int, clickedAt);
    QFETCH(QString, typed);
    m_box->setMask(mask);
    m_box->setBoxText(text);
    focusBox(Qt::TabFocusReason);

    QPoint at = pointIn(m_box, QStringLiteral("right"));
    if (clickedAt >= 0) {
        // The caret is placed first, and its rectangle from the input method query gives the pixel
        // point for that position whatever the font.
        m_box->setCursorPosition(clickedAt);
        at = m_box->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    }
    QTest::mouseClick(m_box, Qt::LeftButton, {}, at);
    // A click inside the focused box must clear the full selection that Tab entry may leave.
    QCOMPARE(m_box->SelLength(), 0);
    QTest::keyClicks(m_box, typed);
    QTEST(m_box->Text(), "shown");
    QTEST(platform::Beep::count(), "beeps");
}

QTEST_MAIN(tst_MaskEdBox)
#include "tst_MaskEdBox.moc"

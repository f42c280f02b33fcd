/*
 * Checks MaskedText, which holds text against an input mask. Each test builds one with setMask and
 * then lay, drives type, backspace, deleteForward, erase, setPromptChar or endOfTyping, and
 * compares displayed() with typed(). displayed() shows the literals, with '_' in empty places;
 * typed() returns only the filled places. In these tables, '#' and '9' places take digits, 'A' and
 * 'a' places take letters, '>' and '<' change case and take no place, and other mask characters
 * are literals. Carets are indices into the displayed string, and carets or selections out of
 * range are clamped rather than refused.
 */
#include "platform/MaskedText.h"

#include <QTest>
#include <climits>

using platform::MaskedText;

namespace {

// The mask is set first so that the text is laid against it.
MaskedText laid(const QString &mask, const QString &text)
{
    MaskedText content;
    content.setMask(mask);
    content.lay(text);
    return content;
}

} // namespace

class tst_MaskedText : public QObject
{
    Q_OBJECT
private slots:
    void layingText_data();
    void layingText();
    void typingFromTheStart_data();
    void typingFromTheStart();
    void typingOverASelection();
    void emptyingPositions_data();
    void emptyingPositions();
    void promptCharacter();
    void endOfTyping_data();
    void endOfTyping();
};

void tst_MaskedText::layingText_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("displayed");
    QTest::addColumn<QString>("typed");

    // clang-format off
    QTest::newRow("reference in capitals") << ">AA999999a" << "ab123456c" << "AB123456C" << "AB123456C";
    // A prompt in the text counts as an empty place: it shows as '_' but typed() drops it.
    QTest::newRow("reference with empty ninth") << ">AA999999a" << "AB123456_" << "AB123456_" << "AB123456";
    QTest::newRow("nine prompts empty") << ">AA999999a" << "_________" << "_________" << "";
    QTest::newRow("empty text empties") << ">AA999999a" << "" << "_________" << "";
    // A character that fits no place still uses that place up and leaves it empty: 'C' empties the
    // third place, and '2' goes on into the fourth.
    QTest::newRow("letter in digit place") << ">AA999999a" << "ABC23456" << "AB_23456_" << "AB23456";
    QTest::newRow("date with slashes") << "##/##/####" << "15/06/2010" << "15/06/2010" << "15062010";
    // Literals come from the mask itself, so the digits alone lay out to the full date.
    QTest::newRow("date without slashes") << "##/##/####" << "15062010" << "15/06/2010" << "15062010";
    QTest::newRow("cleared date") << "##/##/####" << "__/__/____" << "__/__/____" << "";
    // The 'a' empties the second place, and the '/' in the text then meets the mask's own slash.
    QTest::newRow("misfit leaves one empty") << "##/##/####" << "1a/06/2010" << "1_/06/2010" << "1062010";
    QTest::newRow("short number") << "##########" << "42" << "42________" << "42";
    QTest::newRow("leading zeros kept") << "##########" << "0000000042" << "0000000042" << "0000000042";
    // Text past the last place is dropped, so '23' has nowhere to go.
    QTest::newRow("four-digit year cut") << "99/99/99" << "06/04/2023" << "06/04/20" << "060420";
    QTest::newRow("small letters") << "<aa" << "AB" << "ab" << "ab";
    // Parentheses and the blank are literals as well, so they appear in displayed() but not in
    // typed().
    QTest::newRow("other literals") << "(###) ###" << "(012) 345" << "(012) 345" << "012345";
    // clang-format on
}

void tst_MaskedText::layingText()
{
    QFETCH(QString, mask);
    QFETCH(QString, text);
    const MaskedText content = laid(mask, text);
    QTEST(content.displayed(), "displayed");
    QTEST(content.typed(), "typed");
}

void tst_MaskedText::typingFromTheStart_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("displayed");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("refused");

    // clang-format off
    QTest::newRow("eight of nine") << ">AA999999a" << "ab123456" << "AB123456_" << 8 << 0;
    // 'c' is refused at the third place, so '1' fills that place and the caret stops at 3.
    QTest::newRow("letter refused in digit place") << ">AA999999a" << "abc1" << "AB1______" << 3 << 1;
    QTest::newRow("full reference") << ">AA999999a" << "ab123456z" << "AB123456Z" << 9 << 0;
    QTest::newRow("slashes skipped") << "##/##/####" << "15062010" << "15/06/2010" << 10 << 0;
    QTest::newRow("slashes typed") << "##/##/####" << "15/06/2010" << "15/06/2010" << 10 << 0;
    // '-' is refused where '/' stands, while '06' still fills the month; the caret ends at 6, past
    // the second slash.
    QTest::newRow("wrong separator refused") << "##/##/####" << "15-06" << "15/06/____" << 6 << 1;
    QTest::newRow("no room left") << "##" << "123" << "12" << 2 << 1;
    // A blank is refused in a '#' place, so '1' lands in the first place.
    QTest::newRow("blank refused") << "##########" << " 1" << "1_________" << 1 << 1;
    QTest::newRow("id with leading zeros") << "##########" << "0000000042" << "0000000042" << 10 << 0;
    QTest::newRow("short year date") << "99/99/99" << "060423" << "06/04/23" << 8 << 0;
    // clang-format on
}

void tst_MaskedText::typingFromTheStart()
{
    QFETCH(QString, mask);
    QFETCH(QString, keys);
    // Starts from an empty box. Each accepted key moves the caret to the index that type()
    // returns, and each refused key leaves the caret and is counted. The last argument is the
    // selection length, here always 0.
    MaskedText content = laid(mask, QString());
    int caret = 0;
    int refused = 0;
    for (const QChar c : keys) {
        if (const auto next = content.type(c, caret, 0))
            caret = *next;
        else
            ++refused;
    }
    QTEST(content.displayed(), "displayed");
    QTEST(caret, "caret");
    QTEST(refused, "refused");
}

void tst_MaskedText::typingOverASelection()
{
    MaskedText content = laid("##/##/####", "15/06/2010");

    // A refused key leaves the selected characters alone.
    QCOMPARE(content.type(u'x', 0, 10), std::nullopt);
    QCOMPARE(content.displayed(), QStringLiteral("15/06/2010"));

    // An accepted key first empties the whole selection and then fills place 0, so the caret
    // returned is 1.
    QCOMPARE(content.type(u'3', 0, 10), std::optional(1));
    QCOMPARE(content.displayed(), QStringLiteral("3_/__/____"));

    // A selection that starts on a literal: the key lands in the next place.
    content.lay("15/06/2010");
    QCOMPARE(content.type(u'7', 2, 3), std::optional(4));
    QCOMPARE(content.displayed(), QStringLiteral("15/7_/2010"));

    // A selection said to run far past the end stops at the end.
    content.lay("15/06/2010");
    // INT_MAX is clamped to the end, so places 3 onward are emptied and '8' fills place 3.
    QCOMPARE(content.type(u'8', 3, INT_MAX), std::optional(4));
    QCOMPARE(content.displayed(), QStringLiteral("15/8_/____"));
}

void tst_MaskedText::emptyingPositions_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("displayed");
    QTest::addColumn<int>("caretAfter");

    // clang-format off
    QTest::newRow("backspace over a literal") << "backspace" << 3 << "1_/06/2010" << 1;
    QTest::newRow("backspace at the end") << "backspace" << 10 << "15/06/201_" << 9;
    QTest::newRow("backspace at the start") << "backspace" << 0 << "15/06/2010" << 0;
    // INT_MIN is clamped to 0, where there is nothing to empty; INT_MAX in the next row acts like
    // 10.
    QTest::newRow("backspace far before the start") << "backspace" << INT_MIN << "15/06/2010" << 0;
    QTest::newRow("backspace far past the end") << "backspace" << INT_MAX << "15/06/201_" << 9;
    // Delete at a literal steps over it, empties place 3 and leaves the caret after it, at 4.
    QTest::newRow("delete at a literal") << "delete" << 2 << "15/_6/2010" << 4;
    // After emptying place 1, the caret also steps over the slash that follows, to 3.
    QTest::newRow("delete steps past a literal") << "delete" << 1 << "1_/06/2010" << 3;
    // At the end there is nothing to delete, and the caret stays where it is.
    QTest::newRow("delete at the end") << "delete" << 10 << "15/06/2010" << 10;
    // erase(1, 7) empties places 1 up to but not including 7 and keeps the slashes. caretAfter
    // stays at the starting 0 because erase's result is not read.
    QTest::newRow("erase a range") << "erase 1-7" << 0 << "1_/__/_010" << 0;
    // clang-format on
}

void tst_MaskedText::emptyingPositions()
{
    QFETCH(QString, operation);
    QFETCH(int, caret);
    MaskedText content = laid("##/##/####", "15/06/2010");
    int after = caret;
    if (operation == QLatin1String("backspace"))
        after = content.backspace(caret);
    else if (operation == QLatin1String("delete"))
        after = content.deleteForward(caret);
    else
        content.erase(1, 7);
    QTEST(content.displayed(), "displayed");
    QTEST(after, "caretAfter");
}

void tst_MaskedText::promptCharacter()
{
    MaskedText content = laid("##/##", "1");
    // Changing the prompt redraws the empty places with the new character at once.
    content.setPromptChar(u'*');
    QCOMPARE(content.displayed(), QStringLiteral("1*/**"));
    // The new prompt now stands for an empty position when text is laid in.
    content.lay("*2/3*");
    QCOMPARE(content.displayed(), QStringLiteral("*2/3*"));
    QCOMPARE(content.typed(), QStringLiteral("23"));
}

void tst_MaskedText::endOfTyping_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("end");

    // clang-format off
    QTest::newRow("empty date") << "##/##/####" << "" << 0;
    // The end goes past a literal that follows the last filled place.
    QTest::newRow("day typed: past the slash") << "##/##/####" << "15" << 3;
    // Empty places before the last filled one do not pull the end back.
    QTest::newRow("a gap before the year") << "##/##/####" << "__/__/2010" << 10;
    QTest::newRow("full") << "##/##/####" << "15/06/2010" << 10;
    QTest::newRow("reference begun") << ">AA999999a" << "AB" << 2;
    // A leading literal counts even with nothing typed, so the end starts at 1.
    QTest::newRow("leading literal") << "(###)" << "" << 1;
    // clang-format on
}

void tst_MaskedText::endOfTyping()
{
    QFETCH(QString, mask);
    QFETCH(QString, text);
    QTEST(laid(mask, text).endOfTyping(), "end");
}

QTEST_GUILESS_MAIN(tst_MaskedText)
#include "tst_MaskedText.moc"

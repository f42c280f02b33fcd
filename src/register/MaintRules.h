#pragma once

#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>

// The entry window's field rules that need no widget.
namespace MaintRules {

// Key codes as the key handlers see them.
constexpr int KeyBackspace = 8;
constexpr int KeyTab = 9;
constexpr int KeyEnter = 13;

// The digits and Backspace pass; every other key becomes 0.
int NumeralsOnly(int key);

// What the amount key filter decided for one key.
struct AmountKey
{
    int key = 0;                    // the key to deliver, 0 to drop it
    std::optional<QString> newText; // replaces the box's whole text
    std::optional<int> newSelStart; // the caret afterwards
    bool beep = false;
};

// The amount box's key filter over its text, caret and selection. The typed key replaces the
// selection, so only the characters outside it count.
AmountKey ValidValuesOnly(const QString &text, int selStart, int selLength, int key);

// The test made when the amount box is left: blanks around, one leading sign, whole digits
// (optionally grouped in threes by ","), a point and decimals.
bool IsAmountNumber(const QString &text);

// The amount to store, in ten-thousandths: the leading number of the text, read past ","
// digit grouping when the text is a grouped number, so that "1,234.50" is 1234.5. Nothing when
// the number is beyond what an amount holds (+-922337203685477.5807).
std::optional<std::int64_t> AmountTenThousandths(const QString &text);

// The age on the day given, from a date-of-birth box's text; nothing when the text is no
// complete day-first date.
std::optional<int> Age(const QString &dobText, const QDate &today);

// The age as the window shows it ("07", "-06"), or the empty text.
QString AgeText(const QString &dobText, const QDate &today);

} // namespace MaintRules

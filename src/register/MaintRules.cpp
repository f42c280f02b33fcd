/*
 * Field rules for the entry window that need no widget. There are key filters for the
 * member-number and amount boxes, the test made on leaving the amount box, the conversion of
 * amount text to ten-thousandths for storage, and the age worked out from a date of birth. Each
 * rule takes plain values and returns a decision that the window then applies to its controls.
 */
#include "register/MaintRules.h"

#include "data/Formats.h"
#include "data/QELModules.h"

#include <QRegularExpression>

namespace MaintRules {

int NumeralsOnly(int key)
{
    // Key codes are character codes, so the digits pass as '0' to '9', along with code 8 for
    // Backspace.
    if ((key >= '0' && key <= '9') || key == KeyBackspace)
        return key;
    return 0;
}

AmountKey ValidValuesOnly(const QString &text, int selStart, int selLength, int key)
{
    // Only the text outside the selection counts. With "12.34" and "34" selected, rest is "12.",
    // so a digit is allowed.
    QString rest = text;
    if (selLength > 0)
        rest.remove(selStart, selLength);
    const qsizetype point = rest.indexOf(QLatin1Char('.'));
    const bool hasMinus = rest.contains(QLatin1Char('-'));

    AmountKey result;
    result.key = key;
    // A key that is dropped always beeps: a key lost without a sound is a figure the user
    // believes typed.
    if (key >= '0' && key <= '9') {
        // Two decimals close the box to digits wherever the caret is.
        if (point >= 0 && rest.size() - point - 1 >= 2) {
            result.key = 0;
            result.beep = true;
        }
    } else if (key == '.') {
        if (point >= 0) {
            result.key = 0;
            result.beep = true;
        } else if (selStart == 0) {
            result.key = 0;
            result.newText = QStringLiteral("0.");
            result.newSelStart = 2;
        }
    } else if (key == '-') {
        // A second minus is refused wherever it would go. Where a minus stands is checked only by
        // IsAmountNumber when the box is left.
        if (hasMinus) {
            result.key = 0;
            result.beep = true;
        }
    } else if (key == ',' || key == KeyBackspace) {
        // let through
    } else {
        result.key = 0;
        result.beep = true;
    }
    return result;
}

namespace {
const QRegularExpression &amountForm()
{
    // Each part is optional, and groups need one to three leading digits. So " -1,234.5 " matches,
    // but "1234,567" and "1,23" do not.
    static const QRegularExpression form(
        QStringLiteral("^ *[+-]?([0-9]+|[0-9]{1,3}(,[0-9]{3})+)?(\\.[0-9]*)? *$"));
    return form;
}
} // namespace

bool IsAmountNumber(const QString &text)
{
    if (!amountForm().match(text).hasMatch())
        return false;
    // The pattern also matches "", "-" and "." alone, and requiring a digit rejects them.
    for (const QChar c : text) {
        if (c.isDigit())
            return true;
    }
    return false;
}

std::optional<std::int64_t> AmountTenThousandths(const QString &text)
{
    QString plain = text;
    // Commas are removed only from a text that passes the amount test. Any other text goes to
    // leadingNumber as it stands.
    if (IsAmountNumber(text))
        plain.remove(QLatin1Char(','));
    const LeadingNumber number = leadingNumber(plain);
    // An out-of-range amount gives nothing, which the save treats as a refusal.
    if (!number.fitsTenThousandths())
        return std::nullopt;
    return number.toTenThousandths();
}

std::optional<int> Age(const QString &dobText, const QDate &today)
{
    const QDate dob = parseDayFirstDate(dobText);
    // Both the day-first parse and CheckDate must accept the text, and a partly typed mask gives
    // nothing.
    if (!dob.isValid() || CheckDate(dobText) != QLatin1String("OK") || !today.isValid())
        return std::nullopt;
    // For a birth date of 15/06/2000: on 14/06/2007 the age is 7 - 1 = 6, and on 15/06/2007 it is
    // 7.
    int age = today.year() - dob.year();
    // Comparing day and month alone counts a 29 February birthday as reached on 1 March in
    // other years.
    if (today.month() < dob.month() || (today.month() == dob.month() && today.day() < dob.day()))
        --age;
    return age;
}

QString AgeText(const QString &dobText, const QDate &today)
{
    const std::optional<int> age = Age(dobText, today);
    return age ? formatZeroHash(*age) : QString();
}

} // namespace MaintRules

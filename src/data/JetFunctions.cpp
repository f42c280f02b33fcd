#include "data/JetFunctions.h"

#include "data/Formats.h"
#include "data/StoredForm.h"
#include "data/Value.h"

#include <cstring>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <string_view>
#include <type_traits>

namespace JetFunctions {

namespace {

QString textOf(sqlite3_value *value)
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return QString::fromUtf8(bytes, sqlite3_value_bytes(value));
}

int digits(const unsigned char *text, int at, int count)
{
    int value = 0;
    for (int i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// How much of a text already in the stored form ("yyyy-mm-dd", or with " hh:mm:ss" after a time
// that is not midnight) is its own result: the whole, 10 when only " 00:00:00" is to go, or 0
// when it is no such text. Most stored dates are, and this is read for every row compared.
int storedFormLength(const unsigned char *text, int size)
{
    if ((size != 10 && size != 19) || text[4] != '-' || text[7] != '-')
        return 0;
    const int year = digits(text, 0, 4);
    // A year that is no digits reads as -1, which QDate takes for 1 BC.
    if (year < 1 || !QDate(year, digits(text, 5, 2), digits(text, 8, 2)).isValid())
        return 0;
    if (size == 10)
        return 10;
    const int hour = digits(text, 11, 2);
    const int minute = digits(text, 14, 2);
    const int second = digits(text, 17, 2);
    if (text[10] != ' ' || text[13] != ':' || text[16] != ':' || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59)
        return 0;
    return hour == 0 && minute == 0 && second == 0 ? 10 : 19;
}

void date(sqlite3_context *context, int, sqlite3_value **arguments)
{
    if (sqlite3_value_type(arguments[0]) != SQLITE_TEXT) {
        sqlite3_result_null(context);
        return;
    }
    const unsigned char *text = sqlite3_value_text(arguments[0]);
    if (const int length = storedFormLength(text, sqlite3_value_bytes(arguments[0]))) {
        sqlite3_result_text(context, reinterpret_cast<const char *>(text), length, SQLITE_TRANSIENT);
        return;
    }
    const QDateTime when = Value::text(textOf(arguments[0])).toDateTime();
    if (!when.isValid()) {
        sqlite3_result_null(context);
        return;
    }
    const QByteArray stored = StoredForm::dateText(when).toUtf8();
    sqlite3_result_text(context, stored.constData(), int(stored.size()), SQLITE_TRANSIENT);
}

// Whether qel_date reads a point in time in the value, without making its text: 1 or 0.
void isDate(sqlite3_context *context, int, sqlite3_value **arguments)
{
    sqlite3_value *value = arguments[0];
    bool date = false;
    if (sqlite3_value_type(value) == SQLITE_TEXT) {
        date = storedFormLength(sqlite3_value_text(value), sqlite3_value_bytes(value)) > 0 ||
               Value::text(textOf(value)).toDateTime().isValid();
    }
    sqlite3_result_int(context, date ? 1 : 0);
}

std::string_view bytesOf(sqlite3_value *value)
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return std::string_view(bytes ? bytes : "", size_t(sqlite3_value_bytes(value)));
}

// An error that ends the statement, so that no made-up number takes the value's place.
void refuse(sqlite3_context *context, sqlite3_value *value, const char *what)
{
    QString shown;
    if (sqlite3_value_type(value) == SQLITE_FLOAT)
        shown = QString::number(sqlite3_value_double(value), 'g', 17);
    else if (sqlite3_value_type(value) == SQLITE_BLOB)
        shown = QStringLiteral("(binary data)");
    else
        shown = QLatin1Char('"') + textOf(value) + QLatin1Char('"');
    const QByteArray message = QStringLiteral("The value %1 %2").arg(shown, QLatin1String(what)).toUtf8();
    sqlite3_result_error(context, message.constData(), int(message.size()));
}

constexpr const char *kTooLarge = "has more than 19 digits before the point, too many to be read exactly";

void number(sqlite3_context *context, int, sqlite3_value **arguments)
{
    sqlite3_value *value = arguments[0];
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        sqlite3_result_value(context, value);
        return;
    case SQLITE_TEXT: {
        // Every digit counts, as in qel_sum: "0.00004" is more than 0.
        const std::optional<ExactAmount> read = ExactAmount::fromText(bytesOf(value));
        if (!read)
            break;
        if (read->isBeyond())
            refuse(context, value, kTooLarge);
        else if (const std::optional<std::int64_t> whole = read->toWhole())
            sqlite3_result_int64(context, *whole);
        else
            sqlite3_result_double(context, read->toDouble());
        return;
    }
    default:
        break;
    }
    sqlite3_result_null(context);
}

// Sum's running state, in the memory that SQLite gives each group: zeroed at first, and aligned
// only for 8 bytes, so the total is copied in and out.
struct SumState
{
    bool started;
    bool allWhole; // every value an integer, so the sum is one too, as SQLite's own sum gives
    unsigned char total[sizeof(ExactAmount)];

    ExactAmount amount() const
    {
        ExactAmount a;
        std::memcpy(static_cast<void *>(&a), total, sizeof a);
        return a;
    }
    void setAmount(const ExactAmount &a) { std::memcpy(total, static_cast<const void *>(&a), sizeof a); }
};
static_assert(std::is_trivially_copyable_v<ExactAmount>);

// Each value as the decimal it stands for, added exactly: SQLite adds binary numbers, and the
// error of a long sum (22.156 and -0.001 make 22.154999999999998) can lie either side of half a
// penny. A text is read by its own digits, never through SQLite's binary reading of it.
void sumStep(sqlite3_context *context, int, sqlite3_value **arguments)
{
    sqlite3_value *value = arguments[0];
    ExactAmount addend;
    bool whole = false;
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
        return;
    case SQLITE_INTEGER:
        addend = ExactAmount::fromWhole(sqlite3_value_int64(value));
        whole = true;
        break;
    case SQLITE_FLOAT:
        addend = ExactAmount::fromDouble(sqlite3_value_double(value));
        break;
    case SQLITE_TEXT: {
        const std::optional<ExactAmount> read = ExactAmount::fromText(bytesOf(value));
        if (!read) {
            refuse(context, value, "is no number, so it cannot be added up");
            return;
        }
        addend = *read;
        whole = read->toWhole().has_value();
        break;
    }
    default:
        refuse(context, value, "is no number, so it cannot be added up");
        return;
    }
    if (addend.isBeyond()) {
        refuse(context, value, kTooLarge);
        return;
    }
    auto *state = static_cast<SumState *>(sqlite3_aggregate_context(context, sizeof(SumState)));
    if (!state) {
        sqlite3_result_error_nomem(context);
        return;
    }
    if (!state->started) {
        state->started = true;
        state->allWhole = true;
        state->setAmount(ExactAmount());
    }
    state->allWhole = state->allWhole && whole;
    state->setAmount(state->amount() + addend);
}

void sumFinal(sqlite3_context *context)
{
    auto *state = static_cast<SumState *>(sqlite3_aggregate_context(context, 0));
    if (!state || !state->started) {
        sqlite3_result_null(context);
        return;
    }
    const ExactAmount total = state->amount();
    if (total.isBeyond()) {
        const char message[] = "The sum has more than 19 digits before the point, too many to be worked out "
                               "exactly";
        sqlite3_result_error(context, message, int(sizeof message - 1));
        return;
    }
    if (state->allWhole) {
        if (const std::optional<std::int64_t> whole = total.toWhole()) {
            sqlite3_result_int64(context, *whole);
            return;
        }
    }
    // A binary number where one holds the total exactly, as nearly always; otherwise its digits
    // as a text, which the program reads back as that amount.
    const double binary = total.toDouble();
    if (ExactAmount::fromDouble(binary) == total) {
        sqlite3_result_double(context, binary);
        return;
    }
    const QByteArray digits = total.toText().toUtf8();
    sqlite3_result_text(context, digits.constData(), int(digits.size()), SQLITE_TRANSIENT);
}

int addFunctions(sqlite3 *db, char **, const sqlite3_api_routines *)
{
    // Not deterministic: a two-digit year is read by the clock's year.
    constexpr int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS;
    for (const auto &[name, function] :
         {std::pair{"qel_date", &date}, std::pair{"qel_isdate", &isDate}, std::pair{"qel_number", &number}}) {
        const int rc =
            sqlite3_create_function_v2(db, name, 1, flags, nullptr, function, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            return rc;
    }
    return sqlite3_create_function_v2(db, "qel_sum", 1, flags, nullptr, nullptr, &sumStep, &sumFinal,
                                      nullptr);
}

} // namespace

void install()
{
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_auto_extension(reinterpret_cast<void (*)()>(&addFunctions)); });
}

} // namespace JetFunctions

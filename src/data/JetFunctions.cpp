#include "data/JetFunctions.h"

#include "data/Formats.h"
#include "data/StoredForm.h"
#include "data/Value.h"

#include <mutex>
#include <sqlite3.h>

namespace JetFunctions {

namespace {

QString textOf(sqlite3_value *value)
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return QString::fromUtf8(bytes, sqlite3_value_bytes(value));
}

void date(sqlite3_context *context, int, sqlite3_value **arguments)
{
    if (sqlite3_value_type(arguments[0]) != SQLITE_TEXT) {
        sqlite3_result_null(context);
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

void number(sqlite3_context *context, int, sqlite3_value **arguments)
{
    switch (sqlite3_value_type(arguments[0])) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        sqlite3_result_value(context, arguments[0]);
        return;
    case SQLITE_TEXT: {
        std::int64_t tenThousandths = 0;
        if (!readNumberText(textOf(arguments[0]), &tenThousandths))
            break;
        if (tenThousandths % 10000 == 0)
            sqlite3_result_int64(context, tenThousandths / 10000);
        else
            sqlite3_result_double(context, double(tenThousandths) / 10000);
        return;
    }
    default:
        break;
    }
    sqlite3_result_null(context);
}

int addFunctions(sqlite3 *db, char **, const sqlite3_api_routines *)
{
    // Not deterministic: a two-digit year is read by the clock's year.
    constexpr int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS;
    for (const auto &[name, function] : {std::pair{"qel_date", &date}, std::pair{"qel_number", &number}}) {
        const int rc =
            sqlite3_create_function_v2(db, name, 1, flags, nullptr, function, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

} // namespace

void install()
{
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_auto_extension(reinterpret_cast<void (*)()>(&addFunctions)); });
}

} // namespace JetFunctions

// Stands in for qel-access-reader in the benchmarks: no Access file holds 100,000 generated rows,
// and none can be made here, so this serves the tables of an SQLite file as the reader serves an
// Access file's, in the same frames (see src/data/accessreader/AccessWire.h). The program then
// copies and indexes them with its own code, over the same pipe, as it would a file's.
//
//   qel_bench_access_server <file>      serves <file>.sqlite; <file> itself is not read

#include "data/accessreader/AccessSender.h"

#include <cmath>
#include <string>
#include <strings.h>
#include <vector>

#include <sqlite3.h>

namespace {

using namespace AccessWire;

// Maps an SQLite declared type to a column kind by a case-insensitive prefix, checked in this
// order: "INTEGER" gives Integer, "DATETIME" gives DateTime and "BOOLEAN" gives Boolean. A type
// matching no prefix, or none declared (null), gives Text.
Column kindOf(const char *declared)
{
    const std::string t = declared ? declared : "";
    const auto is = [&](const char *word) {
        return strncasecmp(t.c_str(), word, std::char_traits<char>::length(word)) == 0;
    };
    if (is("INT"))
        return Column::Integer;
    if (is("CURRENCY") || is("MONEY"))
        return Column::Currency;
    if (is("DOUBLE") || is("REAL") || is("FLOAT"))
        return Column::Double;
    if (is("DATE"))
        return Column::DateTime;
    if (is("BOOL") || is("BIT"))
        return Column::Boolean;
    return Column::Text;
}

// Writes one table: the column header first, then every row with each value tagged.
void sendTable(sqlite3 *db, const std::string &name)
{
    TableSender sender;
    std::string &out = sender.out();
    sqlite3_stmt *info = nullptr;
    sqlite3_prepare_v2(db, "SELECT name, type FROM pragma_table_info(?)", -1, &info, nullptr);
    sqlite3_bind_text(info, 1, name.data(), int(name.size()), SQLITE_STATIC);
    std::vector<Column> kinds;
    std::string columns;
    while (sqlite3_step(info) == SQLITE_ROW) {
        kinds.push_back(kindOf(reinterpret_cast<const char *>(sqlite3_column_text(info, 1))));
        putText(columns, reinterpret_cast<const char *>(sqlite3_column_text(info, 0)));
        columns.push_back(char(kinds.back()));
        columns.push_back(char(4));
    }
    sqlite3_finalize(info);
    // The count goes out ahead of the buffered names.
    putU32(out, std::uint32_t(kinds.size()));
    out += columns;
    sender.columnsDone();

    sqlite3_stmt *rows = nullptr;
    // The name is put in double quotes so that table names with spaces still work.
    sqlite3_prepare_v2(db, ("SELECT * FROM \"" + name + "\"").c_str(), -1, &rows, nullptr);
    while (sqlite3_step(rows) == SQLITE_ROW) {
        for (int i = 0; i < int(kinds.size()); ++i) {
            // A value's tag follows its stored type, not the declared one, except that a Currency
            // column always sends Money.
            switch (sqlite3_column_type(rows, i)) {
            case SQLITE_NULL:
                out.push_back(char(Value::Null));
                break;
            case SQLITE_INTEGER:
            case SQLITE_FLOAT:
                if (kinds[i] == Column::Currency) {
                    out.push_back(char(Value::Money));
                    // Money is ten-thousandths, rounded to the nearest: 12.345 becomes 123450.
                    putU64(out, std::uint64_t(std::llround(sqlite3_column_double(rows, i) * 10000.0)));
                } else if (sqlite3_column_type(rows, i) == SQLITE_INTEGER) {
                    out.push_back(char(Value::Integer));
                    // The cast keeps the bits of a negative integer.
                    putU64(out, std::uint64_t(sqlite3_column_int64(rows, i)));
                } else {
                    out.push_back(char(Value::Real));
                    putDouble(out, sqlite3_column_double(rows, i));
                }
                break;
            // Text and blobs both go out as text of their full byte length, so a zero byte does
            // not cut them short.
            default:
                out.push_back(char(Value::Text));
                putText(out, std::string_view(reinterpret_cast<const char *>(sqlite3_column_text(rows, i)),
                                              std::size_t(sqlite3_column_bytes(rows, i))));
            }
        }
        sender.rowDone();
    }
    sqlite3_finalize(rows);
    sender.finish();
}

} // namespace

int main(int argc, char **argv)
{
    // Any argument count but one exits with 2; a file that will not open exits with 1.
    if (argc != 2)
        return 2;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2((std::string(argv[1]) + ".sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK)
        return 1;
    sqlite3_stmt *names = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &names, nullptr);
    std::vector<std::string> tables;
    while (sqlite3_step(names) == SQLITE_ROW)
        tables.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(names, 0)));
    sqlite3_finalize(names);
    // The catalog goes out before any request is read; its views point into tables, which must
    // outlive the call.
    sendCatalog(std::vector<std::string_view>(tables.begin(), tables.end()));

    std::string name;
    // Each requested table is sent in the order asked, until nextRequest reports no more.
    while (nextRequest(&name))
        sendTable(db, name);
    sqlite3_close(db);
    return 0;
}

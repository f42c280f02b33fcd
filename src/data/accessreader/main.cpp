// qel-access-reader: reads one Access (Jet) file through libmdb for the program, in a process of
// its own, so that a damaged file that crashes libmdb, or makes it eat memory or loop, takes down
// only this process and the program can say so. It opens the file once, sends its catalog, then
// sends each table that the program asks for (see AccessWire.h) until its input is closed.
//
//   qel-access-reader <file>

#include "data/accessreader/AccessSender.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

#include <mdbtools.h>

namespace {

using namespace AccessWire;

// Reading holds one page and one value at a time; far more than that means a damaged file has
// sent libmdb round in circles. The limit is on heap memory (RLIMIT_DATA), not on address space,
// so that mapped libraries and locale files do not count. Under AddressSanitizer, whose shadow
// memory no such limit can leave room for, its own watch on the resident size does the same.
constexpr rlim_t kMemoryLimit = 256u << 20;

// GCC tells a build with AddressSanitizer by __SANITIZE_ADDRESS__; older clang (14, say) only by
// __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define QEL_ADDRESS_SANITIZER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QEL_ADDRESS_SANITIZER
#endif
#endif

#if defined(QEL_ADDRESS_SANITIZER)
extern "C" const char *__asan_default_options()
{
    // A smaller quarantine than the default keeps freed memory from counting as in use.
    return "hard_rss_limit_mb=400:quarantine_size_mb=32";
}
#endif

void limitSelf()
{
    const rlimit noCore{0, 0}; // a crash on a damaged file is expected, not worth a core file
    setrlimit(RLIMIT_CORE, &noCore);
#if !defined(QEL_ADDRESS_SANITIZER)
    const rlimit memory{kMemoryLimit, kMemoryLimit};
    setrlimit(RLIMIT_DATA, &memory);
#endif
}

// --- Owners of libmdb's handles ----------------------------------------------------------

struct HandleCloser
{
    void operator()(MdbHandle *mdb) const { mdb_close(mdb); }
};
using Handle = std::unique_ptr<MdbHandle, HandleCloser>;

struct TableFreer
{
    void operator()(MdbTableDef *table) const { mdb_free_tabledef(table); }
};
using TableDef = std::unique_ptr<MdbTableDef, TableFreer>;

struct GlibFree
{
    void operator()(void *p) const { g_free(p); }
};
using GlibText = std::unique_ptr<char, GlibFree>;

struct CFree
{
    void operator()(void *p) const { std::free(p); }
};
using CBuffer = std::unique_ptr<void, CFree>;

// --- Values ------------------------------------------------------------------------------

constexpr int kRowDeleted = 0x4000;
constexpr int kRowOffsetMask = 0x1fff;
constexpr int kNumericSize = 17; // a sign byte and 16 bytes of digits

Column kindOf(int mdbType)
{
    switch (mdbType) {
    case MDB_BOOL:
        return Column::Boolean;
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
    case MDB_COMPLEX:
        return Column::Integer;
    case MDB_MONEY:
        return Column::Currency;
    case MDB_FLOAT:
        return Column::Single;
    case MDB_DOUBLE:
        return Column::Double;
    case MDB_NUMERIC:
        return Column::Decimal;
    case MDB_DATETIME:
        return Column::DateTime;
    case MDB_TEXT:
    case MDB_MEMO:
    case MDB_REPID:
        return Column::Text;
    case MDB_BINARY:
    case MDB_OLE:
        return Column::Binary;
    default:
        return Column::Other;
    }
}

// libmdb takes a field's start and size from the row unchecked: a damaged row can place a value
// outside its page, so every value is checked against the page before a byte of it is read.
bool onPage(const MdbHandle *mdb, const MdbField &field, int least)
{
    const long page = long(mdb->fmt->pg_size);
    return field.start >= 0 && field.siz >= least && field.start <= page && field.siz <= page - field.start;
}

void putInteger(std::string &out, std::int64_t v)
{
    out.push_back(char(Value::Integer));
    putU64(out, std::uint64_t(v));
}

void putReal(std::string &out, Value tag, double v)
{
    out.push_back(char(tag));
    putDouble(out, v);
}

void putOwnedText(std::string &out, char *text)
{
    const GlibText owned(text);
    out.push_back(char(Value::Text));
    putText(out, owned ? std::string_view(owned.get()) : std::string_view());
}

// A Decimal column's scale, the digits after the point. libmdb reads it into col_prec, and the
// precision into col_scale (mdb-schema prints them in that order as "Numeric (18, 0)").
int scaleOf(const MdbColumn *col)
{
    return col->col_prec;
}

// A Decimal value: a sign byte, then a whole number of 128 bits as four 32-bit little-endian
// words, the most significant first; the column's scale places the point. Written as libmdb
// writes it, whose own conversion costs more than all the rest of a row.
std::string numericText(const unsigned char *p, int scale)
{
    unsigned __int128 v = 0;
    for (int word = 0; word < 4; ++word)
        v = (v << 32) | getU32(reinterpret_cast<const char *>(p) + 1 + 4 * word);
    std::string digits; // least significant first
    do {
        digits.push_back(char('0' + int(v % 10)));
        v /= 10;
    } while (v != 0);
    while (int(digits.size()) <= scale)
        digits.push_back('0'); // "0.05", not ".05"
    std::string text = (p[0] & 0x80) ? "-" : "";
    for (int i = int(digits.size()) - 1; i >= 0; --i) {
        text.push_back(digits[std::size_t(i)]);
        if (i == scale && scale > 0)
            text.push_back('.');
    }
    return text;
}

// A long binary value (OLE object): libmdb reads it through the column's bound buffer, which
// must hold the value's header and one page of it at a time.
bool putLongBinary(std::string &out, MdbHandle *mdb, MdbColumn *col, const MdbField &field)
{
    const auto *page = reinterpret_cast<const char *>(mdb->pg_buf);
    out.push_back(char(Value::Bytes));
    if (field.siz < MDB_MEMO_OVERHEAD) {
        putText(out, std::string_view(page + field.start, std::size_t(field.siz)));
        return true;
    }
    std::vector<char> buffer(std::max<size_t>(mdb->bind_size, MDB_BIND_SIZE));
    std::memcpy(buffer.data(), page + field.start, MDB_MEMO_OVERHEAD);
    col->cur_value_start = field.start;
    col->cur_value_len = field.siz;
    col->bind_ptr = buffer.data();
    size_t size = 0;
    const CBuffer data(mdb_ole_read_full(mdb, col, &size));
    col->bind_ptr = nullptr;
    if (size > kFrameLimit / 2)
        return false;
    putText(out, data ? std::string_view(static_cast<const char *>(data.get()), size) : std::string_view());
    return true;
}

// Appends one value; false when the row is damaged.
bool putValue(std::string &out, MdbHandle *mdb, MdbColumn *col, const MdbField &field)
{
    if (col->col_type == MDB_BOOL) { // held in the row's null mask: set is True
        putInteger(out, field.is_null ? 0 : 1);
        return true;
    }
    if (field.is_null) {
        out.push_back(char(Value::Null));
        return true;
    }
    unsigned char *buf = mdb->pg_buf;
    const int at = field.start;
    switch (col->col_type) {
    case MDB_BYTE:
        if (!onPage(mdb, field, 1))
            return false;
        putInteger(out, mdb_get_byte(buf, at));
        return true;
    case MDB_INT:
        if (!onPage(mdb, field, 2))
            return false;
        putInteger(out, std::int16_t(mdb_get_int16(buf, at)));
        return true;
    case MDB_LONGINT:
    case MDB_COMPLEX:
        if (!onPage(mdb, field, 4))
            return false;
        putInteger(out, std::int32_t(mdb_get_int32(buf, at)));
        return true;
    case MDB_MONEY:
        if (!onPage(mdb, field, 8))
            return false;
        out.push_back(char(Value::Money));
        out.append(reinterpret_cast<const char *>(buf) + at, 8); // little-endian, as on the wire
        return true;
    case MDB_FLOAT:
        if (!onPage(mdb, field, 4))
            return false;
        putReal(out, Value::Real, double(mdb_get_single(buf, at)));
        return true;
    case MDB_DOUBLE:
        if (!onPage(mdb, field, 8))
            return false;
        putReal(out, Value::Real, mdb_get_double(buf, at));
        return true;
    case MDB_DATETIME:
        if (!onPage(mdb, field, 8))
            return false;
        putReal(out, Value::Days, mdb_get_double(buf, at));
        return true;
    case MDB_TEXT:
    case MDB_MEMO:
    case MDB_REPID: {
        if (field.siz == 0) { // an empty text, not Null
            out.push_back(char(Value::Text));
            putU32(out, 0);
            return true;
        }
        const int least = col->col_type == MDB_MEMO ? MDB_MEMO_OVERHEAD : col->col_type == MDB_REPID ? 16 : 1;
        if (!onPage(mdb, field, least))
            return false;
        putOwnedText(out, mdb_col_to_string(mdb, buf, at, col->col_type, field.siz));
        return true;
    }
    case MDB_NUMERIC:
        if (!onPage(mdb, field, kNumericSize))
            return false;
        out.push_back(char(Value::Decimal));
        putText(out, numericText(buf + at, scaleOf(col)));
        return true;
    case MDB_BINARY:
        if (!onPage(mdb, field, 0))
            return false;
        out.push_back(char(Value::Bytes));
        putText(out, std::string_view(reinterpret_cast<const char *>(buf) + at, std::size_t(field.siz)));
        return true;
    case MDB_OLE:
        return onPage(mdb, field, 0) && putLongBinary(out, mdb, col, field);
    default:
        out.push_back(char(Value::Null)); // a kind libmdb does not decode
        return true;
    }
}

// --- Tables ------------------------------------------------------------------------------

MdbCatalogEntry *tableEntry(MdbHandle *mdb, std::string_view name)
{
    for (guint i = 0; mdb->catalog && i < mdb->catalog->len; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && name == entry->object_name)
            return entry;
    }
    return nullptr;
}

void sendCatalog(MdbHandle *mdb)
{
    std::vector<std::string_view> names;
    for (guint i = 0; mdb->catalog && i < mdb->catalog->len; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type == MDB_TABLE)
            names.push_back(entry->object_name);
    }
    AccessWire::sendCatalog(names);
}

// Sends one table's columns and rows, row by row in the file's order. libmdb's own row loop
// cannot tell an empty text from Null, so the rows are taken apart here with its lower-level
// calls; a row that libmdb's own loop passes over (deleted, or one it cannot take apart) is
// passed over here too.
void sendTable(MdbHandle *mdb, std::string_view name, long filePages)
{
    MdbCatalogEntry *entry = tableEntry(mdb, name);
    if (!entry)
        return sendFailure(Reason::NoSuchTable);
    const TableDef table(mdb_read_table(entry));
    if (!table || !mdb_read_columns(table.get()) || !table->columns)
        return sendFailure(Reason::TableUnreadable);
    const unsigned count = table->num_cols;
    if (count == 0 || table->columns->len < count)
        return sendFailure(count == 0 ? Reason::NoColumns : Reason::TableUnreadable);

    std::vector<MdbColumn *> columns(count);
    TableSender sender;
    std::string &out = sender.out();
    putU32(out, count);
    for (unsigned i = 0; i < count; ++i) {
        columns[i] = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, i));
        for (unsigned j = 0; j < i; ++j) {
            // Column names differ in more than letter case in any file that Access wrote.
            if (g_ascii_strcasecmp(columns[j]->name, columns[i]->name) == 0)
                return sendFailure(Reason::DuplicateColumn, columns[i]->name);
        }
        putText(out, columns[i]->name);
        out.push_back(char(kindOf(columns[i]->col_type)));
        out.push_back(char(scaleOf(columns[i])));
    }
    sender.columnsDone();

    std::vector<MdbField> fields(count);
    long pages = 0;
    mdb_rewind_table(table.get());
    while (mdb_read_next_dpg(table.get())) {
        // A table has no more data pages than the file has pages: more means a circle.
        if (++pages > filePages)
            return sendFailure(Reason::Damaged);
        const int rows = mdb_get_int16(mdb->pg_buf, mdb->fmt->row_count_offset);
        for (int row = 0; row < rows; ++row) {
            int start = 0;
            size_t size = 0;
            if (mdb_find_row(mdb, row, &start, &size) != 0 || size == 0 || (start & kRowDeleted))
                continue;
            start &= kRowOffsetMask;
            if (mdb_crack_row(table.get(), start, size, fields.data()) < 0)
                continue;
            for (unsigned i = 0; i < count; ++i) {
                if (unsigned(fields[i].colnum) >= count ||
                    !putValue(out, mdb, columns[fields[i].colnum], fields[i]))
                    return sendFailure(Reason::Damaged);
            }
            sender.rowDone();
        }
    }
    sender.finish();
}

} // namespace

int main(int argc, char **argv)
{
    limitSelf();
    if (argc != 2) {
        std::fprintf(stderr, "usage: qel-access-reader <file>\n");
        return 2;
    }
    struct stat info
    {
    };
    const Handle mdb(mdb_open(argv[1], MDB_NOFLAGS));
    if (!mdb || ::stat(argv[1], &info) != 0 || !mdb_read_catalog(mdb.get(), MDB_TABLE)) {
        sendFailure(Reason::OpenRefused);
        return 0;
    }
    const long filePages = long(info.st_size / mdb->fmt->pg_size) + 1;
    sendCatalog(mdb.get());

    std::string name;
    while (nextRequest(&name))
        sendTable(mdb.get(), name, filePages);
    return 0;
}

#pragma once

// What the program and its Access reader (qel-access-reader) say to each other over the reader's
// standard input and output. Plain C++, so that the reader needs nothing but libmdb.
//
// Every message is a frame: one kind byte, the payload's length (4 bytes, little-endian), then
// the payload. Texts are UTF-8, each with its length before it.
//
//   reader, once the file is open   Catalog   count, then each table's name
//                                   Failure   reason byte, detail text (the file cannot be read)
//   program                         Table     the table's name as the catalog gave it
//   reader, for each Table          Columns   count, then each column: name, kind byte, scale byte
//                                   Rows      whole rows, each value as a tag byte and its bytes
//                                   ...
//                                   End       the number of rows sent (8 bytes)
//                                   or, at any point, Failure
//
// The program ends the reader by closing its standard input.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace AccessWire {

enum class Frame : char {
    Catalog = 'K',
    Columns = 'H',
    Rows = 'W',
    End = 'E',
    Failure = 'F',
    Table = 'T',
};

enum class Reason : char {
    OpenRefused = 'o',     // libmdb could not open the file or read its catalog
    NoSuchTable = 'n',     // the file has no table of that name
    TableUnreadable = 'u', // libmdb could not read the table's definition
    NoColumns = 'c',
    DuplicateColumn = 'p', // detail: the name
    Damaged = 'd',         // a row or value lies outside its page
};

// A column's kind, which gives its declared type in the copy.
enum class Column : char {
    Boolean = 'B',
    Integer = 'I',
    Currency = 'C',
    Single = 'S',
    Double = 'D',
    Decimal = 'N',
    DateTime = 'T',
    Text = 'X',
    Binary = 'Y',
    Other = 'O', // a kind libmdb does not decode: always Null
};

enum class Value : char {
    Null = 'z',
    Integer = 'i', // 8 bytes
    Real = 'r',    // 8-byte double
    Money = 'm',   // 8 bytes, ten-thousandths
    Days = 'd',    // 8-byte double: days since 30 December 1899, the fraction the time of day
    Text = 't',    // length and UTF-8 bytes; an empty text is not Null
    Bytes = 'b',   // length and bytes
    Decimal = 'n', // length and the number as libmdb writes it
};

inline constexpr std::size_t kHeaderSize = 5;
// No frame is larger: a row holds at most one long value of what the reader may hold in memory.
inline constexpr std::uint32_t kFrameLimit = 256u << 20;
// Rows go out in frames of about this size.
inline constexpr std::size_t kRowsFrameSize = 64 * 1024;

inline void putU32(std::string &out, std::uint32_t v)
{
    const char bytes[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    out.append(bytes, 4);
}

inline void putU64(std::string &out, std::uint64_t v)
{
    putU32(out, std::uint32_t(v));
    putU32(out, std::uint32_t(v >> 32));
}

inline void putDouble(std::string &out, double d)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    putU64(out, bits);
}

inline void putText(std::string &out, std::string_view text)
{
    putU32(out, std::uint32_t(text.size()));
    out.append(text.data(), text.size());
}

// Starts a frame at the end of out; finishFrame fills in its length.
inline std::size_t startFrame(std::string &out, Frame kind)
{
    const std::size_t at = out.size();
    out.push_back(char(kind));
    putU32(out, 0);
    return at;
}

inline void finishFrame(std::string &out, std::size_t at)
{
    const auto length = std::uint32_t(out.size() - at - kHeaderSize);
    for (int i = 0; i < 4; ++i)
        out[at + 1 + i] = char(length >> (8 * i));
}

inline std::uint32_t getU32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return std::uint32_t(u[0]) | std::uint32_t(u[1]) << 8 | std::uint32_t(u[2]) << 16 |
           std::uint32_t(u[3]) << 24;
}

// Reads a payload front to back. A read past its end yields zeros and marks the reader failed,
// so a garbled frame is noticed once, at the end, rather than at every step.
class Cursor
{
public:
    Cursor(const char *data, std::size_t size)
        : m_at(data)
        , m_end(data + size)
    {
    }

    bool ok() const { return m_ok; }
    bool atEnd() const { return m_at == m_end; }

    char byte()
    {
        if (!take(1))
            return 0;
        return m_at[-1];
    }
    std::uint32_t u32()
    {
        if (!take(4))
            return 0;
        return getU32(m_at - 4);
    }
    std::uint64_t u64()
    {
        const std::uint64_t low = u32();
        return low | std::uint64_t(u32()) << 32;
    }
    std::int64_t i64() { return std::int64_t(u64()); }
    double real()
    {
        const std::uint64_t bits = u64();
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    std::string_view text()
    {
        const std::uint32_t size = u32();
        if (!take(size))
            return {};
        return std::string_view(m_at - size, size);
    }

private:
    bool take(std::size_t n)
    {
        if (!m_ok || std::size_t(m_end - m_at) < n) {
            m_ok = false;
            return false;
        }
        m_at += n;
        return true;
    }

    const char *m_at;
    const char *m_end;
    bool m_ok = true;
};

} // namespace AccessWire

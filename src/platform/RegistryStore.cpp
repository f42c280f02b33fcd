/*
 * Emulates a handful of registry calls over a single export file, <prefix>/registry.reg. Every
 * call first runs refresh, which reads the file again and rebuilds a KeyMap of case-folded paths
 * only when the file's stamp or content has changed. Each change is applied to that model and then
 * written back whole by save, through serialise, as a version 5 export in UTF-16LE. A handle is
 * either a predefined root or a number from newHandle that maps to a folded key path in the shared
 * State, and of the roots only HKEY_LOCAL_MACHINE reaches any keys. Texts are stored as UTF-16LE
 * and pass to and from callers through toWindows1252 and fromWindows1252.
 */
#include "platform/RegistryStore.h"

#include "platform/CodePage.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QStringList>
#include <QtDebug>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <sys/stat.h>
#include <vector>

namespace platform {

namespace {

constexpr auto kLocalMachine = "HKEY_LOCAL_MACHINE";
constexpr auto kHeader5 = "Windows Registry Editor Version 5.00";
constexpr auto kHeader4 = "REGEDIT4";

struct RegValue
{
    QString name;
    // The registry type number, such as REG_DWORD; a "hex(n):" line can give any number.
    std::uint32_t type;
    QByteArray data;     // as Windows keeps it: texts of the string types in UTF-16LE
    std::uint64_t order; // values are written back in the order they were first given
};

struct RegKey
{
    QString path;                    // with its root name, in the letter case it was first given
    QHash<QString, RegValue> values; // by case-folded name
    // Pre-incremented, so the first value gets order 1; numbers are not reused, so a removed and
    // re-added name goes to the end.
    std::uint64_t nextOrder = 0;

    RegValue *find(const QString &name)
    {
        // Lookups fold case, so "Path" and "PATH" name the same value.
        const auto it = values.find(name.toCaseFolded());
        return it == values.end() ? nullptr : &it.value();
    }

    // Sets the value, or adds it after the others.
    void set(const QString &name, std::uint32_t type, const QByteArray &data)
    {
        const QString folded = name.toCaseFolded();
        const auto it = values.find(folded);
        if (it == values.end()) {
            values.insert(folded, RegValue{name, type, data, ++nextOrder});
        } else {
            it->type = type;
            it->data = data;
        }
    }

    bool remove(const QString &name) { return values.remove(name.toCaseFolded()) > 0; }

    std::vector<const RegValue *> inOrder() const
    {
        std::vector<const RegValue *> out;
        out.reserve(std::size_t(values.size()));
        for (const RegValue &v : values)
            out.push_back(&v);
        // QHash iterates in no fixed order; sorting by order restores the order values were first
        // given.
        std::sort(out.begin(), out.end(),
                  [](const RegValue *a, const RegValue *b) { return a->order < b->order; });
        return out;
    }
};

using KeyMap = std::map<QString, RegKey>; // by case-folded path

// What tells one version of the file from another without reading it.
struct FileStamp
{
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified = 0; // nanoseconds since the epoch
    // The status change time, which moves even when a modification time is set back by hand.
    std::int64_t changed = 0;

    // All fields must match, so a file replaced by rename (a new inode) counts as changed even
    // with the same size and times.
    bool operator==(const FileStamp &) const = default;
};

std::int64_t nanoseconds(const timespec &t)
{
    // 2 seconds and 5 nanoseconds give 2000000005.
    return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

FileStamp stampOf(const QString &file)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return {};
    return {true, st.st_dev, st.st_ino, st.st_size, nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
}

// A file written this recently may be written again within the same tick of the file system's
// clock and keep its stamp, so its content is compared until it is older. A later write gives
// it a newer time.
bool isSettled(const FileStamp &stamp)
{
    // Three seconds leaves a margin over that two-second grain: modified at 10.0 s, the file is
    // unsettled at 12.5 s and settled at 13.1 s.
    constexpr std::int64_t kClockTick = 3'000'000'000; // FAT keeps times to 2 seconds
    if (!stamp.exists)
        return true;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now) - stamp.modified > kClockTick;
}

struct State
{
    QString file;
    QByteArray bytes; // the file's content when it was last read or written
    FileStamp stamp;  // the file's when it was last read or written
    // While false, refresh reads the file and compares its bytes even when the stamp is unchanged.
    bool settled = false;
    // Counts each read of an existing file, even when opening it fails; fileReads exposes it so
    // tests can see rereads were skipped.
    int reads = 0;
    bool loaded = false;
    bool exists = false;
    // Set when the file exists but cannot be opened; writes are refused then, so the empty model
    // never replaces the file.
    bool unreadable = false;
    KeyMap keys;
    std::map<RegistryStore::Handle, QString> handles; // open key -> case-folded path
    // Grows by 4 for each opened key and is never reused, so a closed handle stays invalid.
    RegistryStore::Handle next = 0x1000;
};

State &state()
{
    // One State for the process, built on first use.
    static State s;
    return s;
}

QString fold(const QString &text)
{
    return text.toCaseFolded();
}

bool isStringType(std::uint32_t type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

QByteArray toUtf16Le(const QString &text)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    for (const QChar c : text) {
        // Low byte first, per UTF-16 code unit: 'A' gives 41 00, and a surrogate pair passes as
        // two units.
        out += char(c.unicode() & 0xFF);
        out += char(c.unicode() >> 8);
    }
    return out;
}

QString fromUtf16Le(const char *data, qsizetype bytes)
{
    // An odd byte count drops the last byte: 5 bytes give 2 characters.
    QString out(bytes / 2, Qt::Uninitialized);
    QChar *to = out.data();
    for (qsizetype i = 0; i + 1 < bytes; i += 2) {
        const auto lo = static_cast<unsigned char>(data[i]);
        const auto hi = static_cast<unsigned char>(data[i + 1]);
        *to++ = QChar(char16_t(lo | (hi << 8)));
    }
    return out;
}

QString rootName(RegistryStore::Handle key)
{
    switch (key) {
    case HKEY_CLASSES_ROOT:
        return QStringLiteral("HKEY_CLASSES_ROOT");
    case HKEY_CURRENT_USER:
        return QStringLiteral("HKEY_CURRENT_USER");
    case HKEY_LOCAL_MACHINE:
        return QString::fromLatin1(kLocalMachine);
    case HKEY_USERS:
        return QStringLiteral("HKEY_USERS");
    case HKEY_CURRENT_CONFIG:
        return QStringLiteral("HKEY_CURRENT_CONFIG");
    default:
        return QString();
    }
}

bool isRootPath(const QString &folded)
{
    // A folded path without a backslash is a root name alone, such as "hkey_local_machine".
    return !folded.contains(QLatin1Char('\\'));
}

QStringList components(const QString &subKey)
{
    // Empty parts are dropped: "\Software\\QEL\" gives two components and an empty text none.
    return subKey.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

// Creates the key and every missing key above it; the letter case of keys that exist is kept.
RegKey &ensureKey(KeyMap &keys, const QString &root, const QStringList &parts)
{
    QString path = root;
    // try_emplace leaves an existing key alone, and path is reset to its stored spelling, so parts
    // "SOFTWARE", "New" under an existing "HKEY_LOCAL_MACHINE\Software" create
    // "HKEY_LOCAL_MACHINE\Software\New".
    RegKey *key = &keys.try_emplace(fold(root), RegKey{root, {}, 0}).first->second;
    for (const QString &part : parts) {
        path += QLatin1Char('\\') + part;
        key = &keys.try_emplace(fold(path), RegKey{path, {}, 0}).first->second;
        path = key->path;
    }
    return *key;
}

void eraseTree(KeyMap &keys, const QString &folded)
{
    keys.erase(folded);
    const QString below = folded + QLatin1Char('\\');
    // In the sorted map every key below "a\b" shares the prefix "a\b\" and lies in one run from
    // lower_bound; the trailing backslash keeps a sibling "a\bc" out.
    for (auto it = keys.lower_bound(below); it != keys.end() && it->first.startsWith(below);)
        it = keys.erase(it);
}

bool hasSubKeys(const KeyMap &keys, const QString &folded)
{
    const QString below = folded + QLatin1Char('\\');
    const auto it = keys.lower_bound(below);
    return it != keys.end() && it->first.startsWith(below);
}

// ---- reading the export file ----

QString decode(const QByteArray &bytes)
{
    // A UTF-16LE byte-order mark, as serialise writes.
    if (bytes.startsWith("\xFF\xFE"))
        return fromUtf16Le(bytes.constData() + 2, bytes.size() - 2);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    // Without a mark, a non-zero byte followed by a zero reads as UTF-16LE text beginning with an
    // ASCII character.
    if (bytes.size() >= 2 && bytes.at(0) != 0 && bytes.at(1) == 0)
        return fromUtf16Le(bytes.constData(), bytes.size());
    if (bytes.startsWith(kHeader4))
        return fromWindows1252(bytes);
    return QString::fromUtf8(bytes);
}

// A quoted text from pos (at the opening quote); pos ends after the closing quote.
bool readQuoted(QStringView line, qsizetype &pos, QString &out)
{
    out.clear();
    for (++pos; pos < line.size(); ++pos) {
        const QChar c = line.at(pos);
        if (c == QLatin1Char('"')) {
            ++pos;
            return true;
        }
        if (c == QLatin1Char('\\') && pos + 1 < line.size() &&
            (line.at(pos + 1) == QLatin1Char('\\') || line.at(pos + 1) == QLatin1Char('"')))
            ++pos;
        out += line.at(pos);
    }
    return false;
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// "01,ff, 2a": bytes of one or two hex digits, separated by commas, a trailing comma allowed.
bool readHexBytes(QStringView list, QByteArray &out)
{
    out.clear();
    list = list.trimmed();
    // An empty list is valid empty data, as in "hex:".
    if (list.isEmpty())
        return true;
    out.reserve(list.size() / 3 + 1);
    qsizetype pos = 0;
    const qsizetype n = list.size();
    for (;;) {
        while (pos < n && isBlank(list.at(pos)))
            ++pos;
        int value = 0;
        int digits = 0;
        for (int d = 0; pos < n && (d = hexDigit(list.at(pos))) >= 0; ++pos) {
            // An item of more than two digits fails: "123".
            if (++digits > 2)
                return false;
            value = value * 16 + d;
        }
        while (pos < n && isBlank(list.at(pos)))
            ++pos;
        if (digits == 0)
            return pos == n && !out.isEmpty(); // only the item after a trailing comma may be empty
        out += char(value);
        if (pos == n)
            return true;
        // Blanks inside an item fail it: "0 1" stops at the '1', which is not a comma.
        if (list.at(pos) != QLatin1Char(','))
            return false;
        ++pos;
    }
}

// The lines of a text, split at CR LF, CR or LF, without copying it.
class Lines
{
public:
    explicit Lines(QStringView text)
        : m_text(text)
    {
    }

    // The position passes the size only after the last line, so "a\n" gives "a" and then an empty
    // line, and an empty text gives one empty line.
    bool atEnd() const { return m_pos > m_text.size(); }

    QStringView next()
    {
        const qsizetype start = m_pos;
        qsizetype end = start;
        while (end < m_text.size() && m_text.at(end) != QLatin1Char('\r') &&
               m_text.at(end) != QLatin1Char('\n'))
            ++end;
        m_pos = end + 1;
        // CR LF is taken as one break; a lone CR or LF also ends a line.
        if (end + 1 < m_text.size() && m_text.at(end) == QLatin1Char('\r') &&
            m_text.at(end + 1) == QLatin1Char('\n'))
            ++m_pos;
        return m_text.mid(start, end - start);
    }

    // The line next() will give, without moving on; empty at the end.
    QStringView peek() const
    {
        // The copy holds only a view and a position, so the real reader does not move.
        Lines copy = *this;
        return copy.atEnd() ? QStringView() : copy.next();
    }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
};

// A line that carries on a hex value: hex digits, commas and blanks, with or without a
// closing backslash.
bool isMoreHex(QStringView line)
{
    if (line.endsWith(QLatin1Char('\\')))
        line.chop(1);
    if (line.isEmpty())
        return false;
    for (const QChar c : line) {
        // "ff,00,\" passes; a line with "=" or a quote fails, so the next value starts a line of
        // its own.
        if (hexDigit(c) < 0 && c != QLatin1Char(',') && c != QLatin1Char(' '))
            return false;
    }
    return true;
}

// "hex:", "hex(7):" and the like at the start of a value's data; pos ends after the colon.
bool readHexType(QStringView data, std::uint32_t &type, qsizetype &pos)
{
    if (!data.startsWith(QLatin1String("hex"), Qt::CaseInsensitive))
        return false;
    pos = 3;
    // A plain "hex:" is binary; "hex(7):" gives type 7.
    type = REG_BINARY;
    if (pos < data.size() && data.at(pos) == QLatin1Char('(')) {
        const qsizetype close = data.indexOf(QLatin1Char(')'), pos);
        const QStringView digits = close < 0 ? QStringView() : data.mid(pos + 1, close - pos - 1);
        // "hex():", an unclosed parenthesis or more than 8 digits fail.
        if (digits.isEmpty() || digits.size() > 8)
            return false;
        for (const QChar c : digits) {
            if (hexDigit(c) < 0)
                return false;
        }
        type = digits.toUInt(nullptr, 16);
        pos = close + 1;
    }
    // The colon must follow at once.
    if (pos >= data.size() || data.at(pos) != QLatin1Char(':'))
        return false;
    ++pos;
    return true;
}

class Parser
{
public:
    Parser(KeyMap &keys, const QString &fileName)
        : m_keys(keys)
        , m_fileName(fileName)
    {
    }

    void parse(QStringView text)
    {
        Lines lines(text);
        const QStringView first = lines.next();
        // A file that is blank or a single blank line gives no keys and no warning.
        if (lines.atEnd() && first.trimmed().isEmpty())
            return; // an empty file is an empty registry
        const QStringView header = first.trimmed();
        // The header decides m_ansi, which changes how parseValue reads string types' hex data.
        m_ansi = header == QLatin1String(kHeader4);
        int number = 1;
        if (!m_ansi && header != QLatin1String(kHeader5)) {
            bad(1);
            // Without its header the first line may still hold a key; it has been counted.
            parseLogicalLine(header, lines, number);
        }
        while (!lines.atEnd()) {
            ++number;
            // Taken before parseLogicalLine moves number over continuation lines, so a bad value
            // is reported at its first line.
            const int at = number;
            if (!parseLogicalLine(lines.next().trimmed(), lines, number))
                bad(at);
        }
        if (m_badLines > 0) {
            qWarning().noquote()
                << QStringLiteral("Registry file \"%1\", line %2: cannot be read and is skipped%3")
                       .arg(m_fileName, QString::number(m_firstBadLine),
                            m_badLines > 1 ? QStringLiteral(" (%1 lines skipped in all)").arg(m_badLines)
                                           : QString());
        }
    }

private:
    static bool isHexValue(QStringView line)
    {
        // Tells whether a trailing backslash belongs to a hex value: "@" or a quoted name, "=",
        // then a "hex" type.
        qsizetype pos = 0;
        if (line.startsWith(QLatin1Char('@'))) {
            pos = 1;
        } else if (line.startsWith(QLatin1Char('"'))) {
            QString name;
            if (!readQuoted(line, pos, name))
                return false;
        } else {
            return false;
        }
        while (pos < line.size() && line.at(pos).isSpace())
            ++pos;
        if (pos >= line.size() || line.at(pos) != QLatin1Char('='))
            return false;
        std::uint32_t type = 0;
        qsizetype after = 0;
        return readHexType(line.mid(pos + 1).trimmed(), type, after);
    }

    // One line, or a hex value with the lines it runs on over (each ending in a backslash).
    bool parseLogicalLine(QStringView line, Lines &lines, int &number)
    {
        // All three must hold to join, so a quoted text ending in a backslash stays a line of its
        // own.
        if (!line.endsWith(QLatin1Char('\\')) || !isHexValue(line) || !isMoreHex(lines.peek().trimmed()))
            return parseLine(line);
        QString joined = line.toString();
        do {
            // The backslash goes and the next trimmed line is appended: "hex:01,\" then "02" gives
            // "hex:01,02".
            joined.chop(1);
            joined += lines.next().trimmed();
            ++number;
        } while (joined.endsWith(QLatin1Char('\\')) && !lines.atEnd() && isMoreHex(lines.peek().trimmed()));
        return parseLine(joined);
    }

    void bad(int number)
    {
        // Post-increment: only the first bad line sets m_firstBadLine.
        if (m_badLines++ == 0)
            m_firstBadLine = number;
    }

    bool parseLine(QStringView line)
    {
        // Blank lines and ";" comments are accepted.
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            return true;
        if (line.startsWith(QLatin1Char('[')))
            return parseSection(line);
        if (line.startsWith(QLatin1Char('@')) || line.startsWith(QLatin1Char('"')))
            return parseValue(line);
        return false;
    }

    bool parseSection(QStringView line)
    {
        // Reset before the checks, so after a bad section header the values that follow fail until
        // the next good one.
        m_current = nullptr;
        m_deleting = false;
        if (!line.endsWith(QLatin1Char(']')))
            return false;
        QString inner = line.mid(1, line.size() - 2).toString();
        // "[-HKEY_LOCAL_MACHINE\X]" deletes X and all below it.
        const bool remove = inner.startsWith(QLatin1Char('-'));
        if (remove)
            inner.remove(0, 1);
        QStringList parts = components(inner);
        if (parts.isEmpty())
            return false;
        QString root;
        for (const std::int32_t r :
             {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_CONFIG}) {
            // The root is matched ignoring case and kept in its canonical spelling; keys under
            // roots other than HKEY_LOCAL_MACHINE are written back by save, but target never
            // reaches them.
            if (parts.at(0).compare(rootName(r), Qt::CaseInsensitive) == 0)
                root = rootName(r);
        }
        if (root.isEmpty())
            return false;
        parts.removeFirst();
        if (remove) {
            QString folded = fold(root);
            for (const QString &part : parts)
                folded += QLatin1Char('\\') + fold(part);
            // Erased as the file is read, so a later section in the same file may create the key
            // again.
            eraseTree(m_keys, folded);
            m_deleting = true;
            return true;
        }
        m_current = &ensureKey(m_keys, root, parts);
        return true;
    }

    bool parseValue(QStringView line)
    {
        qsizetype pos = 0;
        QString name;
        if (line.startsWith(QLatin1Char('@')))
            pos = 1;
        else if (!readQuoted(line, pos, name))
            return false;
        while (pos < line.size() && line.at(pos).isSpace())
            ++pos;
        if (pos >= line.size() || line.at(pos) != QLatin1Char('='))
            return false;
        const QStringView data = line.mid(pos + 1).trimmed();

        // Values under a deleted section are accepted silently.
        if (m_deleting)
            return true; // values under a deleted key go with it
        // A value before any section, or after a bad one, is a bad line.
        if (!m_current)
            return false;

        // `"x"=-` removes the value; a value that is not there is no error.
        if (data == QLatin1String("-")) {
            m_current->remove(name);
            return true;
        }

        std::uint32_t type = REG_SZ;
        QByteArray bytes;
        std::uint32_t hexType = 0;
        qsizetype hexStart = 0;
        if (data.startsWith(QLatin1Char('"'))) {
            qsizetype at = 0;
            QString text;
            if (!readQuoted(data, at, text) || at != data.size())
                return false;
            // The text plus a closing NUL: "ab" gives 61 00 62 00 00 00.
            bytes = toUtf16Le(text) + QByteArray(2, '\0');
        } else if (data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
            const QStringView digits = data.mid(6);
            // One to eight hex digits: "dword:1" is 1, and 0x12345678 is stored little-endian as
            // 78 56 34 12.
            if (digits.isEmpty() || digits.size() > 8)
                return false;
            for (const QChar c : digits) {
                if (hexDigit(c) < 0)
                    return false;
            }
            const std::uint32_t n = digits.toUInt(nullptr, 16);
            type = REG_DWORD;
            bytes = QByteArray(4, '\0');
            for (int b = 0; b < 4; ++b)
                bytes[b] = char((n >> (8 * b)) & 0xFF);
        } else if (readHexType(data, hexType, hexStart)) {
            type = hexType;
            if (!readHexBytes(data.mid(hexStart), bytes))
                return false;
            // The old format holds the string types' hex data in the ANSI code page.
            if (m_ansi && isStringType(type))
                bytes = toUtf16Le(fromWindows1252(bytes));
        } else {
            return false;
        }
        m_current->set(name, type, bytes);
        return true;
    }

    KeyMap &m_keys;
    QString m_fileName;
    bool m_ansi = false;
    RegKey *m_current = nullptr;
    bool m_deleting = false;
    int m_badLines = 0;
    int m_firstBadLine = 0;
};

// ---- writing it back ----

QString quoted(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out + QLatin1Char('"');
}

// A REG_SZ that a quoted text gives back exactly: one closing NUL and no line breaks.
bool writableAsText(const RegValue &value, QString &text)
{
    // e.g. 61 00 00 00 gives "a"; data without the closing NUL or with an inner one goes out as
    // hex with its type number, so it reads back byte for byte.
    if (value.type != REG_SZ || value.data.size() < 2 || value.data.size() % 2 != 0)
        return false;
    text = fromUtf16Le(value.data.constData(), value.data.size());
    if (!text.endsWith(QChar(0)))
        return false;
    text.chop(1);
    return !text.contains(QChar(0)) && !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n'));
}

QString valueLine(const RegValue &value)
{
    const QString head = (value.name.isEmpty() ? QStringLiteral("@") : quoted(value.name)) + QLatin1Char('=');
    QString text;
    if (writableAsText(value, text))
        return head + quoted(text);
    if (value.type == REG_DWORD && value.data.size() == 4) {
        std::uint32_t n = 0;
        for (int b = 0; b < 4; ++b)
            n |= std::uint32_t(static_cast<unsigned char>(value.data.at(b))) << (8 * b);
        // Eight lowercase hex digits, zero-padded: 1 gives dword:00000001.
        return head + QStringLiteral("dword:%1").arg(n, 8, 16, QLatin1Char('0'));
    }
    QString out;
    // Any type but REG_BINARY is written with its number in unpadded lowercase hex: type 7 gives
    // "hex(7):".
    QString line = head + (value.type == REG_BINARY ? QStringLiteral("hex:")
                                                    : QStringLiteral("hex(%1):").arg(value.type, 0, 16));
    for (qsizetype i = 0; i < value.data.size(); ++i) {
        QString item =
            QStringLiteral("%1").arg(static_cast<unsigned char>(value.data.at(i)), 2, 16, QLatin1Char('0'));
        if (i + 1 < value.data.size())
            item += QLatin1Char(',');
        // An item that would take the line past 77 characters starts a new line indented by two
        // blanks, after a backslash and CR LF; the first item never wraps.
        if (i > 0 && line.size() + item.size() > 77) {
            out += line + QStringLiteral("\\\r\n");
            line = QStringLiteral("  ");
        }
        line += item;
    }
    return out + line;
}

QByteArray serialise(const KeyMap &keys)
{
    QString text = QString::fromLatin1(kHeader5) + QStringLiteral("\r\n\r\n");
    for (const auto &[folded, key] : keys) {
        // A root without values is left out; keyExists treats roots as always there.
        if (isRootPath(folded) && key.values.empty())
            continue;
        text += QLatin1Char('[') + key.path + QStringLiteral("]\r\n");
        for (const RegValue *value : key.inOrder())
            text += valueLine(*value) + QStringLiteral("\r\n");
        text += QStringLiteral("\r\n");
    }
    // decode recognises this mark when the file is read back.
    return QByteArray("\xFF\xFE", 2) + toUtf16Le(text);
}

QString registryFile()
{
    return Paths::prefix() + QStringLiteral("/registry.reg");
}

// Brings the model up to date with the file. The file is read again only when its stamp has
// changed (or it was too new to trust its stamp), and parsed again only when its content has
// changed, so its warning is given once.
void refresh()
{
    State &s = state();
    const QString file = registryFile();
    const FileStamp stamp = stampOf(file);
    // Nothing is read when the same file was loaded, its stamp is unchanged and it was settled
    // then.
    if (s.loaded && s.file == file && s.stamp == stamp && s.settled)
        return;

    QFile f(file);
    const bool exists = f.exists();
    bool unreadable = false;
    QByteArray bytes;
    if (exists) {
        if (f.open(QIODevice::ReadOnly))
            bytes = f.readAll();
        else
            unreadable = true;
        ++s.reads;
    }
    // Same content keeps the model as it is: no second parse and no repeat warning.
    const bool same =
        s.loaded && s.file == file && s.exists == exists && s.unreadable == unreadable && s.bytes == bytes;
    // Updated even when nothing changed, so a file that has since settled stops being reread.
    s.stamp = stamp;
    s.settled = isSettled(stamp);
    if (same)
        return;
    s.file = file;
    s.bytes = bytes;
    s.exists = exists;
    s.unreadable = unreadable;
    s.loaded = true;
    // Cleared before the unreadable return, so an unreadable file acts as an empty registry that
    // refuses writes.
    s.keys.clear();
    if (unreadable) {
        qWarning().noquote()
            << QStringLiteral("Registry file \"%1\" cannot be read: %2").arg(file, f.errorString());
        return;
    }
    Parser(s.keys, file).parse(decode(bytes));
}

bool save()
{
    State &s = state();
    const QByteArray bytes = serialise(s.keys);
    // Creates the prefix folder if it is missing.
    QDir().mkpath(Paths::prefix());
    // QSaveFile writes a temporary file and renames it on commit, so a failed save leaves the old
    // file whole.
    QSaveFile f(s.file);
    bool ok = f.open(QIODevice::WriteOnly);
    // Read and write for the owner only.
    ok = ok && f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ok = ok && f.write(bytes) == bytes.size();
    ok = ok && f.commit();
    if (!ok) {
        // Forget the unsaved change: the next call reads the file as it stands.
        s.loaded = false;
        return false;
    }
    s.bytes = bytes;
    s.exists = true;
    // Stamped after our own write, so refresh does not read it again; while unsettled, its bytes
    // match s.bytes and it is not parsed again.
    s.stamp = stampOf(s.file);
    s.settled = isSettled(s.stamp);
    return true;
}

// Invalid is an unknown handle, EmptyHive a predefined root other than HKEY_LOCAL_MACHINE, and Key
// a path in the model.
enum class Kind { Invalid, EmptyHive, Key };

struct Target
{
    Kind kind = Kind::Invalid;
    QString folded; // the key's case-folded path
};

Target target(RegistryStore::Handle key)
{
    if (key == HKEY_LOCAL_MACHINE)
        return {Kind::Key, fold(QString::fromLatin1(kLocalMachine))};
    if (!rootName(key).isEmpty())
        return {Kind::EmptyHive, {}};
    const auto it = state().handles.find(key);
    if (it == state().handles.end())
        return {Kind::Invalid, {}};
    // A handle's path may name a key that has since gone; callers check keyExists.
    return {Kind::Key, it->second};
}

RegKey *findKey(const QString &folded)
{
    auto &keys = state().keys;
    const auto it = keys.find(folded);
    return it == keys.end() ? nullptr : &it->second;
}

bool keyExists(const QString &folded)
{
    // A root always exists, even without an entry; a handle's key that another write removed does
    // not, and then callers answer ERROR_KEY_DELETED.
    return isRootPath(folded) || findKey(folded);
}

// A 32-bit program on 64-bit Windows finds HKEY_LOCAL_MACHINE\Software\<key> under
// HKEY_LOCAL_MACHINE\Software\WOW6432Node\<key>, so an office's export often holds only that
// path. Where the plain key is absent, that one stands in for it.
QString view32(const QString &folded)
{
    static const QString software = fold(QString::fromLatin1(kLocalMachine) + QStringLiteral("\\Software\\"));
    static const QString wow = software + fold(QStringLiteral("WOW6432Node"));
    if (keyExists(folded) || !folded.startsWith(software) || folded == wow ||
        folded.startsWith(wow + QLatin1Char('\\')))
        return folded;
    // An absent "hkey_local_machine\software\qel" with a present
    // "hkey_local_machine\software\wow6432node\qel" opens the latter.
    const QString redirected = wow + QLatin1Char('\\') + folded.mid(software.size());
    return keyExists(redirected) ? redirected : folded;
}

QString displayPath(const QString &folded)
{
    if (const RegKey *key = findKey(folded))
        return key->path;
    // Only a root lacks an entry, and of the roots only HKEY_LOCAL_MACHINE is ever a Key target.
    return QString::fromLatin1(kLocalMachine); // only a root has no entry of its own
}

QString child(const QString &folded, const QStringList &parts)
{
    QString out = folded;
    for (const QString &part : parts)
        out += QLatin1Char('\\') + fold(part);
    return out;
}

RegistryStore::Handle newHandle(const QString &folded)
{
    State &s = state();
    const RegistryStore::Handle h = s.next;
    s.next += 4;
    s.handles.emplace(h, folded);
    return h;
}

} // namespace

std::int32_t RegistryStore::RegOpenKey(Handle key, const QString &subKey, Handle &result)
{
    return RegOpenKeyEx(key, subKey, 0, 0, result);
}

std::int32_t RegistryStore::RegOpenKeyEx(Handle key, const QString &subKey, std::uint32_t, std::uint32_t,
                                         Handle &result)
{
    // Zeroed first, so every failure returns 0 in result.
    result = 0;
    refresh();
    const Target t = target(key);
    const QStringList parts = components(subKey);
    if (t.kind == Kind::Invalid)
        return ERROR_INVALID_HANDLE;
    // A root with an empty subkey returns the root itself, even an empty one, and makes no handle.
    if (parts.isEmpty() && !rootName(key).isEmpty()) {
        result = key;
        return ERROR_SUCCESS;
    }
    if (t.kind == Kind::EmptyHive)
        return ERROR_FILE_NOT_FOUND;
    // The handle's key was removed after it was opened.
    if (!keyExists(t.folded))
        return ERROR_KEY_DELETED;
    const QString folded = view32(child(t.folded, parts));
    if (!keyExists(folded))
        return ERROR_FILE_NOT_FOUND;
    // Each open makes a new handle, even for a key that is already open, and it stays counted
    // until RegCloseKey.
    result = newHandle(folded);
    return ERROR_SUCCESS;
}

std::int32_t RegistryStore::RegQueryValueEx(Handle key, const QString &valueName, std::uint32_t *type,
                                            std::uint8_t *data, std::uint32_t *size)
{
    refresh();
    const Target t = target(key);
    if (t.kind == Kind::Invalid)
        return ERROR_INVALID_HANDLE;
    if (t.kind == Kind::EmptyHive)
        return ERROR_FILE_NOT_FOUND;
    if (!keyExists(t.folded))
        return ERROR_KEY_DELETED;
    RegKey *k = findKey(t.folded);
    const RegValue *value = k ? k->find(valueName) : nullptr;
    if (!value)
        return ERROR_FILE_NOT_FOUND;
    // A buffer without a size is refused.
    if (data && !size)
        return ERROR_INVALID_PARAMETER;

    // String types go out converted from UTF-16LE, so the size reported is of the converted bytes,
    // not of the stored ones.
    const QByteArray out = isStringType(value->type)
                               ? toWindows1252(fromUtf16Le(value->data.constData(), value->data.size()))
                               : value->data;
    if (type)
        *type = value->type;
    // With no size pointer only the type is asked for.
    if (!size)
        return ERROR_SUCCESS;
    const auto needed = static_cast<std::uint32_t>(out.size());
    // A buffer too small gets the needed size and no bytes; with a null data pointer the call only
    // reports the size.
    if (data && *size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (data && needed > 0)
        std::memcpy(data, out.constData(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

std::int32_t RegistryStore::RegCreateKey(Handle key, const QString &subKey, Handle &result)
{
    result = 0;
    refresh();
    const Target t = target(key);
    const QStringList parts = components(subKey);
    if (t.kind == Kind::Invalid)
        return ERROR_INVALID_HANDLE;
    if (parts.isEmpty() && !rootName(key).isEmpty()) {
        result = key;
        return ERROR_SUCCESS;
    }
    if (t.kind == Kind::EmptyHive || state().unreadable)
        return ERROR_ACCESS_DENIED;
    if (!keyExists(t.folded))
        return ERROR_KEY_DELETED;
    const QString folded = view32(child(t.folded, parts));
    if (!keyExists(folded)) {
        // The parent's stored spelling, split into root and parts, so new keys join existing ones
        // in the letter case they already have.
        const QString path = displayPath(t.folded);
        const QStringList above = path.split(QLatin1Char('\\'));
        // Reached only when view32 found neither path, so the plain child path is created.
        ensureKey(state().keys, above.first(), above.mid(1) + parts);
        if (!save())
            return ERROR_ACCESS_DENIED;
    }
    result = newHandle(folded);
    return ERROR_SUCCESS;
}

std::int32_t RegistryStore::RegSetValueEx(Handle key, const QString &valueName, std::uint32_t type,
                                          const std::uint8_t *data, std::uint32_t size)
{
    refresh();
    const Target t = target(key);
    if (t.kind == Kind::Invalid)
        return ERROR_INVALID_HANDLE;
    if (t.kind == Kind::EmptyHive || state().unreadable)
        return ERROR_ACCESS_DENIED;
    if (!keyExists(t.folded))
        return ERROR_KEY_DELETED;
    // A null pointer is allowed only with size 0, which stores empty data.
    if (!data && size > 0)
        return ERROR_INVALID_PARAMETER;

    QByteArray bytes =
        size > 0 ? QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)) : QByteArray();
    if (isStringType(type))
        bytes = toUtf16Le(fromWindows1252(bytes));
    RegKey *k = findKey(t.folded);
    if (!k) // a root, which has no entry until it holds a value
        k = &ensureKey(state().keys, displayPath(t.folded), {});
    k->set(valueName, type, bytes);
    // The model is changed before saving; if save fails it clears loaded, so the next refresh
    // reads the file again and the change is lost.
    return save() ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

std::int32_t RegistryStore::RegDeleteKey(Handle key, const QString &subKey)
{
    refresh();
    const Target t = target(key);
    const QStringList parts = components(subKey);
    if (t.kind == Kind::Invalid)
        return ERROR_INVALID_HANDLE;
    // An empty subkey is refused, so a handle cannot delete its own key with "".
    if (parts.isEmpty())
        return ERROR_INVALID_PARAMETER;
    if (t.kind == Kind::EmptyHive)
        return ERROR_FILE_NOT_FOUND;
    if (state().unreadable)
        return ERROR_ACCESS_DENIED;
    // No view32 here: only the plain path is deleted.
    const QString folded = child(t.folded, parts);
    if (!findKey(folded))
        return ERROR_FILE_NOT_FOUND;
    // A key with subkeys is refused; the tree stays as it was.
    if (hasSubKeys(state().keys, folded))
        return ERROR_ACCESS_DENIED;
    state().keys.erase(folded);
    return save() ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

std::int32_t RegistryStore::RegDeleteValue(Handle key, const QString &valueName)
{
    refresh();
    const Target t = target(key);
    if (t.kind == Kind::Invalid)
        return ERROR_INVALID_HANDLE;
    if (t.kind == Kind::EmptyHive)
        return ERROR_FILE_NOT_FOUND;
    if (!keyExists(t.folded))
        return ERROR_KEY_DELETED;
    if (state().unreadable)
        return ERROR_ACCESS_DENIED;
    RegKey *k = findKey(t.folded);
    if (!k || !k->find(valueName))
        return ERROR_FILE_NOT_FOUND;
    // The value's order number is not reused: set again, it goes after the others.
    k->remove(valueName);
    return save() ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

std::int32_t RegistryStore::RegCloseKey(Handle key)
{
    // Closing a root always succeeds; closing a handle twice fails the second time.
    if (!rootName(key).isEmpty())
        return ERROR_SUCCESS;
    return state().handles.erase(key) > 0 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

int RegistryStore::openKeyCount()
{
    // Handles opened and not yet closed; a caller can check that every open was closed.
    return int(state().handles.size());
}

int RegistryStore::fileReads()
{
    return state().reads;
}

} // namespace platform

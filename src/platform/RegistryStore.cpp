#include "platform/RegistryStore.h"

#include "data/Formats.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>
#include <QtDebug>

#include <cstring>
#include <map>
#include <vector>

namespace platform {

namespace {

constexpr auto kLocalMachine = "HKEY_LOCAL_MACHINE";
constexpr auto kHeader5 = "Windows Registry Editor Version 5.00";
constexpr auto kHeader4 = "REGEDIT4";

struct RegValue
{
    QString name;
    std::uint32_t type;
    QByteArray data; // as Windows keeps it: texts of the string types in UTF-16LE
};

struct RegKey
{
    QString path; // with its root name, in the letter case it was first given
    std::vector<RegValue> values;

    RegValue *find(const QString &name)
    {
        for (RegValue &v : values) {
            if (v.name.compare(name, Qt::CaseInsensitive) == 0)
                return &v;
        }
        return nullptr;
    }
};

using KeyMap = std::map<QString, RegKey>; // by case-folded path

struct State
{
    QString file;
    QByteArray bytes; // the file's content when it was last read or written
    bool loaded = false;
    bool exists = false;
    bool unreadable = false;
    KeyMap keys;
    std::map<RegistryStore::Handle, QString> handles; // open key -> case-folded path
    RegistryStore::Handle next = 0x1000;
};

State &state()
{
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
        out += char(c.unicode() & 0xFF);
        out += char(c.unicode() >> 8);
    }
    return out;
}

QString fromUtf16Le(const char *data, qsizetype bytes)
{
    QString out;
    out.reserve(bytes / 2);
    for (qsizetype i = 0; i + 1 < bytes; i += 2) {
        const auto lo = static_cast<unsigned char>(data[i]);
        const auto hi = static_cast<unsigned char>(data[i + 1]);
        out += QChar(char16_t(lo | (hi << 8)));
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
    return !folded.contains(QLatin1Char('\\'));
}

QStringList components(const QString &subKey)
{
    return subKey.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

// Creates the key and every missing key above it; the letter case of keys that exist is kept.
RegKey &ensureKey(KeyMap &keys, const QString &root, const QStringList &parts)
{
    QString path = root;
    RegKey *key = &keys.try_emplace(fold(root), RegKey{root, {}}).first->second;
    for (const QString &part : parts) {
        path += QLatin1Char('\\') + part;
        key = &keys.try_emplace(fold(path), RegKey{path, {}}).first->second;
        path = key->path;
    }
    return *key;
}

void eraseTree(KeyMap &keys, const QString &folded)
{
    keys.erase(folded);
    const QString below = folded + QLatin1Char('\\');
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
    if (bytes.startsWith("\xFF\xFE"))
        return fromUtf16Le(bytes.constData() + 2, bytes.size() - 2);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.size() >= 2 && bytes.at(0) != 0 && bytes.at(1) == 0)
        return fromUtf16Le(bytes.constData(), bytes.size());
    if (bytes.startsWith(kHeader4))
        return fromWindows1252(bytes);
    return QString::fromUtf8(bytes);
}

// A quoted text from pos (at the opening quote); pos ends after the closing quote.
bool readQuoted(const QString &line, qsizetype &pos, QString &out)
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

bool readHexBytes(const QString &list, QByteArray &out)
{
    out.clear();
    const QString trimmed = list.trimmed();
    if (trimmed.isEmpty())
        return true;
    const QStringList items = trimmed.split(QLatin1Char(','));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString item = items.at(i).trimmed();
        if (item.isEmpty() && i == items.size() - 1 && i > 0)
            break; // a trailing comma
        bool ok = false;
        const uint b = item.toUInt(&ok, 16);
        if (!ok || item.size() > 2 || b > 0xFF)
            return false;
        out += char(b);
    }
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

    void parse(const QString &text)
    {
        static const QRegularExpression lineEnds(QStringLiteral("\r\n|\r|\n"));
        const QStringList lines = text.split(lineEnds);
        if (lines.size() == 1 && lines.at(0).trimmed().isEmpty())
            return; // an empty file is an empty registry
        const QString header = lines.at(0).trimmed();
        m_ansi = header == QLatin1String(kHeader4);
        qsizetype first = 1;
        if (!m_ansi && header != QLatin1String(kHeader5)) {
            bad(1);
            first = 0; // without its header the first line may still hold a key
        }
        static const QRegularExpression moreHex(QStringLiteral("^[0-9a-fA-F, ]+\\\\?$"));
        for (qsizetype i = first; i < lines.size(); ++i) {
            const int number = int(i + 1);
            QString line = lines.at(i).trimmed();
            // Hex data runs on over lines that end in a backslash.
            while (line.endsWith(QLatin1Char('\\')) && isHexValue(line) && i + 1 < lines.size() &&
                   moreHex.match(lines.at(i + 1).trimmed()).hasMatch()) {
                line.chop(1);
                line += lines.at(++i).trimmed();
            }
            // A first line that is no header has been counted already.
            if (!parseLine(line) && !(first == 0 && number == 1))
                bad(number);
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
    static bool isHexValue(const QString &line)
    {
        static const QRegularExpression hex(QStringLiteral("^(@|\".*\")\\s*=\\s*hex(\\([0-9a-fA-F]+\\))?:"));
        return hex.match(line).hasMatch();
    }

    void bad(int number)
    {
        if (m_badLines++ == 0)
            m_firstBadLine = number;
    }

    bool parseLine(const QString &line)
    {
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            return true;
        if (line.startsWith(QLatin1Char('[')))
            return parseSection(line);
        if (line.startsWith(QLatin1Char('@')) || line.startsWith(QLatin1Char('"')))
            return parseValue(line);
        return false;
    }

    bool parseSection(const QString &line)
    {
        m_current = nullptr;
        m_deleting = false;
        if (!line.endsWith(QLatin1Char(']')))
            return false;
        QString inner = line.mid(1, line.size() - 2);
        const bool remove = inner.startsWith(QLatin1Char('-'));
        if (remove)
            inner.remove(0, 1);
        QStringList parts = components(inner);
        if (parts.isEmpty())
            return false;
        QString root;
        for (const std::int32_t r :
             {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_CONFIG}) {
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
            eraseTree(m_keys, folded);
            m_deleting = true;
            return true;
        }
        m_current = &ensureKey(m_keys, root, parts);
        return true;
    }

    bool parseValue(const QString &line)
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
        const QString data = line.mid(pos + 1).trimmed();

        if (m_deleting)
            return true; // values under a deleted key go with it
        if (!m_current)
            return false;

        if (data == QLatin1String("-")) {
            auto &values = m_current->values;
            std::erase_if(values,
                          [&](const RegValue &v) { return v.name.compare(name, Qt::CaseInsensitive) == 0; });
            return true;
        }

        RegValue value{name, REG_SZ, {}};
        if (data.startsWith(QLatin1Char('"'))) {
            qsizetype at = 0;
            QString text;
            if (!readQuoted(data, at, text) || at != data.size())
                return false;
            value.data = toUtf16Le(text) + QByteArray(2, '\0');
        } else if (data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
            const QString digits = data.mid(6);
            static const QRegularExpression hex8(QStringLiteral("^[0-9a-fA-F]{1,8}$"));
            if (!hex8.match(digits).hasMatch())
                return false;
            const std::uint32_t n = digits.toUInt(nullptr, 16);
            value.type = REG_DWORD;
            value.data = QByteArray(4, '\0');
            for (int b = 0; b < 4; ++b)
                value.data[b] = char((n >> (8 * b)) & 0xFF);
        } else {
            static const QRegularExpression hexType(QStringLiteral("^hex(?:\\(([0-9a-fA-F]{1,8})\\))?:(.*)$"),
                                                    QRegularExpression::CaseInsensitiveOption);
            const QRegularExpressionMatch m = hexType.match(data);
            if (!m.hasMatch())
                return false;
            value.type = m.capturedLength(1) > 0 ? m.captured(1).toUInt(nullptr, 16) : REG_BINARY;
            if (!readHexBytes(m.captured(2), value.data))
                return false;
            // The old format holds the string types' hex data in the ANSI code page.
            if (m_ansi && isStringType(value.type))
                value.data = toUtf16Le(fromWindows1252(value.data));
        }

        if (RegValue *existing = m_current->find(name)) {
            existing->type = value.type;
            existing->data = value.data;
        } else {
            m_current->values.push_back(std::move(value));
        }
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
        return head + QStringLiteral("dword:%1").arg(n, 8, 16, QLatin1Char('0'));
    }
    QString out;
    QString line = head + (value.type == REG_BINARY ? QStringLiteral("hex:")
                                                    : QStringLiteral("hex(%1):").arg(value.type, 0, 16));
    for (qsizetype i = 0; i < value.data.size(); ++i) {
        QString item =
            QStringLiteral("%1").arg(static_cast<unsigned char>(value.data.at(i)), 2, 16, QLatin1Char('0'));
        if (i + 1 < value.data.size())
            item += QLatin1Char(',');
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
        if (isRootPath(folded) && key.values.empty())
            continue;
        text += QLatin1Char('[') + key.path + QStringLiteral("]\r\n");
        for (const RegValue &value : key.values)
            text += valueLine(value) + QStringLiteral("\r\n");
        text += QStringLiteral("\r\n");
    }
    return QByteArray("\xFF\xFE", 2) + toUtf16Le(text);
}

QString registryFile()
{
    return Paths::prefix() + QStringLiteral("/registry.reg");
}

// Brings the model up to date with the file; a file that has not changed is not parsed again,
// so its warning is given once.
void refresh()
{
    State &s = state();
    const QString file = registryFile();
    QFile f(file);
    const bool exists = f.exists();
    bool unreadable = false;
    QByteArray bytes;
    if (exists) {
        if (f.open(QIODevice::ReadOnly))
            bytes = f.readAll();
        else
            unreadable = true;
    }
    if (s.loaded && s.file == file && s.exists == exists && s.unreadable == unreadable && s.bytes == bytes)
        return;
    s.file = file;
    s.bytes = bytes;
    s.exists = exists;
    s.unreadable = unreadable;
    s.loaded = true;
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
    QDir().mkpath(Paths::prefix());
    QSaveFile f(s.file);
    bool ok = f.open(QIODevice::WriteOnly);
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
    return true;
}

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
    return isRootPath(folded) || findKey(folded);
}

QString displayPath(const QString &folded)
{
    if (const RegKey *key = findKey(folded))
        return key->path;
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
    if (t.kind == Kind::EmptyHive)
        return ERROR_FILE_NOT_FOUND;
    if (!keyExists(t.folded))
        return ERROR_KEY_DELETED;
    const QString folded = child(t.folded, parts);
    if (!keyExists(folded))
        return ERROR_FILE_NOT_FOUND;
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
    if (data && !size)
        return ERROR_INVALID_PARAMETER;

    const QByteArray out = isStringType(value->type)
                               ? toWindows1252(fromUtf16Le(value->data.constData(), value->data.size()))
                               : value->data;
    if (type)
        *type = value->type;
    if (!size)
        return ERROR_SUCCESS;
    const auto needed = static_cast<std::uint32_t>(out.size());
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
    const QString folded = child(t.folded, parts);
    if (!keyExists(folded)) {
        const QString path = displayPath(t.folded);
        const QStringList above = path.split(QLatin1Char('\\'));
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
    if (!data && size > 0)
        return ERROR_INVALID_PARAMETER;

    QByteArray bytes =
        size > 0 ? QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)) : QByteArray();
    if (isStringType(type))
        bytes = toUtf16Le(fromWindows1252(bytes));
    RegKey *k = findKey(t.folded);
    if (!k) // a root, which has no entry until it holds a value
        k = &ensureKey(state().keys, displayPath(t.folded), {});
    if (RegValue *existing = k->find(valueName)) {
        existing->type = type;
        existing->data = bytes;
    } else {
        k->values.push_back({valueName, type, bytes});
    }
    return save() ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

std::int32_t RegistryStore::RegDeleteKey(Handle key, const QString &subKey)
{
    refresh();
    const Target t = target(key);
    const QStringList parts = components(subKey);
    if (t.kind == Kind::Invalid)
        return ERROR_INVALID_HANDLE;
    if (parts.isEmpty())
        return ERROR_INVALID_PARAMETER;
    if (t.kind == Kind::EmptyHive)
        return ERROR_FILE_NOT_FOUND;
    if (state().unreadable)
        return ERROR_ACCESS_DENIED;
    const QString folded = child(t.folded, parts);
    if (!findKey(folded))
        return ERROR_FILE_NOT_FOUND;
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
    std::erase_if(k->values,
                  [&](const RegValue &v) { return v.name.compare(valueName, Qt::CaseInsensitive) == 0; });
    return save() ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

std::int32_t RegistryStore::RegCloseKey(Handle key)
{
    if (!rootName(key).isEmpty())
        return ERROR_SUCCESS;
    return state().handles.erase(key) > 0 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

int RegistryStore::openKeyCount()
{
    return int(state().handles.size());
}

} // namespace platform

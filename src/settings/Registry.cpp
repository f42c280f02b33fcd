/*
 * Reads and writes one registry value through platform::RegistryStore, turning REG_DWORD data into
 * a signed 32-bit number and REG_SZ data into text through the Windows-1252 helpers. Each read,
 * write, create and delete first checks the root key and path with testLocation, which raises a
 * QelError at kErrorBase plus an offset when either is missing. Keys are opened or created into an
 * OpenKey, whose destructor closes them and leaves the close result in mLastError, while mSuccess
 * records the main call of the operation. Writes create the key path when it is needed and choose
 * REG_DWORD or REG_SZ from the value given.
 */
#include "settings/Registry.h"

#include "platform/CodePage.h"
#include "data/QelError.h"
#include "platform/RegistryStore.h"

#include <QRegularExpression>
#include <QtDebug>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using platform::RegistryStore;

namespace {

// Error numbers are kErrorBase plus an offset: 0 and 1 for writes, 3 and 4 for reads, 6 for an
// empty path, and 8 to 13 for creating and deleting.
constexpr std::uint32_t kErrorBase = 0x80040780u;
const QString kSource = QStringLiteral("Registry Class");

// The position of a text's first NUL is held in a 16-bit signed integer.
constexpr qsizetype kLongestText = 32766;

[[noreturn]] void raise(int offset, const char *description)
{
    throw QelError(kErrorBase + std::uint32_t(offset), kSource, QString::fromLatin1(description));
}

[[noreturn]] void overflow()
{
    throw QelError(6, kSource, QStringLiteral("Overflow"));
}

// Rounds to the nearest whole number, halves to even, and raises Overflow outside 32 bits.
std::int32_t toDWord(double number)
{
    // Infinities and NaN also raise Overflow.
    if (!std::isfinite(number))
        overflow();
    double whole = std::floor(number);
    const double rest = number - whole;
    // Worked cases: 2.5 stays 2, 3.5 becomes 4, and -2.5 (floor -3, rest 0.5, odd) becomes -2.
    if (rest > 0.5 || (rest == 0.5 && std::fmod(whole, 2.0) != 0.0))
        whole += 1.0;
    // For example, 2147483647.5 rounds to the even 2147483648, which is above the range and raises
    // Overflow.
    if (whole < double(std::numeric_limits<std::int32_t>::min()) ||
        whole > double(std::numeric_limits<std::int32_t>::max()))
        overflow();
    return static_cast<std::int32_t>(whole);
}

// Closes the key on every way out, as the read must even when it raises.
class OpenKey
{
public:
    // Keeps a reference to the owner's last-error field, so an OpenKey must not outlive the
    // Registry that made it.
    explicit OpenKey(std::int32_t &lastError)
        : m_lastError(lastError)
    {
    }
    // The close runs even on a handle of 0, and its result replaces any earlier mLastError.
    ~OpenKey() { m_lastError = RegistryStore::RegCloseKey(handle); }
    OpenKey(const OpenKey &) = delete;
    OpenKey &operator=(const OpenKey &) = delete;

    RegistryStore::Handle handle = 0;

private:
    std::int32_t &m_lastError;
};

} // namespace

bool Registry::textIsNumeric(const QString &text, double *number)
{
    // Built once. A trailing "." is accepted ("5.") but a lone "." is not, and the number is taken
    // from group 1 without the surrounding blanks.
    static const QRegularExpression numeric(
        QStringLiteral("^[ \\t]*([+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?)[ \\t]*$"));
    const QRegularExpressionMatch m = numeric.match(text);
    if (!m.hasMatch())
        return false;
    // A text beyond the range of a double does not read as a number.
    bool ok = false;
    const double value = m.captured(1).toDouble(&ok);
    // The number is written only on success, so the caller's value stays as it was on failure.
    if (ok && number)
        *number = value;
    return ok;
}

void Registry::testLocation(int noHkeyOffset, int emptyPathOffset, const char *noHkey,
                            const char *emptyPath) const
{
    // An mHKEY of 0 means that no root key was set.
    if (mHKEY == 0)
        raise(noHkeyOffset, noHkey);
    if (mPath.isEmpty())
        raise(emptyPathOffset, emptyPath);
}

RegistryValue Registry::Value()
{
    testLocation(3, 4, "Cannot read a Value with no HKEY.", "Cannot read a Value in an empty Path.");

    RegistryValue result;
    OpenKey key(mLastError);
    // A key that does not open leaves the handle 0, and the query fails on it.
    RegistryStore::RegOpenKey(mHKEY, mPath, key.handle);

    // The first query offers 4 bytes, enough for a REG_DWORD. For a text it supplies the type and
    // the size that becomes the second query's buffer.
    std::uint32_t type = 0;
    std::array<std::uint8_t, 4> word{};
    std::uint32_t size = 4;
    std::int32_t rc = RegistryStore::RegQueryValueEx(key.handle, mName, &type, word.data(), &size);
    // The bytes are little-endian: {0x2C, 0x01, 0, 0} gives 300, and four 0xFF bytes give -1.
    if (type == platform::REG_DWORD) {
        std::uint32_t bits = 0;
        for (int b = 0; b < 4; ++b)
            bits |= std::uint32_t(word[b]) << (8 * b);
        result = static_cast<std::int32_t>(bits);
    } else if (type == platform::REG_SZ) {
        std::vector<std::uint8_t> buffer(size);
        std::uint32_t second = size;
        rc = RegistryStore::RegQueryValueEx(key.handle, mName, &type, buffer.data(), &second);
        if (rc == platform::ERROR_SUCCESS) {
            const QByteArray bytes(reinterpret_cast<const char *>(buffer.data()), qsizetype(buffer.size()));
            // The text stops at its first NUL, and a buffer with no NUL is used whole.
            const qsizetype nul = bytes.indexOf('\0');
            // For example, a first NUL at position 40000 raises Overflow, while one at 32766 is
            // still read.
            if (nul > kLongestText) {
                // The caller may skip the failure without a word, so say what was not used.
                qWarning().noquote() << QStringLiteral(
                                            "Registry value \"%1\" in key %2 holds a text of %3 characters, "
                                            "longer than the %4 that can be read; it is not used.")
                                            .arg(mName, mPath, QString::number(nul),
                                                 QString::number(kLongestText));
                overflow();
            }
            result = fromWindows1252(nul < 0 ? bytes : bytes.left(nul));
        }
    }
    // For a text, mSuccess follows the second query; for any other type it follows the first, and
    // the result stays empty.
    mSuccess = rc == platform::ERROR_SUCCESS;
    return result;
}

void Registry::setValue(const RegistryValue &value)
{
    testLocation(0, 1, "Cannot save a Value with no HKEY.", "Cannot save a Value in an empty Path.");
    if (const auto *number = std::get_if<std::int32_t>(&value)) {
        SaveDWordValue(*number);
    } else if (const auto *text = std::get_if<QString>(&value)) {
        double number = 0;
        // The text "12" is written as the REG_DWORD 12 and " 2.5 " as 2, while "12a" is written as
        // text.
        if (textIsNumeric(*text, &number))
            SaveDWordValue(toDWord(number));
        else
            SaveStringValue(*text);
    } else {
        // An absent value is written as the empty text, a REG_SZ that holds only its NUL.
        SaveStringValue(QString());
    }
}

void Registry::setValue(double number)
{
    testLocation(0, 1, "Cannot save a Value with no HKEY.", "Cannot save a Value in an empty Path.");
    SaveDWordValue(toDWord(number));
}

void Registry::setPath(const QString &path)
{
    // The old path is kept when this raises.
    if (path.isEmpty())
        raise(6, "Cannot assign an empty Path.");
    mPath = path;
}

void Registry::CreateKey()
{
    testLocation(8, 9, "Cannot create Key with no HKEY.", "Cannot create Key in an empty Path.");
    OpenKey key(mLastError);
    // The created key is only closed again, so the call serves only to make the key path.
    mSuccess = RegistryStore::RegCreateKey(mHKEY, mPath, key.handle) == platform::ERROR_SUCCESS;
}

void Registry::DeleteKey()
{
    testLocation(10, 11, "Cannot delete a Key with no HKEY.", "Cannot delete a Key in an empty Path.");
    // No key handle is opened here, so mLastError is the delete's own result and not a close's.
    mLastError = RegistryStore::RegDeleteKey(mHKEY, mPath);
    mSuccess = mLastError == platform::ERROR_SUCCESS;
}

void Registry::DeleteValue()
{
    testLocation(12, 13, "Cannot delete a Value with no HKEY.", "Cannot delete a Value in an empty Path.");
    OpenKey key(mLastError);
    // A key that does not open leaves the handle at 0, and the delete on it then fails, which
    // mSuccess shows.
    RegistryStore::RegOpenKey(mHKEY, mPath, key.handle);
    mSuccess = RegistryStore::RegDeleteValue(key.handle, mName) == platform::ERROR_SUCCESS;
}

void Registry::SetLocation(std::int32_t root, const QString &path, const QString &name)
{
    // The parts are set in order, so an empty path raises after the root key has already changed,
    // and the name is left as it was.
    setHKEY(root);
    setPath(path);
    setName(name);
}

void Registry::SaveDWordValue(std::int32_t number)
{
    // Split into little-endian bytes, the order Value reads back: 300 becomes {0x2C, 0x01, 0, 0}.
    const auto bits = static_cast<std::uint32_t>(number);
    const std::array<std::uint8_t, 4> word{std::uint8_t(bits), std::uint8_t(bits >> 8),
                                           std::uint8_t(bits >> 16), std::uint8_t(bits >> 24)};
    OpenKey key(mLastError);
    // Creating rather than opening makes a missing key path before the write; mSuccess follows
    // only the write.
    RegistryStore::RegCreateKey(mHKEY, mPath, key.handle);
    mSuccess = RegistryStore::RegSetValueEx(key.handle, mName, platform::REG_DWORD, word.data(), 4) ==
               platform::ERROR_SUCCESS;
}

void Registry::SaveStringValue(const QString &text)
{
    // The stored size counts the closing NUL, so "ab" is written as 3 bytes.
    const QByteArray bytes = toWindows1252(text) + '\0';
    OpenKey key(mLastError);
    RegistryStore::RegCreateKey(mHKEY, mPath, key.handle);
    mSuccess = RegistryStore::RegSetValueEx(key.handle, mName, platform::REG_SZ,
                                            reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                                            std::uint32_t(bytes.size())) == platform::ERROR_SUCCESS;
}

/*
 * Finds the system information program through two registry values and starts it. GetKeyValue
 * opens a key, queries one value into a fixed 1024-byte buffer and turns the data into text,
 * closing the key through OpenKey on each return. StartSysInfo tries a full program path first,
 * then a folder to which it adds the file name, and turns any std::exception into false.
 */
#include "shell/SysInfo.h"

#include "platform/CodePage.h"
#include "data/QelError.h"
#include "platform/Paths.h"
#include "platform/ProcessStarter.h"
#include "platform/RegistryStore.h"

#include <array>

using platform::RegistryStore;

namespace sysinfo {

namespace {

// Query, set, create-sub-key, enumerate, notify and create-link rights, and read control.
constexpr std::uint32_t kKeyAccess = 0x2003F;
constexpr std::uint32_t kBufferSize = 1024;

class OpenKey
{
public:
    OpenKey() = default;
    // Closes even the handle of 0 that a failed open leaves; the close result is not kept.
    ~OpenKey() { RegistryStore::RegCloseKey(handle); }
    OpenKey(const OpenKey &) = delete;
    OpenKey &operator=(const OpenKey &) = delete;

    RegistryStore::Handle handle = 0;
};

} // namespace

bool GetKeyValue(std::int32_t KeyRoot, const QString &KeyName, const QString &SubKeyRef, QString &KeyVal)
{
    OpenKey key;
    if (RegistryStore::RegOpenKeyEx(KeyRoot, KeyName, 0, kKeyAccess, key.handle) != platform::ERROR_SUCCESS) {
        KeyVal.clear();
        return false;
    }

    std::array<std::uint8_t, kBufferSize> buffer{};
    std::uint32_t size = kBufferSize;
    std::uint32_t type = 0;
    if (RegistryStore::RegQueryValueEx(key.handle, SubKeyRef, &type, buffer.data(), &size) !=
        platform::ERROR_SUCCESS) {
        KeyVal.clear();
        return false;
    }

    // The last byte of the data decides whether it ends in a NUL; there is none to look at in
    // an empty value.
    if (size == 0)
        throw QelError(5, QStringLiteral("GetKeyValue"),
                       QStringLiteral("Invalid procedure call or argument"));
    // One trailing NUL is dropped: a REG_SZ "C:\x" with its terminator has size 5 and keeps 4
    // bytes.
    const qsizetype kept = buffer[size - 1] == 0 ? size - 1 : size;
    const QByteArray bytes(reinterpret_cast<const char *>(buffer.data()), kept);

    if (type == platform::REG_SZ) {
        KeyVal = fromWindows1252(bytes);
    } else if (type == platform::REG_DWORD) {
        // The bytes go from the last to the first, each written in upper-case hexadecimal.
        for (qsizetype i = bytes.size() - 1; i >= 0; --i)
            KeyVal += QString::number(static_cast<unsigned char>(bytes.at(i)), 16).toUpper();
        KeyVal.prepend(QStringLiteral("&h"));
    }
    return true;
}

bool StartSysInfo()
{
    try {
        QString path;
        // A PATH value names the program itself, and it is started without a check that the file
        // exists.
        if (GetKeyValue(platform::HKEY_LOCAL_MACHINE,
                        QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"), QStringLiteral("PATH"),
                        path)) {
            return platform::ProcessStarter::start(path, {}, platform::WindowStyle::NormalFocus);
        }
        // Otherwise the MSINFO value is taken as the program's folder.
        if (!GetKeyValue(platform::HKEY_LOCAL_MACHINE,
                         QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"),
                         QStringLiteral("MSINFO"), path)) {
            return false;
        }
        // For example, "C:\Tools" becomes "C:\Tools\MSINFO32.EXE".
        path += QStringLiteral("\\MSINFO32.EXE");
        // On this path the file must exist as an ordinary file before it is started.
        if (!platform::Paths::isOrdinaryFile(path))
            return false;
        return platform::ProcessStarter::start(path, {}, platform::WindowStyle::NormalFocus);
    } catch (const std::exception &) {
        // Any std::exception raised by the look-up or the start ends it as unavailable.
        return false;
    }
}

} // namespace sysinfo

#pragma once

#include <QString>
#include <cstdint>

namespace platform {

// Root keys, result codes and value types with the numbers Windows gives them.
constexpr std::int32_t HKEY_CLASSES_ROOT = static_cast<std::int32_t>(0x80000000u);
constexpr std::int32_t HKEY_CURRENT_USER = static_cast<std::int32_t>(0x80000001u);
constexpr std::int32_t HKEY_LOCAL_MACHINE = static_cast<std::int32_t>(0x80000002u);
constexpr std::int32_t HKEY_USERS = static_cast<std::int32_t>(0x80000003u);
constexpr std::int32_t HKEY_CURRENT_CONFIG = static_cast<std::int32_t>(0x80000005u);

constexpr std::int32_t ERROR_SUCCESS = 0;
constexpr std::int32_t ERROR_FILE_NOT_FOUND = 2;
constexpr std::int32_t ERROR_ACCESS_DENIED = 5;
constexpr std::int32_t ERROR_INVALID_HANDLE = 6;
constexpr std::int32_t ERROR_INVALID_PARAMETER = 87;
constexpr std::int32_t ERROR_MORE_DATA = 234;
constexpr std::int32_t ERROR_KEY_DELETED = 1018;

constexpr std::uint32_t REG_NONE = 0;
constexpr std::uint32_t REG_SZ = 1;
constexpr std::uint32_t REG_EXPAND_SZ = 2;
constexpr std::uint32_t REG_BINARY = 3;
constexpr std::uint32_t REG_DWORD = 4;
constexpr std::uint32_t REG_MULTI_SZ = 7;
constexpr std::uint32_t REG_QWORD = 11;

// Our stand-in for the registry: HKEY_LOCAL_MACHINE lives in Paths::prefix() + "/registry.reg",
// in regedit's export format, so an office can export its key on Windows and drop the file in.
// The other roots are empty. HKEY_LOCAL_MACHINE\Software\<key> falls back to
// HKEY_LOCAL_MACHINE\Software\WOW6432Node\<key> when absent, as a 32-bit program sees it. The file
// is read again only when it has changed. The calls behave as the ANSI registry calls do: texts come back in
// Windows-1252 with their NUL, key paths and value names match regardless of letter case, and
// an empty or null value name means the key's default value. Used from the UI thread only.
class RegistryStore
{
public:
    using Handle = std::int32_t;

    static std::int32_t RegOpenKey(Handle key, const QString &subKey, Handle &result);
    // The access mask is accepted as given; the file carries no security.
    static std::int32_t RegOpenKeyEx(Handle key, const QString &subKey, std::uint32_t options,
                                     std::uint32_t access, Handle &result);

    // type, data and size may each be null. With data null the size needed is returned; with a
    // buffer smaller than *size says, ERROR_MORE_DATA, the type and the size needed.
    static std::int32_t RegQueryValueEx(Handle key, const QString &valueName, std::uint32_t *type,
                                        std::uint8_t *data, std::uint32_t *size);

    // Creates the key and any missing keys above it, or opens it when it exists.
    static std::int32_t RegCreateKey(Handle key, const QString &subKey, Handle &result);
    // REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ data are Windows-1252 text, as the ANSI call takes.
    static std::int32_t RegSetValueEx(Handle key, const QString &valueName, std::uint32_t type,
                                      const std::uint8_t *data, std::uint32_t size);
    // A key that still has sub-keys is not deleted (ERROR_ACCESS_DENIED).
    static std::int32_t RegDeleteKey(Handle key, const QString &subKey);
    static std::int32_t RegDeleteValue(Handle key, const QString &valueName);
    static std::int32_t RegCloseKey(Handle key);

    // Tests: the keys opened and not yet closed, and how often the file has been read.
    static int openKeyCount();
    static int fileReads();
};

} // namespace platform

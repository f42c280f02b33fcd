#pragma once

#include <QString>
#include <cstdint>
#include <variant>

// What a registry value reads as: empty (std::monostate: the key or value is absent, or the value
// is neither text nor number), a number (a REG_DWORD, signed) or a text (a REG_SZ up to its first
// NUL). The same type is written back; Registry::setValue also takes any number as a double.
using RegistryValue = std::variant<std::monostate, std::int32_t, QString>;

// One registry value: a root key, a key path under it and a value name. A missing root key or path
// and a number that does not fit are raised as QelError (source "Registry Class"); a failed
// registry call is never raised and shows as an empty read or as ERROR_SUCCESS() false.
class Registry
{
public:
    RegistryValue Value();
    // A number, or a text that reads as one, is written as a REG_DWORD (rounded to the nearest
    // whole number, halves to even; outside the 32-bit range raises "Overflow", number 6); any
    // other value is written as a REG_SZ text.
    void setValue(const RegistryValue &value);
    void setValue(double number);

    std::int32_t HKEY() const { return mHKEY; }
    void setHKEY(std::int32_t root) { mHKEY = root; }
    QString Path() const { return mPath; }
    void setPath(const QString &path);
    QString Name() const { return mName; }
    void setName(const QString &name) { mName = name; }

    void CreateKey();
    void DeleteKey();
    void DeleteValue();
    void SetLocation(std::int32_t root, const QString &path, const QString &name);

    // True when the main registry call of the last operation succeeded.
    bool ERROR_SUCCESS() const { return mSuccess; }

    // Whether a text reads as a number, by the rule writes use: blanks around an optional sign,
    // digits with an optional "." part and an optional exponent ("12", " -2.5 ", "1e3").
    static bool textIsNumeric(const QString &text, double *number = nullptr);

private:
    void SaveDWordValue(std::int32_t number);
    void SaveStringValue(const QString &text);
    void testLocation(int noHkeyOffset, int emptyPathOffset, const char *noHkey, const char *emptyPath) const;

    std::int32_t mHKEY = 0;
    QString mPath;
    QString mName;
    std::int32_t mLastError = 0;
    bool mSuccess = false;
};

#pragma once

#include <QString>
#include <cstdint>

// The About box's registry look-up and its start of the system information program, apart from
// the window.
namespace sysinfo {

// Reads one registry value as text into KeyVal. True when the value was read: a text gives the
// text; a number appends its bytes in hexadecimal to KeyVal and puts "&h" in front; any other type
// leaves KeyVal as it was. False, with KeyVal empty, when the key or value cannot be read. A value
// of size 0 raises a QelError. The key is closed on every path.
bool GetKeyValue(std::int32_t KeyRoot, const QString &KeyName, const QString &SubKeyRef, QString &KeyVal);

// Starts the system information program named in the registry. False when it is unavailable or
// cannot be started; the caller then tells the user.
bool StartSysInfo();

} // namespace sysinfo

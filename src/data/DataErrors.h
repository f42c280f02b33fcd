#pragma once

#include <QString>
#include <cstdint>

// The numbers and sources that the data layer's QelErrors carry. The numbers follow the data
// access platform the windows were written against, so a message box shows familiar ones.
namespace DataErrors {

inline constexpr std::uint32_t OpenFailed = 0x80004005;   // the database could not be opened
inline constexpr std::uint32_t QueryFailed = 0x80040E14;  // the engine refused a statement
inline constexpr std::uint32_t TypeMismatch = 0x80040E07; // a value the field cannot take
inline constexpr std::uint32_t RowNotFound = 0x80040E38;  // row changed or deleted since read
inline constexpr std::uint32_t NoCurrentRecord = 0x800A0BCD;
inline constexpr std::uint32_t ItemNotFound = 0x800A0CC1; // no field of that name or number
inline constexpr std::uint32_t NotUpdatable = 0x800A0CB3;
inline constexpr std::uint32_t ObjectClosed = 0x800A0E78;

inline QString connectionSource()
{
    return QStringLiteral("Connection");
}
inline QString recordsetSource()
{
    return QStringLiteral("Recordset");
}

} // namespace DataErrors

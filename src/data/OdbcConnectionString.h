#pragma once

#include "data/AdoConnectionString.h"

#include <QString>
#include <optional>

// SQL Server through unixODBC and the FreeTDS driver: the ODBC connection string for an ADO
// SQL Server string. The driver is named by its library path, so no registration with
// unixODBC is needed.
namespace OdbcConnectionString {

// The FreeTDS library where Debian puts it, or the registered name "{FreeTDS}" when it is not
// there.
QString defaultDriver();
bool driverInstalled();

// "Driver=...;Server=...;[Port=...;]Database=...;" then either "Trusted_Connection=Yes;" or
// "UID=...;PWD=...;", then "TDS_Version=7.4;ClientCharset=UTF-8;". Data Source may be "host",
// "host\instance", "host,port" or "tcp:host,port". Each value is written as quoted() gives it;
// a value that it cannot carry must be found by uncarried() first.
QString fromAdo(const AdoConnectionString &ado, const QString &driver);

// The server and the database as the user knows them, for messages.
QString server(const AdoConnectionString &ado);
QString database(const AdoConnectionString &ado);

// One value in the form that both unixODBC and FreeTDS read back exactly as it stands, and in
// which neither can find a keyword of its own; nothing when no form can carry it.
std::optional<QString> quoted(const QString &value);

// The name of the setting whose value fromAdo could not carry ("AdminPW"), or the empty text
// when every value can be carried.
QString uncarried(const AdoConnectionString &ado);

} // namespace OdbcConnectionString

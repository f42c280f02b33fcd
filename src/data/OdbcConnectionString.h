#pragma once

#include "data/AdoConnectionString.h"

#include <QString>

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
// "host\instance", "host,port" or "tcp:host,port". Values that need it are put in braces.
QString fromAdo(const AdoConnectionString &ado, const QString &driver);

// The server and the database as the user knows them, for messages.
QString server(const AdoConnectionString &ado);
QString database(const AdoConnectionString &ado);

// One value as an ODBC connection string takes it.
QString quoted(const QString &value);

} // namespace OdbcConnectionString

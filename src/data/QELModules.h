#pragma once

#include <QString>

// Shared routines that every window reaches by name.

// The connection string for the database name "QEL", "Morlaine", "MorlMain" or "MorlTran",
// built from the settings store as it stands now; any other name gives the empty text. For "QEL"
// the main window's caption is set to show where QEL.mdb was found.
QString GetConnectionString(const QString &name);

// The prefix that the return files' names are appended to: the submission program's
// "ReturnsPath" setting with every blank taken out, or else the program's folder and a
// separator (also when the setting holds control characters). Read afresh on every call. A
// message that names a return file shows it through platform::Paths::shown.
QString GetReturnsPath();

// Classifies a day/month/year text: "MT" empty, "NG" incomplete, "id" bad day, "im" bad month,
// "OK" otherwise.
QString CheckDate(const QString &text);

// SQL dialect translation. Queries on the credit union's data are written once, in a mixed
// dialect (Access "#mm/dd/yy#" dates, TRUE and FALSE, "DELETE *", two-argument ISNULL), and
// turned into the dialect in use just before they run. Each routine reads chkSQL from the
// settings store when called: 0 for Access files, 1 for SQL Server.

// The text in the dialect in use. On Access files only ISNULL changes; on SQL Server dates,
// TRUE/FALSE (anywhere, in any case) and "DELETE *" change. Raises the ISNULL error below.
QString SQLTranslate(const QString &sql, bool forceIsNull);

// On SQL Server, every "#mm/dd/yy#" or "#mm/dd/yyyy#" becomes
// CONVERT(DATETIME, 'yyyy-mm-dd 00:00:00', 102); "#" signs pair off in order. Unchanged on
// Access files.
QString SQLDateConvert(const QString &sql);

// Every ISNULL(field, default) becomes IIF(ISNULL(field), default, field), except on SQL Server
// when not forced; a field that holds an ISNULL call of its own is written once, as
// Nz(field, default), so that nesting cannot double the text at every level. A malformed call
// raises QelError 0x8004020D, source "modMorlaine.SQLISNULL".
QString SQLISNULL(const QString &sql, bool forceIsNull);

// A text utility whose Mode is a sum of: 2 replace every Find (without regard to case) by
// ReplaceWith, 32 the same and with a WhiteSpace also 64, 64 remove whitespace, 4 trim the start,
// 8 trim the end, 128 collapse runs of Find and of whitespace to RunLength - 1, 1 upper-case.
// WhiteSpace is a sum of 1 blank, 4 tab, 8 CR, 32 LF, or 0 for all four. A replacement that would
// never end (ReplaceWith holds Find, or keeps forming it again with its neighbours) raises
// QelError 0x800A0005.
QString CleanString(const QString &text, qint32 mode, const QString &find, const QString &replaceWith,
                    qint32 whiteSpace, qint32 runLength);

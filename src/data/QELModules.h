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

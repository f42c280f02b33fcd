#pragma once

#include <QString>

// The six connection settings as the main window's load step leaves them. The members start at
// the values the controls hold before the load step, which they keep when it stops early.
struct MenuSettings
{
    QString txtDatabase;
    int chkSQL = 0;
    int chkAdmin = 1;
    QString sqlUserName;
    QString sqlPW;
    QString SQLSubset;
};

// Reads HKEY_LOCAL_MACHINE\Software\Brunmoor\Morlaine into the settings. A step that fails is
// skipped and the next one runs; a comparison that fails counts as met. Never throws.
MenuSettings LoadMenuSettings();

/*
 * Holds the single process-wide store that current returns and setCurrent replaces.
 */
#include "data/DatabaseSettings.h"

namespace {
DatabaseSettings *g_current = nullptr;
}

DatabaseSettings *DatabaseSettings::current()
{
    return g_current;
}

void DatabaseSettings::setCurrent(DatabaseSettings *settings)
{
    g_current = settings;
}

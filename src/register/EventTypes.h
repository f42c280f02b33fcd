#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The register's record kinds and the type codes that two of them carry.
namespace EventTypes {

// The six kinds, in the order the entry window lists them.
const QStringList &kinds();

struct TypeEntry
{
    int code;
    QString label;
};

// The type list of an entity text: the three exception types for "Exception", the nine
// endowment types for "Endowment" (letter case counting), nothing for any other text.
QList<TypeEntry> typeListFor(const QString &entityText);

// True when saving the entity without a type deserves a warning: the same two texts, exactly.
bool expectsType(const QString &entityText);

// The first entry whose first three characters equal those of the stored text (a shorter text
// compares whole), letter case counting; -1 when none does or the stored text is empty.
int matchEntity(const QStringList &entries, const QString &stored);

} // namespace EventTypes

#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

class Connection;
class Recordset;

// The pending events that a periodic return reports, as its window takes them when it opens.
namespace PendingEvents {

inline const QString kMinIdQuery =
    QStringLiteral("SELECT Min(ID) FROM Qelmoras WHERE RecordOutput = False ;");
inline const QString kMaxIdQuery =
    QStringLiteral("SELECT Max(ID) FROM Qelmoras WHERE RecordOutput = False ;");
inline const QString kPendingQuery =
    QStringLiteral("SELECT * FROM Qelmoras WHERE RecordOutput = False ORDER BY Entity, CRN;");

// The smallest or largest pending ID: 0 when nothing is pending, or when the query fails or
// gives no whole number that fits 32 bits.
std::int32_t idFrom(Connection &connection, const QString &query);

// Opens the snapshot: static and updatable, and a row is only saved while the whole of it still
// holds what was read, so that no event is marked sent with a line that no longer matches it.
// Raises QelError.
void open(Recordset &rows, Connection &connection);

// The list's entries, Entity + " - " + CRN for each row from first to last; leaves the rows at
// their end. Raises QelError.
QStringList listEntries(Recordset &rows);

} // namespace PendingEvents

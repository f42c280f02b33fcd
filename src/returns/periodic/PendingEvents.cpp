/*
 * Reads the pending events from the register for the output window: the smallest and largest
 * pending ID, an updatable snapshot of the pending rows, and the list lines shown for them. open()
 * must come before listEntries(), which walks the snapshot from its first row and leaves it at its
 * end. The writer then reuses that same snapshot to write and mark the rows.
 */
#include "returns/periodic/PendingEvents.h"

#include "data/Connection.h"
#include "data/QelError.h"
#include "data/Recordset.h"

#include <QStringBuilder>
#include <limits>

namespace PendingEvents {

std::int32_t idFrom(Connection &connection, const QString &query)
{
    try {
        Recordset rs;
        rs.open(query, connection);
        // An empty result, like a null one below, gives 0, the same value as a failed query.
        if (rs.eof())
            return 0;
        const Value id = rs.field(0);
        if (id.isNull())
            return 0;
        const std::int64_t n = id.toInteger();
        // An ID outside the 32-bit range is treated like no ID, so a caller cannot tell it apart
        // from an empty table.
        if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
            return 0;
        return std::int32_t(n);
    } catch (const QelError &) {
        return 0;
    }
}

void open(Recordset &rows, Connection &connection)
{
    rows.setUpdateCriteria(Recordset::UpdateCriteria::AllColumns);
    rows.open(kPendingQuery, connection, Recordset::CursorType::Static, Recordset::LockType::Optimistic);
}

QStringList listEntries(Recordset &rows)
{
    int entity = -1;
    int crn = -1;
    for (int i = 0; i < rows.fieldCount(); ++i) {
        // Only the first column of each name is taken, and a repeated name is passed over.
        if (rows.fieldName(i).compare(QLatin1String("Entity"), Qt::CaseInsensitive) == 0 && entity < 0)
            entity = i;
        else if (rows.fieldName(i).compare(QLatin1String("CRN"), Qt::CaseInsensitive) == 0 && crn < 0)
            crn = i;
    }
    if (entity < 0 || crn < 0) // the field's own error
        rows.field(entity < 0 ? QStringLiteral("Entity") : QStringLiteral("CRN"));
    QStringList entries;
    // recordCount() only sizes the list; the loop itself stops at eof.
    entries.reserve(rows.recordCount());
    const QString separator = QStringLiteral(" - ");
    for (rows.moveFirst(); !rows.eof(); rows.moveNext())
        entries.append(rows.field(entity).toText() % separator % rows.field(crn).toText());
    return entries;
}

} // namespace PendingEvents

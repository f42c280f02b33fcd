#include "returns/periodic/PendingEvents.h"

#include "data/Connection.h"
#include "data/QelError.h"
#include "data/Recordset.h"

#include <limits>

namespace PendingEvents {

std::int32_t idFrom(Connection &connection, const QString &query)
{
    try {
        Recordset rs;
        rs.open(query, connection);
        if (rs.eof())
            return 0;
        const Value id = rs.field(0);
        if (id.isNull())
            return 0;
        const std::int64_t n = id.toInteger();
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
    QStringList entries;
    entries.reserve(rows.recordCount());
    rows.moveFirst();
    while (!rows.eof()) {
        entries.append(rows.field(QStringLiteral("Entity")).toText() + QStringLiteral(" - ") +
                       rows.field(QStringLiteral("CRN")).toText());
        rows.moveNext();
    }
    return entries;
}

} // namespace PendingEvents

#pragma once

#include "data/Value.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <utility>

class Connection;

// The rows of one query, all fetched when it opens (client side). A static, optimistic
// recordset over one table can edit its current row, add a row and delete the current row;
// the change reaches the table by the row's key when update() or deleteCurrent() runs.
// Query texts are in the Jet dialect; values go in as bound parameters ("?").
class Recordset
{
public:
    enum class CursorType { ForwardOnly, Static };
    enum class LockType { ReadOnly, Optimistic };
    // What an optimistic update requires of the row in the table: that the fields being changed
    // still hold what was read (the default), or that every field does.
    enum class UpdateCriteria { ChangedColumns, AllColumns };

    Recordset();
    ~Recordset();

    void open(const QString &sql, Connection &connection, CursorType cursor = CursorType::ForwardOnly,
              LockType lock = LockType::ReadOnly, const QVariantList &parameters = {});
    bool isOpen() const;
    void close();
    // Runs the query the recordset is open on again, with new parameter values. Its translation
    // and its fields' kinds are reused, so a loop that runs one query per row pays for them once.
    // Changes not yet saved are dropped. The statement stays prepared on the connection until
    // close(); rows that cannot all be read leave the recordset closed. Give values of the same
    // kinds as at open: whether a value is text decided how its comparison was translated.
    void requery(const QVariantList &parameters = {});

    bool bof() const;
    bool eof() const;
    void moveFirst();
    void moveNext();
    int recordCount() const;

    int fieldCount() const;
    QString fieldName(int index) const;
    Value field(int index) const;
    Value field(const QString &name) const; // names match regardless of letter case

    // Editing (Optimistic only). setField converts to the column's kind; a text given to a
    // date column is read day first ("dd/mm/yyyy") and a text that is no date is refused with
    // QelError, leaving the row as it was.
    void edit();
    void addNew();
    void setField(const QString &name, const Value &value);
    void update();
    void cancelUpdate();
    void deleteCurrent();

    void setUpdateCriteria(UpdateCriteria criteria);

    // Sets the fields to the values on every row and saves them all at once: every row or none.
    // Each row must still hold what was read, as update() requires; when one does not, nothing
    // changes, the recordset stands on that row and QelError RowNotFound is raised.
    void updateAll(const QList<std::pair<QString, Value>> &fields);

    // Reads every row again from its table, keeping the set of rows and the position: after a
    // rolled-back transaction the rows show what the table holds. A row that is no longer in
    // the table keeps what was read.
    void resync();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

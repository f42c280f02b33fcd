/*
 * Ties one transaction to an object's lifetime: the constructor begins it, and commit(),
 * rollback() and the destructor each act only while the active flag is set, so it ends once.
 */
#include "data/Transaction.h"

#include "data/Connection.h"
#include "data/QelError.h"

Transaction::Transaction(Connection &connection)
    : m_connection(connection)
{
    m_connection.beginTrans();
    m_active = true;
}

Transaction::~Transaction()
{
    rollback();
}

void Transaction::commit()
{
    if (!m_active)
        return;
    m_connection.commitTrans();
    m_active = false;
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    // Cleared before the call, so a failed rollback is not tried again by the destructor.
    m_active = false;
    try {
        m_connection.rollbackTrans();
    } catch (const QelError &) {
        // The database ends an open transaction itself when the connection closes.
    }
}

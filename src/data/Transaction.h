#pragma once

class Connection;

// Owns one transaction on a connection: begun when made, rolled back when it goes out of scope
// without commit(), as when a failure leaves the scope early.
class Transaction
{
public:
    explicit Transaction(Connection &connection); // raises QelError when it cannot begin
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Raises QelError when the database refuses; the transaction is then still open, and the
    // destructor rolls it back.
    void commit();
    void rollback(); // at once; a failure to roll back is not reported

    bool isActive() const { return m_active; }

private:
    Connection &m_connection;
    bool m_active = false;
};

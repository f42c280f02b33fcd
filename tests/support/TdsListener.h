#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <mutex>
#include <thread>

namespace testsupport {

// A stand-in SQL Server on 127.0.0.1, on a port of the system's choosing. It speaks just enough
// TDS for the FreeTDS driver to log in, and records every login as the driver sent it. It either
// refuses each login, or accepts it and answers every request with an empty success, except
// where told otherwise (a one-row answer, or dropping the connection). It runs on a thread of its
// own, since opening a connection blocks the caller until the login is answered.
class TdsListener
{
public:
    enum class Logins { Refuse, Accept };

    struct Login
    {
        QString host;
        QString user;
        QString password; // as it was decoded from the packet
        QString application;
        QString server;
        QString database;
    };

    // Whether FreeTDS and Qt's ODBC plugin are installed, so that a connection can reach it.
    static bool driverAvailable();

    explicit TdsListener(Logins logins);
    ~TdsListener();
    TdsListener(const TdsListener &) = delete;
    TdsListener &operator=(const TdsListener &) = delete;

    quint16 port() const { return m_port; }
    // "127.0.0.1,<port>", as a data source names it.
    QString dataSource() const;

    // A request whose text holds fragment is answered with one row of one integer column.
    void answer(const QString &fragment, const QString &column, int value);
    // A request whose text holds fragment closes its connection instead of being answered.
    void dropOn(const QString &fragment);

    QList<Login> logins() const;
    enum class Request { Any, Batch }; // a batch: plain SQL text, as against a procedure call
    // The number of requests received whose text holds fragment, on any connection.
    int received(const QString &fragment, Request kind = Request::Any) const;

private:
    struct Client;
    struct Reply
    {
        QByteArray fragment; // UTF-16LE, as it stands in a request
        bool drop = false;
        QString column;
        int value = 0;
    };

    void serve();
    bool handle(Client &client, quint8 type, const QByteArray &message);

    Logins m_logins;
    int m_socket = -1;
    int m_wake[2] = {-1, -1};
    quint16 m_port = 0;
    mutable std::mutex m_mutex;
    QList<Login> m_received;
    QList<std::pair<quint8, QByteArray>> m_requests; // packet type, content
    QList<Reply> m_replies;
    std::thread m_thread;
};

} // namespace testsupport

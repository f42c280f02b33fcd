/*
 * Runs a minimal TDS server in a background thread for tests: the constructor binds a loopback
 * socket and starts serve(), which polls the listening socket, a wake-up pipe and every client.
 * Incoming bytes are split into 8-byte-header packets and joined into messages, then handle()
 * answers each one. Prelogin, login and attention replies are built from fixed tokens, and logins
 * and other requests are recorded under m_mutex. Test code adds canned replies and reads those
 * records from its own thread. The destructor writes to the pipe so that serve() returns, then
 * joins the thread.
 */
#include "support/TdsListener.h"

#include "data/OdbcConnectionString.h"

#include <QSqlDatabase>
#include <QtEndian>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

namespace {

// Packet types and tokens of the protocol, as far as they are used here.
constexpr quint8 kSqlBatch = 0x01;
constexpr quint8 kReply = 0x04;
constexpr quint8 kLogin7 = 0x10;
constexpr quint8 kPrelogin = 0x12;
constexpr quint8 kAttention = 0x06;
constexpr quint8 kEndOfMessage = 0x01;

// Copies the string's UTF-16 code units as raw bytes, two per character, so that fragments can be
// matched byte-for-byte against request text.
QByteArray utf16(const QString &text)
{
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

// Appends protocol fields to a byte array: little-endian integers unless named "be", and strings
// as UTF-16.
class Writer
{
public:
    void byte(quint8 b) { m_data.append(char(b)); }
    void u16(quint16 v) { append(qToLittleEndian(v)); }
    void u16be(quint16 v) { append(qToBigEndian(v)); }
    void u32(quint32 v) { append(qToLittleEndian(v)); }
    void u64(quint64 v) { append(qToLittleEndian(v)); }
    void chars(const QString &text) { m_data.append(utf16(text)); }
    // The one-byte prefix counts characters, not bytes: a 7-character name writes 7 and then 14
    // bytes.
    void bVarchar(const QString &text)
    {
        byte(quint8(text.size()));
        chars(text);
    }
    void usVarchar(const QString &text)
    {
        u16(quint16(text.size()));
        chars(text);
    }
    void raw(const QByteArray &bytes) { m_data.append(bytes); }
    const QByteArray &data() const { return m_data; }

private:
    template <typename T> void append(T v) { m_data.append(reinterpret_cast<const char *>(&v), sizeof v); }
    QByteArray m_data;
};

// Wraps a payload as one complete packet whose big-endian length includes the 8-byte header, so a
// 20-byte payload gets the length 28.
QByteArray packet(quint8 type, const QByteArray &payload)
{
    QByteArray out(8, '\0');
    out[0] = char(type);
    out[1] = char(kEndOfMessage);
    qToBigEndian(quint16(payload.size() + 8), out.data() + 2);
    qToBigEndian(quint16(0x34), out.data() + 4);
    out[6] = 1;
    return out + payload;
}

void done(Writer &w, quint16 status, quint64 rows = 0)
{
    w.byte(0xFD);
    w.u16(status);
    w.u16(0);
    w.u64(rows);
}

QByteArray preloginReply()
{
    // VERSION, then ENCRYPTION "not supported", so that the login follows in the clear.
    const QByteArray version("\x10\x00\x07\xd0\x00\x00", 6);
    const QByteArray encryption(1, '\x02');
    // Two 5-byte option entries (token, offset, length) plus the one-byte terminator, so the data
    // starts at 11: VERSION at 11 for 6 bytes, then ENCRYPTION at 17 for 1 byte.
    const quint16 dataStart = 2 * 5 + 1;
    Writer w;
    w.byte(0x00);
    w.u16be(dataStart);
    w.u16be(quint16(version.size()));
    w.byte(0x01);
    w.u16be(quint16(dataStart + version.size()));
    w.u16be(quint16(encryption.size()));
    w.byte(0xFF);
    w.raw(version);
    w.raw(encryption);
    return w.data();
}

QByteArray loginRefused(const QString &user)
{
    const QString text = QStringLiteral("Login failed for user '%1'.").arg(user);
    Writer token;
    token.u32(18456);
    token.byte(1);  // state
    token.byte(14); // class
    token.usVarchar(text);
    token.bVarchar(QStringLiteral("STANDIN"));
    token.bVarchar(QString());
    token.u32(1);
    Writer w;
    w.byte(0xAA);
    w.u16(quint16(token.data().size()));
    w.raw(token.data());
    done(w, 0x0002);
    return w.data();
}

QByteArray loginAccepted(const QString &database)
{
    Writer w;
    Writer change;
    change.byte(1); // database
    change.bVarchar(database);
    change.bVarchar(QStringLiteral("master"));
    w.byte(0xE3);
    w.u16(quint16(change.data().size()));
    w.raw(change.data());

    const QString product = QStringLiteral("Stand-in");
    w.byte(0xAD);
    // The length covers the interface byte, the 4 version bytes, the name's length byte, its
    // UTF-16 bytes and the last 4 bytes; an 8-character name gives 26.
    w.u16(quint16(1 + 4 + 1 + 2 * product.size() + 4));
    w.byte(1);                                // the T-SQL interface
    w.raw(QByteArray("\x74\x00\x00\x04", 4)); // protocol 7.4
    w.bVarchar(product);
    w.raw(QByteArray("\x10\x00\x00\x01", 4));
    done(w, 0);
    return w.data();
}

QByteArray oneRow(const QString &column, int value)
{
    Writer w;
    w.byte(0x81); // column description
    w.u16(1);
    w.u32(0);
    w.u16(0);
    w.byte(0x38); // a four-byte integer
    w.bVarchar(column);
    w.byte(0xD1); // row
    w.u32(quint32(value));
    done(w, 0x0010, 1);
    return w.data();
}

// Reads a 16-bit offset and a 16-bit character count at position at, then takes 2 × count bytes
// from that offset; a message too short to hold the pair gives an empty string.
QString loginField(const QByteArray &login, int at, bool password = false)
{
    if (login.size() < at + 4)
        return QString();
    const quint16 offset = qFromLittleEndian<quint16>(login.constData() + at);
    const quint16 chars = qFromLittleEndian<quint16>(login.constData() + at + 2);
    QByteArray bytes = login.mid(offset, 2 * chars);
    if (password) {
        // The client swaps each byte's halves and then XORs it with 0xA5: undone in reverse.
        for (char &c : bytes) {
            // For example, a received 0xB3 becomes 0x16 after the XOR, and swapping halves gives
            // 0x61, the letter a.
            const quint8 b = quint8(c) ^ 0xA5;
            c = char(quint8((b << 4) | (b >> 4)));
        }
    }
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
}

// Loops because send may write only part of the buffer; MSG_NOSIGNAL turns a closed peer into an
// error return rather than a signal, and on any error the rest is dropped.
void sendAll(int fd, const QByteArray &bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += n;
    }
}

} // namespace

struct TdsListener::Client
{
    // buffer holds bytes not yet framed into a whole packet; message gathers the payloads of the
    // current message until its last packet.
    int fd = -1;
    QByteArray buffer;
    QByteArray message;
};

bool TdsListener::driverAvailable()
{
    // A connection needs both the FreeTDS ODBC driver and Qt's QODBC plugin; either one missing
    // makes this false.
    return OdbcConnectionString::driverInstalled() &&
           QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC"));
}

TdsListener::TdsListener(Logins logins)
    : m_logins(logins)
{
    // The zeroed address has port 0, so bind lets the system pick a free port, which getsockname
    // then reads back.
    m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(m_socket, 8) != 0 ||
        ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length) != 0 || ::pipe(m_wake) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    m_port = ntohs(address.sin_port);
    // Started last, after the port and the wake-up pipe exist, since serve() polls both.
    m_thread = std::thread([this] { serve(); });
}

TdsListener::~TdsListener()
{
    // Any byte on the pipe makes poll return and serve() break; the join must come before the
    // closes because the thread still uses these descriptors.
    const char stop = 0;
    (void)!::write(m_wake[1], &stop, 1);
    m_thread.join();
    ::close(m_wake[0]);
    ::close(m_wake[1]);
    ::close(m_socket);
}

QString TdsListener::dataSource() const
{
    return QStringLiteral("127.0.0.1,%1").arg(m_port);
}

void TdsListener::answer(const QString &fragment, const QString &column, int value)
{
    const std::lock_guard lock(m_mutex);
    // Replies are searched in the order they were added, so the earliest matching fragment wins.
    m_replies.append({utf16(fragment), false, column, value});
}

void TdsListener::dropOn(const QString &fragment)
{
    const std::lock_guard lock(m_mutex);
    m_replies.append({utf16(fragment), true, QString(), 0});
}

QList<TdsListener::Login> TdsListener::logins() const
{
    const std::lock_guard lock(m_mutex);
    return m_received;
}

int TdsListener::received(const QString &fragment, Request kind) const
{
    const QByteArray needle = utf16(fragment);
    const std::lock_guard lock(m_mutex);
    int count = 0;
    // Each stored request counts at most once; with Request::Batch only SQL batch packets are
    // counted.
    for (const auto &[type, request] : m_requests) {
        if (kind == Request::Any || type == kSqlBatch)
            count += request.contains(needle) ? 1 : 0;
    }
    return count;
}

void TdsListener::serve()
{
    std::vector<Client> clients;
    for (;;) {
        // Index 0 is the wake pipe, 1 the listening socket and i + 2 the i-th client, so the
        // client list must not change between building this array and reading revents.
        std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {m_socket, POLLIN, 0}};
        for (const Client &c : clients)
            fds.push_back({c.fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0)
            continue;
        if (fds[0].revents)
            break;
        std::vector<Client> kept;
        for (size_t i = 0; i < clients.size(); ++i) {
            Client &c = clients[i];
            bool open = true;
            if (fds[i + 2].revents) {
                char chunk[4096];
                const ssize_t n = ::recv(c.fd, chunk, sizeof chunk, 0);
                open = n > 0;
                if (open)
                    c.buffer.append(chunk, n);
                // Frames complete packets: with 30 bytes buffered and a first length of 20, 12
                // payload bytes join the message and 10 bytes wait for the next pass; a length
                // below the header size closes the connection.
                while (open && c.buffer.size() >= 8) {
                    const quint16 length = qFromBigEndian<quint16>(c.buffer.constData() + 2);
                    if (length < 8) {
                        open = false;
                        break;
                    }
                    if (c.buffer.size() < length)
                        break;
                    const quint8 type = quint8(c.buffer.at(0));
                    const bool last = (quint8(c.buffer.at(1)) & kEndOfMessage) != 0;
                    c.message.append(c.buffer.mid(8, length - 8));
                    c.buffer.remove(0, length);
                    if (last) {
                        open = handle(c, type, c.message);
                        c.message.clear();
                    }
                }
            }
            if (open)
                kept.push_back(std::move(c));
            else
                ::close(c.fd);
        }
        clients = std::move(kept);
        // Accepted after the client list is rebuilt, so the new descriptor is polled in the next
        // round.
        if (fds[1].revents) {
            const int fd = ::accept(m_socket, nullptr, nullptr);
            if (fd >= 0)
                clients.push_back({fd, {}, {}});
        }
    }
    for (const Client &c : clients)
        ::close(c.fd);
}

// Returns false to have serve() close the connection; every reply is sent as one complete packet.
bool TdsListener::handle(Client &client, quint8 type, const QByteArray &message)
{
    if (type == kPrelogin) {
        sendAll(client.fd, packet(kReply, preloginReply()));
        return true;
    }
    if (type == kLogin7) {
        // The offsets hold offset and length pairs, read in the order of the Login fields: host,
        // user, password, application, server, database.
        Login login{loginField(message, 36), loginField(message, 40), loginField(message, 44, true),
                    loginField(message, 48), loginField(message, 52), loginField(message, 68)};
        {
            const std::lock_guard lock(m_mutex);
            m_received.append(login);
        }
        sendAll(client.fd, packet(kReply, m_logins == Logins::Refuse ? loginRefused(login.user)
                                                                     : loginAccepted(login.database)));
        return true;
    }
    if (type == kAttention) {
        Writer w;
        done(w, 0x0020);
        sendAll(client.fd, packet(kReply, w.data()));
        return true;
    }

    // A default Reply has an empty fragment and no drop, which selects the empty success below.
    Reply reply;
    {
        const std::lock_guard lock(m_mutex);
        // The request is recorded before matching, so a request that drops its connection is still
        // counted by received().
        m_requests.append({type, message});
        for (const Reply &r : std::as_const(m_replies)) {
            if (message.contains(r.fragment)) {
                reply = r;
                break;
            }
        }
    }
    if (reply.drop)
        return false;
    if (!reply.fragment.isEmpty()) {
        sendAll(client.fd, packet(kReply, oneRow(reply.column, reply.value)));
    } else {
        Writer w;
        done(w, 0);
        sendAll(client.fd, packet(kReply, w.data()));
    }
    return true;
}

} // namespace testsupport

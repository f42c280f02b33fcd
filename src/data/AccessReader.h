#pragma once

#include "data/accessreader/AccessWire.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <chrono>
#include <string_view>

// The program's end of qel-access-reader, the process that reads an Access file through libmdb
// (see accessreader/AccessWire.h). It starts the reader on one file with an argument list and
// takes its frames, watching that it goes on answering. A reader that crashes, is ended by its
// memory limit or stays silent too long is a failure, which the caller words for the user; the
// reader is then gone, and reading again takes a new one.
class AccessReader
{
public:
    enum class Failure {
        None,
        NotStarted, // the reader program is missing or cannot be started
        Ended,      // it ended before its answer was complete: a crash or its memory limit
        Silent,     // it gave no sign of progress for silenceLimit(), and was stopped
        Garbled,    // a frame that makes no sense
    };

    struct Frame
    {
        AccessWire::Frame kind = AccessWire::Frame::Failure;
        const char *data = nullptr;
        std::size_t size = 0;
    };

    // qel-access-reader beside this program (its installed place), or else the program that the
    // environment variable QEL_ACCESS_READER names, which the tests and benchmarks set.
    static QString program();

    // How long the reader may go without sending anything before it counts as hanging. Reading
    // sends frames all the time, so only a loop inside libmdb or a share that stopped answering
    // comes near it.
    static std::chrono::milliseconds silenceLimit();
    static void setSilenceLimit(std::chrono::milliseconds limit); // tests shorten it

    explicit AccessReader(const QString &file);
    ~AccessReader();
    AccessReader(const AccessReader &) = delete;
    AccessReader &operator=(const AccessReader &) = delete;

    Failure failure() const { return m_failure; }
    const QString &failureDetail() const { return m_detail; } // the system's words, if any

    void send(AccessWire::Frame kind, std::string_view payload);

    // The next frame, whose data stays valid until the next call; false on a failure.
    bool next(Frame *frame);

    // Stops the reader at once, when the rest of its answer is not wanted: waiting for it to end
    // would take in all that it still sends.
    void abandon();

private:
    bool fill(std::size_t size);
    void fail(Failure failure, const QString &detail = QString());

    QProcess m_process;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    Failure m_failure = Failure::None;
    QString m_detail;
};

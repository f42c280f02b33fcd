/*
 * Runs the reader program as a child process over one file, writes framed requests to it and reads
 * framed answers back through a growing buffer. send builds each frame with AccessWire's start and
 * finish helpers; next reads a header, whose byte 0 is the kind and bytes 1 to 4 the body size,
 * checks that size against the frame limit and then waits for the whole body. All waiting happens
 * in fill, which keeps reading until enough bytes are buffered and records a failure when the
 * process has ended or stayed silent too long. A recorded failure kills the process, and from then
 * on send writes nothing and next returns false.
 */
#include "data/AccessReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <atomic>
#include <climits>

namespace {

// The silence limit in milliseconds, shared by every reader; atomic, so it can be set and read
// from any thread.
std::atomic<qint64> silenceMs{30000};

} // namespace

QString AccessReader::program()
{
    // Without a QCoreApplication the program's folder is unknown, so beside stays empty.
    const QString beside = QCoreApplication::instance()
                               ? QCoreApplication::applicationDirPath() + QStringLiteral("/qel-access-reader")
                               : QString();
    if (!beside.isEmpty() && QFileInfo(beside).isExecutable())
        return beside;
    const QString named = qEnvironmentVariable("QEL_ACCESS_READER");
    if (!named.isEmpty())
        return named;
    // A beside path that is not executable is still returned when the variable is unset, so a
    // start failure names the expected place; with no application at all the bare name is left to
    // QProcess's search of PATH.
    return beside.isEmpty() ? QStringLiteral("qel-access-reader") : beside;
}

std::chrono::milliseconds AccessReader::silenceLimit()
{
    return std::chrono::milliseconds(silenceMs.load());
}

void AccessReader::setSilenceLimit(std::chrono::milliseconds limit)
{
    silenceMs = limit.count();
}

AccessReader::AccessReader(const QString &file)
{
    m_process.setProgram(program());
    m_process.setArguments({file});
    // libmdb's warnings on a damaged file, and a crash report, belong on the program's own.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QIODevice::ReadWrite);
    // Waits with no time limit; a reader that cannot start leaves a constructed object in the
    // NotStarted state with the system's text, so callers must check failure().
    if (!m_process.waitForStarted(-1))
        fail(Failure::NotStarted, m_process.errorString());
}

AccessReader::~AccessReader()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel(); // the reader ends when its input does
    // The reader gets five seconds to end on its own; after that it is killed and waited for
    // without limit, so no process outlives the object.
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(-1);
    }
}

void AccessReader::fail(Failure failure, const QString &detail)
{
    m_failure = failure;
    m_detail = detail;
    abandon();
}

void AccessReader::abandon()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(-1);
    }
}

void AccessReader::send(AccessWire::Frame kind, std::string_view payload)
{
    // After a failure the process has been killed, so nothing is written.
    if (m_failure != Failure::None)
        return;
    std::string out;
    const std::size_t at = AccessWire::startFrame(out, kind);
    out.append(payload);
    AccessWire::finishFrame(out, at);
    // Written while the answer is awaited: next() waits for it.
    m_process.write(out.data(), qint64(out.size()));
}

bool AccessReader::fill(std::size_t size)
{
    if (m_failure != Failure::None)
        return false;
    QElapsedTimer quiet;
    quiet.start();
    // The unread part is everything from m_pos to the end of the buffer.
    while (std::size_t(m_buffer.size() - m_pos) < size) {
        if (m_process.bytesAvailable() > 0) {
            // Consumed bytes are dropped only once they fill at least half the buffer: with 100
            // bytes buffered and m_pos at 60, the first 60 go and m_pos becomes 0. This move is
            // why a frame's data lasts only until the next call.
            if (m_pos > 0 && m_pos >= m_buffer.size() / 2) {
                m_buffer.remove(0, m_pos);
                m_pos = 0;
            }
            m_buffer.append(m_process.readAll());
            // Restarted on every arrival, so the limit bounds each quiet spell, not the whole
            // answer.
            quiet.restart();
            continue;
        }
        // Checked only after the available bytes are taken, so output the reader wrote before
        // ending is still read.
        if (m_process.state() == QProcess::NotRunning) {
            fail(Failure::Ended);
            return false;
        }
        const qint64 left = silenceMs.load() - quiet.elapsed();
        if (left <= 0) {
            fail(Failure::Silent);
            return false;
        }
        // Waits no longer than the silence left; the clamp keeps the value within the int that
        // waitForReadyRead takes.
        m_process.waitForReadyRead(int(qMin<qint64>(left, INT_MAX)));
    }
    return true;
}

bool AccessReader::next(Frame *frame)
{
    if (!fill(AccessWire::kHeaderSize))
        return false;
    const char *head = m_buffer.constData() + m_pos;
    const std::uint32_t size = AccessWire::getU32(head + 1);
    // Checked before waiting for the body, so a nonsense size cannot make the buffer grow toward
    // it.
    if (size > AccessWire::kFrameLimit) {
        fail(Failure::Garbled);
        return false;
    }
    if (!fill(AccessWire::kHeaderSize + size))
        return false;
    // Read again because fill may have appended to or compacted the buffer, moving its data.
    head = m_buffer.constData() + m_pos;
    frame->kind = AccessWire::Frame(head[0]);
    frame->data = head + AccessWire::kHeaderSize;
    frame->size = size;
    m_pos += qsizetype(AccessWire::kHeaderSize + size);
    return true;
}

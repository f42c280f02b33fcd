#pragma once

// The reader's end of the wire (see AccessWire.h): frames written to standard output, the
// program's requests read from standard input. The benchmarks' stand-in reader shares it.

#include "data/accessreader/AccessWire.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace AccessWire {

inline void writeOut(const std::string &bytes)
{
    const char *p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            std::exit(0); // the program has gone
        p += n;
        left -= std::size_t(n);
    }
}

inline bool readIn(char *p, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::read(STDIN_FILENO, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= std::size_t(n);
    }
    return true;
}

// The name of the next table asked for; false when the program has closed the pipe, or sent
// what is no request.
inline bool nextRequest(std::string *name)
{
    char header[kHeaderSize];
    if (!readIn(header, kHeaderSize))
        return false;
    const std::uint32_t size = getU32(header + 1);
    if (header[0] != char(Frame::Table) || size > 64 * 1024)
        return false;
    name->assign(size, '\0');
    return readIn(name->data(), size);
}

inline void sendFailure(Reason reason, std::string_view detail = {})
{
    std::string out;
    const std::size_t at = startFrame(out, Frame::Failure);
    out.push_back(char(reason));
    putText(out, detail);
    finishFrame(out, at);
    writeOut(out);
}

inline void sendCatalog(const std::vector<std::string_view> &tables)
{
    std::string out;
    const std::size_t at = startFrame(out, Frame::Catalog);
    putU32(out, std::uint32_t(tables.size()));
    for (const std::string_view name : tables)
        putText(out, name);
    finishFrame(out, at);
    writeOut(out);
}

// One table's answer: its columns, then its rows gathered into frames of about kRowsFrameSize (a
// small table goes out in one write), then the end. The columns and then each row's values are
// appended to out(). A sender dropped before finish() leaves the rest unsent, so that a failure
// can be sent in its place.
class TableSender
{
public:
    TableSender() { m_frame = startFrame(m_out, Frame::Columns); }

    std::string &out() { return m_out; }

    void columnsDone()
    {
        finishFrame(m_out, m_frame);
        m_frame = startFrame(m_out, Frame::Rows);
    }

    void rowDone()
    {
        ++m_rows;
        if (m_out.size() < kRowsFrameSize)
            return;
        finishFrame(m_out, m_frame);
        writeOut(m_out);
        m_out.clear();
        m_frame = startFrame(m_out, Frame::Rows);
    }

    void finish()
    {
        if (m_out.size() > m_frame + kHeaderSize)
            finishFrame(m_out, m_frame);
        else
            m_out.resize(m_frame); // no rows since the last frame
        m_frame = startFrame(m_out, Frame::End);
        putU64(m_out, m_rows);
        finishFrame(m_out, m_frame);
        writeOut(m_out);
        m_out.clear();
    }

private:
    std::string m_out;
    std::size_t m_frame = 0;
    std::uint64_t m_rows = 0;
};

} // namespace AccessWire

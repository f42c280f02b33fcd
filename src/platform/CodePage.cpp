#include "platform/CodePage.h"

namespace {

// Bytes 0x80-0x9F of the code page; the five it leaves undefined map to the C1 controls of the
// same number, as Windows itself decodes them.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

QByteArray toWindows1252(const QString &text)
{
    QByteArray out;
    appendWindows1252(out, text);
    return out;
}

void appendWindows1252(QByteArray &out, const QString &text)
{
    // One byte per character at most, so the bytes are written in place.
    const qsizetype start = out.size();
    out.resize(start + text.size());
    char *bytes = out.data() + start;
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            bytes[n++] = char(c);
            continue;
        }
        char mapped = '?';
        for (int b = 0; b < 32; ++b) {
            if (kHighControls[b] == c) {
                mapped = char(0x80 + b);
                break;
            }
        }
        bytes[n++] = mapped;
        // A character outside the basic plane is one "?", not one per half.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
    }
    out.truncate(start + n);
}

QString fromWindows1252(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        out += (b >= 0x80 && b < 0xA0) ? QChar(kHighControls[b - 0x80]) : QChar(char16_t(b));
    }
    return out;
}

QString windows1252Field(const QString &text, int width)
{
    qsizetype end = 0;
    int characters = 0;
    while (end < text.size() && characters < width) {
        const bool pair =
            text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate();
        end += pair ? 2 : 1;
        ++characters;
    }
    return text.left(end) + QString(width - characters, QLatin1Char(' '));
}

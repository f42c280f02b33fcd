#pragma once

#include <QByteArray>
#include <QString>

// The files this program writes and reads, and the registry's narrow strings, are Windows-1252
// text. A character the code page lacks is written as "?".
QByteArray toWindows1252(const QString &text);
// The same bytes added to the end of out.
void appendWindows1252(QByteArray &out, const QString &text);
QString fromWindows1252(const QByteArray &bytes);
// A text as a fixed-width field of the files: exactly width bytes once written, cut after width
// characters or padded with blanks. A character outside the basic plane is one byte, as written.
QString windows1252Field(const QString &text, int width);

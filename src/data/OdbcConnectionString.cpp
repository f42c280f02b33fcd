#include "data/OdbcConnectionString.h"

#include <QFileInfo>

namespace OdbcConnectionString {

namespace {
const char *const kFreeTdsLibrary = "/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so";
}

bool driverInstalled()
{
    return QFileInfo(QString::fromLatin1(kFreeTdsLibrary)).isFile();
}

QString defaultDriver()
{
    return driverInstalled() ? QString::fromLatin1(kFreeTdsLibrary) : QStringLiteral("FreeTDS");
}

QString quoted(const QString &value)
{
    // A value holding a separator or a brace, or with blanks at its ends, goes in braces with
    // "}" doubled; so no value can add or change a keyword of the string.
    const bool needsBraces = value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('{')) ||
                             value.contains(QLatin1Char('}')) || value.contains(QLatin1Char('=')) ||
                             (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
    if (!needsBraces)
        return value;
    QString inner = value;
    inner.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + inner + QLatin1Char('}');
}

QString server(const AdoConnectionString &ado)
{
    QString source = ado.value(QStringLiteral("Data Source"));
    if (source.isEmpty())
        source = ado.value(QStringLiteral("Server"));
    return source.trimmed();
}

QString database(const AdoConnectionString &ado)
{
    QString catalog = ado.value(QStringLiteral("Initial Catalog"));
    if (catalog.isEmpty())
        catalog = ado.value(QStringLiteral("Database"));
    return catalog.trimmed();
}

QString fromAdo(const AdoConnectionString &ado, const QString &driver)
{
    QString host = server(ado);
    if (host.startsWith(QLatin1String("tcp:"), Qt::CaseInsensitive))
        host = host.mid(4);
    QString port;
    const qsizetype comma = host.lastIndexOf(QLatin1Char(','));
    if (comma >= 0) {
        port = host.mid(comma + 1).trimmed();
        host = host.left(comma).trimmed();
    }

    QString out =
        QStringLiteral("Driver={%1};").arg(QString(driver).replace(QLatin1Char('}'), QStringLiteral("}}")));
    out += QStringLiteral("Server=") + quoted(host) + QLatin1Char(';');
    if (!port.isEmpty())
        out += QStringLiteral("Port=") + quoted(port) + QLatin1Char(';');
    out += QStringLiteral("Database=") + quoted(database(ado)) + QLatin1Char(';');

    const QString trusted = ado.value(QStringLiteral("Trusted_Connection")).trimmed();
    const QString security = ado.value(QStringLiteral("Integrated Security")).trimmed();
    const bool integrated = trusted.compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0 ||
                            trusted.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
                            security.compare(QLatin1String("SSPI"), Qt::CaseInsensitive) == 0;
    if (integrated) {
        out += QStringLiteral("Trusted_Connection=Yes;");
    } else {
        out += QStringLiteral("UID=") + quoted(ado.value(QStringLiteral("User Id"))) + QLatin1Char(';');
        out += QStringLiteral("PWD=") + quoted(ado.value(QStringLiteral("Password"))) + QLatin1Char(';');
    }
    // A fixed protocol version: left to choose, the driver falls back to an older protocol
    // that sends the password as plain text.
    out += QStringLiteral("TDS_Version=7.4;ClientCharset=UTF-8;");
    return out;
}

} // namespace OdbcConnectionString

#include "data/OdbcConnectionString.h"

#include <QFileInfo>

namespace OdbcConnectionString {

namespace {

const char *const kFreeTdsLibrary = "/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so";

// The values of the ODBC string, each with the registry setting that it comes from.
struct Login
{
    struct Item
    {
        const char *keyword;
        const char *setting;
        QString value;
    };
    QList<Item> items;
    bool integrated = false;
};

Login login(const AdoConnectionString &ado)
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

    Login out;
    out.items.append({"Server", "Database", host});
    if (!port.isEmpty())
        out.items.append({"Port", "Database", port});
    out.items.append({"Database", "DataSubset", database(ado)});

    const QString trusted = ado.value(QStringLiteral("Trusted_Connection")).trimmed();
    const QString security = ado.value(QStringLiteral("Integrated Security")).trimmed();
    out.integrated = trusted.compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0 ||
                     trusted.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
                     security.compare(QLatin1String("SSPI"), Qt::CaseInsensitive) == 0;
    if (!out.integrated) {
        out.items.append({"UID", "AdminUserName", ado.value(QStringLiteral("User Id"))});
        out.items.append({"PWD", "AdminPW", ado.value(QStringLiteral("Password"))});
    }
    return out;
}

} // namespace

bool driverInstalled()
{
    return QFileInfo(QString::fromLatin1(kFreeTdsLibrary)).isFile();
}

QString defaultDriver()
{
    return driverInstalled() ? QString::fromLatin1(kFreeTdsLibrary) : QStringLiteral("FreeTDS");
}

std::optional<QString> quoted(const QString &value)
{
    // FreeTDS reads a value that begins with "{" up to the first "};" and keeps every character
    // in between, "}}" included; any other value up to the first ";", blanks and all. unixODBC,
    // which reads the same string for the driver's name, ends a braced value at the first "}"
    // that no second "}" follows, and reads on from there for keywords: a "}" inside braces could
    // make it load another driver. So braces only for a value without "}".
    if (value.contains(QChar(0)))
        return std::nullopt; // ends the string for both
    if (!value.contains(QLatin1Char(';')) && !value.startsWith(QLatin1Char('{')))
        return value;
    if (!value.contains(QLatin1Char('}')))
        return QLatin1Char('{') + value + QLatin1Char('}');
    return std::nullopt;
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

QString uncarried(const AdoConnectionString &ado)
{
    for (const Login::Item &item : login(ado).items) {
        if (!quoted(item.value))
            return QString::fromLatin1(item.setting);
    }
    return QString();
}

QString fromAdo(const AdoConnectionString &ado, const QString &driver)
{
    // The driver's path is this program's own, with no "}" in it.
    QString out = QStringLiteral("Driver={%1};").arg(driver);
    const Login values = login(ado);
    for (const Login::Item &item : values.items)
        out += QString::fromLatin1(item.keyword) + QLatin1Char('=') + quoted(item.value).value_or(QString()) +
               QLatin1Char(';');
    if (values.integrated)
        out += QStringLiteral("Trusted_Connection=Yes;");
    // A fixed protocol version: left to choose, the driver falls back to an older protocol
    // that sends the password as plain text.
    out += QStringLiteral("TDS_Version=7.4;ClientCharset=UTF-8;");
    return out;
}

} // namespace OdbcConnectionString

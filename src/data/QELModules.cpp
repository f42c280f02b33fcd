#include "data/QELModules.h"

#include "data/DatabaseSettings.h"
#include "data/Formats.h"
#include "platform/Paths.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Without a main window the store reads as empty, with the SQL login ticked as the main window
// starts out.
const DatabaseSettings &currentSettings()
{
    static const PlainDatabaseSettings empty;
    const DatabaseSettings *store = DatabaseSettings::current();
    return store ? *store : empty;
}

void setMainCaption(const QString &caption)
{
    if (DatabaseSettings *store = DatabaseSettings::current())
        store->setMainCaption(caption);
}

// A value holding ";" would run on into keywords of its own ("u;Data Source=x" changes the
// server), and the reader of the string trims blanks at the ends of a plain value; a quoted value
// stays whole. Every other value is written as it is.
QString connectionValue(QString value)
{
    const bool plain = !value.contains(QLatin1Char(';')) && !value.startsWith(QLatin1Char('"')) &&
                       !value.startsWith(QLatin1Char('\'')) &&
                       (value.isEmpty() || (!value.front().isSpace() && !value.back().isSpace()));
    if (plain)
        return value;
    value.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QLatin1Char('"') + value + QLatin1Char('"');
}

QString accessString(const QString &folderPrefix, const QString &name)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
           connectionValue(folderPrefix + name + QStringLiteral(".mdb")) + QStringLiteral(";") +
           QStringLiteral("Persist Security Info=False");
}

QString sqlServerString(const DatabaseSettings &s, const QString &catalog)
{
    QString result = QStringLiteral("provider=SQLOLEDB.1;") + QStringLiteral("Persist Security Info=False;") +
                     QStringLiteral("Initial Catalog=") + connectionValue(catalog) + QStringLiteral(";") +
                     QStringLiteral("Data Source=") + connectionValue(s.txtDatabase()) + QStringLiteral(";");
    if (s.chkAdmin() == 0) {
        result += QStringLiteral("Trusted_Connection=Yes;");
    } else {
        result += QStringLiteral("User Id =") +
                  connectionValue(s.sqlUserName().isEmpty() ? QStringLiteral("sa") : s.sqlUserName()) +
                  QStringLiteral(";");
        result += QStringLiteral("Password=") + connectionValue(s.sqlPW());
    }
    return result;
}

const QString kMorlaineOne = QStringLiteral("K:\\");

} // namespace

QString GetConnectionString(const QString &name)
{
    QString n = name;
    if (n == QLatin1String("QEL")) {
        const QString folder = platform::Paths::programFolder();
        const QString prefix = platform::Paths::folderPrefix(folder);
        if (platform::Paths::isOrdinaryFile(prefix + QStringLiteral("QEL.MDB"))) {
            setMainCaption(QStringLiteral(" QEL administration (QEL.mdb location is ") + folder +
                           QStringLiteral(")"));
            return accessString(prefix, n);
        }
        setMainCaption(QStringLiteral(" QEL administration (QEL.mdb location is K:\\)"));
        return accessString(kMorlaineOne, n);
    }

    const DatabaseSettings &s = currentSettings();
    const QString database = s.txtDatabase();
    const QString subset = s.SQLSubset();
    if (n == QLatin1String("Morlaine") || n == QLatin1String("MorlMain")) {
        if (!subset.isEmpty())
            n += subset;
        if (s.chkSQL() == 1) {
            n.replace(QStringLiteral("Morlaine"), QStringLiteral("MorlMain"));
            return sqlServerString(s, n);
        }
        if (database != kMorlaineOne)
            n.replace(QStringLiteral("Morlaine"), QStringLiteral("MorlMain"));
        return accessString(database, n);
    }

    if (n == QLatin1String("MorlTran")) {
        if (!subset.isEmpty())
            n += subset;
        if (s.chkSQL() == 1)
            return sqlServerString(s, n);
        // Morlaine I keeps its transactions in its one database.
        if (database == kMorlaineOne)
            n = QStringLiteral("Morlaine");
        return accessString(database, n);
    }

    return QString();
}

QString GetReturnsPath()
{
    QString result = platform::Paths::folderPrefix(platform::Paths::programFolder());
    const QString settingsFile = QStringLiteral("c:\\program files\\qelmora interface\\settings.ini");
    if (!platform::Paths::isOrdinaryFile(settingsFile))
        return result;
    QFile file(platform::Paths::resolve(settingsFile));
    if (!file.open(QIODevice::ReadOnly))
        return result;
    const QString text = fromWindows1252(file.readAll());
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    const QStringList lines = text.split(lineEnd);
    for (QString line : lines) {
        if (!line.contains(QLatin1String("ReturnsPath")))
            continue;
        line.remove(QLatin1Char(' '));
        line.remove(QStringLiteral("ReturnsPath="));
        // A file that is not text can hold the word among control characters, which name no
        // folder and would be handed on to the editor and shown.
        const bool control = std::any_of(line.cbegin(), line.cend(),
                                         [](QChar c) { return c.category() == QChar::Other_Control; });
        return control ? result : line;
    }
    return result;
}

namespace {

// A date part as a number: blanks around a sign, digits and one point; nothing else.
std::optional<double> numberOf(const QString &part)
{
    static const QRegularExpression form(QStringLiteral("^ *[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+) *$"));
    if (!form.match(part).hasMatch())
        return std::nullopt;
    return part.trimmed().toDouble();
}

// A comparison over a part that is not a number counts as true, so the check goes the way it
// always has for such texts.
template <typename Test> bool holds(const std::optional<double> &value, Test test)
{
    return !value || test(*value);
}

} // namespace

QString CheckDate(const QString &text)
{
    if (text.isEmpty() || text == QLatin1String("  /  /  ") || text == QLatin1String("__/__/__"))
        return QStringLiteral("MT");

    QString day;
    QString month;
    QString year;
    switch (text.size()) {
    case 6:
        day = text.mid(0, 2);
        month = text.mid(2, 2);
        year = text.mid(4, 2);
        break;
    case 8:
        day = text.mid(0, 2);
        month = text.mid(3, 2);
        year = text.mid(6, 2);
        break;
    case 10:
        day = text.mid(0, 2);
        month = text.mid(3, 2);
        year = text.mid(8, 2);
        break;
    default:
        break;
    }
    if (day.isEmpty() || month.isEmpty() || year.isEmpty())
        return QStringLiteral("NG");
    if (day == QLatin1String("00") || month == QLatin1String("00"))
        return QStringLiteral("NG");

    bool leap = true;
    if (const std::optional<double> y = numberOf(year)) {
        // The remainder is taken of the year rounded to a whole number, half to even.
        const auto remainder = static_cast<long long>(std::nearbyint(*y)) % 4;
        leap = remainder <= 0;
    }

    const std::optional<double> d = numberOf(day);
    const std::optional<double> m = numberOf(month);
    const auto monthIs = [&](std::initializer_list<int> months) {
        return holds(m, [&](double v) {
            for (const int candidate : months) {
                if (v == candidate)
                    return true;
            }
            return false;
        });
    };
    const auto dayAbove = [&](int limit) { return holds(d, [&](double v) { return v > limit; }); };

    if (monthIs({1}) && dayAbove(31))
        return QStringLiteral("id");
    if (monthIs({2}) && leap && dayAbove(29))
        return QStringLiteral("id");
    if (monthIs({2}) && !leap && dayAbove(28))
        return QStringLiteral("id");
    if (dayAbove(30) && monthIs({4, 6, 9, 11}))
        return QStringLiteral("id");
    if (dayAbove(31))
        return QStringLiteral("id");
    if (holds(m, [](double v) { return v < 1; }))
        return QStringLiteral("im");
    if (holds(m, [](double v) { return v > 12; }))
        return QStringLiteral("im");
    return QStringLiteral("OK");
}

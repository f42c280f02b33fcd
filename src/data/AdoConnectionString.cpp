/*
 * Splits an ADO connection string into key and value pairs in their order, keeping duplicates, and
 * answers look-ups by scanning those pairs. Keys are normalised the same way when parsed and when
 * looked up, by dropping every blank and raising the case. provider() classifies the Provider
 * value by its prefix.
 */
#include "data/AdoConnectionString.h"

namespace {

// Blanks anywhere in the key are dropped, not only at its ends: " Data Source " and "datasource"
// both become "DATASOURCE".
QString normalisedKey(const QString &key)
{
    QString out;
    out.reserve(key.size());
    for (const QChar c : key) {
        if (!c.isSpace())
            out += c.toUpper();
    }
    return out;
}

} // namespace

AdoConnectionString AdoConnectionString::parse(const QString &text)
{
    AdoConnectionString result;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const qsizetype eq = text.indexOf(QLatin1Char('='), i);
        const qsizetype semi = text.indexOf(QLatin1Char(';'), i);
        // A piece with no "=" before its ";" is skipped: "abc;Provider=X" keeps only Provider; a
        // last piece with no "=" at all ends the parse.
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            // a piece without "=": nothing to keep
            if (semi < 0)
                break;
            i = semi + 1;
            continue;
        }
        // The key ends at the first "=", so a value may hold "=": "A=b=c" gives key A and value
        // "b=c".
        const QString key = normalisedKey(text.mid(i, eq - i));
        qsizetype j = eq + 1;
        // Blanks after "=" are skipped so that "Key = 'x'" is still seen as quoted.
        while (j < n && text.at(j).isSpace())
            ++j;
        QString value;
        if (j < n && (text.at(j) == QLatin1Char('"') || text.at(j) == QLatin1Char('\''))) {
            const QChar quote = text.at(j);
            ++j;
            while (j < n) {
                if (text.at(j) == quote) {
                    // A doubled quote stands for one: 'it''s' gives it's.
                    if (j + 1 < n && text.at(j + 1) == quote) {
                        value += quote;
                        j += 2;
                        continue;
                    }
                    // The closing quote ends the value; a quote never closed takes the rest of the
                    // string.
                    ++j;
                    break;
                }
                value += text.at(j++);
            }
            // Text between the closing quote and the next ";" is dropped: "A='x' y;B=1" gives A =
            // x and B = 1.
            const qsizetype next = text.indexOf(QLatin1Char(';'), j);
            i = next < 0 ? n : next + 1;
        } else {
            const qsizetype next = text.indexOf(QLatin1Char(';'), j);
            const qsizetype end = next < 0 ? n : next;
            // An unquoted value ends at the next ";", so it cannot hold one, and is trimmed.
            value = text.mid(j, end - j).trimmed();
            i = next < 0 ? n : next + 1;
        }
        // A piece such as "=x" has an empty key and is dropped.
        if (!key.isEmpty())
            result.m_pairs.append({key, value});
    }
    return result;
}

bool AdoConnectionString::contains(const QString &key) const
{
    const QString k = normalisedKey(key);
    for (const auto &pair : m_pairs) {
        if (pair.first == k)
            return true;
    }
    return false;
}

QString AdoConnectionString::value(const QString &key) const
{
    const QString k = normalisedKey(key);
    // An absent key gives an empty string, as does a key given empty; contains tells the two
    // apart.
    QString found;
    for (const auto &pair : m_pairs) {
        if (pair.first == k)
            found = pair.second;
    }
    return found;
}

AdoConnectionString::Provider AdoConnectionString::provider() const
{
    const QString name = providerName().trimmed();
    const auto startsWith = [&](const char *prefix) {
        return name.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
    };
    // The value is trimmed and matched by prefix with case ignored, so "microsoft.ace.oledb.12.0"
    // counts as Jet.
    if (startsWith("Microsoft.Jet.OLEDB") || startsWith("Microsoft.ACE.OLEDB"))
        return Provider::Jet;
    if (startsWith("SQLOLEDB") || startsWith("SQLNCLI") || startsWith("MSOLEDBSQL"))
        return Provider::SqlServer;
    return Provider::Other;
}

#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The key=value pairs of an ADO connection string ("Provider=...;Data Source=...").
// Keys match regardless of letter case and blanks ("User Id " is "USER ID" is "UserID");
// a value may be quoted with " or ' (the quote doubled inside stands for itself).
class AdoConnectionString
{
public:
    enum class Provider { Jet, SqlServer, Other };

    static AdoConnectionString parse(const QString &text);

    bool contains(const QString &key) const;
    QString value(const QString &key) const; // the last one given wins, as in ADO

    Provider provider() const;
    QString providerName() const { return value(QStringLiteral("Provider")); }

private:
    QList<QPair<QString, QString>> m_pairs; // normalised key, value
};

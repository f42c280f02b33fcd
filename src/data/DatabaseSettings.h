#pragma once

#include <QString>

// The settings store for the credit union's databases. The main window holds the values in its
// controls and every reader asks at the moment it reads, so a change made on the main window
// applies to whatever is built afterwards.
class DatabaseSettings
{
public:
    virtual ~DatabaseSettings() = default;

    virtual QString txtDatabase() const = 0;
    virtual int chkSQL() const = 0;
    virtual int chkAdmin() const = 0;
    virtual QString sqlUserName() const = 0;
    virtual QString sqlPW() const = 0;
    virtual QString SQLSubset() const = 0;

    // The main window's caption; only the connection-string builder writes it.
    virtual void setMainCaption(const QString &caption) = 0;

    // The store in force; null until the main window has installed itself.
    static DatabaseSettings *current();
    static void setCurrent(DatabaseSettings *settings);
};

// A store of plain values, for tests and for code that runs without the main window.
class PlainDatabaseSettings : public DatabaseSettings
{
public:
    QString database;
    int sql = 0;
    int admin = 1;
    QString userName;
    QString password;
    QString subset;
    QString caption;

    QString txtDatabase() const override { return database; }
    int chkSQL() const override { return sql; }
    int chkAdmin() const override { return admin; }
    QString sqlUserName() const override { return userName; }
    QString sqlPW() const override { return password; }
    QString SQLSubset() const override { return subset; }
    void setMainCaption(const QString &c) override { caption = c; }
};

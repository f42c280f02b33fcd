#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

class Connection;

// The annual return for the edition that keeps scheme money under product codes: one Account
// line per MemberBalances row of the chosen products whose member has an NI number, with the
// balance at the end date and the contributions of the period, both summed over all the chosen
// products and both transaction tables.
//
// The product codes and member numbers go into the queries as bound parameters, never into
// their text: a code holding a quote, "AllT", TRUE or FALSE is looked up as it stands. The sum
// and contribution queries pass through SQLTranslate and run on the transactions connection;
// the member and NI queries run on the main connection as written.
class MorlaineTwoReturn
{
public:
    // The list text of the confirmation: "('QEL', 'ABC')"; "()" for no code.
    static QString listText(const QStringList &codes);

    // The query texts before translation, for codeCount chosen codes ("?" stands for each code
    // and for the member number).
    static QString memberQuery(int codeCount);
    static QString balanceQuery(int codeCount, const QDate &end);
    static QString contributionsQuery(int codeCount, const QDate &start, const QDate &end);
    static QString niQuery();
    // The member's transactions of the chosen products (MemberAllTrans) whose date is no date,
    // asked of a database file only.
    static QString undatedQuery(int codeCount);

    MorlaineTwoReturn(Connection &cnMain, Connection &cnTran);

    // Writes the return at path (Windows form or local). The previous return stays in place
    // until the new one is complete. Database and file failures raise QelError. `memberDone` is
    // called after each member row, so that a window can stay painted through a long run.
    void run(const QDate &start, const QDate &end, const QStringList &codes, const QString &path,
             const std::function<void()> &memberDone = {});

private:
    Connection &m_main;
    Connection &m_tran;
};

#pragma once

#include <QDate>
#include <QString>
#include <functional>

class Connection;

// The annual return for Morlaine I, where the scheme money sits in one of each member's four
// share accounts: one line per member with a positive stored balance in that account, an NI
// number and an age of at most 216 months at the end date, with the balance at the end date and
// the contributions paid in over the period, from both transaction tables.
//
// Errors of the database or the file raise QelError; the previous return then stays as it was.
class MorlaineOneReturn
{
public:
    // The queries as they run. The member number is their one bound parameter.
    static QString memberQuery(int account);
    static QString balanceQuery(int account, const QDate &end);                           // MemberAllTrans
    static QString contributionsQuery(int account, const QDate &start, const QDate &end); // MemberAllTrans
    static QString niQuery();
    // The member's transactions of the account (MemberAllTrans) whose date is no date.
    static QString undatedQuery(int account);

    // Whole months from a date of birth to the end date; the days do not count.
    static int monthsFrom(const QDate &dateOfBirth, const QDate &end);
    static constexpr int kMaximumMonths = 216;

    explicit MorlaineOneReturn(Connection &cnMain);

    // Writes the return for share account `account` (1 to 4) over start..end to `path` (the
    // Windows form that GetReturnsPath gives, or a local path). `membersRead` is called once the
    // member query has run, `memberDone` after each member, so that a window can show its
    // working caption and stay painted through a long run.
    void run(const QDate &start, const QDate &end, int account, const QString &path,
             const std::function<void()> &membersRead = {}, const std::function<void()> &memberDone = {});

private:
    Connection &m_cnMain;
};

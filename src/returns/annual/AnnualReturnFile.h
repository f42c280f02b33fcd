#pragma once

#include "data/Formats.h"

#include <QDate>
#include <QString>
#include <cstdint>
#include <memory>

class QSaveFile;

// The annual return "QELANRTN.txt" as both Morlaine editions write it: a header line, then
// "NilReturn" or one "Account|" line per member, or nothing more. Windows-1252 text with CR LF
// after every line.
//
// The lines go to a temporary file beside the return, which commit() renames over it. A run that
// stops early (an exception, or the object going without commit()) leaves the previous return
// exactly as it was, so the submission program never sends half a return.
//
// Failures raise QelError naming the file and the reason.
class AnnualReturnFile
{
public:
    static QString fileName(); // "QELANRTN.txt"
    // Where the return goes: the returns folder prefix and the file name (Windows form).
    static QString defaultPath();

    static QString headerLine(const QDate &endDate); // "Header|2024/04/05"
    static QString nilReturnLine();                  // "NilReturn"
    // The NI number as its field holds it: padded with blanks or cut to 9 characters, 9 bytes
    // once written.
    static QString niField(const QString &niNumber);
    // True when the field is all blanks: the member gets no line.
    static bool isBlankNi(const QString &niField);
    // "Account|<NI>|2|y|<balance>|0.00|<contributions>", each amount rounded once to pence.
    static QString accountLine(const QString &niNumber, const ExactAmount &balance,
                               const ExactAmount &contributions);
    // Why the line would break the return: a "|" or a line break in the NI number's field, or an
    // amount beyond what an amount field holds; empty when it can be written.
    static QString accountRefusal(const QString &niNumber, const ExactAmount &balance,
                                  const ExactAmount &contributions);

    // path: a Windows-form path (resolved through the drive links) or a local one.
    explicit AnnualReturnFile(const QString &path);
    ~AnnualReturnFile();
    AnnualReturnFile(const AnnualReturnFile &) = delete;
    AnnualReturnFile &operator=(const AnnualReturnFile &) = delete;

    QString path() const { return m_path; }

    // Starts a new return; nothing is visible at the path until commit().
    void create();
    void writeHeader(const QDate &endDate);
    void writeNilReturn();
    // The line of one member (named as the member system numbers them); raises QelError naming
    // the member and the field when the line would break the return.
    void writeAccount(const QString &member, const QString &niNumber, const ExactAmount &balance,
                      const ExactAmount &contributions);
    // Gives the run up, naming the member and what cannot go into the return ("the date ...
    // of a transaction is no date"); the previous return stays as it was.
    [[noreturn]] void refuse(const QString &member, const QString &what);
    // Puts the finished return in place of the previous one.
    void commit();

private:
    void writeLine(const QString &line);
    [[noreturn]] void fail(const QString &what, const QString &reason) const;

    QString m_path;
    QString m_local;
    std::unique_ptr<QSaveFile> m_file;
};

/*
 * Builds the lines of the annual return and writes them through a QSaveFile, so the file at the
 * path changes only when a whole run is committed. The static helpers form each line and check an
 * account line before it is written. create() resolves the path, follows a link to its target,
 * checks that the target can be written and that its folder exists, then opens the save file.
 * writeHeader, writeNilReturn and writeAccount all go through writeLine, which needs create()
 * first, and commit() puts the finished file in place. Each failure raised here comes after the
 * save file is dropped or was never opened, so its temporary file goes and the previous return
 * stays.
 */
#include "returns/annual/AnnualReturnFile.h"

#include "data/Formats.h"
#include "data/QELModules.h"
#include "data/QelError.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Width of the NI field in characters; isBlankNi compares against exactly this many blanks, so the
// two must agree.
constexpr int kNiWidth = 9;

// The file system's error numbers as the windows were written against them.
constexpr std::uint32_t kPathFileAccessError = 75;
// A value that the return's form cannot hold.
constexpr std::uint32_t kInvalidValue = 380;

// The source that every QelError raised from this file carries.
QString source()
{
    return QStringLiteral("AnnualReturnFile");
}

} // namespace

QString AnnualReturnFile::fileName()
{
    return QStringLiteral("QELANRTN.txt");
}

QString AnnualReturnFile::defaultPath()
{
    // No separator is added, so the returns path is used as a prefix just as it stands.
    return GetReturnsPath() + fileName();
}

QString AnnualReturnFile::headerLine(const QDate &endDate)
{
    return QStringLiteral("Header|") + formatYyyyMmDd(endDate);
}

QString AnnualReturnFile::nilReturnLine()
{
    return QStringLiteral("NilReturn");
}

QString AnnualReturnFile::niField(const QString &niNumber)
{
    return windows1252Field(niNumber, kNiWidth);
}

bool AnnualReturnFile::isBlankNi(const QString &niField)
{
    // Only a field already passed through niField can match: an empty text is not nine blanks,
    // which is why callers test niField(ni) and not ni.
    return niField == QString(kNiWidth, QLatin1Char(' '));
}

QString AnnualReturnFile::accountLine(const QString &niNumber, const ExactAmount &balance,
                                      const ExactAmount &contributions)
{
    // The "2", "y" and "0.00" fields are the same on every line; only the NI field and the two
    // amounts vary.
    return QStringLiteral("Account|") + niField(niNumber) + QStringLiteral("|2|y|") + formatAmount(balance) +
           QStringLiteral("|0.00|") + formatAmount(contributions);
}

QString AnnualReturnFile::accountRefusal(const QString &niNumber, const ExactAmount &balance,
                                         const ExactAmount &contributions)
{
    // The checks run on the field form, after padding or cutting, so a "|" beyond the ninth
    // character is cut off and not refused.
    const QString ni = niField(niNumber);
    if (ni.contains(QLatin1Char('|')))
        return QStringLiteral("NI number \"%1\" holds a \"|\", which separates the fields of the return")
            .arg(niNumber);
    if (ni.contains(QLatin1Char('\r')) || ni.contains(QLatin1Char('\n')))
        return QStringLiteral("NI number holds a line break, which would start a new line of the return");
    // One message serves both amounts, with %1 naming which one is too large.
    const QString beyond = QStringLiteral("%1 is more than the return can write as an amount "
                                          "(922337203685477.58 either way)");
    if (!balance.fits())
        return beyond.arg(QStringLiteral("balance"));
    if (!contributions.fits())
        return beyond.arg(QStringLiteral("sum of the contributions"));
    // Empty means the line can be written; writeAccount tests only for emptiness.
    return QString();
}

AnnualReturnFile::AnnualReturnFile(const QString &path)
    : m_path(path)
{
}

// The QSaveFile goes without commit(), which removes its temporary file.
AnnualReturnFile::~AnnualReturnFile() = default;

void AnnualReturnFile::create()
{
    // Dropping an uncommitted save file discards its temporary file, so a second create() starts
    // over.
    m_file.reset();
    // An empty result means a Windows-form drive has no local folder linked to it.
    m_local = platform::Paths::resolve(m_path);
    if (m_local.isEmpty())
        fail(QStringLiteral("create"), QStringLiteral("its drive is not linked to a folder"));
    // A return that is a link is replaced where it points; one that could not be written into is
    // not replaced either.
    m_local = platform::Paths::linkTarget(m_local);
    if (const QString refusal = platform::Paths::writeRefusal(m_local); !refusal.isEmpty())
        fail(QStringLiteral("create"), refusal);
    if (!QFileInfo(m_local).dir().exists())
        fail(QStringLiteral("create"), QStringLiteral("its folder does not exist"));
    m_file = std::make_unique<QSaveFile>(m_local);
    // Never write straight into the return: without a temporary file beside it there is no run.
    m_file->setDirectWriteFallback(false);
    // The reason is read before the reset, because errorString belongs to the object that is being
    // dropped.
    if (!m_file->open(QIODevice::WriteOnly)) {
        const QString reason = m_file->errorString();
        m_file.reset();
        fail(QStringLiteral("create"), reason);
    }
}

void AnnualReturnFile::writeHeader(const QDate &endDate)
{
    writeLine(headerLine(endDate));
}

void AnnualReturnFile::writeNilReturn()
{
    writeLine(nilReturnLine());
}

void AnnualReturnFile::writeAccount(const QString &member, const QString &niNumber,
                                    const ExactAmount &balance, const ExactAmount &contributions)
{
    const QString refusal = accountRefusal(niNumber, balance, contributions);
    // The "the " prefix makes the message read, for example, "for member 12, the balance is more
    // than ...".
    if (!refusal.isEmpty())
        refuse(member, QStringLiteral("the ") + refusal);
    writeLine(accountLine(niNumber, balance, contributions));
}

void AnnualReturnFile::refuse(const QString &member, const QString &what)
{
    // Dropping the save file here removes the temporary file before the throw, so nothing partial
    // is left.
    m_file.reset();
    throw QelError(kInvalidValue, source(),
                   QStringLiteral("The annual return has not been written: for member %1, %2. Correct it in "
                                  "the member system and output the return again. The previous return, if "
                                  "any, is unchanged.")
                       .arg(member, what));
}

void AnnualReturnFile::commit()
{
    // Also reached by a second commit(), since a successful commit resets m_file below.
    if (!m_file)
        fail(QStringLiteral("finish"), QStringLiteral("it was not started"));
    if (!m_file->commit()) {
        const QString reason = m_file->errorString();
        m_file.reset();
        fail(QStringLiteral("finish"), reason);
    }
    // Later writes then fail with "not started" instead of going into a committed file.
    m_file.reset();
}

void AnnualReturnFile::writeLine(const QString &line)
{
    if (!m_file)
        fail(QStringLiteral("write"), QStringLiteral("it was not started"));
    if (!writeWindows1252Line(*m_file, line)) {
        const QString reason = m_file->errorString();
        m_file.reset();
        fail(QStringLiteral("write"), reason);
    }
}

void AnnualReturnFile::fail(const QString &what, const QString &reason) const
{
    // The resolved path is added in parentheses only when it differs from the given one; it is
    // empty before create() or when resolution failed.
    const QString where =
        m_local.isEmpty() || m_local == m_path ? QString() : QStringLiteral(" (%1)").arg(m_local);
    throw QelError(kPathFileAccessError, source(),
                   QStringLiteral("Could not %1 the annual return '%2'%3: %4. The previous return, if "
                                  "any, is unchanged.")
                       .arg(what, m_path, where, reason));
}

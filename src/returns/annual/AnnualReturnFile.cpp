#include "returns/annual/AnnualReturnFile.h"

#include "data/Formats.h"
#include "data/QELModules.h"
#include "data/QelError.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

constexpr int kNiWidth = 9;

// The file system's error numbers as the windows were written against them.
constexpr std::uint32_t kPathFileAccessError = 75;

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
    return niNumber.leftJustified(kNiWidth, QLatin1Char(' '), true);
}

bool AnnualReturnFile::isBlankNi(const QString &niField)
{
    return niField == QString(kNiWidth, QLatin1Char(' '));
}

QString AnnualReturnFile::accountLine(const QString &niNumber, std::int64_t balance,
                                      std::int64_t contributions)
{
    return QStringLiteral("Account|") + niField(niNumber) + QStringLiteral("|2|y|") + formatAmount(balance) +
           QStringLiteral("|0.00|") + formatAmount(contributions);
}

AnnualReturnFile::AnnualReturnFile(const QString &path)
    : m_path(path)
{
}

// The QSaveFile goes without commit(), which removes its temporary file.
AnnualReturnFile::~AnnualReturnFile() = default;

void AnnualReturnFile::create()
{
    m_file.reset();
    m_local = platform::Paths::resolve(m_path);
    if (m_local.isEmpty())
        fail(QStringLiteral("create"), QStringLiteral("its drive is not linked to a folder"));
    if (!QFileInfo(m_local).dir().exists())
        fail(QStringLiteral("create"), QStringLiteral("its folder does not exist"));
    m_file = std::make_unique<QSaveFile>(m_local);
    // Never write straight into the return: without a temporary file beside it there is no run.
    m_file->setDirectWriteFallback(false);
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

void AnnualReturnFile::writeAccount(const QString &niNumber, std::int64_t balance, std::int64_t contributions)
{
    writeLine(accountLine(niNumber, balance, contributions));
}

void AnnualReturnFile::commit()
{
    if (!m_file)
        fail(QStringLiteral("finish"), QStringLiteral("it was not started"));
    if (!m_file->commit()) {
        const QString reason = m_file->errorString();
        m_file.reset();
        fail(QStringLiteral("finish"), reason);
    }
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
    const QString where =
        m_local.isEmpty() || m_local == m_path ? QString() : QStringLiteral(" (%1)").arg(m_local);
    throw QelError(kPathFileAccessError, source(),
                   QStringLiteral("Could not %1 the annual return '%2'%3: %4. The previous return, if "
                                  "any, is unchanged.")
                       .arg(what, m_path, where, reason));
}

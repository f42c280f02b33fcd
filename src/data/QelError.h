#pragma once

#include <QString>
#include <cstdint>
#include <stdexcept>

// The one error type that shared code raises: a number, a source and a description,
// as the callers and the message boxes expect them.
class QelError : public std::runtime_error
{
public:
    QelError(std::uint32_t number, QString source, QString description)
        : std::runtime_error(description.toStdString())
        , m_number(number)
        , m_source(std::move(source))
        , m_description(std::move(description))
    {
    }

    std::uint32_t number() const { return m_number; }
    const QString &source() const { return m_source; }
    const QString &description() const { return m_description; }

private:
    std::uint32_t m_number;
    QString m_source;
    QString m_description;
};

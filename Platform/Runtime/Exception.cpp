/*
 * Builds the exceptions thrown for programming errors. An assertion macro or raise() supplies the
 * texts, and the constructor prepares the full message at once. Catchers can then read it through
 * std::exception or take name, reason and user info apart.
 */
#include "Exception.h"

namespace platform {

const QString InvalidArgumentException = QStringLiteral("InvalidArgumentException");
const QString InternalInconsistencyException = QStringLiteral("InternalInconsistencyException");
const QString RangeException = QStringLiteral("RangeException");
const QString GenericException = QStringLiteral("GenericException");
const QString UndefinedKeyException = QStringLiteral("UndefinedKeyException");

// The message is joined from the members, not the parameters, which have been moved from by then;
// m_what must therefore stay declared after m_name and m_reason.
Exception::Exception(QString name, QString reason, QVariantMap userInfo)
    : m_name(std::move(name)), m_reason(std::move(reason)), m_userInfo(std::move(userInfo)),
      m_what((m_name + QStringLiteral(": ") + m_reason).toUtf8())
{
}

// Allocates nothing, as noexcept asks; the pointer is valid while this exception lives.
const char *Exception::what() const noexcept
{
    return m_what.constData();
}

// The location goes into the user info as well, so code that catches a plain Exception can still
// read it.
AssertionFailure::AssertionFailure(const QString &reason, const char *file, int line,
                                   const char *function)
    : Exception(InternalInconsistencyException, reason,
                {{QStringLiteral("file"), QString::fromUtf8(file)},
                 {QStringLiteral("line"), line},
                 {QStringLiteral("function"), QString::fromUtf8(function)}}),
      m_file(QString::fromUtf8(file)), m_line(line), m_function(QString::fromUtf8(function))
{
}

AssertionFailure AssertionFailure::parameter(const char *condition, const char *file, int line,
                                             const char *function)
{
    return AssertionFailure(
        QStringLiteral("Invalid parameter not satisfying: %1").arg(QString::fromUtf8(condition)),
        file, line, function);
}

void raise(const QString &name, const QString &reason, const QVariantMap &userInfo)
{
    throw Exception(name, reason, userInfo);
}

} // namespace platform

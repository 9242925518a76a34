#pragma once

#include <QString>
#include <QVariantMap>

#include <exception>

namespace platform {

// Names of the exceptions the platform layer itself raises.
extern const QString InvalidArgumentException;       // "InvalidArgumentException"
extern const QString InternalInconsistencyException; // "InternalInconsistencyException"
extern const QString RangeException;                 // "RangeException"
extern const QString GenericException;               // "GenericException"
extern const QString UndefinedKeyException;          // "UndefinedKeyException"

// A programming error or an unrecoverable condition, named and explained.
// Recoverable failures use platform::Error instead.
class Exception : public std::exception
{
public:
    Exception(QString name, QString reason, QVariantMap userInfo = {});

    const QString &name() const { return m_name; }
    const QString &reason() const { return m_reason; }
    const QVariantMap &userInfo() const { return m_userInfo; }

    // "name: reason", UTF-8.
    const char *what() const noexcept override;

private:
    QString m_name;
    QString m_reason;
    QVariantMap m_userInfo;
    QByteArray m_what;
};

// A failed assertion: named InternalInconsistencyException, its reason the
// assertion's text, with the source file and line where it was made.
class AssertionFailure : public Exception
{
public:
    AssertionFailure(const QString &reason, const char *file, int line, const char *function);

    // The failure of a parameter check: reason "Invalid parameter not
    // satisfying: <condition>".
    static AssertionFailure parameter(const char *condition, const char *file, int line,
                                      const char *function);

    const QString &file() const { return m_file; }
    int line() const { return m_line; }
    const QString &function() const { return m_function; }

private:
    QString m_file;
    int m_line;
    QString m_function;
};

// Throws a platform::Exception built from a name and a reason.
[[noreturn]] void raise(const QString &name, const QString &reason,
                        const QVariantMap &userInfo = {});

} // namespace platform

// Checks a parameter of the enclosing function; a false condition throws
// platform::AssertionFailure "Invalid parameter not satisfying: <condition>".
#define PLATFORM_PARAMETER_ASSERT(condition)                                                       \
    do {                                                                                           \
        if (!(condition))                                                                          \
            throw ::platform::AssertionFailure::parameter(#condition, __FILE__, __LINE__,          \
                                                          static_cast<const char *>(__func__));    \
    } while (false)

// Checks an invariant; a false condition throws platform::AssertionFailure with
// the given description (a QString).
#define PLATFORM_ASSERT(condition, description)                                                    \
    do {                                                                                           \
        if (!(condition))                                                                          \
            throw ::platform::AssertionFailure((description), __FILE__, __LINE__,                  \
                                               static_cast<const char *>(__func__));               \
    } while (false)

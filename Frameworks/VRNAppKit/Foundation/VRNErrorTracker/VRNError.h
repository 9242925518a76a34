#pragma once

#include "Runtime/Object.h"

namespace platform {
class Class;
}

// One error recorded by an error tracker: where it was detected, on which
// object, and what went wrong.
class VRNError : public platform::Object
{
    PLATFORM_OBJECT(VRNError, platform::Object)

    // Levels: 0 error, 1 warning, any other value note.
    enum : qint64 { ErrorLevel = 0, WarningLevel = 1, NoteLevel = 2 };

    VRNError() = default;
    // file is a UTF-8 path; cls and object may be null.
    VRNError(qint64 type, const char *file, qint64 line, const platform::ObjectPtr &object,
             const platform::Class *cls, const QString &selectorName, const QString &description);

    const QString &fileFSpec() const { return m_fileFSpec; }
    qint64 line() const { return m_line; }
    const QString &errorClassName() const { return m_className; }
    const QString &selectorName() const { return m_selectorName; }
    const platform::ObjectPtr &obj() const { return m_obj; }
    const QString &errorDescription() const { return m_description; }
    qint64 type() const { return m_type; }

    // The text of one log entry.
    QString description() const override;

private:
    QString m_fileFSpec;
    qint64 m_line = 0;
    QString m_className;
    QString m_selectorName;
    platform::ObjectPtr m_obj;
    QString m_description;
    qint64 m_type = ErrorLevel;
};

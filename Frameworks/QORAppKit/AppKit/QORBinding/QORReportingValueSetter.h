#pragma once

#include "Runtime/Object.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace platform {
class Error;
}

// An object whose writes can fail and that tells the writer why: a view
// model whose write is a command that the document may refuse. Plain key-value
// coding (setValueForKey) cannot answer; a binding that writes through this
// interface learns of the failure and can show it and the model's value.
class QORReportingValueSetter
{
public:
    virtual ~QORReportingValueSetter() = default;

    // Sets the value for the key; false with the error when the write failed
    // (the object then holds its old value).
    virtual bool setValueForKeyReportingError(const QVariant &value, const QString &key,
                                              platform::Error *error) = 0;

    // Sets the value for the key of every object, all of them of the
    // receiver's kind, as one change where the kind can (one undo step). The
    // base writes one object after the other and stops at the first failure.
    virtual bool setValueForKeyOfObjects(const QList<platform::ObjectPtr> &objects,
                                         const QVariant &value, const QString &key,
                                         platform::Error *error);
};

namespace qor {

// Writes the value at the end of the key path of the object: through the
// reporting interface when the object that holds the last key has it, else by
// key-value coding (which cannot fail). False with the error when the write
// failed.
bool setValueForKeyPath(platform::Object &object, const QVariant &value, const QString &keyPath,
                        platform::Error *error);

} // namespace qor

#pragma once

#include <QString>
#include <QVariant>

namespace platform {

// Turns a control's object value into text and back (numbers with units,
// dates ...). A text control shows stringForObjectValue and parses what the
// user typed with getObjectValue.
class Formatter
{
public:
    virtual ~Formatter() = default;
    virtual QString stringForObjectValue(const QVariant &value) const = 0;
    // False (with a message) when the text does not make a value.
    virtual bool getObjectValue(QVariant *value, const QString &string,
                                QString *errorDescription) const = 0;
};

} // namespace platform

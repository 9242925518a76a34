#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace platform {

class ValueTransformer;
using ValueTransformerPtr = std::shared_ptr<ValueTransformer>;

// Turns a model value into the value a control shows and, where it allows,
// back. Transformers are shared by name through a process-wide registry, so
// that bindings can name them. The registry may be used from any thread; a
// transformer itself must be safe to use from every thread that uses it.
class ValueTransformer
{
public:
    virtual ~ValueTransformer();

    // The type of the transformed values.
    virtual QMetaType transformedValueType() const = 0;
    virtual bool allowsReverseTransformation() const { return false; }
    virtual QVariant transformedValue(const QVariant &value) const = 0;
    // Only for reversible transformers: asking another is an assertion failure.
    virtual QVariant reverseTransformedValue(const QVariant &value) const;

    // Registers the transformer under the name, replacing an earlier one; a
    // null transformer removes the name.
    static void setValueTransformer(const ValueTransformerPtr &transformer, const QString &name);
    // Null when no transformer has that name.
    static ValueTransformerPtr valueTransformerForName(const QString &name);
    static QStringList valueTransformerNames();
};

} // namespace platform

/*
 * Keeps a process-wide table of named value transformers, in which one mutex guards each read and
 * change, and supplies the base behaviour of reverse transformation.
 */
#include "Foundation/ValueTransformer.h"

#include "Runtime/Exception.h"

#include <QHash>

#include <mutex>

namespace platform {

namespace {
std::mutex &registryMutex()
{
    static std::mutex mutex;
    return mutex;
}
// The caller must hold registryMutex() for as long as it uses the reference.
QHash<QString, ValueTransformerPtr> &registry()
{
    static QHash<QString, ValueTransformerPtr> transformers;
    return transformers;
}
} // namespace

ValueTransformer::~ValueTransformer() = default;

QVariant ValueTransformer::reverseTransformedValue(const QVariant &) const
{
    PLATFORM_ASSERT(allowsReverseTransformation(),
                    QStringLiteral("This value transformer does not allow reverse transformation"));
    // Reached by a transformer that allows reversal but does not override this method: it yields
    // an invalid value.
    return QVariant();
}

void ValueTransformer::setValueTransformer(const ValueTransformerPtr &transformer,
                                           const QString &name)
{
    std::lock_guard lock(registryMutex());
    if (transformer)
        registry().insert(name, transformer);
    else
        registry().remove(name);
}

ValueTransformerPtr ValueTransformer::valueTransformerForName(const QString &name)
{
    std::lock_guard lock(registryMutex());
    return registry().value(name);
}

QStringList ValueTransformer::valueTransformerNames()
{
    std::lock_guard lock(registryMutex());
    QStringList names = registry().keys();
    // QHash gives its keys in no particular order.
    names.sort();
    return names;
}

} // namespace platform

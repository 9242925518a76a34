#include "Coding.h"

#include <QHash>
#include <QReadWriteLock>

#include <memory>

namespace platform {

namespace {

struct Registry
{
    QReadWriteLock lock;
    QHash<int, std::shared_ptr<const ValueCoding>> byType;
    QHash<QString, std::shared_ptr<const ValueCoding>> byName;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

} // namespace

bool ValueCoding::registerCoding(ValueCoding coding)
{
    if (coding.metaType == 0 || coding.name.isEmpty() || !coding.encode || !coding.decode)
        return false;
    Registry &r = registry();
    QWriteLocker locker(&r.lock);
    if (r.byType.contains(coding.metaType) || r.byName.contains(coding.name))
        return false;
    auto shared = std::make_shared<const ValueCoding>(std::move(coding));
    r.byType.insert(shared->metaType, shared);
    r.byName.insert(shared->name, shared);
    return true;
}

// Codings are never removed, so the pointers given out stay valid.
const ValueCoding *ValueCoding::forMetaType(int metaType)
{
    Registry &r = registry();
    QReadLocker locker(&r.lock);
    const auto it = r.byType.constFind(metaType);
    return it == r.byType.cend() ? nullptr : it->get();
}

const ValueCoding *ValueCoding::named(const QString &name)
{
    Registry &r = registry();
    QReadLocker locker(&r.lock);
    const auto it = r.byName.constFind(name);
    return it == r.byName.cend() ? nullptr : it->get();
}

} // namespace platform

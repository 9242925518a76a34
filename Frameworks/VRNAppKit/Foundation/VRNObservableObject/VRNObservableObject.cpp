/*
 * Registers or removes one observer for a whole set of key paths. The two KVO methods reject a
 * null observer, ask the subclass for its key paths and pass them to the matching observables
 * method, which works through them in sorted order. Both directions use observationContext(), so
 * it must answer the same value at set-up and tear-down.
 */
#include "VRNObservableObject.h"

#include "Runtime/Exception.h"

#include <algorithm>

PLATFORM_DEFINE_CLASS(VRNObservableObject, [](platform::Class &) {})

namespace {

// Registration order does not matter to observers; sorting keeps it the same
// from run to run.
QStringList sorted(const QSet<QString> &keyPaths)
{
    QStringList list(keyPaths.begin(), keyPaths.end());
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

bool VRNObservableObject::setUpKVOForObserver(platform::KeyValueObserver *observer)
{
    if (!observer)
        return false;
    const QSet<QString> keyPaths = observableKeyPaths();
    if (!keyPaths.isEmpty())
        setUpObservables(&keyPaths, observer);
    return true;
}

bool VRNObservableObject::tearDownKVOForObserver(platform::KeyValueObserver *observer)
{
    if (!observer)
        return false;
    // The key paths are asked for anew, not remembered from set-up. A subclass whose answer
    // changes in between would leave registrations behind or remove ones never made.
    const QSet<QString> keyPaths = observableKeyPaths();
    if (!keyPaths.isEmpty())
        tearDownObservables(&keyPaths, observer);
    return true;
}

void VRNObservableObject::setUpObservables(const QSet<QString> *keyPaths,
                                           platform::KeyValueObserver *observer)
{
    PLATFORM_ASSERT(keyPaths, QStringLiteral("array of observable keypaths was nil"));
    // The prior option asks for a notice before each change besides the one after it, so observers
    // must tell the two apart.
    for (const QString &keyPath : sorted(*keyPaths))
        addObserver(observer, keyPath,
                    platform::KeyValueObservingOptionNew | platform::KeyValueObservingOptionOld |
                        platform::KeyValueObservingOptionPrior,
                    observationContext());
}

void VRNObservableObject::tearDownObservables(const QSet<QString> *keyPaths,
                                              platform::KeyValueObserver *observer)
{
    PLATFORM_ASSERT(keyPaths, QStringLiteral("array of observable keypaths was nil"));
    for (const QString &keyPath : sorted(*keyPaths))
        removeObserver(observer, keyPath, observationContext());
}

#pragma once

#include "Runtime/Object.h"

#include <QSet>
#include <QString>

// An object that registers one observer for all of its observable key paths
// at once (options new, old and prior, tagged with observationContext).
class VRNObservableObject : public platform::Object
{
    PLATFORM_OBJECT(VRNObservableObject, platform::Object)

    VRNObservableObject() = default;

    // Tags the registrations; null in the base.
    virtual void *observationContext() const { return nullptr; }
    // Empty in the base; subclasses answer their own.
    virtual QSet<QString> observableKeyPaths() const { return {}; }

    // False for a null observer; otherwise registers for observableKeyPaths
    // (when there are any) and answers true.
    bool setUpKVOForObserver(platform::KeyValueObserver *observer);
    bool tearDownKVOForObserver(platform::KeyValueObserver *observer);

    // keyPaths must be given.
    void setUpObservables(const QSet<QString> *keyPaths, platform::KeyValueObserver *observer);
    void tearDownObservables(const QSet<QString> *keyPaths, platform::KeyValueObserver *observer);
};

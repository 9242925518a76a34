#pragma once

#include "QORReportingValueSetter.h"

#include "Runtime/Object.h"

#include <QHash>
#include <QList>
#include <QSet>

class QORArrayController;

// The "selection" of an array controller: one object standing for the
// selected objects. Reading a key gives the value they share, the
// multiple-values marker when they differ and the no-selection marker
// without objects; from the first read of a key on, a change of that key
// on any of them is announced as a change of the proxy's key. Writing a key
// writes it to all of them through the controller. A proxy stands for one
// selection: the controller makes a new one when the selection changes, and
// the old one lets go of its objects.
class QORSelectionProxy : public platform::Object, public QORReportingValueSetter
{
    PLATFORM_OBJECT(QORSelectionProxy, platform::Object)

    QORSelectionProxy() = default;
    ~QORSelectionProxy() override;

    void initWithObjects(const QList<platform::ObjectPtr> &objects);
    const QList<platform::ObjectPtr> &objects() const { return m_objects; }
    // Stops listening to the objects and lets go of them.
    void detach();

    QVariant valueForKey(const QString &key) const override;
    void setValueForKey(const QVariant &value, const QString &key) override;
    bool setValueForKeyReportingError(const QVariant &value, const QString &key,
                                      platform::Error *error) override;

    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override;

private:
    void listenTo(const QString &key) const;
    QList<platform::ObjectPtr> m_objects;
    // Keys heard on every object, and the shared values read since their
    // last change.
    mutable QSet<QString> m_listened;
    mutable QHash<QString, QVariant> m_cache;
    // Set while the proxy writes: the objects' notices are gathered into one
    // notice per key at the end.
    int m_writing = 0;
    QSet<QString> m_changedWhileWriting;
};

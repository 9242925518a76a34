#pragma once

#include "Runtime/IndexSet.h"
#include "Runtime/Object.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

// The mirror of a to-many relation of a view model's model object (a
// manager's styles, a gradation's stops, a document's layers): one item
// view model per model object, in the model's order, held in a list property
// of the owning view model.
//
// The mirror listens to the relation from observe() until stop() (or its
// end) and follows each change at the notified indexes: a setting replaces
// the whole list, an insertion, removal or replacement changes the items at
// the indexes. Every change of the list, also through the accessors below,
// is announced to observers of the owner's list key with the kind and the
// indexes. Objects for which make gives null are left out.
//
// The owner holds the mirror and outlives it; the model object is held by
// the owner.
class VRNViewModelMirror : public platform::KeyValueObserver
{
public:
    // The relation as it stands now.
    using Read = std::function<QList<platform::ObjectPtr>()>;
    // The item view model of one model object; null to leave it out.
    using Make = std::function<platform::ObjectPtr(const platform::ObjectPtr &item)>;

    VRNViewModelMirror(platform::Object &owner, QString listKey);
    ~VRNViewModelMirror() override;
    VRNViewModelMirror(const VRNViewModelMirror &) = delete;
    VRNViewModelMirror &operator=(const VRNViewModelMirror &) = delete;

    // Fills the list from the relation and follows it from now on.
    void observe(const platform::ObjectPtr &model, const QString &modelKey, Read read, Make make);
    void stop();

    // Told of each item as it enters and before it leaves the list.
    std::function<void(const platform::ObjectPtr &item)> itemAdded;
    std::function<void(const platform::ObjectPtr &item)> itemRemoved;

    const QList<platform::ObjectPtr> &items() const { return m_items; }
    // The items as key-value coding gives a list.
    QVariant itemsValue() const;

    // The accessors of the list; each changes the view models only, never
    // the model.
    qsizetype count() const { return m_items.size(); }
    void insertAt(const platform::ObjectPtr &item, qsizetype index);
    void removeAt(qsizetype index);
    void insertAtIndexes(const QList<platform::ObjectPtr> &items,
                         const platform::IndexSet &indexes);
    void removeAtIndexes(const platform::IndexSet &indexes);
    void replaceAtIndexes(const platform::IndexSet &indexes,
                          const QList<platform::ObjectPtr> &items);
    // One replacement notice for both indexes.
    void exchange(qsizetype index, qsizetype otherIndex);
    void add(const platform::ObjectPtr &item);
    // Nothing when the item is not in the list.
    void removeIdenticalTo(const platform::Object *item);
    void setAll(const QList<platform::ObjectPtr> &items);

    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override;

private:
    QList<platform::ObjectPtr> madeFor(const QList<platform::ObjectPtr> &models) const;
    platform::Object &m_owner;
    QString m_listKey;
    QList<platform::ObjectPtr> m_items;
    platform::ObjectPtr m_model;
    QString m_modelKey;
    Read m_read;
    Make m_make;
};

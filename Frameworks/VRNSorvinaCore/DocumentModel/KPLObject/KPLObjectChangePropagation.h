#pragma once

#include "Geometry/Rect.h"
#include "Runtime/Object.h"

#include <QtGlobal>

class KPLObject;

// The change messages a tree node sends to its owners, then its controller
// owners, then its delegates. Every message is optional: the defaults do
// nothing, so a receiver overrides only what it listens to. The object that
// changed is passed as a raw pointer that is good for the length of the call.
class KPLObjectChangePropagation
{
public:
    virtual ~KPLObjectChangePropagation() = default;

    // Generic messages of every tree node.
    virtual void kplObjectChanged(KPLObject *) {}
    virtual void kplObjectDataChangedFrom(KPLObject *, const platform::ObjectPtr & /*oldData*/,
                                          const platform::ObjectPtr & /*newData*/)
    {
    }
    virtual void kplObjectDidInsertSubObject(KPLObject *, KPLObject * /*subObject*/,
                                             qint64 /*index*/)
    {
    }
    virtual void kplObjectWillRemoveSubObject(KPLObject *, KPLObject * /*subObject*/) {}
    virtual void kplObjectDidRemoveSubObject(KPLObject *, KPLObject * /*subObject*/) {}
    virtual void kplObjectSubObjectAtIndex(KPLObject *, qint64 /*index*/,
                                           qint64 /*exchangedWithIndex*/)
    {
    }

    // What data objects and lists send in place of the generic messages.
    virtual void kplDataDidChange(KPLObject * /*data*/) {}
    virtual void kplListDidChange(KPLObject * /*list*/) {}
    virtual void kplListInsertedSubObject(KPLObject * /*list*/, KPLObject * /*subObject*/,
                                          qint64 /*index*/)
    {
    }
    virtual void kplListRemovedSubObject(KPLObject * /*list*/, KPLObject * /*subObject*/) {}

    // What contents send (after telling their type handler).
    virtual void kplContentDidChange(KPLObject * /*content*/) {}
    virtual void kplContentDidInsertSubRepresentation(KPLObject * /*content*/,
                                                      KPLObject * /*subRepresentation*/,
                                                      qint64 /*index*/)
    {
    }
    virtual void kplContentWillRemoveSubRepresentation(KPLObject * /*content*/,
                                                       KPLObject * /*subRepresentation*/)
    {
    }
    virtual void kplContentDidRemoveSubRepresentation(KPLObject * /*content*/,
                                                      KPLObject * /*subRepresentation*/)
    {
    }
    virtual void kplContentSubRepresentationEdited(KPLObject * /*content*/,
                                                   KPLObject * /*subRepresentation*/)
    {
    }
    virtual void kplContentDidChangeBounds(KPLObject * /*content*/,
                                           const platform::Rect & /*oldBounds*/,
                                           const platform::Rect & /*newBounds*/)
    {
    }

    // What content representations send on from their content.
    virtual void kplContentRepresentationContentChanged(KPLObject * /*representation*/,
                                                        KPLObject * /*content*/)
    {
    }
    virtual void kplContentRepresentationContentDidInsertSubRepresentation(
        KPLObject * /*representation*/, KPLObject * /*content*/, KPLObject * /*subRepresentation*/,
        qint64 /*index*/)
    {
    }
    virtual void kplContentRepresentationContentWillRemoveSubRepresentation(
        KPLObject * /*representation*/, KPLObject * /*content*/, KPLObject * /*subRepresentation*/)
    {
    }
    virtual void kplContentRepresentationContentDidRemoveSubRepresentation(
        KPLObject * /*representation*/, KPLObject * /*content*/, KPLObject * /*subRepresentation*/)
    {
    }
    virtual void kplContentRepresentationContentSubRepresentationEdited(
        KPLObject * /*representation*/, KPLObject * /*content*/, KPLObject * /*subRepresentation*/)
    {
    }
    virtual void kplContentRepresentationContentDidChangeBounds(KPLObject * /*representation*/,
                                                                KPLObject * /*content*/,
                                                                const platform::Rect & /*old*/,
                                                                const platform::Rect & /*new*/)
    {
    }
    virtual void kplContentRepresentationContentChangedInRect(KPLObject * /*representation*/,
                                                              KPLObject * /*content*/,
                                                              const platform::Rect & /*rect*/)
    {
    }

    // What shape representations send after an edit of their own class.
    virtual void kplShapeRepresentationEdited(KPLObject * /*shape*/) {}

    // What representations send.
    virtual void kplSimpleRepresentationNameChanged(KPLObject * /*representation*/,
                                                    const QString & /*oldName*/,
                                                    const QString & /*newName*/)
    {
    }
    virtual void kplRepresentationDidChange(KPLObject * /*representation*/) {}
    // A representation processed an edit (its edit flags still recorded).
    virtual void kplRepresentationEdited(KPLObject * /*representation*/) {}
    virtual void kplRepresentationDidChangeInRect(KPLObject * /*representation*/,
                                                  const platform::Rect & /*rect*/)
    {
    }
    virtual void kplRepresentationDataChanged(KPLObject * /*representation*/, KPLObject * /*data*/)
    {
    }
    virtual void kplRepresentationSubRepresentationChanged(KPLObject * /*representation*/,
                                                           KPLObject * /*subRepresentation*/)
    {
    }
    virtual void kplRepresentationDidInsertSubRepresentation(KPLObject * /*representation*/,
                                                             KPLObject * /*subRepresentation*/,
                                                             qint64 /*index*/)
    {
    }
    virtual void kplRepresentationDidRemoveSubRepresentation(KPLObject * /*representation*/,
                                                             KPLObject * /*subRepresentation*/)
    {
    }
};

// An owner that registers for the observable key paths of its sub-objects.
// The tree tells it when such a sub-object joins or is about to leave it.
class KPLSubobjectObserver
{
public:
    virtual ~KPLSubobjectObserver() = default;
    virtual void observableWasAdded(KPLObject *subObject) = 0;
    virtual void observableWillBeRemoved(KPLObject *subObject) = 0;
    // Whether a sub-object joining now is to be told (observableWasAdded)
    // and one leaving now (observableWillBeRemoved). An observer that would
    // ignore it answers false, and the sub-object spares building its key
    // paths, which costs more than the rest of joining.
    virtual bool takesObservableAdded() const { return true; }
    virtual bool takesObservableRemoved() const { return true; }
};

// What a document model root (the model of one document) answers to the
// tree: the platform document it belongs to, or null for a model without
// one (the default-styles model). Objects only join models whose base
// document is set.
class KPLDocumentModelRoot
{
public:
    virtual ~KPLDocumentModelRoot() = default;
    virtual platform::ObjectPtr baseDocument() const = 0;
};

#pragma once

#include "DocumentModel/KPLRepresentation/KPLRepresentation.h"

#include "Runtime/IndexSet.h"

class KPLContent;

// The sub-representations of a representation container (a representation
// or a content, such as a spread's layer or a group) seen through one
// interface, by indexes that count sub-representations only. Index 0 is the
// back; in a spread layer, the place just above the master elements, which
// stand behind everything and are left out of the count. Observes the container for the length of a
// call; holds it strongly.
class VRNRepresentationContainer
{
public:
    // A null container when the object holds no sub-representations.
    explicit VRNRepresentationContainer(const KPLObjectPtr &container);

    // Whether the object is a representation or a content.
    static bool isRepresentationContainer(const KPLObject *object);
    // The owner that lists the representation among its sub-representations,
    // or null.
    static KPLObjectPtr enclosingContainerOf(const KPLRepresentation &representation);

    bool isNull() const { return !m_representation && !m_content; }
    const KPLObjectPtr &object() const { return m_object; }

    qint64 count() const;
    KPLRepresentationPtr at(qint64 index) const;
    // platform::Range::NotFound when absent.
    qint64 indexOf(const KPLRepresentation *representation) const;
    void insert(const KPLRepresentationPtr &representation, qint64 index) const;
    void remove(qint64 index) const;
    void replace(qint64 index, const KPLRepresentationPtr &representation) const;
    // From the highest index down.
    void removeAtIndexes(const platform::IndexSet &indexes) const;
    // Each representation at the next index of the set, ascending.
    void insertAtIndexes(const QList<KPLRepresentationPtr> &representations,
                         const platform::IndexSet &indexes) const;

private:
    KPLObjectPtr m_object;
    KPLRepresentation *m_representation = nullptr;
    KPLContent *m_content = nullptr;
    qint64 m_base = 0; // master elements at the back, not counted
};

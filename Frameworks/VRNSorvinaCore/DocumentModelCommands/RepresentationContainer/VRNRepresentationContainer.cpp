/*
 * Presents a representation or a content as one list of sub-representations numbered from the
 * back. The constructor casts the object to both types and, for a page container layer that has a
 * master element class, counts the master elements at its back into m_base. The accessors then go
 * to the representation if there is one, else to the content, with m_base added to indexes going
 * in and taken off those coming out. That offset is read once, so an instance does not notice
 * master elements that come or go after it was made.
 */
#include "VRNRepresentationContainer.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"

#include "Runtime/CachedCast.h"
#include "Runtime/Range.h"

namespace {

const platform::Class *representationKind()
{
    return &KPLRepresentation::staticClass();
}

} // namespace

VRNRepresentationContainer::VRNRepresentationContainer(const KPLObjectPtr &container)
    : m_object(container),
      m_representation(platform::cachedCast<KPLRepresentation>(container.get())),
      m_content(platform::cachedCast<KPLContent>(container.get()))
{
    // The master elements of a spread layer stand at its back, below
    // everything users place: they are not counted, and index 0 is the
    // place just above them.
    const auto *layer = platform::cachedCast<KPLPageContainerLayer>(container.get());
    const platform::Class *masterClass =
        layer ? KPLPageContainerLayer::masterElementClass() : nullptr;
    if (!masterClass)
        return;
    const qint64 total = m_content->subRepresentationCount();
    // The scan ends at the first sub-representation that is no master element, so only an unbroken
    // run at the back is skipped. With master, master, A, B the base becomes 2, count() gives 2
    // and A has index 0.
    while (m_base < total) {
        const KPLRepresentationPtr sub =
            m_content->subRepresentationAtIndex(m_base, representationKind());
        if (!sub || !sub->isKindOf(*masterClass))
            break;
        ++m_base;
    }
}

bool VRNRepresentationContainer::isRepresentationContainer(const KPLObject *object)
{
    return platform::cachedCast<const KPLRepresentation>(object) ||
           platform::cachedCast<const KPLContent>(object);
}

KPLObjectPtr
VRNRepresentationContainer::enclosingContainerOf(const KPLRepresentation &representation)
{
    for (const KPLObjectPtr &owner : representation.owners()) {
        const VRNRepresentationContainer container(owner);
        // A master element is not found through its layer, since indexOf() reports places below
        // m_base as absent; the search then goes on to the next owner.
        if (!container.isNull() && container.indexOf(&representation) != platform::Range::NotFound)
            return owner;
    }
    return nullptr;
}

qint64 VRNRepresentationContainer::count() const
{
    if (m_representation)
        return m_representation->subRepresentationCount();
    return m_content ? m_content->subRepresentationCount() - m_base : 0;
}

KPLRepresentationPtr VRNRepresentationContainer::at(qint64 index) const
{
    // The range is checked before the offset is added: index -1 would otherwise reach the topmost
    // master element. A null container has count 0, so it returns here and m_content is not
    // dereferenced below.
    if (index < 0 || index >= count())
        return nullptr;
    if (m_representation)
        return m_representation->subRepresentationAtIndex(index);
    return m_content->subRepresentationAtIndex(index + m_base, representationKind());
}

qint64 VRNRepresentationContainer::indexOf(const KPLRepresentation *representation) const
{
    if (m_representation)
        return m_representation->indexOfSubRepresentation(representation, representationKind());
    if (!m_content)
        return platform::Range::NotFound;
    const qint64 index = m_content->indexOfSubRepresentation(representation, representationKind());
    // With a base of 2, place 3 in the content becomes index 1, while place 1, a master element,
    // is reported as absent. NotFound is passed on untouched, as subtracting the base would make
    // another number of it.
    return index == platform::Range::NotFound || index < m_base ? platform::Range::NotFound
                                                                : index - m_base;
}

void VRNRepresentationContainer::insert(const KPLRepresentationPtr &representation,
                                        qint64 index) const
{
    // The caller keeps the index in range. In a content with a base of 2, index 0 goes to place 2,
    // just in front of the master elements.
    if (m_representation)
        m_representation->insertSubRepresentation(representation, index, representationKind());
    else if (m_content)
        m_content->insertSubRepresentation(representation, index + m_base, representationKind());
}

void VRNRepresentationContainer::remove(qint64 index) const
{
    if (m_representation)
        m_representation->removeObjectFromSubRepresentationsAtIndex(index);
    else if (m_content)
        m_content->removeSubRepresentationAtIndex(index + m_base);
}

void VRNRepresentationContainer::replace(qint64 index,
                                         const KPLRepresentationPtr &representation) const
{
    if (m_representation)
        m_representation->replaceSubRepresentationAtIndex(index, representation);
    else if (m_content)
        m_content->replaceSubRepresentationAtIndex(index + m_base, representation);
}

void VRNRepresentationContainer::removeAtIndexes(const platform::IndexSet &indexes) const
{
    const QList<qint64> list = indexes.indexes();
    // Going down keeps the indexes still to come valid: taking 1 and 3 out of A B C D removes D,
    // then B. Going up, the removal of B would shift D to 2 and index 3 would miss it.
    for (auto it = list.crbegin(); it != list.crend(); ++it)
        remove(*it);
}

void VRNRepresentationContainer::insertAtIndexes(const QList<KPLRepresentationPtr> &representations,
                                                 const platform::IndexSet &indexes) const
{
    const QList<qint64> list = indexes.indexes();
    // Ascending order makes each index the final one: B at 1 and then D at 3 turn A C into A B C
    // D. The shorter of the two lists ends the loop.
    for (qsizetype i = 0; i < list.size() && i < representations.size(); ++i)
        insert(representations.at(i), list.at(i));
}

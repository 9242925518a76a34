/*
 * Keeps a list of elements together with two indexes, one by identifier and one by editor class
 * name. Adding and removing update the list first and the indexes after it, and the hooks on the
 * element run while it is still, or already, in all of them. A subclass that returns a sorting
 * comparison gets both the list and the lists per editor class in that order. The indexes are
 * filled from the element's values at the time of adding, so its identifier, editor classes and
 * whatever the comparison reads should not change while it is in the manager.
 */
#include "AppKit/GUIRegistry/VRNGUIElementManager/VRNGUIElementManager.h"

#include "Categories/ArrayExtensions.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNGUIElementManager, [](Class &c) { c.setVersion(1); })

VRNGUIElementManager::Comparison VRNGUIElementManager::sortingSelector() const
{
    // An empty function tests false, which makes the callers append instead of inserting in order.
    return {};
}

void VRNGUIElementManager::addElement(const VRNGUIElementPtr &element)
{
    // Null is ignored, but an element already present is not looked for, so adding it twice lists
    // it twice.
    if (!element)
        return;
    if (const Comparison compare = sortingSelector())
        QORFoundation::insertObjectInArraySorted<VRNGUIElementPtr>(m_elements, element, compare);
    else
        m_elements.append(element);
    registerIdentifierOf(element);
    registerEditorClassesOfElement(element);
    element->hasBeenAddedToGUIElementManager(this);
}

void VRNGUIElementManager::addElementsFromArray(const QList<VRNGUIElementPtr> &elements)
{
    for (const auto &element : elements)
        addElement(element);
}

void VRNGUIElementManager::removeElement(const VRNGUIElementPtr &element)
{
    if (!element)
        return;
    // Held for the length of the removal: the manager may hold the last
    // reference.
    const VRNGUIElementPtr keep = element;
    // Called before anything is taken out, so the element can still be found in the manager from
    // within the hook.
    keep->willBeRemovedFromGUIElementManager(this);
    if (const Comparison compare = sortingSelector())
        QORFoundation::removeObjectIdenticalTo<VRNGUIElementPtr>(m_elements, keep, compare);
    else
        m_elements.removeAll(keep);
    unregisterIdentifierOf(keep);
    unregisterEditorClassesOfElement(keep);
}

void VRNGUIElementManager::removeElements(const QList<VRNGUIElementPtr> &elements)
{
    for (const auto &element : elements)
        removeElement(element);
}

void VRNGUIElementManager::removeAllElements()
{
    // A copy, because removeElement changes m_elements during the loop.
    const QList<VRNGUIElementPtr> all = m_elements;
    for (const auto &element : all)
        removeElement(element);
}

VRNGUIElementPtr VRNGUIElementManager::elementForIdentifier(const QString &identifier) const
{
    return m_byIdentifier.value(identifier);
}

QList<VRNGUIElementPtr>
VRNGUIElementManager::elementsForIdentifiers(const QStringList &identifiers) const
{
    QList<VRNGUIElementPtr> found;
    for (const QString &identifier : identifiers)
        if (auto element = elementForIdentifier(identifier))
            found.append(element);
    return found;
}

void VRNGUIElementManager::registerIdentifierOf(const VRNGUIElementPtr &element)
{
    const QString identifier = element->identifier();
    // Only a null identifier stays out of the index; an empty one that is not null is indexed like
    // any other.
    if (!identifier.isNull() && !m_byIdentifier.contains(identifier))
        m_byIdentifier.insert(identifier, element);
}

void VRNGUIElementManager::unregisterIdentifierOf(const VRNGUIElementPtr &element)
{
    const QString identifier = element->identifier();
    if (identifier.isNull())
        return;
    // Only the element that holds the entry gives it up; a duplicate that was
    // never indexed leaves it alone. When the holder goes, the first element
    // with that identifier still in the manager (in manager order) takes the
    // entry over. Callers remove the element from the array first.
    const auto it = m_byIdentifier.find(identifier);
    if (it == m_byIdentifier.end() || it.value() != element)
        return;
    m_byIdentifier.erase(it);
    for (const auto &other : std::as_const(m_elements)) {
        if (other->identifier() == identifier) {
            m_byIdentifier.insert(identifier, other);
            break;
        }
    }
}

void VRNGUIElementManager::registerEditorClassesOfElement(const VRNGUIElementPtr &element)
{
    for (const QString &name : element->editorClasses()) {
        if (!m_byEditorClass.contains(name))
            m_editorClassOrder.append(name);
        // An editor's elements keep the manager's order (a context menu lists
        // them by group, then number), whatever order they were added in.
        if (const Comparison compare = sortingSelector())
            QORFoundation::insertObjectInArraySorted<VRNGUIElementPtr>(m_byEditorClass[name],
                                                                       element, compare);
        else
            m_byEditorClass[name].append(element);
    }
}

void VRNGUIElementManager::unregisterEditorClassesOfElement(const VRNGUIElementPtr &element)
{
    for (const QString &name : element->editorClasses()) {
        auto it = m_byEditorClass.find(name);
        // The name keeps its place with a possibly empty list, both in the hash and in
        // m_editorClassOrder, so registering it again does not append it to the order a second
        // time.
        if (it != m_byEditorClass.end())
            it->removeAll(element);
    }
}

QList<VRNGUIElementPtr> VRNGUIElementManager::elementsForEditorClass(const QString &className) const
{
    // For a known class, a key that names no known class is passed over. The result is joined key
    // by key in order of first use, so the sorting holds within each key but not across them. If B
    // is a subclass of A, an element that lists both is found twice when asked for B.
    const Class *given = Class::named(className);
    QList<VRNGUIElementPtr> found;
    for (const QString &key : m_editorClassOrder) {
        bool matches = false;
        if (given) {
            const Class *keyClass = Class::named(key);
            matches = keyClass && given->isSubclassOf(*keyClass);
        } else {
            matches = key == className;
        }
        if (matches)
            found.append(m_byEditorClass.value(key));
    }
    return found;
}

QList<VRNGUIElementPtr>
VRNGUIElementManager::elementsForEditorClasses(const QStringList &classNames) const
{
    QList<VRNGUIElementPtr> found;
    for (const QString &name : classNames)
        found.append(elementsForEditorClass(name));
    return found;
}

VRNGUIElementPtr VRNGUIElementManager::elementWithKeyEquivalent(const QString &key,
                                                                unsigned long long mask) const
{
    for (const auto &element : m_elements) {
        const QString equivalent = element->keyEquivalent();
        // The null test is needed because two null strings compare equal: without it, a null key
        // with mask 0 would match an element that has no key equivalent.
        if (!equivalent.isNull() && equivalent == key &&
            element->keyEquivalentModifierMask() == mask)
            return element;
    }
    return nullptr;
}

#pragma once

#include "AppKit/GUIRegistry/VRNGUIElement/VRNGUIElement.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <functional>

// The elements of one entry type, in manager order (sorted when the manager
// has a sorting comparison, else in order of addition), indexed by identifier
// (the first element added under an identifier wins) and by the editor class
// names they list. Main thread only.
class VRNGUIElementManager : public platform::Object
{
    PLATFORM_OBJECT(VRNGUIElementManager, platform::Object)

    // Orders a new element against an existing one: <0, 0, >0.
    using Comparison =
        std::function<qint64(const VRNGUIElementPtr &element, const VRNGUIElementPtr &other)>;
    // The comparison the elements are kept sorted by; the base has none.
    virtual Comparison sortingSelector() const;

    virtual void addElement(const VRNGUIElementPtr &element);
    void addElementsFromArray(const QList<VRNGUIElementPtr> &elements);
    virtual void removeElement(const VRNGUIElementPtr &element);
    void removeElements(const QList<VRNGUIElementPtr> &elements);
    void removeAllElements();

    const QList<VRNGUIElementPtr> &elements() const { return m_elements; }
    qsizetype countElements() const { return m_elements.size(); }
    virtual VRNGUIElementPtr elementForIdentifier(const QString &identifier) const;
    // Unknown identifiers are skipped.
    QList<VRNGUIElementPtr> elementsForIdentifiers(const QStringList &identifiers) const;
    // In no defined order.
    QStringList identifiers() const { return m_byIdentifier.keys(); }

    void registerIdentifierOf(const VRNGUIElementPtr &element);
    void unregisterIdentifierOf(const VRNGUIElementPtr &element);
    void registerEditorClassesOfElement(const VRNGUIElementPtr &element);
    void unregisterEditorClassesOfElement(const VRNGUIElementPtr &element);

    // The elements registered for the class of that name or any of its
    // superclasses; for a name that is not a known class, those registered
    // under exactly that name.
    QList<VRNGUIElementPtr> elementsForEditorClass(const QString &className) const;
    QList<VRNGUIElementPtr> elementsForEditorClasses(const QStringList &classNames) const;

    // The first element whose key equivalent equals the key (case-sensitive)
    // and whose modifier mask equals the mask exactly; null when none.
    VRNGUIElementPtr elementWithKeyEquivalent(const QString &key, unsigned long long mask) const;

private:
    QList<VRNGUIElementPtr> m_elements;
    QHash<QString, VRNGUIElementPtr> m_byIdentifier;
    // Kept in order of first use so lookups are repeatable.
    QStringList m_editorClassOrder;
    QHash<QString, QList<VRNGUIElementPtr>> m_byEditorClass;
};

using VRNGUIElementManagerPtr = std::shared_ptr<VRNGUIElementManager>;

#pragma once

#include "AppKit/GUIRegistry/VRNGUIElementManager/VRNGUIElementManager.h"

#include <QHash>
#include <QString>
#include <QStringList>

// Entry types the application registers before plug-ins load.
extern const QString VRNDocumentToolbarItems;     // "DocumentToolbarItems"
extern const QString VRNDocumentContextMenuItems; // "DocumentContextMenuItems"
extern const QString VRNDocumentMenuEntrys;       // "VRNDocumentMenuEntrys"
extern const QString VRNSorvinaEditModes;         // "VRNSorvinaEditModes"
extern const QString VRNSorvinaPreferencePanels;  // "VRNSorvinaPreferencePanels"

// The process-wide catalogue of interface contributions: one element manager
// per entry type. Managers registered here live for the process. Main thread
// only.
class VRNGUIRegistry : public platform::Object
{
    PLATFORM_OBJECT(VRNGUIRegistry, platform::Object)

    static const std::shared_ptr<VRNGUIRegistry> &sharedGUIRegistry();

    // Replaces a manager already stored under the identifier.
    void registerEntryTypeWithIdentifier(const QString &identifier,
                                         const VRNGUIElementManagerPtr &manager);
    void unregisterEntryTypeWithIdentifier(const QString &identifier);
    VRNGUIElementManagerPtr managerForEntryTypeIdentifier(const QString &identifier) const;
    QStringList entryTypeIdentifiers() const { return m_order; }

    // Sends elementAction to the first element of any manager whose key
    // equivalent and mask match exactly and answers true (the key is
    // consumed); false when none matches. Managers are asked in the order
    // they were registered.
    bool doActionForGUIElementWithKeyEquivalent(const QString &key, unsigned long long mask);

    // The key and mask the dispatch compares for a key-down: the first
    // character ignoring modifiers in upper case, and the device-independent
    // modifier bits (16 to 31).
    static QString dispatchKeyForCharacters(const QString &charactersIgnoringModifiers);
    static unsigned long long dispatchMaskForModifierFlags(unsigned long long flags);

private:
    QHash<QString, VRNGUIElementManagerPtr> m_types;
    QStringList m_order;
};

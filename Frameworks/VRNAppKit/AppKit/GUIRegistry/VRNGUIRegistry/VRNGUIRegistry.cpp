/*
 * Keeps one element manager per entry type and sends key presses to the elements they hold. A hash
 * finds a manager by its identifier, while a separate list keeps the order of registration, which
 * decides who is asked first for a key. Registering and unregistering change both together.
 */
#include "AppKit/GUIRegistry/VRNGUIRegistry/VRNGUIRegistry.h"
#include "Runtime/SharedInstance.h"

using namespace platform;

const QString VRNDocumentToolbarItems = QStringLiteral("DocumentToolbarItems");
const QString VRNDocumentContextMenuItems = QStringLiteral("DocumentContextMenuItems");
const QString VRNDocumentMenuEntrys = QStringLiteral("VRNDocumentMenuEntrys");
const QString VRNSorvinaEditModes = QStringLiteral("VRNSorvinaEditModes");
const QString VRNSorvinaPreferencePanels = QStringLiteral("VRNSorvinaPreferencePanels");

PLATFORM_DEFINE_CLASS(VRNGUIRegistry, [](Class &c) { c.setVersion(1); })

const std::shared_ptr<VRNGUIRegistry> &VRNGUIRegistry::sharedGUIRegistry()
{
    return platform::sharedInstance<VRNGUIRegistry>();
}

void VRNGUIRegistry::registerEntryTypeWithIdentifier(const QString &identifier,
                                                     const VRNGUIElementManagerPtr &manager)
{
    if (!manager)
        return;
    // Registering an identifier again swaps its manager but keeps its place in the order, and the
    // list holds no duplicates.
    if (!m_types.contains(identifier))
        m_order.append(identifier);
    m_types.insert(identifier, manager);
}

void VRNGUIRegistry::unregisterEntryTypeWithIdentifier(const QString &identifier)
{
    m_types.remove(identifier);
    m_order.removeAll(identifier);
}

VRNGUIElementManagerPtr
VRNGUIRegistry::managerForEntryTypeIdentifier(const QString &identifier) const
{
    return m_types.value(identifier);
}

bool VRNGUIRegistry::doActionForGUIElementWithKeyEquivalent(const QString &key,
                                                            unsigned long long mask)
{
    // The loop walks a copy, so a call made inside it that changes m_order cannot disturb the
    // iteration.
    const QStringList order = m_order;
    for (const QString &identifier : order) {
        const auto manager = m_types.value(identifier);
        if (!manager)
            continue;
        if (const auto element = manager->elementWithKeyEquivalent(key, mask)) {
            element->elementAction(this);
            return true;
        }
    }
    return false;
}

QString VRNGUIRegistry::dispatchKeyForCharacters(const QString &charactersIgnoringModifiers)
{
    // "s" and "S" both give "S"; an empty string gives an empty key.
    return charactersIgnoringModifiers.left(1).toUpper();
}

unsigned long long VRNGUIRegistry::dispatchMaskForModifierFlags(unsigned long long flags)
{
    // For example, 0x00120008 becomes 0x00120000: the low 16 bits play no part in the comparison.
    return flags & 0xffff0000ull;
}

#include "DDVDocView.h"

#include "AppKit/EditModes/VRNEditMode/VRNEditMode.h"
#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"

#include "Interface/Event.h"
#include "Interface/TextInputClient.h"

#include <QTimer>

using namespace platform;

namespace {

const QString HandEditModeIdentifier = QStringLiteral("VRNHandEditModeIdentifier");
constexpr QChar Space = QChar(32);
constexpr QChar Escape = QChar(27);

// The device-independent modifier bits (16 to 31) of the event.
unsigned heldModifiers(const Event &event)
{
    return event.modifierFlags() & DeviceIndependentModifierFlagsMask;
}

bool isTextInputMode(const std::shared_ptr<VRNEditMode> &mode)
{
    return dynamic_cast<TextInputClient *>(mode.get()) != nullptr;
}

// The X server repeats a held key as release and press pairs, and the
// platform marks them as repeats only when the press has already arrived as
// the release is read, which a busy program misses. A space release
// therefore ends the hand mode only once no press has followed it for a
// moment; a press in that moment is the held key repeating.
constexpr int kSpaceReleaseGraceMs = 60;

QTimer &pendingSpaceRelease()
{
    static QTimer *timer = [] {
        auto *t = new QTimer;
        t->setSingleShot(true);
        return t;
    }();
    return *timer;
}

} // namespace

bool DDVDocView::shouldForwardKeyDownToEditModeManager(const Event &event) const
{
    return !event.isARepeat() && !event.characters().isEmpty() &&
           event.characters().at(0) == Escape && heldModifiers(event) == 0;
}

bool DDVDocView::wantsToProcessKeyDownEvent(const Event &event) const
{
    const QString &key = event.charactersIgnoringModifiers();
    if (key.size() != 1 || key.at(0) != Space)
        return false;
    const unsigned held = heldModifiers(event);
    return held == 0 || held == AlternateKeyMask;
}

void DDVDocView::processKeyDownEvent(const Event &event)
{
    const QString &key = event.charactersIgnoringModifiers();
    if (key.size() == 1 && key.at(0) == Space)
        spaceWithEvent(event);
}

void DDVDocView::keyDown(const Event &event)
{
    const auto mode = activeEditMode();
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    if (isTextInputMode(mode)) {
        if (heldModifiers(event) != 0 && mode->hasShortcutForEvent(event)) {
            mode->processShortcutEvent(event);
        } else if (shouldForwardKeyDownToEditModeManager(event)) {
            manager->keyDown(event);
        } else {
            interpretKeyEvents({event});
        }
        return;
    }
    if (wantsToProcessKeyDownEvent(event)) {
        // A held key repeats: the hand mode is pushed once, at the first
        // press; a press right after a release is such a repeat too.
        if (pendingSpaceRelease().isActive()) {
            pendingSpaceRelease().stop();
            return;
        }
        if (!event.isARepeat())
            processKeyDownEvent(event);
        return;
    }
    if (manager)
        manager->keyDown(event);
}

void DDVDocView::keyUp(const Event &event)
{
    if (isTextInputMode(activeEditMode())) {
        VRNSorvinaDocumentView::keyUp(event);
        return;
    }
    bool consumed = false;
    for (const QChar character : event.charactersIgnoringModifiers())
        consumed = processKeyUpCharacter(character, event) || consumed;
    if (!consumed)
        VRNSorvinaDocumentView::keyUp(event);
}

bool DDVDocView::processKeyUpCharacter(QChar character, const Event &event)
{
    if (character != Space)
        return false;
    // The X server repeats a held key as release and press pairs: only the
    // real release ends the hand mode (see pendingSpaceRelease).
    if (event.isARepeat())
        return true;
    QTimer &pending = pendingSpaceRelease();
    QObject::disconnect(&pending, &QTimer::timeout, nullptr, nullptr);
    std::weak_ptr<DDVDocView> weakSelf = std::static_pointer_cast<DDVDocView>(self());
    QObject::connect(&pending, &QTimer::timeout, [weakSelf, event] {
        if (const auto view = weakSelf.lock())
            view->spaceWithEvent(event);
    });
    pending.start(kSpaceReleaseGraceMs);
    return true;
}

bool DDVDocView::spaceWithEvent(const Event &event)
{
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    const auto hand =
        manager ? manager->editModeWithIdentifier(HandEditModeIdentifier, QString()) : nullptr;
    if (!hand)
        return false;
    const bool active = manager->activeEditMode() == hand;
    if (event.type() == EventType::KeyDown) {
        if (heldModifiers(event) != 0 || active)
            return false;
        return manager->pushEditModeToStack(hand, nullptr);
    }
    if (!active)
        return false;
    hand->popFromStack();
    return true;
}

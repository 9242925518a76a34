/*
 * Passes actions, errors and requests for the undo manager up a chain of responders. Each method
 * handles what it can, then calls the same method on the next KPLResponder, so the chain is walked
 * by recursion until it reaches a platform responder or runs out. The links follow ownership:
 * joining an owner that is a responder sets the link, and leaving that owner clears it. As the
 * link is weak, a next responder that has been destroyed counts as the end of the chain. The
 * default pixel alignment for hosting views is here too.
 */
#include "KPLResponder.h"

#include "Interface/Alert.h"
#include "Interface/Responder.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

#include <cmath>

PLATFORM_DEFINE_CLASS(KPLResponder, [](platform::Class &c) { c.setVersion(1); })

void KPLResponder::setNextResponder(const platform::ObjectPtr &responder)
{
    PLATFORM_PARAMETER_ASSERT(!responder || platform::cachedCast<KPLResponder>(responder.get()) ||
                              platform::cachedCast<platform::Responder>(responder.get()));
    m_nextResponder = responder;
}

std::shared_ptr<platform::UndoManager> KPLResponder::undoManager() const
{
    const platform::ObjectPtr next = nextResponder();
    if (auto *mine = platform::cachedCast<KPLResponder>(next.get()))
        return mine->undoManager();
    if (auto *platformResponder = platform::cachedCast<platform::Responder>(next.get()))
        return platformResponder->undoManager();
    return nullptr;
}

platform::Object *KPLResponder::validRequestorForSendType(const QString &sendType,
                                                          const QString &returnType) const
{
    const platform::ObjectPtr next = nextResponder();
    // Only KPLResponder links are followed; a platform responder ends the search with null.
    if (auto *mine = platform::cachedCast<KPLResponder>(next.get()))
        return mine->validRequestorForSendType(sendType, returnType);
    return nullptr;
}

void KPLResponder::doCommandBySelector(const QString &action)
{
    // Having the action is what ends the search; the result of performing it is not looked at.
    if (respondsToAction(action)) {
        performAction(action, nullptr);
        return;
    }
    const platform::ObjectPtr next = nextResponder();
    if (auto *mine = platform::cachedCast<KPLResponder>(next.get()))
        mine->doCommandBySelector(action);
    else if (auto *platformResponder = platform::cachedCast<platform::Responder>(next.get()))
        platformResponder->doCommandBySelector(action);
    else
        noResponderFor(action);
}

bool KPLResponder::tryToPerform(const QString &action, platform::Object *sender)
{
    // Once the class has the action its result is final: a false from it is returned and not taken
    // as a reason to ask the next responder.
    if (respondsToAction(action))
        return performAction(action, sender);
    const platform::ObjectPtr next = nextResponder();
    if (auto *mine = platform::cachedCast<KPLResponder>(next.get()))
        return mine->tryToPerform(action, sender);
    if (auto *platformResponder = platform::cachedCast<platform::Responder>(next.get()))
        return platformResponder->tryToPerform(action, sender);
    return false;
}

bool KPLResponder::presentError(const platform::Error &error)
{
    const platform::ObjectPtr next = nextResponder();
    if (auto *mine = platform::cachedCast<KPLResponder>(next.get()))
        return mine->presentError(error);
    // Reached at the last KPLResponder of the chain. The base systemView() raises, so that node
    // must be of a class that overrides it.
    if (KPLSystemView *system = systemView())
        return system->presentError(error);
    return false;
}

void KPLResponder::noResponderFor(const QString &)
{
    platform::beep();
}

KPLSystemView *KPLResponder::systemView() const
{
    platform::raise(platform::InvalidArgumentException,
                    QStringLiteral("-[%1 systemView]: unrecognized selector sent to instance")
                        .arg(objectClass().name()));
}

void KPLResponder::hasBecomeSubObjectOf(KPLObject *owner, int mode)
{
    Super::hasBecomeSubObjectOf(owner, mode);
    // An owner that is not a responder leaves the present link as it is.
    if (platform::cachedCast<KPLResponder>(owner))
        m_nextResponder = owner->selfObject();
}

void KPLResponder::hasBeenRemovedFromOwner(KPLObject *owner)
{
    Super::hasBeenRemovedFromOwner(owner);
    // Cleared only while it still points to the owner being left, so a next responder set in the
    // meantime survives.
    if (owner && m_nextResponder.lock().get() == owner)
        m_nextResponder.reset();
}

platform::Rect KPLSystemView::backingAlignedRect(const platform::Rect &rect, quint64) const
{
    const platform::Size pixel = screenPixelSize();
    // An empty default rectangle stays as it is, and a pixel size of zero or less would make the
    // divisions below meaningless.
    if (rect == platform::Rect() || pixel.width <= 0 || pixel.height <= 0)
        return rect;
    // Both edges are snapped outward, not the origin and the size, so the result covers the input.
    // With pixels of 0.5, edges 1.2 and 2.6 become 1.0 and 3.0; rounding the width 1.4 up to 1.5
    // instead would end at 2.5 and cut off the right edge.
    const double x1 = std::floor(rect.minX() / pixel.width) * pixel.width;
    const double y1 = std::floor(rect.minY() / pixel.height) * pixel.height;
    const double x2 = std::ceil(rect.maxX() / pixel.width) * pixel.width;
    const double y2 = std::ceil(rect.maxY() / pixel.height) * pixel.height;
    return {x1, y1, x2 - x1, y2 - y1};
}

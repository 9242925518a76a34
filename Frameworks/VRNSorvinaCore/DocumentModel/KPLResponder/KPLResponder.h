#pragma once

#include "DocumentModel/KPLObject/KPLObject.h"

#include "Runtime/Error.h"

namespace platform {
class Menu;
class Responder;
class UndoManager;
} // namespace platform

class KPLSystemView;

// The base of the light-weight view tree's nodes in the responder chain. Its
// next responder is another KPLResponder (the owner it became a sub-object
// of) or, at the root, a platform responder; either way it is held weakly.
// Actions are the class's action table (platform::Class::addAction).
class KPLResponder : public KPLObject
{
    PLATFORM_OBJECT(KPLResponder, KPLObject)

    KPLResponder() = default;

    platform::ObjectPtr nextResponder() const { return m_nextResponder.lock(); }
    // A KPLResponder or a platform::Responder; anything else is refused.
    void setNextResponder(const platform::ObjectPtr &responder);

    std::shared_ptr<platform::Menu> menu() const { return m_menu; }
    void setMenu(const std::shared_ptr<platform::Menu> &menu) { m_menu = menu; }

    // The next responder's undo manager (null without one).
    std::shared_ptr<platform::UndoManager> undoManager() const;
    // The next responder's answer; null at the end of the chain.
    platform::Object *validRequestorForSendType(const QString &sendType,
                                                const QString &returnType) const;
    // Performs the action on this object when its class has it, else passes
    // it on; at the end of the chain, noResponderFor.
    void doCommandBySelector(const QString &action);
    // Performs the action here when the class has it, else asks the next
    // responder; false at the end of the chain.
    bool tryToPerform(const QString &action, platform::Object *sender);
    // The next responder presents the error, or the system view without one.
    bool presentError(const platform::Error &error);
    // A beep.
    virtual void noResponderFor(const QString &action);
    // The platform view that hosts the tree; the base has none to give and
    // raises (views answer their document view's).
    virtual KPLSystemView *systemView() const;

    // The owner that is a KPLResponder becomes the next responder; leaving
    // it clears the next responder.
    void hasBecomeSubObjectOf(KPLObject *owner, int mode) override;
    void hasBeenRemovedFromOwner(KPLObject *owner) override;

private:
    std::weak_ptr<platform::Object> m_nextResponder;
    std::shared_ptr<platform::Menu> m_menu;
};

// What the platform view hosting a document's view tree (the system view)
// offers the views: presenting errors, the size of a screen pixel, the
// backing-store alignment, tracking areas and the grab point cache of the
// editor. The document view implements it; the defaults stand for a screen
// at 1:1 without an editor.
class KPLSystemView
{
public:
    virtual ~KPLSystemView() = default;
    virtual bool presentError(const platform::Error &) { return false; }
    // One screen pixel in document coordinates.
    virtual platform::Size screenPixelSize() const { return {1, 1}; }
    // A rectangle of document coordinates aligned to the backing store's
    // pixels; options as the platform's alignment options (0xF00: all four
    // edges outward, which the default honours for every option).
    virtual platform::Rect backingAlignedRect(const platform::Rect &rect, quint64 options) const;
    virtual bool isSystemViewFlipped() const { return false; }
    virtual void invalidateTrackingAreas() {}
    // The visible part of the document, in document coordinates; null when
    // the view is not in a window.
    virtual std::optional<platform::Rect> visibleDocumentRect() const { return std::nullopt; }
    // The editor's cache of grab points: filled during a grab point drawing
    // pass while it is invalid (0 background, 1 foreground).
    virtual bool isGrabpointCacheValid() const { return true; }
    virtual void registerGrabpoints(const QList<platform::ObjectPtr> &, int /*layer*/) {}
};

// Alignment options of backingAlignedRect: all four edges outward.
inline constexpr quint64 KPLAlignAllEdgesOutward = 0xF00;

#pragma once

#include "Geometry/AffineTransform.h"
#include "Geometry/Rect.h"
#include "Interface/Responder.h"

#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <vector>

class QRegion;
class QWidget;

namespace platform {

class Cursor;
class GraphicsContext;
class Menu;
class ScrollView;
class View;
class ViewHost;
class Window;
class DraggingInfo;
using ViewPtr = std::shared_ptr<View>;

// How a view follows its superview's size (flags, combinable).
enum AutoresizingMaskOptions : unsigned {
    ViewNotSizable = 0,
    ViewMinXMargin = 1,
    ViewWidthSizable = 2,
    ViewMaxXMargin = 4,
    ViewMinYMargin = 8,
    ViewHeightSizable = 16,
    ViewMaxYMargin = 32,
};

// Where a subview goes among its siblings.
enum class WindowOrderingMode { Above = 1, Below = -1 };

// What a tracking area reports (flags, combinable).
enum TrackingAreaOptions : unsigned {
    TrackingMouseEnteredAndExited = 0x01,
    TrackingMouseMoved = 0x02,
    TrackingCursorUpdate = 0x04,
    TrackingActiveWhenFirstResponder = 0x10,
    TrackingActiveInKeyWindow = 0x20,
    TrackingActiveInActiveApp = 0x40,
    TrackingActiveAlways = 0x80,
    TrackingInVisibleRect = 0x200,
    TrackingEnabledDuringMouseDrag = 0x400,
};

// Drag operations (flags, combinable).
enum DragOperation : unsigned {
    DragOperationNone = 0,
    DragOperationCopy = 1,
    DragOperationLink = 2,
    DragOperationGeneric = 4,
    DragOperationPrivate = 8,
    DragOperationMove = 16,
    DragOperationDelete = 32,
    DragOperationEvery = 0xffffffffu,
};

// A rectangle of a view in which the mouse is watched: entering and leaving
// it (mouseEntered/mouseExited of the owner), moving inside it (mouseMoved)
// and the cursor (cursorUpdate). The owner is not held.
class TrackingArea : public Object
{
    PLATFORM_OBJECT(TrackingArea, Object)

    TrackingArea() = default;
    TrackingArea(const Rect &rect, unsigned options, const std::shared_ptr<Responder> &owner,
                 QVariantMap userInfo = {});

    // In the view's coordinates; ignored with TrackingInVisibleRect, where the
    // area follows the view's visible rectangle.
    const Rect &rect() const { return m_rect; }
    unsigned options() const { return m_options; }
    std::shared_ptr<Responder> owner() const { return m_owner.lock(); }
    const QVariantMap &userInfo() const { return m_userInfo; }

private:
    friend class View;
    friend class Window;
    Rect m_rect;
    unsigned m_options = 0;
    std::weak_ptr<Responder> m_owner;
    QVariantMap m_userInfo;
    std::weak_ptr<View> m_view;
    bool m_inside = false; // the mouse is inside (tracked by the window)
};

// A rectangle of a view, drawn by the view itself, taking part in the event
// and action chains.
//
// Each view has one QWidget (its host), and the host of a subview is a child
// of its superview's host, so the Qt widget tree is the view tree: Qt clips,
// stacks, focuses and routes events; this class adds the coordinate systems,
// drawing and the responder chain.
//
// Coordinates. The frame is in the superview's coordinates. The bounds give
// the view's own coordinate system: the point bounds.origin lies at the
// frame's bottom-left corner (top-left when the view is flipped) and
// bounds.size spans the frame (so a bounds size half the frame size doubles
// everything: zoom). An unflipped view has y growing upwards. Window
// coordinates are those of the window's content area with y growing upwards
// (Event). Conversions are exact (no pixel rounding); only the host widget's
// geometry is rounded to whole pixels.
//
// Drawing. setNeedsDisplayInRect marks a rectangle; at the next paint the
// view's drawRect runs for the dirty part, through a CairoContext whose user
// space is the view's coordinate system, on a backing image of the view
// (kept between paints, at the screen's device pixel ratio) that is then
// copied into the window. Views that are not opaque are drawn over what
// their superviews drew.
//
// Ownership. A superview owns its subviews; a view's superview and window
// are back links. The host widget belongs to the view and goes with it.
// Main thread only.
class View : public Responder
{
    PLATFORM_OBJECT(View, Responder)

    View();
    explicit View(const Rect &frame);
    ~View() override;

    // The host widget (never null while the view lives): a view that defers
    // its host (defersHost) makes it here when first asked.
    QWidget *widget() const;

    // --- geometry
    const Rect &frame() const { return m_frame; }
    virtual void setFrame(const Rect &frame);
    void setFrameOrigin(const Point &origin);
    void setFrameSize(const Size &size);
    const Rect &bounds() const { return m_bounds; }
    virtual void setBounds(const Rect &bounds);
    void setBoundsOrigin(const Point &origin);
    void setBoundsSize(const Size &size);
    // Scales the coordinate system: a unit square becomes the given size.
    void scaleUnitSquareToSize(const Size &size);
    // Whether y grows downwards; the base answers false.
    virtual bool isFlipped() const;
    // Whether drawRect covers its whole dirty rectangle with opaque paint, so
    // nothing behind the view needs drawing (base: false).
    virtual bool isOpaque() const;

    // --- hierarchy
    std::shared_ptr<View> superview() const { return m_superview.lock(); }
    const std::vector<ViewPtr> &subviews() const { return m_subviews; }
    // Appends (in front of the other subviews); removes the view from a
    // previous superview first.
    void addSubview(const ViewPtr &view);
    void addSubview(const ViewPtr &view, WindowOrderingMode place, const View *relativeTo);
    void removeFromSuperview();
    void replaceSubview(const ViewPtr &oldView, const ViewPtr &newView);
    std::shared_ptr<Window> window() const;
    bool isDescendantOf(const View &view) const;
    ViewPtr viewWithTag(long tag);
    virtual long tag() const { return m_tag; }
    void setTag(long tag) { m_tag = tag; }
    // Hooks around moves in the hierarchy (base: nothing).
    virtual void viewWillMoveToSuperview(View *newSuperview);
    virtual void viewDidMoveToSuperview();
    virtual void viewWillMoveToWindow(Window *newWindow);
    virtual void viewDidMoveToWindow();
    // Called on the superview after a subview was added, and before one is
    // removed (base: nothing).
    virtual void didAddSubview(View *subview);
    virtual void willRemoveSubview(View *subview);

    // --- autoresizing
    unsigned autoresizingMask() const { return m_autoresizingMask; }
    void setAutoresizingMask(unsigned mask) { m_autoresizingMask = mask; }
    bool autoresizesSubviews() const { return m_autoresizesSubviews; }
    void setAutoresizesSubviews(bool on) { m_autoresizesSubviews = on; }
    // Called after the frame size changed: resizes the subviews by their masks.
    virtual void resizeSubviewsWithOldSize(const Size &oldSize);
    virtual void resizeWithOldSuperviewSize(const Size &oldSize);

    // --- visibility
    bool isHidden() const { return m_hidden; }
    virtual void setHidden(bool hidden);
    bool isHiddenOrHasHiddenAncestor() const;

    // --- display
    bool needsDisplay() const { return m_needsDisplay; }
    void setNeedsDisplay(bool needs);
    // Marks a rectangle in the view's coordinates for drawing at the next paint.
    void setNeedsDisplayInRect(const Rect &rect);
    // Paints what is marked now instead of at the next turn of the loop.
    void displayIfNeeded();
    void display();
    // Draws the part `dirtyRect` (view coordinates) of the view. The context's
    // user space is the view's coordinate system; its clip is the dirty
    // rectangle. The base draws nothing.
    virtual void drawRect(const Rect &dirtyRect, GraphicsContext &context);
    // The rectangles being drawn during drawRect (view coordinates).
    const std::vector<Rect> &rectsBeingDrawn() const { return m_rectsBeingDrawn; }

    // --- events
    // The deepest visible view under the point (in the superview's
    // coordinates), this view included; null when the point is outside.
    virtual ViewPtr hitTest(const Point &pointInSuperview);
    bool mouseInRect(const Point &point, const Rect &rect) const;
    // Whether a click that activates the window also reaches the view
    // (base: false).
    virtual bool acceptsFirstMouse(const Event *event);
    // Right-button clicks show this menu (menuForEvent's default).
    std::shared_ptr<Menu> menu() const { return m_menu; }
    void setMenu(const std::shared_ptr<Menu> &menu) { m_menu = menu; }
    std::shared_ptr<Menu> menuForEvent(const Event &event) override;
    // Shows the menu at the event's location, synchronously; items perform
    // their actions through the application.
    static void popUpContextMenu(const std::shared_ptr<Menu> &menu, const Event &event, View *view);
    void rightMouseDown(const Event &event) override;

    // --- conversion; a null view means window coordinates
    Point convertPointFromView(const Point &point, const View *view) const;
    Point convertPointToView(const Point &point, const View *view) const;
    Size convertSizeFromView(const Size &size, const View *view) const;
    Size convertSizeToView(const Size &size, const View *view) const;
    Rect convertRectFromView(const Rect &rect, const View *view) const;
    Rect convertRectToView(const Rect &rect, const View *view) const;
    // View coordinates to window coordinates.
    AffineTransform transformToWindow() const;
    // View coordinates to the host widget's own pixels (y down).
    AffineTransform transformToWidget() const;

    // --- scrolling
    // The part of the bounds not clipped by any superview (and the window);
    // ZeroRect for a view outside a window or hidden.
    Rect visibleRect() const;
    ScrollView *enclosingScrollView() const;
    // Scrolls the enclosing clip views so that the rectangle shows; true when
    // anything scrolled.
    virtual bool scrollRectToVisible(const Rect &rect);
    void scrollPoint(const Point &point);
    // Scrolls the enclosing clip view towards the event's location when it
    // lies outside it (drag loops); true when it scrolled.
    bool autoscroll(const Event &event);

    // --- tracking areas and cursors
    void addTrackingArea(const std::shared_ptr<TrackingArea> &area);
    void removeTrackingArea(const std::shared_ptr<TrackingArea> &area);
    const std::vector<std::shared_ptr<TrackingArea>> &trackingAreas() const
    {
        return m_trackingAreas;
    }
    // Called when the visible rectangle may have changed; the base does
    // nothing (areas with TrackingInVisibleRect follow by themselves).
    virtual void updateTrackingAreas();
    // A cursor shown while the mouse is inside the rectangle (view
    // coordinates). The front-most view's rectangle wins.
    void addCursorRect(const Rect &rect, const std::shared_ptr<Cursor> &cursor);
    void removeCursorRect(const Rect &rect, const std::shared_ptr<Cursor> &cursor);
    void discardCursorRects();
    // Asked to (re)build the cursor rectangles; the base does nothing.
    virtual void resetCursorRects();
    struct CursorRect
    {
        Rect rect;
        std::shared_ptr<Cursor> cursor;
    };
    const std::vector<CursorRect> &cursorRects() const { return m_cursorRects; }
    void cursorUpdate(const Event &event) override;

    // --- tool tips
    QString toolTip() const;
    void setToolTip(const QString &text);

    // --- drag and drop (as a destination)
    // The pasteboard types (identifiers) the view accepts.
    void registerForDraggedTypes(const QStringList &types);
    void unregisterDraggedTypes();
    const QStringList &registeredDraggedTypes() const { return m_draggedTypes; }
    virtual unsigned draggingEntered(const DraggingInfo &info);
    virtual unsigned draggingUpdated(const DraggingInfo &info);
    virtual void draggingExited(const DraggingInfo *info);
    virtual bool prepareForDragOperation(const DraggingInfo &info);
    virtual bool performDragOperation(const DraggingInfo &info);
    virtual void concludeDragOperation(const DraggingInfo *info);
    // As a source: drags the pasteboard's contents (the drag pasteboard) with
    // an image, started by a mouse event of this view. Runs until the drop
    // and answers the operation the destination performed.
    unsigned dragPasteboard(const QStringList &types, const QList<QByteArray> &data,
                            const QImage &image, const Event &event, unsigned allowedOperations);

    // The view's part of the action chain and first responder handling.
    void setNextResponder(const std::shared_ptr<Responder> &responder) override;
    // The responder that stands right after the view in the chain wherever
    // the view goes (its view controller; not owned): view -> controller ->
    // superview (or window). Setting it splices it in behind the view now.
    std::shared_ptr<Responder> viewController() const { return m_viewController.lock(); }
    void setViewController(const std::shared_ptr<Responder> &controller);
    // Links the view to what follows it in the hierarchy (its superview, its
    // window, or nothing), through its view controller when it has one.
    void setHierarchyNextResponder(const std::shared_ptr<Responder> &successor);

protected:
    // Called by the window when it sets up the chain (the content view's next
    // responder is the window).
    friend class Window;
    friend class ViewHost;
    void setWindowInternal(const std::shared_ptr<Window> &window);
    // Re-places the host widget after a change of geometry of this view or an
    // ancestor.
    void updateWidgetGeometry();
    // Paints the dirty region (widget pixels): only its rectangles are
    // cleared, drawn and copied into the window.
    void paintHost(const QRegion &dirtyPixels);
    // Whether init() leaves the host widget to be made when it is first
    // needed (asked for, or the view placed in a view that has its host):
    // for views that may only ever be drawn, where the widget would only
    // cost. Asked once, by init().
    virtual bool defersHost() const { return false; }
    // Sets up the host widget just made (its attributes, its focus policy).
    virtual void setUpHost(QWidget &) {}

public:
    void init() override;

private:
    void propagateWindow(const std::shared_ptr<Window> &window);
    void placeSubviewHost(View &subview);
    // Makes the host widget, with what was set on the view meanwhile.
    void makeHost();
    Rect widgetRectForFrameOfSubview(const View &subview) const;

    Rect m_frame;
    Rect m_bounds;
    std::weak_ptr<View> m_superview;
    std::weak_ptr<Window> m_window;
    std::weak_ptr<Responder> m_viewController;
    std::vector<ViewPtr> m_subviews;
    QPointer<ViewHost> m_host;
    unsigned m_autoresizingMask = ViewNotSizable;
    bool m_autoresizesSubviews = true;
    bool m_hidden = false;
    bool m_needsDisplay = false;
    bool m_hostDeferred = false;
    long m_tag = -1;
    std::shared_ptr<Menu> m_menu;
    std::vector<std::shared_ptr<TrackingArea>> m_trackingAreas;
    std::vector<CursorRect> m_cursorRects;
    QStringList m_draggedTypes;
    std::vector<Rect> m_rectsBeingDrawn;
    struct Backing;
    std::unique_ptr<Backing> m_backing;
};

} // namespace platform

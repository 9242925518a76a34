#pragma once

#include "DocumentModel/KPLObject/KPLObject.h"

#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"

#include "Geometry/AffineTransform.h"
#include "Geometry/Rect.h"

#include <optional>

class KPXAbstractView;
class KPLController;
class VRNContext;
using KPXAbstractViewPtr = std::shared_ptr<KPXAbstractView>;

// What the root of a view tree (the document's view) answers to the views
// below it. The document view of subsystem 16 implements it.
class KPLDocumentViewRoot
{
public:
    virtual ~KPLDocumentViewRoot() = default;
    // A rectangle in document coordinates to redraw.
    virtual void setNeedsDisplayInRect(const platform::Rect &rect) = 0;
    virtual void selectionDidChange() {}
    virtual void invalidateGrabpointCache() {}
};

// View flags.
enum KPXViewFlag : quint64 {
    KPXViewSelected = 4,
    KPXViewHidden = 0x20,
    KPXViewProtected = 0x80,
    KPXViewProportional = 0x100,
    KPXViewClipToPathBounds = 0x800,
    KPXViewNonprinting = 0x1000,
    KPXViewSubviewsExtendEditOversize = 0x10000000,
};

// Drawing flags of a display pass.
inline constexpr quint64 KPXDrawingOffScreen = 0x10000000;
inline constexpr quint64 KPXDrawingInsideClosedView = 0x20000000;
// Search flags of hit tests.
inline constexpr quint64 KPXSearchDescend = 1;
inline constexpr quint64 KPXSearchSkipOpen = 2;
inline constexpr quint64 KPXSearchClosedSelectable = 0x10;
inline constexpr quint64 KPXSearchWorkArea = 0x200;

// A light-weight view of a document's view tree: a rectangle in its own
// coordinates (path bounds), a transform prefix placing it in its superview,
// view flags and an opacity. Subviews are its listed sub-objects that are
// views (later ones draw on top); its superview is its last owner that is a
// view. The root of a tree belongs to a document view (KPLDocumentViewRoot),
// held weakly.
//
// Changes go through view edits: a change records its edit flag and, when
// no bracket is open, is processed at once; processing asks the document
// view to redisplay what changed, once per bracket.
//
// The tree draws itself through platform::GraphicsContext (displayRect), so
// one tree draws on screen and into a PDF alike: nonprinting views are left
// out when the context does not draw to the screen, hidden views always.
class KPXAbstractView : public KPLObject
{
    PLATFORM_OBJECT(KPXAbstractView, KPLObject)

    KPXAbstractView();
    ~KPXAbstractView() override;

    KPLObjectClassLayer classLayer() const override { return KPLObjectControllerClassLayer; }

    void initWithBounds(const platform::Rect &bounds, const VRNTransformPrefixPtr &prefix);
    // Path bounds of the rectangle's size centred on the origin, placed at
    // the rectangle's centre.
    void initWithRect(const platform::Rect &rect);
    void init() override;
    template <typename T = KPXAbstractView>
    static std::shared_ptr<T> viewWithRect(const platform::Rect &rect)
    {
        auto view = std::make_shared<T>();
        view->initWithRect(rect);
        return view;
    }

    // ---- Tree
    KPXAbstractViewPtr superview() const;
    QList<KPXAbstractViewPtr> subviews() const;
    void addSubview(const KPXAbstractViewPtr &view);
    void insertSubview(const KPXAbstractViewPtr &view, qint64 index);
    void removeFromSuperview();
    virtual QList<KPXAbstractViewPtr> hitableSubviews() const { return subviews(); }
    virtual QList<KPXAbstractViewPtr> subviewsToDisplayWithFlags(quint64) const
    {
        return subviews();
    }
    bool isDescendantOf(const KPXAbstractView *view) const;

    // The root's document view (through the tree); null when the tree has none.
    KPLDocumentViewRoot *documentView() const;
    // Sets the document view of this view (the root of a tree).
    void setDocumentView(const platform::ObjectPtr &documentView);

    // ---- Accessors
    platform::Rect pathBounds() const { return m_pathBounds; }
    void setPathBounds(const platform::Rect &bounds);
    VRNTransformPrefixPtr transformPrefix() const { return m_transformPrefix; }
    void setTransformPrefix(const VRNTransformPrefixPtr &prefix);
    void translateRelativeBy(const platform::Point &delta);
    void rotateByAngle(double angle, const platform::Point &center);
    quint64 viewFlags() const { return m_viewFlags; }
    void setViewFlags(quint64 flags);
    void changeViewFlag(quint64 flag, bool state);
    bool checkViewFlag(quint64 flag) const { return (m_viewFlags & flag) != 0; }
    bool isHidden() const { return checkViewFlag(KPXViewHidden); }
    void setHidden(bool hidden) { changeViewFlag(KPXViewHidden, hidden); }
    bool isSelected() const { return checkViewFlag(KPXViewSelected); }
    // The controller (the view's data object), or null.
    KPLController *controller() const;
    // The controller's answer; without one, what was set for testing.
    virtual bool isSelectable() const;
    // Replaces the flags as the model asks, without telling the controller.
    void setViewFlagsFromModel(quint64 flags);
    void setSelectableForTesting(bool selectable) { m_selectable = selectable; }
    void setSelected(bool selected);
    double alpha() const { return m_alpha; }
    void setAlpha(double alpha);
    // Open views (edit state options with 8) keep their subviews separate.
    quint64 editStateOptions() const { return m_editStateOptions; }
    void setEditStateOptions(quint64 options) { m_editStateOptions = options; }
    quint64 editState() const { return m_editState; }
    virtual quint64 defaultEditState() const { return 0; }
    // 0 closed: 4; 1 open: 8; 2 path: 6; 3 open path: 14; 4 mask: 5;
    // 5 open mask: 13; others 0.
    static quint64 defaultEditStateOptionsForEditState(quint64 state);
    void setEditState(quint64 state)
    {
        setEditState(state, defaultEditStateOptionsForEditState(state));
    }
    void setEditState(quint64 state, quint64 options);
    bool isOpen() const { return m_editStateOptions & 8; }

    // ---- Grab points (objects of the edit-mode layer), made by the grab
    // point controllers registered for the view's class
    QList<platform::ObjectPtr> foregroundGrabpoints() const { return m_foregroundGrabpoints; }
    QList<platform::ObjectPtr> backgroundGrabpoints() const { return m_backgroundGrabpoints; }
    QList<platform::ObjectPtr> allGrabpoints() const
    {
        return m_backgroundGrabpoints + m_foregroundGrabpoints;
    }
    bool hasGrabpoints() const
    {
        return !m_foregroundGrabpoints.isEmpty() || !m_backgroundGrabpoints.isEmpty();
    }
    void addForegroundGrabpoint(const platform::ObjectPtr &grabpoint);
    void addBackgroundGrabpoint(const platform::ObjectPtr &grabpoint);
    void removeAllGrabpoints();
    void createGrabpoints();
    void recreateGrabpoints();
    void updateGrabpoints();
    bool shouldDisplayGrabpoints() const { return m_hideGrabpoints == 0; }
    void hideGrabpoints() { ++m_hideGrabpoints; }
    void showGrabpoints();

    // ---- Selection
    QList<KPXAbstractViewPtr> selectedSubviews() const;
    // Deselects the other selected subviews and selects this one.
    void selectOneSubview(const KPXAbstractViewPtr &view);

    // ---- Transforms and conversion
    platform::AffineTransform transform() const
    {
        return m_transformPrefix->transform()->transformStruct();
    }
    platform::Rect transformedBounds() const;
    platform::AffineTransform toDocTransform();
    platform::AffineTransform fromDocTransform() { return toDocTransform().inverted(); }
    void invalidateToDocTransform();
    // From this view's coordinates into the other's (document coordinates
    // for null).
    platform::AffineTransform toViewTransform(KPXAbstractView *other);
    platform::Point convertPointToView(const platform::Point &point, KPXAbstractView *other);
    platform::Point convertPointFromView(const platform::Point &point, KPXAbstractView *other);

    // ---- Edits
    void addEditFlag(quint64 flags, const platform::Class &cls) override;
    void beginEditingWithoutNeedingDisplay(bool withoutDisplay);
    void processEditing() override;

    // ---- Extents (in the view's own coordinates)
    platform::Rect boundsOversize();
    // The controller's extent of the model, else the path bounds.
    virtual platform::Rect recalcBoundsOversize();
    platform::Rect editOversize();
    virtual platform::Rect recalcEditOversize();
    void invalidateOversizes();
    void invalidateBoundsOversize()
    {
        m_boundsOversize.reset();
        m_editOversize.reset();
    }
    platform::Rect transformedEditOversize();
    void setNeedsDisplay();
    void setNeedsDisplayInRect(const platform::Rect &rect);

    // ---- Drawing through the current graphics context
    void displayWithFlags(quint64 flags) { displayRect({}, flags); }
    void displayRect(const platform::Rect &rect, quint64 flags);
    // Draws the view itself (phase 0 before, phase 1 after its subviews);
    // the base passes it to the controller.
    virtual void drawRect(const platform::Rect &rect, quint64 flags, int phase);
    virtual void displayWillBegin(quint64, int) {}
    // Puts the view's per-view state into the drawing context's current
    // state level (its subtree sees it); nothing in the base class.
    virtual void setToContext(VRNContext &) {}
    virtual void displayDidEnd(quint64, int) {}
    void addClip();

    // ---- Hit testing (points in this view's coordinates)
    KPXAbstractViewPtr hitTest(const platform::Point &point, platform::Point *relative = nullptr);
    QList<KPXAbstractViewPtr> hitViewsOfClass(const platform::Class *cls,
                                              const platform::Point &point,
                                              QList<platform::Point> *positions,
                                              quint64 searchFlags);
    virtual bool allowSearchInSubviewsWithSearchFlags(quint64) const { return true; }

    QString description() const override;

private:
    void displayView(const platform::Rect &rect, quint64 flags);
    void hitViews(const platform::Class *cls, const platform::Point &point,
                  QList<KPXAbstractViewPtr> &hits, QList<platform::Point> *positions,
                  quint64 searchFlags, QSet<const platform::Object *> &met);
    void processUnlessEditing();

    platform::Rect m_pathBounds;
    VRNTransformPrefixPtr m_transformPrefix;
    quint64 m_viewFlags = 0;
    double m_alpha = 1.0;
    quint64 m_editState = 0;
    quint64 m_editStateOptions = 4;
    QList<platform::ObjectPtr> m_foregroundGrabpoints;
    QList<platform::ObjectPtr> m_backgroundGrabpoints;
    quint64 m_hideGrabpoints = 0;
    bool m_selectable = false;
    std::optional<platform::Rect> m_boundsOversize;
    std::optional<platform::Rect> m_editOversize;
    std::optional<platform::AffineTransform> m_toDocTransform;
    std::weak_ptr<platform::Object> m_documentView;
    quint64 m_oldViewFlags = 0;
    platform::Rect m_oldPathBounds;
    VRNTransformPrefixPtr m_oldTransformPrefix;
};

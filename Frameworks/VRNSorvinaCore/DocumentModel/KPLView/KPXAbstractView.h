#pragma once

#include "DocumentModel/KPLObject/KPLObjectEnumerator.h"
#include "DocumentModel/KPLRepresentation/KPLTransformMode.h"
#include "DocumentModel/KPLResponder/KPLResponder.h"

#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointRepresentation.h"
#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"

#include "Foundation/RunLoop.h"
#include "Geometry/AffineTransform.h"
#include "Geometry/Rect.h"

#include <functional>
#include <optional>

class KPXAbstractView;
class KPLController;
class KPLObjectType;
class VRNContext;
using KPXAbstractViewPtr = std::shared_ptr<KPXAbstractView>;

// What the root of a view tree (the document's view) answers to the views
// below it; it is also the tree's system view. The document's own view
// implements it, so the abstract views never depend on the view that shows
// them on screen.
class KPLDocumentViewRoot : public KPLSystemView
{
public:
    virtual ~KPLDocumentViewRoot() = default;
    // A rectangle in document coordinates to redraw.
    virtual void setNeedsDisplayInRect(const platform::Rect &rect) = 0;
    virtual void selectionDidChange() {}
    virtual void contentDidChange() {}
    virtual void currentTransformDidChange() {}
    virtual void currentGeometryDidChange() {}
    virtual void invalidateGrabpointCache() {}
    // The document's view model (its KPLDocController), or null.
    virtual std::shared_ptr<KPLController> documentViewModel() const { return nullptr; }
    // Device pixels per document unit: the zoom with the screen's scale.
    virtual double effectiveMagnification() const
    {
        const platform::Size pixel = screenPixelSize();
        return pixel.width > 0 ? 1.0 / pixel.width : 1.0;
    }
};

// Exceptions of subview changes (name, and reason; the reasons of insert and
// replace are filled with the index).
extern const QString KPLVIEWCouldNotAddSubviewException;
extern const QString KPLVIEWCouldNotAddSubviewException_F;
extern const QString KPLVIEWCouldNotAddSubviewsException;
extern const QString KPLVIEWCouldNotAddSubviewsException_F;
extern const QString KPLVIEWCouldNotInsertSubviewException;
extern const QString KPLVIEWCouldNotInsertSubviewException_F;
extern const QString KPLVIEWCouldNotReplaceSubviewException;
extern const QString KPLVIEWCouldNotReplaceSubviewException_F;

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
inline constexpr quint64 KPXSearchSkipProtected = 4;
inline constexpr quint64 KPXSearchSkipHidden = 8;
inline constexpr quint64 KPXSearchClosedSelectable = 0x10;
inline constexpr quint64 KPXSearchSelectedOnly = 0x20;
inline constexpr quint64 KPXSearchEachObjectOnce = 0x40;
inline constexpr quint64 KPXSearchFirstOnly = 0x80;
inline constexpr quint64 KPXSearchSelectableOnly = 0x100;
inline constexpr quint64 KPXSearchWorkArea = 0x200;
inline constexpr quint64 KPXSearchAllSubviews = 0x400;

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
//

// How far a view is open for editing: closed, open for its contents, open on
// its path or its mask (each also closed or open for the contents).
enum class KPXEditState : quint8 {
    Closed = 0,
    Open = 1,
    Path = 2,
    OpenPath = 3,
    Mask = 4,
    OpenMask = 5,
};

// A view is the user of its grab points (handles): they map through its
// to-document transform.
class KPXAbstractView : public KPLResponder, public VRNGrabpointViewProtocol
{
    PLATFORM_OBJECT(KPXAbstractView, KPLResponder)

    KPXAbstractView();
    ~KPXAbstractView() override;

    KPLObjectClassLayer classLayer() const override { return KPLObjectControllerClassLayer; }

    void initWithBounds(const platform::Rect &bounds, const VRNTransformPrefixPtr &prefix);
    // Path bounds of the rectangle's size centred on the origin, placed at
    // the rectangle's centre.
    void initWithRect(const platform::Rect &rect);
    void init() override;
    template <typename T = KPXAbstractView>
    static std::shared_ptr<T> viewWithBounds(const platform::Rect &bounds,
                                             const VRNTransformPrefixPtr &prefix)
    {
        auto view = std::make_shared<T>();
        view->initWithBounds(bounds, prefix);
        return view;
    }
    template <typename T = KPXAbstractView>
    static std::shared_ptr<T> viewWithRect(const platform::Rect &rect)
    {
        auto view = std::make_shared<T>();
        view->initWithRect(rect);
        return view;
    }

    // ---- Tree
    // The last live owner that is a view (remembered between changes of the
    // owners: drawing asks for it on every level of the tree).
    KPXAbstractViewPtr superview() const;
    void hasBecomeSubObjectOf(KPLObject *owner, int mode) override;
    void hasBeenRemovedFromOwner(KPLObject *owner) override;
    QList<KPXAbstractViewPtr> subviews() const;
    void addSubview(const KPXAbstractViewPtr &view);
    void insertSubview(const KPXAbstractViewPtr &view, qint64 index);
    // Ordering mode 1 (above) or -1 (below) the relative view; a relative
    // view that is not a subview, or any other mode, appends; without a
    // relative view, mode 1 appends and any other mode inserts first.
    void addSubview(const KPXAbstractViewPtr &view, int orderingMode,
                    const KPXAbstractView *relativeTo);
    void addViewsFromArray(const QList<KPXAbstractViewPtr> &views);
    // The incoming view is not told that it moved (its caller gives it its
    // document view); the outgoing one is. A failure of any of these changes
    // is logged, reported to the error tracker and raised as one of the
    // exceptions above.
    void replaceSubviewAtIndex(qint64 index, const KPXAbstractViewPtr &view);
    void removeFromSuperview();
    // Around a change of superview ("superview" is announced by hand). When
    // the move takes the view into another document view's tree (or out of
    // every tree), each view of its subtree hears viewWillMoveToDocumentView
    // before, and its controller viewDocumentViewChangedTo and the view
    // viewDidMoveToDocumentView after the move.
    virtual void viewWillMoveToSuperview(KPXAbstractView *newSuperview);
    virtual void viewDidMoveToSuperview(KPXAbstractView *newSuperview);
    virtual void viewWillMoveToDocumentView(KPLDocumentViewRoot *) {}
    virtual void viewDidMoveToDocumentView(KPLDocumentViewRoot *) {}
    // The views that the representation's controllers drive in the tree of
    // that document view.
    static QList<KPXAbstractViewPtr>
    viewsOfControlledRepresentation(const KPLObject &representation,
                                    const KPLDocumentViewRoot *documentView);
    virtual QList<KPXAbstractViewPtr> hitableSubviews() const { return subviews(); }
    // The subviews a display pass with these flags draws, in order.
    QList<KPXAbstractViewPtr> subviewsToDisplayWithFlags(quint64 flags) const
    {
        QList<KPXAbstractViewPtr> chosen;
        return chooseSubviewsToDisplay(flags, chosen) ? chosen : subviews();
    }
    bool isDescendantOf(const KPXAbstractView *view) const;

    // The root's document view (through the tree); null when the tree has none.
    KPLDocumentViewRoot *documentView() const;
    // Sets the document view of this view (the root of a tree); the subtree
    // hears of the move as above.
    void setDocumentView(const platform::ObjectPtr &documentView);
    // The document view, which hosts the tree.
    KPLSystemView *systemView() const override { return documentView(); }
    // Direct subviews of the class (null: any) whose path bounds contain the
    // point mapped into them.
    QList<KPXAbstractViewPtr> subviewsOfKind(const platform::Class *cls) const;
    QList<KPXAbstractViewPtr> subviewsOfKindAtPoint(const platform::Class *cls,
                                                    const platform::Point &point) const;
    // Direct subviews whose controller controls exactly that object.
    QList<KPXAbstractViewPtr> subviewsWithControlledObject(const platform::Object *object) const;
    KPXAbstractViewPtr firstSubviewWithControlledObject(const platform::Object *object,
                                                        bool recursive) const;
    // Direct subviews whose controlled object is one of these (identity).
    QList<KPXAbstractViewPtr>
    subviewsWithControlledObjects(const QList<platform::ObjectPtr> &objects) const;
    // Direct subviews whose controller's controlled object has that very
    // type object.
    QList<KPXAbstractViewPtr> subviewsWithControlledObjectOfType(const KPLObjectType *type) const;
    KPLObjectEnumerator subviewEnumerator() const;
    KPLObjectEnumerator subviewEnumeratorForSubviewsKindOfClass(const platform::Class &cls) const;
    // Whether a subview lies outside this view where that matters; no view
    // of the base class does.
    virtual bool isSubviewOutOfBounds(const KPXAbstractView *) const { return false; }
    // The system view's tracking areas are made anew.
    void invalidateTrackingAreas();

    // ---- Accessors
    platform::Rect pathBounds() const { return m_pathBounds; }
    void setPathBounds(const platform::Rect &bounds);
    VRNTransformPrefixPtr transformPrefix() const { return m_transformPrefix; }
    void setTransformPrefix(const VRNTransformPrefixPtr &prefix);
    void translateRelativeBy(const platform::Point &delta);
    void rotateByAngle(double angle, const platform::Point &center);

    // ---- Transform operations (KPXAbstractView.Transform.cpp): each records
    // a transform edit, changes the prefix in place and is processed unless
    // a bracket is open. Views accept the transform mode and do not use it.
    static constexpr quint32 supportedTransformations() { return 0xFFFFFFFF; }
    platform::Point currentPosition() const { return m_transformPrefix->translation(); }
    void translateRelativeBy(const platform::Point &delta, KPLTransformMode transformMode);
    void translateTo(const platform::Point &position,
                     KPLTransformMode transformMode = KPLTransformMode::Keep);
    void rotateByAngle(double angle, const platform::Point &center, KPLTransformMode transformMode);
    void rotateToAngle(double angle, const platform::Point &center,
                       KPLTransformMode transformMode = KPLTransformMode::Keep);
    void scaleXBy(double sx, double sy, const platform::Point &center,
                  KPLTransformMode transformMode = KPLTransformMode::Keep);
    void scaleXTo(double sx, double sy, const platform::Point &center,
                  KPLTransformMode transformMode = KPLTransformMode::Keep);
    void skewByXAngle(double angle, const platform::Point &center,
                      KPLTransformMode transformMode = KPLTransformMode::Keep);
    void skewToXAngle(double angle, const platform::Point &center,
                      KPLTransformMode transformMode = KPLTransformMode::Keep);
    void skewByYAngle(double angle, const platform::Point &center,
                      KPLTransformMode transformMode = KPLTransformMode::Keep);
    void skewToYAngle(double angle, const platform::Point &center,
                      KPLTransformMode transformMode = KPLTransformMode::Keep);
    void flipHorizontal(bool horizontal, bool vertical, const platform::Point &center,
                        KPLTransformMode transformMode = KPLTransformMode::Keep);
    // A prefix made from the transform, when it differs from the current one.
    void setTransform(const platform::AffineTransform &transform,
                      KPLTransformMode transformMode = KPLTransformMode::Keep);
    // The identity prefix.
    void reset(KPLTransformMode transformMode = KPLTransformMode::Keep);
    void invert(KPLTransformMode transformMode = KPLTransformMode::Keep);
    platform::Point transformPoint(const platform::Point &point) const;
    platform::Size transformSize(const platform::Size &size) const;
    platform::Rect transformRect(const platform::Rect &rect) const;
    platform::Point inverseTransformPoint(const platform::Point &point) const;
    platform::Size inverseTransformSize(const platform::Size &size) const;
    platform::Rect inverseTransformRect(const platform::Rect &rect) const;
    double rotationAngle() const { return m_transformPrefix->rotationAngle(); }
    double xShearAngle() const { return m_transformPrefix->xShearAngle(); }
    double yShearAngle() const { return m_transformPrefix->yShearAngle(); }
    double xScale() const { return m_transformPrefix->xScale(); }
    double yScale() const { return m_transformPrefix->yScale(); }
    bool isFlippedHorizontally() const { return m_transformPrefix->isFlippedHorizontally(); }
    bool isFlippedVertically() const { return m_transformPrefix->isFlippedVertically(); }
    platform::AffineTransform inverseTransform() const { return transform().inverted(); }
    // Applies the view's transform to the current graphics context.
    void concat() const;

    // ---- Geometry beyond the path bounds: views only keep a rectangle, so
    // the reshaping operations log that they are not supported and change
    // nothing.
    double pathProportionFactor() const;
    bool hasParentDependentGeometry() const { return false; }
    void setHasParentDependentGeometry(bool);
    void setPathBoundsPoint(unsigned point, const platform::Point &position,
                            KPLTransformMode resizeMode, unsigned resizeFlags);
    void changePathBoundsSizeBy(double sx, double sy, const platform::Point &center,
                                KPLTransformMode resizeMode, unsigned resizeFlags);
    void changePathBoundsSizeTo(const platform::Size &size, const platform::Point &center,
                                KPLTransformMode resizeMode, unsigned resizeFlags);
    void setPathBounds(const platform::Rect &bounds, const platform::Point &center,
                       KPLTransformMode resizeMode);

    quint64 viewFlags() const { return m_viewFlags; }
    void setViewFlags(quint64 flags);
    void changeViewFlag(quint64 flag, bool state);
    bool checkViewFlag(quint64 flag) const { return (m_viewFlags & flag) != 0; }
    bool isHidden() const { return checkViewFlag(KPXViewHidden); }
    void setHidden(bool hidden) { changeViewFlag(KPXViewHidden, hidden); }
    bool isSelected() const { return checkViewFlag(KPXViewSelected); }
    // The controller (the view's data object), or null.
    KPLController *controller() const;
    void setData(const platform::ObjectPtr &data) override;
    // The view owns the controller; the controller learns its view, its
    // values go to the view, then the grab points are made.
    virtual void setController(const std::shared_ptr<KPLController> &controller);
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
    KPXEditState editState() const { return m_editState; }
    virtual KPXEditState defaultEditState() const { return KPXEditState::Closed; }
    // Closed: 4; open: 8; path: 6; open path: 14; mask: 5; open mask: 13.
    static quint64 defaultEditStateOptionsForEditState(KPXEditState state);
    void setEditState(KPXEditState state)
    {
        setEditState(state, defaultEditStateOptionsForEditState(state));
    }
    virtual void setEditState(KPXEditState state, quint64 options);
    // Selects and opens a view that was just made, as one edit of
    // setEditState(Open) would (spreads and their layers are open from the
    // start).
    void openAsMade();
    bool isOpen() const { return m_editStateOptions & 8; }
    // Plain store, no edit.
    void setEditStateOptions(quint64 options, bool) { m_editStateOptions = options; }
    // Selected and closed.
    bool isSelectedAndClosed() const { return isSelected() && m_editState == KPXEditState::Closed; }
    bool isHiddenOrHasHiddenAncestor() const;

    // ---- Work area: four margins around the path bounds (left = x,
    // bottom = y, right = width, top = height)
    platform::Rect workArea() const { return m_handling ? m_handling->workArea : platform::Rect(); }
    // A different rectangle marks the work area valid, is stored and widens
    // the edit oversize; no view edit is recorded.
    virtual void setWorkArea(const platform::Rect &workArea);
    bool isWorkAreaValid() const { return m_workAreaValid; }
    // Invalid also clears the work area.
    void setWorkAreaValid(bool valid);
    platform::Rect boundsWithWorkArea() const;
    platform::Rect transformedBoundsWithWorkArea() const;
    platform::Rect boundsOversizeWithWorkArea();
    // The rectangle (in this view's coordinates) aligned to the system
    // view's backing store, as the alignment in document coordinates says.
    platform::Rect backingAlignedRect(const platform::Rect &rect, quint64 options);
    // One screen pixel in document coordinates (1 x 1 without system view).
    platform::Size screenPixelSize() const;

    // ---- Grab points: made by the grab point controllers registered for the
    // view's class (background ones below, foreground ones above)
    QList<VRNGrabpointRepresentationPtr> foregroundGrabpoints() const
    {
        return m_handling ? m_handling->foregroundGrabpoints
                          : QList<VRNGrabpointRepresentationPtr>();
    }
    QList<VRNGrabpointRepresentationPtr> backgroundGrabpoints() const
    {
        return m_handling ? m_handling->backgroundGrabpoints
                          : QList<VRNGrabpointRepresentationPtr>();
    }
    QList<VRNGrabpointRepresentationPtr> allGrabpoints() const
    {
        return m_handling ? m_handling->backgroundGrabpoints + m_handling->foregroundGrabpoints
                          : QList<VRNGrabpointRepresentationPtr>();
    }
    bool hasGrabpoints() const
    {
        return m_handling && (!m_handling->foregroundGrabpoints.isEmpty() ||
                              !m_handling->backgroundGrabpoints.isEmpty());
    }
    void addForegroundGrabpoint(const VRNGrabpointRepresentationPtr &grabpoint);
    void addBackgroundGrabpoint(const VRNGrabpointRepresentationPtr &grabpoint);
    qint64 indexOfForegroundGrabpoint(const VRNGrabpointRepresentation *grabpoint) const;
    qint64 indexOfBackgroundGrabpoint(const VRNGrabpointRepresentation *grabpoint) const;
    // Null out of range.
    VRNGrabpointRepresentationPtr foregroundGrabpointAtIndex(qint64 index) const;
    VRNGrabpointRepresentationPtr backgroundGrabpointAtIndex(qint64 index) const;
    // Each list is invalidated (delegate and user cleared), emptied and
    // reported changed.
    void removeForegroundGrabpoints();
    void removeBackgroundGrabpoints();
    void removeAllGrabpoints();
    void invalidateForegroundGrabpoints();
    void invalidateBackgroundGrabpoints();
    void invalidateAllGrabpoints();
    void createGrabpoints();
    void recreateGrabpoints();
    // Each grab point's delegate refreshes it.
    void updateGrabpoints();
    // YES schedules one recreation (and redisplay) for the end of the
    // current run-loop turn; NO only clears the flag.
    bool needsGrabpointRecreation() const;
    void setNeedsGrabpointRecreation(bool needs);
    bool shouldDisplayGrabpoints() const { return !m_handling || m_handling->hideGrabpoints == 0; }
    void hideGrabpoints() { ++handling().hideGrabpoints; }
    void showGrabpoints();
    QList<VRNGrabpointRepresentationPtr> selectedGrabpoints() const;
    void deselectAllGrabpoints();
    // A grab point with flags 0x10 and 0x10000000 and without 0x40: the
    // deselect action runs, then the grab point is selected.
    void handleAutoselectGrabpoint(const VRNGrabpointRepresentationPtr &grabpoint,
                                   const std::function<void()> &deselectOthers);
    QList<VRNGrabpointRepresentationPtr> grabpointsOfOwner(const platform::Object *owner) const;
    QList<VRNGrabpointRepresentationPtr> grabpointsOfStyle(quint64 style) const;
    QList<VRNGrabpointRepresentationPtr>
    grabpointsWithIdentifier(quint64 identifier, const platform::Object *owner) const;
    // The grab point at a point of this view's coordinates, or null. The
    // validation may replace the candidates. biasOffset receives the offset
    // in document coordinates from the point to the grab point's position.
    using GrabpointValidation = std::function<QList<VRNGrabpointRepresentationPtr>(
        const QList<VRNGrabpointRepresentationPtr> &)>;
    VRNGrabpointRepresentationPtr grabpointAtPoint(const platform::Point &point,
                                                   platform::Point *biasOffset = nullptr,
                                                   const GrabpointValidation &validation = {});
    void grabpointArrayChanged();
    void grabpointsUpdated();
    // Hands one list to the system view's grab point cache while that is
    // invalid (0 background, 1 foreground).
    void registerGrabpoints(int layer);
    static KPXAbstractViewPtr viewOfGrabpoint(const VRNGrabpointRepresentation &grabpoint);

    // VRNGrabpointViewProtocol
    std::shared_ptr<VRNAffineTransform> toDocTransform() const override;
    std::shared_ptr<VRNAffineTransform> fromDocTransform() const override;
    std::optional<platform::Rect> grabpointUserBounds() const override { return m_pathBounds; }

    // ---- Selection
    QList<KPXAbstractViewPtr> selectedSubviews() const
    {
        return selectedSubviewsWithSearchFlags(0);
    }
    QList<KPXAbstractViewPtr> selectedSubviewsWithSearchFlags(quint64 searchFlags) const;
    static void setSelectStateOfViews(const QList<KPXAbstractViewPtr> &views, bool state);
    void setSelectStateOfAllSubviews(quint64 searchFlags, bool state);
    void selectAllSubviews(quint64 searchFlags) { setSelectStateOfAllSubviews(searchFlags, true); }
    void deselectAllSubviews(quint64 searchFlags)
    {
        setSelectStateOfAllSubviews(searchFlags, false);
    }
    // Deselects the other selected subviews and selects this one.
    void selectOneSubview(const KPXAbstractViewPtr &view);
    void setEditStateOfSelectedSubviewsTo(KPXEditState state);
    void setEditStateOfAllSubviewsTo(KPXEditState state);
    void selectionDidChange();
    void contentDidChange();
    void currentTransformDidChange();
    void currentGeometryDidChange();

    // ---- Searches (results in search order; coordinates in this view's)
    using SubviewTest = std::function<bool(const KPXAbstractViewPtr &view, bool &stop)>;
    QList<KPXAbstractViewPtr> subviewsWithSearchFlags(quint64 searchFlags) const
    {
        return subviewsOfKind(nullptr, searchFlags);
    }
    QList<KPXAbstractViewPtr> subviewsOfKind(const platform::Class *cls, quint64 searchFlags) const;
    QList<KPXAbstractViewPtr> subviewsOfKindAtPoint(const platform::Class *cls,
                                                    const platform::Point &point,
                                                    quint64 searchFlags) const;
    QList<KPXAbstractViewPtr> subviewsOfKindAtXPos(const platform::Class *cls, double x,
                                                   double padding, quint64 searchFlags) const;
    QList<KPXAbstractViewPtr> subviewsOfKindAtYPos(const platform::Class *cls, double y,
                                                   double padding, quint64 searchFlags) const;
    QList<KPXAbstractViewPtr> subviewsAtXPos(double x, double padding, quint64 searchFlags,
                                             const SubviewTest &test) const;
    QList<KPXAbstractViewPtr> subviewsAtYPos(double y, double padding, quint64 searchFlags,
                                             const SubviewTest &test) const;
    QList<KPXAbstractViewPtr> superviewsOfKind(const platform::Class *cls,
                                               quint64 searchFlags) const;
    // The subviews that focused searches scan (all in the base class).
    virtual QList<KPXAbstractViewPtr> subviewsInFocus() const { return subviews(); }

    // ---- Transforms and conversion
    // Read as the prefix keeps it composed: its transform() is a copy, an
    // object made at every call, and drawing asks for it per view.
    platform::AffineTransform transform() const { return m_transformPrefix->composedTransform(); }
    platform::Rect transformedBounds() const;
    // (The const forms above are the grab points' view of these.)
    platform::AffineTransform toDocTransform();
    platform::AffineTransform fromDocTransform() { return toDocTransform().inverted(); }
    void invalidateToDocTransform();
    // Replaces the cached transform (the subtree's are invalidated); the
    // next toDocTransform computes it again after recalcToDocTransform.
    void setToDocTransform(const platform::AffineTransform &transform);
    void recalcToDocTransform();
    // From this view's coordinates into the other's (document coordinates
    // for null).
    platform::AffineTransform toViewTransform(KPXAbstractView *other);
    platform::Point convertPointToView(const platform::Point &point, KPXAbstractView *other);
    platform::Point convertPointFromView(const platform::Point &point, KPXAbstractView *other);
    // Rectangles map to the bounding box of their mapped corners; sizes map
    // as vectors (no translation), so a flip or rotation may give negative
    // or mixed sides. From null (document coordinates) into a view of a tree
    // without document view, a rectangle stays as it is.
    platform::Rect convertRectToView(const platform::Rect &rect, KPXAbstractView *other);
    platform::Rect convertRectFromView(const platform::Rect &rect, KPXAbstractView *other);
    platform::Size convertSizeToView(const platform::Size &size, KPXAbstractView *other);
    platform::Size convertSizeFromView(const platform::Size &size, KPXAbstractView *other);
    // The union of the subviews' transformed bounds (empty ones left out).
    platform::Rect unionOfSubviewsBounds() const;
    // The part of the view that the system view shows, in this view's
    // coordinates: the zero rectangle when the view or a view above it is
    // hidden, or when the system view shows nothing (no window); the path
    // bounds for a view without superview.
    platform::Rect visibleRect();

    // ---- Copies and enclosing views
    // A copy of a view (copy(), copyWithZone) is a new view tree for the same
    // controlled object, built by that object (a representation) for this
    // view's document view; copyForDocumentView builds it for another one.
    // Null when the view has no controller or its controlled object builds
    // no view trees.
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;
    KPXAbstractViewPtr copyForDocumentView(const platform::ObjectPtr &documentView) const;
    // The subviews sorted ascending by the x (mode 0) or y (mode 1) origin
    // of their transformed bounds; equal origins, and any other mode, keep
    // the order of the list.
    QList<KPXAbstractViewPtr> subviewsSortedBy(int mode) const;
    // The nearest view above this one that is a sheet view or a page
    // container view, or null. The classes are those that the sheet and page
    // container views register here (by default the registered classes named
    // "KPLSheetView" and "KPLPageContainerView", when there are).
    KPXAbstractViewPtr enclosingSheetView() const;
    KPXAbstractViewPtr enclosingPageContainerView() const;
    static void setSheetViewClass(const platform::Class *cls);
    static void setPageContainerViewClass(const platform::Class *cls);
    // The nearest view above this one that is kind of the class; null for
    // a null class.
    KPXAbstractViewPtr enclosingViewOfKind(const platform::Class *cls) const;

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
    virtual void invalidateOversizes();
    void invalidateBoundsOversize()
    {
        m_hasBoundsOversize = false;
        m_hasEditOversize = false;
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
    // Clips to the path bounds with view flag 0x800.
    virtual void addClip();
    // NO only with clipping to the path bounds while open or showing mask
    // handles.
    bool shouldClipDrawings() const;
    // The grab points of this view and, where it is open or not selectable,
    // of its subtree; on screen only.
    void displayGrabpoints();
    void displayGrabpointsRect(const platform::Rect &rect, const platform::Size &zoomFactors);
    virtual void drawGrabpointsRect(const platform::Rect &rect, const platform::Size &zoomFactors);

    // ---- Hit testing (points in this view's coordinates)
    KPXAbstractViewPtr hitTest(const platform::Point &point, platform::Point *relative = nullptr);
    QList<KPXAbstractViewPtr> hitViewsOfClass(const platform::Class *cls,
                                              const platform::Point &point,
                                              QList<platform::Point> *positions,
                                              quint64 searchFlags);
    virtual bool allowSearchInSubviewsWithSearchFlags(quint64) const { return true; }
    // The subviews a display pass draws when they are not the subview list
    // as it stands: true with them, in order, in `views`. The base answers
    // false, and drawing walks the list in place, building none.
    virtual bool chooseSubviewsToDisplay(quint64 /*flags*/,
                                         QList<KPXAbstractViewPtr> & /*views*/) const
    {
        return false;
    }

    QString description() const override;
    // The description and, below it, every subview's.
    QString recursiveDescription() const;

private:
    // The controller as cast from the data object it was cast from: drawing
    // asks every view for it several times.
    mutable const platform::Object *m_controllerSource = nullptr;
    mutable KPLController *m_controller = nullptr;
    void displayView(const platform::Rect &rect, quint64 flags);
    // The same with the view's transform, as its superview read it.
    void displayView(const platform::Rect &rect, quint64 flags,
                     const platform::AffineTransform &transform);
    // The objects a hit test has met (KPXAbstractView.Searches.cpp).
    class MetObjects;
    void hitViews(const platform::Class *cls, const platform::Point &point,
                  QList<KPXAbstractViewPtr> &hits, QList<platform::Point> *positions,
                  quint64 searchFlags, MetObjects &met);
    void processUnlessEditing();
    void applyTransformOperation(const std::function<void(VRNTransformPrefix &)> &operation);
    void treeWillMoveToDocumentView(KPLDocumentViewRoot *documentView);
    void treeDidMoveToDocumentView(KPLDocumentViewRoot *documentView);
    // Inserts without the guard of the public operations.
    void placeSubview(const KPXAbstractViewPtr &view, qint64 index);
    // The area searches and hit tests use for this view.
    platform::Rect searchArea(quint64 searchFlags);
    enum class Position { None, X, Y, Point };
    QList<KPXAbstractViewPtr> search(const platform::Class *cls, quint64 flags,
                                     const SubviewTest &test, Position mode,
                                     const platform::Point &at, double padding) const;
    void searchSubviews(const platform::Class *cls, quint64 flags, const SubviewTest &test,
                        Position mode, const platform::Point &at, double padding,
                        QList<KPXAbstractViewPtr> &result, QSet<const platform::Object *> &met);

    // What only views that the user handles keep: grab points, a work area,
    // the geometry before an edit of it. Made when first needed, so that the
    // many views that are only drawn (an export's, a printout's) carry none.
    struct Handling
    {
        QList<VRNGrabpointRepresentationPtr> foregroundGrabpoints;
        QList<VRNGrabpointRepresentationPtr> backgroundGrabpoints;
        quint64 hideGrabpoints = 0;
        platform::PerformToken recreation; // the scheduled recreation
        platform::Rect workArea;
        platform::Rect oldPathBounds;
        VRNTransformPrefixPtr oldTransformPrefix;
    };
    Handling &handling();

    platform::Rect m_pathBounds;
    VRNTransformPrefixPtr m_transformPrefix;
    quint64 m_viewFlags = 0;
    double m_alpha = 1.0;
    quint64 m_editStateOptions = 4;
    quint64 m_oldViewFlags = 0;
    std::unique_ptr<Handling> m_handling;
    // The extents and the to-document transform, each while its flag says
    // it is known.
    platform::Rect m_boundsOversize;
    platform::Rect m_editOversize;
    platform::AffineTransform m_toDocTransform;
    std::weak_ptr<platform::Object> m_documentView;
    mutable std::weak_ptr<KPXAbstractView> m_superview;
    KPXEditState m_editState = KPXEditState::Closed;
    bool m_selectable = false;
    bool m_needsGrabpointRecreation = false;
    bool m_workAreaValid = false;
    bool m_movingToDocumentView = false;
    bool m_hasBoundsOversize = false;
    bool m_hasEditOversize = false;
    bool m_hasToDocTransform = false;
    enum class KnownSuperview : quint8 { Unknown, None, Owner };
    mutable KnownSuperview m_knownSuperview = KnownSuperview::Unknown;
};

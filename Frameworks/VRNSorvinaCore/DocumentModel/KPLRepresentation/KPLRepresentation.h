#pragma once

#include "DocumentModel/KPLGenericStyle/KPLGenericStyleUsageProtocol.h"
#include "DocumentModel/KPLObject/KPLObjectEnumerator.h"
#include "DocumentModel/KPLRepresentation/KPLTransformMode.h"
#include "DocumentModel/KPLSimpleRepresentation/KPLSimpleRepresentation.h"

#include "AppKit/Transformations/VRNAffineTransform/VRNAffineTransform.h"
#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"

#include "Geometry/AffineTransform.h"
#include "Geometry/Rect.h"

#include <functional>
#include <optional>

class KPLRepresentation;
class KPXAbstractView;
namespace platform {
enum class BlendMode;
}
using KPLRepresentationPtr = std::shared_ptr<KPLRepresentation>;

// Bits of a representation's flags.
enum KPLRepresentationFlag : quint64 {
    KPLRepresentationOutlineVisible = 4,
    KPLRepresentationInteriorVisible = 8,
    KPLRepresentationHidden = 16,
    KPLRepresentationSelectable = 32,
    KPLRepresentationProtected = 64,
    KPLRepresentationProportional = 128,
    KPLRepresentationOutlineIsClippingPath = 1024,
    KPLRepresentationShadowVisible = 2048,
    KPLRepresentationParentDependentGeometry = 4096,
    KPLRepresentationNonprinting = 8192,
};

// Edit flags a representation records under its own class.
enum KPLRepresentationEditFlag : quint64 {
    KPLRepresentationEditTranslation = 1,
    KPLRepresentationEditRotation = 2,
    KPLRepresentationEditScale = 4,
    KPLRepresentationEditSkew = 8,
    KPLRepresentationEditFlip = 16,
    KPLRepresentationEditTransform = 31,
    KPLRepresentationEditPathBounds = 256,
    KPLRepresentationEditFlags = 512,
    KPLRepresentationEditWithoutDisplay = 1ull << 28,
    KPLRepresentationEditCarriedSubRepresentations = 1ull << 29,
};

// Resize flags.
inline constexpr unsigned KPLResizeProportional = 1;
inline constexpr unsigned KPLResizeSymmetric = 2;

extern const QString KPLRepresentationLinkShadowStyle; // "KPLRepresentationLinkShadowStyle"
extern const QString KPLSubRepresentationsKey;         // "subRepresentations"

// The placement of a data object (its data link) in its owner's space: a
// transform prefix from local space into the owner's space, path bounds in
// local space (kept by the subclass), display flags, blend mode and
// opacity. Its listed sub-objects that are representations are its
// sub-representations, placed in its local space.
//
// Geometry and transform changes record edit flags (snapshotting what abort
// restores) and are processed when no edit bracket is open. The transform
// to the enclosing page container is cached between edits.
//
// Archived under "transform", "Flags", "_blendMode" and "_alpha" after the
// keys of the named representation.
class KPLRepresentation : public KPLSimpleRepresentation, public KPLGenericStyleUsageProtocol
{
    PLATFORM_OBJECT(KPLRepresentation, KPLSimpleRepresentation)

    KPLRepresentation();

    void init() override;
    // A copy of the prefix; identity for null.
    void initWithTransformPrefix(const VRNTransformPrefixPtr &prefix);

    QString defaultModelChangeNotificationName() const override;

    // ---- Flags and appearance
    quint64 representationFlags() const { return m_flags; }
    void setRepresentationFlags(quint64 flags);
    void changeRepresentationFlag(quint64 mask, bool state);
    bool checkRepresentationFlag(quint64 mask) const { return (m_flags & mask) != 0; }
    bool outlineVisiblyState() const
    {
        return checkRepresentationFlag(KPLRepresentationOutlineVisible);
    }
    void setOutlineVisiblyState(bool state)
    {
        changeRepresentationFlag(KPLRepresentationOutlineVisible, state);
    }
    bool interiorVisiblyState() const
    {
        return checkRepresentationFlag(KPLRepresentationInteriorVisible);
    }
    void setInteriorVisiblyState(bool state)
    {
        changeRepresentationFlag(KPLRepresentationInteriorVisible, state);
    }
    bool isHidden() const { return checkRepresentationFlag(KPLRepresentationHidden); }
    void setHidden(bool state) { changeRepresentationFlag(KPLRepresentationHidden, state); }
    bool isSelectable() const { return checkRepresentationFlag(KPLRepresentationSelectable); }
    void setSelectable(bool state) { changeRepresentationFlag(KPLRepresentationSelectable, state); }
    bool isProtected() const { return checkRepresentationFlag(KPLRepresentationProtected); }
    void setIsProtected(bool state) { changeRepresentationFlag(KPLRepresentationProtected, state); }
    bool proportional() const { return checkRepresentationFlag(KPLRepresentationProportional); }
    void setProportional(bool state)
    {
        changeRepresentationFlag(KPLRepresentationProportional, state);
    }
    bool outlineIsClippingPathState() const
    {
        return checkRepresentationFlag(KPLRepresentationOutlineIsClippingPath);
    }
    void setOutlineIsClippingPathState(bool state)
    {
        changeRepresentationFlag(KPLRepresentationOutlineIsClippingPath, state);
    }
    bool shadowVisiblyState() const
    {
        return checkRepresentationFlag(KPLRepresentationShadowVisible);
    }
    void setShadowVisiblyState(bool state)
    {
        changeRepresentationFlag(KPLRepresentationShadowVisible, state);
    }
    bool hasParentDependentGeometry() const
    {
        return checkRepresentationFlag(KPLRepresentationParentDependentGeometry);
    }
    void setHasParentDependentGeometry(bool state)
    {
        changeRepresentationFlag(KPLRepresentationParentDependentGeometry, state);
    }
    bool nonprinting() const { return checkRepresentationFlag(KPLRepresentationNonprinting); }
    void setNonprinting(bool state)
    {
        changeRepresentationFlag(KPLRepresentationNonprinting, state);
    }

    // None leaves the context's blend mode as it is. By key ("blendMode") the
    // mode is its stored number.
    std::optional<platform::BlendMode> blendMode() const { return m_blendMode; }
    void setBlendMode(std::optional<platform::BlendMode> mode);
    double alpha() const { return m_alpha; }
    void setAlpha(double alpha);

    platform::ObjectPtr shadowStyle() const;
    void setShadowStyle(const platform::ObjectPtr &style);
    // With the shadow flag and no shadow style: makes one for the document
    // model through the installed factory, or clears the flag outside a
    // document.
    virtual void createStylesIfNeeded();
    // How shadow styles are made for a document model; installed by the
    // style model.
    using ShadowStyleFactory =
        std::function<platform::ObjectPtr(const KPLObjectPtr &documentModel)>;
    static void setShadowStyleFactory(ShadowStyleFactory factory);

    // Style replacement: the style managers reach the representation among
    // the owners of its shadow style. Only the shadow style is replaced, and
    // only by a shadow; never silently.
    bool allowSilentReplacementOfStyle(KPLGenericStyle *) override { return false; }
    bool shouldReplaceStyle(KPLGenericStyle *style, KPLGenericStyle *replacement) override;
    void replaceStyle(KPLGenericStyle *style, const KPLGenericStylePtr &replacement) override;

    // ---- Change messages
    void informOwnersAboutChange() override;
    void informOwnersAboutChangeInRect(const platform::Rect &rect);
    void setNeedsDisplay() { informOwnersAboutChange(); }
    void setNeedsDisplayInRect(const platform::Rect &rect) { informOwnersAboutChangeInRect(rect); }
    void kplObjectChanged(KPLObject *object) override;
    void kplDataDidChange(KPLObject *data) override;
    void kplRepresentationDidChange(KPLObject *subRepresentation) override;
    void kplRepresentationDidChangeInRect(KPLObject *subRepresentation,
                                          const platform::Rect &rect) override;
    void didInsertSubObject(KPLObject *object, qint64 index) override;
    void didRemoveSubObject(KPLObject *object) override;

    // ---- Caches (under the object's lock)
    QVariant cachedObjectForKey(const QString &key) const;
    void setCachedObject(const QVariant &object, const QString &key);
    void invalidateCachedObjectForKey(const QString &key);
    void invalidateAllCaches();

    // ---- Edits
    void addEditFlag(quint64 flags, const platform::Class &cls) override;
    void beginEditingWithoutNeedingDisplay(bool withoutDisplay);
    bool shouldProcessEditing() override;
    quint64 oldRepresentationFlags() const;
    platform::Rect oldPathBounds() const;
    VRNTransformPrefixPtr oldTransformPrefix() const;
    platform::Rect previousPathBounds() const;
    platform::Rect previousBoundsOversize() const;
    platform::AffineTransform previousToPageContainerTransform();

    // ---- Sub-representations: listed sub-objects kind of KPLRepresentation
    QList<KPLRepresentationPtr> subRepresentations() const;
    bool hasSubRepresentationsWithParentDependentGeometry() const;

    // ---- Primitives of the subclasses (the base fails an assertion)
    virtual platform::Rect bounds() const;
    virtual void setBounds(const platform::Rect &bounds, KPLTransformMode resizeMode);
    virtual platform::Rect boundsOversize() const;

    // ---- Geometry (in local space unless said otherwise)
    platform::Rect pathBounds() const { return bounds(); }
    virtual void setPathBounds(const platform::Rect &bounds, KPLTransformMode resizeMode);
    void geometryChangedToBounds(const platform::Rect &bounds, const platform::Rect &oldBounds,
                                 KPLTransformMode resizeMode);
    virtual void updateSubRepresentationsGeometry(const platform::Rect &bounds,
                                                  const platform::Rect &oldBounds,
                                                  KPLTransformMode resizeMode);
    // Width divided by height of the bounds; 1 for bounds without height.
    double pathProportionFactor() const;
    // Drags reference point `point` (0-8) to a position in the owner's space.
    void setPathBoundsPoint(unsigned point, const platform::Point &position,
                            KPLTransformMode resizeMode, unsigned resizeFlags);
    void changePathBoundsSizeBy(double sx, double sy, const platform::Point &center,
                                KPLTransformMode resizeMode, unsigned resizeFlags);
    virtual void changePathBoundsSizeTo(const platform::Size &size, const platform::Point &center,
                                        KPLTransformMode resizeMode, unsigned resizeFlags);
    void setPathBoundsKeepingPoint(unsigned point, KPLTransformMode resizeMode,
                                   const platform::Rect &bounds);

    // ---- Transform
    // A reference: the placement is read for every item whenever spreads are
    // walked, and a copy would take and give back a shared count each time.
    // Copy it to keep it across a change of the placement.
    const VRNTransformPrefixPtr &transformPrefix() const { return m_transformPrefix; }
    // The plain setter: no edit, no announcement.
    void setTransformPrefix(const VRNTransformPrefixPtr &prefix);
    void setTransformPrefix(const VRNTransformPrefixPtr &prefix, KPLTransformMode transformMode);
    // The key-value setter of "transformPrefix": an edit that carries the
    // sub-representations along.
    void setTransformPrefixCarrying(const VRNTransformPrefixPtr &prefix)
    {
        setTransformPrefix(prefix, KPLTransformMode::Carry);
    }
    void setTransform(const platform::AffineTransform &transform, KPLTransformMode transformMode);
    platform::Point currentPosition() const { return m_transformPrefix->translation(); }
    void translateRelativeBy(const platform::Point &delta, KPLTransformMode transformMode);
    void translateTo(const platform::Point &position, KPLTransformMode transformMode);
    void rotateByAngle(double angle, const platform::Point &center, KPLTransformMode transformMode);
    void rotateToAngle(double angle, const platform::Point &center, KPLTransformMode transformMode);
    void scaleBy(double sx, double sy, const platform::Point &center,
                 KPLTransformMode transformMode);
    void scaleTo(double sx, double sy, const platform::Point &center,
                 KPLTransformMode transformMode);
    void skewByXAngle(double angle, const platform::Point &center, KPLTransformMode transformMode);
    void skewByYAngle(double angle, const platform::Point &center, KPLTransformMode transformMode);
    void skewToXAngle(double angle, const platform::Point &center, KPLTransformMode transformMode);
    void skewToYAngle(double angle, const platform::Point &center, KPLTransformMode transformMode);
    void flip(bool horizontal, bool vertical, const platform::Point &center,
              KPLTransformMode transformMode);
    void reset(KPLTransformMode transformMode);
    void invert(KPLTransformMode transformMode);
    platform::AffineTransform transform() const;
    platform::AffineTransform inverseTransform() const;
    platform::Point transformPoint(const platform::Point &point) const;
    platform::Point inverseTransformPoint(const platform::Point &point) const;
    platform::Size inverseTransformSize(const platform::Size &size) const;
    platform::Rect transformRect(const platform::Rect &rect) const;
    double rotationAngle() const { return m_transformPrefix->rotationAngle(); }
    platform::Rect transformedBounds() const;
    // Every sub-representation gets the transform followed (Carry).
    void transformSubRepresentationsWithAffineTransform(const platform::AffineTransform &transform);
    // Each sub-representation keeps its place in the owner's space after this
    // representation's transform changed from `oldTransform`.
    void transformSubRepresentationsForOldTransform(const platform::AffineTransform &oldTransform);
    void transformUsingAffineTransform(const platform::AffineTransform &transform);

    // ---- Page-container transform
    platform::AffineTransform toPageContainerTransform();
    void setToPageContainerTransform(const std::optional<platform::AffineTransform> &transform);
    bool hasValidToPageContainerTransform() const { return m_toPageContainerTransform.has_value(); }
    virtual void invalidateToPageContainerTransform();
    void recalcToPageContainerTransform();
    // From this local space into the other's (into the page container's
    // without another).
    platform::AffineTransform toRepresentationTransform(KPLRepresentation *other);
    // The classes at which the way up to the page container stops (lists,
    // page containers and their layers, master frames).
    static void addPageContainerStopClass(const platform::Class &cls);
    // A new or lost owner changes the way up: the cached transform goes.
    void hasBecomeSubObjectOf(KPLObject *owner, int mode) override;
    void hasBeenRemovedFromOwner(KPLObject *owner) override;

    // ---- The representation / controller / view triad
    // The registered name of the controller class (a KPLRepresentationController).
    virtual QString controllerClassName() const;
    // A view of this representation with its controller, and below it the
    // view trees of the sub-representations. The classes come from the class
    // registry; a name that is not a registered class of the expected kind
    // gives null. The root view gets the document view when one is given.
    std::shared_ptr<KPXAbstractView>
    createViewTreeForDocumentView(const platform::ObjectPtr &documentView)
    {
        return createViewTreeForDocumentView(documentView, {});
    }
    // With a rectangle of local space, only the sub-representations whose
    // transformed extent meets it get views (the empty rectangle: all). A
    // failure inside a sub-tree is logged and leaves the tree built so far.
    virtual std::shared_ptr<KPXAbstractView>
    createViewTreeForDocumentView(const platform::ObjectPtr &documentView,
                                  const platform::Rect &rect);
    // The view of this representation alone (no views below it), with the
    // document view when one is given.
    std::shared_ptr<KPXAbstractView>
    createViewForDocumentView(const platform::ObjectPtr &documentView);
    // The view of this representation with its controller (the view owns
    // the controller); null when a class name does not resolve.
    std::shared_ptr<KPXAbstractView>
    createViewAndControllerForDocumentView(const platform::ObjectPtr &documentView);
    // The drawn extent mapped into the owner's space (bounding box).
    platform::Rect transformedBoundsOversize() const;

    // ---- Drawing (KPLRepresentation.Draw.cpp), called by the views with
    // the drawing flags of the pass: phase 0 before the subviews, 1 after.
    // Phase 0 draws the help lines (flag 1 without the off-screen flag), the
    // shadow (with the shadow flag), then the contents; phase 1 the contents,
    // then the help lines. Each step in a saved graphics state.
    virtual void drawRect(const platform::Rect &rect, quint64 flags, int phase,
                          KPXAbstractView *view);
    // Hooks of the subclasses; nothing in the base class.
    virtual void drawContentsRect(const platform::Rect &, quint64, int, KPXAbstractView *) {}
    virtual void drawHelplinesRect(const platform::Rect &, quint64, int, KPXAbstractView *) {}
    virtual void drawShadowRect(const platform::Rect &, quint64, int, KPXAbstractView *) {}
    virtual void displayDidEnd(quint64, int, KPXAbstractView *) {}
    virtual void addClip() {}
    // Sub-representations hear of the edit, the edit is processed (owners,
    // controllers and delegates hear kplRepresentationEdited), then the
    // snapshots and caches are cleared.
    void processEditing() override;
    void performLiveUpdate() override;
    void processEditingLiveUpdate() override;
    // Restores what the recorded edit flags say was changed, then closes the
    // bracket. Without an open bracket it does nothing.
    void abortEditing() override;
    virtual void processEditingOfSuperRepresentation(KPLRepresentation *) {}
    // Sets the representation's blend mode and opacity (times the drawing
    // context's "alpha") on the current graphics context.
    virtual void displayWillBegin(quint64 flags, int phase, KPXAbstractView *view);

    // Sub-representations by class inside a rectangle of local space (empty:
    // everywhere); with search flag 1 also below them. Intersection mode 0:
    // path bounds meet the rectangle; otherwise their centre lies inside it.
    virtual QList<KPLRepresentationPtr>
    subRepresentationsOfClass(const platform::Class *cls, const platform::Rect &rect = {},
                              quint64 searchFlags = 0, unsigned intersectionMode = 0) const;
    // The same search with the test that a sub-representation's represented
    // data has that very type object (null: any type).
    virtual QList<KPLRepresentationPtr> subRepresentationsWithRepresentedDataType(
        const KPLObjectType *type, const platform::Rect &rect = {}, quint64 searchFlags = 0,
        unsigned intersectionMode = 0) const;
    // The object type of the data object; null without data or type.
    std::shared_ptr<KPLObjectType> typeOfRepresentedData() const;
    // The walk of both searches over the representations listed in an owner
    // (a representation or a content): each match, then with flag 1 what
    // the nested search finds inside it (given the converted rectangle and
    // the flags reduced to 1 and 2).
    using NestedSearch = std::function<QList<KPLRepresentationPtr>(
        const KPLRepresentation &sub, const platform::Rect &inside, quint64 flags)>;
    static void
    searchSubRepresentationsOf(const KPLObject &owner, const platform::Rect &rect,
                               quint64 searchFlags, unsigned intersectionMode,
                               const std::function<bool(const KPLRepresentation &)> &matches,
                               const NestedSearch &nested, QList<KPLRepresentationPtr> &result);
    // The rectangle in the coordinates of what the prefix places: the bounds
    // of its corners under the inverse transform (the searches' conversion).
    static platform::Rect rectInPlacement(const VRNTransformPrefix &prefix,
                                          const platform::Rect &rect);

    // ---- The container of sub-representations (KPLRepresentation.SubRepresentations.cpp)
    // Indexes here are relative: they count sub-representations only (or
    // only sub-objects of the given kind, where one is given; null means
    // KPLRepresentation); the not-found index is Range::NotFound.
    //
    // The sub-representations are the observable to-many key
    // "subRepresentations" (KPLSubRepresentationsKey): every change of them,
    // whatever writer makes it (an undo included), reaches its key-value
    // observers once, as an insertion, removal or replacement at relative
    // indexes. The writers that take several indexes or objects announce
    // them in one notice; exchanging and sorting announce the whole list.
    KPLRepresentationPtr subRepresentationAtIndex(qint64 relativeIndex) const;
    KPLRepresentationPtr objectInSubRepresentationsAtIndex(qint64 relativeIndex) const
    {
        return subRepresentationAtIndex(relativeIndex);
    }
    KPLRepresentationPtr subRepresentationAtIndex(qint64 relativeIndex,
                                                  const platform::Class *cls) const;
    qint64 subRepresentationCount() const { return subRepresentationCountWithClass(nullptr); }
    qint64 countOfSubRepresentations() const { return subRepresentationCount(); }
    qint64 subRepresentationCountWithClass(const platform::Class *cls) const;
    qint64 indexOfSubRepresentation(const KPLRepresentation *representation,
                                    const platform::Class *cls = nullptr) const;
    void insertSubRepresentation(const KPLRepresentationPtr &representation, qint64 relativeIndex,
                                 const platform::Class *kind = nullptr);
    void insertObjectInSubRepresentationsAtIndex(const KPLRepresentationPtr &representation,
                                                 qint64 relativeIndex)
    {
        insertSubRepresentation(representation, relativeIndex);
    }
    // Converts the index once and inserts at consecutive list indexes. Here
    // the kind must be given: without one no sub-object counts and the
    // representations go to the front of the list.
    void insertSubRepresentationsFromArray(const QList<KPLRepresentationPtr> &representations,
                                           qint64 relativeIndex, const platform::Class *kind);
    // Each representation at the next index of the set (ascending), taken as
    // a relative index.
    void
    insertObjectsInSubRepresentationsAtIndexes(const QList<KPLRepresentationPtr> &representations,
                                               const platform::IndexSet &indexes);
    // Behind the last sub-representation.
    void addSubRepresentation(const KPLRepresentationPtr &representation)
    {
        insertSubRepresentation(representation, subRepresentationCount());
    }
    void addSubRepresentationsFromArray(const QList<KPLRepresentationPtr> &representations);
    void removeObjectFromSubRepresentationsAtIndex(qint64 relativeIndex);
    void removeSubRepresentationIdenticalTo(const KPLRepresentation *representation);
    // From the highest index down.
    void removeObjectsFromSubRepresentationsAtIndexes(const platform::IndexSet &indexes);
    void removeSubRepresentationsOfArray(const QList<KPLRepresentationPtr> &representations);
    void replaceSubRepresentationAtIndex(qint64 relativeIndex,
                                         const KPLRepresentationPtr &representation);
    void replaceObjectInSubRepresentationsAtIndex(qint64 relativeIndex,
                                                  const KPLRepresentationPtr &representation)
    {
        replaceSubRepresentationAtIndex(relativeIndex, representation);
    }
    KPLObjectEnumerator subRepresentationEnumerator() const;
    // The class must be KPLRepresentation or a subclass (else
    // KPLOBJInvalArgException).
    KPLObjectEnumerator
    subRepresentationEnumeratorWithRepresentationsOfKind(const platform::Class &cls) const;

    // The number of sub-representations in front of a list index.
    qint64 relativeIndexOfListIndex(qint64 listIndex) const;

protected:
    // Clears flags that cannot be kept (a style that cannot be made) without
    // an edit of their own: it happens inside the flag change that set them.
    void dropRepresentationFlags(quint64 mask) { m_flags &= ~mask; }
    void listWillChange(platform::KeyValueChangeKind kind, KPLObject *object,
                        qint64 index) override;
    void listDidChange(platform::KeyValueChangeKind kind, KPLObject *object, qint64 index) override;

public:
    // ---- Coding and copying
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;

    QString description() const override;

private:
    // The common course of a transform operation: flag, apply, compensate.
    void applyTransformOperation(quint64 editFlag, KPLTransformMode transformMode,
                                 const std::function<void(VRNTransformPrefix &)> &operation);
    KPLTransformMode effectiveMode(KPLTransformMode mode) const;
    void processUnlessEditing();

    quint64 m_flags = KPLRepresentationOutlineIsClippingPath;
    VRNTransformPrefixPtr m_transformPrefix;
    std::optional<platform::BlendMode> m_blendMode;
    double m_alpha = 1.0;
    std::optional<platform::AffineTransform> m_toPageContainerTransform;
    // Whether a representation listed below this one may keep its own
    // page-container transform: set on the way up whenever one is worked
    // out, cleared when this subtree is invalidated, so that invalidating a
    // subtree that keeps none (a page's guides, mostly) does not walk it.
    // Touched through atomic references: views may work transforms out on
    // several threads while drawing.
    bool m_transformKeptBelow = false;
    static constexpr int MaximumOwnerDepth = 256;
    static void noteTransformKeptBelow(const KPLObject &object,
                                       const QList<const platform::Class *> &stops, int depth);
    void keepToPageContainerTransform(const platform::AffineTransform &transform,
                                      const QList<const platform::Class *> &stops);
    // What an open edit bracket recorded of the state before it: made by
    // the first record and dropped when the edit is processed, so that a
    // representation at rest carries none of it.
    struct EditingState
    {
        quint64 oldRepFlags = 0;
        platform::Rect oldPathBounds;
        VRNTransformPrefixPtr oldTransformPrefix;
        // A bracket that only translated keeps the old translation, not a
        // copy of the prefix: the rest of the prefix is as it was.
        std::optional<platform::Point> oldTranslation;
        platform::Rect previousPathBounds;
        platform::Rect previousBoundsOversize;
        std::optional<platform::AffineTransform> previousToPageContainerTransform;
    };
    EditingState &editingState();
    void recordPreviousArea();
    // The prefix before the bracket made from the kept translation, before
    // anything but a translation changes the prefix.
    void keepOldTransformPrefix();
    std::unique_ptr<EditingState> m_editing;
    // Set while processEditing runs its last live update.
    bool m_finishingEdit = false;
    QHash<QString, QVariant> m_caches;
};

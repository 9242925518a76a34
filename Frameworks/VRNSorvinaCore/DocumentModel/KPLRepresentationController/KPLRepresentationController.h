#pragma once

#include "DocumentModel/KPLController/KPLController.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "DocumentModel/KPLView/KPXAbstractViewGrabpointController.h"

class KPLObjectType;
class KPLObjectTypeHandler;
class KPLRepresentation;

// The five flags that cross between a representation and its view.
quint64 convertFlagsFromRepresentationToView(quint64 representationFlags);
quint64 convertFlagsFromViewToRepresentation(quint64 viewFlags);
inline constexpr quint64 KPLViewSideMirroredFlags = 0x19A0;
inline constexpr quint64 KPLRepresentationSideMirroredFlags = 0x24D0;

// The controller of a representation: keeps its view in step with the
// representation (bounds, transform, mirrored flags, sub-representations,
// redisplay) and turns flag changes made on the view into model changes.
class KPLRepresentationController : public KPLController
{
    PLATFORM_OBJECT(KPLRepresentationController, KPLController)

    KPLRepresentationController() = default;

    QString viewClassName() const override;
    void initForRepresentation(const std::shared_ptr<KPLRepresentation> &representation);
    std::shared_ptr<KPLRepresentation> representation() const;

    // Bit 1: subviews follow inserted and removed sub-representations.
    quint64 representationControllerFlags() const { return m_flags; }
    void setRepresentationControllerFlags(quint64 flags);
    // A flag already in the requested state changes nothing and posts
    // nothing; otherwise the change is announced for key-value observers.
    void changeRepresentationControllerFlag(quint64 flag, bool state);
    bool checkRepresentationControllerFlag(quint64 flag) const { return (m_flags & flag) != 0; }

    std::shared_ptr<KPLObjectType> typeOfRepresentedData() const;
    KPLObjectTypeHandler *typeHandlerOfRepresentedData() const;
    // Content controllers answer true where their content can be edited in
    // place; the base answers false.
    virtual bool allowOpenForContentEditing() const { return false; }
    virtual bool shouldOpenForContentEditing() const { return false; }

    // ---- Pass-through properties: each reads the representation's property
    // of the same key; setting one runs an undoable set-property command on
    // the representation (nothing without one; a failure is logged). They
    // are also the controller's key-value properties, each depending on
    // "representation.<key>". Keys: "transformPrefix", "shadowVisiblyState",
    // "outlineVisiblyState", "interiorVisiblyState",
    // "outlineIsClippingPathState", "hidden", "shadowStyle", "blendMode",
    // "alpha", "nonprinting", "isProtected", "proportional",
    // "representationFlags".
    static const QStringList &passThroughKeys();
    QVariant passThroughValue(const QString &key) const;
    void setPassThroughValue(const QVariant &value, const QString &key);
    VRNTransformPrefixPtr transformPrefix() const;
    void setTransformPrefix(const VRNTransformPrefixPtr &prefix);
    bool isHidden() const;
    void setHidden(bool hidden);
    double alpha() const;
    void setAlpha(double alpha);
    qint64 blendMode() const;
    void setBlendMode(qint64 mode);
    quint64 representationFlags() const;
    void setRepresentationFlags(quint64 flags);

    void transferValuesToView() override;

    // The representation finished an edit: the view follows in one view edit.
    void kplRepresentationEdited(KPLObject *representation) override;
    void kplRepresentationDidChange(KPLObject *representation) override;
    void kplRepresentationDidChangeInRect(KPLObject *representation,
                                          const platform::Rect &rect) override;
    void kplRepresentationDataChanged(KPLObject *representation, KPLObject *data) override;
    void kplRepresentationDidInsertSubRepresentation(KPLObject *representation,
                                                     KPLObject *subRepresentation,
                                                     qint64 index) override;
    void kplRepresentationDidRemoveSubRepresentation(KPLObject *representation,
                                                     KPLObject *subRepresentation) override;

    void viewFlagChangedToState(KPXAbstractView *view, quint64 viewFlag, bool state) override;
    void viewFlagsSetTo(KPXAbstractView *view, quint64 viewFlags) override;
    void representationFlagsSetTo(quint64 flags);

    void drawRect(const platform::Rect &rect, quint64 flags, int phase,
                  KPXAbstractView *view) override;
    void displayWillBegin(quint64 flags, int phase, KPXAbstractView *view);
    void displayDidEnd(quint64 flags, int phase, KPXAbstractView *view);
    void addClip();
    // The representation's drawn extent; without a representation an
    // exception "recalcBoundsOversize() error".
    std::optional<platform::Rect> recalcBoundsOversize() const override;

private:
    quint64 m_flags = 1;
};

// The view of a representation controller. Views being dragged by the
// current grab point operation, and open views, show their path bounds as
// a help path.
class KPLRepresentationView : public KPXAbstractView
{
    PLATFORM_OBJECT(KPLRepresentationView, KPXAbstractView)
    KPLRepresentationView() = default;
    // The representation views keep a grab point controller list of their
    // own. The shared grab point controller of representations (the edit
    // modes of the document view make it) registers here, for this class
    // and its subclasses.
    static void registerSharedGrabpointController(
        const std::shared_ptr<KPXAbstractViewGrabpointController> &controller);
    KPLRepresentationController *representationController() const;
    bool helplinesAreEditable() const { return m_helplinesEditable; }
    // A change recreates the grab points.
    void setHelplinesEditableState(bool editable);
    void displayWillBegin(quint64 flags, int phase) override;
    void displayDidEnd(quint64 flags, int phase) override;
    void addClip() override;
    void drawRect(const platform::Rect &rect, quint64 flags, int phase) override;
    // The representation under "Representation".
    void setToContext(VRNContext &context) override;
    // Only with a controller that allows it, and never while protected.
    bool allowOpenForContentEditing() const;
    bool shouldOpenForContentEditing() const;
    // Direct subviews that are representation views of that very type object.
    QList<KPXAbstractViewPtr> subviewsWithRepresentedDataOfType(const KPLObjectType *type) const;
    platform::Rect recalcBoundsOversize() override;

private:
    bool m_helplinesEditable = false;
};

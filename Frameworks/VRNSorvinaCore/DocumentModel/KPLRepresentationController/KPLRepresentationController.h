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
    // While one lives, the view was just made with its representation's
    // path bounds, and its controller is being set: the first transfer to
    // it takes them as they are rather than work them out again (a table
    // row's, a content's add up their parts). Any later transfer, and any
    // to another view, asks the representation.
    class MadeViewScope
    {
    public:
        explicit MadeViewScope(const KPXAbstractView &view);
        ~MadeViewScope();
        MadeViewScope(const MadeViewScope &) = delete;
        MadeViewScope &operator=(const MadeViewScope &) = delete;

    private:
        const KPXAbstractView *m_outer;
    };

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

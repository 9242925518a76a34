#pragma once

#include "DocumentModel/KPLController/KPLController.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"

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
    void setRepresentationControllerFlags(quint64 flags) { m_flags = flags; }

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
    std::optional<platform::Rect> recalcBoundsOversize() const override;

private:
    quint64 m_flags = 1;
};

// The view of a representation controller.
class KPLRepresentationView : public KPXAbstractView
{
    PLATFORM_OBJECT(KPLRepresentationView, KPXAbstractView)
    KPLRepresentationView() = default;
    void displayWillBegin(quint64 flags, int phase) override;
    // The representation under "Representation".
    void setToContext(VRNContext &context) override;
};

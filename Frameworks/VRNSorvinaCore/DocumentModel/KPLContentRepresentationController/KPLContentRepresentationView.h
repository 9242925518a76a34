#pragma once

#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationView.h"

class KPLContentRepresentationController;
class KPLContentRepresentationViewSharing;

// The named link of a view's shared state.
extern const QString KPLContentRepresentationViewSharedDataLink; // "_SharedData"

// The view of a content representation. The views of one pipe in one
// document view link one shared state (KPLContentRepresentationViewSharing);
// a view drops it when it leaves its document view. While its frame is
// edited (or dragged without its content), the content outside the frame's
// outline is veiled.
class KPLContentRepresentationView : public KPLRepresentationView
{
    PLATFORM_OBJECT(KPLContentRepresentationView, KPLRepresentationView)

    KPLContentRepresentationView() = default;

    KPLContentRepresentationController *contentRepresentationController() const;
    // The nearest enclosing shape representation view that is selected or
    // open (edit state option 8); null when none.
    KPXAbstractViewPtr shapeRepresentationView() const;

    std::shared_ptr<KPLContentRepresentationViewSharing> sharedData() const;
    // The same object changes nothing; null removes the link.
    void setSharedData(const std::shared_ptr<KPLContentRepresentationViewSharing> &sharing);
    // Whether the representation is pipeable.
    bool shouldHaveSharedData() const;

    // The inherited drawing; on screen, then the veil: the drawn extent
    // outside the frame's outline in white at 40%, while the frame does not
    // clip or is dragged without its content.
    void drawRect(const platform::Rect &rect, quint64 flags, int phase) override;

private:
    bool veilDue(const KPXAbstractView &shapeView) const;
};

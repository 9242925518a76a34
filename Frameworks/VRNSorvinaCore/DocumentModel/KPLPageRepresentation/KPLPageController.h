#pragma once

#include "DocumentModel/KPLShapeRepresentationController/KPLShapeRepresentationController.h"
#include "DocumentModel/KPLShapeRepresentationController/KPLShapeRepresentationView.h"
#include "DocumentModel/KPLView/VRNSnapTo.h"

class KPLPageRepresentation;

// The controller of a page in one document view.
class KPLPageController : public KPLShapeRepresentationController
{
    PLATFORM_OBJECT(KPLPageController, KPLShapeRepresentationController)

    KPLPageController() = default;
    QString viewClassName() const override;
    std::shared_ptr<KPLPageRepresentation> pageRepresentation() const;
};

// The view of a page. It draws as a shape view and offers snap targets: the
// page edges (flag 2), the margins (the border guide, flag 4) and the guides
// inside the page (its guide subviews, flag 8); smart snapping adds the page
// centre. Points are in the page view's coordinates.
class KPLPageView : public KPLShapeRepresentationView, public VRNSnapToSmartGuidesService
{
    PLATFORM_OBJECT(KPLPageView, KPLShapeRepresentationView)

    KPLPageView() = default;

    std::shared_ptr<KPLPageRepresentation> pageRepresentation() const;

    static quint64 supportedSnappingFlags() { return 14; }
    KPXAbstractView *associatedView() override { return this; }
    bool shouldSnap(const VRNSnapTo *performer, quint64 snappingFlags) const override;
    unsigned findSnapPoint(const VRNSnapTo &performer, platform::Point &point,
                           const platform::Rect *rect, unsigned snapType, double padding) override;
    unsigned findSmartSnapPoint(const VRNSnapTo &performer, platform::Point &point,
                                const platform::Rect *rect, unsigned snapType,
                                double padding) override;

private:
    // Each guide subview with a valid outline snaps the point; candidates
    // come back in this view's coordinates.
    void weighGuideSubviews(VRNSnapCandidates &candidates, unsigned snapType, double padding);
};

#pragma once

#include "DocumentModel/KPLShapeRepresentationController/KPLShapeRepresentationController.h"
#include "DocumentModel/KPLShapeRepresentationController/KPLShapeRepresentationView.h"

#include "Geometry/BezierPath.h"

class KPLHelplineShapeRepresentation;

// The controller of a guide in one document view.
class KPLHelplineShapeController : public KPLShapeRepresentationController
{
    PLATFORM_OBJECT(KPLHelplineShapeController, KPLShapeRepresentationController)

    KPLHelplineShapeController() = default;
    QString viewClassName() const override;
    std::shared_ptr<KPLHelplineShapeRepresentation> helplineShapeRepresentation() const;
};

// The view of a guide: it draws as a shape view and puts the guide under
// "HelplineShapeRepresentation" into the drawing context.
class KPLHelplineShapeView : public KPLShapeRepresentationView
{
    PLATFORM_OBJECT(KPLHelplineShapeView, KPLShapeRepresentationView)

    KPLHelplineShapeView() = default;
    std::shared_ptr<KPLHelplineShapeRepresentation> helplineShapeRepresentation() const;
    void setToContext(VRNContext &context) override;
    // The guide's outline in the view's coordinates, when its shape is valid.
    const platform::BezierPath *validOutline() const;
    // Snaps a point of another view's coordinates to the outline; the
    // snapped point comes back in that view's coordinates. The axes snapped
    // (none for a guide without a valid shape).
    unsigned snapPointOfView(KPXAbstractView &view, platform::Point &point, unsigned snapType,
                             double padding);
};

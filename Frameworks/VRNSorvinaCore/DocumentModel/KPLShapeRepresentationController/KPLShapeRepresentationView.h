#pragma once

#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationView.h"

class KPLContentRepresentationView;
class KPLShapeRepresentationController;

// The view of a shape representation: clips, hit-tests and snaps by the
// outline, and knows when its cached shadow must be rebuilt.
class KPLShapeRepresentationView : public KPLRepresentationView
{
    PLATFORM_OBJECT(KPLShapeRepresentationView, KPLRepresentationView)

    KPLShapeRepresentationView() = default;

    KPLShapeRepresentationController *shapeController() const;
    // The first subview that is a content representation view.
    std::shared_ptr<KPLContentRepresentationView> contentRepresentationView() const;

    bool hasInvalidShadows() const { return m_hasInvalidShadows; }
    void setHasInvalidShadows(bool invalid) { m_hasInvalidShadows = invalid; }
    void invalidateShadowCache();

    // Not while a move of the frame alone runs, else the inherited clip when
    // the representation's outline clips.
    void addClip() override;
    // Whether the point (view coordinates) hits the outline: the filled
    // outline, or with option "StrokeHitTest" the stroke within
    // "StrokeHitTestPadding" (3 when absent). Never a protected one.
    bool hitTestWithOptions(const platform::Point &point, const QVariantMap &options) const;
    // Snaps the point to an edge (0 min x, 1 min y, 2 max x, 3 max y) of the
    // bounds when the snap type (1 x, 2 y) allows that axis and it lies
    // closer than the padding; answers the snapped axes.
    static unsigned snapPointToEdge(platform::Point &point, int edge, const platform::Rect &bounds,
                                    unsigned snapType, double padding);

private:
    bool m_hasInvalidShadows = true;
};

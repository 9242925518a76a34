#pragma once

// A real document with frames on its first layout spread, for the frame and
// text-wrap tests.

#include "ContentFixtures.h"
#include "DocumentTestSupport.h"

#include "DocumentModel/KPLContentFlowRegistry/KPLContentFlowRegistry.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"

namespace frametests {

struct FrameScene
{
    FrameScene();

    coretests::TestDomainScope scope;
    VRNDocumentPtr document;
    KPLDocPtr model;
    KPLPageContainerPtr spread;
    KPLPageContainerLayerPtr layer;

    std::shared_ptr<KPLContentFlowRegistry> registry() const
    {
        return spread->contentFlowRegistry();
    }
    // An unstyled frame whose outline is the rectangle (spread coordinates),
    // placed by its prefix at the rectangle's centre; not yet on a layer.
    KPLFrameRepresentationPtr frame(const platform::Rect &rect) const;
    // The same, as a circle inside the rectangle.
    KPLFrameRepresentationPtr circle(const platform::Rect &rect) const;
    // A frame holding a string (flowable), put on the layer.
    KPLFrameRepresentationPtr textFrame(const platform::Rect &rect) const;
    // A frame that text flows around (rectangular), put on the layer.
    KPLFrameRepresentationPtr wrapFrame(const platform::Rect &rect) const;
    coretests::TestStringContentTypeHandler *stringHandler() const;
    // The layouts of the frame since the handler's record was last cleared.
    qsizetype layoutsOf(const KPLShapeRepresentation *frame) const;
    // Lets the run loop turn in the default mode.
    static void turn();
};

// The area of the path, flattened (shoelace formula over each subpath).
double flattenedPathArea(const platform::BezierPath &path);

} // namespace frametests

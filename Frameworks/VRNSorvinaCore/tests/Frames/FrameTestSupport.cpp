/*
 * Sets up a document with its first layout spread and layer, and makes frames for the tests. Plain
 * and circular frames both come from frameOfPath() and stay loose, while text and wrap frames
 * build on frame() and join the layer. The string handler's record then tells how often a frame
 * was laid out, and flattenedPathArea() measures a path independently of the scene.
 */
#include "FrameTestSupport.h"

#include "TestSupport.h"

#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentTypeRegistry.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

#include <cmath>

namespace frametests {

// Members initialise in the order the header declares them: the scope makes the document, and the
// model is read from it.
FrameScene::FrameScene()
    : document(scope.makeDocument(coretests::defaultDocumentSettings(3))), model(document->model())
{
    coretests::registerTestContentTypes(*model->contentTypeRegistry());
    const auto layout = std::static_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager());
    spread = layout->pageContainerRepresentations().at(0)->pageContainer();
    layer = spread->containerLayerRepresentationForLayerIndex(0)->pageContainerLayer();
}

namespace {

// The path is centred on its own origin and the prefix moves it into place: {0, 0, 100, 60} gives
// the path (-50, -30, 100, 60) and a shift of (50, 30).
KPLFrameRepresentationPtr frameOfPath(const platform::Rect &rect, bool oval,
                                      const KPLObjectPtr &model)
{
    const platform::Rect centred{-rect.size.width / 2, -rect.size.height / 2, rect.size.width,
                                 rect.size.height};
    auto prefix = VRNTransformPrefix::prefix();
    prefix->translateRelativeBy(
        {rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2});
    return KPLFrameRepresentation::unstyledFrameRepresentationOfShape(
        KPLVectorShape::shapeWithBezierPath(oval ? platform::BezierPath::withOvalInRect(centred)
                                                 : platform::BezierPath::withRect(centred)),
        prefix, model);
}

} // namespace

KPLFrameRepresentationPtr FrameScene::frame(const platform::Rect &rect) const
{
    return frameOfPath(rect, false, model);
}

KPLFrameRepresentationPtr FrameScene::circle(const platform::Rect &rect) const
{
    return frameOfPath(rect, true, model);
}

KPLFrameRepresentationPtr FrameScene::textFrame(const platform::Rect &rect) const
{
    auto made = frame(rect);
    made->setContentRepresentation(KPLContentRepresentation::contentRepresentationOfContent(
        coretests::stringContent(QStringLiteral("Flowing text"))));
    // Joined last, so the frame already holds its content when the layer takes it.
    layer->addSubRepresentation(made);
    return made;
}

KPLFrameRepresentationPtr FrameScene::wrapFrame(const platform::Rect &rect) const
{
    auto made = frame(rect);
    made->setContentFlowMode(KPLContentFlowRectangular);
    layer->addSubRepresentation(made);
    return made;
}

coretests::TestStringContentTypeHandler *FrameScene::stringHandler() const
{
    return dynamic_cast<coretests::TestStringContentTypeHandler *>(
        coretests::testStringType()->contentTypeHandler());
}

qsizetype FrameScene::layoutsOf(const KPLShapeRepresentation *frame) const
{
    qsizetype count = 0;
    for (const auto &update : stringHandler()->flowUpdates)
        if (update.shape == frame)
            ++count;
    return count;
}

void FrameScene::turn()
{
    testsupport::spinEventLoop(0);
    // Work queued during the first pass gets its turn in the second.
    testsupport::spinEventLoop(0);
}

double flattenedPathArea(const platform::BezierPath &path)
{
    const platform::BezierPath flat = path.bezierPathByFlatteningPath(0.01);
    // Twice the signed area: a 2 by 1 rectangle sums to 4 and halves to 2. Subpaths running in
    // opposite directions subtract.
    double area = 0;
    platform::Point start, last;
    // Adds the edge back to the start. Repeating it adds nothing, since last then equals start and
    // the term is zero.
    const auto close = [&] {
        area += last.x * start.y - start.x * last.y;
        last = start;
    };
    for (int i = 0; i < flat.elementCount(); ++i) {
        platform::Point points[3];
        switch (flat.elementAt(i, points)) {
        case platform::PathElement::MoveTo:
            if (i > 0)
                close();
            start = last = points[0];
            break;
        case platform::PathElement::LineTo:
            area += last.x * points[0].y - points[0].x * last.y;
            last = points[0];
            break;
        // Flattening leaves straight segments; a curve here would move the current point without
        // adding area.
        case platform::PathElement::CurveTo:
            last = points[2];
            break;
        case platform::PathElement::ClosePath:
            close();
            break;
        }
    }
    close();
    return std::abs(area) / 2;
}

} // namespace frametests

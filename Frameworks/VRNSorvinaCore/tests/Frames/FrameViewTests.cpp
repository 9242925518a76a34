// Frame controllers and views: inspector properties as undoable commands,
// help lines drawn headless, the edit extent and smart-guide snapping.

#include "FrameTestSupport.h"
#include "TestSupport.h"

#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLFrameController/KPLFrameController.h"
#include "DocumentModel/KPLFrameController/KPLFrameView.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

#include "Foundation/UndoManager.h"
#include "Graphics/CairoContext.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace frametests;

namespace {

// A frame with its view, drawn into an image in which one point is one
// pixel and the layer's origin lies at (50, 70).
struct FrameViewScene : FrameScene
{
    // With the default rectangle the outline covers pixel columns 50 to 150 and rows 70 to 130.
    explicit FrameViewScene(const platform::Rect &rect = {0, 0, 100, 60})
    {
        frameRep = textFrame(rect);
        makeView();
    }
    // A view belongs to the frame it was made from, so this must run again after frameRep is
    // replaced. If the cast fails the view is null and draw() returns a white image.
    void makeView()
    {
        view = std::dynamic_pointer_cast<KPLFrameView>(
            frameRep->createViewTreeForDocumentView(nullptr));
    }
    QImage draw(quint64 flags) const
    {
        QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        platform::CairoContext context(image, 1.0, true, true);
        // displayWithFlags() is given no context, so this scope has to be open while the view
        // draws.
        platform::GraphicsContextScope scope(context);
        context.translateCTM(50, 70);
        if (view)
            view->displayWithFlags(flags);
        return image;
    }
    KPLFrameRepresentationPtr frameRep;
    std::shared_ptr<KPLFrameView> view;
};

// Counts faint antialiased pixels too, so zero means that nothing at all was drawn.
qsizetype frameViewInkedPixels(const QImage &image)
{
    qsizetype count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != QColor(Qt::white))
                ++count;
    return count;
}

// Whether anything is drawn at the pixel or its neighbours (a hairline on a
// pixel edge covers the two pixels beside it).
bool frameViewInked(const QImage &image, int x, int y)
{
    // Reads a block of 3 by 3 pixels, so the point must lie at least one pixel inside the image.
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (image.pixelColor(x + dx, y + dy) != QColor(Qt::white))
                return true;
    return false;
}

// A snapping performer with the smart guides asked for.
struct FrameSnapPerformer : VRNSnapTo
{
    bool edges = true;
    bool centre = false;
    quint64 snappingFlags() const override { return VRNSnapToSmartGuides; }
    bool shouldShowSmartGuides() const override { return edges; }
    bool centerSmartGuidesEnabled() const override { return centre; }
};

} // namespace

TEST(FrameViews, ControllerWritesOneUndoableCommandPerProperty)
{
    FrameViewScene scene;
    // Set directly on the model before the first step, as the state that the second undo must
    // return to.
    scene.frameRep->setContentFlowDistances({1, 2, 3, 4});
    auto *controller = scene.view->frameController();
    ASSERT_TRUE(controller);
    EXPECT_EQ(scene.view->frameRepresentation(), scene.frameRep);
    EXPECT_EQ(controller->valueForKey(QStringLiteral("topContentFlowDistance")).toDouble(), 2);

    const auto undo = scene.document->undoManager();
    // Each step wraps one property change, so the two changes are undone one at a time below.
    coretests::TestDomainScope::step(scene.document, [&](platform::Error *) {
        controller->setValueForKey(9.5, QStringLiteral("leftContentFlowDistance"));
        return true;
    });
    EXPECT_EQ(scene.frameRep->contentFlowDistances(), (platform::Rect{9.5, 2, 3, 4}));
    coretests::TestDomainScope::step(scene.document, [&](platform::Error *) {
        controller->setValueForKey(quint64(KPLContentFlowContour),
                                   QStringLiteral("contentFlowMode"));
        return true;
    });
    EXPECT_EQ(scene.frameRep->contentFlowMode(), KPLContentFlowContour);
    EXPECT_FALSE(controller->valueForKey(QStringLiteral("isRectangularFlowMode")).toBool());
    EXPECT_TRUE(controller->valueForKey(QStringLiteral("isFlowAroundActive")).toBool());
    // Read-only keys change nothing.
    controller->setFrameValue(true, QStringLiteral("isFlowAroundActive"));

    // The first undo reverts the mode, which also shows that the read-only write above left no
    // command of its own.
    undo->undo();
    EXPECT_EQ(scene.frameRep->contentFlowMode(), KPLContentFlowNone);
    undo->undo();
    EXPECT_EQ(scene.frameRep->contentFlowDistances(), (platform::Rect{1, 2, 3, 4}));
    // Redo starts with the change undone last, the distance; the mode would need a second redo.
    undo->redo();
    EXPECT_EQ(scene.frameRep->contentFlowDistances(), (platform::Rect{9.5, 2, 3, 4}));
}

TEST(FrameViews, HelpLinesShowOnlyWhenAskedAndNeverInOutput)
{
    FrameViewScene scene;
    ASSERT_TRUE(scene.view);
    const quint64 helpLines = KPXDrawingShowsFrameHelpLines;
    const QImage shown = scene.draw(helpLines);
    // The outline runs along x = 0 (pixel column 50).
    EXPECT_TRUE(frameViewInked(shown, 50, 100));
    // Zero ink without the flag also means that the frame's text content draws nothing here, so
    // the ink in the other images comes from help lines.
    EXPECT_EQ(frameViewInkedPixels(scene.draw(0)), 0);
    // The output flag wins even when help lines are asked for.
    EXPECT_EQ(frameViewInkedPixels(scene.draw(helpLines | KPXDrawingForOutput)), 0);
    // Selected, the wrap path shows too, outside the outline.
    scene.frameRep->setContentFlowDistances({10, 10, 10, 10});
    scene.frameRep->setContentFlowMode(KPLContentFlowRectangular);
    scene.view->frameController()->setSelectable(true);
    scene.view->changeViewFlag(KPXViewSelected, true);
    const QImage selected = scene.draw(helpLines);
    // The distance 10 puts the left side of the wrap path at x = -10, which is pixel column 40.
    // The unselected image has nothing there.
    EXPECT_TRUE(frameViewInked(selected, 40, 100));
    EXPECT_FALSE(frameViewInked(shown, 40, 100));
    const QString path = testsupport::screenshotPath(QStringLiteral("frame-help-lines.png"));
    selected.save(path);
}

TEST(FrameViews, AnEmptyFrameShowsACrossInsideItsOutline)
{
    FrameViewScene scene;
    const auto empty = scene.circle({-50, -50, 100, 100});
    empty->setContentRepresentation(KPLContentRepresentation::contentRepresentationOfContent(
        coretests::stringContent(QString())));
    scene.frameRep = empty;
    // The view made by the constructor still shows the old text frame.
    scene.makeView();
    const QImage image = scene.draw(KPXDrawingShowsFrameHelpLines);
    // The cross through the centre (50, 70), clipped to the circle: not in
    // the bounds' corners.
    EXPECT_TRUE(frameViewInked(image, 50, 70));
    // This is (-20, -20) from the centre, on the diagonal and about 28 away, well inside the
    // radius of 50.
    EXPECT_TRUE(frameViewInked(image, 30, 50));
    // This is (-46, -46), still within the square bounds but about 65 from the centre, so the clip
    // removes the cross here.
    EXPECT_FALSE(frameViewInked(image, 4, 24));
    image.save(testsupport::screenshotPath(QStringLiteral("frame-empty-cross.png")));
}

TEST(FrameViews, TheEditExtentTakesTheWrapPathWhileSelected)
{
    FrameViewScene scene;
    scene.frameRep->setContentFlowDistances({20, 20, 20, 20});
    scene.frameRep->setContentFlowMode(KPLContentFlowRectangular);
    scene.makeView();
    const platform::Rect unselected = scene.view->recalcEditOversize();
    // The outline is 100 wide; staying under 130 shows that the wrap distances are not counted
    // yet.
    EXPECT_LT(unselected.width(), 130);
    scene.view->frameController()->setSelectable(true);
    scene.view->changeViewFlag(KPXViewSelected, true);
    // 100 plus 20 on both sides is 140; the extent may be larger, but not smaller.
    EXPECT_GE(scene.view->recalcEditOversize().width(), 140);
    EXPECT_TRUE(scene.view->description().contains(scene.frameRep->name()));
}

// Points are in the frame's centred coordinates. The result is 1 when x alone snaps, 3 when both
// axes do and 0 when neither does.
TEST(FrameViews, SmartGuidesSnapToEdgesAndTheStrictlyNearerCentre)
{
    FrameViewScene scene({0, 0, 100, 60}); // path bounds (-50, -30, 100, 60)
    FrameSnapPerformer performer;
    struct Case
    {
        platform::Point point;
        bool centre;
        unsigned snapped;
        platform::Point result;
    };
    // The padding is 3 and a distance must be below it. In the centre cases the nearest edges are
    // 29 and 49 away, so without centre guides the point stays put.
    const QList<Case> cases{
        {{-52, 0}, false, 1, {-50, 0}},   // 2 left of the left edge, padding 3
        {{-53, 0}, false, 0, {-53, 0}},   // exactly the padding away
        {{49, -31}, false, 3, {50, -30}}, // a corner snaps both axes
        {{1, 1}, true, 3, {0, 0}},        // the centre, nearer than any edge
        {{1, 1}, false, 0, {1, 1}},       // no centre guides
    };
    for (const Case &c : cases) {
        performer.centre = c.centre;
        // The call moves the point in place, so it works on a copy and the case keeps its input
        // for the messages.
        platform::Point point = c.point;
        EXPECT_EQ(scene.view->findSmartSnapPoint(performer, point, nullptr, 3, 3), c.snapped)
            << c.point.x << "," << c.point.y;
        EXPECT_EQ(point, c.result) << c.point.x << "," << c.point.y;
    }
    // The performer's flags name smart guides alone, so a request for the grid is turned down.
    EXPECT_TRUE(scene.view->shouldSnap(&performer, VRNSnapToSmartGuides));
    EXPECT_FALSE(scene.view->shouldSnap(&performer, VRNSnapToGrid));
}

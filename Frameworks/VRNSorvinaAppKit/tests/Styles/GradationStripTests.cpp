// The gradation strip worked without a window: its markers, the limits of
// stop positions and emphases, removing a stop by dragging it down and
// getting it back, and adding a stop by clicking the band below the bar.

#include "AppKitTestDocuments.h"

#include "Styles/VRNGradationColorView/VRNGradationColorStrip.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLGradationColor/KPLGradationColor.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "ViewModels/VRNKPLColorRepresentationViewModel/VRNKPLColorRepresentationViewModel.h"
#include "ViewModels/VRNKPLGenericStyleViewModel/VRNKPLGenericStyleViewModel.h"
#include "ViewModels/VRNKPLGradationColorViewModel/VRNKPLGradationColorViewModel.h"

#include "Commands/ApplicationCommands.h"

#include "Foundation/UndoManager.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A gradation of the document with stops at the positions, shown in a strip
// 210 points wide (a bar of 200 from x = 5).
struct StripTestGradation
{
    explicit StripTestGradation(const QList<double> &positions)
    {
        document = appkittests::untitledDocumentWithPages(1);
        VRNAppKit::CommandEntryHooks hooks;
        std::weak_ptr<VRNDocument> weak = document;
        hooks.currentDocument = [weak] { return ObjectPtr(weak.lock()); };
        VRNAppKit::setCommandEntryHooks(hooks);
        const auto model = document->model();
        gradation = KPLObject::createForDocument<KPLGradationColor>(model);
        while (gradation->countOfColorRepresentations() > 0)
            gradation->removeColorRepresentationAtIndex(0);
        for (double position : positions) {
            gradation->addColorRepresentation(KPLColorRepresentation::colorRepresentationWithColor(
                KPLColor::createColorWithNSColor(Color::deviceRGB(position, 0, 1 - position),
                                                 model),
                position));
        }
        model->colorManager()->addStyle(gradation);
        viewModel = VRNKPLGenericStyleViewModel::viewModelForStyle<VRNKPLGradationColorViewModel>(
            gradation);
        strip.setBounds(Rect(0, 0, 210, 40));
        strip.setGradationColorViewModel(viewModel);
        document->undoManager()->removeAllActions();
    }
    ~StripTestGradation() { VRNAppKit::setCommandEntryHooks({}); }

    QList<double> positions() const
    {
        QList<double> result;
        for (const auto &stop : gradation->colorRepresentations())
            result.append(stop->gradationColorPosition());
        return result;
    }
    VRNGradationColorMarkerPtr stopMarker(int stopIndex) const
    {
        return strip.markers().value(2 * stopIndex);
    }
    Point centreOf(const VRNGradationColorMarkerPtr &marker) const
    {
        const Rect r = strip.rectForMarker(*marker);
        return Point(r.origin.x + 0.5 * r.size.width, r.origin.y + 0.5 * r.size.height);
    }

    std::shared_ptr<VRNDocument> document;
    std::shared_ptr<KPLGradationColor> gradation;
    std::shared_ptr<VRNKPLGradationColorViewModel> viewModel;
    VRNGradationColorStrip strip;
};

} // namespace

// n stops give n colour-stop markers and n - 1 emphasis markers between them,
// alternating from a colour stop to a colour stop, each where its value says.
TEST(GradationStrip, StopsAndEmphasesAlternate)
{
    for (const QList<double> &positions :
         {QList<double>{0.3}, QList<double>{0, 1}, QList<double>{0, 0.25, 0.5, 1}}) {
        StripTestGradation g(positions);
        const auto &markers = g.strip.markers();
        ASSERT_EQ(markers.size(), 2 * positions.size() - 1);
        for (qsizetype i = 0; i < markers.size(); ++i) {
            EXPECT_EQ(markers[i]->type(), i % 2 == 0 ? VRNGradationColorMarker::ColorStop
                                                     : VRNGradationColorMarker::Emphasis);
            EXPECT_GT(g.strip.rectForMarker(*markers[i]).size.width, 0);
        }
        for (qsizetype i = 0; i < positions.size(); ++i)
            EXPECT_NEAR(g.strip.hotSpotOfMarker(*markers[2 * i]).x, 5 + 200 * positions[i], 1e-9);
        if (positions.size() > 1) {
            // An emphasis of 0.5 sits halfway between its two stops.
            const double middle = g.strip.hotSpotOfMarker(*markers[1]).x;
            EXPECT_NEAR(middle, 5 + 200 * (positions[0] + positions[1]) / 2, 1e-9);
        }
    }
}

// A stop dragged far right ends at 1, an emphasis dragged far left at 0.1,
// and a position set from outside is held to the same limits.
TEST(GradationStrip, PositionsStayWithinTheirLimits)
{
    StripTestGradation g({0, 0.5, 1});
    ASSERT_TRUE(g.strip.mouseDown(g.centreOf(g.stopMarker(1))));
    EXPECT_EQ(g.strip.selectedColorRepresentationViewModel(),
              g.stopMarker(1)->colorRepresentationViewModel());
    EXPECT_EQ(g.strip.minCurrentMarkerPosition(), 0.0);
    EXPECT_EQ(g.strip.maxCurrentMarkerPosition(), 1.0);
    g.strip.mouseDragged(Point(400, 10), 300, 0);
    g.strip.mouseUp();
    EXPECT_EQ(g.strip.currentMarkerPosition(), 1.0);
    EXPECT_TRUE(g.document->undoManager()->canUndo());

    g.strip.setCurrentMarkerPosition(7);
    EXPECT_EQ(g.strip.currentMarkerPosition(), 1.0);
    g.strip.setCurrentMarkerPosition(-3);
    EXPECT_EQ(g.strip.currentMarkerPosition(), 0.0);
    g.strip.setCurrentMarkerPosition(0.5);
    EXPECT_EQ(g.positions(), (QList<double>{0, 0.5, 1}));

    const auto emphasis = g.strip.markers()[1];
    ASSERT_EQ(emphasis->type(), VRNGradationColorMarker::Emphasis);
    ASSERT_TRUE(g.strip.mouseDown(g.centreOf(emphasis)));
    EXPECT_EQ(g.strip.selectedColorRepresentationViewModel(), nullptr);
    EXPECT_NEAR(g.strip.currentMarkerPosition(), 0.5, 1e-6);
    g.strip.mouseDragged(Point(-300, 30), -300, 0);
    g.strip.mouseUp();
    EXPECT_NEAR(g.strip.currentMarkerPosition(), VRNGradationColorStrip::MinimumEmphasis, 1e-9);
    g.strip.setCurrentMarkerPosition(2);
    EXPECT_NEAR(g.strip.currentMarkerPosition(), VRNGradationColorStrip::MaximumEmphasis, 1e-9);
}

// Dragged down out of the strip a stop goes; back into the band in the same
// drag it returns where the marker is, never beyond the ends; released
// outside it stays gone and nothing is selected. The last stop only moves.
TEST(GradationStrip, DraggingAStopOutRemovesItAndBackInReAddsIt)
{
    StripTestGradation g({0, 0.5, 1});
    const auto middle = g.stopMarker(1);
    ASSERT_TRUE(g.strip.mouseDown(g.centreOf(middle)));
    g.strip.mouseDragged(Point(105, -20), 0, -30);
    EXPECT_EQ(g.gradation->countOfColorRepresentations(), 2);
    EXPECT_EQ(g.strip.markers().size(), 3);
    // Back into the band, pushed past the right end.
    g.strip.mouseDragged(Point(200, 8), 400, 30);
    ASSERT_EQ(g.gradation->countOfColorRepresentations(), 3);
    for (double position : g.positions()) {
        EXPECT_GE(position, 0.0);
        EXPECT_LE(position, 1.0);
    }
    EXPECT_EQ(g.strip.markers().size(), 5);
    g.strip.mouseUp();
    EXPECT_TRUE(g.strip.selectedMarker());

    ASSERT_TRUE(g.strip.mouseDown(g.centreOf(g.stopMarker(0))));
    g.strip.mouseDragged(Point(5, -25), 0, -30);
    g.strip.mouseUp();
    EXPECT_EQ(g.gradation->countOfColorRepresentations(), 2);
    EXPECT_FALSE(g.strip.selectedMarker());

    StripTestGradation single({0.4});
    ASSERT_TRUE(single.strip.mouseDown(single.centreOf(single.stopMarker(0))));
    single.strip.mouseDragged(Point(85, -25), 0, -30);
    single.strip.mouseUp();
    EXPECT_EQ(single.gradation->countOfColorRepresentations(), 1);
}

// A click in the band below the bar adds a stop there, with the delegate's
// colour, and selects it; without a delegate, with one that gives nothing or
// above the bar outside any marker the click is refused.
TEST(GradationStrip, ClickingTheBandAddsAStop)
{
    StripTestGradation g({0, 1});
    const Point band(5 + 200 * 0.25, 8);
    EXPECT_FALSE(g.strip.mouseDown(band));
    g.strip.colorForPosition = [](double, double) { return KPLColorPtr(); };
    EXPECT_FALSE(g.strip.mouseDown(band));
    EXPECT_FALSE(g.strip.mouseDown(Point(60, 38)));
    EXPECT_EQ(g.gradation->countOfColorRepresentations(), 2);

    const auto model = g.document->model();
    double asked = -1;
    g.strip.colorForPosition = [&](double position, double width) {
        asked = position;
        EXPECT_EQ(width, 200);
        return KPLColor::createColorWithNSColor(Color::deviceRGB(0, 1, 0), model);
    };
    ASSERT_TRUE(g.strip.mouseDown(band));
    EXPECT_NEAR(asked, 0.25, 1e-9);
    ASSERT_EQ(g.positions().size(), 3);
    EXPECT_NEAR(g.positions()[1], 0.25, 1e-9);
    EXPECT_EQ(g.strip.markers().size(), 5);
    ASSERT_TRUE(g.strip.selectedColorRepresentationViewModel());
    EXPECT_NEAR(g.strip.currentMarkerPosition(), 0.25, 1e-9);
    g.document->undoManager()->undo();
    EXPECT_EQ(g.gradation->countOfColorRepresentations(), 2);
}

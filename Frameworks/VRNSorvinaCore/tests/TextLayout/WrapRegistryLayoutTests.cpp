// Text containers fed by a real document's frames: the text frame's inflow
// area and the wrap areas of the frames its spread's registry holds.

#include "ContentFixtures.h"
#include "DocumentTestSupport.h"

#include "DocumentModel/KPLContentFlowRegistry/KPLContentFlowRegistry.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "TextSystem/VRNFlowAroundShapeSource/VRNFlowAroundShapeSource.h"
#include "TextSystem/VRNLayoutManager/VRNLayoutManager.h"
#include "TextSystem/VRNTextContainer/VRNTextContainer.h"

#include "Text/ParagraphStyle.h"
#include "Text/TextAttributes.h"
#include "Text/TextStorage.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Holds one spread with its first layer and places frames on it, so a test can name positions in
// spread coordinates. The members are declared in the order they depend on each other: the
// document comes from the scope and the model from the document, and destruction runs the other
// way, so the scope goes last.
struct WrapScene
{
    WrapScene()
        : document(scope.makeDocument(coretests::defaultDocumentSettings(1))),
          model(document->model())
    {
        coretests::registerTestContentTypes(*model->contentTypeRegistry());
        const auto layout =
            std::static_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager());
        spread = layout->pageContainerRepresentations().at(0)->pageContainer();
        layer = spread->containerLayerRepresentationForLayerIndex(0)->pageContainerLayer();
    }

    // A rectangular frame on the layer, placed at the rectangle (spread
    // coordinates).
    KPLFrameRepresentationPtr frame(const Rect &rect, bool text)
    {
        // The path is centred on the origin and the prefix moves it to the rectangle's middle.
        // Rect(100, 100, 200, 200) becomes a path from -100 to 100 translated by 200, which covers
        // 100 to 300 on both axes.
        const Rect centred(-rect.width() / 2, -rect.height() / 2, rect.width(), rect.height());
        auto prefix = VRNTransformPrefix::prefix();
        prefix->translateRelativeBy({rect.midX(), rect.midY()});
        auto made = KPLFrameRepresentation::unstyledFrameRepresentationOfShape(
            KPLVectorShape::shapeWithBezierPath(BezierPath::withRect(centred)), prefix, model);
        if (text)
            made->setContentRepresentation(KPLContentRepresentation::contentRepresentationOfContent(
                coretests::stringContent(QStringLiteral("Flowing text"))));
        else
            made->setContentFlowMode(KPLContentFlowRectangular);
        layer->addSubRepresentation(made);
        return made;
    }

    coretests::TestDomainScope scope;
    VRNDocumentPtr document;
    KPLDocPtr model;
    KPLPageContainerPtr spread;
    KPLPageContainerLayerPtr layer;
};

} // namespace

TEST(TextLayoutWrapRegistry, TextOfAFrameFlowsAroundTheFramesOfItsSpread)
{
    WrapScene scene;
    const auto text = scene.frame(Rect(100, 100, 200, 200), true);
    const auto picture = scene.frame(Rect(150, 150, 100, 100), false);
    // Without distances the wrap area is the frame's own rectangle, which the expected 50 to 150
    // below relies on.
    picture->setContentFlowDistances(Rect(0, 0, 0, 0));
    scene.frame(Rect(600, 600, 50, 50), false); // far away

    const auto source = VRNFlowAroundShapeSource::sourceOfTextFrame(text);
    EXPECT_EQ(source->bounds(), Rect(0, 0, 200, 200));
    // The first descriptor is the inverse one, which keeps text inside the text frame, and the
    // second is the picture. The frame at 600 doesn't reach the text frame's 100 to 300, so it
    // adds none.
    ASSERT_EQ(source->flowAroundShapeDescriptors().size(), 2);
    EXPECT_TRUE(source->flowAroundShapeDescriptors()[0]->inverseFlow());
    EXPECT_EQ(source->flowAroundShapeDescriptors()[1]->frameRepresentation(), picture);
    // The picture, in the text frame's container: 50 to 150 on both axes.
    const Rect area = source->flowAroundShapeDescriptors()[1]->bezierArea().bounds();
    EXPECT_NEAR(area.minX(), 50, 0.2);
    EXPECT_NEAR(area.minY(), 50, 0.2);
    EXPECT_NEAR(area.maxX(), 150, 0.2);
    EXPECT_NEAR(area.maxY(), 150, 0.2);

    ParagraphStyle style;
    style.alignment = TextAlignment::Justified;
    QString words;
    for (int i = 0; i < 120; ++i)
        words += QStringLiteral("and the of it ");
    auto storage = create<TextStorage>(
        words, AttributeDictionary{{ParagraphStyleAttributeName, QVariant::fromValue(style)}});
    auto lm = create<VRNLayoutManager>();
    // Layout is then done by the ensureLayoutForAll call below and is complete when the loop reads
    // it.
    lm->setBackgroundLayoutEnabled(false);
    storage->addLayoutManager(lm);
    auto container = VRNTextContainer::containerWithSource(source);
    lm->addTextContainer(container);
    lm->ensureLayoutForAll();
    int split = 0;
    const Range laidOut = lm->glyphRangeForTextContainer(container.get());
    ASSERT_GT(laidOut.length, 100);
    // Walks the text one line fragment at a time by jumping to the end of each fragment's glyph
    // range. The assertion on the length keeps an empty range from looping forever.
    for (qint64 g = laidOut.location; g < laidOut.max();) {
        Range line;
        const Rect rect = lm->lineFragmentRectForGlyphAtIndex(g, &line);
        ASSERT_GT(line.length, 0);
        // Trimmed a little at top and bottom, so a line that merely touches the picture's edge
        // doesn't count as overlapping it.
        const Rect inner = rect.insetBy(0, 0.01);
        EXPECT_FALSE(inner.intersects(area)) << rect.minX() << "," << rect.minY();
        // Counts the fragments that end at or before the picture's left edge, 50 with tolerance,
        // and lie in its band from 50 to 150. They show that text runs beside the picture instead
        // of skipping those lines.
        split += rect.maxX() <= area.minX() + 0.2 && inner.intersects(Rect(0, 50, 200, 100));
        g = line.max();
    }
    EXPECT_GE(split, 5);

    // Moved away, the picture leaves the text alone.
    picture->translateRelativeBy({400, 0}, KPLTransformMode::Carry);
    // The source is read again after the move. The picture now spans 550 to 650 horizontally,
    // clear of the text frame's 100 to 300, so the inverse descriptor alone remains.
    source->updateFromTextFrame(text);
    EXPECT_EQ(source->flowAroundShapeDescriptors().size(), 1);
}

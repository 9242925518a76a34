#include "SpreadViewFixture.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLDocumentLayerManager/KPLDocumentLayerManager.h"
#include "DocumentModel/KPLFillStyle/KPLFillStyle.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLLayer/KPLLayer.h"
#include "DocumentModel/KPLLayerManager/KPLLayerManager.h"
#include "DocumentModel/KPLMasterFrameRepresentation/KPLMasterFrameView.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerView.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModel/KPLView/KPLDrawingOnlyViewScope.h"

#include "Graphics/GraphicsContext.h"

#include <gtest/gtest.h>

#include <optional>

using namespace spreadviews;

namespace {

// A frame, square of the side centred on the point, filled with the colour.
KPLFrameRepresentationPtr filledSquare(const std::shared_ptr<KPLDoc> &model, platform::Point centre,
                                       double side, platform::Color color)
{
    auto shape = KPLFrameRepresentation::unstyledFrameRepresentationOfShape(
        KPLVectorShape::shapeWithBezierPath(
            platform::BezierPath::withRect({-side / 2, -side / 2, side, side})),
        VRNTransformPrefix::prefix(), model);
    auto fill = KPLObject::createForDocument<KPLFillStyle>(model);
    fill->setColor(KPLColor::createColorWithNSColor(color, model));
    shape->setFillStyle(fill);
    shape->setInteriorVisiblyState(true);
    shape->setOutlineVisiblyState(false);
    shape->translateTo(centre, KPLTransformMode::Carry);
    return shape;
}

} // namespace

TEST(SpreadLayerViews, ABlendedLayerDrawsAsOneGroupAndAProtectedOneIsNotHit)
{
    SpreadScene scene(1, false);
    // Grey on the first layer; a second layer above it for the blended items.
    scene.spread->containerLayerRepresentationForLayerIndex(0)->content()->addSubRepresentation(
        filledSquare(scene.model, {0, 0}, 300, platform::Color::deviceRGB(0.5, 0.5, 0.5)));
    platform::IndexSet above;
    above.add(1);
    scene.model->documentLayerManager()->insertDocumentLayers(
        {KPLDocumentLayer::documentLayerForDocument(scene.model, QStringLiteral("Blended"))},
        above);
    const auto layer = scene.model->layerManager()->layerAtIndex(1);
    auto container = scene.spread->containerLayerRepresentationForLayerIndex(1)->content();
    // Red, and green over it: within the layer green covers red.
    const auto red = filledSquare(scene.model, {0, 0}, 100, platform::Color::deviceRGB(1, 0, 0));
    const auto green = filledSquare(scene.model, {40, 0}, 100, platform::Color::deviceRGB(0, 1, 0));
    container->addSubRepresentation(red);
    container->addSubRepresentation(green);
    layer->setBlendMode(platform::BlendMode::Multiply);
    scene.view = std::dynamic_pointer_cast<KPLPageContainerView>(
        scene.spreadRepresentation->createViewTreeForDocumentView(scene.host, {}));
    const auto at = [&](const QImage &image, platform::Point p) {
        const platform::Point v = scene.host->docToView().transformPoint(p);
        return QColor(image.pixel(int(v.x), int(v.y)));
    };
    const QImage image = scene.render(0x1 | 0x100);
    // The group is multiplied onto the grey: red alone gives dark red, the
    // overlap (green over red inside the group) dark green. Each item
    // multiplied on its own would make the overlap black.
    const QColor redAlone = at(image, {-30, 0});
    const QColor overlap = at(image, {20, 0});
    EXPECT_NEAR(redAlone.red(), 128, 3);
    EXPECT_EQ(redAlone.green(), 0);
    EXPECT_NEAR(overlap.green(), 128, 3);
    EXPECT_EQ(overlap.red(), 0);

    // An unprotected layer's view offers its frames to hit testing, beside
    // the master frame that shows the master's items on the layer; a
    // protected one offers nothing, and the spread does not focus on it.
    const auto layerView = std::dynamic_pointer_cast<KPLPageContainerLayerView>(
        scene.view->documentLayerViewForLayerIndex(1));
    ASSERT_TRUE(layerView);
    QList<KPLObjectPtr> offered;
    for (const KPXAbstractViewPtr &view : layerView->hitableSubviews())
        if (!std::dynamic_pointer_cast<KPLMasterFrameView>(view))
            offered.append(view->controller()->controlledObject());
    EXPECT_EQ(offered, (QList<KPLObjectPtr>{red, green}));
    layer->setProtected(true);
    EXPECT_TRUE(layerView->hitableSubviews().isEmpty());
    EXPECT_EQ(scene.view->subviewsInFocus(),
              QList<KPXAbstractViewPtr>{scene.view->documentLayerViewForLayerIndex(0)});
}

TEST(SpreadLayerViews, ANewLayerViewGoesAfterThePageAndGuideLayerViews)
{
    SpreadScene scene(1, false);
    // The spread view inside a tree of the document view.
    auto root = KPXAbstractView::viewWithRect<KPXAbstractView>(scene.view->pathBounds());
    root->setDocumentView(scene.host);
    root->addSubview(scene.view);
    const auto manager = scene.model->documentLayerManager();
    for (const QString &name : {QStringLiteral("Second"), QStringLiteral("Third")}) {
        auto layer = KPLDocumentLayer::documentLayerForDocument(scene.model, name);
        platform::IndexSet at;
        at.add(manager->countOfDocumentLayers());
        manager->insertDocumentLayers({layer}, at);
    }
    const QList<KPXAbstractViewPtr> subviews = scene.view->subviews();
    ASSERT_EQ(subviews.size(), 5);
    // The third layer's container: index 2 among the layers, 4 among the views.
    const auto third = scene.spread->containerLayerRepresentationForLayerIndex(2);
    EXPECT_EQ(subviews.at(4)->controller()->controlledObject(), third);
    EXPECT_EQ(scene.view->documentLayerViews(), subviews.mid(2));
}

// A spread and its layers are selected and open from the moment their views
// are made, the same whether the views are made for the screen or only to be
// drawn (an export's are set so in place); the layers' representations hear
// of the selection either way.
TEST(SpreadLayerViews, ViewsMadeOnlyToBeDrawnAreOpenAsOnScreen)
{
    SpreadScene scene(2, true);
    const auto manager = scene.model->documentLayerManager();
    auto second = KPLDocumentLayer::documentLayerForDocument(scene.model, QStringLiteral("Second"));
    platform::IndexSet at;
    at.add(manager->countOfDocumentLayers());
    manager->insertDocumentLayers({second}, at);

    struct State
    {
        QString kind;
        quint64 viewFlags, editStateOptions, representationFlags;
        KPXEditState editState;
        bool operator==(const State &) const = default;
    };
    const auto made = [&](bool drawingOnly) {
        std::optional<KPLDrawingOnlyViewScope> scope;
        if (drawingOnly)
            scope.emplace();
        const KPXAbstractViewPtr spread =
            scene.spreadRepresentation->createViewTreeForDocumentView(scene.host, {});
        QList<State> states;
        for (const KPXAbstractViewPtr &view :
             QList<KPXAbstractViewPtr>{spread} + spread->subviews()) {
            const auto *controller =
                dynamic_cast<KPLRepresentationController *>(view->controller());
            const auto representation = controller ? controller->representation() : nullptr;
            states.append({view->objectClass().name(), view->viewFlags(), view->editStateOptions(),
                           representation ? representation->representationFlags() : 0,
                           view->editState()});
        }
        return states;
    };
    const QList<State> drawn = made(true);
    ASSERT_EQ(drawn.size(), 5); // the spread, its page and guide layers, two document layers
    for (const State &state : drawn) {
        SCOPED_TRACE(state.kind.toStdString());
        EXPECT_EQ(state.editState, KPXEditState::Open);
        EXPECT_TRUE(state.editStateOptions & 8);
    }
    EXPECT_TRUE(drawn == made(false));
    EXPECT_TRUE(drawn == made(true)); // and again, on representations opened before
}

// A spread made only to be drawn has its guide layer's view, in its place
// among the layers, and no views of what the layer holds: output never draws
// the guides. For output it draws what a spread made for the screen draws,
// and that one still shows its guides on screen.
TEST(SpreadLayerViews, ASpreadMadeOnlyToBeDrawnHasNoGuideViews)
{
    SpreadScene scene(1, false);
    scene.addGuide(true, scene.spread->bounds().minY() + 300);
    scene.addGuide(false, -100);
    const auto made = [&](bool drawingOnly) {
        std::optional<KPLDrawingOnlyViewScope> scope;
        if (drawingOnly)
            scope.emplace();
        return std::dynamic_pointer_cast<KPLPageContainerView>(
            scene.spreadRepresentation->createViewTreeForDocumentView(scene.host, {}));
    };
    const auto onScreen = made(false);
    const auto drawn = made(true);
    ASSERT_TRUE(onScreen && drawn);
    const auto controlled = [](const QList<KPXAbstractViewPtr> &views) {
        QList<KPLObjectPtr> objects;
        for (const KPXAbstractViewPtr &view : views)
            objects.append(view->controller()->controlledObject());
        return objects;
    };
    // On screen the layer holds a view of each guide (and the master's).
    const QList<KPLObjectPtr> shown = controlled(onScreen->guideLayerView()->subviews());
    for (const auto &guide : scene.spread->helplineShapeRepresentations())
        EXPECT_TRUE(shown.contains(guide));
    EXPECT_TRUE(drawn->guideLayerView()->subviews().isEmpty());
    EXPECT_EQ(controlled(drawn->subviews()), controlled(onScreen->subviews()));
    EXPECT_EQ(controlled(drawn->pageLayerView()->subviews()),
              controlled(onScreen->pageLayerView()->subviews()));

    // Drawn with the guides shown, the two differ by the guides alone.
    const quint64 output = KPXDrawingOffScreen;
    const quint64 screenWithGuides = 0x1 | 0x100;
    scene.view = onScreen;
    const QImage outputOfScreenViews = scene.render(output);
    const QImage guidesShown = scene.render(screenWithGuides);
    scene.view = drawn;
    EXPECT_TRUE(scene.render(output) == outputOfScreenViews);
    EXPECT_FALSE(scene.render(screenWithGuides) == guidesShown);
}

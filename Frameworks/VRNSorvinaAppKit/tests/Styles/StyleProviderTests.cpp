// The built-in providers of the plain line stroke and the plain shadow:
// their lists on the style servers, the styles and editors their class
// sides make by class name, and the shadow a frame gets when its shadow is
// switched on.

#include "AppKitTestDocuments.h"

#include "Views/VRNStyleProviders/VRNDefaultShadowStyleProvider.h"
#include "Views/VRNStyleProviders/VRNStockStrokeStyles.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLLineStrokeStyle/KPLLineStrokeStyle.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLShadow/KPLShadow.h"
#include "DocumentModel/KPLShadowFillStyle/KPLShadowFillStyle.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModel/Rasterisation/KPLRasterizerGroup.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLShadowRasterizer.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "KPLShadowStyleServer/KPLShadowStyleServer.h"
#include "KPLStrokeStyleServer/KPLStrokeStyleServer.h"
#include "ViewModels/VRNKPLRasterizerViewModel/VRNKPLRasterizerViewModel.h"

#include "AppKit/Inspectors/VRNAbstractSubPaneViewController.h"
#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"

#include "Geometry/BezierPath.h"

#include <gtest/gtest.h>

using namespace platform;

// Lists are picked by owner name, so lists that other providers put on the same shared servers do
// not affect the counts.
TEST(StyleProviders, EachRegistersOneUnnamedListWithItsPlainStyle)
{
    // Comparing the pointers of two calls shows that the provider is one shared instance and not
    // made anew for each caller.
    EXPECT_EQ(VRNStockStrokeStyles::sharedProvider(), VRNStockStrokeStyles::sharedProvider());
    EXPECT_EQ(VRNDefaultShadowStyleProvider::sharedProvider(),
              VRNDefaultShadowStyleProvider::sharedProvider());

    // The entries of all lists with this owner go into one pool, so the size check after the loop
    // fails on a surplus entry in whichever list it stands. That check has to stop the test,
    // because first() may not be called on an empty list.
    QList<std::shared_ptr<KPLStrokeStyleListEntry>> strokeEntries;
    for (const auto &list : KPLStrokeStyleServer::sharedStrokeStyleServer()->registeredLists())
        if (list->ownerName() == "VRNStockStrokeStyles") {
            EXPECT_TRUE(list->listName().isEmpty());
            strokeEntries << list->entries();
        }
    ASSERT_EQ(strokeEntries.size(), 1) << "one list of one entry";
    EXPECT_EQ(strokeEntries.first()->creatorClassName(), "VRNStockStrokeStyles");
    EXPECT_EQ(strokeEntries.first()->styleIdentifier(), 0u);
    EXPECT_EQ(strokeEntries.first()->localizedName(), KPLLineStrokeStyle::defaultStyleName());

    QList<std::shared_ptr<KPLShadowStyleListEntry>> shadowEntries;
    for (const auto &list : KPLShadowStyleServer::sharedShadowStyleServer()->registeredLists())
        if (list->ownerName() == "VRNDefaultShadowStyleProvider") {
            EXPECT_TRUE(list->listName().isEmpty());
            shadowEntries << list->entries();
        }
    ASSERT_EQ(shadowEntries.size(), 1);
    EXPECT_EQ(shadowEntries.first()->styleIdentifier(), 0u);
    EXPECT_EQ(shadowEntries.first()->localizedName(), KPLShadowFillStyle::defaultStyleName());

    // The entries make their styles through the providers.
    const auto model = appkittests::untitledDocumentWithPages(1)->model();
    // The cast gives null for a style of another class, so the assertion after it checks the kind
    // of the style as well as its presence, and guards the access to its stroke.
    const auto stroke = std::dynamic_pointer_cast<KPLLineStrokeStyle>(
        strokeEntries.first()->createStyleForDocument(model));
    ASSERT_TRUE(stroke);
    EXPECT_TRUE(stroke->stroke());
    const auto shadow = std::dynamic_pointer_cast<KPLShadowFillStyle>(
        shadowEntries.first()->createStyleForDocument(model));
    ASSERT_TRUE(shadow);
}

// Styles and editors are asked for directly from the providers here, without going through the
// list entries, and with no document.
TEST(StyleProviders, AnyIdentifierGivesThePlainStyleAndItsEditor)
{
    VRNStrokeStyleProvider *strokes = VRNStrokeStyleProvider::providerNamed("VRNStockStrokeStyles");
    VRNShadowFillStyleProvider *shadows =
        VRNShadowFillStyleProvider::providerNamed("VRNDefaultShadowStyleProvider");
    ASSERT_TRUE(strokes && shadows);
    // The shadow provider does exist, as the assertion above has shown, so null here means that
    // the lookup goes by the kind of provider and not by the name alone.
    EXPECT_FALSE(VRNStrokeStyleProvider::providerNamed("VRNDefaultShadowStyleProvider"));
    EXPECT_FALSE(VRNStrokeStyleProvider::providerNamed("NoSuchProvider"));
    // 0 is the identifier the registered entries carry, while 7 belongs to no entry of these
    // providers. Both must lead to the same kind of style and editor.
    for (const quint64 identifier : {quint64(0), quint64(7)}) {
        const auto stroke = strokes->createStyleWithIdentifier(identifier, nullptr);
        ASSERT_TRUE(stroke);
        EXPECT_FALSE(stroke->isManagedByCreator());
        const auto group = stroke->rasterizerGroup();
        ASSERT_TRUE(group);
        // The last rasterizer of the group is what tells a plain stroke from other strokes; the
        // filter in the next test depends on the same place in the group.
        EXPECT_EQ(group->lastRasterizer()->objectClass().name(), "KPLStrokeRasterizer");
        const auto shadow = std::dynamic_pointer_cast<KPLShadowFillStyle>(
            shadows->createStyleWithIdentifier(identifier, nullptr));
        ASSERT_TRUE(shadow);
        ASSERT_TRUE(shadow->rasterizerGroup());
        EXPECT_TRUE(std::dynamic_pointer_cast<KPLShadowRasterizer>(
            shadow->rasterizerGroup()->lastRasterizer()));
        const auto strokeEditor = strokes->editorViewControllerForStyleIdentifier(identifier);
        ASSERT_TRUE(strokeEditor);
        EXPECT_EQ(strokeEditor->identifier(), "VRNDefaultStrokeStyleInspectorViewController");
        // The first editor is still held by strokeEditor, so a second one cannot reuse its address
        // and differing pointers do mean two objects. A shared editor would carry its state from
        // one user to the next.
        EXPECT_NE(strokeEditor, strokes->editorViewControllerForStyleIdentifier(identifier));
        const auto shadowEditor = shadows->editorViewControllerForStyleIdentifier(identifier);
        ASSERT_TRUE(shadowEditor);
        EXPECT_EQ(shadowEditor->identifier(), "VRNDefaultShadowStyleInspectorViewController");
    }
}

// Each editor gets a mixed selection and must keep just the objects whose rasterizer it can edit.
TEST(StyleProviders, FiltersKeepOnlyTheirRasterizersInOrder)
{
    VRNStrokeStyleProvider *strokes = VRNStrokeStyleProvider::providerNamed("VRNStockStrokeStyles");
    VRNShadowFillStyleProvider *shadows =
        VRNShadowFillStyleProvider::providerNamed("VRNDefaultShadowStyleProvider");
    ASSERT_TRUE(strokes && shadows);
    const auto first = strokes->createStyleWithIdentifier(0, nullptr);
    const auto second = strokes->createStyleWithIdentifier(0, nullptr);
    const auto shadow = shadows->createStyleWithIdentifier(0, nullptr);
    // A stroke whose group ends with another rasterizer is left out.
    const auto other = strokes->createStyleWithIdentifier(0, nullptr);
    // The style stays a stroke style and only the end of its group changes, so a filter that
    // looked at the class of the style would wrongly keep it. The strokes made by the same call
    // must have groups of their own, or they would drop out too.
    other->rasterizerGroup()->addRasterizer(
        KPLObject::createForDocument<KPLShadowRasterizer>(nullptr));

    const auto strokeEditor = strokes->editorViewControllerForStyleIdentifier(0);
    // Of second, shadow, other, first the two in the middle go, which leaves second, first.
    // Passing the later stroke first shows that the order of the selection counts and not the
    // order of creation.
    const QList<ObjectPtr> kept =
        strokeEditor->filteredObjectsToInspect({second, shadow, other, first});
    ASSERT_EQ(kept.size(), 2);
    // The filter returns view models around rasterizers, not the styles passed in. An object of
    // another class gives null here, which then fails the comparison instead of crashing the test.
    const auto rasterizerOf = [](const ObjectPtr &viewModel) {
        const auto shown = std::dynamic_pointer_cast<VRNKPLRasterizerViewModel>(viewModel);
        return shown ? shown->rasterizer() : nullptr;
    };
    EXPECT_EQ(rasterizerOf(kept[0]), second->rasterizerGroup()->lastRasterizer());
    EXPECT_EQ(rasterizerOf(kept[1]), first->rasterizerGroup()->lastRasterizer());
    const auto shadowEditor = shadows->editorViewControllerForStyleIdentifier(0);
    EXPECT_EQ(shadowEditor->filteredObjectsToInspect({first, shadow}).size(), 1);
}

TEST(StyleProviders, AShadowSwitchedOnGetsThePlainShadow)
{
    // The result is not needed: the call makes sure that the shared provider exists before the
    // shadow is switched on, whichever tests ran earlier.
    VRNDefaultShadowStyleProvider::sharedProvider();
    const auto document = appkittests::untitledDocumentWithPages(1);
    const auto model = document->model();
    // This cast is unchecked, so the helper's document has to have a page layout manager of this
    // class.
    const auto layout = std::static_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager());
    const auto layer = layout->pageContainerRepresentations()
                           .first()
                           ->pageContainer()
                           ->containerLayerRepresentationForLayerIndex(0);
    auto prefix = VRNTransformPrefix::prefix();
    prefix->translateTo(Point(100, 100));
    // The rectangle runs from -50 to 50 and from -25 to 25, so it is centred on the frame's own
    // origin, and the prefix does the placing on the page.
    const auto frame = KPLFrameRepresentation::graphicsFrameRepresentationOfShape(
        KPLVectorShape::shapeWithBezierPath(BezierPath::withRect(Rect(-50, -25, 100, 50))), prefix,
        model);
    layer->pageContainerLayer()->addSubRepresentation(frame);
    // The frame must start with no shadow style at all; otherwise a style left from its creation
    // could pass for the one that switching on has to supply.
    frame->setShadowVisiblyState(false);
    frame->setShadowStyle(nullptr);
    ASSERT_FALSE(frame->shadowStyle());

    // Only the visibility is set, so the style found below can come from nowhere but this call.
    frame->setShadowVisiblyState(true);
    EXPECT_TRUE(frame->shadowVisiblyState());
    const auto shadow = std::dynamic_pointer_cast<KPLShadow>(frame->shadowStyle());
    ASSERT_TRUE(shadow) << "the shadow switched on has a style";
    // The shadow is built in two levels: the frame holds a KPLShadow, and that holds the fill
    // style, whose group ends with the shadow rasterizer like the provider's own styles.
    const auto fill = std::dynamic_pointer_cast<KPLShadowFillStyle>(shadow->shadowFillStyle());
    ASSERT_TRUE(fill);
    ASSERT_TRUE(fill->rasterizerGroup());
    EXPECT_TRUE(
        std::dynamic_pointer_cast<KPLShadowRasterizer>(fill->rasterizerGroup()->lastRasterizer()));
}

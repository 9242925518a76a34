// The layout document view as the geometry pane's data source: a frame on
// the first page of a document in a real window is measured and edited by
// key, each edit one named undo step.

#include "LayoutViewWindow.h"

#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"
#include "Views/VRNSvDocumentEditorViewController/VRNSvDocumentEditorViewController.h"
#include "Views/VRNSvDocumentEditorWindowController/VRNSvDocumentEditorWindowController.h"

#include "VRNSorvinaCore.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

#include "AppKit/GenericEditorSystem/VRNEditorViewControllerRegistry.h"
#include "AppKit/Inspectors/VRNInspectorPane.h"
#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"
#include "PlugInInterface/VRNPlugInInterface/VRNPlugInProtocol.h"

#include "Foundation/Bundle.h"
#include "Foundation/TypeIdentifier.h"
#include "Foundation/UndoManager.h"
#include "Foundation/UserDefaults.h"
#include "Geometry/BezierPath.h"
#include "Interface/Application.h"
#include "Interface/ScrollView.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QCursor>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <string_view>

using namespace platform;

namespace {

// The geometry pane as the data source meets it: its identifier and its
// two scale boxes.
class GeometryPane : public VRNInspectorPaneController
{
    PLATFORM_OBJECT(GeometryPane, VRNInspectorPaneController)
public:
    QString paneIdentifier() const override { return QStringLiteral("DDVGeometryInspectorPane"); }
};

PLATFORM_DEFINE_CLASS(GeometryPane, [](Class &) {})

struct FrameWindow
{
    // Destroyed last, as the first member, after the view and the frame taken from it have been
    // released.
    std::unique_ptr<layoutviewtests::LayoutWindow> shown;
    std::shared_ptr<VRNSorvinaDocumentView> view;
    KPLFrameRepresentationPtr frame;
    std::shared_ptr<GeometryPane> pane = create<GeometryPane>();
    // The tests write into the two boxes directly, in place of a scale typed by the user.
    // openWithSelectedFrame registers them with the pane under the names the data source looks
    // for.
    std::shared_ptr<TextField> hScale = create<TextField>(Rect(0, 0, 50, 20));
    std::shared_ptr<TextField> vScale = create<TextField>(Rect(0, 0, 50, 20));

    VRNInspectorPaneDataSource *source() const
    {
        // A cast across to the interface; it gives null if the view does not implement it, and the
        // helpers below use the result unchecked.
        return dynamic_cast<VRNInspectorPaneDataSource *>(view.get());
    }
    // An invalid variant turns into 0 here, so a missing value looks like a real 0. Where the
    // difference matters the tests ask the source itself and check isValid().
    double value(const char *key) const { return source()->getValueForKey(key, *pane).toDouble(); }
    void set(const char *key, const QVariant &value) const
    {
        source()->setValueForKeyOfPane(value, key, *pane, nullptr);
        // Lets events caused by the edit run before the next value is read.
        testsupport::spinEventLoop(10);
    }
};

// A document of one page with a selected 100 x 50 frame on it.
std::unique_ptr<FrameWindow> openWithSelectedFrame()
{
    // Null is returned when the document does not open, its spread is not imposed or the new frame
    // gets no view.
    auto shown = std::make_unique<FrameWindow>();
    shown->shown = layoutviewtests::openDocument(1);
    if (!shown->shown || !shown->shown->imposed(1))
        return nullptr;
    shown->view = shown->shown->view();
    const auto document = shown->shown->document;

    const auto layout =
        std::static_pointer_cast<KPLPageLayoutManager>(document->model()->layoutPageManager());
    const auto layer = layout->pageContainerRepresentations()
                           .first()
                           ->pageContainer()
                           ->containerLayerRepresentationForLayerIndex(0);
    auto prefix = VRNTransformPrefix::prefix();
    prefix->translateTo(Point(200, 200));
    // The outline is centred on the origin and the prefix moves that centre to (200, 200), so the
    // frame covers 150 to 250 across and 175 to 225 down the other axis.
    shown->frame = KPLFrameRepresentation::unstyledFrameRepresentationOfShape(
        KPLVectorShape::shapeWithBezierPath(BezierPath::withRect(Rect(-50, -25, 100, 50))), prefix,
        document->model());
    shown->frame->setSelectable(true);
    layer->pageContainerLayer()->addSubRepresentation(shown->frame);
    // The frame's view is looked up next, so the window first gets time to build one for the newly
    // added representation.
    testsupport::spinEventLoop(20);
    const auto root = shown->view->documentView();
    const auto views = KPXAbstractView::viewsOfControlledRepresentation(*shown->frame, root.get());
    if (views.isEmpty())
        return nullptr;
    views.first()->setSelected(true);
    // The view was marked as selected directly, so the descriptor has to be told to gather the
    // selection again.
    shown->view->selectionDescriptor()->update();
    shown->pane->registerInspectorControls(
        {{QStringLiteral("DDVGeometryInspectorHScaleBox"), shown->hScale},
         {QStringLiteral("DDVGeometryInspectorVScaleBox"), shown->vScale}});
    // A scale of 1 leaves sizes as they are entered; the tests change it where they need another.
    shown->hScale->setDoubleValue(1);
    shown->vScale->setDoubleValue(1);
    return shown;
}

} // namespace

TEST(LayoutViewGeometry, ReadsAndEditsTheSelectedFrameAsOneUndoStepEach)
{
    // The steps build on one another: each edit starts from the state the last one left, and the
    // undos at the end take them back in reverse order.
    const auto shown = openWithSelectedFrame();
    ASSERT_TRUE(shown);
    auto *validator = dynamic_cast<VRNInspectorPaneValidations *>(shown->view.get());
    ASSERT_NE(validator, nullptr);
    EXPECT_TRUE(validator->validateInspectorPane(*shown->pane));
    EXPECT_NEAR(shown->value("width"), 100, 0.01);
    EXPECT_NEAR(shown->value("height"), 50, 0.01);
    EXPECT_NEAR(shown->value("angle"), 0, 0.01);
    // For this key the source answers with an invalid value, which value() would have shown as 0.
    EXPECT_FALSE(shown->source()->getValueForKey("referencePoint", *shown->pane).isValid());

    const auto undo = shown->shown->document->undoManager();
    // With a horizontal scale of 2 shown, a width of 100 is 50 unscaled.
    shown->hScale->setDoubleValue(2);
    shown->set("width", 100);
    EXPECT_NEAR(shown->value("width"), 50, 0.01);
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Change Width"));
    // A scale box showing 0 leaves the size alone.
    shown->vScale->setDoubleValue(0);
    shown->set("height", 80);
    EXPECT_NEAR(shown->value("height"), 50, 0.01);
    // The name is still that of the width edit, because the ignored height recorded no undo step.
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Change Width"));

    // 370 degrees from 0 turn by 10; shears stop at 89.
    shown->set("angle", 370);
    EXPECT_NEAR(shown->value("angle"), 10, 0.01);
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Rotate"));
    shown->set("shearAngle", 120);
    EXPECT_NEAR(shown->value("shearAngle"), 89, 0.01);

    // Each edit undoes on its own.
    undo->undo();
    // The undos take back the shear, the turn and the width, in that order. The ignored height
    // does not come between them, so the third undo already reaches the width.
    EXPECT_NEAR(shown->value("shearAngle"), 0, 0.01);
    undo->undo();
    EXPECT_NEAR(shown->value("angle"), 0, 0.01);
    undo->undo();
    // The horizontal box still shows 2, yet the width reads as 100: the scale is applied when a
    // size is set, not when it is read.
    EXPECT_NEAR(shown->value("width"), 100, 0.01);

    // Nothing selected: the geometry pane is disabled.
    for (const auto &frameView : KPXAbstractView::viewsOfControlledRepresentation(
             *shown->frame, shown->view->documentView().get()))
        frameView->setSelected(false);
    // As when selecting, the descriptor has to be updated after the views were changed directly.
    shown->view->selectionDescriptor()->update();
    EXPECT_FALSE(validator->validateInspectorPane(*shown->pane));

    // Then the position fields follow the pointer over the visible pages.
    QWidget *clip = shown->view->enclosingScrollView()->contentView()->widget();
    // The middle of the scroll view's visible part is where the page is expected, so both
    // coordinates must be available there.
    QCursor::setPos(clip->mapToGlobal(clip->rect().center()));
    testsupport::spinEventLoop(50);
    EXPECT_TRUE(shown->source()->getValueForKey("xPos", *shown->pane).isValid());
    EXPECT_TRUE(shown->source()->getValueForKey("yPos", *shown->pane).isValid());
    // The pointer has a position but no size, so the width stays without a value.
    EXPECT_FALSE(shown->source()->getValueForKey("width", *shown->pane).isValid());
    // 300 pixels beyond the corner in both directions is outside the visible part, and the
    // position disappears.
    QCursor::setPos(clip->mapToGlobal(clip->rect().bottomRight() + QPoint(300, 300)));
    testsupport::spinEventLoop(50);
    EXPECT_FALSE(shown->source()->getValueForKey("xPos", *shown->pane).isValid());
}

namespace {

// Where three points of the picture lie in its frame's own space.
QList<Point> pictureInFrame(const KPLFrameRepresentationPtr &frame)
{
    const auto picture = frame->contentRepresentation();
    const AffineTransform toPage = picture->toPageContainerTransform();
    // Going to the page container and back through the frame's inverse cancels the place and turn
    // of the frame. The points therefore stay the same as long as picture and frame move together,
    // and change when only one of them does.
    const AffineTransform fromFrame = frame->toPageContainerTransform().inverted();
    QList<Point> points;
    // Three points that are not on one line determine an affine map, so a shift, turn, scaling or
    // shear of the picture within its frame would show.
    for (const Point &p : {Point(0, 0), Point(40, 0), Point(0, 20)})
        points.append(fromFrame.transformPoint(toPage.transformPoint(p)));
    return points;
}

} // namespace

// With the content set to follow (the default of the program), a moved and
// turned picture frame takes its picture along, as a handle drag does.
TEST(LayoutViewGeometry, PaneEditsMoveAndTurnThePictureWithItsFrame)
{
    // Registered before the window is opened, so that it is in force for all edits below.
    UserDefaults::standardUserDefaults()->registerDefaults({{VRNSVGeometryTransformContent, true}});
    const auto shown = openWithSelectedFrame();
    ASSERT_TRUE(shown);
    const auto type = shown->shown->document->model()->contentTypeForKey(KPLImageContentType);
    ASSERT_TRUE(type);
    QImage swatch(80, 40, QImage::Format_RGB32);
    swatch.fill(QColor(30, 120, 200));
    QByteArray png;
    QBuffer buffer(&png);
    // The image writer needs a device open for writing; the encoded bytes end up in the array
    // behind the buffer.
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(swatch.save(&buffer, "PNG"));
    const auto content = KPLContent::contentOfContentType(type, png, TypePNG, {});
    ASSERT_TRUE(content);
    shown->frame->setContentRepresentation(
        KPLContentRepresentation::contentRepresentationOfContent(content, shown->frame.get()));
    testsupport::spinEventLoop(20);
    // Measured once, before the first edit. Each round compares with this and not with the round
    // before, so small errors that add up would be noticed too.
    const QList<Point> before = pictureInFrame(shown->frame);

    // The position fields send both coordinates together.
    struct Edit
    {
        const char *key;
        Point by;
    };
    // The edits add up: the turn is applied to a frame that was already moved twice. For the angle
    // only the first number counts, here 35 degrees.
    for (const Edit &edit :
         {Edit{"xPos", Point(30, 0)}, Edit{"yPos", Point(0, -12)}, Edit{"angle", Point(35, 0)}}) {
        const Point was = shown->frame->transformedBounds().center();
        // Compared as text through string_view; comparing the bare pointers would compare
        // addresses.
        const bool position = edit.key != std::string_view("angle");
        if (position)
            shown->set(edit.key,
                       QPointF(shown->value("xPos") + edit.by.x, shown->value("yPos") + edit.by.y));
        else
            shown->set(edit.key, edit.by.x);
        const Point now = shown->frame->transformedBounds().center();
        if (position) {
            // Sizes are compared without their signs, so the test does not depend on whether the
            // pane's axes run the same way as the page's. The zero in each pair also checks that
            // the other coordinate stayed put.
            EXPECT_NEAR(std::abs(now.x - was.x), std::abs(edit.by.x), 0.01) << edit.key;
            EXPECT_NEAR(std::abs(now.y - was.y), std::abs(edit.by.y), 0.01) << edit.key;
        } else {
            // The frame was not turned before, so the angle reads back as the value that was set.
            EXPECT_NEAR(shown->value(edit.key), edit.by.x, 0.01);
        }
        const QList<Point> after = pictureInFrame(shown->frame);
        for (qsizetype i = 0; i < before.size(); ++i) {
            EXPECT_NEAR(after[i].x, before[i].x, 1e-3) << edit.key;
            EXPECT_NEAR(after[i].y, before[i].y, 1e-3) << edit.key;
        }
    }
}

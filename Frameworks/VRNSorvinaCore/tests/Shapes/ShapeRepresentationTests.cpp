/*
 * Exercises shape representations without a document or a drawing context: their outline, content,
 * overprint colours, area operations, archiving, hit testing and undo. The tests build their
 * shapes from two helpers, one making a placed rectangle and one wrapping a string as content, so
 * each starts from fresh objects and shares no state. Edits go either straight to the shape,
 * through a beginEditing bracket whose flags are read before it ends, or through undoables
 * registered with an undo manager. Results are read back from the shape, from its outline, or from
 * the view and controller built on it.
 */
#include "ContentFixtures.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLGenericStyle/KPLGenericStyleUsageProtocol.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLShapeRepresentationController/KPLShapeRepresentationController.h"
#include "DocumentModel/KPLShapeRepresentationController/KPLShapeRepresentationView.h"
#include "DocumentModel/KPLShapeRepresentationControllerUndoables/KPLShapeRepresentationControllerUndoables.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Foundation/UndoManager.h"
#include "Runtime/Exception.h"

#include <gtest/gtest.h>

using namespace coretests;

namespace {

// The bounds are in the shape's own coordinates and the position is a separate transform. A square
// of {0, 0, 10, 10} placed at {5, 0} therefore keeps pathBounds starting at 0 while covering x
// from 5 to 15 outside.
KPLShapeRepresentationPtr square(const platform::Rect &bounds, const platform::Point &at = {})
{
    auto shape = platform::create<KPLShapeRepresentation>();
    shape->initWithBounds(bounds, nullptr, nullptr);
    shape->translateTo(at, KPLTransformMode::Carry);
    return shape;
}

KPLContentRepresentationPtr textRepresentation(const QString &text)
{
    return KPLContentRepresentation::contentRepresentationOfContent(stringContent(text));
}

// The covered area by sampling cell centres of a 0.25 pt grid: exact for
// outlines with corners on the grid, blind to orientation and sub-path order.
double coveredArea(const KPLVectorPath &path, const platform::Rect &within)
{
    // The grid starts at the corner of the given rectangle, so outline corners must lie a multiple
    // of 0.25 from it, and whatever lies outside the rectangle is not counted. A quarter is a
    // power of two, so the steps add up without rounding error and the tests can compare areas
    // closely.
    const double cell = 0.25;
    int inside = 0;
    for (double x = within.minX() + cell / 2; x < within.maxX(); x += cell)
        for (double y = within.minY() + cell / 2; y < within.maxY(); y += cell)
            if (path.containsPoint({x, y}))
                ++inside;
    // Each centre that is hit stands for 0.0625 square points: a 20 by 10 outline has 80 by 40
    // hits, and 3200 * 0.0625 gives 200.
    return inside * cell * cell;
}

} // namespace

TEST(ShapeRepresentations, OutlineStylesAndFlagsOutsideADocument)
{
    auto shape = square({0, 0, 40, 20});
    ASSERT_TRUE(shape->shape());
    EXPECT_TRUE(shape->isRectangular());
    EXPECT_EQ(shape->pathBounds(), platform::Rect(0, 0, 40, 20));
    // No document: no styles can be made, so neither flag stays.
    EXPECT_FALSE(shape->outlineVisiblyState());
    EXPECT_FALSE(shape->interiorVisiblyState());
    EXPECT_TRUE(shape->isEmpty());
    // Only vector shapes are outlines.
    EXPECT_THROW(shape->setData(stringContent(QStringLiteral("x"))), platform::Exception);
    EXPECT_THROW(shape->setShape(nullptr), platform::AssertionFailure);
    // An invalid outline is ignored.
    const auto outline = shape->shape();
    // A newly made vector shape has no path yet, which is what makes it invalid here. Unlike null,
    // which raises an assertion, it leaves the current outline object in place.
    shape->setShape(KPLVectorShape::shape());
    EXPECT_EQ(shape->shape(), outline);
}

TEST(ShapeRepresentations, ContentRepresentationEdits)
{
    auto shape = square({0, 0, 100, 50});
    auto first = textRepresentation(QStringLiteral("first"));
    shape->setContentRepresentation(first);
    EXPECT_EQ(shape->contentRepresentation(), first);
    // Setting the content also sets the link back from the content to its frame.
    EXPECT_EQ(first->shapeRepresentation(), shape);
    EXPECT_TRUE(shape->hasPipeableContent());
    EXPECT_TRUE(shape->hasContent());
    EXPECT_TRUE(shape->hasValidContent());
    EXPECT_FALSE(shape->isEmpty());

    // Within a bracket: the old one is remembered, abort puts it back.
    auto second = textRepresentation(QStringLiteral("second"));
    shape->beginEditing();
    shape->setContentRepresentation(first); // the same: nothing recorded
    // Opening a bracket sets no flag by itself, so zero here shows that setting the same object
    // again is not counted as an edit.
    EXPECT_EQ(shape->editFlagsForClass(KPLShapeRepresentation::staticClass()), 0u);
    shape->setContentRepresentation(second);
    EXPECT_EQ(shape->editFlagsForClass(KPLShapeRepresentation::staticClass()),
              quint64(KPLShapeRepresentationEditContent));
    EXPECT_EQ(shape->oldContentRepresentation(), first);
    shape->abortEditing();
    EXPECT_EQ(shape->contentRepresentation(), first);

    shape->setContentRepresentation(nullptr);
    EXPECT_EQ(shape->contentRepresentation(), nullptr);
    EXPECT_FALSE(shape->hasContent());

    // Two content representations are a structure error: none is answered.
    shape->addSubRepresentation(first);
    shape->addSubRepresentation(second);
    EXPECT_EQ(shape->contentRepresentation(), nullptr);
}

TEST(ShapeRepresentations, FramesWithContentNeverCollapse)
{
    auto shape = square({0, 0, 100, 50});
    shape->setContentRepresentation(textRepresentation(QStringLiteral("content")));
    // The requested size of 0 by 0 is raised to 1 by 1 because the frame holds content.
    shape->changePathBoundsSizeTo({0, 0}, {0, 0}, KPLTransformMode::Keep, 0);
    EXPECT_EQ(shape->pathBounds().size, platform::Size(1, 1));

    // Decoded with a zero size, it comes back 1 by 1.
    auto flat = square({0, 0, 100, 50});
    flat->setContentRepresentation(textRepresentation(QStringLiteral("flat")));
    // Writing the path straight into the outline goes round the size limit that
    // changePathBoundsSizeTo applies. A line from a point to itself gives bounds of zero width and
    // height, so the archive holds a flat frame.
    flat->shape()->setBezierPath([] {
        platform::BezierPath line;
        line.moveTo({0, 0});
        line.lineTo({0, 0});
        return line;
    }());
    const QByteArray data = platform::KeyedArchiver::archivedData(flat);
    platform::Error error;
    // The cast gives null both when decoding fails and when the root object is of another class,
    // so the one assertion below covers both. The listed classes span the whole tree: frame,
    // outline, content with its pipe and type, and transforms.
    auto decoded = std::dynamic_pointer_cast<KPLShapeRepresentation>(
        platform::KeyedUnarchiver::unarchivedObject(
            data,
            {&KPLShapeRepresentation::staticClass(), &KPLVectorShape::staticClass(),
             &KPLContentRepresentation::staticClass(), &KPLContentPipe::staticClass(),
             &KPLContent::staticClass(), &KPLContentType::staticClass(),
             &VRNTransformPrefix::staticClass(), &VRNAffineTransform::staticClass()},
            &error));
    ASSERT_TRUE(decoded) << error.localizedDescription().toStdString();
    EXPECT_EQ(decoded->pathBounds().size, platform::Size(1, 1));
    ASSERT_TRUE(decoded->contentRepresentation());
    EXPECT_EQ(TestStringContentTypeHandler::stringOfContent(
                  decoded->contentRepresentation()->content().get()),
              QStringLiteral("flat"));
}

TEST(ShapeRepresentations, OverprintColoursAreEdits)
{
    auto shape = square({0, 0, 10, 10});
    auto color = KPLColor::createColorWithNSColor(platform::Color::deviceRGB(1, 0, 1), nullptr);
    shape->beginEditing();
    shape->setLineOverprintColor(color);
    shape->setContentOverprintColor(nullptr); // none set: only the flag
    // Both bits are expected, although the content colour went from null to null. Overprint
    // setters record the edit without comparing values, unlike setContentRepresentation.
    EXPECT_EQ(shape->editFlagsForClass(KPLShapeRepresentation::staticClass()),
              quint64(KPLShapeRepresentationEditLineOverprint |
                      KPLShapeRepresentationEditContentOverprint));
    shape->endEditing();
    EXPECT_EQ(shape->lineOverprintColor(), color);
    // The colour is kept as a linked object under this key, and setting null removes the entry.
    EXPECT_EQ(shape->linkedObjectForKey(QStringLiteral("LineOPColor")), color);
    shape->setLineOverprintColor(nullptr);
    EXPECT_FALSE(shape->linkedObjectForKey(QStringLiteral("LineOPColor")));
}

TEST(ShapeRepresentations, AreaOperationsOverClustersOfOverlappingShapes)
{
    // A overlaps B, B overlaps C: one cluster; D stands apart.
    auto a = square({0, 0, 10, 10}, {0, 0});
    auto b = square({0, 0, 10, 10}, {5, 0});
    auto c = square({0, 0, 10, 10}, {10, 0});
    auto d = square({0, 0, 10, 10}, {100, 100});
    // A spans x from 0 to 10, B from 5 to 15 and C from 10 to 20. A and C only touch, so it is B
    // that joins them, and the union is 20 by 10, or 200.
    auto united = KPLShapeRepresentation::resultingShapeForShapeRepresentations(
        {a, b, c}, KPLAreaOperationAdd);
    ASSERT_TRUE(united);
    EXPECT_DOUBLE_EQ(coveredArea(*united, {-1, -1, 22, 12}), 200);
    EXPECT_EQ(united->bounds(), platform::Rect(0, 0, 20, 10));
    // Separate clusters are appended, in the first one's coordinates.
    auto two =
        KPLShapeRepresentation::resultingShapeForShapeRepresentations({a, d}, KPLAreaOperationAdd);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->bounds(), platform::Rect(0, 0, 110, 110));
    auto intersection = KPLShapeRepresentation::resultingShapeForShapeRepresentations(
        {a, b}, KPLAreaOperationIntersect);
    ASSERT_TRUE(intersection);
    // A and B share x from 5 to 10 over the full height of 10, hence 50.
    EXPECT_DOUBLE_EQ(coveredArea(*intersection, {-1, -1, 22, 12}), 50);
    EXPECT_FALSE(
        KPLShapeRepresentation::resultingShapeForShapeRepresentations({}, KPLAreaOperationAdd));
}

TEST(ShapeRepresentationViews, HitTestsAndEdgeSnapping)
{
    auto shape = square({0, 0, 100, 100});
    auto view = std::dynamic_pointer_cast<KPLShapeRepresentationView>(
        shape->createViewTreeForDocumentView(nullptr));
    ASSERT_TRUE(view);
    // The interior counts as hit even though the shape has no visible fill.
    EXPECT_TRUE(view->hitTestWithOptions({50, 50}, {}));
    EXPECT_FALSE(view->hitTestWithOptions({150, 50}, {}));
    const QVariantMap stroke{{KPLShapeRepresentationHitTestStroke, true}};
    EXPECT_FALSE(view->hitTestWithOptions({50, 50}, stroke));
    // Stroked 1 pt plus the padding wide: 3 by default.
    EXPECT_TRUE(view->hitTestWithOptions({1.75, 50}, stroke));
    QVariantMap narrow = stroke;
    narrow.insert(KPLShapeRepresentationHitTestStrokePadding, 1.5);
    EXPECT_FALSE(view->hitTestWithOptions({1.75, 50}, narrow));
    EXPECT_TRUE(view->hitTestWithOptions({1, 50}, narrow));
    shape->setIsProtected(true);
    // Protection makes the view miss at the same point that was hit above.
    EXPECT_FALSE(view->hitTestWithOptions({50, 50}, {}));

    struct Case
    {
        int edge;
        unsigned snapType;
        platform::Point in, out;
        unsigned snapped;
    };
    const platform::Rect bounds(0, 0, 100, 50);
    // Snap type 1 moves x and type 2 moves y, and the result is the type that snapped, or 0. Edge
    // 2 is the side at x = 100, so type 2 leaves the point alone and type 1 pulls 98 to 100. Edge
    // 3 pulls y from 47.5 to 50. In the last case x = 4 is further from 0 than the reach of 3.
    for (const Case &c : {Case{2, 2, {98, 10}, {98, 10}, 0}, Case{2, 1, {98, 10}, {100, 10}, 1},
                          Case{3, 2, {10, 47.5}, {10, 50}, 2}, Case{0, 1, {4, 10}, {4, 10}, 0}}) {
        // The point is changed in place, so each case works on a copy and compares it after the
        // call.
        platform::Point point = c.in;
        EXPECT_EQ(KPLShapeRepresentationView::snapPointToEdge(point, c.edge, bounds, c.snapType, 3),
                  c.snapped);
        EXPECT_EQ(point, c.out);
    }
}

TEST(ShapeRepresentationViews, ControllersFollowOutlineEdits)
{
    auto shape = square({0, 0, 100, 100});
    auto view = shape->createViewTreeForDocumentView(nullptr);
    ASSERT_TRUE(view);
    // The outline is changed directly, not through the shape, and the existing view must still
    // follow.
    shape->shape()->setBounds({0, 0, 60, 30});
    EXPECT_EQ(view->pathBounds(), platform::Rect(0, 0, 60, 30));
    // A new outline of other bounds, and the properties the inspectors read.
    auto outline = KPLVectorShape::shape();
    // The path has to be added before setShape, which ignores an outline without one.
    outline->appendPathWithRect({10, 10, 20, 20});
    shape->setShape(outline);
    EXPECT_EQ(view->pathBounds(), platform::Rect(10, 10, 20, 20));
    auto *controller = dynamic_cast<KPLShapeRepresentationController *>(view->controller());
    ASSERT_TRUE(controller);
    EXPECT_TRUE(controller->valueForKey(QStringLiteral("isRectangular")).toBool());
    EXPECT_TRUE(controller->allowOpenForContentEditing());
}

TEST(ShapeRepresentations, UndoableOverprintColoursAndGeometry)
{
    namespace Undoables = KPLShapeRepresentationControllerUndoables;
    auto undo = std::make_shared<platform::UndoManager>();
    // With grouping by event off, each registration needs an explicit group, and the group must be
    // closed before undo is called.
    undo->setGroupsByEvent(false);
    const int document = 0;
    auto shape = square({0, 0, 100, 50});
    auto content = textRepresentation(QStringLiteral("moved"));
    shape->setContentRepresentation(content);
    auto color = KPLColor::createColorWithNSColor(platform::Color::deviceRGB(0, 1, 1), nullptr);

    undo->beginUndoGrouping();
    Undoables::setFillOverprintColor(*undo, &document, shape, color);
    undo->endUndoGrouping();
    EXPECT_EQ(shape->fillOverprintColor(), color);
    undo->undo();
    EXPECT_EQ(shape->fillOverprintColor(), nullptr);
    undo->redo();
    EXPECT_EQ(shape->fillOverprintColor(), color);

    auto shapePrefix = VRNTransformPrefix::prefix();
    shapePrefix->translateTo({30, 40});
    auto contentPrefix = VRNTransformPrefix::prefix();
    contentPrefix->translateTo({5, 6});
    undo->beginUndoGrouping();
    // One call sets bounds and position of both the frame and its content, so the single undo
    // below takes all of it back together.
    Undoables::setGeometry(*undo, &document, shape, {0, 0, 200, 80}, shapePrefix, {0, 0, 70, 12},
                           contentPrefix);
    undo->endUndoGrouping();
    EXPECT_EQ(shape->pathBounds(), platform::Rect(0, 0, 200, 80));
    EXPECT_EQ(shape->currentPosition(), platform::Point(30, 40));
    EXPECT_EQ(content->currentPosition(), platform::Point(5, 6));
    EXPECT_EQ(content->pathBounds(), platform::Rect(0, 0, 70, 12));
    undo->undo();
    EXPECT_EQ(shape->pathBounds(), platform::Rect(0, 0, 100, 50));
    EXPECT_EQ(shape->currentPosition(), platform::Point(0, 0));
    EXPECT_EQ(content->currentPosition(), platform::Point(0, 0));
}

// Style managers find the users of a style through the object tree, so a
// shape representation must be reachable as one from the object it is.
TEST(ShapeRepresentations, StyleManagersFindThemAsStyleUsers)
{
    const auto shape = square({0, 0, 40, 20});
    platform::Object *object = shape.get();
    // The dynamic cast starts from the plain object pointer and succeeds only if the protocol is a
    // public, unambiguous base. The static cast gives the address of that same base part, so equal
    // pointers prove the right one was found.
    EXPECT_EQ(dynamic_cast<KPLGenericStyleUsageProtocol *>(object),
              static_cast<KPLGenericStyleUsageProtocol *>(shape.get()));
}

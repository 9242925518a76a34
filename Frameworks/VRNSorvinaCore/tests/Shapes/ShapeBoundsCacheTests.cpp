// The drawn extent of a shape representation is kept between calls: every
// input it is measured from (the outline's path and point transform, the
// line style and its stroke, the shadow, the flags that show them, the
// content) must bring a new figure the moment it changes, or a redraw leaves
// a stale strip of stroke on the screen.
#include "ContentFixtures.h"

#include "DocumentModel/KPLContent/KPLSteadyModelScope.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLGroupFrameTypeHandler/KPLGroupFrameTypeHandler.h"
#include "DocumentModel/KPLLineStyle/KPLLineStyle.h"
#include "DocumentModel/KPLShadow/KPLShadow.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLShapeRepresentationControllerUndoables/KPLShapeRepresentationControllerUndoables.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

#include "AppKit/Transformations/VRNAffineTransform/VRNAffineTransform.h"
#include "AppKitExtensions/BezierPathStroking.h"

#include "Foundation/UndoManager.h"

#include <gtest/gtest.h>

#include <functional>

using namespace coretests;

namespace {

std::shared_ptr<KPLLineStyle> strokeOfWidth(double width)
{
    auto line = KPLObject::createForDocument<KPLLineStyle>(nullptr);
    line->setLineWidth(width);
    return line;
}

// A square of 100 pt stroked 10 pt wide: the stroke reaches 5 pt out.
KPLShapeRepresentationPtr strokedSquare(const std::shared_ptr<KPLLineStyle> &line)
{
    auto shape = platform::create<KPLShapeRepresentation>();
    shape->initWithBounds({0, 0, 100, 100}, nullptr, nullptr);
    shape->setLineStyle(line);
    shape->changeRepresentationFlag(KPLRepresentationOutlineVisible, true);
    return shape;
}

// The extent measured the long way, as the stroke rasterizers see the outline.
platform::Rect measuredAfresh(KPLShapeRepresentation &shape)
{
    const platform::BezierPath path = shape.rasterizerTransformedPath();
    return shape.lineStyle()->boundsOversize(&shape, VRNAppKit::strokedPathBounds(path), false);
}

platform::Rect grown(const platform::Rect &rect, double by)
{
    return {rect.minX() - by, rect.minY() - by, rect.width() + 2 * by, rect.height() + 2 * by};
}

} // namespace

TEST(ShapeBoundsCache, FollowsThePathAndItsTransform)
{
    const auto shape = strokedSquare(strokeOfWidth(10));
    EXPECT_EQ(shape->boundsOversize(), grown({0, 0, 100, 100}, 5));
    EXPECT_EQ(shape->boundsOversize(), grown({0, 0, 100, 100}, 5)); // asked again: kept

    // Through the representation.
    shape->setPathBounds({0, 0, 200, 100}, KPLTransformMode::Keep);
    EXPECT_EQ(shape->boundsOversize(), grown({0, 0, 200, 100}, 5));

    // On the outline itself, behind the representation's back.
    const auto outline = shape->shape();
    outline->setPointTransform(VRNAffineTransform::transform());
    EXPECT_EQ(shape->boundsOversize(), grown({0, 0, 100, 100}, 5));
    outline->setBezierPath(platform::BezierPath::withRect({10, 10, 50, 50}));
    EXPECT_EQ(shape->boundsOversize(), grown({10, 10, 50, 50}, 5));
    auto doubled = VRNAffineTransform::transform();
    doubled->scaleBy(2);
    outline->setPointTransform(doubled);
    EXPECT_EQ(shape->boundsOversize(), grown({20, 20, 100, 100}, 5));

    // A point moved: the stroke's mitre at the new sharp corner reaches
    // further than half its width.
    const platform::Point corner[3] = {{-40, 40}};
    outline->setAssociatedPoints(corner, 0);
    EXPECT_EQ(shape->pathBounds(), platform::Rect(-40, 20, 160, 100));
    EXPECT_EQ(shape->boundsOversize(), measuredAfresh(*shape));
    EXPECT_LT(shape->boundsOversize().minX(), -45);

    // An edit given up brings the old path back, and its extent with it.
    const platform::Rect before = shape->boundsOversize();
    shape->beginEditing();
    shape->setPathBounds({0, 0, 300, 300}, KPLTransformMode::Keep);
    EXPECT_EQ(shape->boundsOversize(), measuredAfresh(*shape));
    EXPECT_GT(shape->boundsOversize().width(), 300);
    shape->abortEditing();
    EXPECT_EQ(shape->boundsOversize(), before);

    // A new outline object.
    shape->setShape(
        KPLVectorShape::shapeWithBezierPath(platform::BezierPath::withRect({0, 0, 40, 40})));
    EXPECT_EQ(shape->boundsOversize(), grown({0, 0, 40, 40}, 5));
}

TEST(ShapeBoundsCache, FollowsTheStrokeItsRasterizersAndTheFlags)
{
    const auto line = strokeOfWidth(10);
    const auto shape = strokedSquare(line);
    const platform::Rect square{0, 0, 100, 100};
    EXPECT_EQ(shape->boundsOversize(), grown(square, 5));

    // The style changed in place reaches the shapes that use it.
    line->setLineWidth(30);
    EXPECT_EQ(shape->boundsOversize(), grown(square, 15));

    // Another style; then the first changed again, which no longer counts.
    shape->setLineStyle(strokeOfWidth(4));
    EXPECT_EQ(shape->boundsOversize(), grown(square, 2));
    line->setLineWidth(50);
    EXPECT_EQ(shape->boundsOversize(), grown(square, 2));

    // A style freed and another made in its place.
    for (int i = 0; i < 4; ++i) {
        shape->setLineStyle(strokeOfWidth(8 + 2 * i));
        EXPECT_EQ(shape->boundsOversize(), grown(square, 4 + i)) << i;
    }

    // The stroke rasterizers taken out of the style: only the hairline of
    // the outline itself is left (its own width of 1).
    shape->lineStyle()->setLineStrokeStyle(nullptr);
    EXPECT_EQ(shape->boundsOversize(), grown(square, 0.5));
    // The outline's own width, changed on the outline in place.
    shape->shape()->setLineWidth(9);
    EXPECT_EQ(shape->boundsOversize(), grown(square, 4.5));
    shape->shape()->setLineWidth(1);
    EXPECT_EQ(shape->boundsOversize(), grown(square, 0.5));

    // The outline hidden and shown again.
    shape->setLineStyle(line);
    EXPECT_EQ(shape->boundsOversize(), grown(square, 25));
    shape->changeRepresentationFlag(KPLRepresentationOutlineVisible, false);
    EXPECT_EQ(shape->boundsOversize(), grown(square, 0.5));
    shape->changeRepresentationFlag(KPLRepresentationOutlineVisible, true);
    EXPECT_EQ(shape->boundsOversize(), grown(square, 25));

    // No style at all: the outline's own bounds.
    shape->unlinkObjectForKey(KPLShapeRepresentationLinkLineStyle);
    EXPECT_EQ(shape->boundsOversize(), square);
}

TEST(ShapeBoundsCache, FollowsTheShadowAndTheContent)
{
    const auto shape = strokedSquare(strokeOfWidth(2));
    const platform::Rect stroked = grown({0, 0, 100, 100}, 1);
    EXPECT_EQ(shape->boundsOversize(), stroked);

    auto shadow = KPLObject::createForDocument<KPLShadow>(nullptr);
    shadow->setBlurRadius(0);
    shadow->setShadowOffset({30, 0});
    shape->setShadowStyle(shadow);
    shape->changeRepresentationFlag(KPLRepresentationShadowVisible, true);
    ASSERT_TRUE(shape->shadowVisiblyState());
    const platform::Rect shadowed = shape->boundsOversize();
    EXPECT_GE(shadowed.maxX(), stroked.maxX() + 29);

    shadow->setShadowOffset({60, 0});
    EXPECT_GE(shape->boundsOversize().maxX(), stroked.maxX() + 59);
    shape->changeRepresentationFlag(KPLRepresentationShadowVisible, false);
    EXPECT_EQ(shape->boundsOversize(), stroked);

    // A content that reaches out of an outline that does not clip it.
    auto content = KPLContentRepresentation::contentRepresentationOfContent(stringContent("x"));
    content->setPathBounds({0, 0, 300, 20}, KPLTransformMode::Keep);
    shape->setContentRepresentation(content);
    shape->changeRepresentationFlag(KPLRepresentationOutlineIsClippingPath, false);
    EXPECT_GE(shape->boundsOversize().maxX(), 300);
    content->setPathBounds({0, 0, 400, 20}, KPLTransformMode::Keep);
    EXPECT_GE(shape->boundsOversize().maxX(), 400);
    shape->changeRepresentationFlag(KPLRepresentationOutlineIsClippingPath, true);
    EXPECT_EQ(shape->boundsOversize(), stroked);
}

TEST(ShapeBoundsCache, FollowsUndoAndRedo)
{
    namespace Undoables = KPLShapeRepresentationControllerUndoables;
    auto undo = std::make_shared<platform::UndoManager>();
    undo->setGroupsByEvent(false);
    const int document = 0;
    const auto shape = strokedSquare(strokeOfWidth(10));
    const platform::Rect before = shape->boundsOversize();

    undo->beginUndoGrouping();
    Undoables::setGeometry(*undo, &document, shape, {0, 0, 200, 80}, shape->transformPrefix(), {},
                           nullptr);
    undo->endUndoGrouping();
    EXPECT_EQ(shape->boundsOversize(), grown({0, 0, 200, 80}, 5));
    undo->undo();
    EXPECT_EQ(shape->boundsOversize(), before);
    undo->redo();
    EXPECT_EQ(shape->boundsOversize(), grown({0, 0, 200, 80}, 5));
}

// A layer's extent (the union of its shapes' extents) is kept while the model
// is read in a steady scope, for the views of every page that ask for it. A
// scope never outlives an edit: after every kind of edit, the extent a new
// scope gives is the one measured outside any scope, and it moved.
TEST(ShapeBoundsCache, LayerExtentInASteadyScopeFollowsEveryEdit)
{
    namespace Undoables = KPLShapeRepresentationControllerUndoables;
    auto undo = std::make_shared<platform::UndoManager>();
    undo->setGroupsByEvent(false);
    const int document = 0;
    const auto line = strokeOfWidth(2);
    const auto layer = KPLContent::contentWithBounds({0, 0, 1000, 1000});
    const auto layerRepresentation =
        KPLContentRepresentation::contentRepresentationOfContent(layer);
    const auto a = strokedSquare(line);
    const auto b = strokedSquare(line);
    b->translateTo({300, 100}, KPLTransformMode::Carry);
    const auto grouped = strokedSquare(line);
    grouped->translateTo({600, 50}, KPLTransformMode::Carry);
    const auto alsoGrouped = strokedSquare(line);
    alsoGrouped->translateTo({650, 80}, KPLTransformMode::Carry);
    for (const auto &shape : {a, b, grouped, alsoGrouped})
        layer->addSubRepresentation(shape);
    // The last two in a group: a layer with a nested content.
    const auto group = layer->groupShapeRepresentations(
        {grouped, alsoGrouped},
        std::static_pointer_cast<KPLContentType>(
            KPLObjectTypeHandler::createType(KPLGroupFrameTypeHandler::staticClass())),
        KPLShapeRepresentation::staticClass(), 0, nullptr);
    ASSERT_TRUE(group);
    group->changeRepresentationFlag(KPLRepresentationOutlineIsClippingPath, false);

    const auto inScope = [&] {
        const KPLSteadyModelScope steady;
        const platform::Rect first = layer->unionOfSubRepresentationsBoundsOversize();
        EXPECT_EQ(layerRepresentation->boundsOversize().united(first),
                  layerRepresentation->boundsOversize());
        EXPECT_EQ(layer->unionOfSubRepresentationsBoundsOversize(), first); // kept
        return first;
    };
    const auto outsideAnyScope = [&] {
        EXPECT_FALSE(KPLSteadyModelScope::isActive());
        platform::Rect result;
        for (const auto &sub : layer->subRepresentations())
            result = result.isEmpty() ? sub->transformedBoundsOversize()
                                      : result.united(sub->transformedBoundsOversize());
        return result;
    };

    const struct
    {
        const char *edit;
        std::function<void()> apply;
    } edits[] = {
        {"moved",
         [&] {
             b->translateTo({700, 400}, KPLTransformMode::Carry);
         }},
        {"resized",
         [&] {
             a->setPathBounds({0, 0, 40, 900}, KPLTransformMode::Keep);
         }},
        {"inserted",
         [&] {
             const auto far = strokedSquare(line);
             far->translateTo({-500, -500}, KPLTransformMode::Carry);
             layer->addSubRepresentation(far);
         }},
        {"removed",
         [&] {
             layer->removeSubRepresentationIdenticalTo(layer->subRepresentations().last().get());
         }},
        {"stroke widened", [&] { line->setLineWidth(40); }},
        {"nested shape moved",
         [&] {
             group->contentRepresentation()->content()->subRepresentations().first()->translateTo(
                 {2000, 0}, KPLTransformMode::Carry);
         }},
        {"changed with undo",
         [&] {
             undo->beginUndoGrouping();
             Undoables::setGeometry(*undo, &document, b, {0, 0, 6000, 30}, b->transformPrefix(), {},
                                    nullptr);
             undo->endUndoGrouping();
         }},
        {"undone", [&] { undo->undo(); }},
        {"redone", [&] { undo->redo(); }},
    };
    for (const auto &edit : edits) {
        const platform::Rect before = inScope();
        edit.apply();
        const platform::Rect after = inScope();
        EXPECT_EQ(after, outsideAnyScope()) << edit.edit;
        EXPECT_NE(after, before) << edit.edit;
    }
}

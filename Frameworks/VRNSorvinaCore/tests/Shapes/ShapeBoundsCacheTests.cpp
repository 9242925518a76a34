// The drawn extent of a shape representation is kept between calls: every
// input it is measured from (the outline's path and point transform, the
// line style and its stroke, the shadow, the flags that show them, the
// content) must bring a new figure the moment it changes, or a redraw leaves
// a stale strip of stroke on the screen.
#include "ContentFixtures.h"

#include "DocumentModel/KPLContent/KPLSteadyModelScope.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLGroupFrameTypeHandler/KPLGroupFrameTypeHandler.h"
#include "DocumentModel/KPLLineStrokeStyle/KPLLineStrokeStyle.h"
#include "DocumentModel/KPLLineStyle/KPLLineStyle.h"
#include "DocumentModel/KPLShadow/KPLShadow.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLShapeRepresentationControllerUndoables/KPLShapeRepresentationControllerUndoables.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModel/KPLView/KPLDrawingOnlyViewScope.h"
#include "DocumentModel/Rasterisation/KPLRasterizerGroup.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLAbstractStrokeRasterizer.h"

#include "AppKit/Transformations/VRNAffineTransform/VRNAffineTransform.h"
#include "AppKitExtensions/BezierPathStroking.h"

#include "Foundation/UndoManager.h"
#include "Runtime/CachedCast.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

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

// The lock an object takes for itself (one of a pool shared by address).
struct ObjectLockOf : KPLObject
{
    static std::recursive_mutex &of(const KPLObject &object)
    {
        return (object.*&ObjectLockOf::objectLock)();
    }
};

// The first stroke rasterizer of the line style's stroke.
std::shared_ptr<KPLAbstractStrokeRasterizer> strokeRasterizerOf(const KPLLineStyle &line)
{
    const auto stroke = platform::cachedPointerCast<KPLLineStrokeStyle>(line.lineStrokeStyle());
    if (!stroke || !stroke->rasterizerGroup())
        return nullptr;
    for (const KPLObjectPtr &object : stroke->rasterizerGroup()->objects())
        if (auto rasterizer = platform::cachedPointerCast<KPLAbstractStrokeRasterizer>(object))
            return rasterizer;
    return nullptr;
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

// A shape is measured on drawing threads while the main thread works on the
// model. Objects share their locks in a small pool, so a thread that holds
// one object's lock while it waits for another's can deadlock with any
// thread doing the reverse on other objects that share those two locks.
// Here this thread holds the lock the measuring thread needs next; the lock
// the measuring thread took before must be free meanwhile (asked for a
// bounded while, then given up: without the fix the test fails, not hangs).
TEST(ShapeBoundsCache, MeasuredOnAnotherThreadWaitsHoldingNoLockOfItsOwn)
{
    struct Case
    {
        const char *name;
        // What this thread holds, what the measuring thread must leave free.
        std::function<const KPLObject &(KPLShapeRepresentation &, KPLLineStyle &,
                                        KPLAbstractStrokeRasterizer &)>
            held, free;
        std::function<platform::Rect(KPLShapeRepresentation &, KPLLineStyle &,
                                     KPLAbstractStrokeRasterizer &)>
            measure;
    };
    const platform::Rect square{0, 0, 100, 100};
    const Case cases[] = {
        {"the shape, then its line style",
         [](auto &, auto &line, auto &) -> const KPLObject & { return line; },
         [](auto &shape, auto &, auto &) -> const KPLObject & { return shape; },
         [](auto &shape, auto &, auto &) { return shape.boundsOversize(); }},
        {"the stroke, then its shadow style",
         [](auto &, auto &, auto &stroke) -> const KPLObject & {
             return *platform::cachedCast<KPLObject>(stroke.shadow().get());
         },
         [](auto &, auto &, auto &stroke) -> const KPLObject & { return stroke; },
         [&square](auto &shape, auto &, auto &stroke) {
             return stroke.boundsOversize(&shape, square, false);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Objects whose two locks are not the same one of the pool.
        std::shared_ptr<KPLLineStyle> line;
        KPLShapeRepresentationPtr shape;
        std::shared_ptr<KPLAbstractStrokeRasterizer> stroke;
        std::recursive_mutex *held = nullptr, *free = nullptr;
        std::vector<platform::ObjectPtr> kept; // so that new ones take new places
        for (int attempt = 0; attempt < 32 && held == free; ++attempt) {
            line = strokeOfWidth(10);
            shape = strokedSquare(line);
            stroke = strokeRasterizerOf(*line);
            ASSERT_NE(stroke, nullptr);
            // A shadow with no fill style: it adds no space.
            stroke->setShadow(KPLObject::createForDocument<KPLShadow>(nullptr));
            held = &ObjectLockOf::of(c.held(*shape, *line, *stroke));
            free = &ObjectLockOf::of(c.free(*shape, *line, *stroke));
            kept.push_back(line);
            kept.push_back(shape);
        }
        ASSERT_NE(held, free);

        std::unique_lock holding(*held);
        std::atomic<bool> started{false}, measured{false};
        platform::Rect result;
        std::thread measuring([&] {
            started = true;
            result = c.measure(*shape, *line, *stroke);
            measured = true;
        });
        while (!started)
            std::this_thread::yield();
        // Time for the measuring thread to come to the lock held here.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        bool tookFree = false;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!tookFree && std::chrono::steady_clock::now() < giveUp) {
            if (free->try_lock()) {
                free->unlock();
                tookFree = true;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        // The measure waits for the lock held here, whatever else it holds.
        EXPECT_FALSE(measured);
        holding.unlock();
        measuring.join();
        EXPECT_TRUE(tookFree);
        // The figure of measuring here.
        EXPECT_EQ(result, c.measure(*shape, *line, *stroke));
    }
}

// Views made only to be drawn, of a model read in a steady scope, ask a
// content representation (a table adds up its rows) for its bounds once per
// outermost drawing-only scope. Kept bounds never hide an edit: the
// representation's and its content's own changes are seen at once, and any
// edit made between scopes by the next scope; with only one of the two scopes
// nothing is kept.
TEST(ShapeBoundsCache, ContentBoundsKeptForDrawingOnlyViewsFollowEdits)
{
    const auto content = KPLContent::contentWithBounds({0, 0, 100, 50});
    const auto representation = KPLContentRepresentation::contentRepresentationOfContent(content);
    const struct
    {
        const char *scopes;
        bool steady, drawingOnly;
    } cases[] = {
        {"none", false, false},
        {"steady only", true, false},
        {"drawing-only only", false, true},
        {"both", true, true},
    };
    double width = 100;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scopes);
        for (int round = 0; round < 2; ++round) {
            std::optional<KPLSteadyModelScope> steady;
            std::optional<KPLDrawingOnlyViewScope> drawingOnly;
            if (c.steady)
                steady.emplace();
            if (c.drawingOnly)
                drawingOnly.emplace();
            EXPECT_EQ(representation->bounds(), content->bounds());
            EXPECT_EQ(representation->bounds().size.width, width); // asked again
            width += 10;
            representation->setBounds({0, 0, width, 50}, KPLTransformMode::Keep);
            EXPECT_EQ(representation->bounds().size.width, width);
            width += 10;
            content->setBounds({0, 0, width, 50});
            EXPECT_EQ(representation->bounds().size.width, width);
            drawingOnly.reset();
            steady.reset();
            // Between scopes.
            width += 10;
            content->setBounds({0, 0, width, 50});
            EXPECT_EQ(representation->bounds().size.width, width);
        }
    }
}

// Each outermost drawing-only scope of any thread has a number of its own,
// which nested scopes share; outside every scope it is 0.
TEST(ShapeBoundsCache, DrawingOnlyScopesAreNumberedByOutermostScope)
{
    EXPECT_EQ(KPLDrawingOnlyViewScope::epoch(), 0u);
    quint64 first = 0;
    {
        const KPLDrawingOnlyViewScope outer;
        first = KPLDrawingOnlyViewScope::epoch();
        EXPECT_NE(first, 0u);
        {
            const KPLDrawingOnlyViewScope inner;
            EXPECT_EQ(KPLDrawingOnlyViewScope::epoch(), first);
        }
        EXPECT_EQ(KPLDrawingOnlyViewScope::epoch(), first);
        quint64 onAnotherThread = 0;
        std::thread([&] {
            EXPECT_EQ(KPLDrawingOnlyViewScope::epoch(), 0u);
            const KPLDrawingOnlyViewScope there;
            onAnotherThread = KPLDrawingOnlyViewScope::epoch();
        }).join();
        EXPECT_NE(onAnotherThread, 0u);
        EXPECT_NE(onAnotherThread, first);
    }
    EXPECT_EQ(KPLDrawingOnlyViewScope::epoch(), 0u);
    const KPLDrawingOnlyViewScope next;
    EXPECT_NE(KPLDrawingOnlyViewScope::epoch(), 0u);
    EXPECT_NE(KPLDrawingOnlyViewScope::epoch(), first);
}

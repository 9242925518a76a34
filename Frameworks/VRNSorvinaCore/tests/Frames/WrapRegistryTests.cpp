// The text-wrap registry of a spread: which text frames are laid out again
// when frames move, resize or change their wrap, and when.

#include "FrameTestSupport.h"

#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLVectorPath/KPLVectorPath.h"

#include "Foundation/RunLoop.h"

#include <gtest/gtest.h>

using namespace frametests;

namespace {

// A scene whose pending layouts have run and whose record is empty.
void settle(FrameScene &scene)
{
    FrameScene::turn();
    scene.stringHandler()->flowUpdates.clear();
}

} // namespace

// The registry looks its two frame registries up once: a link set, let go,
// put back or replaced is answered as it stands.
TEST(WrapRegistry, TheFrameRegistriesFollowTheirLinks)
{
    FrameScene scene;
    const KPLContentFlowRegistryPtr registry = scene.registry();
    const KPLFrameRegistryPtr around = registry->framesToFlowAround();
    const KPLFrameRegistryPtr flowable = registry->framesWithFlowableContent();
    ASSERT_TRUE(around && flowable);
    EXPECT_NE(around, flowable);

    const KPLFrameRegistryPtr other = KPLFrameRegistry::registry();
    registry->overlinkObjectForKey(KPLContentFlowRegistryLinkFlowAround, other);
    EXPECT_EQ(registry->framesToFlowAround(), other);
    EXPECT_EQ(registry->framesWithFlowableContent(), flowable);
    registry->unlinkObjectForKey(KPLContentFlowRegistryLinkFlow);
    EXPECT_EQ(registry->framesWithFlowableContent(), nullptr);
    EXPECT_EQ(registry->framesToFlowAround(), other);
    registry->linkObject(flowable, KPLContentFlowRegistryLinkFlow);
    EXPECT_EQ(registry->framesWithFlowableContent(), flowable);
    registry->overlinkObjectForKey(KPLContentFlowRegistryLinkFlowAround, around);
    EXPECT_EQ(registry->framesToFlowAround(), around);

    // Something else under the key is no frame registry.
    registry->overlinkObjectForKey(KPLContentFlowRegistryLinkFlow, platform::create<KPLList>());
    EXPECT_EQ(registry->framesWithFlowableContent(), nullptr);
    registry->overlinkObjectForKey(KPLContentFlowRegistryLinkFlow, flowable);
    EXPECT_EQ(registry->framesWithFlowableContent(), flowable);
}

TEST(WrapRegistry, MovingATextFrameThroughEmptySpaceLaysNothingOutButResizingDoes)
{
    FrameScene scene;
    const auto text = scene.textFrame({0, 0, 100, 100});
    scene.wrapFrame({-400, 0, 50, 50});
    settle(scene);

    text->translateRelativeBy({40, 10}, KPLTransformMode::Carry);
    EXPECT_FALSE(scene.registry()->isFlowableContentFrameRepresentationInvalid(text.get()));
    FrameScene::turn();
    EXPECT_EQ(scene.layoutsOf(text.get()), 0);

    text->setPathBounds({-60, -50, 120, 100}, KPLTransformMode::Carry);
    EXPECT_TRUE(scene.registry()->isFlowableContentFrameRepresentationInvalid(text.get()));
    FrameScene::turn();
    EXPECT_EQ(scene.layoutsOf(text.get()), 1);
    EXPECT_FALSE(scene.registry()->isFlowableContentFrameRepresentationInvalid(text.get()));

    // Moving onto a frame it flows around lays it out, with that frame.
    text->translateRelativeBy({-400, 0}, KPLTransformMode::Carry);
    FrameScene::turn();
    ASSERT_EQ(scene.layoutsOf(text.get()), 2);
    EXPECT_EQ(scene.stringHandler()->flowUpdates.last().flowAround.size(), 1);
}

TEST(WrapRegistry, AFrameMovedOverTextMarksItOnceAndLaysItOutOnce)
{
    FrameScene scene;
    const auto text = scene.textFrame({0, 0, 200, 200});
    const auto other = scene.textFrame({500, 0, 100, 100});
    const auto picture = scene.wrapFrame({-300, 0, 40, 40});
    settle(scene);

    // Several steps of one drag before the run loop turns.
    for (int step = 0; step < 5; ++step)
        picture->translateRelativeBy({60, 0}, KPLTransformMode::Carry);
    EXPECT_TRUE(scene.registry()->isFlowableContentFrameRepresentationInvalid(text.get()));
    // Its own change (direct) and the picture's (indirect) in one turn: one
    // layout.
    text->setPathBounds({-110, -100, 220, 200}, KPLTransformMode::Carry);
    FrameScene::turn();
    EXPECT_EQ(scene.layoutsOf(text.get()), 1);
    EXPECT_EQ(scene.layoutsOf(other.get()), 0);
    const auto &update = scene.stringHandler()->flowUpdates.last();
    EXPECT_EQ(update.flowAround, (QList<const void *>{picture.get()}));
    EXPECT_TRUE(update.changed.contains(picture.get()));
}

TEST(WrapRegistry, SwitchingWrapOffLaysOutTheTextWithoutTheFrame)
{
    FrameScene scene;
    const auto text = scene.textFrame({0, 0, 200, 200});
    const auto picture = scene.wrapFrame({0, 0, 40, 40});
    settle(scene);

    picture->setContentFlowMode(KPLContentFlowNone);
    FrameScene::turn();
    ASSERT_EQ(scene.layoutsOf(text.get()), 1);
    const auto &update = scene.stringHandler()->flowUpdates.last();
    EXPECT_TRUE(update.flowAround.isEmpty());
    EXPECT_EQ(update.changed, (QList<const void *>{picture.get()}));

    // Text set not to flow around receives no frames to avoid.
    picture->setContentFlowMode(KPLContentFlowRectangular);
    scene.stringHandler()->notFlowingAround.insert(text.get());
    FrameScene::turn();
    EXPECT_TRUE(scene.stringHandler()->flowUpdates.last().flowAround.isEmpty());
    scene.stringHandler()->notFlowingAround.clear();
}

TEST(WrapRegistry, NothingIsLaidOutWhileTheRunLoopTracks)
{
    FrameScene scene;
    const auto text = scene.textFrame({0, 0, 200, 200});
    const auto picture = scene.wrapFrame({300, 0, 40, 40});
    settle(scene);
    {
        platform::RunLoop::ModeScope tracking(platform::EventTrackingRunLoopMode);
        picture->translateRelativeBy({-300, 0}, KPLTransformMode::Carry);
        FrameScene::turn();
        EXPECT_EQ(scene.layoutsOf(text.get()), 0);
        EXPECT_TRUE(scene.registry()->needsContentFlowUpdate());
    }
    FrameScene::turn();
    EXPECT_EQ(scene.layoutsOf(text.get()), 1);
    EXPECT_FALSE(scene.registry()->needsContentFlowUpdate());
}

TEST(WrapRegistry, ReshapedWrapPathsMarkTheTextAtTheOldAndNewPlace)
{
    FrameScene scene;
    const auto near = scene.textFrame({0, 0, 100, 100});
    const auto far = scene.textFrame({400, 0, 100, 100});
    const auto picture = scene.wrapFrame({0, 0, 20, 20});
    settle(scene);

    // A wrap path that reaches from the picture over the far text frame.
    auto path = KPLVectorPath::vectorPathWithRect({-10, -10, 420, 20});
    picture->setContentFlowPath(path);
    FrameScene::turn();
    EXPECT_EQ(scene.layoutsOf(near.get()), 1);
    EXPECT_EQ(scene.layoutsOf(far.get()), 1);
}

TEST(WrapRegistry, TouchingRectanglesDoNotMeet)
{
    FrameScene scene;
    const auto registry = scene.registry();
    const auto picture = scene.wrapFrame({0, 0, 50, 50});
    struct Case
    {
        platform::Rect rect;
        bool meets;
    };
    const auto wrap = KPLContentFlowRegistry::wrapRectOfFrame(*picture);
    for (const Case &c : QList<Case>{{{wrap.maxX(), wrap.minY(), 10, 10}, false},
                                     {{wrap.minX(), wrap.maxY(), 10, 10}, false},
                                     {{wrap.maxX() - 1, wrap.minY(), 10, 10}, true},
                                     {{wrap.minX() + 5, wrap.minY() + 5, 0, 0}, false}})
        EXPECT_EQ(registry->framesToFlowAround()
                      ->registeredFrameRepresentationsIntersectingRect(c.rect)
                      .size(),
                  c.meets ? 1 : 0)
            << platform::stringFromRect(c.rect).toStdString();
}

TEST(WrapRegistry, MarksRaisedDuringAnUpdateAreKeptForTheNext)
{
    FrameScene scene;
    const auto text = scene.textFrame({0, 0, 200, 200});
    const auto second = scene.textFrame({500, 0, 100, 100});
    settle(scene);
    const auto registry = scene.registry();
    auto *handler = scene.stringHandler();
    // Laying out the first frame marks the second, as text pushed on into
    // the next frame of a chain would.
    handler->afterFlowUpdate = [&](KPLShapeRepresentation *shape) {
        if (shape == text.get())
            registry->setNeedsUpdateOfFrameRepresentationWithFlowableContent(second, false);
    };
    registry->setNeedsUpdateOfFrameRepresentationWithFlowableContent(text, false);
    FrameScene::turn();
    handler->afterFlowUpdate = nullptr;
    EXPECT_EQ(scene.layoutsOf(text.get()), 1);
    // The mark survived the pass and got its own update.
    FrameScene::turn();
    EXPECT_EQ(scene.layoutsOf(second.get()), 1);
    EXPECT_FALSE(registry->needsContentFlowUpdate());
}

TEST(WrapRegistry, AFrameSwitchedInOrOutOfTheWrapWhileMovingMarksTheTextItStoodIn)
{
    // One edit that moves a frame and switches its wrap, in either order:
    // the text is laid out again where the frame wrapped it, before the edit
    // or after it.
    struct Case
    {
        const char *name;
        bool wrapsBefore;
        bool moveFirst;
        platform::Point from;
        qsizetype layouts;
    };
    const QList<Case> cases{
        {"switched off, then moved out of the text", true, false, {0, 0}, 1},
        {"moved out of the text, then switched off", true, true, {0, 0}, 1},
        {"moved into the text, then switched on", false, true, {-400, 0}, 1},
        {"switched on, then moved into the text", false, false, {-400, 0}, 1},
    };
    for (const Case &c : cases) {
        FrameScene scene;
        const auto text = scene.textFrame({0, 0, 200, 200});
        const platform::Rect rect{c.from.x, c.from.y, 40, 40};
        const auto picture = c.wrapsBefore ? scene.wrapFrame(rect) : scene.frame(rect);
        if (!c.wrapsBefore)
            scene.layer->addSubRepresentation(picture);
        settle(scene);
        const platform::Point delta{c.from.x == 0 ? -400.0 : 400.0, 0};
        const auto move = [&] { picture->translateRelativeBy(delta, KPLTransformMode::Carry); };
        const auto toggle = [&] {
            picture->setContentFlowMode(c.wrapsBefore ? KPLContentFlowNone
                                                      : KPLContentFlowRectangular);
        };
        picture->beginEditing();
        if (c.moveFirst) {
            move();
            toggle();
        } else {
            toggle();
            move();
        }
        picture->endEditing();
        FrameScene::turn();
        EXPECT_EQ(scene.layoutsOf(text.get()), c.layouts) << c.name;
    }
}

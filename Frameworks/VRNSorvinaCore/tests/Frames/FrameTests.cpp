// Frames: text-wrap settings and the paths built from them, frame styles,
// archiving and copying, and how a frame joins its spread's registry.

#include "FrameTestSupport.h"
#include "TestSupport.h"

#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLFrameStyle/KPLFrameStyle.h"
#include "DocumentModel/KPLLineStyle/KPLLineStyle.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"

#include "Categories/ObjectCopying.h"

#include "Runtime/Exception.h"

#include "Foundation/PropertyList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace frametests;

namespace {

// A frame of bounds (0, 0, 100, 50) with a visible line of width 2.
KPLFrameRepresentationPtr strokedFrame(const FrameScene &scene)
{
    // Made without a prefix from an uncentred path, so expected bounds start from (0, 0) here, not
    // from minus half the size as with the frames of FrameScene.
    auto frame = KPLFrameRepresentation::graphicsFrameRepresentationOfShape(
        KPLVectorShape::shapeWithBezierPath(platform::BezierPath::withRect({0, 0, 100, 50})),
        nullptr, scene.model);
    frame->setOutlineVisiblyState(true);
    // The frame may come without a line style, and the width below needs one to be set on.
    if (!frame->lineStyle())
        frame->createStylesIfNeeded();
    frame->lineStyle()->setLineWidth(2);
    return frame;
}

// A missing path gives an empty rectangle, so a comparison with real bounds fails as an ordinary
// expectation instead of dereferencing null.
platform::Rect flowPathBounds(const KPLFrameRepresentation &frame)
{
    const auto path = frame.contentFlowPath();
    return path ? path->bounds() : platform::Rect{};
}

// The edges come out of floating-point sums, so each of the four numbers may differ by just under
// 1e-9.
bool sameRect(const platform::Rect &a, const platform::Rect &b)
{
    return std::abs(a.origin.x - b.origin.x) < 1e-9 && std::abs(a.origin.y - b.origin.y) < 1e-9 &&
           std::abs(a.size.width - b.size.width) < 1e-9 &&
           std::abs(a.size.height - b.size.height) < 1e-9;
}

} // namespace

// Covers the state that the other tests start from: mode none, zero distances, no paths and no
// linked frame style.
TEST(Frames, ANewUnstyledFrameWrapsNothing)
{
    FrameScene scene;
    const auto frame = scene.frame({0, 0, 80, 40});
    EXPECT_EQ(frame->contentFlowMode(), KPLContentFlowNone);
    EXPECT_FALSE(frame->isFlowAroundActive());
    EXPECT_EQ(frame->contentFlowDistances(), platform::Rect{});
    EXPECT_EQ(frame->contentInflowDistances(), platform::Rect{});
    // The value 6 includes the flag for maintaining the inflow path: clearing that flag leaves 2
    // in the archive test, and adding the inverted flag gives 7 in the copy test.
    EXPECT_EQ(frame->frameRepresentationFlags(), 6u);
    EXPECT_EQ(frame->contentFlowPath(), nullptr);
    EXPECT_EQ(frame->contentInflowPath(), nullptr);
    EXPECT_EQ(frame->frameStyle(), nullptr);
    EXPECT_EQ(frame->controllerClassName(), QStringLiteral("KPLFrameController"));
    // The null shape is what is refused here; a null prefix is accepted by the graphics and text
    // factories used in other tests.
    EXPECT_THROW(
        KPLFrameRepresentation::unstyledFrameRepresentationOfShape(nullptr, nullptr, scene.model),
        platform::AssertionFailure);
}

// One frame goes through the modes in turn, so each answer must follow the current mode and keep
// nothing from the one before.
TEST(Frames, WrapModesAnswerTheirKind)
{
    FrameScene scene;
    const auto frame = scene.frame({0, 0, 80, 40});
    struct Case
    {
        KPLContentFlowMode mode;
        bool active, rectangular;
    };
    // Being active and being rectangular are separate answers: contour is active without being
    // rectangular, and the no-text mode is both.
    for (const Case &c : QList<Case>{{KPLContentFlowNone, false, false},
                                     {KPLContentFlowRectangular, true, true},
                                     {KPLContentFlowContour, true, false},
                                     {KPLContentFlowRectangularNoText, true, true}}) {
        frame->setContentFlowMode(c.mode);
        EXPECT_EQ(frame->isFlowAroundActive(), c.active) << quint64(c.mode);
        EXPECT_EQ(frame->isRectangularFlowMode(), c.rectangular) << quint64(c.mode);
    }
}

// The growth on a side is its distance plus half the line width, because a line straddles the
// outline it is drawn on.
TEST(Frames, RectangularWrapPathGrowsByDistancesAndLine)
{
    FrameScene scene;
    const auto frame = strokedFrame(scene);
    frame->setContentFlowDistances({5, 5, 5, 5});
    frame->setContentFlowMode(KPLContentFlowRectangular);
    // 5 of distance and 1 of line make 6 on each side: 100 + 12 = 112 wide and 50 + 12 = 62 high.
    EXPECT_TRUE(sameRect(flowPathBounds(*frame), {-6, -6, 112, 62}))
        << platform::stringFromRect(flowPathBounds(*frame)).toStdString();
    // Inverted: the distances and the line shrink the area.
    frame->setInvertedContentFlow(true);
    // The same 6 now goes inwards: 100 - 12 = 88 and 50 - 12 = 38, with the origin at (6, 6).
    EXPECT_TRUE(sameRect(flowPathBounds(*frame), {6, 6, 88, 38}))
        << platform::stringFromRect(flowPathBounds(*frame)).toStdString();
    frame->setInvertedContentFlow(false);
    // Each edge counts on its own side.
    frame->setLeftContentFlowDistance(10);
    frame->setBottomContentFlowDistance(0);
    // The rectangle is used as four edge distances in the order left, top, right, bottom, not as
    // an origin and a size.
    EXPECT_EQ(frame->contentFlowDistances(), (platform::Rect{10, 5, 5, 0}));
    // With the line's 1 added, the sides grow by 11, 6, 6 and 1, which gives 100 + 17 = 117 by 50
    // + 7 = 57.
    EXPECT_TRUE(sameRect(flowPathBounds(*frame), {-11, -6, 117, 57}));
    // Hiding the outline takes the line out of the area.
    frame->setOutlineVisiblyState(false);
    // The distances 10, 5, 5 and 0 are left alone: 100 + 15 = 115 by 50 + 5 = 55.
    EXPECT_TRUE(sameRect(flowPathBounds(*frame), {-10, -5, 115, 55}));
    // Mode 0 keeps no path up to date: the last one stays until rebuilt.
    frame->setContentFlowMode(KPLContentFlowNone);
    // The null path expected below is that of an explicit rebuild in mode none.
    frame->updateContentFlowPath();
    EXPECT_EQ(frame->contentFlowPath(), nullptr);
}

TEST(Frames, ContourWrapPathFollowsTheOutlineByTheLeftDistance)
{
    FrameScene scene;
    const auto circle = scene.circle({-50, -50, 100, 100});
    // Only the left distance counts.
    circle->setContentFlowDistances({10, 99, 99, 99});
    // Setting the mode is enough to build the path; no explicit update follows.
    circle->setContentFlowMode(KPLContentFlowContour);
    ASSERT_TRUE(circle->contentFlowPath());
    const double area = flattenedPathArea(circle->contentFlowPath()->bezierPath());
    // A radius of 50 plus the distance 10 gives 60, an area of about 11310. The one percent of
    // slack covers the curve approximation and the flattening, while a distance of 99 would give
    // about 69700 and fail clearly.
    const double expected = std::numbers::pi * 60 * 60;
    EXPECT_NEAR(area, expected, expected * 0.01);
    EXPECT_TRUE(circle->boundsOversize().size.width >= 100);
}

// Inflow distances work inwards from the outline, the opposite way to the flow distances around a
// frame.
TEST(Frames, TextFramesKeepAnInflowPathInsideTheirOutline)
{
    FrameScene scene;
    const auto frame = scene.textFrame({0, 0, 100, 60});
    frame->setContentInflowDistances({4, 3, 2, 1});
    ASSERT_TRUE(frame->contentInflowPath());
    // From the centred path (-50, -30, 100, 60): left 4 and top 3 move the origin to (-46, -27),
    // and the width loses 4 + 2, the height 3 + 1.
    EXPECT_TRUE(sameRect(frame->contentInflowPath()->bounds(), {-46, -27, 94, 56}))
        << platform::stringFromRect(frame->contentInflowPath()->bounds()).toStdString();
    // Frames whose content does not flow keep no inflow path.
    const auto picture = scene.frame({0, 0, 100, 60});
    // This frame has no content at all, so the same distances are stored without producing a path.
    picture->setContentInflowDistances({4, 3, 2, 1});
    EXPECT_EQ(picture->contentInflowPath(), nullptr);
}

// The paths depend on the line style object as well as on the frame, so a change made directly on
// the style has to reach the frame.
TEST(Frames, LineWidthChangesRebuildBothPaths)
{
    FrameScene scene;
    const auto frame = strokedFrame(scene);
    frame->setContentRepresentation(KPLContentRepresentation::contentRepresentationOfContent(
        coretests::stringContent(QStringLiteral("text"))));
    frame->setContentFlowMode(KPLContentFlowRectangular);
    // The inflow path is requested explicitly, whereas the flow path comes from setting the mode
    // above.
    frame->updateContentInflowPath();
    ASSERT_TRUE(frame->contentInflowPath());
    // Both distances are zero, so half of the line width 2 is the whole offset: outwards for the
    // flow path and inwards for the inflow path.
    EXPECT_TRUE(sameRect(flowPathBounds(*frame), {-1, -1, 102, 52}));
    EXPECT_TRUE(sameRect(frame->contentInflowPath()->bounds(), {1, 1, 98, 48}));
    frame->lineStyle()->setLineWidth(6);
    // Half of 6 is 3, and both paths follow without an update call from the test.
    EXPECT_TRUE(sameRect(flowPathBounds(*frame), {-3, -3, 106, 56}));
    EXPECT_TRUE(sameRect(frame->contentInflowPath()->bounds(), {3, 3, 94, 44}));
    // A replaced line style is the one observed from then on.
    const auto old = frame->lineStyle();
    // A copy is a different object with its own width, which lets the next lines change the two
    // styles separately.
    frame->setLineStyle(std::dynamic_pointer_cast<KPLLineStyle>(old->copy()));
    frame->lineStyle()->setLineWidth(10);
    EXPECT_TRUE(sameRect(flowPathBounds(*frame), {-5, -5, 110, 60}));
    // If the path still read the old style, its width of 1 would give bounds of 101 by 51.
    old->setLineWidth(1);
    EXPECT_TRUE(sameRect(flowPathBounds(*frame), {-5, -5, 110, 60}));
}

// The flow path is kept in the frame's own coordinates. A move changes where the frame stands but
// not its outline, so the path stays valid; a new size changes the outline itself.
TEST(Frames, MovingRebuildsNoPathButResizingDoes)
{
    FrameScene scene;
    const auto frame = scene.wrapFrame({0, 0, 100, 50});
    const auto before = frame->contentFlowPath();
    ASSERT_TRUE(before);
    frame->translateRelativeBy({30, 20}, KPLTransformMode::Carry);
    // This compares the path objects, not their bounds: an equal path built anew would fail here.
    EXPECT_EQ(frame->contentFlowPath(), before);
    frame->setPathBounds({-60, -25, 120, 50}, KPLTransformMode::Carry);
    ASSERT_TRUE(frame->contentFlowPath());
    EXPECT_NE(frame->contentFlowPath(), before);
    // No distance and no line add to the outline, so the flow path has exactly the new path
    // bounds, 120 wide where it was 100.
    EXPECT_TRUE(sameRect(flowPathBounds(*frame), {-60, -25, 120, 50}));
}

TEST(Frames, AFrameStyleGivesItsSettingsAndOwnCopiesOfItsStyles)
{
    FrameScene scene;
    const auto graphics = scene.model->frameStyleManager()->defaultGraphicsFrameStyle();
    ASSERT_TRUE(graphics);
    // The style is changed before the frame is made, because the frame takes its settings at
    // creation. The style belongs to this scene's model, so other tests keep their defaults.
    graphics->setContentFlowMode(KPLContentFlowContour);
    graphics->setContentFlowDistances({3, 4, 5, 6});
    graphics->setContentInflowDistances({1, 1, 1, 1});
    const auto frame = KPLFrameRepresentation::graphicsFrameRepresentationOfShape(
        KPLVectorShape::shapeWithBezierPath(platform::BezierPath::withRect({0, 0, 50, 50})),
        nullptr, scene.model);
    EXPECT_EQ(frame->frameStyle(), graphics);
    EXPECT_EQ(frame->contentFlowMode(), KPLContentFlowContour);
    EXPECT_EQ(frame->contentFlowDistances(), (platform::Rect{3, 4, 5, 6}));
    EXPECT_EQ(frame->contentInflowDistances(), (platform::Rect{1, 1, 1, 1}));
    EXPECT_EQ(frame->outlineVisiblyState(), graphics->outlineVisiblyState());
    EXPECT_EQ(frame->interiorVisiblyState(), graphics->interiorVisiblyState());
    // Either side may have no line style; the comparison makes sense when both exist.
    if (graphics->lineStyle() && frame->lineStyle()) {
        // The frame must hold an object of its own, otherwise a line change on one frame would
        // alter the style it came from.
        EXPECT_NE(frame->lineStyle(), graphics->lineStyle());
    }

    const auto text = KPLFrameRepresentation::textFrameRepresentationOfShape(
        KPLVectorShape::shapeWithBezierPath(platform::BezierPath::withRect({0, 0, 50, 50})),
        nullptr, scene.model);
    EXPECT_EQ(text->frameStyle(), scene.model->frameStyleManager()->defaultTextFrameStyle());
    // Both null arguments are deliberate: a null prefix is accepted elsewhere, so the missing
    // style is what raises the assertion.
    EXPECT_THROW(
        KPLFrameRepresentation::styledFrameRepresentationOfShape(
            KPLVectorShape::shapeWithBezierPath(platform::BezierPath::withRect({0, 0, 5, 5})),
            nullptr, nullptr, scene.model),
        platform::AssertionFailure);
}

TEST(Frames, CopiesTakeTheWrapSettings)
{
    FrameScene scene;
    const auto frame = scene.frame({0, 0, 40, 40});
    frame->setContentFlowMode(KPLContentFlowRectangular);
    frame->setContentFlowDistances({1, 2, 3, 4});
    frame->setContentInflowDistances({5, 6, 7, 8});
    frame->changeFrameRepresentationFlag(KPLFrameFlagInvertedContentFlow, true);
    // The cast gives null if the copy is of another class, which the assertion below catches
    // before the copy is used.
    const auto copy = std::dynamic_pointer_cast<KPLFrameRepresentation>(
        QORFoundation::copyWithCopySpec(frame, 3));
    ASSERT_TRUE(copy);
    ASSERT_NE(copy, frame);
    EXPECT_EQ(copy->contentFlowMode(), KPLContentFlowRectangular);
    EXPECT_EQ(copy->contentFlowDistances(), (platform::Rect{1, 2, 3, 4}));
    EXPECT_EQ(copy->contentInflowDistances(), (platform::Rect{5, 6, 7, 8}));
    // The default 6 plus the inverted flag, which counts 1.
    EXPECT_EQ(copy->frameRepresentationFlags(), 7u);

    // A template copy is a frame of its own with an empty content.
    frame->setContentRepresentation(KPLContentRepresentation::contentRepresentationOfContent(
        coretests::stringContent(QStringLiteral("template text"))));
    // The size comes from the given rectangle and not from the template, which is 40 by 40; the
    // wrap settings still come from the template.
    const auto made = KPLFrameRepresentation::frameRepresentationWithTemplate(frame, {0, 0, 90, 30},
                                                                              nullptr, scene.model);
    ASSERT_TRUE(made);
    EXPECT_NE(made, frame);
    EXPECT_EQ(made->contentFlowMode(), KPLContentFlowRectangular);
    EXPECT_EQ(made->pathBounds().size, (platform::Size{90, 30}));
    ASSERT_TRUE(made->contentRepresentation());
    // The content must be another object, or editing the new frame would change the template's
    // text; its type stays the same.
    EXPECT_NE(made->contentRepresentation()->content(), frame->contentRepresentation()->content());
    EXPECT_EQ(made->contentType(), frame->contentType());
}

// A registry keeps two separate memberships: frames whose content flows, and frames that text
// flows around. A frame can be in either, both or neither.
TEST(Frames, FramesJoinAndLeaveTheirSpreadsRegistry)
{
    FrameScene scene;
    const auto registry = scene.registry();
    const auto text = scene.textFrame({0, 0, 100, 100});
    const auto wrap = scene.wrapFrame({200, 0, 50, 50});
    EXPECT_TRUE(registry->framesWithFlowableContent()->isRegistered(text.get()));
    EXPECT_FALSE(registry->framesToFlowAround()->isRegistered(text.get()));
    EXPECT_TRUE(registry->framesToFlowAround()->isRegistered(wrap.get()));
    EXPECT_FALSE(registry->framesWithFlowableContent()->isRegistered(wrap.get()));

    // The mode decides membership, both ways; the same mode again does
    // nothing.
    wrap->setContentFlowMode(KPLContentFlowNone);
    EXPECT_FALSE(registry->framesToFlowAround()->isRegistered(wrap.get()));
    text->setContentFlowMode(KPLContentFlowContour);
    text->setContentFlowMode(KPLContentFlowContour);
    EXPECT_TRUE(registry->framesToFlowAround()->isRegistered(text.get()));
    // The wrap frame has left, so text is the one member; registering it again on the repeated
    // call would make two.
    EXPECT_EQ(registry->framesToFlowAround()->registeredFrameRepresentations().size(), 1);

    // Taking the content out leaves a frame nothing flows in.
    text->setContentRepresentation(nullptr);
    // Losing the content ends the first membership and leaves the second, which depends on the
    // mode.
    EXPECT_FALSE(registry->framesWithFlowableContent()->isRegistered(text.get()));
    EXPECT_TRUE(registry->framesToFlowAround()->isRegistered(text.get()));

    // Leaving the layer leaves the registry.
    scene.layer->removeSubRepresentationIdenticalTo(text.get());
    // The local pointer still owns the frame after its removal, so its address is valid to ask
    // for.
    EXPECT_FALSE(registry->framesToFlowAround()->isRegistered(text.get()));
    // A frame outside every spread changes its mode without a registry.
    const auto loose = scene.frame({0, 0, 10, 10});
    loose->setContentFlowMode(KPLContentFlowRectangular);
    EXPECT_EQ(loose->contentFlowRegistry(), nullptr);
}

// Checks the archive twice: first the stored keys as an outside reader sees them, then the model
// decoded from the same bytes.
TEST(Frames, ArchivedFramesReadBackWithTheirWrapSettings)
{
    FrameScene scene;
    const auto wrap = scene.wrapFrame({10, 20, 60, 40});
    // The fraction and the four different values would show a rounded or swapped distance.
    wrap->setContentFlowDistances({1.5, 2, 3, 4});
    wrap->setContentInflowDistances({5, 6, 7, 8});
    // Takes the flags from 6 to 2, so a reader that merely restored the default would be noticed.
    wrap->changeFrameRepresentationFlag(KPLFrameFlagMaintainContentInflowPath, false);
    wrap->setName(QStringLiteral("Picture box"));
    // A second frame with default settings supplies the zero distances and the one flowable member
    // expected further down.
    scene.textFrame({0, 0, 100, 100});

    const QByteArray data =
        VRNKeyedArchiver::archivedDataWithRootObject(scene.model, scene.document);
    const QString path = testsupport::saveTemporary(data, QStringLiteral("frames.archive"));
    // An independent reader finds the four keys of the wrapping frame.
    const QString found = testsupport::plistlibEval(
        path, QStringLiteral(
                  "[(e['contentFlowMode'], e['contentFlowDistances'], e['FrameFlags']) for e in "
                  "objects if isinstance(e, dict) and '$class' in e and "
                  "classname(e) == 'KPLFrameRepresentation' and e.get('contentFlowMode') == 1]"));
    // The filter on mode 1, rectangular, leaves out the text frame, so the list has a single
    // entry.
    EXPECT_EQ(found, QStringLiteral("[(1, '{{1.5, 2}, {3, 4}}', 2)]"));
    // Sorted, so the result does not depend on the order in which the archive stores its objects.
    EXPECT_EQ(testsupport::plistlibEval(
                  path, QStringLiteral("sorted(e['contentInflowDistances'] for e in objects if "
                                       "isinstance(e, dict) and '$class' in e and "
                                       "classname(e) == 'KPLFrameRepresentation')")),
              QStringLiteral("['{{0, 0}, {0, 0}}', '{{5, 6}, {7, 8}}']"));

    platform::Error error;
    const auto read = std::dynamic_pointer_cast<KPLDoc>(
        VRNKeyedUnarchiver::unarchiveObjectWithData(data, scene.document, &error));
    ASSERT_TRUE(read) << error.localizedDescription().toStdString();
    const auto layout = std::static_pointer_cast<KPLPageLayoutManager>(read->layoutPageManager());
    const auto spread = layout->pageContainerRepresentations().at(0)->pageContainer();
    const auto registry = spread->contentFlowRegistry();
    ASSERT_TRUE(registry);
    // No setter has run on the decoded model, so the membership must come from reading alone.
    const auto around = registry->framesToFlowAround()->registeredFrameRepresentations();
    ASSERT_EQ(around.size(), 1);
    const auto frame = std::dynamic_pointer_cast<KPLFrameRepresentation>(around.first());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->name(), QStringLiteral("Picture box"));
    EXPECT_EQ(frame->contentFlowMode(), KPLContentFlowRectangular);
    EXPECT_EQ(frame->contentFlowDistances(), (platform::Rect{1.5, 2, 3, 4}));
    EXPECT_EQ(frame->contentInflowDistances(), (platform::Rect{5, 6, 7, 8}));
    EXPECT_EQ(frame->frameRepresentationFlags(), 2u);
    ASSERT_TRUE(frame->contentFlowPath());
    // Rebuilt from the same numbers, so exact equality holds: the centred outline (-30, -20, 60,
    // 40) with its distances gives (-31.5, -22, 64.5, 46).
    EXPECT_EQ(frame->contentFlowPath()->bounds(), wrap->contentFlowPath()->bounds());
    EXPECT_EQ(registry->framesWithFlowableContent()->registeredFrameRepresentations().size(), 1);
    // Decoded text keeps its layout: nothing is marked.
    EXPECT_FALSE(registry->needsContentFlowUpdate());
    // A frame read without a frame style gets the default graphics style
    // linked, its own styles unchanged.
    EXPECT_EQ(frame->frameStyle(), read->frameStyleManager()->defaultGraphicsFrameStyle());
    EXPECT_EQ(frame->lineStyle() != nullptr, wrap->lineStyle() != nullptr);
}

// An unknown mode must fail the whole read with a message naming the value, rather than fall back
// to some default.
TEST(Frames, DamagedWrapModesFailTheArchive)
{
    FrameScene scene;
    const auto frame = scene.frame({0, 0, 10, 10});
    frame->setContentFlowMode(KPLContentFlowContour);
    QVariantMap archive = platform::PropertyList::read(
                              VRNKeyedArchiver::archivedDataWithRootObject(frame, scene.document))
                              .toMap();
    // The stored mode becomes 9, a mode that does not exist.
    QVariantList objects = archive.value(QStringLiteral("$objects")).toList();
    qsizetype changed = 0;
    for (QVariant &object : objects) {
        // An entry that is not a dictionary converts to an empty map and is skipped by the check
        // below.
        QVariantMap entry = object.toMap();
        if (!entry.contains(QStringLiteral("contentFlowMode")))
            continue;
        entry.insert(QStringLiteral("contentFlowMode"), qint64(9));
        // The map is a copy, so the change has to be written back to the list, and the list to the
        // archive further down.
        object = entry;
        ++changed;
    }
    // Makes sure the damage was really done, and to one object; otherwise a later failure would
    // say nothing about the mode.
    ASSERT_EQ(changed, 1);
    archive.insert(QStringLiteral("$objects"), objects);
    platform::Error error;
    EXPECT_EQ(VRNKeyedUnarchiver::unarchiveObjectWithData(
                  platform::PropertyList::write(archive, platform::PropertyListFormat::Binary),
                  scene.document, &error),
              nullptr);
    EXPECT_TRUE(error.localizedFailureReason().contains(QStringLiteral("text-wrap mode 9")))
        << error.localizedFailureReason().toStdString();
}

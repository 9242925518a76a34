/*
 * Checks grabpoint kinds, the handles that represent them on a view, their drawing, and the
 * operations that drag, resize or delete several handles together. A kind holds the shared
 * settings, a handle adds position, selection, tag, delegate and user, and an operation picks the
 * handles that allow its type and passes each step on to their delegates. Recording delegates
 * write these calls down as strings, so the tests can compare which calls came and in what order.
 * Drawing is checked by counting or reading pixels of a bitmap. The current operation is shared by
 * the whole process, so an operation left prepared would affect later tests.
 */
#include "AppKit/Grabpoints/VRNEvent/VRNEvent.h"
#include "AppKit/Grabpoints/VRNGrabpoint/VRNGrabpoint.h"
#include "AppKit/Grabpoints/VRNGrabpointOperation/VRNGrabpointOperation.h"
#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointRepresentation.h"
#include "AppKit/Transformations/VRNAffineTransform/VRNAffineTransform.h"

#include "Graphics/CairoContext.h"
#include "Interface/Cursor.h"
#include "LogCapture.h"
#include "Runtime/Log.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>

using platform::Point;
using platform::Rect;
using platform::Size;
namespace Flag = VRNGrabpointFlag;
namespace Op = VRNGrabpointOperationType;

namespace {

// A view whose coordinates map to the document by a transform.
class TestUser : public platform::Object, public VRNGrabpointViewProtocol
{
public:
    // Maps the view's coordinates to the document; the opposite direction is derived from it by
    // inversion, so the two can't disagree.
    platform::AffineTransform toDoc;
    std::optional<Rect> userBounds;
    // When false both transforms are null, which lets a test check how a handle copes with a user
    // that can't be mapped.
    bool hasTransform = true;
    std::shared_ptr<VRNAffineTransform> toDocTransform() const override
    {
        return hasTransform ? VRNAffineTransform::transformWith(toDoc) : nullptr;
    }
    std::shared_ptr<VRNAffineTransform> fromDocTransform() const override
    {
        return hasTransform ? VRNAffineTransform::transformWith(toDoc.inverted()) : nullptr;
    }
    std::optional<Rect> grabpointUserBounds() const override { return userBounds; }
};

// Records what handles and operations tell their delegates.
class Recorder : public VRNGrabpointDelegate
{
public:
    // One line per call in order of arrival. Handles appear by their tag, so a test that reads the
    // list must give its handles different tags.
    QStringList calls;
    bool refusePrepare = false;
    bool refuseFinish = false;
    QList<const Handle *> failDeleteOf;
    // Written by both scaling and size-by steps but not by size-to, so after a size-to step it
    // still shows the factors of an earlier call.
    Size lastFactors;

    static QString name(const Handle &h) { return QString::number(h.tag()); }
    void grabpointFlagChangedTo(Handle &h, quint64 mask, bool set) override
    {
        // The mask is written in hexadecimal and the new state as 1 or 0: selecting handle 1 gives
        // "flag 1 40 1".
        calls << QStringLiteral("flag %1 %2 %3").arg(name(h)).arg(mask, 0, 16).arg(set);
    }
    void grabpointPositionSetTo(Handle &h, const Point &p) override
    {
        calls << QStringLiteral("position %1 %2,%3").arg(name(h)).arg(p.x).arg(p.y);
    }
    void grabpointTranslate(Handle &h, double x, double y, Operation *) override
    {
        calls << QStringLiteral("translate %1 %2,%3").arg(name(h)).arg(x).arg(y);
    }
    void grabpointScaleBy(Handle &h, const Size &s, const Point &, Operation *) override
    {
        lastFactors = s;
        calls << QStringLiteral("scale %1 %2,%3").arg(name(h)).arg(s.width).arg(s.height);
    }
    void grabpointChangeSizeBy(Handle &h, const Size &s, const Point &, Operation *) override
    {
        lastFactors = s;
        calls << QStringLiteral("sizeBy %1 %2,%3").arg(name(h)).arg(s.width).arg(s.height);
    }
    void grabpointChangeSizeTo(Handle &h, const Size &s, const Point &, Operation *) override
    {
        calls << QStringLiteral("sizeTo %1 %2,%3").arg(name(h)).arg(s.width).arg(s.height);
    }
    bool grabpointDelete(Handle &h, Operation *, platform::Error *error) override
    {
        // The call is recorded before the possible refusal, so a failing handle shows up in the
        // list too.
        calls << "delete " + name(h);
        if (failDeleteOf.contains(&h)) {
            *error = platform::Error::withDescription(platform::PlatformErrorDomain, 1, "locked");
            return false;
        }
        return true;
    }
    bool prepareGrabpointForOperation(Handle &h, Operation &, platform::Error *error) override
    {
        // As with deletion, a refusing delegate still leaves its "prepare" line.
        calls << "prepare " + name(h);
        if (refusePrepare) {
            *error = platform::Error::withDescription(platform::PlatformErrorDomain, 2, "no");
            return false;
        }
        return true;
    }
    void updateGrabpointOperation(Operation &, const QList<platform::ObjectPtr> &) override
    {
        calls << "update";
    }
    bool shouldFinishGrabpointOperation(Operation &, const QList<platform::ObjectPtr> &) override
    {
        // The question is recorded whatever the answer, which shows whether the other delegates
        // are still asked after one has refused.
        calls << "shouldFinish";
        return !refuseFinish;
    }
    void finishGrabpointOperationForGrabpoint(Operation &, Handle &h) override
    {
        calls << "finish " + name(h);
    }
    void abortGrabpointOperationForGrabpoint(Operation &, Handle &h) override
    {
        calls << "abort " + name(h);
    }
    void grabpointOperationTypeChanged(Operation &, quint64 from, quint64 to,
                                       const QList<platform::ObjectPtr> &) override
    {
        calls << QStringLiteral("type %1->%2").arg(from, 0, 16).arg(to, 0, 16);
    }
};

class OperationRecorder : public VRNGrabpointOperationDelegate
{
public:
    QStringList calls;
    void prepareForGrabpointOperation(VRNGrabpointOperation &) override { calls << "prepared"; }
    void updateGrabpointOperation(VRNGrabpointOperation &) override { calls << "updated"; }
    void typeOfGrabpointOperationChanged(VRNGrabpointOperation &) override { calls << "type"; }
    void grabpointOperationFinished(VRNGrabpointOperation &) override { calls << "finished"; }
    void grabpointOperationAborted(VRNGrabpointOperation &) override { calls << "aborted"; }
};

// The default mask 0x3FF has its ten lowest bits set; tests narrow it to keep a handle out of an
// operation.
VRNGrabpointPtr kind(quint64 style = 0, quint64 flags = Flag::Selectable, quint64 mask = 0x3FF)
{
    auto k = VRNGrabpoint::createWithDefaultSize({7, 7});
    k->setStyle(style);
    k->setDefaultFlags(flags);
    k->setOperationMask(mask);
    return k;
}

// Delegate and user are optional: without a user the handle's position is taken as a document
// position, as the union test below relies on.
VRNGrabpointRepresentationPtr handle(const VRNGrabpointPtr &k, Point at, qint64 tag = 0,
                                     const std::shared_ptr<Recorder> &delegate = nullptr,
                                     const platform::ObjectPtr &user = nullptr)
{
    auto h = VRNGrabpointRepresentation::createRepresentationOfWithDefaultSize(k, at);
    h->setTag(tag);
    h->setDelegate(delegate);
    h->setUser(user);
    return h;
}

int paintedPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return count;
}

// Draws the handle into a 120 x 120 bitmap whose user space is zoomed,
// rotated (degrees) and flipped around the centre.
QImage draw(const VRNGrabpointRepresentation &h, double zoom, double degrees, bool flipped)
{
    // The handle's drawing call takes no context and uses the current one, which the scope sets
    // for the length of this function.
    auto context = platform::CairoContext::forBitmap(120, 120);
    platform::GraphicsContextScope scope(*context);
    // Transforms apply to a point in reverse order of these calls: it is rotated, then zoomed and
    // perhaps flipped, then moved to the centre. User point (0, 0) therefore lands on pixel (60,
    // 60), which the colour tests read.
    context->translateCTM(60, 60);
    context->scaleCTM(zoom, flipped ? -zoom : zoom);
    context->rotateCTM(degrees * M_PI / 180);
    context->saveGState();
    h.drawRect(Rect(0, 0, 120, 120), std::nullopt);
    context->restoreGState();
    return context->image();
}

struct ViewCase
{
    double zoom;
    double degrees;
    bool flipped;
};

class SimpleHandleAtEveryView : public ::testing::TestWithParam<ViewCase>
{
};

TEST_P(SimpleHandleAtEveryView, CoversExactlyItsDevicePixels)
{
    const ViewCase v = GetParam();
    // The odd fractions keep the handle off the pixel grid, so exactly 7 * 7 = 49 painted pixels
    // come out only if the drawing aligns itself to device pixels and ignores zoom and rotation.
    auto h = handle(kind(), {3.3, -2.7});
    h->setSelected(true);
    EXPECT_EQ(paintedPixels(draw(*h, v.zoom, v.degrees, v.flipped)), 49);
    // Unselected it is a white square inside a one-pixel outline, which may
    // reach one pixel beyond the square on each side.
    h->setSelected(false);
    const QImage image = draw(*h, v.zoom, v.degrees, v.flipped);
    EXPECT_GE(paintedPixels(image), 49);
    // One extra pixel on each side makes 9 * 9 = 81 at most.
    EXPECT_LE(paintedPixels(image), 81);
    int white = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            white += image.pixel(x, y) == qRgb(255, 255, 255) ? 1 : 0;
    // Only fully opaque white matches here. The limit of 16, a 4 x 4 block, leaves room for an
    // outline that blends into the pixels beside it.
    EXPECT_GE(white, 16) << "the inside stays white";
}

// Zooms below and above 1, a rotation off the axes and a flipped y axis, alone and combined, are
// the cases in which sizes computed in user space would go wrong.
INSTANTIATE_TEST_SUITE_P(Views, SimpleHandleAtEveryView,
                         ::testing::Values(ViewCase{0.5, 0, false}, ViewCase{1, 0, false},
                                           ViewCase{3, 0, false}, ViewCase{4, 0, false},
                                           ViewCase{0.5, 30, false}, ViewCase{1, 30, false},
                                           ViewCase{3, 30, false}, ViewCase{0.5, 0, true},
                                           ViewCase{1, 30, true}, ViewCase{3, 30, true}));

TEST(GrabpointDrawing, AnAreaHandleGrowsWithTheZoom)
{
    auto k = kind(1, Flag::Selectable);
    // An area handle takes its size from the given bounds, 20 units wide, and follows the zoom:
    // about 20 pixels at zoom 1 and 40 at zoom 2, unlike the simple handle above.
    auto h = VRNGrabpointRepresentation::createRepresentationOf(k, {0, 0}, Rect(-10, -10, 20, 20));
    h->setSelected(true);
    const auto width = [&](double zoom) {
        const QImage image = draw(*h, zoom, 0, false);
        // Start values outside the image make the first painted pixel set both limits; with
        // nothing painted the width comes out negative and the test fails.
        int minX = 1000, maxX = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 0) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                }
        // This is one less than the number of columns covered, which the margin of 1 in the checks
        // allows for.
        return maxX - minX;
    };
    EXPECT_NEAR(width(1), 20, 1);
    EXPECT_NEAR(width(2), 40, 1);
    h->setSelected(false);
    EXPECT_EQ(paintedPixels(draw(*h, 1, 0, false)), 0) << "unselected areas draw nothing";
}

TEST(GrabpointDrawing, HiddenAndNotDrawnHandlesDrawNothingInAnyStyle)
{
    for (quint64 style = 0; style <= 8; ++style) {
        auto k = kind(style, Flag::Selectable);
        // The image is there for the styles that draw one; the others just ignore it.
        k->setDefaultImage(std::make_shared<const platform::Image>(
            platform::Image::fromQImage(QImage(7, 7, QImage::Format_RGB32))));
        // Must follow the image, because setting an image also replaces the default size with the
        // image's own, which depends on its resolution.
        k->setDefaultSize({7, 7});
        auto h = handle(k, {0, 0});
        h->setSelected(true);
        const int drawn = paintedPixels(draw(*h, 1, 0, false));
        // Style 7 is not required to paint anything here, but it must still stay empty when
        // hidden.
        if (style != 7) {
            EXPECT_GT(drawn, 0) << "style " << style;
        }
        for (quint64 bit : {Flag::NotDrawn, Flag::Hidden}) {
            h->changeFlag(bit, true);
            EXPECT_EQ(paintedPixels(draw(*h, 1, 0, false)), 0) << "style " << style;
            // Clearing the bit again lets the next one be tested on its own.
            h->changeFlag(bit, false);
        }
    }
    // Capturing starts only after the loop, so the message found below comes from style 9 alone.
    testsupport::LogCapture logCapture;
    auto h = handle(kind(9), {0, 0});
    EXPECT_EQ(paintedPixels(draw(*h, 1, 0, false)), 0);
    const QStringList lines = logCapture.lines();
    EXPECT_TRUE(lines.contains("unknown grabpoint style"));
}

TEST(GrabpointDrawing, ColoursFollowKindHandleAndState)
{
    const auto centre = [](const QImage &image) { return image.pixelColor(60, 60); };
    // Without the selectable flag the square is filled, so its centre pixel shows the handle's
    // colour rather than white.
    auto k = kind(0, 0); // not selectable: filled
    auto h = handle(k, {0, 0});
    h->setColor(platform::Color::deviceRGB(1, 0, 0));
    EXPECT_EQ(centre(draw(*h, 1, 0, false)), QColor(255, 0, 0));
    k->setDefaultColor(platform::Color::deviceRGB(0, 0, 1));
    EXPECT_EQ(centre(draw(*h, 1, 0, false)), QColor(0, 0, 255)) << "the kind's colour wins";
    h->changeFlag(Flag::Disabled, true);
    const QColor grey = centre(draw(*h, 1, 0, false));
    // Equal red and blue show that the blue of the kind is gone; being disabled wins over both
    // colours.
    EXPECT_EQ(grey.red(), grey.blue());
    EXPECT_NEAR(grey.red(), 170, 2) << "disabled handles are light grey";

    // A fixed circle handle that is not selectable is white inside with a
    // coloured outline; not fixed, it is filled.
    auto circle = handle(kind(2, Flag::Fixed), {0, 0});
    // The larger bounds put the left edge of the circle at 60 - 10 = 50, away from the centre
    // pixel, so outline and inside can be read separately.
    circle->setBounds(Rect(-10, -10, 20, 20));
    circle->setColor(platform::Color::deviceRGB(1, 0, 0));
    QImage image = draw(*circle, 1, 0, false);
    EXPECT_EQ(centre(image), QColor(255, 255, 255));
    const QColor outline = image.pixelColor(50, 60);
    // The edge pixel may be blended with white, so the check asks for clearly more red than green
    // instead of pure red.
    EXPECT_GT(outline.red() - outline.green(), 100) << "a red outline";
    // Clears the fixed flag, the only one set, which switches the circle from outlined to filled.
    circle->setFlags(0);
    EXPECT_EQ(centre(draw(*circle, 1, 0, false)), QColor(255, 0, 0));
}

TEST(GrabpointDrawing, ImageHandlesKeepTheirSizeAndFadeWhenDisabled)
{
    QImage red(7, 7, QImage::Format_ARGB32);
    red.fill(Qt::red);
    platform::Image image = platform::Image::fromQImage(red);
    // At 72 dots per inch one pixel is one unit, so the image measures 7 x 7 units whatever
    // resolution it came with.
    image.setResolution(72, 72);
    auto k = kind(4, Flag::Selectable);
    k->setDefaultImage(std::make_shared<const platform::Image>(image));
    auto h = handle(k, {0, 0});
    for (double zoom : {0.5, 3.0}) {
        const QImage drawn = draw(*h, zoom, 0, false);
        // The image covers 49 pixels at either zoom: it is neither shrunk at 0.5 nor enlarged at
        // 3.
        EXPECT_EQ(paintedPixels(drawn), 49) << zoom;
        EXPECT_EQ(qAlpha(drawn.pixel(60, 60)), 255);
    }
    h->changeFlag(Flag::Disabled, true);
    // Disabled images are drawn at half opacity: 255 / 2 is about 128.
    EXPECT_NEAR(qAlpha(draw(*h, 1, 0, false).pixel(60, 60)), 128, 2);
}

TEST(GrabpointKind, FlagsImagesAndCopies)
{
    auto k = VRNGrabpoint::createWithDefaultSize({7, 7});
    k->setDefaultFlags(0x200 | 0x10);
    // Flag 0x200 brings in 0x100 as long as 0x40 is not set: 0x210 becomes 0x310, while 0x250
    // below stays as it is.
    EXPECT_EQ(k->defaultFlags(), 0x310u);
    k->setDefaultFlags(0x200 | 0x40 | 0x10);
    EXPECT_EQ(k->defaultFlags(), 0x250u);

    platform::Image twenty = platform::Image::fromQImage(QImage(20, 20, QImage::Format_RGB32));
    twenty.setResolution(72, 72);
    auto image = std::make_shared<const platform::Image>(twenty);
    k->setDefaultImage(image);
    EXPECT_EQ(k->defaultSize(), Size(20, 20));
    k->setDefaultSize({5, 5});
    // Setting the image that is already there returns early, so a size chosen by hand afterwards
    // survives.
    k->setDefaultImage(image);
    EXPECT_EQ(k->defaultSize(), Size(5, 5)) << "the same image changes nothing";
    k->setDefaultImage(nullptr);
    // Removing the image also resets the size to zero; a kind that goes back to plain drawing
    // needs a new size.
    EXPECT_EQ(k->defaultSize(), Size(0, 0));

    k->setDefaultImage(image);
    k->setOperationMask(3);
    k->setAction("moveHandle:");
    auto copy = k->copy();
    // A copy takes over appearance, size and flags but starts without allowed operations or
    // action, so both must be set again before the copy can be used in an operation.
    EXPECT_EQ(copy->operationMask(), 0u);
    EXPECT_TRUE(copy->action().isEmpty());
    EXPECT_EQ(copy->defaultSize(), Size(20, 20));
    EXPECT_EQ(copy->defaultFlags(), k->defaultFlags());
}

TEST(GrabpointRepresentation, SelectionFlagsAndNotifications)
{
    EXPECT_EQ(handle(kind(0, 0x6840), {0, 0})->flags(), 0x6840u) << "not selectable keeps 0x40";
    // A selectable kind can't start its handles as selected: 0x40 is removed from 0x50, leaving
    // 0x10. A kind that is not selectable keeps the bit, as the line above shows.
    EXPECT_EQ(handle(kind(0, 0x50), {0, 0})->flags(), 0x10u);

    auto recorder = std::make_shared<Recorder>();
    // With 0x200 the handle is hidden exactly while it is not selected; selecting shows it and
    // deselecting hides it again.
    auto h = handle(kind(0, 0x210), {0, 0}, 1, recorder);
    EXPECT_TRUE(h->checkFlag(Flag::Hidden));
    h->setSelected(true);
    EXPECT_FALSE(h->checkFlag(Flag::Hidden));
    h->setSelected(false);
    EXPECT_TRUE(h->checkFlag(Flag::Hidden));
    // Only the selection bit is reported; the change of the hidden flag that comes with it is not.
    EXPECT_EQ(recorder->calls, QStringList({"flag 1 40 1", "flag 1 40 0"}));

    recorder->calls.clear();
    // The mask is taken as a whole: since part of 0x30 is already set, nothing happens and 0x20
    // stays clear, as checked below. Flags should therefore be changed one at a time.
    h->changeFlag(0x30, true); // 0x10 already set: no change
    h->setPosition({0, 0});    // unchanged: no notice
    h->setPosition({2, 3});
    EXPECT_EQ(recorder->calls, QStringList({"position 1 2,3"}));
    EXPECT_EQ(h->flags() & 0x20, 0u);

    testsupport::LogCapture logCapture;
    // Selecting a handle that isn't selectable is refused with a log message, not an exception.
    auto fixed = handle(kind(0, 0), {0, 0});
    fixed->setSelected(true);
    const QStringList lines = logCapture.lines();
    EXPECT_FALSE(fixed->isSelected());
    EXPECT_TRUE(lines.contains("trying to change selected state of non selectable grabpoint"));
}

TEST(GrabpointRepresentation, ExtentsInDocumentCoordinates)
{
    auto k = kind();
    auto h = handle(k, {0, 0});
    // The 7-unit square reaches from -3.5 to 3.5; a margin of 2 on each side gives -5.5 and a size
    // of 11.
    EXPECT_EQ(h->boundsOversize(), Rect(-5.5, -5.5, 11, 11));
    k->setShadow(platform::Shadow{{3, -3}, 3, platform::Color::black()});
    // The shadow widens the extent by another 4.5 on each side, equally in both directions
    // although its offset points only one way.
    EXPECT_EQ(h->boundsOversize(), Rect(-10, -10, 20, 20));
    k->setShadow(std::nullopt);

    auto user = platform::create<TestUser>();
    // A plain shift makes document positions easy to follow: (10, 0) in the view is (110, 50) in
    // the document.
    user->toDoc = platform::AffineTransform::translation(100, 50);
    h->setUser(user);
    h->setPosition({10, 0});
    h->changeFlag(Flag::FixedScreenWidth, true);
    const Rect extent = h->transformedBoundsOversizeForZoomFactors({0.5, 0.5});
    // With a fixed screen width the zoom factor replaces the transform for the width only: 11 *
    // 0.5 = 5.5.
    EXPECT_DOUBLE_EQ(extent.size.width, 5.5);
    EXPECT_DOUBLE_EQ(extent.midX(), 110);
    EXPECT_DOUBLE_EQ(extent.size.height, 11) << "the height follows the transform";
    // The document point goes back through the inverse transform, (120 - 100, 60 - 50), and the
    // result in view coordinates becomes the position.
    EXPECT_EQ(h->setPositionToTransformedPoint({120, 60}), Point(20, 10));

    // A user without a transform: identity inverse, zero extents.
    user->hasTransform = false;
    // Without a transform no document bounds can be given, so they come back empty; callers must
    // not take that as a real place at the origin.
    EXPECT_EQ(h->transformedBounds(), Rect());
    EXPECT_TRUE(h->createInvertedTransformationPrefix().isIdentity());
}

TEST(GrabpointRepresentation, UnionOfPositionsIgnoresOrderAndCountsAreas)
{
    auto k = kind(0, Flag::Selectable, Op::Resize);
    auto a = handle(k, {10, 10});
    auto b = handle(k, {30, 20});
    auto user = platform::create<TestUser>();
    // An area handle adds its user's bounds to the union, not just a single position.
    user->userBounds = Rect(0, 0, 5, 5);
    auto area = handle(k, {0, 0}, 0, nullptr, user);
    area->changeFlag(Flag::Area, true);
    using R = VRNGrabpointRepresentation;
    // The positions themselves are joined, not the bounds of the handles: from (10, 10) to (30,
    // 20) is 20 x 10.
    EXPECT_EQ(R::unionRectOfTransformedGrabpointPositionsOf({a, b}, Op::Resize),
              Rect(10, 10, 20, 10));
    EXPECT_EQ(R::unionRectOfTransformedGrabpointPositionsOf({a, b, area}, Op::Resize),
              Rect(0, 0, 30, 20));
    // The area comes first this time; the result must not depend on which handle starts the union.
    EXPECT_EQ(R::unionRectOfTransformedGrabpointPositionsOf({area, b, a}, Op::Resize),
              Rect(0, 0, 30, 20));
    // The kind allows only resizing, so no handle takes part in a rotation and the rectangle is
    // empty.
    EXPECT_EQ(R::unionRectOfTransformedGrabpointPositionsOf({a, b}, Op::Rotate), Rect());
}

TEST(GrabpointRepresentation, SwapKeepsTheSelectionAndEqualityFollowsTheKind)
{
    auto owner = platform::create<TestUser>();
    auto k1 = kind();
    auto k2 = kind();
    // Both kinds share an owner so that their identifiers are what tells them apart in the
    // comparison below.
    k1->setOwner(owner);
    k2->setOwner(owner);
    k2->setIdentifier(2);
    auto a = handle(k1, {1, 1}, 5);
    auto b = handle(k2, {2, 2}, 0);
    a->setSelected(true);
    // Kind, tag and position change places, while each handle keeps its own selection state.
    a->swapWith(*b);
    EXPECT_TRUE(a->isSelected());
    EXPECT_FALSE(b->isSelected());
    EXPECT_EQ(a->tag(), 0);
    EXPECT_EQ(b->tag(), 5);
    EXPECT_EQ(a->position(), Point(2, 2));
    EXPECT_EQ(a->grabpoint(), k2);

    // Two handles of one kind are equal wherever they are, so equality can't be used to find one
    // particular handle.
    EXPECT_TRUE(handle(k1, {0, 0})->isEqual(*handle(k1, {9, 9})));
    EXPECT_FALSE(handle(k1, {0, 0})->isEqual(*handle(k2, {0, 0})));
    auto p1 = VRNGrabpointRepresentation::createRepresentationOf<VRNObjectGrabpointRepresentation>(
        k1, {0, 0}, Rect(-1, -1, 2, 2));
    auto p2 = std::static_pointer_cast<VRNObjectGrabpointRepresentation>(p1->copy());
    EXPECT_EQ(p1->index(), -1);
    EXPECT_TRUE(p1->isEqual(*p2));
    p2->setIndex(3);
    // Object handles compare their index as well; a fresh one has -1, and copying keeps it.
    EXPECT_FALSE(p1->isEqual(*p2));
}

// Operations

struct OperationFixture : ::testing::Test
{
    // Two delegates let a test see that calls are split by handle and that one delegate's refusal
    // reaches the other.
    std::shared_ptr<Recorder> d1 = std::make_shared<Recorder>();
    std::shared_ptr<Recorder> d2 = std::make_shared<Recorder>();
    std::shared_ptr<OperationRecorder> watcher = std::make_shared<OperationRecorder>();
    platform::ObjectPtr user = platform::create<TestUser>();
    VRNGrabpointPtr k =
        kind(0, Flag::Selectable, Op::DragHorizontally | Op::DragVertically | Op::Resize);
    void TearDown() override
    {
        // A failed assertion can leave an operation current; aborting it here keeps it from
        // freezing selections in the next test.
        if (auto current = VRNGrabpointOperation::currentOperation())
            current->abortOperation();
    }
};

TEST_F(OperationFixture, ChoosesTheHandlesThatAllowTheType)
{
    auto a = handle(kind(0, Flag::Selectable, 0x3FF), {0, 0}, 1, d1, user);
    auto b = handle(kind(0, Flag::Selectable, 0x10), {0, 0}, 2, d1, user);
    auto fixed = handle(kind(0, Flag::Selectable | Flag::Fixed, 0x3FF), {5, 5}, 3, d2, user);
    // The last argument true leaves out fixed handles. Handle b drops out as well, because its
    // mask 0x10 shares no bit with type 3.
    auto op =
        VRNGrabpointOperation::operationWithType(3, fixed, {a, b, fixed}, nullptr, nullptr, true);
    EXPECT_EQ(op->grabpoints(), QList<VRNGrabpointRepresentationPtr>({a}));
    EXPECT_EQ(op->masterGrabIndex(), VRNNotFound);
    // The master handle was left out of the list, so it has no index, but its position is still
    // kept as the starting point of the drag.
    EXPECT_EQ(op->originalPositionOfMasterGrab(), Point(5, 5));
    EXPECT_EQ(op->usersOfDelegate(d1.get()), QList<platform::ObjectPtr>({user}));
    op = VRNGrabpointOperation::operationWithType(3, fixed, {a, b, fixed}, nullptr, nullptr, false);
    EXPECT_EQ(op->grabpoints().size(), 2);
    // With fixed handles allowed the list is a, fixed; b is still missing, so the master's index
    // is 1.
    EXPECT_EQ(op->masterGrabIndex(), 1u);
    EXPECT_EQ(op->possibleGrabpointOperations(), 0x3FFu);
    // One shared bit is enough to take part, and the possible operations are the union of the
    // handles' masks: 0x3 | 0x14 = 0x17.
    EXPECT_EQ(VRNGrabpointOperation::operationWithType(
                  0x1F, nullptr, {handle(kind(0, 0, 3), {0, 0}), handle(kind(0, 0, 0x14), {0, 0})},
                  nullptr, nullptr, false)
                  ->possibleGrabpointOperations(),
              0x17u);
}

TEST_F(OperationFixture, StepsReachEveryHandleWithSafeFactors)
{
    auto a = handle(k, {0, 0}, 1, d1, user);
    auto b = handle(k, {100, 50}, 2, d1, user);
    auto op =
        VRNGrabpointOperation::operationWithType(Op::Resize | 3, a, {a, b}, nullptr, watcher, true);
    ASSERT_TRUE(op->prepareForGrabpointOperationWithModifierFlags(0, nullptr));
    // Drops the "prepare" lines, so the list holds only what the following step causes.
    d1->calls.clear();
    op->translateTo({50, 60}, {40, 40});
    // The second point is the previous location, so the step is (50 - 40, 60 - 40) = (10, 20).
    // Both handles get it first; then their shared delegate gets a single update.
    EXPECT_EQ(d1->calls, QStringList({"translate 1 10,20", "translate 2 10,20", "update"}));
    op->scaleBy({0, 2}, {});
    // A factor of 0 would collapse the objects and couldn't be undone by later factors, so it is
    // replaced by 1; the other direction keeps its 2.
    EXPECT_EQ(d1->lastFactors, Size(1, 2));
    op->changeSizeBy({0, 0}, {});
    EXPECT_EQ(d1->lastFactors, Size(1, 1));
    // Several handles: the target size against the extent of their
    // positions (100 x 50), in both directions.
    op->changeSizeTo({200, 80}, {});
    // 200 / 100 = 2 and 80 / 50 = 1.6. The target size is turned into factors because several
    // handles can't share one absolute size.
    EXPECT_EQ(d1->lastFactors, Size(2, 1.6));
    op->changeSizeTo({100, 25}, {});
    EXPECT_EQ(d1->lastFactors, Size(1, 0.5));
    op->finishOperation();

    auto single =
        VRNGrabpointOperation::operationWithType(Op::Resize, a, {a}, nullptr, nullptr, true);
    d1->calls.clear();
    single->changeSizeTo({200, 80}, {});
    // A single handle is given the target size itself, as its delegate can apply it directly.
    EXPECT_EQ(d1->calls, QStringList({"sizeTo 1 200,80", "update"}));
    auto none =
        VRNGrabpointOperation::operationWithType(Op::Resize, nullptr, {}, nullptr, watcher, true);
    watcher->calls.clear();
    none->changeSizeTo({1, 1}, {});
    EXPECT_TRUE(watcher->calls.isEmpty()) << "no handles: not even an update";
}

TEST_F(OperationFixture, ARefusedPreparationTellsNoOne)
{
    auto earlier = VRNGrabpointOperation::operationWithType(3, nullptr, {}, nullptr, nullptr, true);
    // Makes the earlier operation current, so the test can see that the refused one doesn't
    // replace it.
    ASSERT_TRUE(earlier->prepareForGrabpointOperationWithModifierFlags(0, nullptr));
    auto a = handle(k, {0, 0}, 1, d1, user);
    auto b = handle(k, {0, 0}, 2, d2, user);
    d2->refusePrepare = true;
    auto op = VRNGrabpointOperation::operationWithType(3, a, {a, b}, nullptr, watcher, true);
    platform::Error error;
    // The first delegate has agreed by the time the second refuses. The operation's own delegate
    // is told nothing and the error of the refusing one is handed on.
    EXPECT_FALSE(op->prepareForGrabpointOperationWithModifierFlags(0, &error));
    EXPECT_EQ(error.localizedDescription(), "no");
    EXPECT_EQ(VRNGrabpointOperation::currentOperation(), earlier);
    EXPECT_TRUE(watcher->calls.isEmpty());
    earlier->finishOperation();
    EXPECT_FALSE(VRNGrabpointOperation::currentOperation());
}

TEST_F(OperationFixture, FinishingDeselectsAndARefusedFinishAborts)
{
    auto a = handle(k, {0, 0}, 1, d1, user);
    auto b = handle(k, {0, 0}, 2, d2, user);
    auto c = handle(k, {0, 0}, 3, d2, user);
    // The handles must be selected before the operation is prepared, since later changes are
    // ignored until it ends.
    for (auto &h : {a, b, c})
        h->setSelected(true);
    auto op = VRNGrabpointOperation::operationWithType(3, a, {a, b, c}, nullptr, watcher, true);
    ASSERT_TRUE(op->prepareForGrabpointOperationWithModifierFlags(0, nullptr));
    a->setSelected(false);
    EXPECT_TRUE(a->isSelected()) << "the operation freezes the selection";
    op->deselectGrabpointWhenOperationFinished(a, true);
    op->deselectGrabpointWhenOperationFinished(b, true);
    // The last request for a handle counts: b was marked and unmarked again, so it stays selected
    // while a does not.
    op->deselectGrabpointWhenOperationFinished(b, false);
    op->finishOperation();
    EXPECT_FALSE(a->isSelected());
    EXPECT_TRUE(b->isSelected());
    EXPECT_EQ(watcher->calls.last(), "finished");
    EXPECT_FALSE(VRNGrabpointOperation::currentOperation());

    d1->refuseFinish = true;
    auto both = VRNGrabpointOperation::operationWithType(3, a, {a, b}, nullptr, watcher, true);
    // The first operation left a deselected; selecting it again has to happen before preparation,
    // which freezes the selection.
    a->setSelected(true);
    d1->calls.clear();
    d2->calls.clear();
    ASSERT_TRUE(both->prepareForGrabpointOperationWithModifierFlags(0, nullptr));
    both->deselectGrabpointWhenOperationFinished(b, true);
    both->finishOperation();
    // Both delegates are asked although the first already refuses, and one refusal is enough to
    // abort the operation for both, including the delegate that agreed.
    EXPECT_EQ(d1->calls, QStringList({"prepare 1", "shouldFinish", "abort 1"}));
    EXPECT_EQ(d2->calls, QStringList({"prepare 2", "shouldFinish", "abort 2"}));
    EXPECT_EQ(watcher->calls.last(), "aborted");
    EXPECT_TRUE(b->isSelected()) << "an abort deselects nothing";
}

TEST_F(OperationFixture, AFailedDeletionStopsAtTheFailingHandle)
{
    auto a = handle(k, {0, 0}, 1, d1, user);
    auto b = handle(k, {0, 0}, 2, d1, user);
    auto c = handle(k, {0, 0}, 3, d1, user);
    // The shared kind doesn't allow deletion, so the mask is set on each handle; otherwise the
    // operation would have none to work on.
    for (auto &h : {a, b, c})
        h->setOperationMask(Op::Delete);
    d1->failDeleteOf = {b.get()};
    QList<platform::ObjectPtr> presentedBy;
    // The presenter is shared by all handles and this one refers to a local list, so it must be
    // removed before the test returns.
    VRNGrabpointRepresentation::setErrorPresenter(
        [&](const platform::ObjectPtr &u, const platform::Error &) {
            presentedBy << u;
            return true;
        });
    auto op =
        VRNGrabpointOperation::operationWithType(Op::Delete, b, {a, b, c}, nullptr, nullptr, true);
    op->deleteOperation();
    VRNGrabpointRepresentation::setErrorPresenter({});
    // Handle 3 is not asked any more, but handle 1 has already been deleted; a failure does not
    // bring it back.
    EXPECT_EQ(d1->calls, QStringList({"delete 1", "delete 2"}));
    // The error is shown once, to the user of the handle that failed.
    EXPECT_EQ(presentedBy, QList<platform::ObjectPtr>({user}));
}

TEST_F(OperationFixture, TypeChangesAreToldOnlyWhenTheyChange)
{
    auto a = handle(k, {0, 0}, 1, d1, user);
    auto op = VRNGrabpointOperation::operationWithType(3, a, {a}, nullptr, watcher, true);
    op->changeOperationTo(3);
    // Setting the type it already has is no change, so neither delegate is told.
    EXPECT_TRUE(d1->calls.isEmpty());
    // Only a high bit differs, but the whole value is compared, so this counts as a change.
    op->changeOperationTo(0x40000003);
    EXPECT_EQ(d1->calls, QStringList({"type 3->40000003"}));
    EXPECT_EQ(watcher->calls, QStringList({"type"}));
}

} // namespace

namespace {

TEST(GrabpointEvent, CarriesTheHandleWithASixteenBitSubtype)
{
    auto h = handle(kind(), {1, 2});
    const VRNEvent event = VRNEvent::grabpointEventWithType(
        0x10001, {10, 20}, platform::CommandKeyMask, 12.5, nullptr, h);
    EXPECT_EQ(event.type(), platform::EventType::ApplicationDefined);
    // Just the low 16 bits of the type fit the subtype: 0x10001 becomes 1, so types that differ
    // only above them can't be told apart in the event.
    EXPECT_EQ(event.subtype(), 1);
    EXPECT_EQ(event.locationInWindow(), Point(10, 20));
    EXPECT_EQ(event.modifierFlags(), platform::EventModifierFlags(platform::CommandKeyMask));
    EXPECT_EQ(event.timestamp(), 12.5);
    const VRNEvent copy = event;
    // The handle travels with the event when it is copied, not only with the object first created.
    EXPECT_EQ(copy.grabpoint(), h);
}

TEST(GrabpointRepresentation, FixedHandlesShowTheNotAllowedCursor)
{
    auto k = kind();
    EXPECT_EQ(k->defaultCursor(), platform::Cursor::arrowCursor());
    auto h = handle(k, {0, 0});
    h->setCurrentCursor(platform::Cursor::crosshairCursor());
    EXPECT_EQ(h->currentCursor(), platform::Cursor::crosshairCursor());
    h->changeFlag(Flag::Fixed, true);
    // Being fixed wins over a cursor set by hand, without the caller having to change that cursor.
    EXPECT_EQ(h->currentCursor(), platform::Cursor::operationNotAllowedCursor());
    h->changeFlag(Flag::Fixed, false);
    // Drops the cursor set by hand, so the handle shows its kind's default, the arrow, again.
    h->resetCurrentCursor();
    EXPECT_EQ(h->currentCursor(), platform::Cursor::arrowCursor());
}

} // namespace

/*
 * Runs a slider in which a VRNSliderHandle holds each handle's state and a HandleView subview
 * shows it. mouseDown() finds the handle under the pointer, and trackHandle() then runs its own
 * event loop, calling updateHandle() to move the view, derive the ratio and record values in
 * m_values. placeHandle() goes from ratio to frame and updateHandle() from frame to ratio, so both
 * must use the same trackLength(). setRatio() and setValue() leave m_values alone; the next change
 * recorded in a drag picks up what they did.
 */
#include "AppKit/Views/VRNMultiHandleSlider/VRNMultiHandleSlider.h"

#include "AppKit/VRNControlDrawing/VRNControlDrawing.h"
#include "Foundation/RunLoop.h"
#include "Interface/Application.h"
#include "Runtime/Exception.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNSliderHandle, [](Class &) {})
PLATFORM_DEFINE_CLASS(VRNMultiHandleSlider, [](Class &) {})

namespace {

// Changes of a ratio or value no larger than this count as none.
constexpr float kEpsilon = std::numeric_limits<float>::epsilon();

// Shows a handle's image.
class HandleView : public View
{
    PLATFORM_OBJECT(HandleView, View)

public:
    HandleView() = default;
    HandleView(const Rect &frame, const Image &image) : View(frame), m_image(image) {}
    // mouseDown() and boundaryForHandle() skip views without this tag.
    long tag() const override { return VRNMultiHandleSlider::kHandleTag; }
    bool isFlipped() const override { return false; }
    // Clicks go to the slider.
    ViewPtr hitTest(const Point &) override { return nullptr; }
    void drawRect(const Rect &, GraphicsContext &context) override
    {
        if (!m_image.isNull())
            context.drawImage(bounds(), m_image);
    }

private:
    Image m_image;
};

} // namespace

PLATFORM_DEFINE_CLASS_NAMED(HandleView, "VRNSliderHandleView", [](Class &) {})

float VRNMultiHandleSlider::trackLength() const
{
    // The distance a handle's left edge can travel: a width of 213 leaves 200. It is negative when
    // the slider is narrower than a handle, which drawRect() and updateHandle() check for.
    return float(bounds().size.width) - float(kHandleWidth);
}

void VRNMultiHandleSlider::addHandle(const QString &name, const Image &image, float initRatio,
                                     VRNSliderHandle::Conversion valueBlock,
                                     VRNSliderHandle::Conversion invValueBlock)
{
    auto handle = create<VRNSliderHandle>();
    handle->setName(name);
    handle->setHandleImage(image);
    handle->setCurRatio(initRatio);
    handle->setValueBlock(std::move(valueBlock));
    handle->setInvValueBlock(std::move(invValueBlock));
    // Adding under a name in use replaces that handle, so its view has to go first or it would
    // stay on the slider with nothing to move it.
    if (auto old = this->handle(name))
        if (auto view = old->handleView())
            view->removeFromSuperview();
    m_handles[name] = handle;
    m_values[name] = handle->curValue();
    auto view = create<HandleView>(Rect(0, 0, kHandleWidth, kHandleHeight), image);
    addSubview(view);
    // The handle's pointer is weak; being a subview is what keeps the view alive.
    handle->setHandleView(view);
    placeHandle(*handle);
    setNeedsDisplay(true);
}

VRNSliderHandlePtr VRNMultiHandleSlider::handle(const QString &name) const
{
    auto it = m_handles.find(name);
    return it == m_handles.end() ? nullptr : it->second;
}

float VRNMultiHandleSlider::ratioOfHandle(const QString &name) const
{
    auto h = handle(name);
    return h ? h->curRatio() : 0;
}

void VRNMultiHandleSlider::setRatio(float ratio, const QString &name)
{
    auto h = handle(name);
    if (!h)
        return;
    // Stored as given; setValue() clamps before it calls this.
    h->setCurRatio(ratio);
    placeHandle(*h);
    setNeedsDisplay(true);
}

float VRNMultiHandleSlider::valueOfHandle(const QString &name) const
{
    auto h = handle(name);
    return h ? h->curValue() : 0;
}

void VRNMultiHandleSlider::setValue(float value, const QString &name)
{
    // Without an inverse block the value is itself the ratio, so 1.7 ends up at 1.
    if (auto h = handle(name))
        setRatio(std::clamp(h->ratioForValue(value), 0.0f, 1.0f), name);
}

bool VRNMultiHandleSlider::constrainSlidingRangeOfHandle(const QString &name) const
{
    auto h = handle(name);
    return h ? h->constrainSlidingRange() : true;
}

void VRNMultiHandleSlider::setConstrainSlidingRange(bool on, const QString &name)
{
    if (auto h = handle(name))
        h->setConstrainSlidingRange(on);
}

void VRNMultiHandleSlider::placeHandle(VRNSliderHandle &handle)
{
    auto view = handle.handleView();
    if (!view)
        return;
    // This is the left edge: at ratio 0.5 and width 213 it is 100, which puts the handle's centre
    // at 106.5, the middle of the slider.
    const float x = handle.curRatio() * trackLength();
    // 7 is half of kHandleHeight, so the handle sits centred vertically.
    const float y = (float(bounds().origin.y) + float(bounds().size.height) / 2) - 7;
    view->setFrame(Rect(x, y, kHandleWidth, kHandleHeight));
}

void VRNMultiHandleSlider::layoutHandles()
{
    for (auto &[name, handle] : m_handles)
        placeHandle(*handle);
}

void VRNMultiHandleSlider::setFrame(const Rect &frame)
{
    // Comes first because placeHandle() reads the bounds.
    View::setFrame(frame);
    layoutHandles();
}

void VRNMultiHandleSlider::drawRect(const Rect &, GraphicsContext &context)
{
    const Size size = bounds().size;
    const float t = trackLength();
    if (t <= 0)
        return;
    context.saveGState();
    context.setFillColor(VRNGrayColor());
    // Inset by half a handle at both ends, so the bar starts and stops under the centres of
    // handles at ratio 0 and 1.
    context.fillRect(Rect((size.width - t) / 2, (size.height - 4) / 2, t, 4));
    context.restoreGState();
}

void VRNMultiHandleSlider::mouseDown(const Event &event)
{
    const Point p = event.locationInView(*this);
    // The map is sorted by name, so where handles overlap the one whose name sorts first is taken.
    for (auto &[name, handle] : m_handles) {
        auto view = handle->handleView();
        if (view && view->tag() == kHandleTag && view->frame().containsPoint(p)) {
            trackHandle(handle, event);
            return;
        }
    }
}

std::pair<double, double>
VRNMultiHandleSlider::boundaryForHandle(const VRNSliderHandle &handle) const
{
    // Starts from the full width and narrows it to the nearest constrained neighbour on either
    // side. With this handle at 100 to 113 and neighbours at 40 to 53 and 150 to 163, the result
    // is 53 to 150.
    double lo = 0, hi = bounds().size.width;
    auto view = handle.handleView();
    if (!view)
        return {lo, hi};
    const Rect own = view->frame();
    for (auto &[name, other] : m_handles) {
        if (other.get() == &handle || !other->constrainSlidingRange())
            continue;
        auto otherView = other->handleView();
        if (!otherView || otherView->tag() != kHandleTag)
            continue;
        const Rect r = otherView->frame();
        // A neighbour that already overlaps this handle passes neither test and sets no limit.
        if (r.maxX() <= own.minX())
            lo = std::max(lo, r.maxX());
        else if (own.maxX() <= r.minX())
            hi = std::min(hi, r.minX());
    }
    return {lo, hi};
}

void VRNMultiHandleSlider::updateHandle(VRNSliderHandle *handle, float *oldRatio,
                                        const std::optional<std::pair<double, double>> &boundary,
                                        const Point &pointer)
{
    PLATFORM_PARAMETER_ASSERT(handle != nullptr);
    PLATFORM_PARAMETER_ASSERT(oldRatio != nullptr);
    auto view = handle->handleView();
    if (!view)
        return;
    const float width = float(bounds().size.width);
    const float lo = boundary ? float(boundary->first) : 0.0f;
    const float hi = boundary ? float(boundary->second) : width;
    const float half = float(view->frame().width()) / 2;
    float c = float(pointer.x);
    // The limits hold for the view's edges while the pointer gives its centre. With lo 53 and half
    // 6.5, a pointer at 55 would put the left edge at 48.5, so the centre becomes 59.5 and the
    // edge 53.
    if (c - half < lo)
        c = lo + half;
    if (hi < c + half)
        c = hi - half;
    Rect frame = view->frame();
    frame.origin.x = c - half;
    view->setFrame(frame);
    const float t = trackLength();
    // The inverse of placeHandle(): a left edge at 53 on a track of 200 gives 0.265. A track
    // without length gives 0 instead of a division by zero.
    const float ratio = t > 0 ? (c - half) / t : 0.0f;
    handle->setCurRatio(ratio);
    setNeedsDisplay(true);
    // Recording depends on a block being set. oldRatio advances here alone, so the next tick
    // compares with the last recorded position.
    if (std::abs(ratio - *oldRatio) > kEpsilon && m_valueChangedBlock) {
        *oldRatio = ratio;
        // Goes through all handles, not just the dragged one, to catch ratios set from code since
        // the last recording.
        for (auto &[name, h] : m_handles) {
            const float recorded = m_values.value(name).toFloat();
            if (std::abs(h->curValue() - recorded) > kEpsilon)
                m_values[name] = h->curValue();
        }
        // When not continuous, trackHandle() reports once after its loop.
        if (m_continuous)
            m_valueChangedBlock(m_values);
    }
}

void VRNMultiHandleSlider::trackHandle(const VRNSliderHandlePtr &handle, const Event &mouseDown)
{
    // Keeps the slider alive through the loop, even if a value block drops the last other
    // reference to it.
    auto keep = shared_from_this();
    auto *app = Application::instance();
    Point pointer = mouseDown.locationInView(*this);
    const bool continuous = m_continuous;
    // Measured once, before the drag moves anything. An unconstrained handle gets no boundary and
    // may cross its neighbours over the full width.
    std::optional<std::pair<double, double>> boundary;
    if (handle->constrainSlidingRange())
        boundary = boundaryForHandle(*handle);
    float oldRatio = handle->curRatio();
    if (app && mouseDown.type() != EventType::LeftMouseUp) {
        // Ticks drive the movement: pointer events in between just update the position, so a burst
        // of them costs one update per tick.
        app->startPeriodicEvents(0.05, 0.05);
        const unsigned long long mask =
            eventMaskFor(EventType::LeftMouseDown) | eventMaskFor(EventType::LeftMouseUp) |
            eventMaskFor(EventType::MouseMoved) | eventMaskFor(EventType::LeftMouseDragged) |
            eventMaskFor(EventType::Periodic);
        while (auto next = app->nextEventMatchingMask(mask, -1, EventTrackingRunLoopMode)) {
            if (next->type() == EventType::Periodic) {
                updateHandle(handle.get(), &oldRatio, boundary, pointer);
                continue;
            }
            pointer = next->locationInView(*this);
            // The release position is where the user let go: a drag quicker
            // than a tick still moves the handle there.
            if (next->type() == EventType::LeftMouseUp) {
                updateHandle(handle.get(), &oldRatio, boundary, pointer);
                break;
            }
        }
        // Reached on release and also when the loop ends for lack of an event.
        app->stopPeriodicEvents();
    }
    // Sent even if the handle did not move.
    if (!continuous && m_valueChangedBlock)
        m_valueChangedBlock(m_values);
}

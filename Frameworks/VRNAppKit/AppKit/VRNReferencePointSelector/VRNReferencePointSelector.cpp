/*
 * Shows a grid of nine reference points and lets the user pick one by pressing or dragging. The
 * control forwards drawing and mouse presses to its cell, which holds the chosen index: 0 to 8, or
 * -1 for none. Drawing and hit testing share rectList() and gridTransform(), so a click finds the
 * square seen at that place even when the grid is flipped or rotated. Each hit during a drag
 * stores the index and sends the action.
 */
#include "AppKit/VRNReferencePointSelector/VRNReferencePointSelector.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Foundation/RunLoop.h"
#include "Graphics/GraphicsContext.h"
#include "Interface/Application.h"

#include <cmath>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNReferencePointSelectorCell, [](Class &) {})
PLATFORM_DEFINE_CLASS(VRNReferencePointSelector, [](Class &) {})

namespace {

const Color kBlack = Color::deviceGray(0, 1);

void strokeRect(GraphicsContext &context, const Rect &rect)
{
    context.setStrokeColor(kBlack);
    context.setLineWidth(1);
    context.beginPath();
    context.addRect(rect);
    context.strokePath();
}

void strokeLine(GraphicsContext &context, double x1, double y1, double x2, double y2)
{
    context.setStrokeColor(kBlack);
    context.setLineWidth(1);
    context.beginPath();
    context.moveTo(x1, y1);
    context.lineTo(x2, y2);
    context.strokePath();
}

void fillTriangle(GraphicsContext &context, Point a, Point b, Point c)
{
    context.setFillColor(kBlack);
    context.beginPath();
    context.moveTo(a);
    context.lineTo(b);
    context.lineTo(c);
    context.closePath();
    context.fillPath();
}

// The nine-point grid, 39 x 39, with its origin at the context's origin.
void drawGridImage(GraphicsContext &context)
{
    // Half-unit coordinates make the 1-wide lines cover whole units: a square at 4.5 spans 4 to 11
    // with its outline.
    const double origins[] = {4.5, 16.5, 28.5};
    for (double x : origins)
        for (double y : origins)
            strokeRect(context, Rect(x, y, 6, 6));
    // Joins the eight outer squares along the edges of the grid, across the gaps from 10.5 to 16.5
    // and from 22.5 to 28.5.
    for (double c : {7.5, 31.5}) {
        strokeLine(context, 10.5, c, 16.5, c);
        strokeLine(context, 22.5, c, 28.5, c);
        strokeLine(context, c, 10.5, c, 16.5);
        strokeLine(context, c, 22.5, c, 28.5);
    }
    // Marks of the top: around the top-middle square (16.5, 28.5, 6, 6).
    fillTriangle(context, {17.5, 35.5}, {21.5, 35.5}, {19.5, 37.5});
    fillTriangle(context, {17.5, 27.5}, {21.5, 27.5}, {19.5, 25.5});
    fillTriangle(context, {15.5, 29.5}, {15.5, 33.5}, {13.5, 31.5});
    fillTriangle(context, {23.5, 29.5}, {23.5, 33.5}, {25.5, 31.5});
}

void drawSingleImage(GraphicsContext &context)
{
    strokeRect(context, Rect(16.5, 16.5, 6, 6));
    strokeLine(context, 5.5, 19.5, 16.06, 19.5);
    strokeLine(context, 22.5, 19.5, 33.06, 19.5);
    strokeRect(context, Rect(18.5, 18.5, 2, 2));
}

void drawPointImage(GraphicsContext &context)
{
    context.setFillColor(kBlack);
    context.fillRect(Rect(1.5, 1.5, 5, 5));
    strokeRect(context, Rect(1.5, 1.5, 5, 5));
}

} // namespace

// --- cell

const std::array<Rect, 9> &VRNReferencePointSelectorCell::rectList()
{
    // The order defines the stored index, with larger y towards the top: the middles of the top,
    // left, bottom and right edges, then top left, top right, bottom right, bottom left and the
    // centre. Each rectangle is a square of drawGridImage() with its outline, moved by the 3 units
    // used in drawing: 16.5 - 0.5 + 3 = 19.
    static const std::array<Rect, 9> rects = {
        Rect(19, 31, 7, 7), Rect(7, 19, 7, 7), Rect(19, 7, 7, 7),
        Rect(31, 19, 7, 7), Rect(7, 31, 7, 7), Rect(31, 31, 7, 7),
        Rect(31, 7, 7, 7),  Rect(7, 7, 7, 7),  Rect(19, 19, 7, 7),
    };
    return rects;
}

void VRNReferencePointSelectorCell::init()
{
    Cell::init();
    setContinuous(true);
    m_angle = 0;
    m_horizontalFlipped = m_verticalFlipped = m_singlePointMode = false;
    setIntegerValue(4);
}

void VRNReferencePointSelectorCell::setObjectValue(const QVariant &value)
{
    // Whatever gives no index from 0 to 8 ends as -1. Doubles lose their fraction, so 3.7 gives 3
    // and -0.5 gives 0, but the upper limit is tested before the cut and 8.2 gives -1.
    long index = -1;
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double v = value.toDouble();
        if (v <= 8 && std::isfinite(v)) {
            const double t = std::trunc(v);
            index = t < 0 ? -1 : long(t);
        }
    } else if (value.isValid()) {
        bool ok = false;
        const qlonglong v = value.toLongLong(&ok);
        index = ok && v >= -1 && v <= 8 ? long(v) : -1;
    }
    Cell::setObjectValue(qlonglong(index));
    changed();
}

int VRNReferencePointSelectorCell::compare(const VRNReferencePointSelectorCell &other) const
{
    const long a = integerValue(), b = other.integerValue();
    return a < b ? -1 : a > b ? 1 : 0;
}

void VRNReferencePointSelectorCell::changed()
{
    if (auto *control = controlView())
        control->setNeedsDisplay(true);
}

void VRNReferencePointSelectorCell::setAngle(double degrees)
{
    m_angle = degrees;
    changed();
}

void VRNReferencePointSelectorCell::setHorizontalFlipped(bool flipped)
{
    m_horizontalFlipped = flipped;
    changed();
}

void VRNReferencePointSelectorCell::setVerticalFlipped(bool flipped)
{
    m_verticalFlipped = flipped;
    changed();
}

void VRNReferencePointSelectorCell::setSinglePointMode(bool on)
{
    m_singlePointMode = on;
    changed();
}

std::shared_ptr<VRNReferencePointSelectorCell> VRNReferencePointSelectorCell::copy() const
{
    // Just the properties listed here are carried over, so a new one needs its own line.
    auto cell = create<VRNReferencePointSelectorCell>();
    cell->setTarget(target());
    cell->setAction(action());
    cell->setEnabled(isEnabled());
    cell->setTag(tag());
    cell->setReferencePoint(referencePoint());
    cell->setVerticalFlipped(m_verticalFlipped);
    cell->setHorizontalFlipped(m_horizontalFlipped);
    cell->setSinglePointMode(m_singlePointMode);
    cell->setAngle(m_angle);
    return cell;
}

AffineTransform VRNReferencePointSelectorCell::gridTransform() const
{
    AffineTransform t;
    // The flips and the rotation are taken about (22, 22), not about the origin.
    t.translate(22, 22);
    t.scale(m_horizontalFlipped ? -1 : 1, m_verticalFlipped ? -1 : 1);
    t.rotateByDegrees(360 - m_angle);
    t.translate(-22, -22);
    return t;
}

int VRNReferencePointSelectorCell::indexAtPoint(const Point &point) const
{
    // Takes the point back to the unturned grid, where the rectangles are upright. With a
    // horizontal flip alone, (10, 34) becomes (34, 34) and gives index 5 instead of 4.
    const Point grid = gridTransform().inverted().transformPoint(point);
    const auto &rects = rectList();
    for (int i = 0; i < int(rects.size()); ++i)
        if (rects[size_t(i)].containsPoint(grid))
            return i;
    return -1;
}

bool VRNReferencePointSelectorCell::trackMouse(const Event &mouseDown, Control &control)
{
    // The action may drop the last other reference to the cell or the control; these two keep them
    // alive until tracking ends.
    auto keepCell = shared_from_this();
    auto keepControl = control.shared_from_this();
    auto *app = Application::instance();
    const unsigned long long mask =
        eventMaskFor(EventType::LeftMouseDragged) | eventMaskFor(EventType::LeftMouseUp);
    Event current = mouseDown;
    for (;;) {
        const int index = indexAtPoint(current.locationInView(control));
        if (index < 0)
            return true; // off the cells: the drag is not followed further
        setReferencePoint(index);
        // Sent for every event that hits a square, even when the index stays the same.
        control.sendAction(action(), target().get());
        std::optional<Event> next;
        if (app)
            next = app->nextEventMatchingMask(mask, -1, EventTrackingRunLoopMode);
        // The release ends the drag without being hit-tested, so the last point hit before it
        // stays chosen. Without an application the press alone counts.
        if (!next || next->type() == EventType::LeftMouseUp)
            return true;
        current = *next;
    }
}

void VRNReferencePointSelectorCell::drawInteriorWithFrame(const Rect &, View &,
                                                          GraphicsContext &context)
{
    context.saveGState();
    context.setAlpha(isEnabled() ? 1.0 : 0.4);
    // This mode leaves out gridTransform(), so flips and angle do not show.
    if (m_singlePointMode) {
        context.translateCTM(3, 3);
        drawSingleImage(context);
    } else {
        context.concatCTM(gridTransform());
        // The shift by 3 is for the grid image alone; rectList() already contains it, so it must
        // be undone before the marker is placed.
        context.saveGState();
        context.translateCTM(3, 3);
        drawGridImage(context);
        context.restoreGState();
        const long index = referencePoint();
        // An index of -1 shows the grid without a marker, and the check also guards the array
        // access.
        if (index >= 0 && index <= 8) {
            const Rect cell = rectList()[size_t(index)];
            context.translateCTM(cell.origin.x, cell.origin.y);
            drawPointImage(context);
        }
    }
    context.restoreGState();
}

void VRNReferencePointSelectorCell::encodeWithCoder(KeyedArchiver &coder) const
{
    coder.encodeInt64(integerValue(), QStringLiteral("_value"));
}

bool VRNReferencePointSelectorCell::initWithCoder(KeyedUnarchiver &)
{
    m_angle = 0;
    m_horizontalFlipped = m_verticalFlipped = m_singlePointMode = false;
    setIntegerValue(4);
    setContinuous(true);
    return true;
}

// --- control

void VRNReferencePointSelector::init()
{
    // Made first, so that Control::init() runs with this cell already in place.
    m_cell = create<VRNReferencePointSelectorCell>();
    Control::init();
}

std::shared_ptr<VRNReferencePointSelectorCell> VRNReferencePointSelector::selectorCell() const
{
    // The cast is unchecked, so a cell of another type must not be put into this control.
    return std::static_pointer_cast<VRNReferencePointSelectorCell>(cell());
}

bool VRNReferencePointSelector::acceptsFirstMouse(const Event *)
{
    // Lets the click that brings the window forward pick a point as well.
    return true;
}

void VRNReferencePointSelector::mouseDown(const Event &event)
{
    auto keep = shared_from_this();
    selectorCell()->trackMouse(event, *this);
}

void VRNReferencePointSelector::drawRect(const Rect &, GraphicsContext &context)
{
    cell()->drawInteriorWithFrame(bounds(), *this, context);
}

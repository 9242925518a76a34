/*
 * Stores what the handles of one kind have in common and paints a single handle from it. drawRect
 * joins the kind's style, colour and shadow with the flags, bounds and position of the
 * representation it is given, so one kind serves many handles. The setters mostly just store;
 * setDefaultFlags and setDefaultImage also adjust what they keep. The fallback colour is shared by
 * all kinds and read at drawing time.
 */
#include "VRNGrabpoint.h"

#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointRepresentation.h"
#include "AppKitExtensions/BezierPathDrawing.h"

#include "Geometry/BezierPath.h"
#include "Graphics/GraphicsContext.h"
#include "Interface/Cursor.h"
#include "Runtime/Log.h"

#include <cmath>

using platform::BezierPath;
using platform::Color;
using platform::Point;
using platform::Rect;
using platform::Size;

PLATFORM_DEFINE_CLASS(VRNGrabpoint, [](platform::Class &c) { c.setVersion(1); })

namespace {

// The knob colour of the desktop's controls: a dark grey.
Color gGrabpointColor = Color::deviceGray(0.33);

Color lightGray()
{
    return Color::deviceGray(2.0 / 3.0);
}

// Without VisibleOnlyWhenSelected the flags pass unchanged. With it, Hidden is recomputed whatever
// the caller passed: 0x200 becomes 0x300 (not selected, so hidden), and 0x340 becomes 0x240
// (selected, so shown).
quint64 keepHiddenOppositeToSelected(quint64 flags)
{
    if (flags & VRNGrabpointFlag::VisibleOnlyWhenSelected) {
        if (flags & VRNGrabpointFlag::Selected)
            flags &= ~VRNGrabpointFlag::Hidden;
        else
            flags |= VRNGrabpointFlag::Hidden;
    }
    return flags;
}

// Needs a current graphics context, which drawRect has checked before it gets here. The path is
// relative to the handle's position, given as `at`.
void fill(const BezierPath &path, const Point &at, const Color &color, bool antiAliasing)
{
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    context->setFillColor(color);
    VRNAppKit::fillAsGrabpointAtPoint(path, at, antiAliasing);
}

void stroke(const BezierPath &path, const Point &at, const Color &color, bool antiAliasing)
{
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    context->setStrokeColor(color);
    // The stroke works on a copy, so the caller's path stays as it was and can still be filled
    // afterwards, as the selected circle does.
    BezierPath copy = path;
    VRNAppKit::strokeAsGrabpointAtPoint(copy, at, 0, antiAliasing);
}

} // namespace

VRNGrabpoint::VRNGrabpoint() : m_defaultCursor(platform::Cursor::arrowCursor()) {}

VRNGrabpoint::VRNGrabpoint(const Size &defaultSize)
    : m_defaultSize(defaultSize), m_defaultCursor(platform::Cursor::arrowCursor())
{
}

VRNGrabpointPtr VRNGrabpoint::createWithDefaultSize(const Size &size)
{
    return platform::create<VRNGrabpoint>(size);
}

Color VRNGrabpoint::grabpointColor()
{
    return gGrabpointColor;
}

// Takes effect at the next drawing for kinds without a colour of their own, because drawRect reads
// the value each time.
void VRNGrabpoint::setGrabpointColor(const Color &color)
{
    gGrabpointColor = color;
}

void VRNGrabpoint::setDefaultSize(const Size &size)
{
    m_defaultSize = size;
}

void VRNGrabpoint::setDefaultFlags(quint64 flags)
{
    m_defaultFlags = keepHiddenOppositeToSelected(flags);
}

void VRNGrabpoint::setDefaultColor(const std::optional<Color> &color)
{
    m_defaultColor = color;
}

void VRNGrabpoint::setShadow(const std::optional<platform::Shadow> &shadow)
{
    m_shadow = shadow;
}

void VRNGrabpoint::setOwner(const platform::ObjectPtr &owner)
{
    m_owner = owner;
}

void VRNGrabpoint::setIdentifier(quint64 identifier)
{
    m_identifier = identifier;
}

void VRNGrabpoint::setStyle(quint64 style)
{
    m_style = style;
}

void VRNGrabpoint::setName(const QString &name)
{
    m_name = name;
}

Size VRNGrabpoint::sizeOfImage(const platform::Image &image)
{
    if (image.isNull())
        return {};
    // A resolution that is missing or not positive counts as 72, so one pixel is one point. An
    // image 144 pixels wide at 144 per inch gives 144 * 72 / 144 = 72 points.
    const double x = image.horizontalResolution() > 0 ? image.horizontalResolution() : 72;
    const double y = image.verticalResolution() > 0 ? image.verticalResolution() : 72;
    return {image.width() * 72.0 / x, image.height() * 72.0 / y};
}

void VRNGrabpoint::setDefaultImage(const VRNImagePtr &image)
{
    // Compares pointers, not pixels. Setting the same image object again returns early and so
    // keeps a default size that was set after the image.
    if (image == m_defaultImage)
        return;
    m_defaultImage = image;
    m_defaultSize = image ? sizeOfImage(*image) : Size();
}

void VRNGrabpoint::setDefaultCursor(const VRNCursorPtr &cursor)
{
    m_defaultCursor = cursor;
}

void VRNGrabpoint::setOperationMask(quint64 mask)
{
    m_operationMask = mask;
}

int VRNGrabpoint::compareByPriority(const VRNGrabpoint &other) const
{
    // Only this kind's owner is asked; the other kind's owner has no say. A null owner fails the
    // cast and ranks the same.
    if (const auto *comparison = dynamic_cast<const VRNGrabpointComparison *>(m_owner.get()))
        return comparison->compareGrabpointByPriority(*this, other);
    return VRNOrderedSame;
}

VRNGrabpointPtr VRNGrabpoint::copy() const
{
    // Created through the object's own class, so that a subclass is copied as itself; the plain
    // kind is the fallback when the class yields no instance.
    auto copy = std::static_pointer_cast<VRNGrabpoint>(objectClass().createInstance());
    if (!copy)
        copy = platform::create<VRNGrabpoint>();
    copy->setDefaultSize(m_defaultSize);
    copy->setDefaultFlags(m_defaultFlags);
    copy->setDefaultColor(m_defaultColor);
    copy->setShadow(m_shadow);
    copy->setOwner(m_owner);
    copy->setIdentifier(m_identifier);
    copy->setStyle(m_style);
    copy->setName(m_name);
    // The copy gets an image object of its own, while owner and cursor are shared with the
    // original.
    if (m_defaultImage)
        copy->setDefaultImage(std::make_shared<const platform::Image>(*m_defaultImage));
    copy->setDefaultCursor(m_defaultCursor);
    return copy;
}

void VRNGrabpoint::drawRect(const Rect &, const VRNGrabpointRepresentation &representation,
                            const std::optional<Color> &givenColor) const
{
    platform::GraphicsContext *context = platform::GraphicsContext::current();
    if (!context)
        return;
    // The kind's own colour wins over the one passed in, and the shared colour comes last.
    const Color base = m_defaultColor ? *m_defaultColor
                       : givenColor   ? *givenColor
                                      : gGrabpointColor;
    const quint64 f = representation.flags();
    if (f & (VRNGrabpointFlag::NotDrawn | VRNGrabpointFlag::Hidden))
        return;
    // Set after the early returns, so a handle that is not drawn leaves the context's shadow
    // alone.
    if (m_shadow)
        m_shadow->set();

    // Light grey replaces even a colour set on the kind; the white parts below stay white.
    const Color c = (f & VRNGrabpointFlag::Disabled) ? lightGray() : base;
    const Color white = Color::white();
    const bool selectable = f & VRNGrabpointFlag::Selectable;
    // Disabled handles take the shape of selected ones, and only the colour tells them apart.
    const bool selectedOrDisabled = f & (VRNGrabpointFlag::Selected | VRNGrabpointFlag::Disabled);
    const bool fixed = f & VRNGrabpointFlag::Fixed;
    // The bounds are relative to the position: the helpers move paths built from `b` to `p`. Code
    // that uses neither helper must add `p` itself or use frame().
    const Rect b = representation.bounds();
    const Point p = representation.position();

    switch (VRNGrabpointStyle(m_style)) {
    case VRNGrabpointStyle::Simple: {
        const BezierPath path = BezierPath::withRect(b);
        // Hollow means selectable but not selected: flags 0x10 give a white square with an
        // outline, while 0x50 or 0 give a solid one.
        if (!selectable || selectedOrDisabled) {
            fill(path, p, c, false);
        } else {
            fill(path, p, white, false);
            stroke(path, p, c, false);
        }
        break;
    }
    case VRNGrabpointStyle::Area:
        // Both bits are needed: 0x50 draws the outline, 0x40 or 0x10 alone draws nothing.
        if ((f & (VRNGrabpointFlag::Selectable | VRNGrabpointFlag::Selected)) ==
            (VRNGrabpointFlag::Selectable | VRNGrabpointFlag::Selected)) {
            context->setStrokeColor(c);
            VRNAppKit::strokeAsHelpPath(BezierPath::withRect(representation.frame()));
        }
        break;
    case VRNGrabpointStyle::Circle: {
        const BezierPath path = BezierPath::withOvalInRect(b);
        // A fixed circle that cannot be selected looks like a selectable one that is not selected.
        if (!selectable && fixed) {
            fill(path, p, white, true);
            stroke(path, p, c, true);
        } else if (!selectable) {
            fill(path, p, c, true);
        } else if (!selectedOrDisabled) {
            fill(path, p, white, true);
            stroke(path, p, c, true);
        } else if (!fixed) {
            // The fill comes after the stroke and covers the part of it inside the path. The fixed
            // variant below differs only in its white ring.
            stroke(path, p, c, true);
            fill(path, p, c, true);
        } else {
            stroke(path, p, white, true);
            fill(path, p, c, true);
        }
        break;
    }
    case VRNGrabpointStyle::Control: {
        // Half the size around the same centre: bounds of (-4, -4, 8, 8) give (-2, -2, 4, 4). The
        // full bounds are used for the square that marks a selected control.
        const Rect inner(b.origin.x + b.size.width / 4, b.origin.y + b.size.height / 4,
                         b.size.width / 2, b.size.height / 2);
        const BezierPath oval = BezierPath::withOvalInRect(inner);
        if (selectable) {
            stroke(oval, p, c, false);
            if (selectedOrDisabled)
                stroke(BezierPath::withRect(b), p, c, false);
        } else {
            fill(oval, p, c, false);
        }
        break;
    }
    case VRNGrabpointStyle::Image: {
        const VRNImagePtr image = representation.image();
        if (!image || image->isNull())
            break;
        // Centred on the device position of P at the kind's default size, in
        // device pixels, sharp (no interpolation).
        const platform::AffineTransform m = context->ctm();
        // Worked out before the transform is cancelled below. With a scale of 2, P at (10, 20)
        // lands on (20, 40); a 9 x 9 image then starts at (15.5, 35.5), rounded to (16, 36).
        const Point device = m.transformPoint(p);
        context->saveGState();
        // The inverse cancels the current transform, so one unit is one device pixel and zooming
        // does not scale the image. The saved state brings the transform and the alpha back
        // afterwards.
        context->concatCTM(m.inverted());
        if (f & VRNGrabpointFlag::Disabled)
            context->setAlpha(0.5);
        // Interpolation is switched off on a copy, as the representation hands out a pointer to a
        // const image.
        platform::Image sharp = *image;
        sharp.setInterpolates(false);
        const Size size = m_defaultSize;
        // On whole device pixels, so that the image stays crisp.
        context->drawImage(Rect(std::round(device.x - size.width / 2),
                                std::round(device.y - size.height / 2), size.width, size.height),
                           sharp);
        context->restoreGState();
        break;
    }
    case VRNGrabpointStyle::HorizontalLine:
    case VRNGrabpointStyle::VerticalLine: {
        // Lines show only while selected or disabled, and then only if selectable.
        if (!selectable || !selectedOrDisabled)
            break;
        const bool horizontal = VRNGrabpointStyle(m_style) == VRNGrabpointStyle::HorizontalLine;
        BezierPath line;
        if (horizontal) {
            line.moveTo({b.minX(), b.midY()});
            line.lineTo({b.maxX(), b.midY()});
        } else {
            line.moveTo({b.midX(), b.minY()});
            line.lineTo({b.midX(), b.maxY()});
        }
        // The help path stroke takes no position, so the line is moved to `p` here.
        line.transformUsingAffineTransform(platform::AffineTransform::translation(p.x, p.y));
        context->setStrokeColor(c);
        // The bounds' extent across the line becomes its width: a horizontal line with bounds 100
        // x 3 is 100 long and 3 thick, drawn at mid height.
        VRNAppKit::strokeAsHelpPathWithLineWidth(line, horizontal ? b.size.height : b.size.width,
                                                 false);
        break;
    }
    case VRNGrabpointStyle::None:
        break;
    case VRNGrabpointStyle::Mask: {
        const BezierPath path = BezierPath::withRect(b);
        // Differs from Simple only here: a mask that cannot be selected gets a white outline
        // around its solid square.
        if (!selectable) {
            fill(path, p, c, false);
            stroke(path, p, white, false);
        } else if (selectedOrDisabled) {
            fill(path, p, c, false);
        } else {
            fill(path, p, white, false);
            stroke(path, p, c, false);
        }
        break;
    }
    // setStyle takes a plain number, so values outside the enum can arrive here; they are logged
    // and nothing is drawn.
    default:
        platform::log(QStringLiteral("unknown grabpoint style"));
        break;
    }
}

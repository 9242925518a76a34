/*
 * Draws a button with the theme found under a key, and archives, restores and copies the settings
 * that steer the drawing. drawWithFrame chooses the route: check and radio types first, then the
 * bordered bezel styles, otherwise bezel plus interior. Each route turns the enabled, highlighted
 * and on states into a mask and asks the theme for colours or gradients with it. The bezel styles
 * share strokeAndFill or drawFillOnlyButton for the shape and drawTitleAndImage for the content.
 * The theme is looked up again for each drawing step, so nothing has to be refreshed when the key
 * changes.
 */
#include "QORTButtonCell.h"

#include "AppKit/QORStringDrawing/QORStringDrawing.h"
#include "AppKit/QORThemes/QORNamedGradients.h"
#include "AppKit/QORThemes/QORThemeDrawing.h"
#include "AppKit/QORThemes/QORThemeManager.h"
#include "AppKit/QORThemes/QORThemedCellCoding.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"

#include "Graphics/GraphicsContext.h"
#include "Interface/Button.h"

#include <QAbstractButton>

#include <algorithm>

using platform::BezierPath;
using platform::Color;
using platform::GraphicsContext;
using platform::Point;
using platform::Rect;
using platform::View;

PLATFORM_DEFINE_CLASS(QORTButtonCell, [](platform::Class &) {})

QORTButtonCell::QORTButtonCell() = default;

void QORTButtonCell::setButtonType(unsigned type)
{
    m_buttonType = type;
    // The bordered flag and highlight mask are read as they stand at this call, so making the cell
    // unbordered later does not add the bit. An unbordered cell with mask 1 ends up with 1 | 8 =
    // 9.
    if (!m_bordered && !(m_highlightsBy & ChangeBackgroundCellMask))
        m_highlightsBy |= ChangeBackgroundCellMask;
}

// --- archiving and copying

namespace {
// These strings are part of the archive format. Encoding and decoding share them, and a renamed
// key no longer finds the value in archives written before.
const QString kShowsStateBy = QStringLiteral("ButtonCellShowsStateBy");
const QString kBezelStyle = QStringLiteral("ButtonCellBezelStyle");
const QString kAlternateImage = QStringLiteral("ButtonCellAlternateImage");
const QString kAlternateTitle = QStringLiteral("ButtonCellAlternateTitle");
const QString kButtonType = QStringLiteral("QORButtonType");
const QString kHighlightBgMode = QStringLiteral("highlightBgMode");
const QString kStateBgMode = QStringLiteral("stateBgMode");
} // namespace

void QORTButtonCell::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    qor::encodeCellData(*this, coder);
    encodeButtonCellData(coder);
    coder.encodeInt64(m_showsStateBy, kShowsStateBy);
    coder.encodeInt64(m_bezelStyle, kBezelStyle);
    qor::encodeImage(m_alternateImage, coder, kAlternateImage);
    // An empty title is not written, so an archive without this key stands for a cell with no
    // alternate title.
    if (!m_alternateTitle.isEmpty())
        coder.encodeString(m_alternateTitle, kAlternateTitle);

    qor::encodeThemeKey(m_themeKey, coder);
    coder.encodeInt64(m_buttonType, kButtonType);
    coder.encodeInt64(qint64(m_highlightBackgroundMode), kHighlightBgMode);
    coder.encodeInt64(m_stateBackgroundMode, kStateBgMode);
}

bool QORTButtonCell::initWithCoder(platform::KeyedUnarchiver &coder)
{
    // The shared cell data is read first. If that fails, the fields below keep their earlier
    // values and the caller gets false.
    if (!qor::decodeCellData(*this, coder))
        return false;
    decodeButtonCellData(coder);
    m_showsStateBy = qor::decodeUnsigned(coder, kShowsStateBy);
    m_bezelStyle = qor::decodeUnsigned(coder, kBezelStyle);
    m_alternateImage = qor::decodeImage(coder, kAlternateImage);
    m_alternateTitle = coder.decodeString(kAlternateTitle);

    m_themeKey = qor::decodeThemeKey(coder);
    m_buttonType = qor::decodeUnsigned(coder, kButtonType);
    // The stored number goes through a conversion function instead of a cast to the enum.
    m_highlightBackgroundMode =
        highlightBackgroundModeFromNumber(qor::decodeUnsigned(coder, kHighlightBgMode));
    m_stateBackgroundMode = qor::decodeUnsigned(coder, kStateBgMode);
    // These three are not in the archive. Resetting them makes the result the same whether or not
    // the cell was in use before decoding.
    m_borderSideMask = 0;
    m_isMouseIn = false;
    m_highlighted = false;
    return !coder.hasFailed();
}

std::shared_ptr<QORTButtonCell> QORTButtonCell::copy() const
{
    auto cell = platform::create<QORTButtonCell>();
    qor::copyCellData(*this, *cell);
    cell->copyButtonCellData(*this);
    cell->m_showsStateBy = m_showsStateBy;
    cell->m_bezelStyle = m_bezelStyle;
    cell->m_alternateImage = m_alternateImage;
    cell->m_alternateTitle = m_alternateTitle;
    cell->setThemeKey(m_themeKey);
    // setButtonType tests the copy's own bordered flag and highlight mask, so it has to come after
    // the calls that fill in the shared data. The pointer and highlight flags are left at their
    // defaults, so a copy does not start out lit.
    cell->setButtonType(m_buttonType);
    cell->setHighlightBackgroundMode(m_highlightBackgroundMode);
    cell->setStateBackgroundMode(m_stateBackgroundMode);
    return cell;
}

bool QORTButtonCell::isHighlighted() const
{
    // The flag and the widget are combined with "or": clearing the flag does not end the highlight
    // while the widget is still down.
    if (m_highlighted)
        return true;
    // A cell without a control, or whose widget is not a QAbstractButton, has only the flag to go
    // by.
    if (auto *control = controlView())
        if (auto *button = qobject_cast<QAbstractButton *>(control->controlWidget()))
            return button->isDown();
    return false;
}

void QORTButtonCell::mouseEntered()
{
    // Two flags are set because they are read in different places: m_isMouseIn picks the fill in
    // drawRecessedButtonInFrame, while m_highlighted reaches the title colour through stateMask.
    // Other bezel styles ignore the pointer.
    if (m_bezelStyle == RecessedBezel) {
        m_isMouseIn = true;
        m_highlighted = true;
    }
}

void QORTButtonCell::mouseExited()
{
    if (m_bezelStyle == RecessedBezel) {
        m_isMouseIn = false;
        m_highlighted = false;
    }
}

unsigned QORTButtonCell::stateMask() const
{
    // Both bits can be set together, giving 1 + 4 = 5 for a disabled cell that is highlighted.
    // gradientMask differs in that it answers a single state.
    return (isEnabled() ? 0u : unsigned(QORThemeStateDisabled)) |
           (isHighlighted() ? unsigned(QORThemeStateHighlighted) : 0u);
}

QORThemePtr QORTButtonCell::theme() const
{
    return QORThemeManager::themeFor(m_themeKey);
}

bool QORTButtonCell::drawsItself() const
{
    return bool(theme());
}

// --- geometry

Rect QORTButtonCell::drawingRectForBounds(const Rect &bounds) const
{
    return m_bordered ? bounds.insetBy(2, 2) : bounds;
}

Rect QORTButtonCell::imageRectForBounds(const Rect &bounds) const
{
    const platform::Image &image = imageForStateMask(0);
    // A zero rectangle is the sign for "no image", which titleRectForBounds recognises by its
    // width.
    if (image.isNull() || m_imagePosition == NoImage)
        return platform::ZeroRect;
    const Rect area = drawingRectForBounds(bounds);
    double w = image.width();
    double h = image.height();
    // The cap of 1 lets an image shrink to fit but not grow. A 32 by 16 image in a 16 by 20 area
    // gets min(1, 0.5, 1.25) = 0.5 and is drawn 16 by 8, keeping its proportions.
    const double scale = std::min({1.0, area.size.width / w, area.size.height / h});
    w *= scale;
    h *= scale;
    const double y = area.midY() - h / 2;
    switch (m_imagePosition) {
    case ImageLeft:
        return {area.minX() + 2, y, w, h};
    case ImageRight:
        return {area.maxX() - 2 - w, y, w, h};
    default:
        return {area.midX() - w / 2, y, w, h};
    }
}

Rect QORTButtonCell::titleRectForBounds(const Rect &bounds) const
{
    const Rect image = imageRectForBounds(bounds);
    if (image.size.width <= 0)
        return bounds;
    // The title gets the strip beside the image over the full height. In a bordered cell 100 wide
    // with an unscaled image 16 wide, ImageLeft puts the image from 4 to 20 and the title from 20
    // to 100. Positions other than left and right let the title share the whole bounds with the
    // image.
    if (m_imagePosition == ImageLeft)
        return {image.maxX(), bounds.minY(), bounds.maxX() - image.maxX(), bounds.size.height};
    if (m_imagePosition == ImageRight)
        return {bounds.minX(), bounds.minY(), image.minX() - bounds.minX(), bounds.size.height};
    return bounds;
}

const platform::Image &QORTButtonCell::imageForStateMask(unsigned) const
{
    // The state decides, and the mask argument is ignored, so layout code passing 0 and drawing
    // code passing the real mask get the same image. A mixed state (-1) uses the normal image.
    if (state() == 1 && !m_alternateImage.isNull())
        return m_alternateImage;
    return m_image;
}

// --- drawing

void QORTButtonCell::drawWithFrame(const Rect &frame, View &view, GraphicsContext &context)
{
    if (!theme())
        return;
    // Tested before the border and bezel, so a check or radio button looks the same whatever its
    // bezel style is.
    if (m_buttonType == unsigned(platform::ButtonType::Switch) ||
        m_buttonType == unsigned(platform::ButtonType::Radio)) {
        drawCheckInFrame(frame, m_buttonType == unsigned(platform::ButtonType::Radio), view,
                         context);
        return;
    }
    if (m_bordered) {
        switch (m_bezelStyle) {
        case RoundedBezel:
            drawRoundedButtonInFrame(frame, view, context);
            return;
        case SmallSquareBezel:
            drawSmallSquareButtonInFrame(frame, view, context);
            return;
        case TexturedRoundedBezel:
            drawTexturedRoundedButtonInFrame(frame, view, context);
            return;
        case RoundRectBezel:
            drawRoundRectButtonInFrame(frame, view, context);
            return;
        case RecessedBezel:
            drawRecessedButtonInFrame(frame, view, context);
            return;
        // A bordered cell with the plain style, or a number not listed here, leaves the switch and
        // is drawn as bezel plus interior.
        default:
            break;
        }
    }
    drawBezelWithFrame(frame, view, context);
    drawInteriorWithFrame(frame, view, context);
}

void QORTButtonCell::drawBezelWithFrame(const Rect &frame, View &view, GraphicsContext &context)
{
    if (!theme())
        return;
    if (isHighlighted() && (m_highlightsBy & ChangeBackgroundCellMask))
        drawHighlightedBackground(stateMask(), frame, view, context);
}

void QORTButtonCell::drawInteriorWithFrame(const Rect &frame, View &view, GraphicsContext &context)
{
    const QORThemePtr t = theme();
    if (!t)
        return;
    const unsigned mask = stateMask();
    const Rect r = drawingRectForBounds(frame);
    // Painted before the image and title so that they lie on top of the highlight.
    if ((mask & QORThemeStateHighlighted) && !m_bordered &&
        (m_highlightsBy & ChangeBackgroundCellMask))
        drawHighlightedBackground(mask, frame, view, context);
    drawImage(imageForStateMask(mask), frame, view, context);
    // ImageOnly drops the title here; the opposite case, NoImage, is handled inside drawImage.
    if (m_imagePosition != ImageOnly)
        drawTitle(title(), titleRectForBounds(frame), view, context);
    if (m_borderSideMask == 0)
        return;
    // A theme may have no gradient for this state, and then no side lines appear even if the mask
    // asks for them.
    const QORGradientRef lines = t->borderSideGradientForStateMask(mask);
    if (!lines)
        return;
    // One-point lines along the chosen sides, in the order left, right,
    // the y edge, the y + height edge.
    const Rect left = r.insetBy(0, 2), right = r.insetBy(1, 2);
    // The inset of 1 keeps the far line inside r: if r ends at y 20, top ends at 19 and its line
    // covers 19 to 20. The right side works the same way. The inset of 2 along each line leaves
    // the corners free.
    const Rect bottom = r.insetBy(2, 0), top = r.insetBy(2, 1);
    const std::pair<unsigned, Rect> sides[] = {
        {1, {left.minX(), left.minY(), 1, left.size.height}},
        {2, {right.maxX(), right.minY(), 1, right.size.height}},
        {4, {bottom.minX(), bottom.minY(), bottom.size.width, 1}},
        {8, {top.minX(), top.maxY(), top.size.width, 1}},
    };
    // The bits combine, so a mask of 5 draws the left line and the line at the smallest y.
    for (const auto &[bit, line] : sides)
        if (m_borderSideMask & bit)
            qor::drawGradientInRect(context, *lines, line, 90);
}

void QORTButtonCell::drawHighlightedBackground(unsigned mask, const Rect &frame, View &view,
                                               GraphicsContext &context)
{
    const QORThemePtr t = theme();
    if (!t)
        return;
    // The outer save and restore confine the clip to this method. Without the restore, the image
    // and title drawn later would be clipped to the frame too.
    context.saveGState();
    context.clipToRect(frame);
    switch (m_highlightBackgroundMode) {
    case QORHighlightBackgroundMode::GradientBackground:
        // Without a gradient for this state the background is left as it is.
        if (const QORGradientRef gradient = t->gradientForStateMask(mask))
            qor::drawGradientInRect(context, *gradient, frame, t->gradientAngleForStateMask(mask));
        break;
    case QORHighlightBackgroundMode::Glow: {
        const platform::Image &image = imageForStateMask(mask);
        const Rect imageRect = imageRectForBounds(frame);
        Color glow = t->fillColorForStateMask(mask);
        if (m_backgroundStyle == QORBackgroundStyleDark)
            glow = qor::blendedColor(glow, Color::white(), 0.9);
        // The glow is the image's own shadow, so it needs both an image and a valid colour.
        if (!image.isNull() && glow.isValid()) {
            context.saveGState();
            // No offset and a blur of half the shorter side give an even halo around the image: 8
            // for an image rectangle of 16 by 24. The inner save and restore keep the shadow off
            // whatever is drawn next.
            context.setShadow({0, 0}, std::min(imageRect.size.width, imageRect.size.height) / 2,
                              glow);
            // The image is drawn here to cast the halo, and drawInteriorWithFrame draws it again
            // on top. With the grey bit it goes through drawImage, so the pressed or disabled
            // fraction applies here as well.
            if (m_highlightsBy & ChangeGrayCellMask)
                drawImage(image, frame, view, context);
            else
                qor::drawImageUpright(context, image, imageRect, view.isFlipped(), 1.0);
            context.restoreGState();
        }
        break;
    }
    case QORHighlightBackgroundMode::Fill: {
        const Color fill = t->fillColorForStateMask(mask);
        if (fill.isValid()) {
            context.setFillColor(fill);
            context.fillRect(frame);
        }
        break;
    }
    default:
        break;
    }
    context.restoreGState();
}

void QORTButtonCell::drawImage(const platform::Image &image, const Rect &frame, View &view,
                               GraphicsContext &context)
{
    if (image.isNull() || m_imagePosition == NoImage)
        return;
    // The rectangle is worked out from the cell's current image, not from the argument. Callers
    // therefore pass what imageForStateMask returns; an image of other proportions would be
    // distorted.
    const Rect rect = imageRectForBounds(frame);
    // Highlighting by "change grey" darkens the image while pressed.
    const double fraction = (m_highlightsBy & ChangeGrayCellMask) && isHighlighted() ? 0.7 : 1.0;
    // Being disabled overrides the pressed look: 0.5 whether or not the button is highlighted.
    qor::drawImageUpright(context, image, rect, view.isFlipped(), isEnabled() ? fraction : 0.5);
}

Rect QORTButtonCell::drawTitle(const QString &givenTitle, const Rect &frame, View &view,
                               GraphicsContext &context)
{
    const QORThemePtr t = theme();
    Rect rect = frame;
    const bool checkType = m_buttonType == unsigned(platform::ButtonType::Switch) ||
                           m_buttonType == unsigned(platform::ButtonType::Radio);
    // Check and radio titles keep the given rectangle because drawCheckInFrame has already made
    // room for the box. Other titles lose 5 points on each side and 2 in height, so 100 by 24
    // becomes 90 by 22 and the centre line moves from 12 to 11. This narrowed rectangle is also
    // the one returned.
    if (!checkType)
        rect = {frame.minX() + 5, frame.minY(), frame.size.width - 10, frame.size.height - 2};
    if (!t)
        return rect;
    QString text = givenTitle;
    // The alternate title appears in two setups: state mask 0 with highlight mask 1, while
    // highlighted, or state mask 1 with highlight mask 3, while on. The masks are compared whole,
    // not bit by bit, so a highlight mask of 9 matches neither.
    if (!m_alternateTitle.isEmpty()) {
        if (m_showsStateBy == 0 && m_highlightsBy == ContentsCellMask && isHighlighted())
            text = m_alternateTitle;
        else if (m_showsStateBy == ContentsCellMask &&
                 m_highlightsBy == (ContentsCellMask | PushInCellMask) && state() == 1)
            text = m_alternateTitle;
    }
    if (text.isEmpty())
        return rect;
    qor::StringAttributes attributes;
    attributes.font = qor::systemFontOfSize(qor::controlFontSize(m_controlSize));
    attributes.color = t->textColorForBackgroundStyle(m_backgroundStyle, stateMask());
    const platform::Size size = qor::sizeOfString(text, attributes.font);
    const double y = rect.midY() - size.height / 2;
    // Check and radio titles start at the left edge next to their box; the others are centred. A
    // title 40 wide in a rectangle from 5 to 95 starts at 30.
    const double x = checkType ? rect.minX() : rect.midX() - size.width / 2;
    qor::drawString(context, text, attributes, {x, y}, view.isFlipped());
    return rect;
}

// --- whole-button styles

unsigned QORTButtonCell::gradientMask() const
{
    // Being disabled comes first, so neither a press nor the on state shows in the gradient of a
    // disabled button.
    if (!isEnabled())
        return QORThemeStateDisabled;
    // 12 is the grey and background bits together, and 14 adds the push-in bit. Such a button
    // shows its on state and ignores the press; any other mask pair shows the press and ignores
    // the state.
    const bool toggle = m_showsStateBy == 12 && (m_highlightsBy == 14 || m_highlightsBy == 12);
    if (toggle)
        return state() == 1 ? QORThemeStateHighlighted : 0;
    return isHighlighted() ? QORThemeStatePressed : 0;
}

void QORTButtonCell::strokeAndFill(const BezierPath &path, const QORGradientRef &fill, bool shadow,
                                   double firstStrokeWidth, GraphicsContext &context)
{
    // The theme is used without a test, so callers must have made sure that there is one.
    const QORThemePtr t = theme();
    const unsigned mask = stateMask();
    context.saveGState();
    if (shadow) {
        const platform::Shadow s = t->dropShadow();
        context.setShadow(s.offset, s.blurRadius, s.color);
    }
    // The shape is built in three layers: a dark outline, the gradient over its inner half, then a
    // one-point outline in the normal stroke colour. Changing the order would let the gradient
    // cover the final outline.
    context.setStrokeColor(t->darkStrokeColorForStateMask(mask));
    // A width of 0 means "keep the context's current line width", not a line of no width.
    if (firstStrokeWidth > 0)
        context.setLineWidth(firstStrokeWidth);
    context.beginPath();
    context.addPath(path);
    context.strokePath();
    // Restoring here drops the shadow before the fill, so it is cast once, by the first outline.
    context.restoreGState();
    if (fill)
        qor::drawGradientInPath(context, *fill, path, 90);
    context.saveGState();
    context.setStrokeColor(t->strokeColorForStateMask(mask));
    context.setLineWidth(1);
    context.beginPath();
    context.addPath(path);
    context.strokePath();
    context.restoreGState();
}

void QORTButtonCell::drawTitleAndImage(const Rect &titleRect, const Rect &imageRect, View &view,
                                       GraphicsContext &context)
{
    // Both rectangles are areas rather than final positions: drawTitle centres the text in one,
    // and drawImage places the image in the other through imageRectForBounds. The image comes last
    // and lies over the title where they meet.
    if (m_imagePosition != ImageOnly)
        drawTitle(title(), titleRect, view, context);
    if (m_imagePosition != NoImage)
        drawImage(imageForStateMask(0), imageRect, view, context);
}

void QORTButtonCell::drawTexturedRoundedButtonInFrame(const Rect &frame, View &view,
                                                      GraphicsContext &context)
{
    const QORThemePtr t = theme();
    if (!t)
        return;
    // The half-point origin puts a one-point outline on whole points: a left edge at 1.5 is
    // stroked from 1 to 2. A frame 24 high gives a shape 20 high, and the regular size starts one
    // point lower, running from 1.5 to 21.5.
    Rect r(frame.minX() + 1.5, frame.minY() + 0.5, frame.size.width - 3, frame.size.height - 4);
    if (m_controlSize == Regular)
        r.origin.y = frame.minY() + 1.5;
    const BezierPath path = BezierPath::withRoundedRect(r, 4, 4);
    strokeAndFill(path, t->gradientForStateMask(gradientMask()), isEnabled() && t->applyShadows(),
                  1, context);
    drawTitleAndImage(r, r, view, context);
}

void QORTButtonCell::drawRoundRectButtonInFrame(const Rect &frame, View &view,
                                                GraphicsContext &context)
{
    const QORThemePtr t = theme();
    if (!t)
        return;
    Rect r(frame.minX() + 1.5, frame.minY(), frame.size.width - 3, frame.size.height - 3);
    // The mini size gives up two more points of height and starts a point lower. In a frame 16
    // high it covers 1 to 12, where the other sizes would cover 0 to 13.
    if (m_controlSize == Mini) {
        r.size.height = frame.size.height - 5;
        r.origin.y = frame.minY() + 1;
    }
    const BezierPath path = qor::capsulePath(r, 0.5);
    strokeAndFill(path, t->gradientForStateMask(gradientMask()), isEnabled() && t->applyShadows(),
                  0, context);
    // The title sits one point lower than the capsule; the image is not moved.
    drawTitleAndImage(r.offsetBy(0, 1), r, view, context);
}

void QORTButtonCell::drawSmallSquareButtonInFrame(const Rect &frame, View &view,
                                                  GraphicsContext &context)
{
    const QORThemePtr t = theme();
    if (!t)
        return;
    const double height = view.bounds().size.height;
    const Rect r(frame.minX() + 1.5, frame.minY() + 0.5, frame.size.width - 3, height - 3);
    // This style takes the theme's complex gradient, and its shadow depends on the enabled state
    // alone, without asking applyShadows as the textured and round rect styles do.
    strokeAndFill(BezierPath::withRect(r), t->complexGradientForStateMask(gradientMask()),
                  isEnabled(), 1, context);
    drawTitleAndImage(r, r, view, context);
}

void QORTButtonCell::drawFillOnlyButton(const Rect &frame, const FillOnlyInsets &insets,
                                        const Color &fill, View &view, GraphicsContext &context)
{
    // The capsule starts from the frame less half a point; regular and small
    // sizes inset it further, the mini size only moves it up a point.
    const Rect base = frame.insetBy(0.5, 0.5);
    Rect r = base;
    double titleShift = 1;
    if (m_controlSize == Regular || m_controlSize == Small) {
        const double heightLoss =
            m_controlSize == Regular ? insets.regularHeightLoss : insets.smallHeightLoss;
        // The edge is taken from both sides and from the top, and the height loss covers top and
        // bottom together. With insets of 4 and 12, a regular button in a 100 by 32 frame has a 99
        // by 31 base and a capsule 91 by 19 at (4.5, 4.5), which leaves 4 points of the base above
        // it and 8 below.
        r = {base.minX() + insets.edge, base.minY() + insets.edge,
             base.size.width - 2 * insets.edge, base.size.height - heightLoss};
        titleShift = m_controlSize == Regular ? 0 : 1;
    } else {
        // The title shift stays 1 for this size and cancels the move, so the title keeps to the
        // base rectangle while the capsule and image go up.
        r.origin.y -= 1;
    }
    // An invalid colour means no capsule; the title and image are still drawn.
    if (fill.isValid()) {
        context.saveGState();
        context.setFillColor(fill);
        context.beginPath();
        context.addPath(qor::capsulePath(r, 0.5));
        context.fillPath();
        context.restoreGState();
    }
    drawTitleAndImage(r.offsetBy(0, titleShift), r, view, context);
}

void QORTButtonCell::drawRoundedButtonInFrame(const Rect &frame, View &view,
                                              GraphicsContext &context)
{
    const QORThemePtr t = theme();
    if (!t)
        return;
    // While disabled, the theme is not asked for a fill and a default colour is passed instead.
    drawFillOnlyButton(frame, {4, 12, 11},
                       isEnabled() ? t->fillColorForStateMask(gradientMask()) : Color(), view,
                       context);
}

void QORTButtonCell::drawRecessedButtonInFrame(const Rect &frame, View &view,
                                               GraphicsContext &context)
{
    const QORThemePtr t = theme();
    if (!t)
        return;
    Color fill;
    if (isEnabled()) {
        if (state() == 1) {
            fill = t->fillColorForStateMask(QORThemeStatePressed);
            // Drawing changes state here: once the button has been drawn on, the pointer counts as
            // outside. After it is switched off, the hover fill returns only when mouseEntered
            // runs again.
            m_isMouseIn = false;
        } else {
            // While off, the fill follows the pointer flag and not the press, since m_isMouseIn is
            // the only input.
            fill = t->fillColorForStateMask(m_isMouseIn ? QORThemeStateHighlighted : 0);
        }
    }
    drawFillOnlyButton(frame, {1, 4, 3}, fill, view, context);
}

void QORTButtonCell::drawCheckInFrame(const Rect &frame, bool isRadio, View &view,
                                      GraphicsContext &context)
{
    const QORThemePtr t = theme();
    if (!t)
        return;
    const unsigned mask = stateMask();
    const double x0 = frame.minX() + 0.5;
    const double y0 = frame.minY() + 0.5;
    // offset is the least distance from y0 to the box. A regular check box in a frame 20 high gets
    // (20 - 12) / 2 - 2 = 2, plus 2, so it starts 4 below y0. In a frame 10 high the first part
    // would be -3, is held at 0, and the box starts 2 below y0.
    double boxW = 13, boxH = 12, offset = 2;
    if (m_controlSize == Small) {
        boxW = 11, boxH = 10, offset = 3;
    } else if (m_controlSize == Mini) {
        boxW = 9, boxH = 8, offset = 5;
    }
    // The oval is fitted to the box, so a radio button needs equal sides to be a circle.
    if (isRadio)
        boxH = boxW;
    // The box sits in the middle of the frame's height (our controls are as
    // high as their row).
    Rect box(x0, y0 + std::max(0.0, (frame.size.height - boxH) / 2 - offset) + offset, boxW, boxH);
    Rect titleRect(x0, y0, frame.size.width, frame.size.height);
    // The box is the control itself and not an optional image, so NoImage still draws it, on the
    // left.
    const unsigned position = m_imagePosition == NoImage ? unsigned(ImageLeft) : m_imagePosition;
    const double sizeIndex = m_controlSize == Regular ? 0 : (m_controlSize == Small ? 1 : 2);
    if (position == ImageOnly) {
        const double a = sizeIndex == 0 ? -0.5 : (sizeIndex == 1 ? 0 : 0.5);
        // Centres the box. a cancels the half point in x0 at the regular size: a 13 wide box in a
        // frame 40 wide starting at 0 goes to 13.5.
        box.origin.x = x0 + a + (frame.size.width - boxW) / 2;
    } else if (position == ImageRight) {
        box.origin.x = frame.size.width - boxW - 1.5;
        titleRect.origin.x += 2;
        // The title ends 5 points before the box.
        titleRect.size.width = box.minX() - titleRect.minX() - 5;
        titleRect.origin.y -= sizeIndex == 0 ? 2 : (sizeIndex == 1 ? 1 : 0);
    } else {
        box.origin.x += sizeIndex == 0 ? 2 : (sizeIndex == 1 ? 3 : 4);
        // In a frame starting at x 0, a regular box covers 2.5 to 15.5 and the title starts at
        // 20.5. The title rectangle also moves up by 2, 1 or 0 points for regular, small and mini,
        // which shifts the centred text against the box.
        titleRect.origin.x = box.maxX() + (sizeIndex == 0 ? 5 : (sizeIndex == 1 ? 6 : 4));
        titleRect.size.width = frame.size.width - titleRect.minX();
        titleRect.origin.y -= sizeIndex == 0 ? 2 : (sizeIndex == 1 ? 1 : 0);
    }
    const BezierPath path =
        isRadio ? BezierPath::withOvalInRect(box) : BezierPath::withRoundedRect(box, 2, 2);
    // Disabled excludes highlighted here, so the gradient is asked for a single state. The
    // outlines in strokeAndFill and the mark below use stateMask, where both bits may be set.
    const unsigned fillMask = !isEnabled()
                                  ? unsigned(QORThemeStateDisabled)
                                  : (isHighlighted() ? unsigned(QORThemeStateHighlighted) : 0u);
    strokeAndFill(path, t->gradientForStateMask(fillMask), isEnabled() && t->applyShadows(), 0,
                  context);

    const Color mark = t->strokeColorForStateMask(mask);
    const double cx = box.midX();
    const double cy = box.midY();
    context.saveGState();
    if (state() == 1 && isRadio) {
        // The inset sets the size of the dot: 13 - 8 = 5 points across at the regular size, 11 - 7
        // = 4 at small and 9 - 6 = 3 at mini.
        const double inset = sizeIndex == 0 ? 4 : (sizeIndex == 1 ? 3.5 : 3);
        context.setFillColor(mark);
        context.beginPath();
        context.addPath(BezierPath::withOvalInRect(box.insetBy(inset, inset)));
        context.fillPath();
    } else if (state() == 1) {
        // A tick: down from the left, up to the far corner (y grows downwards
        // in the control, so "up" is the box's minimum y).
        context.setStrokeColor(mark);
        context.setLineWidth(m_controlSize == Mini ? 1.5 : 2);
        context.beginPath();
        context.moveTo(box.minX() + 3, cy - 1);
        context.lineTo(cx, cy + 2);
        // The stroke ends 2 points above the box and 1 inside its right edge, so the tick reaches
        // out of the box on purpose of its coordinates and must not be clipped to it.
        context.lineTo(box.maxX() - 1, box.minY() - 2);
        context.strokePath();
    } else if (state() == -1) {
        context.setStrokeColor(mark);
        context.setLineWidth(2);
        context.beginPath();
        // The mixed state is a level dash, 7 points long in a 13 wide box. The test does not look
        // at isRadio, so a radio button gets the dash too.
        context.moveTo(box.minX() + 3, cy);
        context.lineTo(box.maxX() - 3, cy);
        context.strokePath();
    }
    context.restoreGState();
    // With an empty title drawTitle is not called at all, so an alternate title shows only on a
    // check or radio button that also has a normal one.
    if (position != ImageOnly && !title().isEmpty())
        drawTitle(title(), titleRect, view, context);
}

/*
 * Supplies the label and interface colour tables, builds swatches and a menu from them, and runs
 * the label picker. In the widget, mouse events go through pick and arrow keys go straight to
 * userChose, which stores the value with setObjectValue and reports it only if it changed. Setting
 * the value from code redraws but reports nothing. Drawing and hit testing share the same slots of
 * 16 points, so both must change together.
 */
#include "VRNColorLabels.h"

#include "VRNAppKit.h"

#include "Graphics/GraphicsContext.h"
#include "Interface/Application.h"
#include "Interface/Event.h"

#include <QAction>
#include <QIcon>
#include <QPainter>

#include <algorithm>
#include <cmath>

PLATFORM_DEFINE_CLASS(VRNColorLabelWidget, [](platform::Class &) {})

namespace VRNColorLabelColors {

platform::Color getLabelColorForLabelType(qint64 type)
{
    // Row 0 is a placeholder that lets the type index the table directly; the range check below
    // keeps it from being returned.
    static const int rgb[8][3] = {{0, 0, 0},      {252, 99, 89},  {246, 170, 62},  {235, 219, 65},
                                  {174, 216, 65}, {92, 160, 255}, {194, 138, 217}, {168, 168, 168}};
    if (type < 1 || type > 7)
        return {};
    return platform::Color::calibratedRGB(rgb[type][0] / 255.0, rgb[type][1] / 255.0,
                                          rgb[type][2] / 255.0);
}

platform::Color letteringColorForLabelType(qint64 type)
{
    return type >= 4 && type <= 6 ? platform::Color::white() : platform::Color::black();
}

} // namespace VRNColorLabelColors

namespace VRNGUIColor {

namespace {
struct Entry
{
    double r, g, b;
    const char *key;
};
// The position in this table is the type number and also the menu tag, so reordering entries
// changes what existing numbers mean.
const Entry kColors[Count] = {
    {0, 0, 0, "VRNGUIColorBlackName"},
    {1, 1, 1, "VRNGUIColorWhiteName"},
    {0.6, 0.4, 0.2, "VRNGUIColorBrownName"},
    {2 / 3.0, 2 / 3.0, 2 / 3.0, "VRNGUIColorLightGrayName"},
    {0.5, 0.5, 0.5, "VRNGUIColorGrayName"},
    {1 / 3.0, 1 / 3.0, 1 / 3.0, "VRNGUIColorDarkGrayName"},
    {0, 1, 1, "VRNGUIColorCyanName"},
    {1, 0, 1, "VRNGUIColorMagentaName"},
    {1, 1, 0, "VRNGUIColorYellowName"},
    {1, 0, 0, "VRNGUIColorRedName"},
    {0, 1, 0, "VRNGUIColorGreenName"},
    {0, 0, 1, "VRNGUIColorBlueName"},
    {1, 0.5, 0, "VRNGUIColorOrangeName"},
    {0.5, 0, 0.5, "VRNGUIColorPurpleName"},
};
} // namespace

platform::Color colorForGUIColorType(int type)
{
    // Types out of range take the nearest end: -1 gives black and 20 gives purple.
    const Entry &e = kColors[std::clamp(type, 0, Count - 1)];
    return platform::Color::deviceRGB(e.r, e.g, e.b);
}

QString localizedNameForGUIColorType(int type)
{
    const QString key = QString::fromLatin1(kColors[std::clamp(type, 0, Count - 1)].key);
    const auto bundle = VRNAppKit::bundle();
    return bundle ? bundle->localizedStringForKey(key, QString(), QStringLiteral("VRNGUIColor"))
                  : key;
}

QImage colorImageForGUIColorType(int type, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32);
    // An empty size yields a null image, which cannot be painted on.
    if (image.isNull())
        return image;
    const auto rgba = colorForGUIColorType(type).toRGBA();
    image.fill(QColor::fromRgbF(float(rgba.red), float(rgba.green), float(rgba.blue)));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline extends one pixel past the rectangle's size, hence the minus one: a 16 x
    // 16 image gets its frame on pixels 0 to 15.
    painter.drawRect(QRect(0, 0, size.width() - 1, size.height() - 1));
    return image;
}

platform::MenuPtr GUIColorTypeMenuWithImageSize(const QSize &size)
{
    auto menu = platform::create<platform::Menu>(QString());
    for (int type = 0; type < Count; ++type) {
        auto item = platform::create<platform::MenuItem>(localizedNameForGUIColorType(type),
                                                         QString(), QString());
        item->setTag(type);
        // An empty size leaves the items with names only.
        if (size.width() > 0 && size.height() > 0)
            item->qAction()->setIcon(
                QIcon(QPixmap::fromImage(colorImageForGUIColorType(type, size))));
        menu->addItem(item);
    }
    return menu;
}

} // namespace VRNGUIColor

// --- the widget

void VRNColorLabelWidget::setObjectValue(const QVariant &value)
{
    // Clamping here covers callers, mouse and keys alike: 9 becomes 7 and -1 becomes 0, so the
    // marker stays on one of the eight slots.
    m_value = value.isValid() ? QVariant(qlonglong(std::clamp<qlonglong>(value.toLongLong(), 0, 7)))
                              : QVariant();
    setNeedsDisplay(true);
}

void VRNColorLabelWidget::drawRect(const platform::Rect &, platform::GraphicsContext &context)
{
    if (m_value.isValid()) {
        // The marker behind the chosen slot.
        context.saveGState();
        context.setFillColor(platform::Color::deviceGray(0.0, 0.18));
        // Slot n starts at x = 16n. For type 3 the marker runs from 48.5 to 63.5, the half point
        // insetting it within its slot.
        context.fillPath(platform::BezierPath::withRoundedRect(
            {16.0 * integerValue() + 0.5, 0.5, 15, 15}, 4, 4));
        context.restoreGState();
    }
    // The cross of "no label".
    context.saveGState();
    context.setStrokeColor(platform::Color::deviceGray(0.45));
    context.setLineWidth(1.5);
    context.beginPath();
    context.moveTo(4.5, 4.5);
    context.lineTo(11.5, 11.5);
    context.moveTo(4.5, 11.5);
    context.lineTo(11.5, 4.5);
    context.strokePath();
    context.restoreGState();
    for (int i = 1; i <= 7; ++i) {
        const platform::BezierPath dot =
            platform::BezierPath::withOvalInRect({16.0 * i + 4, 4, 8, 8});
        // Each dot is centred in its slot: dot 1 spans x 20 to 28 within 16 to 32.
        context.saveGState();
        context.setFillColor(VRNColorLabelColors::getLabelColorForLabelType(i));
        context.fillPath(dot);
        context.setStrokeColor(platform::Color::black());
        context.setLineWidth(0.5);
        context.beginPath();
        context.addPath(dot);
        context.strokePath();
        context.restoreGState();
    }
}

void VRNColorLabelWidget::pick(const platform::Event &event)
{
    const platform::Point p = event.locationInView(*this);
    // Events with an unchanged x are skipped, so releasing the button where the last pick was made
    // does nothing more.
    if (p.x == m_lastX)
        return;
    m_lastX = p.x;
    // An x of 39 gives slot 2. Dragging past either end is left to the clamp: 200 gives 12, stored
    // as 7.
    userChose(long(std::trunc(p.x / 16.0)));
}

void VRNColorLabelWidget::userChose(long value)
{
    const QVariant before = m_value;
    setObjectValue(qlonglong(value));
    // The comparison comes after clamping, so stepping left from 0 or right from 7 reports
    // nothing. An invalid value differs from 0, so choosing 0 then does count as a change.
    if (m_value == before)
        return;
    // The new value is already stored, so receivers can read it from the widget; the action goes
    // out before the callback.
    if (!m_action.isEmpty())
        if (auto *app = platform::Application::instance())
            app->sendAction(m_action, nullptr, this);
    if (valueChanged)
        valueChanged(integerValue());
}

void VRNColorLabelWidget::mouseDown(const platform::Event &event)
{
    // Forgets the x of the previous gesture, so a new click at the same place is picked again, for
    // instance after the arrow keys moved the choice.
    m_lastX = -1;
    pick(event);
}

void VRNColorLabelWidget::mouseDragged(const platform::Event &event)
{
    pick(event);
}

void VRNColorLabelWidget::mouseUp(const platform::Event &event)
{
    pick(event);
}

void VRNColorLabelWidget::keyDown(const platform::Event &event)
{
    const QString chars = event.charactersIgnoringModifiers();
    // With no value set integerValue answers 0, so Left chooses 0 and Right chooses 1. Other keys
    // go on to the base view.
    if (!chars.isEmpty() && chars.at(0).unicode() == platform::LeftArrowFunctionKey)
        userChose(integerValue() - 1);
    else if (!chars.isEmpty() && chars.at(0).unicode() == platform::RightArrowFunctionKey)
        userChose(integerValue() + 1);
    else
        platform::View::keyDown(event);
}

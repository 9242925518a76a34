/*
 * Holds the ruler's state and its rules: colours, scale, the marker list, the bindings and the
 * marker menu. The indents and tab stops have no fields of their own; getters read them from
 * m_markers and setters write them there, so the list is the one source for drawing, hit tests and
 * bindings. Marker locations are stored unscaled, in points from an edge of the ruler, and
 * displayLocationOfMarker and updateMarkerLocation convert to and from view coordinates. Values
 * arrive through the closures made in bind and leave through propagateBinding, which must run
 * after the list has changed.
 */
#include "AppKit/VRNTextRulerEditor/VRNTextRulerEditor.h"

#include "AppKit/VRNControlDrawing/VRNControlDrawing.h"
#include "AppKit/VRNMeasurement/VRNMeasurementLib.h"
#include "Foundation/Bundle.h"
#include "Foundation/RunLoop.h"
#include "Interface/Application.h"
#include "Interface/Cursor.h"
#include "Interface/Menu.h"
#include "Interface/ScrollView.h"
#include "Interface/Window.h"
#include "Runtime/Exception.h"

#include <QAction>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

#include <algorithm>
#include <cmath>

using namespace platform;

// These names must match the action strings that contextMenuForTextRulerMarker gives its items.
PLATFORM_DEFINE_CLASS(VRNTextRulerEditor, [](Class &cls) {
    cls.addAction(QStringLiteral("addTabMarker:"), &VRNTextRulerEditor::addTabMarker);
    cls.addAction(QStringLiteral("removeTabMarker:"), &VRNTextRulerEditor::removeTabMarker);
    cls.addAction(QStringLiteral("changeTabMarkerType:"), &VRNTextRulerEditor::changeTabMarkerType);
})

namespace {

const QString kMarkerKey = QStringLiteral("rulerMarker");

// If the bundle cannot be found, the key itself serves as the text.
QString bundleString(const QString &key, const QString &table)
{
    const auto bundle = Bundle::bundleWithIdentifier(QStringLiteral("org.vrn.VRNAppKit"));
    return bundle ? bundle->localizedStringForKey(key, QString(), table) : key;
}

double locationOrZero(const VRNTextRulerMarkerPtr &marker)
{
    return marker ? marker->markerLocation() : 0;
}

} // namespace

VRNTextRulerEditor::~VRNTextRulerEditor()
{
    // The update closures hold a bare this pointer, so they must be gone before the object is.
    m_bindings.unbindAll();
    if (m_overlay)
        m_overlay->removeFromSuperview();
    // An editor destroyed in mid-drag would otherwise leave the application's cursor hidden. The
    // application may already be gone at exit, hence the check.
    if (m_cursorIsHidden && QGuiApplication::instance())
        QGuiApplication::restoreOverrideCursor();
}

void VRNTextRulerEditor::init()
{
    Control::init();
    m_writingDirection = 0;
    m_respectWindowState = true;
    m_numberingAttributes = defaultNumberingTextAttributes();
    m_activeGradient = VRNGrayBarGradient();
    m_inactiveGradient = VRNLightGrayBarGradient();
    m_unit = VRNUnitCentimeterType;
    m_origin = 0;
    // Taken from the frame once, here; setRulerWidth changes it afterwards.
    m_width = frame().width();
    m_scale = 1;
    // List order matters: markers are painted in it, later ones on top, while hit tests take the
    // first match. Where the two head indents overlap, the mouse therefore gets the head indent
    // although the first-line one is drawn over it.
    m_markers = {VRNTextRulerMarker::headIndentRulerMarker(0),
                 VRNTextRulerMarker::firstLineHeadIndentRulerMarker(0),
                 VRNTextRulerMarker::tailIndentRulerMarker(0)};
    m_selector = create<VRNTabStopSelectorCell>();
    m_selector->setControlSize(VRNTabStopSelectorCell::ControlSize::Mini);
}

// --- appearance

void VRNTextRulerEditor::setActiveBackgroundColor(const std::optional<Color> &color)
{
    // Passing nullopt clears the colour, which lets the active gradient show again.
    m_activeColor = color;
    setNeedsDisplay(true);
}

void VRNTextRulerEditor::setInactiveBackgroundColor(const std::optional<Color> &color)
{
    m_inactiveColor = color;
    setNeedsDisplay(true);
}

void VRNTextRulerEditor::setActiveBackgroundGradient(const std::optional<Gradient> &gradient)
{
    m_activeGradient = gradient;
    setNeedsDisplay(true);
}

void VRNTextRulerEditor::setInactiveBackgroundGradient(const std::optional<Gradient> &gradient)
{
    m_inactiveGradient = gradient;
    setNeedsDisplay(true);
}

void VRNTextRulerEditor::setRespectWindowState(bool on)
{
    m_respectWindowState = on;
    setNeedsDisplay(true);
}

void VRNTextRulerEditor::setNumberingFontSize(double size)
{
    m_numberingFontSize = size;
    setNeedsDisplay(true);
}

namespace {

// A function-local static, built on first use and shared by all editors.
QVariantMap &defaultNumberingAttributes()
{
    // The tool-tips font at the mini control size.
    static QVariantMap attributes = VRNLabelAttributesOfSize(9);
    return attributes;
}

} // namespace

QVariantMap VRNTextRulerEditor::defaultNumberingTextAttributes()
{
    return defaultNumberingAttributes();
}

void VRNTextRulerEditor::setDefaultNumberingTextAttributes(const QVariantMap &attributes)
{
    // Editors copy the defaults in init, so a change here reaches those initialised later and not
    // existing ones.
    defaultNumberingAttributes() = attributes;
}

void VRNTextRulerEditor::setNumberingTextAttributes(const QVariantMap &attributes)
{
    m_numberingAttributes = attributes;
    setNeedsDisplay(true);
}

// --- geometry

void VRNTextRulerEditor::setRulerUnitType(unsigned long long unit)
{
    // Changes the scale and the tool-tip text; marker locations stay in points and need no
    // conversion.
    m_unit = unit;
    setNeedsDisplay(true);
}

void VRNTextRulerEditor::setRulerOrigin(double origin)
{
    m_origin = origin;
    setNeedsDisplay(true);
}

void VRNTextRulerEditor::setRulerWidth(double width)
{
    m_width = width;
    setNeedsDisplay(true);
}

void VRNTextRulerEditor::setHorizontalScaleFactor(double scale)
{
    // Stored locations do not change with the scale: a marker at 50 is drawn 100 from its edge at
    // scale 2.
    m_scale = scale;
    setNeedsDisplay(true);
}

// --- bound values

void VRNTextRulerEditor::setBaseWritingDirection(long direction)
{
    // The value 1 means right to left, and any other value is treated as left to right. Changing
    // it mirrors the markers on screen, so their tracking areas have to be rebuilt.
    m_writingDirection = direction;
    updateTrackingAreasForMarkers();
    setNeedsDisplay(true);
}

double VRNTextRulerEditor::firstLineHeadIndent() const
{
    return locationOrZero(firstLineHeadIndentMarker());
}

void VRNTextRulerEditor::setFirstLineHeadIndent(double location)
{
    // Without such a marker in the list the value is dropped, and the getter goes on returning 0.
    // The other two indent setters behave alike.
    if (auto marker = firstLineHeadIndentMarker())
        marker->setMarkerLocation(location);
    updateTrackingAreasForMarkers();
    setNeedsDisplay(true);
}

double VRNTextRulerEditor::headIndent() const
{
    return locationOrZero(headIndentMarker());
}

void VRNTextRulerEditor::setHeadIndent(double location)
{
    if (auto marker = headIndentMarker())
        marker->setMarkerLocation(location);
    updateTrackingAreasForMarkers();
    setNeedsDisplay(true);
}

double VRNTextRulerEditor::tailIndent() const
{
    return locationOrZero(tailIndentMarker());
}

void VRNTextRulerEditor::setTailIndent(double location)
{
    if (auto marker = tailIndentMarker())
        marker->setMarkerLocation(location);
    updateTrackingAreasForMarkers();
    setNeedsDisplay(true);
}

// The tabs come in marker list order, which is not sorted by location: a stop pulled off and put
// back moves to the end.
QList<TextTab> VRNTextRulerEditor::tabStops() const
{
    QList<TextTab> tabs;
    for (const auto &marker : tabStopMarkers()) {
        const TextTab tab = marker->representedTab().value_or(TextTab());
        // Dragging changes the marker but not the tab it represents. An unmoved tab is returned as
        // it is; one made at 72 and dragged to 90 gives a new tab of the same type at 90.
        if (tab.location == marker->markerLocation())
            tabs << tab;
        else
            tabs << TextTab(tab.type, marker->markerLocation());
    }
    return tabs;
}

void VRNTextRulerEditor::setTabStops(const QList<TextTab> &tabStops)
{
    // Only tab stops are replaced; the indent markers stay at their places in the list.
    removeRulerMarkersOfType(VRNTextRulerMarker::TabStop);
    for (const auto &marker : VRNTextRulerMarker::rulerMarkersForTabStops(tabStops))
        m_markers.push_back(marker);
    updateTrackingAreasForMarkers();
    setNeedsDisplay(true);
}

void VRNTextRulerEditor::setLabelColor(const std::optional<Color> &color)
{
    // The label colour of this control is its active background, so binding labelColor recolours
    // the ruler.
    setActiveBackgroundColor(color);
}

void VRNTextRulerEditor::bind(const QString &binding, const ObjectPtr &object,
                              const QString &keyPath)
{
    // Picks the setter that will receive the bound value. An unknown name leaves before anything
    // is bound.
    VRNValueBindings::Update update;
    const auto number = [](const QVariant &v) {
        // No selection, several values or nil read as 0.
        bool ok = false;
        const double d = v.toDouble(&ok);
        // Infinity and NaN convert successfully, so they need this check to stay out of the marker
        // locations.
        return ok && std::isfinite(d) ? d : 0.0;
    };
    if (binding == QLatin1String("baseWritingDirection"))
        update = [this, number](const QVariant &v) { setBaseWritingDirection(long(number(v))); };
    else if (binding == QLatin1String("firstLineHeadIndent"))
        update = [this, number](const QVariant &v) { setFirstLineHeadIndent(number(v)); };
    else if (binding == QLatin1String("headIndent"))
        update = [this, number](const QVariant &v) { setHeadIndent(number(v)); };
    else if (binding == QLatin1String("tailIndent"))
        update = [this, number](const QVariant &v) { setTailIndent(number(v)); };
    else if (binding == QLatin1String("tabStops"))
        update = [this](const QVariant &v) {
            QList<TextTab> tabs;
            // Entries that are not tabs are skipped, and a value that is no list gives an empty
            // one, which clears the tab stops.
            for (const QVariant &item : v.toList())
                if (item.canConvert<TextTab>())
                    tabs << item.value<TextTab>();
            setTabStops(tabs);
        };
    else if (binding == QLatin1String("labelColor"))
        update = [this](const QVariant &v) {
            setLabelColor(v.canConvert<Color>() && v.value<Color>().isValid()
                              ? std::optional<Color>(v.value<Color>())
                              : std::nullopt);
        };
    else
        return;
    m_bindings.bind(binding, object, keyPath, std::move(update));
}

// Reads the current value back from the markers and sends it to the bound object, with tabs
// wrapped as bind expects them. Names other than these four, such as labelColor, are ignored.
void VRNTextRulerEditor::propagateBinding(const QString &binding)
{
    QVariant value;
    if (binding == QLatin1String("firstLineHeadIndent"))
        value = firstLineHeadIndent();
    else if (binding == QLatin1String("headIndent"))
        value = headIndent();
    else if (binding == QLatin1String("tailIndent"))
        value = tailIndent();
    else if (binding == QLatin1String("tabStops")) {
        QVariantList list;
        for (const TextTab &tab : tabStops())
            list << QVariant::fromValue(tab);
        value = list;
    } else
        return;
    // The receiver may release the editor while it handles the new value.
    auto keep = shared_from_this();
    m_bindings.propagateValue(value, binding);
}

// --- marker geometry

Point VRNTextRulerEditor::displayLocationOfMarker(const VRNTextRulerMarker &marker) const
{
    // With origin 10, width 400, scale 2 and location 50, l is 100. A leading marker then stands
    // at 110 and a trailing one at 310; right to left, the two positions swap.
    const double l = marker.markerLocation() * m_scale;
    const bool rtl = m_writingDirection == 1;
    switch (marker.positionAlignment()) {
    case VRNTextRulerMarker::Leading:
        return Point(rtl ? m_origin + m_width - l : m_origin + l, kRulerLineY);
    case VRNTextRulerMarker::Trailing:
        return Point(rtl ? m_origin + l : m_origin + m_width - l, kRulerLineY);
    default:
        return Point(0, 0);
    }
}

Point VRNTextRulerEditor::imageLocationOfMarker(const VRNTextRulerMarker &marker) const
{
    // imageOrigin is the point within the image that marks the location, so subtracting its x puts
    // that point on the marker's position.
    return Point(displayLocationOfMarker(marker).x - marker.imageOrigin().x, kRulerLineY);
}

Rect VRNTextRulerEditor::imageRectOfMarker(const VRNTextRulerMarker &marker) const
{
    return Rect(imageLocationOfMarker(marker), marker.imageSize());
}

Rect VRNTextRulerEditor::imageRectForMarkerAtPoint(const VRNTextRulerMarker &marker,
                                                   const Point &point) const
{
    // Both coordinates follow the given point here, so mouseDragged can tell when a marker has
    // been pulled above or below the band.
    return Rect(Point(point.x - marker.imageOrigin().x, point.y - marker.imageOrigin().y),
                marker.imageSize());
}

// The point must lie in the marker band as well as in an image, so parts of an image outside the
// band do not count. The first match in list order wins.
VRNTextRulerMarkerPtr VRNTextRulerEditor::markerAtPoint(const Point &point) const
{
    const Rect b = bounds();
    const Rect band(b.minX(), b.minY() + kRulerLineY, b.width(), kBandTop - kRulerLineY);
    if (!band.containsPoint(point))
        return nullptr;
    for (const auto &marker : m_markers)
        if (imageRectOfMarker(*marker).containsPoint(point))
            return marker;
    return nullptr;
}

void VRNTextRulerEditor::updateMarkerLocation(VRNTextRulerMarker &marker, const Point &point) const
{
    // std::clamp needs its upper bound to be no less than the lower one, which the max guarantees
    // for a negative width.
    const double x = std::clamp(point.x, m_origin, m_origin + std::max(0.0, m_width));
    const double d = x - m_origin;
    const bool rtl = m_writingDirection == 1;
    const bool fromLeft = (marker.positionAlignment() == VRNTextRulerMarker::Leading && !rtl) ||
                          (marker.positionAlignment() == VRNTextRulerMarker::Trailing && rtl);
    const bool fromRight = (marker.positionAlignment() == VRNTextRulerMarker::Leading && rtl) ||
                           (marker.positionAlignment() == VRNTextRulerMarker::Trailing && !rtl);
    double location = 0;
    // The inverse of displayLocationOfMarker: with origin 10, width 400 and scale 2, x = 110 gives
    // 100 / 2 = 50 from the left, and x = 310 gives (400 - 300) / 2 = 50 from the right. A zero
    // scale cannot be divided by and gives 0.
    if (m_scale != 0 && fromLeft)
        location = d / m_scale;
    else if (m_scale != 0 && fromRight)
        location = (m_width - d) / m_scale;
    marker.setMarkerLocation(location);
}

Rect VRNTextRulerEditor::tabStopSelectorCellRect() const
{
    const Rect b = bounds();
    const Size cell = m_selector->cellSize();
    // Eight points from the right edge, centred vertically between the top of the marker band and
    // the top of the view.
    return Rect(b.width() - cell.width - 8,
                (b.height() - kBandTop) / 2 + kBandTop - cell.height / 2, cell.width, cell.height);
}

bool VRNTextRulerEditor::shouldDrawTabStopSelectorCell() const
{
    std::optional<Rect> united;
    // The test uses one rectangle around all subviews, so two of them on either side of the
    // selector hide it even if neither touches it. mouseDown asks this too, so a hidden selector
    // takes no clicks.
    for (const auto &subview : subviews())
        united = united ? united->united(subview->frame()) : subview->frame();
    return !united || !united->intersects(tabStopSelectorCellRect());
}

QString VRNTextRulerEditor::toolTipTextForMarker(const VRNTextRulerMarker &marker) const
{
    // Converted from points to the ruler's unit: in inches, 72 points reads 1.00 followed by the
    // unit's short name.
    const double value = VRNConvertFloatUnit(VRNUnitPointType, m_unit, marker.markerLocation());
    const QString unit = VRNUnitShortcutName(m_unit);
    const QString number = QString::asprintf("%.2f", value);
    return unit.isEmpty() ? number : number + QLatin1Char(' ') + unit;
}

QString VRNTextRulerEditor::toolTipAtPoint(const Point &point) const
{
    const auto marker = markerAtPoint(point);
    return marker ? toolTipTextForMarker(*marker) : QString();
}

// --- marker list

IndexSet VRNTextRulerEditor::indexesOfRulerMarkersOfType(unsigned type) const
{
    // The indexes are positions in m_markers and hold until the list next changes.
    IndexSet indexes;
    for (std::size_t i = 0; i < m_markers.size(); ++i)
        if (m_markers[i]->type() == type)
            indexes.add(qint64(i));
    return indexes;
}

std::vector<VRNTextRulerMarkerPtr> VRNTextRulerEditor::rulerMarkersOfType(unsigned type) const
{
    std::vector<VRNTextRulerMarkerPtr> result;
    for (const auto &marker : m_markers)
        if (marker->type() == type)
            result.push_back(marker);
    return result;
}

void VRNTextRulerEditor::addRulerMarker(const VRNTextRulerMarkerPtr &marker)
{
    // The list must not contain null, since drawing and hit tests dereference every entry
    // unchecked.
    if (!marker)
        return;
    m_markers.push_back(marker);
    setNeedsDisplay(true);
}

void VRNTextRulerEditor::setRulerMarkers(const std::vector<VRNTextRulerMarkerPtr> &markers)
{
    m_markers.clear();
    for (const auto &marker : markers)
        if (marker)
            m_markers.push_back(marker);
    setNeedsDisplay(true);
}

void VRNTextRulerEditor::removeRulerMarker(const VRNTextRulerMarkerPtr &marker)
{
    // Compares pointers, not locations, so another stop at the same place survives.
    std::erase(m_markers, marker);
    setNeedsDisplay(true);
}

void VRNTextRulerEditor::removeAllRulerMarkers()
{
    // This drops the indent markers too; the indents then read 0, and their setters have nothing
    // to move.
    m_markers.clear();
    setNeedsDisplay(true);
}

void VRNTextRulerEditor::replaceRulerMarker(const VRNTextRulerMarkerPtr &oldMarker,
                                            const VRNTextRulerMarkerPtr &newMarker)
{
    PLATFORM_PARAMETER_ASSERT(oldMarker != nullptr);
    // A null replacement means removal. Otherwise the new marker takes over the old one's index,
    // which keeps the order of painting and hit tests; an old marker that is not in the list
    // changes nothing.
    if (!newMarker) {
        removeRulerMarker(oldMarker);
        return;
    }
    auto it = std::find(m_markers.begin(), m_markers.end(), oldMarker);
    if (it != m_markers.end())
        *it = newMarker;
    setNeedsDisplay(true);
}

// Builds a new marker of the wanted type and swaps it in, so pointers and ids of the old marker no
// longer match anything in the list.
void VRNTextRulerEditor::changeTabOfRulerMarker(const VRNTextRulerMarkerPtr &marker,
                                                TextTabType type)
{
    if (!marker || !marker->representedTab())
        return;
    auto replacement =
        VRNTextRulerMarker::tabStopRulerMarker(TextTab(type, marker->representedTab()->location));
    if (!replacement)
        return;
    // The marker's location is used because the represented tab may still hold the one from before
    // a drag.
    replacement->setMarkerLocation(marker->markerLocation());
    replaceRulerMarker(marker, replacement);
}

void VRNTextRulerEditor::removeRulerMarkersOfType(unsigned type)
{
    // Does not redraw; setTabStops does so itself once the new stops are in.
    std::erase_if(m_markers, [type](const VRNTextRulerMarkerPtr &m) { return m->type() == type; });
}

VRNTextRulerMarkerPtr VRNTextRulerEditor::firstLineHeadIndentMarker() const
{
    for (const auto &marker : m_markers)
        if (marker->type() == VRNTextRulerMarker::FirstLineHeadIndent)
            return marker;
    return nullptr;
}

VRNTextRulerMarkerPtr VRNTextRulerEditor::headIndentMarker() const
{
    for (const auto &marker : m_markers)
        if (marker->type() == VRNTextRulerMarker::HeadIndent)
            return marker;
    return nullptr;
}

VRNTextRulerMarkerPtr VRNTextRulerEditor::tailIndentMarker() const
{
    for (const auto &marker : m_markers)
        if (marker->type() == VRNTextRulerMarker::TailIndent)
            return marker;
    return nullptr;
}

std::vector<VRNTextRulerMarkerPtr> VRNTextRulerEditor::tabStopMarkers() const
{
    return rulerMarkersOfType(VRNTextRulerMarker::TabStop);
}

void VRNTextRulerEditor::setTabStopMarkers(const std::vector<VRNTextRulerMarkerPtr> &markers)
{
    removeRulerMarkersOfType(VRNTextRulerMarker::TabStop);
    for (const auto &marker : markers)
        if (marker)
            m_markers.push_back(marker);
}

// --- context menu

std::shared_ptr<Menu>
VRNTextRulerEditor::contextMenuForTextRulerMarker(const VRNTextRulerMarkerPtr &marker)
{
    auto menu = create<Menu>(QString());
    auto self = shared_from_this();
    // The item carries the marker's address as a number. It does not keep the marker alive, and
    // markerFromMenuItem looks it up again when the item is chosen.
    const QVariant represented = marker ? QVariant::fromValue(quintptr(marker.get())) : QVariant();
    // With a marker the menu offers deletion and a change of type; without one, the same four
    // kinds add a new stop.
    if (marker) {
        auto item = create<MenuItem>(bundleString(QStringLiteral("Delete"), QString()),
                                     QStringLiteral("removeTabMarker:"));
        item->setTarget(self);
        item->setRepresentedObject(represented);
        menu->addItem(item);
        menu->addItem(MenuItem::separatorItem());
    }
    struct Kind
    {
        const char *key;
        TextTabType type;
    };
    const Kind kinds[] = {{"LeftTabStopToolText", TextTabType::LeftTab},
                          {"CenterTabStopToolText", TextTabType::CenterTab},
                          {"RightTabStopToolText", TextTabType::RightTab},
                          {"DecimalTabStopToolText", TextTabType::DecimalTab}};
    for (const Kind &kind : kinds) {
        auto item = create<MenuItem>(
            bundleString(QString::fromLatin1(kind.key), QStringLiteral("TextAttributeNames")),
            marker ? QStringLiteral("changeTabMarkerType:") : QStringLiteral("addTabMarker:"));
        item->setTarget(self);
        // The tag carries the tab type to changeTabMarkerType and addTabMarker, which cast it
        // back.
        item->setTag(long(kind.type));
        item->setRepresentedObject(represented);
        if (QAction *action = item->qAction())
            action->setIcon(QIcon(QPixmap::fromImage(VRNRulerMarkerImageForTabType(kind.type))));
        menu->addItem(item);
    }
    return menu;
}

VRNTextRulerMarkerPtr VRNTextRulerEditor::markerWithId(quintptr id) const
{
    // Addresses are compared without being dereferenced, so the id of a marker that no longer
    // exists is harmless to look up.
    for (const auto &marker : m_markers)
        if (quintptr(marker.get()) == id)
            return marker;
    return nullptr;
}

VRNTextRulerMarkerPtr VRNTextRulerEditor::markerFromMenuItem(Object *sender) const
{
    auto *item = dynamic_cast<MenuItem *>(sender);
    // Items made without a marker have an invalid represented object and give null.
    if (!item || !item->representedObject().isValid())
        return nullptr;
    return markerWithId(item->representedObject().value<quintptr>());
}

void VRNTextRulerEditor::removeTabMarker(Object *sender)
{
    // If the marker has left the list since the menu opened, nothing is removed and the binding is
    // not written.
    if (auto marker = markerFromMenuItem(sender)) {
        removeRulerMarker(marker);
        propagateBinding(QStringLiteral("tabStops"));
    }
}

void VRNTextRulerEditor::changeTabMarkerType(Object *sender)
{
    auto *item = dynamic_cast<MenuItem *>(sender);
    if (auto marker = markerFromMenuItem(sender)) {
        // A marker is found only when the sender is a menu item, so item is not null here.
        changeTabOfRulerMarker(marker, TextTabType(item->tag()));
        propagateBinding(QStringLiteral("tabStops"));
    }
}

void VRNTextRulerEditor::addTabMarker(Object *sender)
{
    auto *item = dynamic_cast<MenuItem *>(sender);
    if (!item)
        return;
    auto marker = VRNTextRulerMarker::tabStopRulerMarker(TextTab(TextTabType(item->tag()), 0));
    if (!marker)
        return;
    // The stop goes where the mouse was last pressed, limited to the ruler's span, and replaces
    // the placeholder 0 above.
    updateMarkerLocation(*marker, m_lastMouseDownPoint);
    addRulerMarker(marker);
    // Must follow the insertion, because the propagated value is read from the marker list.
    propagateBinding(QStringLiteral("tabStops"));
}

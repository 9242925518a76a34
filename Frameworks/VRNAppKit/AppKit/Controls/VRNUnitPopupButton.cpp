/*
 * Implements two pop-up buttons: one lists measurement units and finds them by tag, the other
 * shows and sets a resolution held by a bound model object. The unit button keeps a list of tags
 * parallel to its items. In the resolution button a choice is written to the bound key path, the
 * observer callback reads the value back, and showValue() works out the text, colour, weight and
 * check mark. Its own cell then draws that face.
 */
#include "VRNUnitPopupButton.h"

#include "AppKit/VRNMeasurement/VRNMeasurementLib.h"
#include "Foundation/ValueTransformers/VRNSizeValueToDPIString.h"
#include "Foundation/ValueTransformers/VRNSizeValueToDPIText.h"
#include "VRNAppKit.h"

#include "AppKit/QORStringDrawing/QORStringDrawing.h"
#include "AppKit/QORThemes/QORSystemColors.h"

#include "Graphics/GraphicsContext.h"
#include "Interface/PopUpButton.h"
#include "Interface/PopUpButtonCell.h"

#include <QComboBox>

PLATFORM_DEFINE_CLASS(VRNUnitPopupButton, [](platform::Class &) {})
PLATFORM_DEFINE_CLASS(VRNDPIPopUpButton, [](platform::Class &) {})

void VRNUnitPopupButton::init()
{
    platform::PopUpButton::init();
    setupCellAndSelectedUnit(0, m_withAutomatic);
}

void VRNUnitPopupButton::setupCellAndSelectedUnit(int unit, bool withDefaultEntry)
{
    m_withAutomatic = withDefaultEntry;
    removeAllItems();
    // m_tags[i] belongs to item i, so items and tags are cleared together and added in pairs.
    m_tags.clear();
    if (withDefaultEntry) {
        const auto bundle = VRNAppKit::bundle();
        addItemWithTitle(bundle ? bundle->localizedStringForKey(QStringLiteral("Automatic"))
                                : QStringLiteral("Automatic"));
        m_tags.push_back(-1);
    }
    for (const QVariant &type : VRNArrayOfUnitTypes()) {
        addItemWithTitle(VRNUnitName(VRNUnitType(type.toInt())));
        m_tags.push_back(type.toInt());
    }
    // A unit that is not listed falls back to the first entry, which is Automatic when that was
    // asked for.
    if (!selectItemWithTag(unit))
        selectItemAtIndex(0);
}

int VRNUnitPopupButton::tagOfItem(int index) const
{
    // An index out of range gives -2, because -1 is already the tag of Automatic.
    return index >= 0 && index < int(m_tags.size()) ? m_tags[size_t(index)] : -2;
}

bool VRNUnitPopupButton::selectItemWithTag(int tag)
{
    for (int i = 0; i < int(m_tags.size()); ++i)
        if (m_tags[size_t(i)] == tag) {
            selectItemAtIndex(i);
            return true;
        }
    return false;
}

// --- resolution pop-up

namespace {

// Draws the face: the current resolution in its colour, and the arrows.
class VRNDPIPopUpButtonCell : public platform::PopUpButtonCell
{
    PLATFORM_OBJECT(VRNDPIPopUpButtonCell, platform::PopUpButtonCell)
public:
    bool drawsItself() const override { return true; }
    void drawWithFrame(const platform::Rect &frame, platform::View &view,
                       platform::GraphicsContext &context) override
    {
        // The face's text, colour and weight come from the button, so nothing is drawn for another
        // kind of view.
        auto *button = dynamic_cast<VRNDPIPopUpButton *>(&view);
        if (!button)
            return;
        // Half a unit inwards, a stroke of width 1 centred on the edge covers 0 to 1 and stays
        // inside the frame.
        const platform::Rect box = frame.insetBy(0.5, 0.5);
        context.saveGState();
        context.setFillColor(qor::systemColor::controlBackground());
        context.fillPath(platform::BezierPath::withRoundedRect(box, 4, 4));
        context.setStrokeColor(qor::systemColor::controlShadow());
        context.setLineWidth(1);
        context.strokePath(platform::BezierPath::withRoundedRect(box, 4, 4));
        context.restoreGState();
        qor::StringAttributes attributes;
        attributes.font = qor::systemFontOfSize(qor::systemFontSize());
        // If no bold font is found, the regular one set above stays.
        if (button->faceIsBold())
            if (auto bold = platform::Font::matchingFamily(QStringLiteral("sans-serif:bold"),
                                                           qor::systemFontSize()))
                attributes.font = *bold;
        attributes.color =
            button->faceColor().isValid() ? button->faceColor() : qor::systemColor::controlText();
        const platform::Size size = qor::sizeOfString(button->faceText(), attributes.font);
        qor::drawString(context, button->faceText(), attributes,
                        {frame.minX() + 8, frame.midY() - size.height / 2}, true);
        context.setFillColor(qor::systemColor::controlText());
        const double cx = frame.maxX() - 11, cy = frame.midY();
        // One triangle for each direction: the bases lie 2 above and below the middle, the tips 6,
        // so the arrows point away from each other.
        for (int dir : {-1, 1}) {
            context.beginPath();
            context.moveTo(cx - 3, cy + dir * 2);
            context.lineTo(cx + 3, cy + dir * 2);
            context.lineTo(cx, cy + dir * 6);
            context.closePath();
            context.fillPath();
        }
    }
};

} // namespace

PLATFORM_DEFINE_CLASS(VRNDPIPopUpButtonCell, [](platform::Class &) {})

VRNDPIPopUpButton::~VRNDPIPopUpButton()
{
    // The model was given a bare pointer to this button, so the registration must end before the
    // button does.
    unbindSelectedObject();
}

void VRNDPIPopUpButton::init()
{
    // Set before the base init(), so that the set-up there finds this cell.
    m_cell = platform::create<VRNDPIPopUpButtonCell>();
    platform::PopUpButton::init();
}

void VRNDPIPopUpButton::updateWidgetFromCell()
{
    platform::PopUpButton::updateWidgetFromCell();
    auto *combo = qobject_cast<QComboBox *>(controlWidget());
    // This can run more than once. A second connection would write each choice to the model twice.
    if (!combo || m_connected)
        return;
    m_connected = true;
    // A choice goes to the model only; the face follows the model.
    QObject::connect(combo, &QComboBox::activated, combo, [this](int index) { chooseItem(index); });
}

void VRNDPIPopUpButton::setOfferedResolutions(const std::vector<QSizeF> &resolutions)
{
    m_offered = resolutions;
    VRNSizeValueToDPIString titles;
    // Items are added in the order of m_offered, since chooseItem() uses the item's index to look
    // up the size.
    removeAllItems();
    for (const QSizeF &size : m_offered)
        addItemWithTitle(titles.transformedValue(QVariant::fromValue(size)).toString());
    // The new items carry no check mark yet; showing the model's value again sets it.
    if (m_observed)
        showValue(m_observed->valueForKeyPath(m_keyPath));
}

void VRNDPIPopUpButton::bindSelectedObject(const platform::ObjectPtr &object,
                                           const QString &keyPath)
{
    unbindSelectedObject();
    // Both fields must be set before addObserver(): the initial notification may arrive during
    // that call, and observeValueForKeyPath() drops whatever doesn't match them.
    m_observed = object;
    m_keyPath = keyPath;
    if (m_observed)
        m_observed->addObserver(this, m_keyPath,
                                platform::KeyValueObservingOptionNew |
                                    platform::KeyValueObservingOptionInitial);
}

void VRNDPIPopUpButton::unbindSelectedObject()
{
    // Removal needs the key path, so the fields are cleared only afterwards. Without a binding
    // this does nothing harmful and may be called again.
    if (m_observed)
        m_observed->removeObserver(this, m_keyPath);
    m_observed.reset();
    m_keyPath.clear();
}

void VRNDPIPopUpButton::observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                               const platform::KeyValueChange &, void *)
{
    if (object != m_observed.get() || keyPath != m_keyPath)
        return;
    showValue(m_observed->valueForKeyPath(m_keyPath));
}

void VRNDPIPopUpButton::showValue(const QVariant &value)
{
    m_marked = -1;
    // An invalid variant reads as "No value", a valid one that is no size as "Multiple values".
    if (!value.isValid() || !value.canConvert<QSizeF>()) {
        // No single resolution (nothing or several values selected).
        m_faceText =
            value.isValid() ? QStringLiteral("Multiple values") : QStringLiteral("No value");
        m_faceColor = qor::systemColor::disabledControlText();
        m_faceBold = false;
    } else {
        VRNSizeValueToDPIText transformer; // default thresholds 72 and 300
        const auto text = transformer.transformedValue(value).value<VRNDPIText>();
        m_faceText = text.string;
        m_faceColor = text.color;
        m_faceBold = text.bold;
        const QSizeF size = value.toSizeF();
        // Without a match m_marked stays -1 and no item is checked; among equal sizes the last one
        // is marked.
        for (int i = 0; i < int(m_offered.size()); ++i)
            if (m_offered[size_t(i)] == size)
                m_marked = i;
    }
    if (auto *combo = qobject_cast<QComboBox *>(controlWidget())) {
        // Every item is written, not just the marked one, so that the previous check mark goes
        // away.
        for (int i = 0; i < combo->count(); ++i)
            combo->setItemData(i, i == m_marked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        // The face text is kept in this object, so the combo box has to be told to repaint.
        combo->update();
    }
}

void VRNDPIPopUpButton::chooseItem(int index)
{
    // Without a bound object a choice has nowhere to go and is dropped.
    if (index < 0 || index >= int(m_offered.size()) || !m_observed)
        return;
    m_observed->setValueForKeyPath(QVariant::fromValue(m_offered[size_t(index)]), m_keyPath);
}

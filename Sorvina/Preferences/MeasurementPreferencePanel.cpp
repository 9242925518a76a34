/*
 * Builds four pop-ups, one for each kind of measurement, and keeps their choices in the user
 * defaults. init collects the unit names, loadView makes the rows from them, viewWillAppear loads
 * the stored choices, and chooseUnit writes a new choice back. Row number, pop-up tag and position
 * in unitKeys are one and the same index, 0 to 3.
 */
#include "Preferences/MeasurementPreferencePanel.h"

#include "Preferences/GeneralPreferencePanel.h"
#include "Shell/SorvinaFlippedView.h"

#include "AppKit/VRNMeasurement/VRNApplicationMeasurementCenter.h"
#include "AppKit/VRNMeasurement/VRNMeasurementLib.h"
#include "Foundation/UserDefaults.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(MeasurementPreferencePanel, [](Class &cls) {
    cls.addAction(QStringLiteral("chooseUnit:"), &MeasurementPreferencePanel::chooseUnit);
})

const std::array<QString, 4> &MeasurementPreferencePanel::unitKeys()
{
    static const std::array<QString, 4> keys = {
        VRNAPPPageUnitMeasurementTypeKey, VRNAPPFontUnitMeasurementTypeKey,
        VRNAPPLineUnitMeasurementTypeKey, VRNAPPTextRulerUnitMeasurementTypeKey};
    return keys;
}

void MeasurementPreferencePanel::init()
{
    VRNPreferencesViewController::init();
    // Stored choices are positions in this list, so another order would give saved values another
    // meaning: 2 selects centimeters here.
    for (VRNUnitType unit : {VRNUnitPointType, VRNUnitMeterType, VRNUnitCentimeterType,
                             VRNUnitMillimeterType, VRNUnitInchType})
        m_unitNames.append(VRNUnitName(unit));
}

QIcon MeasurementPreferencePanel::toolbarItemImage() const
{
    return GeneralPreferencePanel::toolbarImageNamed(QStringLiteral("ToolbarMeasurement"));
}

QString MeasurementPreferencePanel::toolbarItemLabel() const
{
    return GeneralPreferencePanel::localizedString(QStringLiteral("MeasurementPrefPanelName"));
}

QString MeasurementPreferencePanel::toolTip() const
{
    return GeneralPreferencePanel::localizedString(QStringLiteral("MeasurementPrefToolTip"));
}

void MeasurementPreferencePanel::loadView()
{
    auto view = create<SorvinaFlippedView>(Rect(0, 0, 480, 190));
    const QStringList labels = {QStringLiteral("PageUnit"), QStringLiteral("FontUnit"),
                                QStringLiteral("LineUnit"), QStringLiteral("TextRulerUnit")};
    // Rows are 38 apart: the tops are 24, 62, 100 and 138, and the last pop-up ends at 166, within
    // the height of 190.
    for (int i = 0; i < 4; ++i) {
        const double y = 24 + i * 38;
        auto label = SorvinaFlippedView::label(Rect(24, y + 4, 150, 20),
                                               GeneralPreferencePanel::localizedString(labels[i]));
        view->addSubview(label);
        auto popUp = create<PopUpButton>(Rect(180, y, 200, 28));
        popUp->addItemsWithTitles(m_unitNames);
        popUp->cell()->setTag(i);
        popUp->setTarget(shared_from_this());
        popUp->setAction(QStringLiteral("chooseUnit:"));
        view->addSubview(popUp);
        m_popUps[size_t(i)] = popUp;
    }
    setView(view);
    // The pop-ups exist only now, so the stored choices are loaded here.
    viewWillAppear();
}

void MeasurementPreferencePanel::viewWillAppear()
{
    const auto defaults = UserDefaults::standardUserDefaults();
    // Before loadView the pointers are null and are skipped. A key with no value reads as 0, which
    // selects points.
    for (size_t i = 0; i < m_popUps.size(); ++i)
        if (m_popUps[i])
            m_popUps[i]->selectItemAtIndex(int(defaults->objectForKey(unitKeys()[i]).toLongLong()));
}

void MeasurementPreferencePanel::chooseUnit(Object *sender)
{
    auto *popUp = dynamic_cast<PopUpButton *>(sender);
    // The tag indexes unitKeys, so another kind of sender, a tag outside 0 to 3 or a negative
    // selection stores nothing.
    if (!popUp || popUp->tag() < 0 || popUp->tag() > 3 || popUp->indexOfSelectedItem() < 0)
        return;
    UserDefaults::standardUserDefaults()->setInteger(popUp->indexOfSelectedItem(),
                                                     unitKeys()[size_t(popUp->tag())]);
}

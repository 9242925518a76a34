#pragma once

#include "AppKit/GUIRegistry/VRNGUIPreferencePanel/VRNGUIPreferencePanel.h"

#include <QStringList>

#include <array>

namespace platform {
class PopUpButton;
}

// The Measurement pane: the units of pages, font sizes, line widths and the
// text ruler, each chosen from the five unit names.
class MeasurementPreferencePanel : public VRNPreferencesViewController
{
    PLATFORM_OBJECT(MeasurementPreferencePanel, VRNPreferencesViewController)

    void init() override;
    QString identifier() const override { return QStringLiteral("MeasurementPreferencePanel"); }
    QIcon toolbarItemImage() const override;
    QString toolbarItemLabel() const override;
    QString toolTip() const override;

    // The localized unit names in unit-type order: point, meter, centimeter,
    // millimeter, inch.
    QStringList unitNames() const { return m_unitNames; }

    // A unit pop-up's action: stores the chosen unit.
    void chooseUnit(platform::Object *sender);
    void viewWillAppear() override;

    // The pop-ups in order page, font, line, text ruler.
    const std::array<std::shared_ptr<platform::PopUpButton>, 4> &unitPopUps() const
    {
        return m_popUps;
    }
    // The user-defaults keys of the pop-ups, in the same order.
    static const std::array<QString, 4> &unitKeys();

protected:
    void loadView() override;

private:
    QStringList m_unitNames;
    std::array<std::shared_ptr<platform::PopUpButton>, 4> m_popUps;
};

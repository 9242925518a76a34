/*
 * Shows a modal warning about a duplicate style and reports whether the user chose the existing
 * one.
 */
#include "VRNDuplicateStyleAlert.h"

#include "VRNAppKit.h"
#include "VRNSorvinaCore.h"

#include "Interface/Alert.h"

bool VRNDuplicateStyleAlert::chooseExistingStyle(bool offerExisting)
{
    const QString table = QStringLiteral("KPLStyle");
    platform::Alert alert;
    alert.setAlertStyle(platform::AlertStyle::Warning);
    alert.setMessageText(
        VRNSorvinaCore::localizedString(QStringLiteral("DoubletteStyleAlertTitle"), table));
    alert.setInformativeText(
        VRNSorvinaCore::localizedString(QStringLiteral("DoubletteStyleAlertText"), table));
    const platform::BundlePtr kit = VRNAppKit::bundle();
    alert.addButtonWithTitle(
        kit ? kit->localizedStringForKey(QStringLiteral("OK"), QString(), QString())
            : QStringLiteral("OK"));
    if (offerExisting)
        alert.addButtonWithTitle(
            VRNSorvinaCore::localizedString(QStringLiteral("DoubletteStyleChooseButton"), table));
    // Buttons are numbered in the order they were added, so the choose button must stay second.
    // When it isn't offered, OK is the only button and the answer is false.
    return alert.runModal() == platform::FirstButtonReturn + 1;
}

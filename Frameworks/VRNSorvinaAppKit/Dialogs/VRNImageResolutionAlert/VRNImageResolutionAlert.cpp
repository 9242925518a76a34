/*
 * Shows a modal warning that tells the user the threshold to which pictures were scaled.
 */
#include "VRNImageResolutionAlert.h"

#include "VRNSorvinaCore.h"

#include "Interface/Alert.h"

#include <QLocale>

void VRNImageResolutionAlert::picturesWereScaledToThreshold(double threshold)
{
    const QString table = QStringLiteral("KPLImageFrameTypeHandler");
    platform::Alert alert;
    alert.setAlertStyle(platform::AlertStyle::Warning);
    alert.setMessageText(
        VRNSorvinaCore::localizedString(QStringLiteral("ResolutionWarningAlertTitle"), table));
    // The threshold replaces the text's place marker, with two decimals in the default locale.
    alert.setInformativeText(
        VRNSorvinaCore::localizedString(QStringLiteral("ResolutionWarningAlertText"), table)
            .arg(QLocale().toString(threshold, 'f', 2)));
    alert.runModal();
}

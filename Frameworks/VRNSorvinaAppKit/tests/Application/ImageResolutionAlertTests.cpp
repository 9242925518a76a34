/*
 * Checks that the low-resolution message is shown as a modal warning containing the threshold,
 * using a replaced modal handler so that no dialog waits for a click.
 */
#include "Dialogs/VRNImageResolutionAlert/VRNImageResolutionAlert.h"

#include "Interface/Alert.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// The interface's low-resolution warning is a modal warning that names the
// threshold the pictures were scaled to.
TEST(ImageResolutionAlert, WarnsModallyWithTheThreshold)
{
    std::optional<platform::Alert> shown;
    const auto oldHandler = platform::Alert::setModalHandler([&](const platform::Alert &alert) {
        shown = alert;
        return platform::FirstButtonReturn;
    });
    VRNImageResolutionAlert().picturesWereScaledToThreshold(150);
    // The old handler returns before the assertions, because a failing ASSERT leaves the function
    // at once and would leave behind a handler that refers to dead locals.
    platform::Alert::setModalHandler(oldHandler);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->alertStyle(), platform::AlertStyle::Warning);
    EXPECT_EQ(shown->messageText(), QStringLiteral("The image's resolution is low."));
    EXPECT_TRUE(shown->informativeText().contains(QStringLiteral("no more than 150.00 pixels")))
        << shown->informativeText().toStdString();
    EXPECT_FALSE(VRNImageResolutionAlert().answersOnAnyThread());
}

} // namespace

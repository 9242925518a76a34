// The encoding accessory of the open panel on the X server: the encoding
// given is selected, "Automatic" leads when asked for, and the user picks
// another encoding in the panel with the keyboard.

#include "TestSupport.h"

#include "Dialogs/VRNOpenSaveAccessory/VRNOpenSaveAccessoryOwner.h"

#include "AppKit/Encodings/VRNEncodingPopUpButtonCell.h"

#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/SavePanel.h"
#include "Interface/View.h"
#include "Interface/Window.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace platform;

namespace {
constexpr std::uint32_t AccessoryUTF8 = 4;
constexpr std::uint32_t AccessoryUTF16 = 10;
} // namespace

TEST(EncodingAccessory, OpenPanelOffersTheEncodings)
{
    Application::sharedApplication();
    std::shared_ptr<VRNEncodingPopUpButton> popUp;
    std::shared_ptr<Button> checkBox;
    const auto plain =
        VRNOpenSaveAccessoryOwner::encodingAccessory(AccessoryUTF8, false, &popUp, &checkBox);
    ASSERT_TRUE(plain && popUp && checkBox);
    EXPECT_EQ(popUp->encodingCell().selectedEncoding(), AccessoryUTF8);
    EXPECT_NE(popUp->encodingCell().items().first().tag, -1);
    EXPECT_FALSE(checkBox->title().isEmpty());

    const auto withAutomatic =
        VRNOpenSaveAccessoryOwner::encodingAccessory(AccessoryUTF8, true, &popUp, nullptr);
    ASSERT_TRUE(withAutomatic);
    EXPECT_EQ(popUp->encodingCell().items().first().tag, -1);

    // In the open panel the user moves the selection up to the encoding
    // above UTF-8 (UTF-16 in the default list) with the keyboard.
    OpenPanel panel;
    panel.setAccessoryView(plain->widget());
    QObject timerScope; // the timer ends with this scope, never after its locals
    QTimer::singleShot(300, &timerScope, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        auto *combo = plain->widget()->findChild<QComboBox *>();
        EXPECT_TRUE(combo && combo->isVisible() && dialog && dialog->isAncestorOf(combo));
        if (combo) {
            combo->setFocus();
            QTest::keyClick(combo, Qt::Key_Up);
        }
        QApplication::processEvents();
        if (dialog) {
            dialog->grab().save(
                testsupport::screenshotPath(QStringLiteral("encoding-accessory.png")));
            testsupport::answerFileDialog(qobject_cast<QFileDialog *>(dialog), QString());
        }
    });
    panel.runModal();
    EXPECT_EQ(plain->subviews().size(), 3u);
    std::shared_ptr<VRNEncodingPopUpButton> inPanel;
    for (const auto &view : plain->subviews())
        if (auto button = std::dynamic_pointer_cast<VRNEncodingPopUpButton>(view))
            inPanel = button;
    ASSERT_TRUE(inPanel);
    EXPECT_EQ(inPanel->encodingCell().selectedEncoding(), AccessoryUTF16);
}

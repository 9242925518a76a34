// A colour pop-up in a real window, filled from a document's colour manager
// view model: every entry shows its colour's swatch beside its name, and
// choosing an entry with the keyboard gives the colour's view model.

#include "DocumentTestSupport.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "ViewModels/VRNKPLColorManagerViewModel/VRNKPLColorManagerViewModel.h"
#include "ViewModels/VRNKPLColorViewModel/VRNKPLColorViewModel.h"

#include "Interface/Application.h"
#include "Interface/Menu.h"
#include "Interface/PopUpButton.h"
#include "Interface/View.h"
#include "Interface/Window.h"
#include "TestSupport.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace coretests;

TEST(ColorPopUp, EntriesShowTheirSwatchesAndTheKeyboardChoosesAColour)
{
    TestDomainScope domains;
    const VRNDocumentPtr document = domains.makeDocument();
    ASSERT_TRUE(document);
    const auto manager = document->model()->colorManager();
    // Created without a document; adding it to the manager below is what makes it one of the
    // document's colours.
    const auto red = KPLColor::createColorWithNSColor(platform::Color::deviceRGB(1, 0, 0), nullptr);
    manager->addStyle(red);
    const auto viewModel =
        VRNKPLGenericStyleManagerViewModel::viewModelForStyleManager<VRNKPLColorManagerViewModel>(
            manager);
    const auto menu = viewModel->colorMenuWithColorsOfListType(VRNColorListAllColors, true,
                                                               platform::Size(16, 16));

    platform::Application::sharedApplication();
    auto window = platform::create<platform::Window>(
        platform::Rect(0, 0, 260, 80), platform::TitledWindowMask | platform::ClosableWindowMask);
    window->setContentSize({260, 80});
    auto content = platform::create<platform::View>(platform::Rect(0, 0, 260, 80));
    window->setContentView(content);
    auto popUp = platform::create<platform::PopUpButton>(platform::Rect(20, 20, 220, 28));
    // Loops over a copy of the item array because removeItem changes the menu's own. The copy also
    // keeps each item alive between leaving the menu and joining the pop-up.
    for (const auto &item : std::vector<platform::MenuItemPtr>(menu->itemArray())) {
        menu->removeItem(item);
        popUp->addItem(item);
    }
    content->addSubview(popUp);
    window->makeKeyAndOrderFront(nullptr);
    // Focus and key events need a window that is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->widget()));
    QCoreApplication::processEvents();

    auto *combo = qobject_cast<QComboBox *>(popUp->controlWidget());
    ASSERT_TRUE(combo);
    // One entry more than there are colours: the no-colour entry, at index 0.
    ASSERT_EQ(combo->count(), viewModel->styleViewModels().size() + 1);
    // Looks the entry up by the view model's name for the colour, the text the menu uses as its
    // title.
    const int redIndex =
        popUp->indexOfItemWithTitle(VRNKPLColorViewModel::viewModelForColor(red)->name());
    // Strictly above 0, because the entry before it is selected further down.
    ASSERT_GT(redIndex, 0);
    // The swatch the combo box shows is the colour's: red inside a black
    // frame; the no-colour entry a frame only.
    const QImage redSwatch = combo->itemIcon(redIndex)
                                 .pixmap(QSize(16, 16))
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
    // The samples below are fixed positions in a 16 by 16 image, so any other size has to stop the
    // test here.
    ASSERT_EQ(redSwatch.size(), QSize(16, 16));
    // (8, 4) lies inside the swatch, while (0, 8) is on its left edge and so belongs to the frame.
    EXPECT_EQ(redSwatch.pixel(8, 4), qRgba(255, 0, 0, 255));
    EXPECT_EQ(redSwatch.pixel(0, 8), qRgba(0, 0, 0, 255));
    const QImage noneSwatch =
        combo->itemIcon(0).pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(noneSwatch.pixel(0, 8), qRgba(0, 0, 0, 255));
    // Zero alpha means that nothing was painted inside the frame, not even white.
    EXPECT_EQ(qAlpha(noneSwatch.pixel(8, 4)), 0);
    for (int i = 0; i < combo->count(); ++i)
        EXPECT_FALSE(combo->itemIcon(i).isNull()) << i;

    // The keyboard walks the entries: the chosen one's view model is the
    // colour's.
    popUp->selectItemAtIndex(redIndex - 1);
    QCoreApplication::processEvents();
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_EQ(combo->currentIndex(), redIndex);
    // Qt's combo box moved by itself; the pop-up button has to report the same index.
    EXPECT_EQ(popUp->indexOfSelectedItem(), redIndex);
    const auto chosen = platform::objectFromVariant<VRNKPLColorViewModel>(
        popUp->selectedItem()->representedObject());
    ASSERT_TRUE(chosen);
    // Compares pointers: the entry leads back to the very colour added above, not to an equal one.
    EXPECT_EQ(chosen->color(), red);

    const QImage shot = window->widget()->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    // The saved pictures are for looking at; the test does not depend on whether saving succeeds.
    shot.save(testsupport::screenshotPath(QStringLiteral("color-pop-up.png")));
    combo->showPopup();
    QCoreApplication::processEvents();
    // Gives the opened list time to be laid out and painted before it is grabbed.
    testsupport::spinEventLoop(50);
    // The open list lives in a window of its own, so a grab of the main window would not contain
    // it.
    if (QWidget *list = combo->view() ? combo->view()->window() : nullptr)
        list->grab().toImage().save(
            testsupport::screenshotPath(QStringLiteral("color-pop-up-open.png")));
    combo->hidePopup();
    window->close();
}

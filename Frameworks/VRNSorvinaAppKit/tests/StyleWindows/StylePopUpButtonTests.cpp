// The style pop-up in a window on the X server: colours listed with their
// swatches, a colour of the same value selecting the document's colour, the
// no-selection text for a value no style has, and a choice made with the
// mouse and keyboard.

#include "AppKitTestDocuments.h"
#include "ShownWindow.h"
#include "TestSupport.h"

#include "Styles/VRNStylePopUpButton/VRNStylePopUpButton.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "ViewModels/VRNKPLColorManagerViewModel/VRNKPLColorManagerViewModel.h"

#include "Interface/Menu.h"
#include "Interface/Window.h"

#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

using namespace platform;

TEST(StylePopUp, ColoursAreChosenByValueAndByTheUser)
{
    const auto document = appkittests::untitledDocumentWithPages(1);
    const auto model = document->model();
    const auto colors = model->colorManager();
    auto ochre = KPLColor::createColorWithNSColor(Color::deviceRGB(0.8, 0.55, 0.1), model);
    ochre->setColorFlags(0);
    ochre->setName(QStringLiteral("Ochre"));
    colors->addStyle(ochre);
    const auto viewModel =
        VRNKPLGenericStyleManagerViewModel::viewModelForStyleManager<VRNKPLColorManagerViewModel>(
            colors);

    const auto window = testsupport::shownWindow(320, 80);
    auto popUp = create<VRNStylePopUpButton>(Rect(20, 24, 280, 28));
    window->contentView()->addSubview(popUp);
    popUp->setContent(viewModel->styleViewModels());
    ASSERT_EQ(popUp->numberOfItems(), int(colors->styles().size()) + 1);
    EXPECT_TRUE(popUp->showsNoSelection());
    EXPECT_EQ(popUp->selectedItem()->title(), QStringLiteral("No Selection"));

    // A free colour of Ochre's value, as text attributes hold it.
    const auto free = KPLColor::createColorWithNSColor(Color::deviceRGB(0.8, 0.55, 0.1), nullptr);
    popUp->setSelectedObject(free);
    EXPECT_FALSE(popUp->showsNoSelection());
    EXPECT_EQ(popUp->selectedStyle(), ObjectPtr(ochre));
    const auto odd =
        KPLColor::createColorWithNSColor(Color::deviceRGB(0.123, 0.456, 0.789), nullptr);
    EXPECT_EQ(popUp->indexOfItemForObject(odd), -1);
    popUp->setSelectedObject(odd);
    EXPECT_TRUE(popUp->showsNoSelection());

    // The user opens the list and takes Ochre with the keyboard.
    popUp->setSelectedObject(ochre);
    auto *combo = qobject_cast<QComboBox *>(popUp->controlWidget());
    ASSERT_TRUE(combo);
    EXPECT_FALSE(combo->itemIcon(combo->currentIndex()).isNull());
    testsupport::spinEventLoop(50);
    window->widget()->grab().save(testsupport::screenshotPath(QStringLiteral("style-popup.png")));
    QTest::keyClick(combo, Qt::Key_Up);
    testsupport::spinEventLoop(20);
    EXPECT_NE(popUp->selectedStyle(), ObjectPtr(ochre));
    QTest::keyClick(combo, Qt::Key_Down);
    testsupport::spinEventLoop(20);
    EXPECT_EQ(popUp->selectedStyle(), ObjectPtr(ochre));
    window->close();
}

// A pop-up that may answer "no style": its own item comes first, a null
// value selects it and it answers no style; a value no style has still
// shows the no-selection text, and the content can change under either.
TEST(StylePopUp, TheNoStyleItemStandsForNoStyle)
{
    const auto document = appkittests::untitledDocumentWithPages(1);
    const auto colors = document->model()->colorManager();
    const auto viewModel =
        VRNKPLGenericStyleManagerViewModel::viewModelForStyleManager<VRNKPLColorManagerViewModel>(
            colors);
    const auto window = testsupport::shownWindow(320, 80);
    auto popUp = create<VRNStylePopUpButton>(Rect(20, 24, 280, 28));
    window->contentView()->addSubview(popUp);
    popUp->setNoStyleItemTitle(QStringLiteral("None"));
    popUp->setContent(viewModel->styleViewModels());
    const int styles = int(colors->styles().size());
    ASSERT_GE(styles, 2);
    EXPECT_EQ(popUp->numberOfItems(), styles + 1);
    EXPECT_EQ(popUp->indexOfItemForObject(nullptr), 0);
    EXPECT_EQ(popUp->titleOfSelectedItem(), QStringLiteral("None"));
    EXPECT_FALSE(popUp->selectedStyle());

    const auto second = colors->styles().at(1);
    popUp->setSelectedObject(second);
    EXPECT_EQ(popUp->indexOfSelectedItem(), 2);
    EXPECT_EQ(popUp->selectedStyle(), ObjectPtr(second));
    const auto odd =
        KPLColor::createColorWithNSColor(Color::deviceRGB(0.123, 0.456, 0.789), nullptr);
    popUp->setSelectedObject(odd);
    EXPECT_TRUE(popUp->showsNoSelection());
    EXPECT_FALSE(popUp->selectedStyle());
    EXPECT_EQ(popUp->numberOfItems(), styles + 2);
    EXPECT_EQ(popUp->indexOfItemForObject(second), 2 + 1);

    // Chosen with the keyboard from the no-selection text: the no-style item
    // is next, then the first style.
    auto *combo = qobject_cast<QComboBox *>(popUp->controlWidget());
    ASSERT_TRUE(combo);
    QTest::keyClick(combo, Qt::Key_Down);
    testsupport::spinEventLoop(20);
    EXPECT_FALSE(popUp->showsNoSelection());
    EXPECT_FALSE(popUp->selectedStyle());
    QTest::keyClick(combo, Qt::Key_Down);
    testsupport::spinEventLoop(20);
    EXPECT_EQ(popUp->selectedStyle(), ObjectPtr(colors->styles().at(0)));
    QTest::keyClick(combo, Qt::Key_Up);
    testsupport::spinEventLoop(20);
    EXPECT_FALSE(popUp->selectedStyle());
    // Content set again keeps the no-style choice.
    popUp->setContent(viewModel->styleViewModels());
    EXPECT_EQ(popUp->titleOfSelectedItem(), QStringLiteral("None"));
    window->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("style-popup-no-style.png")));
    window->close();
}

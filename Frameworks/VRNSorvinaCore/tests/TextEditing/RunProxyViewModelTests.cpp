// The view models the attribute run proxies of a selection offer: the
// run's styles at once, its document colours a run-loop turn after they
// are first asked for, and the paragraph style's label colour on the text
// ruler.

#include "TextEditingScene.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyle.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyle.h"
#include "TextSystem/VRNTextAttributeRunProxy/VRNTextAttributeRunProxy.h"
#include "TextSystem/VRNTextRulerOverlayViewController/VRNTextRulerOverlayViewController.h"
#include "ViewModels/VRNKPLColorViewModel/VRNKPLColorViewModel.h"
#include "ViewModels/VRNKPLTextParagraphStyleViewModel/VRNKPLTextParagraphStyleViewModel.h"
#include "ViewModels/VRNKPLTextStyleViewModel/VRNKPLTextStyleViewModel.h"

#include "AppKit/Colors/VRNColorLabels/VRNColorLabels.h"
#include "Foundation/UndoManager.h"
#include "Text/TextAttributes.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace texteditingtests;
using platform::Range;

TEST(RunProxyViewModels, StylesComeWithTheProxyAndColoursATurnLater)
{
    TextScene scene(1);
    scene.setText(QStringLiteral("one two three"));
    const auto view = scene.viewOfFrame(0);
    const auto paragraph = scene.model->textParagraphStyleManager()->currentStyle();
    ASSERT_TRUE(paragraph);
    view->setSelectedRange(Range(0, 13));
    view->textView()->applyDocumentParagraphStyle(paragraph, {Range(0, 13)});
    const auto red = scene.model->colorManager()->standardColor(3);
    ASSERT_TRUE(red);
    scene.storage()->addAttribute(platform::ForegroundColorAttributeName,
                                  QVariant::fromValue(red->NSColorObject()), Range(4, 3));
    const auto sharing = scene.sharing();
    sharing->updateAttributeRunProxiesForSelectedRanges({Range(0, 13)});
    const auto proxies = sharing->attributeRunProxies();
    ASSERT_EQ(proxies.size(), 3);

    // The paragraph style's view model is there at once.
    const auto middle = proxies[1];
    ASSERT_TRUE(middle->documentTextParagraphStyleViewModel());
    EXPECT_EQ(middle->documentTextParagraphStyleViewModel()->style(), paragraph);
    EXPECT_EQ(middle->valueForKeyPath(QStringLiteral("documentTextParagraphStyleViewModel.name")),
              paragraph->name());

    // The run's document colour: none at the first two reads, one renewal.
    EXPECT_EQ(middle->foregroundDocumentColor(), red);
    EXPECT_EQ(middle->foregroundColorViewModel(), nullptr);
    EXPECT_EQ(middle->foregroundColorViewModel(), nullptr);
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return middle->foregroundColorViewModel() != nullptr; }));
    EXPECT_EQ(middle->foregroundColorViewModel()->style(), red);
    // A run whose colour matches no document colour gets a view model of
    // no colour.
    ASSERT_EQ(proxies[0]->backgroundDocumentColor(), nullptr);
    proxies[0]->backgroundColorViewModel();
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return proxies[0]->backgroundColorViewModel() != nullptr; }));
    EXPECT_EQ(proxies[0]->backgroundColorViewModel()->style(), nullptr);
}

TEST(RunProxyViewModels, TheRulerShowsTheParagraphStylesLabelColour)
{
    TextScene scene(1);
    scene.setText(QStringLiteral("one two three"));
    const auto view = scene.viewOfFrame(0);
    const auto paragraph = scene.model->textParagraphStyleManager()->currentStyle();
    ASSERT_TRUE(paragraph);
    paragraph->setColorLabelType(3);
    view->setSelectedRange(Range(0, 13));
    view->textView()->applyDocumentParagraphStyle(paragraph, {Range(0, 13)});
    const auto sharing = scene.sharing();
    sharing->updateAttributeRunProxiesForSelectedRanges({Range(0, 13)});

    auto overlay = platform::create<VRNTextRulerOverlayViewController>();
    overlay->initForTextContainerViewSharing(sharing);
    ASSERT_TRUE(overlay->view());
    overlay->setAttributeRunProxies(sharing->attributeRunProxies());
    VRNTextRulerEditor *ruler = overlay->rulerEditor();
    ASSERT_TRUE(ruler);
    const platform::Color expected = VRNColorLabelColors::getLabelColorForLabelType(3);
    ASSERT_TRUE(ruler->labelColor().has_value());
    EXPECT_TRUE(*ruler->labelColor() == expected);

    // Another label on the style reaches the ruler.
    paragraph->setColorLabelType(5);
    EXPECT_TRUE(*ruler->labelColor() == VRNColorLabelColors::getLabelColorForLabelType(5));
    // No proxies: no label colour.
    overlay->setAttributeRunProxies({});
    EXPECT_FALSE(ruler->labelColor().has_value());
}

// Character and paragraph style view models: the font, its size and the
// colours, and tab stops, are each written with one undoable command, also
// when the font is chosen by name or a colour by its type.

#include "DocumentTestSupport.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyle.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyle.h"
#include "ViewModels/VRNKPLTextParagraphStyleViewModel/VRNKPLTextParagraphStyleViewModel.h"
#include "ViewModels/VRNKPLTextStyleViewModel/VRNKPLTextStyleViewModel.h"

#include "Foundation/UndoManager.h"
#include "Runtime/Error.h"
#include "Text/Font.h"

#include <gtest/gtest.h>

using namespace coretests;

namespace {

// Counts notices without looking at the key, so one counter should be attached to a single key if
// its number is to mean anything.
struct Counter : platform::KeyValueObserver
{
    int notices = 0;
    void observeValueForKeyPath(const QString &, platform::Object *,
                                const platform::KeyValueChange &, void *) override
    {
        ++notices;
    }
};

// Runs the work as one document step. The callback returns true regardless, so refused writes are
// checked inside the work itself.
bool inStep(const VRNDocumentPtr &document, const std::function<void()> &work)
{
    return TestDomainScope::step(document, [&](platform::Error *) {
        work();
        return true;
    });
}

} // namespace

TEST(TextStyleViewModel, FontSizeFontByNameAndColoursAreUndoableCommands)
{
    TestDomainScope domains;
    const VRNDocumentPtr document = domains.makeDocument();
    const auto style = KPLObject::createForDocument<KPLTextStyle>(document->model());
    // Set outside a step as the starting value: the undo loop at the end must come back to 12
    // without counting this write.
    style->setFontPointSize(12);
    const auto viewModel =
        VRNKPLGenericStyleViewModel::viewModelForStyle<VRNKPLTextStyleViewModel>(style);
    Counter sizes;
    viewModel->addObserver(&sizes, QStringLiteral("fontPointSize"));

    ASSERT_TRUE(inStep(document,
                       [&] { viewModel->setValueForKey(14.0, QStringLiteral("fontPointSize")); }));
    EXPECT_EQ(style->fontPointSize(), 14);
    ASSERT_TRUE(inStep(document, [&] {
        EXPECT_TRUE(viewModel->setFontWithName(QStringLiteral("NimbusSans-Bold")));
    }));
    // The font is optional, so the test stops here if there is none, before the next line reads
    // through it.
    ASSERT_TRUE(style->font().has_value());
    EXPECT_EQ(style->font()->postScriptName(), QStringLiteral("NimbusSans-Bold"));
    EXPECT_EQ(style->fontPointSize(), 14) << "the size is kept";
    const auto red = document->model()->colorManager()->standardColor(3);
    // Type 1 selects the background colour, as the next line shows.
    ASSERT_TRUE(inStep(document, [&] { EXPECT_TRUE(viewModel->setColorForType(red, 1)); }));
    EXPECT_EQ(style->backgroundColor(), red);
    EXPECT_EQ(viewModel->colorForType(1), red);

    // A name that names no font is refused with an error and changes nothing.
    platform::Error error;
    // The step succeeds although the call inside it is refused. That no command was made shows in
    // the count of three undo steps below.
    ASSERT_TRUE(inStep(document, [&] {
        EXPECT_FALSE(viewModel->setFontWithName(QStringLiteral("No-Such-Font"), &error));
    }));
    EXPECT_FALSE(error.isNull());

    // Undoes everything and counts the steps: colour, font and size make 3. A command left by the
    // refused font, or a second one for keeping the size, would raise the number.
    const auto undo = document->undoManager();
    int steps = 0;
    while (undo->canUndo()) {
        undo->undo();
        ++steps;
    }
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(style->fontPointSize(), 12);
    EXPECT_EQ(style->backgroundColor(), nullptr);
    // The size write and its undo give at least two notices. The font change may add more, so no
    // exact number is expected.
    EXPECT_GE(sizes.notices, 2);
    // The counter is destroyed before the view model, so it must be taken off first.
    viewModel->removeObserver(&sizes, QStringLiteral("fontPointSize"));
}

TEST(TextParagraphStyleViewModel, TabStopEditsAreOneCommandEach)
{
    TestDomainScope domains;
    const VRNDocumentPtr document = domains.makeDocument();
    const auto style = KPLObject::createForDocument<KPLTextParagraphStyle>(document->model());
    // Two stops set outside a step, so they are the state that the last undo returns to.
    style->setTabStops({platform::TextTab(platform::TextTabType::LeftTab, 36),
                        platform::TextTab(platform::TextTabType::LeftTab, 108)});
    const auto viewModel =
        VRNKPLGenericStyleViewModel::viewModelForStyle<VRNKPLTextParagraphStyleViewModel>(style);
    ASSERT_TRUE(inStep(document, [&] {
        EXPECT_TRUE(viewModel->addTabWithType(platform::TextTabType::LeftTab, 72));
    }));
    ASSERT_EQ(style->tabStops().size(), 3);
    // The new stop at 72 lands between 36 and 108: stops are kept in order of location, not of
    // insertion.
    EXPECT_EQ(style->tabStops().at(1).location, 72);
    ASSERT_TRUE(inStep(document, [&] { EXPECT_TRUE(viewModel->removeAllTabStops()); }));
    EXPECT_TRUE(style->tabStops().isEmpty());
    ASSERT_TRUE(
        inStep(document, [&] { viewModel->setValueForKey(20.0, QStringLiteral("headIndent")); }));
    EXPECT_EQ(style->headIndent(), 20);
    // The first undo takes back the indent and the second the clearing, which returns all three
    // stops at once. The third removes the stop at 72 and leaves the original two.
    const auto undo = document->undoManager();
    undo->undo();
    undo->undo();
    EXPECT_EQ(style->tabStops().size(), 3);
    undo->undo();
    EXPECT_EQ(style->tabStops().size(), 2);
    EXPECT_FALSE(undo->canUndo());
}

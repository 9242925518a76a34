/*
 * Tests the shared find panel against a text view in another window. A click in the panel sends an
 * action by name to the text view, which asks the shared finder for a range and then changes its
 * own selection or text. The text view is made first responder before the panel comes to the
 * front, so that the actions have somewhere to go. The panel, the finder and the beep handler are
 * shared by the whole process, so the test hides the panel and puts the old handler back.
 */
#include "ControlTestSupport.h"
#include "TestSupport.h"

#include "AppKit/VRNFindPanel/VRNFindPanel.h"
#include "Interface/Alert.h"
#include "Text/TextStorage.h"
#include "Text/TextView.h"

#include <QLineEdit>

#include <gtest/gtest.h>

using namespace platform;
using namespace controltest;

namespace {

// A text view that takes part in the find panel's actions the way the
// document's text views do: through the shared finder.
class FindingTextView : public TextView
{
    PLATFORM_OBJECT(FindingTextView, TextView)

public:
    FindingTextView() = default;
    explicit FindingTextView(const Rect &frame) : TextView(frame) {}
    void find(bool forward)
    {
        const Range found =
            VRNTextFinder::sharedTextFinder()->findInString(string(), selectedRange(), forward);
        // Without a match the selection stays as it was, so a later search starts from the same
        // place.
        if (!found.isNotFound())
            setSelectedRange(found);
    }
    void findNext(Object *) { find(true); }
    void findPrevious(Object *) { find(false); }
    void replace(Object *)
    {
        auto finder = VRNTextFinder::sharedTextFinder();
        // Nothing is inserted when there is no match, when the range is empty or when the view
        // refuses the change. Afterwards the new text is selected: the same location, but the
        // replacement's length.
        const Range range = finder->replaceInString(string(), selectedRange(), true);
        if (range.isNotFound() || range.length == 0 || !shouldChangeTextInRange(range, {}))
            return;
        insertText(finder->replaceString(), range);
        setSelectedRange(Range{range.location, qint64(finder->replaceString().size())});
    }
    void replaceAll(Object *)
    {
        Range out;
        // The finder returns the new text and sets out to the range it stands for, so the
        // replacements go in with a single insertion that keeps attributes.
        auto result = VRNTextFinder::sharedTextFinder()->replaceAllInString(
            *textStorage(), selectedRange(), {}, &out);
        if (result && !out.isNotFound())
            insertAttributedText(*result, out);
    }
};

} // namespace

PLATFORM_DEFINE_CLASS_NAMED(FindingTextView, "TestFindingTextView", [](Class &cls) {
    cls.addAction(QStringLiteral("findNext:"), &FindingTextView::findNext);
    cls.addAction(QStringLiteral("findPrevious:"), &FindingTextView::findPrevious);
    cls.addAction(QStringLiteral("replace:"), &FindingTextView::replace);
    cls.addAction(QStringLiteral("replaceAll:"), &FindingTextView::replaceAll);
})

namespace {

// The panel's buttons reach the document's text view: Next finds, wrapping
// round; Replace All replaces every match and reports the count; a failed
// search beeps and says so.
TEST(FindPanel, ButtonsFindAndReplaceInTheMainWindowsTextView)
{
    int beeps = 0;
    // The handler captures a local counter by reference, so it must be replaced again before the
    // test returns.
    const auto previousBeep = setBeepHandler([&] { ++beeps; });
    auto document = shownWindow(400, 200);
    auto text = create<FindingTextView>(Rect(0, 0, 400, 200));
    document->contentView()->addSubview(text);
    text->setString(QStringLiteral("Tea for two, tea for three."));
    document->makeFirstResponder(text);
    auto panel = VRNFindPanel::sharedPanel();
    panel->orderFrontFindPanel(nullptr);
    (void)QTest::qWaitForWindowExposed(panel->window()->widget());
    QCoreApplication::processEvents();

    auto *find = qobject_cast<QLineEdit *>(panel->findField()->controlWidget());
    ASSERT_TRUE(find);
    // The panel is shared and may hold text from an earlier search; selecting it lets the typed
    // word replace it.
    find->selectAll();
    QTest::keyClicks(find, QStringLiteral("tea"));
    const auto next = [&] {
        QTest::mouseClick(panel->nextButton()->controlWidget(), Qt::LeftButton);
        QCoreApplication::processEvents();
    };
    next(); // ignore case is on: "Tea" first
    // In "Tea for two, tea for three." the matches start at 0 and 13, each three characters long.
    EXPECT_EQ(text->selectedRange(), (Range{0, 3}));
    next();
    EXPECT_EQ(text->selectedRange(), (Range{13, 3}));
    next(); // round to the start
    EXPECT_EQ(text->selectedRange(), (Range{0, 3}));
    EXPECT_EQ(beeps, 0);

    panel->replaceField()->setStringValue(QStringLiteral("coffee"));
    panel->replaceAll(nullptr);
    EXPECT_EQ(text->string(), QStringLiteral("coffee for two, coffee for three."));
    EXPECT_EQ(panel->statusText(), VRNTextFinder::replacedText(2));

    next(); // nothing left to find
    EXPECT_GE(beeps, 1);
    EXPECT_EQ(panel->statusText(), VRNTextFinder::notFoundText());
    panel->window()->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("find-panel.png")));

    // Return in the find field finds and puts the panel away.
    panel->findField()->setStringValue(QStringLiteral("three"));
    QTest::keyClick(find, Qt::Key_Return);
    QCoreApplication::processEvents();
    // After the replacement "three" starts at 27: each "coffee" is three characters longer than
    // "tea", which moves it from 21.
    EXPECT_EQ(text->selectedRange(), (Range{27, 5}));
    EXPECT_FALSE(panel->window()->isVisible());
    // A failed EXPECT does not stop the test, so the shared panel is ordered out here even if
    // Return left it open.
    panel->window()->orderOut(nullptr);
    document->close();
    setBeepHandler(previousBeep);
}

} // namespace

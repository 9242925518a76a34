// Finding and replacing in strings and attributed strings, without a panel
// and with one; the find string shared through the find pasteboard.

#include "AppKit/VRNTextFinder/VRNTextFinder.h"

#include "Foundation/TypeIdentifier.h"
#include "Foundation/UserDefaults.h"
#include "Interface/Alert.h"
#include "Interface/Pasteboard.h"

#include <gtest/gtest.h>

using platform::Range;

namespace {

// What a find panel holds, as the user left it.
struct PanelState : VRNTextFinderPanel
{
    QString find, replace, status;
    bool ignoreCase = false;
    int scope = VRNTextFinderWholeTextScopeTag;

    QString findFieldText() const override { return find; }
    void setFindFieldText(const QString &text) override { find = text; }
    QString replaceFieldText() const override { return replace; }
    void setReplaceFieldText(const QString &text) override { replace = text; }
    bool ignoresCase() const override { return ignoreCase; }
    int replaceAllScopeTag() const override { return scope; }
    void setStatusText(const QString &text) override { status = text; }
};

struct BeepCounter
{
    BeepCounter()
    {
        previous = platform::setBeepHandler([this] { ++beeps; });
    }
    ~BeepCounter() { platform::setBeepHandler(previous); }
    int beeps = 0;
    platform::BeepHandler previous;
};

std::shared_ptr<platform::Pasteboard> findPasteboard()
{
    return platform::Pasteboard::pasteboardWithName(platform::FindPasteboardName);
}

std::shared_ptr<VRNTextFinder> finderFor(const QString &findString)
{
    findPasteboard()->clearContents();
    auto finder = platform::create<VRNTextFinder>();
    finder->setFindString(findString, false);
    return finder;
}

const Range notFound(Range::NotFound, 0);

} // namespace

TEST(TextFinder, FindsOutsideTheSelectionWithWrapAround)
{
    BeepCounter beeps;
    auto finder = finderFor("a");
    struct Case
    {
        const char *text;
        Range selection;
        bool forward;
        Range expected;
    };
    const Case cases[] = {
        {"xaya", Range(1, 1), true, Range(3, 1)},
        {"xaya", Range(3, 1), true, Range(1, 1)},  // wraps to the start
        {"xaya", Range(3, 1), false, Range(1, 1)}, // backwards
        {"xay", Range(1, 1), true, notFound},      // the selection is not searched
        {"xAyA", Range(0, 0), true, notFound},     // no panel: case-sensitive
    };
    for (const Case &c : cases) {
        EXPECT_EQ(finder->findInString(c.text, c.selection, c.forward), c.expected) << c.text;
        EXPECT_EQ(finder->lastFindWasSuccessful(), c.expected != notFound);
    }
    EXPECT_EQ(beeps.beeps, 2);

    // With a panel that ignores case, its find field is the find string.
    auto panel = std::make_shared<PanelState>();
    finder->setPanel(panel);
    EXPECT_EQ(panel->find, "a") << "the panel shows the find string";
    panel->find = "A";
    panel->ignoreCase = true;
    EXPECT_EQ(finder->findInString("xaya", Range(0, 0), true), Range(1, 1));
    EXPECT_EQ(finder->findString(), "A");
    EXPECT_EQ(panel->status, "");
    EXPECT_EQ(finder->findInString("xyz", Range(0, 0), true), notFound);
    EXPECT_EQ(panel->status, VRNTextFinder::notFoundText());
    EXPECT_EQ(panel->status, "Not found");
}

TEST(TextFinder, SharesTheFindStringThroughTheFindPasteboard)
{
    auto finder = finderFor("first");
    auto pasteboard = findPasteboard();
    // Another program's find string arrives when the application is activated.
    pasteboard->clearContents();
    pasteboard->setData("zeta", platform::TypePlainText);
    finder->appDidActivate();
    EXPECT_EQ(finder->findString(), "zeta");
    // Empty text on the pasteboard leaves the find string alone.
    pasteboard->clearContents();
    pasteboard->setData("", platform::TypePlainText);
    finder->appDidActivate();
    EXPECT_EQ(finder->findString(), "zeta");
    // A new find string is written for the others.
    finder->setFindString("omega");
    EXPECT_EQ(pasteboard->dataForType(platform::TypePlainText), "omega");
    // A new finder starts with what the pasteboard holds.
    EXPECT_EQ(platform::create<VRNTextFinder>()->findString(), "omega");
}

TEST(TextFinder, ReplacesTheSelectionOrTheNextOccurrence)
{
    BeepCounter beeps;
    auto finder = finderFor("a");
    EXPECT_EQ(finder->replaceString(), QString()) << "no panel, no replace string";
    // The selection is the find string: it is the range, found without a search.
    EXPECT_EQ(finder->replaceInString("xa", Range(1, 1), true), Range(1, 1));
    EXPECT_EQ(finder->replaceInString("xaya", Range(0, 1), true), Range(1, 1));
    // A failed search beeps twice: once in the search, once here.
    EXPECT_EQ(finder->replaceInString("xyz", Range(0, 1), true).location, Range::NotFound);
    EXPECT_EQ(beeps.beeps, 2);

    auto panel = std::make_shared<PanelState>();
    finder->setPanel(panel);
    panel->find = "a";
    panel->replace = "b";
    panel->ignoreCase = true;
    EXPECT_EQ(finder->replaceInString("xA", Range(1, 1), true), Range(1, 1));
    EXPECT_EQ(panel->status, "");
    EXPECT_EQ(platform::UserDefaults::standardUserDefaults()->stringForKey(
                  VRNTextFinderLastReplaceStringKey),
              "b");
}

TEST(TextFinder, ReplacesAllKeepingEachOccurrencesAttributes)
{
    BeepCounter beeps;
    auto finder = finderFor("a");
    auto panel = std::make_shared<PanelState>();
    finder->setPanel(panel);
    panel->find = "a";
    panel->replace = "bb";
    const QString mark = QStringLiteral("Mark");
    auto text = platform::create<platform::MutableAttributedString>("xaya");
    text->addAttribute(mark, 1, Range(1, 1));
    text->addAttribute(mark, 2, Range(3, 1));

    Range replaced;
    auto result = finder->replaceAllInString(*text, Range(0, 0), {}, &replaced);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->string(), "bbybb");
    EXPECT_EQ(replaced, Range(1, 3));
    EXPECT_EQ(panel->status, "2 replaced");
    EXPECT_EQ(result->attribute(mark, 0).toInt(), 1);
    EXPECT_EQ(result->attribute(mark, 1).toInt(), 1);
    EXPECT_FALSE(result->attribute(mark, 2).isValid());
    EXPECT_EQ(result->attribute(mark, 3).toInt(), 2);
    EXPECT_EQ(result->attribute(mark, 4).toInt(), 2);
    // The caller puts the result in place of the range.
    text->replaceCharactersInRange(replaced, *result);
    EXPECT_EQ(text->string(), "xbbybb");

    // In the selection only.
    panel->scope = 0;
    result = finder->replaceAllInString(platform::MutableAttributedString("xaya"), Range(0, 2), {},
                                        &replaced);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->string(), "bb");
    EXPECT_EQ(replaced, Range(1, 1));
    EXPECT_EQ(panel->status, "1 replaced");

    // Nothing to replace.
    EXPECT_FALSE(finder->replaceAllInString(platform::MutableAttributedString("xyz"), Range(0, 0),
                                            {}, &replaced));
    EXPECT_EQ(panel->status, "Not found");
    EXPECT_EQ(beeps.beeps, 1);
}

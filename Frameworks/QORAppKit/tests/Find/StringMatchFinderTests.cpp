/*
 * Tests the match finder against a client that searches a short list of words and logs each
 * request as a string. The finder is driven as a find bar or menu would drive it; the log then
 * shows what it asked and in which order, and further checks cover the indicator, status text and
 * beeps. Search string, options and wrap-around also live in the find pasteboard and user
 * defaults, which are shared by the whole process, so the fixture resets them before each test.
 */
#include "AppKit/QORStringMatchFinder/QORStringMatchFinder.h"

#include "Foundation/TypeIdentifier.h"
#include "Foundation/UserDefaults.h"
#include "Interface/Alert.h"
#include "Interface/Pasteboard.h"

#include <gtest/gtest.h>

namespace {

// A client over a list of words; matches are word indexes.
class WordClient : public QORStringMatchFinderClient
{
public:
    // "alpha" stands at 0 and 2, so there is a next match, a last match and something to wrap
    // around to.
    QStringList words{"alpha", "beta", "alpha", "gamma"};
    QVariant selected;
    QString selection;
    quint64 options = 0;
    std::optional<QString> status;
    bool notesAddedMatches = false;
    // Search, scroll and indicator requests go into one log, so that tests can compare their order
    // and not just their number.
    QStringList calls;

    quint64 supportedSearchOptions() const override { return options; }
    bool beginFindMatchesForStrings(const QStringList &strings) override
    {
        calls << "begin:" + strings.join(',');
        return true;
    }
    void cancelIncrementalSearching() override { calls << "cancelSearch"; }
    // The start is exclusive: forward from 2 begins at 3, and backward from 0 has nothing left to
    // look at. A null start means the whole list, from the front or from the back. When nothing
    // matches, the optional still holds a value, namely a null QVariant.
    std::optional<QVariant> findNextMatchForString(const QString &string, const QVariant &from,
                                                   bool backwards) override
    {
        calls << QStringLiteral("find:%1:%2")
                     .arg(from.isNull() ? "none" : from.toString(), backwards ? "back" : "fwd");
        const int n = int(words.size());
        if (backwards) {
            for (int i = from.isNull() ? n - 1 : from.toInt() - 1; i >= 0; --i)
                if (words[i] == string)
                    return QVariant(i);
        } else {
            for (int i = from.isNull() ? 0 : from.toInt() + 1; i < n; ++i)
                if (words[i] == string)
                    return QVariant(i);
        }
        return QVariant();
    }
    QVariant firstSelectedObject() const override { return selected; }
    QString stringFromSelection() const override { return selection; }
    std::optional<QString> statusString() const override { return status; }
    void scrollMatchToVisible(const QVariant &match) override
    {
        calls << "scroll:" + match.toString();
    }
    void updateFindIndicator() override { calls << "indicator"; }
    void cancelFindIndicator() override { calls << "cancelIndicator"; }
    // True tells the finder that the client has dealt with the added matches itself; the finder
    // then leaves its status text alone.
    bool stringFinderDidAddMatches(const QVariantList &) override { return notesAddedMatches; }
};

class Container : public QORTextFinderBarContainer
{
public:
    bool visible = false;
    bool isFindBarVisible() const override { return visible; }
    void setFindBarVisible(bool v) override { visible = v; }
};

class StringMatchFinderTest : public ::testing::Test
{
protected:
    // Clears what an earlier test may have stored in the process. The finder is a member and is
    // built before this runs, with whatever the pasteboard held then, so tests that search give it
    // a string first.
    void SetUp() override
    {
        auto defaults = platform::UserDefaults::standardUserDefaults();
        for (const QString &key :
             {kUDQORStringMatchFinderMatchingType, kUDQORStringMatchFinderSearchOptions,
              kUDQORStringMatchFinderWrapAround})
            defaults->removeObjectForKey(key);
        platform::Pasteboard::pasteboardWithName(platform::FindPasteboardName)->clearContents();
        previous = platform::setBeepHandler([this] { ++beeps; });
        client = std::make_shared<WordClient>();
        finder.setClient(client);
    }
    // The handler installed in SetUp() captures this fixture and must not stay behind once the
    // fixture is destroyed.
    void TearDown() override { platform::setBeepHandler(previous); }

    QString findPasteboardString() const
    {
        return QString::fromUtf8(
            platform::Pasteboard::pasteboardWithName(platform::FindPasteboardName)
                ->dataForType(platform::TypePlainText));
    }

    platform::BeepHandler previous;
    int beeps = 0;
    std::shared_ptr<WordClient> client;
    QORStringMatchFinder finder;
};

TEST_F(StringMatchFinderTest, NextStopsAtLastMatchWithoutWrapAround)
{
    finder.setSearchString("alpha");
    // The search starts from the client's selection. Index 2 is the last "alpha", so only "gamma"
    // is left to look at and the finder beeps.
    client->selected = 2;
    finder.performAction(QORStringMatchFinder::NextMatch);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(client->calls, QStringList{"find:2:fwd"});
    // The indicator stays where it was.
    EXPECT_TRUE(finder.findIndicatorMatch().isNull());
    EXPECT_EQ(findPasteboardString(), "alpha");
}

TEST_F(StringMatchFinderTest, WrapAroundAsksAgainFromTheStart)
{
    // With wrap-around a failed search is repeated once with a null start. From 2 forward nothing
    // is found, and the second request finds 0; backward from 0 the second request finds 2.
    finder._setWrapAround(true);
    finder.setSearchString("alpha");
    client->selected = 2;
    finder.performAction(QORStringMatchFinder::NextMatch);
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(client->calls, (QStringList{"find:2:fwd", "find:none:fwd", "scroll:0", "indicator"}));
    EXPECT_EQ(finder.findIndicatorMatch(), QVariant(0));

    client->calls.clear();
    client->selected = 0;
    finder.performAction(QORStringMatchFinder::PreviousMatch);
    EXPECT_EQ(client->calls,
              (QStringList{"find:0:back", "find:none:back", "scroll:2", "indicator"}));
    EXPECT_EQ(finder.findIndicatorMatch(), QVariant(2));
}

TEST_F(StringMatchFinderTest, NothingFoundOrEmptyString)
{
    // Wrap-around is on, so the client is asked twice, but the user hears one beep for the whole
    // action.
    finder._setWrapAround(true);
    finder.setSearchString("delta");
    finder.performAction(QORStringMatchFinder::NextMatch);
    EXPECT_EQ(beeps, 1);

    // An empty string ends the action early: no beep and no request to the client.
    finder.setSearchString("");
    client->calls.clear();
    finder.performAction(QORStringMatchFinder::NextMatch);
    EXPECT_EQ(beeps, 1); // silent
    EXPECT_TRUE(client->calls.isEmpty());

    // A client answering nothing finds nothing.
    finder.setClient(std::make_shared<QORStringMatchFinderClient>());
    finder.setSearchString("alpha");
    finder.performAction(QORStringMatchFinder::PreviousMatch);
    EXPECT_EQ(beeps, 2);
}

TEST_F(StringMatchFinderTest, OnlyTheFirstAddedMatchMovesTheIndicator)
{
    // The first match moves the indicator and scrolls to it. The second is only added to the
    // count, so that the view does not jump while results keep coming in.
    finder.addMatch(3);
    finder.addMatch(1);
    EXPECT_EQ(finder.findIndicatorMatch(), QVariant(3));
    EXPECT_EQ(client->calls, (QStringList{"scroll:3", "indicator"}));
    EXPECT_EQ(finder.displayedStatusString(), "2");

    // Clearing empties the list but not the indicator. Since there is still an indicator, the
    // matches added next do not move it, although they are the first in the new list.
    finder.clearMatches();
    EXPECT_EQ(finder.displayedStatusString(), "0");
    EXPECT_EQ(finder.findIndicatorMatch(), QVariant(3)); // kept
    finder.addMatches({5, 6});
    EXPECT_EQ(finder.findIndicatorMatch(), QVariant(3));
    EXPECT_EQ(finder.displayedStatusString(), "2");
    finder.addMatch(7);
    EXPECT_EQ(finder.findIndicatorMatch(), QVariant(3));
}

TEST_F(StringMatchFinderTest, StatusFollowsClient)
{
    // One match sets the status to "1". The three added afterwards are reported by the client, so
    // the list grows to 4 while the text stays.
    finder.setMatches(QVariantList{9});
    client->notesAddedMatches = true;
    finder.addMatches({1, 2, 3});
    EXPECT_EQ(finder.matches().size(), 4);
    EXPECT_EQ(finder.displayedStatusString(), "1"); // left as it was
    // A status string from the client takes the place of the count: one match is set, yet "3 of 3"
    // is shown.
    client->status = QString("3 of 3");
    finder.setMatches(QVariantList{1});
    EXPECT_EQ(finder.displayedStatusString(), "3 of 3");
    finder.setMatches(std::nullopt);
    EXPECT_TRUE(finder.matches().isEmpty());
    EXPECT_TRUE(client->calls.contains("cancelSearch"));
}

TEST_F(StringMatchFinderTest, SearchOptionsAreMaskedByTheClient)
{
    struct Case
    {
        quint64 supported;
        quint64 read;
        quint64 afterToggle;
    };
    // The stored options are 3 in each case. With 1 supported, 3 reads as 1, and toggling bit 1
    // stores 0. With 0 supported it reads as 0, and toggling stores 1. With 3 supported it stays
    // 3, and toggling stores 2. The toggle thus starts from the masked value, and bits the client
    // does not support are lost on writing.
    for (const Case &c : {Case{1, 1, 0}, Case{0, 0, 1}, Case{3, 3, 2}}) {
        SCOPED_TRACE(c.supported);
        // Written anew in each round, because the toggle below overwrites the stored value.
        finder._setSearchOptions(3);
        client->options = c.supported;
        EXPECT_EQ(finder.searchOptions(), c.read);
        finder.changeSearchOptions(1);
        EXPECT_EQ(quint64(platform::UserDefaults::standardUserDefaults()->integerForKey(
                      kUDQORStringMatchFinderSearchOptions)),
                  c.afterToggle);
        finder.changeSearchOptions(2); // other tags change nothing
        EXPECT_EQ(quint64(platform::UserDefaults::standardUserDefaults()->integerForKey(
                      kUDQORStringMatchFinderSearchOptions)),
                  c.afterToggle);
    }
}

TEST_F(StringMatchFinderTest, MenuActionsStoreDefaults)
{
    finder.changeMatchingType(2);
    EXPECT_EQ(finder.matchingType(), 2);
    // Values outside the known range, above or below, are ignored and leave the stored type at 2.
    finder.changeMatchingType(4);
    finder.changeMatchingType(-1);
    EXPECT_EQ(finder.matchingType(), 2);
    // The argument is the state the menu item shows now, and the opposite is stored: false turns
    // wrap-around on, true turns it off.
    finder.changeWrapAround(false);
    EXPECT_TRUE(finder.wrapAround());
    finder.changeWrapAround(true);
    EXPECT_FALSE(finder.wrapAround());
}

TEST_F(StringMatchFinderTest, IncrementalSearchAndFieldChanges)
{
    finder.searchFieldTextDidChange("beta");
    // The running search and the indicator are cancelled before the new search begins, so that
    // results for the old text cannot mix with those for the new.
    EXPECT_EQ(client->calls, (QStringList{"cancelSearch", "cancelIndicator", "begin:beta"}));
    EXPECT_EQ(findPasteboardString(), "beta");

    client->calls.clear();
    // Emptying the field still cancels the old search but starts no new one, and
    // performIncrementalSearch() reports that by returning false.
    finder.searchFieldTextDidChange("");
    EXPECT_EQ(client->calls, (QStringList{"cancelSearch", "cancelIndicator"}));
    EXPECT_FALSE(finder.performIncrementalSearch());
}

TEST_F(StringMatchFinderTest, ShowHideAndSelection)
{
    auto container = std::make_shared<Container>();
    finder.setFindBarContainer(container);
    finder.performAction(QORStringMatchFinder::ShowFindInterface);
    EXPECT_TRUE(container->visible);
    finder.addMatch(0);
    // Hiding does more than change the container's visibility: the matches found so far are
    // dropped as well.
    finder.performAction(QORStringMatchFinder::HideFindInterface);
    EXPECT_FALSE(container->visible);
    EXPECT_TRUE(finder.matches().isEmpty());

    // The action takes its string from the client's selection, which is still empty, so it is not
    // available. It becomes valid as soon as the client reports some text.
    EXPECT_FALSE(finder.validateAction(QORStringMatchFinder::SetSearchString));
    EXPECT_FALSE(finder.validateAction(4));
    EXPECT_TRUE(finder.validateAction(QORStringMatchFinder::NextMatch));
    client->selection = "gamma";
    EXPECT_TRUE(finder.validateAction(QORStringMatchFinder::SetSearchString));
    finder.performAction(QORStringMatchFinder::SetSearchString);
    EXPECT_EQ(finder.searchString(), "gamma");
    // Taking the string from the selection leaves the find pasteboard as SetUp() cleared it,
    // unlike setSearchString(), which writes to it.
    EXPECT_EQ(findPasteboardString(), ""); // not written

    // 5 is not an accepted value and only beeps. 1 runs a search for "gamma", which occurs just
    // once, at index 3, and the beep count is not checked again.
    finder.forwardBackward(5);
    EXPECT_EQ(beeps, 1);
    finder.forwardBackward(1);
    EXPECT_EQ(finder.findIndicatorMatch(), QVariant(3));
}

TEST_F(StringMatchFinderTest, ReadsTheFindPasteboard)
{
    finder.setSearchString("shared");
    // A new finder picks up the string another one has put on the find pasteboard, without being
    // given it.
    QORStringMatchFinder other;
    EXPECT_EQ(other.searchString(), "shared");
    platform::Pasteboard::pasteboardWithName(platform::FindPasteboardName)->clearContents();
    other.loadSearchStringFromFindPasteboard();
    EXPECT_EQ(other.searchString(), "shared"); // an empty pasteboard changes nothing
}

} // namespace

namespace {

TEST_F(StringMatchFinderTest, SearchMenuFollowsClientAndDefaults)
{
    using Item = QORStringMatchFinder::SearchMenuItem;
    class PatternClient : public WordClient
    {
    public:
        bool patterns = false;
        // Bits 0 and 2 are set, so matching types 0 and 2 are offered and type 1 is not.
        quint64 supportedMatchingTypes() const override { return 0b0101; }
        bool supportsSearchPatterns() const override { return patterns; }
    };
    auto patternClient = std::make_shared<PatternClient>();
    patternClient->options = 1;
    finder.setClient(patternClient);
    finder._setSearchOptions(1);
    finder._setMatchingType(2);
    finder._setWrapAround(true);

    // Each entry is a kind and a tag; for a matching type the tag is the type itself. The entries
    // from index 5 on belong to the search patterns and are expected to appear or vanish together.
    std::vector<Item> menu{{Item::ChangeSearchOptions, 1},
                           {Item::ChangeMatchingType, 0},
                           {Item::ChangeMatchingType, 1},
                           {Item::ChangeMatchingType, 2},
                           {Item::ChangeWrapAround, 0},
                           {Item::InsertPattern, 0},
                           {Item::Other, -1},
                           {Item::Other, -2},
                           {Item::Other, -3}};
    // Options and matching type 2 are switched on in the defaults, so entries 0 and 3 are checked.
    // Type 1 is hidden because the client does not support it. Patterns are unsupported and the
    // second argument is false, so the last four entries are hidden.
    finder.validateSearchMenu(menu, false);
    EXPECT_TRUE(menu[0].on);
    EXPECT_FALSE(menu[1].hidden);
    EXPECT_TRUE(menu[2].hidden);
    EXPECT_FALSE(menu[3].hidden);
    EXPECT_TRUE(menu[3].on);
    EXPECT_FALSE(menu[1].on);
    EXPECT_TRUE(menu[4].on);
    for (size_t i = 5; i < menu.size(); ++i)
        EXPECT_TRUE(menu[i].hidden) << i;

    patternClient->patterns = true;
    finder._setWrapAround(false);
    // The same entries are used again, so validation has to clear flags left by the earlier call
    // as well as set them.
    finder.validateSearchMenu(menu, true);
    EXPECT_FALSE(menu[4].on);
    for (size_t i = 5; i < menu.size(); ++i)
        EXPECT_FALSE(menu[i].hidden) << i;
}

} // namespace

/*
 * Turns find bar input into requests to a client and keeps the search string, the match list and
 * the status text that result. Typed text goes through performIncrementalSearch, which drops the
 * old matches and asks the client to begin; results can then come back through addMatch or
 * addMatches. Next and previous go through findNext, which asks for a single match and leaves the
 * list alone. The options live in the standard user defaults, so finders in one application share
 * them. The mutex covers just the client and container pointers; the string, matches and status
 * are read and written without it.
 */
#include "QORStringMatchFinder.h"

#include "Foundation/TypeIdentifier.h"
#include "Foundation/UserDefaults.h"
#include "Interface/Alert.h"
#include "Interface/Pasteboard.h"

#include <algorithm>

// The three strings are the keys of the stored settings, so changing one leaves values saved under
// the old key unread.
const QString kUDQORStringMatchFinderMatchingType =
    QStringLiteral("QORStringMatchFinderMatchingType");
const QString kUDQORStringMatchFinderSearchOptions =
    QStringLiteral("QORStringMatchFinderSearchOptions");
const QString kUDQORStringMatchFinderWrapAround = QStringLiteral("QORStringMatchFinderWrapAround");

QORStringMatchFinder::QORStringMatchFinder()
{
    // Starts empty, then takes the pasteboard's string if there is one. Both steps pass false for
    // writing, so creating a finder does not overwrite the shared find string.
    setSearchString(QString(), false);
    loadSearchStringFromFindPasteboard();
}

std::shared_ptr<QORStringMatchFinderClient> QORStringMatchFinder::client() const
{
    // The pointer is copied under the lock and used after its release. The copy keeps the client
    // alive during a call, and the client may call back into the finder, which locks this
    // non-recursive mutex again.
    std::lock_guard lock(m_mutex);
    return m_client;
}

void QORStringMatchFinder::setClient(std::shared_ptr<QORStringMatchFinderClient> client)
{
    std::lock_guard lock(m_mutex);
    m_client = std::move(client);
}

std::shared_ptr<QORTextFinderBarContainer> QORStringMatchFinder::findBarContainer() const
{
    std::lock_guard lock(m_mutex);
    return m_container;
}

void QORStringMatchFinder::setFindBarContainer(std::shared_ptr<QORTextFinderBarContainer> container)
{
    std::lock_guard lock(m_mutex);
    m_container = std::move(container);
}

void QORStringMatchFinder::performAction(qint64 action)
{
    switch (action) {
    case ShowFindInterface:
        if (auto container = findBarContainer()) {
            // The height is reported first, so the container has heard of it before it shows the
            // bar.
            container->findBarViewDidChangeHeight();
            container->setFindBarVisible(true);
        }
        if (m_incrementalSearchingEnabled)
            refreshStatus();
        break;
    case HideFindInterface:
        if (auto container = findBarContainer())
            container->setFindBarVisible(false);
        // Hiding the bar also cancels the client's search and its indicator, not just the list.
        clearMatches();
        break;
    case NextMatch:
        findNext(false);
        break;
    case PreviousMatch:
        findNext(true);
        break;
    case SetSearchString: {
        auto c = client();
        const QString selection = c ? c->stringFromSelection() : QString();
        // Without a client or a selection the present search string stays. A selection taken here
        // is not written to the find pasteboard until a search runs.
        if (!selection.isEmpty())
            setSearchString(selection, false);
        break;
    }
    default:
        break;
    }
}

bool QORStringMatchFinder::validateAction(qint64 action) const
{
    switch (action) {
    case ShowFindInterface:
    case NextMatch:
    case PreviousMatch:
    case HideFindInterface:
        return true;
    case SetSearchString: {
        auto c = client();
        // The same condition under which performAction would change the string.
        return c && !c->stringFromSelection().isEmpty();
    }
    default:
        return false;
    }
}

void QORStringMatchFinder::findNext(bool backwards)
{
    const QString string = m_searchString;
    // The string is written back before the empty check, so an empty one also replaces the
    // pasteboard's text; the method then returns without a beep.
    setSearchString(string, true);
    if (string.isEmpty())
        return;
    auto c = client();
    std::optional<QVariant> found;
    if (c) {
        found = c->findNextMatchForString(string, c->firstSelectedObject(), backwards);
        // Wrapping is a second search with a null start in place of the selected object. The beep
        // therefore comes after both attempts fail, or at once when there is no client.
        if ((!found || found->isNull()) && wrapAround())
            found = c->findNextMatchForString(string, QVariant(), backwards);
    }
    if (found && !found->isNull())
        showMatch(*found);
    else
        platform::beep();
}

void QORStringMatchFinder::showMatch(const QVariant &match)
{
    // Remembered before the client check, so findIndicatorMatch() reports it even when no client
    // can show it.
    m_findIndicatorMatch = match;
    auto c = client();
    if (!c)
        return;
    if (match.isNull()) {
        c->cancelFindIndicator();
    } else {
        c->scrollMatchToVisible(match);
        c->updateFindIndicator();
    }
}

void QORStringMatchFinder::setMatches(const std::optional<QVariantList> &matches)
{
    // No list and an empty list differ: nullopt also cancels the client's search and indicator,
    // while an empty list just replaces the matches and updates the status.
    if (!matches) {
        clearMatches();
        return;
    }
    m_matches = *matches;
    refreshStatus();
}

void QORStringMatchFinder::addMatch(const QVariant &match)
{
    m_matches.append(match);
    if (auto c = client())
        c->stringFinderDidAddMatch(match);
    // The size is taken after the append, so just the first match of a fresh list is scrolled to
    // and indicated; later ones leave the view where it is.
    if (m_matches.size() == 1)
        showMatch(match);
    refreshStatus();
}

void QORStringMatchFinder::addMatches(const QVariantList &matches)
{
    m_matches.append(matches);
    auto c = client();
    // Unlike addMatch, this shows no match. A client that answers true takes over the status,
    // which then changes at the next refresh.
    if (!c || !c->stringFinderDidAddMatches(matches))
        refreshStatus();
}

void QORStringMatchFinder::clearMatches()
{
    if (auto c = client()) {
        // The client is cancelled before the list is emptied, so matches it adds during these
        // calls are dropped as well.
        c->cancelIncrementalSearching();
        c->cancelFindIndicator();
    }
    m_matches.clear();
    refreshStatus();
}

void QORStringMatchFinder::cancelFindIndicator()
{
    if (auto c = client())
        c->cancelFindIndicator();
}

void QORStringMatchFinder::cancelIncrementalSearching()
{
    if (auto c = client())
        c->cancelIncrementalSearching();
}

void QORStringMatchFinder::setSearchString(const QString &string, bool writeToPasteboard)
{
    m_searchString = string;
    if (writeToPasteboard)
        writeSearchStringToPasteboard();
}

void QORStringMatchFinder::writeSearchStringToPasteboard() const
{
    auto pasteboard = platform::Pasteboard::pasteboardWithName(platform::FindPasteboardName);
    pasteboard->clearContents();
    pasteboard->setData(m_searchString.toUtf8(), platform::TypePlainText);
}

void QORStringMatchFinder::loadSearchStringFromFindPasteboard()
{
    auto pasteboard = platform::Pasteboard::pasteboardWithName(platform::FindPasteboardName);
    // Decoded as UTF-8 to match what writeSearchStringToPasteboard stores.
    const QString string = QString::fromUtf8(pasteboard->dataForType(platform::TypePlainText));
    if (!string.isEmpty())
        setSearchString(string, false);
}

bool QORStringMatchFinder::performIncrementalSearch()
{
    // Clearing comes first because it cancels the previous search; done after the start below, it
    // would cancel the new one.
    clearMatches();
    const QString string = m_searchString;
    setSearchString(string, true);
    auto c = client();
    if (string.isEmpty() || !c)
        return false;
    return c->beginFindMatchesForStrings({string});
}

bool QORStringMatchFinder::wrapAround() const
{
    return platform::UserDefaults::standardUserDefaults()->boolForKey(
        kUDQORStringMatchFinderWrapAround);
}

quint64 QORStringMatchFinder::searchOptions() const
{
    const auto stored = quint64(platform::UserDefaults::standardUserDefaults()->integerForKey(
        kUDQORStringMatchFinderSearchOptions));
    // Stored bits the client does not support are masked out: stored 3 with supported 1 gives 1,
    // and without a client the result is 0.
    return stored & supportedSearchOptions();
}

qint64 QORStringMatchFinder::matchingType() const
{
    return platform::UserDefaults::standardUserDefaults()->integerForKey(
        kUDQORStringMatchFinderMatchingType);
}

void QORStringMatchFinder::_setWrapAround(bool wrap)
{
    platform::UserDefaults::standardUserDefaults()->setBool(wrap,
                                                            kUDQORStringMatchFinderWrapAround);
}

void QORStringMatchFinder::_setSearchOptions(quint64 options)
{
    platform::UserDefaults::standardUserDefaults()->setInteger(
        qint64(options), kUDQORStringMatchFinderSearchOptions);
}

void QORStringMatchFinder::_setMatchingType(qint64 type)
{
    platform::UserDefaults::standardUserDefaults()->setInteger(type,
                                                               kUDQORStringMatchFinderMatchingType);
}

quint64 QORStringMatchFinder::supportedSearchOptions() const
{
    auto c = client();
    return c ? c->supportedSearchOptions() : 0;
}

quint64 QORStringMatchFinder::supportedMatchingTypes() const
{
    auto c = client();
    return c ? c->supportedMatchingTypes() : 0;
}

bool QORStringMatchFinder::supportsSearchPatterns() const
{
    auto c = client();
    return c && c->supportsSearchPatterns();
}

QString QORStringMatchFinder::_statusString() const
{
    // A client's text wins even if it is empty; just nullopt falls back to the match count.
    if (auto c = client())
        if (auto status = c->statusString())
            return *status;
    return QString::number(quint64(m_matches.size()));
}

void QORStringMatchFinder::refreshStatus()
{
    // Stored before the callback, which can then read the new text through
    // displayedStatusString().
    m_displayedStatus = _statusString();
    if (statusDidChange)
        statusDidChange();
}

void QORStringMatchFinder::searchFieldTextDidChange(const QString &text)
{
    // Must be set first, as performIncrementalSearch reads the member. Emptying the field clears
    // the matches but leaves the find pasteboard untouched.
    m_searchString = text;
    if (text.isEmpty())
        clearMatches();
    else
        performIncrementalSearch();
}

void QORStringMatchFinder::forwardBackward(qint64 segmentTag)
{
    if (segmentTag == 1)
        performAction(NextMatch);
    else if (segmentTag == 0)
        performAction(PreviousMatch);
    else
        platform::beep();
}

void QORStringMatchFinder::changeMatchingType(qint64 tag)
{
    if (tag >= Contains && tag <= EndsWith)
        _setMatchingType(tag);
}

void QORStringMatchFinder::changeSearchOptions(qint64 tag)
{
    // The toggle starts from the masked options, so unsupported bits are lost on writing: stored 5
    // with supported 1 reads as 1 and is saved as 0.
    if (tag == qint64(CaseInsensitiveSearchOption))
        _setSearchOptions(searchOptions() ^ CaseInsensitiveSearchOption);
}

void QORStringMatchFinder::changeWrapAround(bool itemStateOn)
{
    // Takes the item's state before the click and stores the opposite.
    _setWrapAround(!itemStateOn);
}

void QORStringMatchFinder::validateSearchMenu(std::vector<SearchMenuItem> &items,
                                              bool hasRecentSearches) const
{
    const quint64 options = searchOptions();
    const quint64 types = supportedMatchingTypes();
    const qint64 type = matchingType();
    const bool wrap = wrapAround();
    const bool patterns = supportsSearchPatterns();
    // Items tagged -1, -2 and -3 are touched only if the menu holds a pattern item; otherwise
    // those tags keep the visibility they came with.
    const bool hasPatternItem =
        std::any_of(items.begin(), items.end(), [](const SearchMenuItem &item) {
            return item.action == SearchMenuItem::InsertPattern;
        });
    for (SearchMenuItem &item : items) {
        switch (item.action) {
        case SearchMenuItem::ChangeSearchOptions:
            if (item.tag == qint64(CaseInsensitiveSearchOption))
                item.on = options & CaseInsensitiveSearchOption;
            break;
        case SearchMenuItem::ChangeMatchingType:
            // The range check also keeps the shift below valid, as a negative tag would make it
            // undefined. Bit n stands for matching type n: types 5 shows tags 0 and 2 and hides 1
            // and 3.
            if (item.tag >= Contains && item.tag <= EndsWith) {
                item.hidden = !(types & (quint64(1) << item.tag));
                item.on = type == item.tag;
            }
            break;
        case SearchMenuItem::ChangeWrapAround:
            item.on = wrap;
            break;
        case SearchMenuItem::InsertPattern:
            item.hidden = !patterns;
            break;
        case SearchMenuItem::Other:
            if (hasPatternItem && item.tag == -1)
                item.hidden = !patterns;
            else if (hasPatternItem && (item.tag == -2 || item.tag == -3))
                item.hidden = !hasRecentSearches;
            break;
        }
    }
}

#pragma once

#include "QORStringMatchFinderClient.h"

#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

extern const QString kUDQORStringMatchFinderMatchingType;  // "QORStringMatchFinderMatchingType"
extern const QString kUDQORStringMatchFinderSearchOptions; // "QORStringMatchFinderSearchOptions"
extern const QString kUDQORStringMatchFinderWrapAround;    // "QORStringMatchFinderWrapAround"

// Drives a find bar: holds the search string, the options and the matches found
// so far, keeps the find pasteboard in step and asks its client to find,
// scroll to and indicate matches. It does not search by itself.
class QORStringMatchFinder
{
public:
    enum Action : qint64 {
        ShowFindInterface = 1,
        NextMatch = 2,
        PreviousMatch = 3,
        SetSearchString = 7,
        HideFindInterface = 11,
    };
    enum MatchingType : qint64 { Contains = 0, StartsWith = 1, FullWord = 2, EndsWith = 3 };
    static constexpr quint64 CaseInsensitiveSearchOption = 1;

    // One item of the bar's search menu, as validation leaves it.
    struct SearchMenuItem
    {
        enum Action {
            Other,
            ChangeSearchOptions,
            ChangeMatchingType,
            ChangeWrapAround,
            InsertPattern
        };
        Action action = Other;
        qint64 tag = 0;
        bool hidden = false;
        bool on = false;
    };

    QORStringMatchFinder();
    QORStringMatchFinder(const QORStringMatchFinder &) = delete;
    QORStringMatchFinder &operator=(const QORStringMatchFinder &) = delete;

    std::shared_ptr<QORStringMatchFinderClient> client() const;
    void setClient(std::shared_ptr<QORStringMatchFinderClient> client);
    std::shared_ptr<QORTextFinderBarContainer> findBarContainer() const;
    void setFindBarContainer(std::shared_ptr<QORTextFinderBarContainer> container);

    void performAction(qint64 action);
    bool validateAction(qint64 action) const;

    QVariantList matches() const { return m_matches; }
    QVariant findIndicatorMatch() const { return m_findIndicatorMatch; }
    void setMatches(const std::optional<QVariantList> &matches);
    void addMatch(const QVariant &match);
    void addMatches(const QVariantList &matches);
    void clearMatches();
    void noteClientDataWillChange() { clearMatches(); }
    void cancelFindIndicator();
    void cancelIncrementalSearching();
    void clientDidStartIncrementalSearch() { refreshStatus(); }
    void clientDidEndIncrementalSearch() { refreshStatus(); }

    QString searchString() const { return m_searchString; }
    void setSearchString(const QString &string) { setSearchString(string, true); }
    void setSearchString(const QString &string, bool writeToPasteboard);
    // Takes the find pasteboard's last string, when non-empty, as the search
    // string (the application calls this when it becomes active).
    void loadSearchStringFromFindPasteboard();

    bool performIncrementalSearch();

    bool wrapAround() const;
    quint64 searchOptions() const;
    qint64 matchingType() const;
    void _setWrapAround(bool wrap);
    void _setSearchOptions(quint64 options);
    void _setMatchingType(qint64 type);

    quint64 supportedSearchOptions() const;
    quint64 supportedMatchingTypes() const;
    bool supportsSearchPatterns() const;

    bool findIndicatorNeedsUpdate() const { return m_findIndicatorNeedsUpdate; }
    void setFindIndicatorNeedsUpdate(bool flag) { m_findIndicatorNeedsUpdate = flag; }
    bool incrementalSearchingEnabled() const { return m_incrementalSearchingEnabled; }
    void setIncrementalSearchingEnabled(bool flag) { m_incrementalSearchingEnabled = flag; }

    // The status text of the bar: the client's, or the number of matches.
    QString _statusString() const;
    // The status text shown by the bar, refreshed after each change of the matches.
    QString displayedStatusString() const { return m_displayedStatus; }
    // Called after the displayed status changed (the bar shows it).
    std::function<void()> statusDidChange;

    // The bar's controls.
    void searchFieldTextDidChange(const QString &text);
    void forwardBackward(qint64 segmentTag);
    void changeMatchingType(qint64 tag);
    void changeSearchOptions(qint64 tag);
    void changeWrapAround(bool itemStateOn);
    // Sets up the search menu: states from the options, matching types the
    // client does not offer hidden, pattern items (and those tagged -1) hidden
    // without pattern support, the recent-search items (-2, -3) hidden when
    // there are none. Items are never disabled.
    void validateSearchMenu(std::vector<SearchMenuItem> &items, bool hasRecentSearches) const;

private:
    void showMatch(const QVariant &match);
    void findNext(bool backwards);
    void refreshStatus();
    void writeSearchStringToPasteboard() const;

    QVariantList m_matches;
    QVariant m_findIndicatorMatch;
    mutable std::mutex m_mutex; // guards client and container
    std::shared_ptr<QORTextFinderBarContainer> m_container;
    bool m_findIndicatorNeedsUpdate = false;
    bool m_incrementalSearchingEnabled = false;
    std::shared_ptr<QORStringMatchFinderClient> m_client;
    QString m_searchString;
    QString m_displayedStatus;
};

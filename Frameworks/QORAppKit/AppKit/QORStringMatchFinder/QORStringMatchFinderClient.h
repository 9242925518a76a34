#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>

// The object that owns the searchable content of a find bar. Every operation
// is optional: the defaults are what the finder does for a client that does
// not answer it. A match is whatever the client chooses; the finder never
// looks inside it (a null QVariant is "no match").
class QORStringMatchFinderClient
{
public:
    virtual ~QORStringMatchFinderClient() = default;

    virtual quint64 supportedSearchOptions() const { return 0; }
    virtual quint64 supportedMatchingTypes() const { return 0; }
    virtual bool supportsSearchPatterns() const { return false; }

    // Incremental search; answers false when no search starts.
    virtual bool beginFindMatchesForStrings(const QStringList &) { return false; }
    virtual void cancelIncrementalSearching() {}

    // Next/previous search. nullopt: not answered (nothing is found).
    virtual std::optional<QVariant> findNextMatchForString(const QString &, const QVariant &,
                                                           bool /*searchBackwards*/)
    {
        return std::nullopt;
    }
    virtual QVariant firstSelectedObject() const { return {}; }
    virtual QString stringFromSelection() const { return {}; }
    virtual std::optional<QString> statusString() const { return std::nullopt; }

    virtual void scrollMatchToVisible(const QVariant &) {}
    virtual void updateFindIndicator() {}
    virtual void cancelFindIndicator() {}

    virtual void stringFinderDidAddMatch(const QVariant &) {}
    // Answers true when the client took note; false makes the finder refresh
    // its status itself.
    virtual bool stringFinderDidAddMatches(const QVariantList &) { return false; }
};

// What places the find bar above a view's content.
class QORTextFinderBarContainer
{
public:
    virtual ~QORTextFinderBarContainer() = default;
    virtual bool isFindBarVisible() const = 0;
    virtual void setFindBarVisible(bool visible) = 0;
    virtual void findBarViewDidChangeHeight() {}
};

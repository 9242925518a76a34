#pragma once

#include "AppKit/QORPDFView/QORPDFView.h"

// Searches the text of a PDF view for a find bar: the matches found are
// highlighted (type "find"), the match shown becomes the view's selection,
// centred. Matches are QORPDFSelection values.
class QORPDFViewFindClient : public QORStringMatchFinderClient
{
public:
    explicit QORPDFViewFindClient(const std::shared_ptr<QORPDFView> &view) : m_view(view) {}
    static const QString kFindHighlightType; // "find"

    // The finder told about incremental matches (not owned; may be null).
    void setFinder(class QORStringMatchFinder *finder) { m_finder = finder; }

    quint64 supportedSearchOptions() const override;
    bool beginFindMatchesForStrings(const QStringList &strings) override;
    std::optional<QVariant> findNextMatchForString(const QString &string, const QVariant &from,
                                                   bool searchBackwards) override;
    QVariant firstSelectedObject() const override;
    QString stringFromSelection() const override;
    void scrollMatchToVisible(const QVariant &match) override;
    void cancelFindIndicator() override;

private:
    bool caseSensitive() const;
    std::weak_ptr<QORPDFView> m_view;
    class QORStringMatchFinder *m_finder = nullptr;
};

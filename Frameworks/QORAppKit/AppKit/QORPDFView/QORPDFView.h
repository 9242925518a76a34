#pragma once

#include "AppKit/QORFindBar/QORFindBarViewContainer.h"
#include "AppKit/QORStringMatchFinder/QORStringMatchFinderClient.h"
#include "Foundation/NotificationCenter.h"
#include "Interface/View.h"
#include "Runtime/Error.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class QTimer;
namespace platform {
class ScrollView;
}
class QORPDFDocumentView;

// The value begins with a blank. User info: "currentSelection" (the
// selection, as a QORPDFSelection) and "currentPage" (the page index); a key
// without a value is left out.
extern const QString QORPDFViewSelectionChangedNotification;

// Text of one or more pages: for each page, in page order, the rectangle
// its selected part covers in the page's space (points, y down from the top
// of the crop box); and the text of all of it, pages joined by line breaks.
// Selections are equal when they cover the same pages with the same
// rectangles; the type tags highlighted selections.
struct QORPDFSelection
{
    struct PagePart
    {
        int page = -1;
        platform::Rect bounds;
        friend bool operator==(const PagePart &, const PagePart &) = default;
    };
    std::vector<PagePart> parts;
    QString text;
    QString selectionType;

    static QORPDFSelection onPage(int page, const platform::Rect &bounds, const QString &text)
    {
        QORPDFSelection s;
        s.parts.push_back({page, bounds});
        s.text = text;
        return s;
    }
    bool isEmpty() const { return parts.empty(); }
    // The first page and its rectangle (-1 and the zero rectangle when empty).
    int page() const { return parts.empty() ? -1 : parts.front().page; }
    platform::Rect bounds() const
    {
        return parts.empty() ? platform::Rect() : parts.front().bounds;
    }
    std::vector<int> pages() const
    {
        std::vector<int> out;
        for (const PagePart &part : parts)
            out.push_back(part.page);
        return out;
    }
    // The zero rectangle for a page the selection does not cover.
    platform::Rect boundsForPage(int page) const
    {
        for (const PagePart &part : parts)
            if (part.page == page)
                return part.bounds;
        return {};
    }
    friend bool operator==(const QORPDFSelection &a, const QORPDFSelection &b)
    {
        return a.parts == b.parts;
    }
};

// A viewer of a PDF document: its pages one below the other in a scroll
// view (the view's only subview), rendered by poppler. Nothing in the
// document runs: scripts and actions are neither executed nor followed.
//
// The user selects text by dragging on a page, and on into the following
// or preceding pages; once the mouse has paused for half a second after the
// last change, the selection is announced, and "copy:" puts its text on the
// general pasteboard. A disabled view ignores clicks and drags on its pages
// but still scrolls. Highlighted selections (find results and the like) are
// drawn over the pages, each with a type tag.
//
// The view is a find bar container: a find bar given to it shows across its
// top, over its scroll view, while the bar is visible.
class QORPDFView : public platform::View,
                   public QORTextFinderBarContainer,
                   public QORFindBarViewContainer
{
    PLATFORM_OBJECT(QORPDFView, platform::View)

    QORPDFView() = default;
    explicit QORPDFView(const platform::Rect &frame) : platform::View(frame) {}
    ~QORPDFView() override;
    void init() override;

    // False, with the error filled in, for bytes that are not a readable
    // PDF (the view then shows nothing).
    bool loadData(const QByteArray &data, platform::Error *error = nullptr);
    bool loadFile(const QString &path, platform::Error *error = nullptr);
    int pageCount() const;
    // A page's size in points.
    platform::Size pageSize(int page) const;
    // Where a page lies in the document view (flipped, points).
    platform::Rect pageRectInDocumentView(int page) const;
    platform::Rect convertRectToDocumentViewFromPage(const platform::Rect &rect, int page) const;
    platform::Rect convertRectFromDocumentViewToPage(const platform::Rect &rect, int page) const;

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }

    std::shared_ptr<platform::ScrollView> scrollView() const;
    std::shared_ptr<QORPDFDocumentView> documentView() const { return m_documentView; }

    QORPDFSelection currentSelection() const { return m_selection; }
    int currentPage() const;
    // Sets the selection; while the user is selecting with the mouse, the
    // announcement waits for a half-second pause.
    void setCurrentSelection(const QORPDFSelection &selection);
    bool isManualSelection() const { return m_manualSelection; }
    // The selection of the text between two points of a page (page space).
    QORPDFSelection selectionFromPoint(int page, const platform::Point &from,
                                       const platform::Point &to) const;
    // The text from a point of one page to a point of another (either may
    // come first): the rest of the first page, the pages between whole and
    // the last page up to its point.
    QORPDFSelection selectionFromPagePoint(int fromPage, const platform::Point &from, int toPage,
                                           const platform::Point &to) const;
    // The page a point of the document view lies on, or the nearest page
    // below a gap (the last page below the last one); -1 without pages.
    int pageForDocumentViewPoint(const platform::Point &point, bool nearest) const;
    // Puts the selection's text on the general pasteboard; beeps without one.
    void copy(platform::Object *sender);

    // Every occurrence of the text, in page order.
    std::vector<QORPDFSelection> findString(const QString &text, bool caseSensitive = false) const;

    // Scrolls the selection into view, with its first line in the vertical
    // middle when centring.
    void goToSelection(const QORPDFSelection &selection, bool centeringFirstLine);
    // Centres the current selection; beeps without one.
    void centerSelectionInVisibleArea(platform::Object *sender);

    const std::vector<QORPDFSelection> &highlightedSelections() const { return m_highlighted; }
    void setHighlightedSelections(const std::vector<QORPDFSelection> &selections);
    void addHighlightedSelection(const QORPDFSelection &selection);
    void removeHighlightedSelection(const QORPDFSelection &selection);
    std::vector<QORPDFSelection> highlightedSelectionsOfType(const QString &type) const;
    void removeHighlightedSelectionsOfType(const QString &type);
    void replaceHighlightedSelectionsOfType(const QString &type,
                                            const std::vector<QORPDFSelection> &selections);

    void setFrame(const platform::Rect &frame) override;
    void resizeSubviewsWithOldSize(const platform::Size &oldSize) override;

    // The find bar container; nothing without a scroll view.
    platform::ViewPtr findBarView() const override { return m_findBarView; }
    void setFindBarView(const platform::ViewPtr &view) override;
    bool isFindBarVisible() const override;
    void setFindBarVisible(bool visible) override;
    void findBarViewDidChangeHeight() override;

private:
    friend class QORPDFDocumentView;
    void beginManualSelection() { m_manualSelection = true; }
    void endManualSelection() { m_manualSelection = false; }
    void announceSelection();

    struct Document;
    std::shared_ptr<Document> m_document;
    std::shared_ptr<platform::ScrollView> m_scrollView;
    std::shared_ptr<QORPDFDocumentView> m_documentView;
    bool m_enabled = true;
    bool m_manualSelection = false;
    QTimer *m_selectionTimer = nullptr;
    QORPDFSelection m_selection;
    std::vector<QORPDFSelection> m_highlighted;
    platform::ViewPtr m_findBarView;
    bool m_findBarVisible = false;
    void layoutFindBar();
};

Q_DECLARE_METATYPE(QORPDFSelection)

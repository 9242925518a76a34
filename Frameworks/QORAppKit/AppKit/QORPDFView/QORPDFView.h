#pragma once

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

// A part of a page: a rectangle in the page's space (points, y down from
// the top of the crop box) and the text in it. Selections are equal when
// their page and bounds are; the type tags highlighted selections.
struct QORPDFSelection
{
    int page = -1;
    platform::Rect bounds;
    QString text;
    QString selectionType;

    bool isEmpty() const { return page < 0 || bounds.size.width <= 0 || bounds.size.height <= 0; }
    friend bool operator==(const QORPDFSelection &a, const QORPDFSelection &b)
    {
        return a.page == b.page && a.bounds == b.bounds;
    }
};

// A viewer of a PDF document: its pages one below the other in a scroll
// view (the view's only subview), rendered by poppler. Nothing in the
// document runs: scripts and actions are neither executed nor followed.
//
// The user selects text by dragging on a page; once the mouse has paused for
// half a second after the last change, the selection is announced. A
// disabled view ignores clicks and drags on its pages but still scrolls.
// Highlighted selections (find results and the like) are drawn over the
// pages, each with a type tag.
class QORPDFView : public platform::View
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

    // Every occurrence of the text, in page order (case-insensitive).
    std::vector<QORPDFSelection> findString(const QString &text) const;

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
};

// The pages of a PDF view (its scroll view's document view).
class QORPDFDocumentView : public platform::View
{
    PLATFORM_OBJECT(QORPDFDocumentView, platform::View)

    QORPDFDocumentView() = default;
    bool isFlipped() const override { return true; }
    bool isOpaque() const override { return true; }
    void drawRect(const platform::Rect &dirtyRect, platform::GraphicsContext &context) override;
    platform::ViewPtr hitTest(const platform::Point &pointInSuperview) override;
    void mouseDown(const platform::Event &event) override;
    void mouseDragged(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;

private:
    friend class QORPDFView;
    std::weak_ptr<QORPDFView> m_owner;
    int m_dragPage = -1;
    platform::Point m_dragStart;
};

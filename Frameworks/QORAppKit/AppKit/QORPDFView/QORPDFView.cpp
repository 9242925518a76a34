/*
 * Loads a PDF from bytes, stacks its pages in a scrolled document view, and lets the user select,
 * copy, search and highlight text. Loading fills a Document with pages and sizes; page rectangles
 * are computed from those sizes, and drawing, hit testing and selection all go through them. Mouse
 * drags become page-space selections stored in the view, and a timer announces them after a pause.
 * The find client feeds search results back as tagged highlights. Calls into poppler share one
 * non-recursive lock, and init() must run before the view is used.
 */
#include "QORPDFView.h"
#include "AppKit/QORPDFView/QORPDFDocumentView.h"
#include "AppKit/QORPDFView/QORPDFViewFindClient.h"

#include "AppKit/QORStringMatchFinder/QORStringMatchFinder.h"
#include "Graphics/CairoContext.h"
#include "Graphics/GraphicsContext.h"
#include "Graphics/PopplerLibrary.h"
#include "Interface/Alert.h"
#include "Interface/Event.h"
#include "Interface/Pasteboard.h"
#include "Interface/ScrollView.h"
#include "Interface/Window.h"
#include "Text/TextView.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <mutex>

const QString QORPDFViewSelectionChangedNotification =
    QStringLiteral(" QORPDFViewSelectionChanged");

PLATFORM_DEFINE_CLASS(QORPDFView, [](platform::Class &cls) {
    cls.addAction(QStringLiteral("copy:"), &QORPDFView::copy);
    cls.addAction(QStringLiteral("centerSelectionInVisibleArea:"),
                  &QORPDFView::centerSelectionInVisibleArea);
})
PLATFORM_DEFINE_CLASS(QORPDFDocumentView, [](platform::Class &) {})

namespace {

constexpr double kPageGap = 12;

// poppler documents are not thread-safe; every call goes through one lock.
std::mutex &popplerLock()
{
    // The mutex is not recursive: code holding it must not call loadData, selectionFromPoint or
    // findString, nor drop the last reference to a Document, since each of these takes it again.
    static std::mutex lock;
    return lock;
}

// Code 1 means the file could not be opened; code 2 means the library is missing or rejected the
// bytes.
const QString kErrorDomain = QStringLiteral("QORPDFViewErrorDomain");

} // namespace

// Owns one open PDF. The vectors run in parallel, indexed by page number from 0; a page that
// failed to open stays as a null pointer with size 0 by 0, so later pages keep their numbers.
struct QORPDFView::Document
{
    QByteArray bytes; // poppler reads from these while the document lives
    PopplerDocument *document = nullptr;
    std::vector<PopplerPage *> pages;
    std::vector<platform::Size> sizes;

    ~Document()
    {
        // Pages are released before their document. The bytes member is destroyed only after this
        // body has run, so it outlives both.
        std::lock_guard guard(popplerLock());
        for (PopplerPage *page : pages)
            if (page)
                platform::PopplerLibrary::release(page);
        if (document)
            platform::PopplerLibrary::release(document);
    }
};

QORPDFView::~QORPDFView()
{
    // The timer has no QObject parent, so it is deleted here; that also drops its connection. It
    // is null if init() never ran.
    if (m_selectionTimer)
        m_selectionTimer->stop();
    delete m_selectionTimer;
}

// Set up here and not in the constructor because shared_from_this() needs a shared pointer that
// already owns the view.
void QORPDFView::init()
{
    platform::View::init();
    m_scrollView = platform::create<platform::ScrollView>(bounds());
    m_scrollView->setAutoresizingMask(platform::ViewWidthSizable | platform::ViewHeightSizable);
    m_scrollView->setHasVerticalScroller(true);
    m_scrollView->setHasHorizontalScroller(true);
    m_documentView = platform::create<QORPDFDocumentView>();
    m_documentView->m_owner = std::static_pointer_cast<QORPDFView>(shared_from_this());
    m_scrollView->setDocumentView(m_documentView);
    addSubview(m_scrollView);
    m_selectionTimer = new QTimer;
    m_selectionTimer->setSingleShot(true);
    m_selectionTimer->setInterval(500);
    // The lambda holds the view weakly: a strong pointer would make the view's own timer keep it
    // alive, and the destructor would never run.
    std::weak_ptr<QORPDFView> weak = std::static_pointer_cast<QORPDFView>(shared_from_this());
    QObject::connect(m_selectionTimer, &QTimer::timeout, [weak] {
        if (auto self = weak.lock())
            self->announceSelection();
    });
}

void QORPDFView::setFrame(const platform::Rect &frame)
{
    platform::View::setFrame(frame);
}

void QORPDFView::resizeSubviewsWithOldSize(const platform::Size &oldSize)
{
    // The base class first resizes the subviews by their autoresizing masks; layoutFindBar then
    // sets the final frames, so the order matters.
    platform::View::resizeSubviewsWithOldSize(oldSize);
    layoutFindBar();
}

void QORPDFView::setFindBarView(const platform::ViewPtr &view)
{
    if (!scrollView())
        return;
    // The old bar is removed only if it still sits in this view; it may have been moved elsewhere
    // since.
    if (m_findBarView && m_findBarView != view && m_findBarView->superview().get() == this)
        m_findBarView->removeFromSuperview();
    m_findBarView = view;
    // The visible flag outlives a change of bar, so a bar given while the flag is set is added and
    // laid out at once.
    if (m_findBarVisible)
        setFindBarVisible(true);
}

bool QORPDFView::isFindBarVisible() const
{
    return scrollView() && m_findBarVisible;
}

void QORPDFView::setFindBarVisible(bool visible)
{
    if (!scrollView())
        return;
    // Remembered even without a bar, so that setFindBarView can show one that arrives later.
    m_findBarVisible = visible;
    if (m_findBarView) {
        // Behind the scroll view, which stays the last subview; they do not
        // overlap.
        if (visible && m_findBarView->superview().get() != this)
            addSubview(m_findBarView, platform::WindowOrderingMode::Below, nullptr);
        else if (!visible && m_findBarView->superview().get() == this)
            m_findBarView->removeFromSuperview();
    }
    layoutFindBar();
}

void QORPDFView::findBarViewDidChangeHeight()
{
    if (scrollView() && m_findBarVisible)
        layoutFindBar();
}

// Splits the bounds between the bar and the scroll view. With bounds 600 high and a bar of 30, the
// scroll view gets 570: from y 30 with the bar at 0 when flipped, or from y 0 with the bar at 570
// when not. Without a visible bar it gets everything.
void QORPDFView::layoutFindBar()
{
    auto scroll = scrollView();
    if (!scroll)
        return;
    const platform::Rect b = bounds();
    double barHeight = 0;
    if (m_findBarVisible && m_findBarView) {
        // The bar's own frame supplies its height, so the bar must be resized before it reports a
        // change. The cap keeps the scroll view's height from going negative.
        barHeight = std::min(b.height(), m_findBarView->frame().height());
        const double y = isFlipped() ? b.minY() : b.maxY() - barHeight;
        m_findBarView->setFrame({b.minX(), y, b.width(), barHeight});
    }
    const double y = isFlipped() ? b.minY() + barHeight : b.minY();
    scroll->setFrame({b.minX(), y, b.width(), b.height() - barHeight});
}

bool QORPDFView::loadFile(const QString &path, platform::Error *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        platform::setError(
            error,
            platform::Error::withDescription(
                kErrorDomain, 1, QStringLiteral("The file “%1” could not be read.").arg(path)));
        return false;
    }
    return loadData(file.readAll(), error);
}

bool QORPDFView::loadData(const QByteArray &data, platform::Error *error)
{
    // Declared outside the locked block on purpose: on an early return the guard is released
    // first, and only then does ~Document take the same lock. Declared inside after the guard, it
    // would deadlock.
    auto doc = std::make_shared<Document>();
    doc->bytes = data;
    {
        std::lock_guard guard(popplerLock());
        QString unavailable;
        const platform::PopplerLibrary *poppler = platform::PopplerLibrary::shared(&unavailable);
        if (!poppler) {
            platform::setError(
                error, platform::Error::withDescription(
                           kErrorDomain, 2,
                           QStringLiteral("PDF documents cannot be shown (%1).").arg(unavailable)));
            return false;
        }
        GError *gerror = nullptr;
        // This wraps the memory without copying it, which is why the Document keeps the byte array
        // for as long as poppler uses it.
        GBytes *bytes = g_bytes_new_static(doc->bytes.constData(), gsize(doc->bytes.size()));
        doc->document = poppler->documentNewFromBytes(bytes, nullptr, &gerror);
        g_bytes_unref(bytes);
        if (!doc->document) {
            // The message is copied into a QString before the GError that owns it is freed.
            const QString reason =
                gerror ? QString::fromUtf8(gerror->message) : QStringLiteral("unknown error");
            if (gerror)
                g_error_free(gerror);
            platform::setError(
                error,
                platform::Error::withDescription(
                    kErrorDomain, 2,
                    QStringLiteral("The document is not a readable PDF file (%1).").arg(reason)));
            return false;
        }
        const int count = poppler->documentPageCount(doc->document);
        for (int i = 0; i < count; ++i) {
            PopplerPage *page = poppler->documentPage(doc->document, i);
            double w = 0, h = 0;
            if (page)
                poppler->pageSize(page, &w, &h);
            doc->pages.push_back(page);
            doc->sizes.push_back({w, h});
        }
    }
    // Must stay outside the locked block: replacing the last reference to the previous document
    // runs its destructor, which locks. The selection and highlights are cleared because their
    // page numbers and rectangles belong to the old document.
    m_document = doc;
    m_selection = {};
    m_highlighted.clear();
    // A gap goes above the first page and below each page. Pages of 600 by 800 and 400 by 500 give
    // a height of 12 + 812 + 512 = 1336 and, with a gap on both sides, a width of 624.
    double width = 0, height = kPageGap;
    for (const platform::Size &size : doc->sizes) {
        width = std::max(width, size.width);
        height += size.height + kPageGap;
    }
    m_documentView->setFrame({0, 0, width + 2 * kPageGap, height});
    m_documentView->setNeedsDisplay(true);
    return true;
}

int QORPDFView::pageCount() const
{
    return m_document ? int(m_document->pages.size()) : 0;
}

platform::Size QORPDFView::pageSize(int page) const
{
    if (page < 0 || page >= pageCount())
        return {0, 0};
    return m_document->sizes[size_t(page)];
}

// Adds up the heights and gaps of the earlier pages, matching the height computed in loadData.
// With pages of 600 by 800 and 400 by 500 in a view 624 wide, page 1 starts at y 12 + 812 = 824
// and x (624 - 400) / 2 = 112.
platform::Rect QORPDFView::pageRectInDocumentView(int page) const
{
    if (page < 0 || page >= pageCount())
        return platform::ZeroRect;
    double y = kPageGap;
    for (int i = 0; i < page; ++i)
        y += m_document->sizes[size_t(i)].height + kPageGap;
    const platform::Size size = pageSize(page);
    const double width = m_documentView->bounds().size.width;
    return {std::max(kPageGap, (width - size.width) / 2), y, size.width, size.height};
}

// Only shifts the rectangle, as both spaces use points with y down. On a page at (112, 824), a
// rectangle at (10, 20) lands at (122, 844).
platform::Rect QORPDFView::convertRectToDocumentViewFromPage(const platform::Rect &rect,
                                                             int page) const
{
    const platform::Rect p = pageRectInDocumentView(page);
    return rect.offsetBy(p.minX(), p.minY());
}

platform::Rect QORPDFView::convertRectFromDocumentViewToPage(const platform::Rect &rect,
                                                             int page) const
{
    const platform::Rect p = pageRectInDocumentView(page);
    return rect.offsetBy(-p.minX(), -p.minY());
}

std::shared_ptr<platform::ScrollView> QORPDFView::scrollView() const
{
    if (subviews().empty())
        return nullptr;
    // Found by position, so the scroll view must remain the last subview. Before init() there is
    // none, and the find bar methods then do nothing.
    return std::dynamic_pointer_cast<platform::ScrollView>(subviews().back());
}

int QORPDFView::currentPage() const
{
    // A selection decides the page even when it is scrolled out of sight.
    if (!m_selection.isEmpty())
        return m_selection.page();
    if (pageCount() == 0)
        return -1;
    // Otherwise it is the first page whose bottom lies below the visible top. If page 0 ends at y
    // 812 and the view is scrolled to exactly 812, the answer is page 1.
    const platform::Rect visible = m_scrollView->documentVisibleRect();
    for (int i = 0; i < pageCount(); ++i)
        if (pageRectInDocumentView(i).maxY() > visible.minY())
            return i;
    return pageCount() - 1;
}

void QORPDFView::setCurrentSelection(const QORPDFSelection &selection)
{
    // Equality looks at pages and rectangles only, so a selection differing just in text or type
    // is stored without a redraw.
    const bool changed = !(selection == m_selection);
    m_selection = selection;
    if (changed)
        m_documentView->setNeedsDisplay(true);
    // Only mouse selection starts the timer; selections set by code, such as find matches, do not.
    // A drag that keeps moving pushes the announcement back each time, even when the selection
    // stays the same.
    if (m_manualSelection)
        m_selectionTimer->start(); // restarts a pending one
}

// Reads the selection when the timer fires, not when it was started, so the latest state is what
// gets posted.
void QORPDFView::announceSelection()
{
    QVariantMap info;
    if (!m_selection.isEmpty())
        info.insert(QStringLiteral("currentSelection"), QVariant::fromValue(m_selection.text));
    if (currentPage() >= 0)
        info.insert(QStringLiteral("currentPage"), currentPage());
    platform::NotificationCenter::defaultCenter()->post(QORPDFViewSelectionChangedNotification,
                                                        shared_from_this(), info);
}

// Asks poppler for the text and the covered region between two points. The result is either empty
// or has exactly one part, which selectionFromPagePoint relies on.
QORPDFSelection QORPDFView::selectionFromPoint(int page, const platform::Point &from,
                                               const platform::Point &to) const
{
    if (page < 0 || page >= pageCount())
        return {};
    PopplerRectangle area;
    // The corners are sorted, so the drag direction does not matter: (300, 200) to (100, 100)
    // gives the same area as the reverse.
    area.x1 = std::min(from.x, to.x);
    area.y1 = std::min(from.y, to.y);
    area.x2 = std::max(from.x, to.x);
    area.y2 = std::max(from.y, to.y);
    std::lock_guard guard(popplerLock());
    PopplerPage *p = m_document->pages[size_t(page)];
    if (!p)
        return {};
    // A page exists only once the library has opened its document.
    const platform::PopplerLibrary *poppler = platform::PopplerLibrary::shared();
    gchar *text = poppler->pageSelectedText(p, POPPLER_SELECTION_GLYPH, &area);
    const QString selected = QString::fromUtf8(text ? text : "");
    g_free(text);
    QORPDFSelection selection;
    // At scale 1.0 the region is in page points. Its extents form one box around all selected
    // lines, in whole numbers because cairo regions are integer based.
    cairo_region_t *region = poppler->pageSelectedRegion(p, 1.0, POPPLER_SELECTION_GLYPH, &area);
    if (region && !cairo_region_is_empty(region)) {
        cairo_rectangle_int_t extents;
        cairo_region_get_extents(region, &extents);
        selection = QORPDFSelection::onPage(
            page,
            {double(extents.x), double(extents.y), double(extents.width), double(extents.height)},
            selected);
    }
    if (region)
        cairo_region_destroy(region);
    // An area without text yields no selection, even if poppler reported a region for it.
    if (selected.isEmpty())
        return {};
    return selection;
}

QORPDFSelection QORPDFView::selectionFromPagePoint(int fromPage, const platform::Point &from,
                                                   int toPage, const platform::Point &to) const
{
    if (fromPage == toPage)
        return selectionFromPoint(fromPage, from, to);
    platform::Point start = from, end = to;
    // Dragging upwards swaps pages and points together. From page 3 back to page 1, the part on
    // page 1 runs from the mouse to the page's end, page 2 is taken whole, and page 3 runs from
    // its top to where the drag began.
    if (fromPage > toPage) {
        std::swap(fromPage, toPage);
        std::swap(start, end);
    }
    // Without pages the upper limit becomes -1 and the loop does not run.
    fromPage = std::max(0, fromPage);
    toPage = std::min(pageCount() - 1, toPage);
    QORPDFSelection selection;
    QStringList texts;
    for (int page = fromPage; page <= toPage; ++page) {
        const platform::Size size = pageSize(page);
        const platform::Point a = page == fromPage ? start : platform::Point(0, 0);
        const platform::Point b = page == toPage ? end : platform::Point(size.width, size.height);
        const QORPDFSelection part = selectionFromPoint(page, a, b);
        // Pages with no text in range are skipped, so they add neither a part nor an empty line to
        // the joined text.
        if (part.isEmpty())
            continue;
        selection.parts.push_back(part.parts.front());
        texts << part.text;
    }
    selection.text = texts.join(QLatin1Char('\n'));
    return selection;
}

// Exact mode needs the point inside a page and gives -1 for gaps and margins. Nearest mode looks
// only at y: with page 0 ending at 812 and a gap of 12, a y below 818 means page 0 and 818 or more
// means page 1.
int QORPDFView::pageForDocumentViewPoint(const platform::Point &point, bool nearest) const
{
    const int count = pageCount();
    for (int i = 0; i < count; ++i) {
        const platform::Rect page = pageRectInDocumentView(i);
        if (!nearest) {
            if (page.containsPoint(point))
                return i;
            continue;
        }
        // Half of each gap belongs to the page next to it.
        if (point.y < page.maxY() + kPageGap / 2)
            return i;
    }
    // In nearest mode a point below the last page falls through to it; with no pages, count - 1 is
    // -1 as well.
    return nearest ? count - 1 : -1;
}

void QORPDFView::copy(platform::Object *)
{
    if (m_selection.isEmpty() || m_selection.text.isEmpty()) {
        platform::beep();
        return;
    }
    auto pasteboard = platform::Pasteboard::generalPasteboard();
    pasteboard->clearContents();
    pasteboard->setData(m_selection.text.toUtf8(), platform::PasteboardTypeString);
}

std::vector<QORPDFSelection> QORPDFView::findString(const QString &text, bool caseSensitive) const
{
    std::vector<QORPDFSelection> found;
    if (text.isEmpty())
        return found;
    const QByteArray utf8 = text.toUtf8();
    // Held across all pages, so drawing and other poppler work wait until the search is done.
    std::lock_guard guard(popplerLock());
    const platform::PopplerLibrary *poppler = platform::PopplerLibrary::shared();
    for (int i = 0; i < pageCount(); ++i) {
        PopplerPage *p = m_document->pages[size_t(i)];
        if (!p)
            continue;
        // Needed to turn poppler's y-up rectangles around: on a page 800 high, a match from y 700
        // to 712 has its top at 800 - 712 = 88 and is 12 high.
        const double height = m_document->sizes[size_t(i)].height;
        GList *matches = poppler->pageFindText(p, utf8.constData(),
                                               caseSensitive ? POPPLER_FIND_CASE_SENSITIVE
                                                             : POPPLER_FIND_DEFAULT);
        for (GList *m = matches; m; m = m->next) {
            auto *r = static_cast<PopplerRectangle *>(m->data);
            // Found rectangles are y-up from the page's bottom.
            found.push_back(QORPDFSelection::onPage(
                i, {r->x1, height - r->y2, r->x2 - r->x1, r->y2 - r->y1}, text));
            // The caller owns both the rectangles and the list, so each rectangle is freed here
            // and the list nodes after the loop.
            poppler->rectangleFree(r);
        }
        g_list_free(matches);
    }
    return found;
}

void QORPDFView::goToSelection(const QORPDFSelection &selection, bool centeringFirstLine)
{
    if (selection.isEmpty())
        return;
    platform::Rect target = convertRectToDocumentViewFromPage(selection.bounds(), selection.page());
    if (centeringFirstLine) {
        const platform::Rect visible = m_scrollView->documentVisibleRect();
        // Grows the target to about the visible height around the same middle, so scrolling it
        // into view centres it. Visible 600 and target 20 give 290 more on each side. For a target
        // taller than the view, d is negative and the target shrinks instead.
        const double d = std::floor((visible.size.height - target.size.height) * 0.5);
        target = target.insetBy(0, -d);
    }
    m_documentView->scrollRectToVisible(target);
}

void QORPDFView::centerSelectionInVisibleArea(platform::Object *)
{
    if (m_selection.isEmpty()) {
        platform::beep();
        return;
    }
    goToSelection(m_selection, true);
}

void QORPDFView::setHighlightedSelections(const std::vector<QORPDFSelection> &selections)
{
    m_highlighted = selections;
    m_documentView->setNeedsDisplay(true);
}

void QORPDFView::addHighlightedSelection(const QORPDFSelection &selection)
{
    auto list = m_highlighted;
    list.push_back(selection);
    setHighlightedSelections(list);
}

void QORPDFView::removeHighlightedSelection(const QORPDFSelection &selection)
{
    auto list = m_highlighted;
    // Matches by pages and rectangles, so entries with the same geometry go too, whatever their
    // type tag.
    list.erase(std::remove(list.begin(), list.end(), selection), list.end());
    setHighlightedSelections(list);
}

std::vector<QORPDFSelection> QORPDFView::highlightedSelectionsOfType(const QString &type) const
{
    std::vector<QORPDFSelection> out;
    for (const QORPDFSelection &s : m_highlighted)
        if (s.selectionType == type)
            out.push_back(s);
    return out;
}

void QORPDFView::removeHighlightedSelectionsOfType(const QString &type)
{
    auto list = m_highlighted;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const QORPDFSelection &s) { return s.selectionType == type; }),
               list.end());
    setHighlightedSelections(list);
}

void QORPDFView::replaceHighlightedSelectionsOfType(const QString &type,
                                                    const std::vector<QORPDFSelection> &selections)
{
    auto list = highlightedSelectionsOfType(QString()); // keeps nothing of the type
    list = m_highlighted;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const QORPDFSelection &s) { return s.selectionType == type; }),
               list.end());
    // New entries go to the end and are therefore painted after the highlights of other types.
    // Working on a copy leaves one assignment and one redraw request.
    list.insert(list.end(), selections.begin(), selections.end());
    setHighlightedSelections(list);
}

// --- the pages

void QORPDFDocumentView::drawRect(const platform::Rect &dirty, platform::GraphicsContext &context)
{
    // The view reports itself opaque, so the whole dirty area is filled even when there is no
    // owner or document.
    context.setFillColor(platform::Color::deviceGray(0.55));
    context.fillRect(dirty);
    auto owner = m_owner.lock();
    if (!owner || !owner->m_document)
        return;
    // Poppler can only draw into a cairo context; with another kind, pages appear as white sheets
    // that still carry their highlights.
    auto *cairoContext = dynamic_cast<platform::CairoContext *>(&context);
    for (int i = 0; i < owner->pageCount(); ++i) {
        const platform::Rect page = owner->pageRectInDocumentView(i);
        if (!page.intersects(dirty))
            continue;
        context.setFillColor(platform::Color::white());
        context.fillRect(page);
        if (cairoContext) {
            cairo_t *cr = cairoContext->cairo();
            // Save and restore keep the shift and the clip to this page; otherwise they would
            // carry over to the highlights and the next page.
            cairo_save(cr);
            // The user space is the view's (flipped): poppler draws y-down
            // from the page's top-left corner.
            cairo_translate(cr, page.minX(), page.minY());
            cairo_rectangle(cr, 0, 0, page.size.width, page.size.height);
            cairo_clip(cr);
            {
                // Locked for the rendering alone. A page that failed to open is null and gets no
                // content.
                std::lock_guard guard(popplerLock());
                if (PopplerPage *p = owner->m_document->pages[size_t(i)])
                    platform::PopplerLibrary::shared()->pageRender(p, cr);
            }
            cairo_restore(cr);
        }
        // A selection spanning several pages is painted piece by piece, as each page asks for its
        // own part and skips the selection if there is none.
        auto paint = [&](const QORPDFSelection &s, const platform::Color &color) {
            const platform::Rect bounds = s.boundsForPage(i);
            if (bounds.isEmpty())
                return;
            context.setFillColor(color);
            context.fillRect(owner->convertRectToDocumentViewFromPage(bounds, i));
        };
        for (const QORPDFSelection &s : owner->m_highlighted)
            paint(s, platform::Color::deviceRGB(1.0, 0.85, 0.0, 0.4));
        // Painted last, so the current selection tints whatever highlight lies under it.
        paint(owner->m_selection, platform::Color::deviceRGB(0.2, 0.5, 1.0, 0.35));
    }
}

// The check works on the window's current event, since a hit test is given only a point. Without a
// current event, a disabled view's pages are not hit.
platform::ViewPtr QORPDFDocumentView::hitTest(const platform::Point &pointInSuperview)
{
    platform::ViewPtr hit = platform::View::hitTest(pointInSuperview);
    auto owner = m_owner.lock();
    if (owner && !owner->isEnabled() && hit.get() == this) {
        // Only the scroll wheel reaches the pages of a disabled view.
        const auto w = window();
        const platform::Event *event = w ? w->currentEvent() : nullptr;
        if (!event || event->type() != platform::EventType::ScrollWheel)
            return nullptr;
    }
    return hit;
}

void QORPDFDocumentView::mouseDown(const platform::Event &event)
{
    auto owner = m_owner.lock();
    if (!owner || !owner->isEnabled())
        return;
    // Comes before setCurrentSelection below, so that clearing the selection by a click already
    // starts the announcement timer.
    owner->beginManualSelection();
    if (auto w = window())
        w->makeFirstResponder(std::static_pointer_cast<platform::Responder>(shared_from_this()));
    const platform::Point p = convertPointFromView(event.locationInWindow(), nullptr);
    // A press in a gap or margin leaves -1: it clears the selection, and the drag that follows is
    // ignored.
    m_dragPage = owner->pageForDocumentViewPoint(p, false);
    // The start is kept relative to its page, the space selectionFromPagePoint expects.
    if (m_dragPage >= 0)
        m_dragStart = {p.x - owner->pageRectInDocumentView(m_dragPage).minX(),
                       p.y - owner->pageRectInDocumentView(m_dragPage).minY()};
    owner->setCurrentSelection({});
}

void QORPDFDocumentView::mouseDragged(const platform::Event &event)
{
    auto owner = m_owner.lock();
    if (!owner || m_dragPage < 0)
        return;
    const platform::Point p = convertPointFromView(event.locationInWindow(), nullptr);
    // The page under the mouse, the point kept on it.
    const int endPage = owner->pageForDocumentViewPoint(p, true);
    const platform::Rect page = owner->pageRectInDocumentView(endPage);
    // Outside the page the point sticks to its edge: on a page from x 12 to 612, a mouse at x 700
    // becomes 600 in page space.
    const platform::Point onPage(std::clamp(p.x - page.minX(), 0.0, page.width()),
                                 std::clamp(p.y - page.minY(), 0.0, page.height()));
    owner->setCurrentSelection(
        owner->selectionFromPagePoint(m_dragPage, m_dragStart, endPage, onPage));
    autoscroll(event);
}

void QORPDFDocumentView::mouseUp(const platform::Event &event)
{
    // Takes in the release point while manual selection is still on, so the timer restarts once
    // more. Ending the manual state does not stop it, and the announcement follows half a second
    // later.
    mouseDragged(event);
    if (auto owner = m_owner.lock())
        owner->endManualSelection();
    m_dragPage = -1;
}

// --- finding

const QString QORPDFViewFindClient::kFindHighlightType = QStringLiteral("find");

namespace {

// Document order: page, then top, then left of the first part.
bool comesBefore(const QORPDFSelection &a, const QORPDFSelection &b)
{
    if (a.page() != b.page())
        return a.page() < b.page();
    if (a.bounds().minY() != b.bounds().minY())
        return a.bounds().minY() < b.bounds().minY();
    return a.bounds().minX() < b.bounds().minX();
}

} // namespace

bool QORPDFViewFindClient::caseSensitive() const
{
    return m_finder &&
           !(m_finder->searchOptions() & QORStringMatchFinder::CaseInsensitiveSearchOption);
}

quint64 QORPDFViewFindClient::supportedSearchOptions() const
{
    return QORStringMatchFinder::CaseInsensitiveSearchOption;
}

bool QORPDFViewFindClient::beginFindMatchesForStrings(const QStringList &strings)
{
    auto view = m_view.lock();
    if (!view || !m_finder)
        return false;
    // Matches are handed over between the start and end calls, so both must surround the addMatch
    // loop.
    m_finder->clientDidStartIncrementalSearch();
    // Only the first string is searched. An empty list gives an empty string, which finds nothing
    // and so clears the old find highlights.
    std::vector<QORPDFSelection> found = view->findString(strings.value(0), caseSensitive());
    for (QORPDFSelection &match : found)
        match.selectionType = kFindHighlightType;
    view->replaceHighlightedSelectionsOfType(kFindHighlightType, found);
    for (const QORPDFSelection &match : found)
        m_finder->addMatch(QVariant::fromValue(match));
    m_finder->clientDidEndIncrementalSearch();
    return true;
}

// Searches the document afresh and returns the nearest match strictly before or after the given
// one. No value at all means the view is gone; a null QVariant means there is no further match, as
// the search does not wrap around here.
std::optional<QVariant> QORPDFViewFindClient::findNextMatchForString(const QString &string,
                                                                     const QVariant &from,
                                                                     bool searchBackwards)
{
    auto view = m_view.lock();
    if (!view)
        return std::nullopt;
    const std::vector<QORPDFSelection> found = view->findString(string, caseSensitive());
    // Without a starting match, a forward search takes the first result and a backward search the
    // last.
    const bool hasFrom = from.canConvert<QORPDFSelection>() && !from.isNull();
    const QORPDFSelection start = hasFrom ? from.value<QORPDFSelection>() : QORPDFSelection();
    if (searchBackwards) {
        for (auto it = found.rbegin(); it != found.rend(); ++it)
            if (!hasFrom || comesBefore(*it, start))
                return QVariant::fromValue(*it);
    } else {
        for (const QORPDFSelection &match : found)
            if (!hasFrom || comesBefore(start, match))
                return QVariant::fromValue(match);
    }
    return QVariant();
}

QVariant QORPDFViewFindClient::firstSelectedObject() const
{
    auto view = m_view.lock();
    if (!view || view->currentSelection().isEmpty())
        return {};
    return QVariant::fromValue(view->currentSelection());
}

QString QORPDFViewFindClient::stringFromSelection() const
{
    auto view = m_view.lock();
    return view ? view->currentSelection().text : QString();
}

void QORPDFViewFindClient::scrollMatchToVisible(const QVariant &match)
{
    auto view = m_view.lock();
    if (!view || !match.canConvert<QORPDFSelection>())
        return;
    const QORPDFSelection selection = match.value<QORPDFSelection>();
    // The match also becomes the current selection, so "copy:" and a later centring act on it.
    view->setCurrentSelection(selection);
    view->goToSelection(selection, true);
}

void QORPDFViewFindClient::cancelFindIndicator()
{
    // Removes highlights tagged as find results only; other highlights and the current selection
    // stay.
    if (auto view = m_view.lock())
        view->removeHighlightedSelectionsOfType(kFindHighlightType);
}

#include "QORPDFView.h"

#include "Graphics/CairoContext.h"
#include "Graphics/GraphicsContext.h"
#include "Interface/Event.h"
#include "Interface/ScrollView.h"
#include "Interface/Window.h"

#include <poppler.h>

#include <QApplication>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <mutex>

const QString QORPDFViewSelectionChangedNotification =
    QStringLiteral(" QORPDFViewSelectionChanged");

PLATFORM_DEFINE_CLASS(QORPDFView, [](platform::Class &) {})
PLATFORM_DEFINE_CLASS(QORPDFDocumentView, [](platform::Class &) {})

namespace {

constexpr double kPageGap = 12;

// poppler documents are not thread-safe; every call goes through one lock.
std::mutex &popplerLock()
{
    static std::mutex lock;
    return lock;
}

const QString kErrorDomain = QStringLiteral("QORPDFViewErrorDomain");

} // namespace

struct QORPDFView::Document
{
    QByteArray bytes; // poppler reads from these while the document lives
    PopplerDocument *document = nullptr;
    std::vector<PopplerPage *> pages;
    std::vector<platform::Size> sizes;

    ~Document()
    {
        std::lock_guard guard(popplerLock());
        for (PopplerPage *page : pages)
            if (page)
                g_object_unref(page);
        if (document)
            g_object_unref(document);
    }
};

QORPDFView::~QORPDFView()
{
    if (m_selectionTimer)
        m_selectionTimer->stop();
    delete m_selectionTimer;
}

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
    auto doc = std::make_shared<Document>();
    doc->bytes = data;
    {
        std::lock_guard guard(popplerLock());
        GError *gerror = nullptr;
        GBytes *bytes = g_bytes_new_static(doc->bytes.constData(), gsize(doc->bytes.size()));
        doc->document = poppler_document_new_from_bytes(bytes, nullptr, &gerror);
        g_bytes_unref(bytes);
        if (!doc->document) {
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
        const int count = poppler_document_get_n_pages(doc->document);
        for (int i = 0; i < count; ++i) {
            PopplerPage *page = poppler_document_get_page(doc->document, i);
            double w = 0, h = 0;
            if (page)
                poppler_page_get_size(page, &w, &h);
            doc->pages.push_back(page);
            doc->sizes.push_back({w, h});
        }
    }
    m_document = doc;
    m_selection = {};
    m_highlighted.clear();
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
    return std::dynamic_pointer_cast<platform::ScrollView>(subviews().back());
}

int QORPDFView::currentPage() const
{
    if (!m_selection.isEmpty())
        return m_selection.page;
    if (pageCount() == 0)
        return -1;
    const platform::Rect visible = m_scrollView->documentVisibleRect();
    for (int i = 0; i < pageCount(); ++i)
        if (pageRectInDocumentView(i).maxY() > visible.minY())
            return i;
    return pageCount() - 1;
}

void QORPDFView::setCurrentSelection(const QORPDFSelection &selection)
{
    const bool changed = !(selection == m_selection);
    m_selection = selection;
    if (changed)
        m_documentView->setNeedsDisplay(true);
    if (m_manualSelection)
        m_selectionTimer->start(); // restarts a pending one
}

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

QORPDFSelection QORPDFView::selectionFromPoint(int page, const platform::Point &from,
                                               const platform::Point &to) const
{
    QORPDFSelection selection;
    if (page < 0 || page >= pageCount())
        return selection;
    PopplerRectangle area;
    area.x1 = std::min(from.x, to.x);
    area.y1 = std::min(from.y, to.y);
    area.x2 = std::max(from.x, to.x);
    area.y2 = std::max(from.y, to.y);
    std::lock_guard guard(popplerLock());
    PopplerPage *p = m_document->pages[size_t(page)];
    if (!p)
        return selection;
    gchar *text = poppler_page_get_selected_text(p, POPPLER_SELECTION_GLYPH, &area);
    selection.text = QString::fromUtf8(text ? text : "");
    g_free(text);
    cairo_region_t *region =
        poppler_page_get_selected_region(p, 1.0, POPPLER_SELECTION_GLYPH, &area);
    if (region && !cairo_region_is_empty(region)) {
        cairo_rectangle_int_t extents;
        cairo_region_get_extents(region, &extents);
        selection.bounds = {double(extents.x), double(extents.y), double(extents.width),
                            double(extents.height)};
        selection.page = page;
    }
    if (region)
        cairo_region_destroy(region);
    if (selection.text.isEmpty())
        return {};
    return selection;
}

std::vector<QORPDFSelection> QORPDFView::findString(const QString &text) const
{
    std::vector<QORPDFSelection> found;
    if (text.isEmpty())
        return found;
    const QByteArray utf8 = text.toUtf8();
    std::lock_guard guard(popplerLock());
    for (int i = 0; i < pageCount(); ++i) {
        PopplerPage *p = m_document->pages[size_t(i)];
        if (!p)
            continue;
        const double height = m_document->sizes[size_t(i)].height;
        GList *matches = poppler_page_find_text(p, utf8.constData());
        for (GList *m = matches; m; m = m->next) {
            auto *r = static_cast<PopplerRectangle *>(m->data);
            // Found rectangles are y-up from the page's bottom.
            QORPDFSelection s;
            s.page = i;
            s.bounds = {r->x1, height - r->y2, r->x2 - r->x1, r->y2 - r->y1};
            s.text = text;
            found.push_back(s);
            poppler_rectangle_free(r);
        }
        g_list_free(matches);
    }
    return found;
}

void QORPDFView::goToSelection(const QORPDFSelection &selection, bool centeringFirstLine)
{
    if (selection.isEmpty())
        return;
    platform::Rect target = convertRectToDocumentViewFromPage(selection.bounds, selection.page);
    if (centeringFirstLine) {
        const platform::Rect visible = m_scrollView->documentVisibleRect();
        const double d = std::floor((visible.size.height - target.size.height) * 0.5);
        target = target.insetBy(0, -d);
    }
    m_documentView->scrollRectToVisible(target);
}

void QORPDFView::centerSelectionInVisibleArea(platform::Object *)
{
    if (m_selection.isEmpty()) {
        QApplication::beep();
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
    list.insert(list.end(), selections.begin(), selections.end());
    setHighlightedSelections(list);
}

// --- the pages

void QORPDFDocumentView::drawRect(const platform::Rect &dirty, platform::GraphicsContext &context)
{
    context.setFillColor(platform::Color::deviceGray(0.55));
    context.fillRect(dirty);
    auto owner = m_owner.lock();
    if (!owner || !owner->m_document)
        return;
    auto *cairoContext = dynamic_cast<platform::CairoContext *>(&context);
    for (int i = 0; i < owner->pageCount(); ++i) {
        const platform::Rect page = owner->pageRectInDocumentView(i);
        if (!page.intersects(dirty))
            continue;
        context.setFillColor(platform::Color::white());
        context.fillRect(page);
        if (cairoContext) {
            cairo_t *cr = cairoContext->cairo();
            cairo_save(cr);
            // The user space is the view's (flipped): poppler draws y-down
            // from the page's top-left corner.
            cairo_translate(cr, page.minX(), page.minY());
            cairo_rectangle(cr, 0, 0, page.size.width, page.size.height);
            cairo_clip(cr);
            {
                std::lock_guard guard(popplerLock());
                if (PopplerPage *p = owner->m_document->pages[size_t(i)])
                    poppler_page_render(p, cr);
            }
            cairo_restore(cr);
        }
        auto paint = [&](const QORPDFSelection &s, const platform::Color &color) {
            if (s.page != i || s.isEmpty())
                return;
            context.setFillColor(color);
            context.fillRect(owner->convertRectToDocumentViewFromPage(s.bounds, i));
        };
        for (const QORPDFSelection &s : owner->m_highlighted)
            paint(s, platform::Color::deviceRGB(1.0, 0.85, 0.0, 0.4));
        paint(owner->m_selection, platform::Color::deviceRGB(0.2, 0.5, 1.0, 0.35));
    }
}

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
    owner->beginManualSelection();
    const platform::Point p = convertPointFromView(event.locationInWindow(), nullptr);
    m_dragPage = -1;
    for (int i = 0; i < owner->pageCount(); ++i) {
        const platform::Rect page = owner->pageRectInDocumentView(i);
        if (p.y >= page.minY() && p.y < page.maxY() && p.x >= page.minX() && p.x < page.maxX())
            m_dragPage = i;
    }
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
    const platform::Rect page = owner->pageRectInDocumentView(m_dragPage);
    owner->setCurrentSelection(
        owner->selectionFromPoint(m_dragPage, m_dragStart, {p.x - page.minX(), p.y - page.minY()}));
    autoscroll(event);
}

void QORPDFDocumentView::mouseUp(const platform::Event &event)
{
    mouseDragged(event);
    if (auto owner = m_owner.lock())
        owner->endManualSelection();
    m_dragPage = -1;
}

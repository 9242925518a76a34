/*
 * Passes editing and selection requests from the views of a pipe to the content type handler of
 * the pipe's content. Each request walks from the weakly held pipe to its content and on to the
 * handler, then asks whether that handler adopts the protocol needed. The sharing hands itself
 * over with nearly all of these calls, so that one handler can keep the states of several sharings
 * apart. The only editing state changed here is the current view, and its order relative to the
 * handler calls matters.
 */
#include "KPLContentRepresentationViewSharing.h"

#include "KPLContentRepresentationView.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentType/KPLContentTypeHandler.h"

#include "Runtime/CachedCast.h"
#include "Runtime/Range.h"

PLATFORM_DEFINE_CLASS(KPLContentRepresentationViewSharing,
                      [](platform::Class &c) { c.setVersion(1); })

KPLContentRepresentationViewSharingPtr KPLContentRepresentationViewSharing::sharingForContentPipe(
    const std::shared_ptr<KPLContentPipe> &pipe)
{
    auto sharing = platform::create<KPLContentRepresentationViewSharing>();
    // Kept weakly: the sharing may outlive its pipe, and its requests then find no handler.
    sharing->m_contentPipe = pipe;
    return sharing;
}

// Null when the pipe is gone, has no content, or the content has no handler. The dynamic cast in
// handlerAs turns null into null, so one test in each caller covers both a missing handler and one
// without the protocol.
KPLContentTypeHandler *KPLContentRepresentationViewSharing::handler() const
{
    const auto pipe = contentPipe();
    const auto content = pipe ? pipe->content() : nullptr;
    return content ? content->contentTypeHandler() : nullptr;
}

KPLContentRepresentationView *KPLContentRepresentationViewSharing::currentView() const
{
    // Null once the view has been destroyed, even if nobody called setCurrentView(nullptr). The
    // raw pointer does not keep the view alive, so it should not be stored.
    return platform::cachedCast<KPLContentRepresentationView>(m_currentView.lock().get());
}

void KPLContentRepresentationViewSharing::setCurrentView(KPLContentRepresentationView *view)
{
    m_currentView = view ? view->weak_from_this() : std::weak_ptr<platform::Object>();
}

platform::ObjectPtr
KPLContentRepresentationViewSharing::firstContentRepresentationViewForDocumentView(
    const KPLDocumentViewRoot *documentView) const
{
    // The search is the pipe's; without a pipe the answer is null.
    const auto pipe = contentPipe();
    return pipe ? pipe->firstContentRepresentationViewForDocumentView(documentView) : nullptr;
}

void KPLContentRepresentationViewSharing::startEditingWithView(KPLContentRepresentationView *view)
{
    // Set before the handler is called, so that a handler asking for currentView() during the
    // start already gets the new view.
    setCurrentView(view);
    if (auto *editing = handlerAs<KPLContentRepresentationViewEditingProtocol>())
        editing->startEditingWithView(view, this);
}

void KPLContentRepresentationViewSharing::stopEditing()
{
    // The reverse order of starting: the handler ends the editing while currentView() still names
    // the edited view, and only then is it cleared. Clearing first would leave the handler no view
    // to finish with.
    if (auto *editing = handlerAs<KPLContentRepresentationViewEditingProtocol>())
        editing->stopEditingOfSharing(this);
    setCurrentView(nullptr);
}

void KPLContentRepresentationViewSharing::pauseEditing()
{
    // Unlike stopping, a pause leaves the current view set, so restartEditing() needs no view
    // argument.
    if (auto *editing = handlerAs<KPLContentRepresentationViewEditingProtocol>())
        editing->pauseEditingOfSharing(this);
}

void KPLContentRepresentationViewSharing::restartEditing()
{
    if (auto *editing = handlerAs<KPLContentRepresentationViewEditingProtocol>())
        editing->restartEditingOfSharing(this);
}

void KPLContentRepresentationViewSharing::makeViewCurrent(KPLContentRepresentationView *view)
{
    // Looked up once, so that the announcements before and after the change reach the same
    // handler. During the first, currentView() is still the old view and the argument is the new
    // one; during the second both are the new view. Without an editing handler the view changes
    // silently.
    auto *editing = handlerAs<KPLContentRepresentationViewEditingProtocol>();
    if (editing)
        editing->willChangeCurrentViewOfSharing(this, view);
    setCurrentView(view);
    if (editing)
        editing->didChangeCurrentViewOfSharing(this, view);
}

void KPLContentRepresentationViewSharing::selectAll()
{
    if (auto *selection = handlerAs<KPLContentRepresentationViewSelectionProtocol>())
        selection->selectAllOfSharing(this);
}

void KPLContentRepresentationViewSharing::deselectAll()
{
    if (auto *selection = handlerAs<KPLContentRepresentationViewSelectionProtocol>())
        selection->deselectAllOfSharing(this);
}

QList<platform::Rect> KPLContentRepresentationViewSharing::selectedRects()
{
    auto *rects = handlerAs<KPLRectSelectionProtocol>();
    // No handler and no selection look the same to the caller: both give an empty list.
    return rects ? rects->selectedRectsOfSharing(this) : QList<platform::Rect>();
}

void KPLContentRepresentationViewSharing::setSelectedRects(const QList<platform::Rect> &list)
{
    if (auto *rects = handlerAs<KPLRectSelectionProtocol>())
        rects->setSelectedRects(list, this);
}

void KPLContentRepresentationViewSharing::addSelectedRect(const platform::Rect &rect)
{
    if (auto *rects = handlerAs<KPLRectSelectionProtocol>())
        rects->addSelectedRect(rect, this);
}

void KPLContentRepresentationViewSharing::extendSelectedRectAtIndex(qint64 index,
                                                                    const platform::Point &point)
{
    if (auto *rects = handlerAs<KPLRectSelectionProtocol>())
        rects->extendSelectedRectAtIndex(index, point, this);
}

qint64 KPLContentRepresentationViewSharing::indexOfSelectedRectAtPoint(const platform::Point &point)
{
    auto *rects = handlerAs<KPLRectSelectionProtocol>();
    // NotFound rather than 0, because 0 is the index of the first rectangle.
    return rects ? rects->indexOfSelectedRectAtPoint(point, this) : platform::Range::NotFound;
}

platform::Point
KPLContentRepresentationViewSharing::pointForMouseLocation(const platform::Point &location,
                                                           KPLContentRepresentationView *view)
{
    auto *rects = handlerAs<KPLRectSelectionProtocol>();
    // The view goes along because the location belongs to one view, while the sharing serves
    // several.
    return rects ? rects->pointForMouseLocation(location, this, view) : platform::Point();
}

void KPLContentRepresentationViewSharing::selectPoint(const platform::Point &point)
{
    if (auto *rects = handlerAs<KPLRectSelectionProtocol>())
        rects->selectPoint(point, this);
}

void KPLContentRepresentationViewSharing::selectRow(qint64 row)
{
    // The row is passed on unchecked; its range is not tested here, and the same holds for the
    // other row and column calls.
    if (auto *rects = handlerAs<KPLRectSelectionProtocol>())
        rects->selectRow(row, this);
}

void KPLContentRepresentationViewSharing::selectRows(const platform::IndexSet &rows)
{
    if (auto *rects = handlerAs<KPLRectSelectionProtocol>())
        rects->selectRows(rows, this);
}

void KPLContentRepresentationViewSharing::extendRowSelectionToIndex(qint64 row)
{
    if (auto *rects = handlerAs<KPLRectSelectionProtocol>())
        rects->extendRowSelectionToIndex(row, this);
}

void KPLContentRepresentationViewSharing::selectColumn(qint64 column)
{
    if (auto *rects = handlerAs<KPLRectSelectionProtocol>())
        rects->selectColumn(column, this);
}

void KPLContentRepresentationViewSharing::selectColumns(const platform::IndexSet &columns)
{
    if (auto *rects = handlerAs<KPLRectSelectionProtocol>())
        rects->selectColumns(columns, this);
}

void KPLContentRepresentationViewSharing::extendColumnSelectionToIndex(qint64 column)
{
    if (auto *rects = handlerAs<KPLRectSelectionProtocol>())
        rects->extendColumnSelectionToIndex(column, this);
}

platform::Rect
KPLContentRepresentationViewSharing::cooRectForSelectedRect(const platform::Rect &indexRect,
                                                            KPLContentRepresentationView *view)
{
    auto *rects = handlerAs<KPLRectSelectionProtocol>();
    // The one rectangle call that passes only the view and not the sharing, so the handler must
    // get what it needs from the view.
    return rects ? rects->cooRectForSelectedRect(indexRect, view) : platform::Rect();
}

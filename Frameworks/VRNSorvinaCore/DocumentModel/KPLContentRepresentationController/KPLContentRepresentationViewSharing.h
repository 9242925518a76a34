#pragma once

#include "DocumentModel/KPLObject/KPLObject.h"

#include "Geometry/Point.h"
#include "Geometry/Rect.h"
#include "Runtime/IndexSet.h"

class KPLContentPipe;
class KPLDocumentViewRoot;
class KPLContentRepresentationView;
class KPLContentRepresentationViewSharing;
class KPLContentTypeHandler;
using KPLContentRepresentationViewSharingPtr = std::shared_ptr<KPLContentRepresentationViewSharing>;

// What content type handlers adopt to keep editing and selection state that
// the views of one content pipe share (the table handler adopts all three).
class KPLContentRepresentationViewEditingProtocol
{
public:
    virtual ~KPLContentRepresentationViewEditingProtocol() = default;
    virtual void startEditingWithView(KPLContentRepresentationView *view,
                                      KPLContentRepresentationViewSharing *sharing) = 0;
    virtual void stopEditingOfSharing(KPLContentRepresentationViewSharing *sharing) = 0;
    virtual void pauseEditingOfSharing(KPLContentRepresentationViewSharing *sharing) = 0;
    virtual void restartEditingOfSharing(KPLContentRepresentationViewSharing *sharing) = 0;
    virtual void willChangeCurrentViewOfSharing(KPLContentRepresentationViewSharing *sharing,
                                                KPLContentRepresentationView *view) = 0;
    virtual void didChangeCurrentViewOfSharing(KPLContentRepresentationViewSharing *sharing,
                                               KPLContentRepresentationView *view) = 0;
};

class KPLContentRepresentationViewSelectionProtocol
{
public:
    virtual ~KPLContentRepresentationViewSelectionProtocol() = default;
    virtual void deselectAllOfSharing(KPLContentRepresentationViewSharing *sharing) = 0;
    virtual void selectAllOfSharing(KPLContentRepresentationViewSharing *sharing) = 0;
};

// Rectangle selection in a grid of cells; index rectangles count cells.
class KPLRectSelectionProtocol
{
public:
    virtual ~KPLRectSelectionProtocol() = default;
    virtual QList<platform::Rect> selectedRectsOfSharing(KPLContentRepresentationViewSharing *) = 0;
    virtual void setSelectedRects(const QList<platform::Rect> &rects,
                                  KPLContentRepresentationViewSharing *) = 0;
    virtual void addSelectedRect(const platform::Rect &rect,
                                 KPLContentRepresentationViewSharing *) = 0;
    virtual void extendSelectedRectAtIndex(qint64 index, const platform::Point &point,
                                           KPLContentRepresentationViewSharing *) = 0;
    virtual qint64 indexOfSelectedRectAtPoint(const platform::Point &point,
                                              KPLContentRepresentationViewSharing *) = 0;
    virtual platform::Point pointForMouseLocation(const platform::Point &location,
                                                  KPLContentRepresentationViewSharing *,
                                                  KPLContentRepresentationView *view) = 0;
    virtual void selectPoint(const platform::Point &point,
                             KPLContentRepresentationViewSharing *) = 0;
    virtual void selectRow(qint64 row, KPLContentRepresentationViewSharing *) = 0;
    virtual void selectColumn(qint64 column, KPLContentRepresentationViewSharing *) = 0;
    virtual void selectRows(const platform::IndexSet &rows,
                            KPLContentRepresentationViewSharing *) = 0;
    virtual void selectColumns(const platform::IndexSet &columns,
                               KPLContentRepresentationViewSharing *) = 0;
    virtual void extendRowSelectionToIndex(qint64 row, KPLContentRepresentationViewSharing *) = 0;
    virtual void extendColumnSelectionToIndex(qint64 column,
                                              KPLContentRepresentationViewSharing *) = 0;
    virtual platform::Rect cooRectForSelectedRect(const platform::Rect &indexRect,
                                                  KPLContentRepresentationView *view) = 0;
};

// The editing and selection state common to the views of one content pipe
// inside one document view: the view in which the pipe is being edited, and
// whatever the content type handler keeps in the sharing's attributes. Every
// operation goes to the handler of the pipe's content (looked up anew each
// time) when it adopts the matching protocol, and is a no-op (or answers
// nothing) otherwise. The views of the pipe own the sharing; it does not
// keep its pipe alive. Never archived.
class KPLContentRepresentationViewSharing : public KPLObject
{
    PLATFORM_OBJECT(KPLContentRepresentationViewSharing, KPLObject)

    KPLContentRepresentationViewSharing() = default;

    static KPLContentRepresentationViewSharingPtr
    sharingForContentPipe(const std::shared_ptr<KPLContentPipe> &pipe);

    KPLObjectClassLayer classLayer() const override { return KPLObjectControllerClassLayer; }

    std::shared_ptr<KPLContentPipe> contentPipe() const { return m_contentPipe.lock(); }
    KPLContentRepresentationView *currentView() const;
    void setCurrentView(KPLContentRepresentationView *view);
    platform::ObjectPtr
    firstContentRepresentationViewForDocumentView(const KPLDocumentViewRoot *documentView) const;

    // ---- Editing: without an editing handler only the current view changes
    void startEditingWithView(KPLContentRepresentationView *view);
    void stopEditing();
    void pauseEditing();
    void restartEditing();
    void makeViewCurrent(KPLContentRepresentationView *view);

    // ---- Selection
    void selectAll();
    void deselectAll();

    // ---- Rectangle selection
    QList<platform::Rect> selectedRects();
    void setSelectedRects(const QList<platform::Rect> &rects);
    void addSelectedRect(const platform::Rect &rect);
    void extendSelectedRectAtIndex(qint64 index, const platform::Point &point);
    // platform::Range::NotFound without a rectangle-selection handler.
    qint64 indexOfSelectedRectAtPoint(const platform::Point &point);
    platform::Point pointForMouseLocation(const platform::Point &location,
                                          KPLContentRepresentationView *view);
    void selectPoint(const platform::Point &point);
    void selectRow(qint64 row);
    void selectRows(const platform::IndexSet &rows);
    void extendRowSelectionToIndex(qint64 row);
    void selectColumn(qint64 column);
    void selectColumns(const platform::IndexSet &columns);
    void extendColumnSelectionToIndex(qint64 column);
    platform::Rect cooRectForSelectedRect(const platform::Rect &indexRect,
                                          KPLContentRepresentationView *view);

private:
    KPLContentTypeHandler *handler() const;
    template <typename Protocol> Protocol *handlerAs() const
    {
        return dynamic_cast<Protocol *>(handler());
    }

    std::weak_ptr<KPLContentPipe> m_contentPipe;
    std::weak_ptr<platform::Object> m_currentView;
};

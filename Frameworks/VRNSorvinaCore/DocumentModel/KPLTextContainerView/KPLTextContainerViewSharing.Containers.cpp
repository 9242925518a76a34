#include "KPLTextContainerViewSharing.h"

#include "KPLTextContainerView.h"
#include "KPLTextContainerViewSharing.Private.h"

#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLController/KPLController.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLMasterFrameRepresentation/KPLMasterFrameView.h"
#include "DocumentModel/KPLView/KPLDrawingOnlyViewScope.h"
#include "TextSystem/KPLTextContainerController/KPLTextContainerController.h"
#include "TextSystem/KPLTextContainerRepresentation/KPLTextContainerRepresentation.h"
#include "TextSystem/KPLTextFrameTypeHandler/KPLTextFrameTypeHandler.h"
#include "TextSystem/VRNLayoutManager/VRNLayoutManager.h"
#include "TextSystem/VRNTextContainer/VRNTextContainer.h"

#include "Runtime/Exception.h"

#include <QHash>

#include <algorithm>
#include <map>

using platform::Rect;

VRNTextStoragePtr textStorageOfPipe(const KPLContentPipe &pipe)
{
    KPLTextFrameTypeHandler *handler = KPLTextFrameTypeHandler::sharedHandler();
    const auto content = pipe.content();
    return handler && content ? handler->textStorageOfContent(content.get()) : nullptr;
}

double hyphenationFactorOfPipe(const KPLContentPipe &pipe)
{
    KPLTextFrameTypeHandler *handler = KPLTextFrameTypeHandler::sharedHandler();
    return handler ? handler->hyphenationFactorOfContentPipe(pipe) : 0.9;
}

namespace {

KPLTextContainerRepresentationPtr textContainerRepresentationOfView(const KPXAbstractView &view)
{
    auto *controller = dynamic_cast<KPLController *>(view.controller());
    return controller ? std::dynamic_pointer_cast<KPLTextContainerRepresentation>(
                            controller->controlledObject())
                      : nullptr;
}

bool containerStandsFor(const platform::TextContainer &container,
                        const KPLTextContainerRepresentation &representation)
{
    const auto *text = dynamic_cast<const VRNTextContainer *>(&container);
    return text && text->flowAroundShapeSource().get() ==
                       static_cast<const VRNFlowAroundShapeSource *>(&representation);
}

// How many of a layout manager's first containers were found to stand for
// the first representations of a pipe's listing, as of the manager's count of
// container changes then.
struct OrderedContainers
{
    std::weak_ptr<VRNLayoutManager> manager;
    quint64 changes = 0;
    qint64 count = 0;
};

// The text container representations of a pipe in pipe order, each one's
// place among them, and the layout managers' containers found in that order.
struct PipeListing
{
    std::weak_ptr<KPLContentPipe> pipe;
    QList<KPLTextContainerRepresentationPtr> representations;
    QHash<const KPLTextContainerRepresentation *, qint64> indexes;
    std::map<const VRNLayoutManager *, OrderedContainers> ordered;
};

// The text containers of the pipes listed inside the thread's outermost view
// building scope. The views of a document are inserted there one after the
// other: what the earlier ones found is not looked for again.
struct ViewBuilding
{
    int depth = 0;
    std::map<const KPLContentPipe *, PipeListing> pipes;
};

ViewBuilding &viewBuilding()
{
    thread_local ViewBuilding building;
    return building;
}

} // namespace

KPLTextContainerViewSharing::ViewBuildingScope::ViewBuildingScope()
{
    ++viewBuilding().depth;
}

KPLTextContainerViewSharing::ViewBuildingScope::~ViewBuildingScope()
{
    if (--viewBuilding().depth == 0)
        viewBuilding().pipes.clear();
}

void KPLTextContainerViewSharing::handleInsertOfTextContainerView(KPLTextContainerView &view)
{
    const KPLTextContainerRepresentationPtr representation =
        textContainerRepresentationOfView(view);
    PLATFORM_ASSERT(representation != nullptr,
                    QStringLiteral("No text container representation found."));
    // Another view of the representation in this document view (and master
    // frame view) stands for it already.
    for (const KPLObjectPtr &owner : representation->controllers()) {
        auto *controller = dynamic_cast<KPLTextContainerController *>(owner.get());
        auto *other =
            controller ? dynamic_cast<KPLTextContainerView *>(controller->view().get()) : nullptr;
        if (!other || other == &view || !other->textView() ||
            other->documentView() != view.documentView() ||
            KPLMasterFrameView::enclosingMasterFrameView(*other) !=
                KPLMasterFrameView::enclosingMasterFrameView(view))
            continue;
        return;
    }
    const auto frame = representation->frameRepresentation();
    std::shared_ptr<KPLContentPipe> pipe;
    const KPLContentRepresentationPtr table =
        frame ? frame->getContentInfo(nullptr, nullptr, nullptr, &pipe) : nullptr;
    PLATFORM_ASSERT(pipe != nullptr, QStringLiteral("No content pipe to insert to."));
    if (!m_layoutManager)
        return;
    QList<KPLTextContainerRepresentationPtr> representations;
    qint64 target = -1;
    // Within a view building scope: how many first containers were found in
    // order by the views inserted before.
    qint64 known = 0;
    const bool inBuildingScope = viewBuilding().depth > 0;
    if (inBuildingScope) {
        ViewBuilding &building = viewBuilding();
        PipeListing &listed = building.pipes[pipe.get()];
        if (listed.pipe.lock() != pipe || !listed.indexes.contains(representation.get())) {
            listed = {pipe,
                      KPLTextFrameTypeHandler::textContainerRepresentationsOfContentPipe(*pipe),
                      {},
                      {}};
            listed.indexes.reserve(listed.representations.size());
            // The first place of each, as indexOf answers.
            for (qint64 i = listed.representations.size() - 1; i >= 0; --i)
                listed.indexes.insert(listed.representations[i].get(), i);
        }
        representations = listed.representations;
        target = listed.indexes.value(representation.get(), -1);
        const OrderedContainers &ordered = listed.ordered[m_layoutManager.get()];
        if (ordered.manager.lock() == m_layoutManager &&
            ordered.changes == m_layoutManager->textContainerChanges())
            known = ordered.count;
    } else {
        // The representations of the pipe's tables up to the representation's
        // own: the tables after it need not have their cells listed.
        QList<KPLContentRepresentationPtr> tables = pipe->pipedContentRepresentations();
        if (const qsizetype own = tables.indexOf(table); own >= 0)
            tables.resize(own + 1);
        representations =
            KPLTextFrameTypeHandler::textContainerRepresentationsOfContentRepresentations(tables);
        target = representations.indexOf(representation);
    }
    // Each container inserted below is counted as one of the manager's
    // changes.
    quint64 expectedChanges = m_layoutManager->textContainerChanges();
    // Read through a const list: it shares its elements with the listing.
    const QList<KPLTextContainerRepresentationPtr> &inPipeOrder = representations;
    for (qint64 i = std::clamp<qint64>(known, 0, std::max<qint64>(target, 0));
         i < representations.size() && target >= 0; ++i) {
        const auto &containers = m_layoutManager->textContainers();
        platform::TextContainerPtr container =
            i < qint64(containers.size()) ? containers[size_t(i)] : nullptr;
        if (!container || !containerStandsFor(*container, *inPipeOrder[i])) {
            auto made = inPipeOrder[i]->makeTextContainer();
            const platform::Size size = made->containerSize();
            // A view made to be drawn (export, printing) gets its host
            // widget only if it is ever shown or edited.
            m_textViews[made.get()] = VRNTextContainerView::create(
                Rect(0, 0, size.width, size.height), made, KPLDrawingOnlyViewScope::isActive());
            m_layoutManager->insertTextContainer(made, i);
            ++expectedChanges;
            container = made;
        }
        if (i == target) {
            // Containers 0 to target now stand for their representations,
            // unless something else moved the containers meanwhile.
            if (inBuildingScope) {
                const quint64 changes = m_layoutManager->textContainerChanges();
                OrderedContainers &ordered =
                    viewBuilding().pipes[pipe.get()].ordered[m_layoutManager.get()];
                ordered = {m_layoutManager, changes,
                           changes == expectedChanges ? std::max(known, target + 1) : 0};
            }
            const auto found = m_textViews.find(container.get());
            if (found != m_textViews.end() && found->second) {
                found->second->setDelegate(this);
                view.setTextView(found->second);
            }
            break;
        }
    }
}

bool KPLTextContainerViewSharing::handTextViewToStandIn(KPLTextContainerView &leaving)
{
    const VRNTextContainerViewPtr textView = leaving.textView();
    const KPLTextContainerRepresentationPtr representation =
        textContainerRepresentationOfView(leaving);
    if (!textView || !representation)
        return false;
    for (const KPLObjectPtr &owner : representation->controllers()) {
        auto *controller = dynamic_cast<KPLTextContainerController *>(owner.get());
        auto *other =
            controller ? dynamic_cast<KPLTextContainerView *>(controller->view().get()) : nullptr;
        if (!other || other == &leaving || other->textView() || other->sharedData().get() != this ||
            KPLMasterFrameView::enclosingMasterFrameView(*other) !=
                KPLMasterFrameView::enclosingMasterFrameView(leaving))
            continue;
        leaving.setTextView(nullptr);
        other->setTextView(textView);
        m_attachedViews[other] = textView->textContainer();
        return true;
    }
    return false;
}

bool KPLTextContainerViewSharing::handContainerToStandIn(const KPLObject *leaving,
                                                         const platform::TextContainer *container)
{
    const auto found = container ? m_textViews.find(container) : m_textViews.end();
    if (found == m_textViews.end() || !found->second)
        return false;
    // A view that took the leaving view's place with the same text view.
    for (const auto &[owner, shown] : m_attachedViews)
        if (owner != leaving && shown == container)
            return true;
    for (auto &[owner, shown] : m_attachedViews) {
        if (owner == leaving || shown)
            continue;
        auto *other = dynamic_cast<KPLTextContainerView *>(const_cast<KPLObject *>(owner));
        const KPLTextContainerRepresentationPtr representation =
            other ? textContainerRepresentationOfView(*other) : nullptr;
        if (!representation || other->textView() ||
            !containerStandsFor(*container, *representation))
            continue;
        other->setTextView(found->second);
        shown = container;
        return true;
    }
    return false;
}

#include "KPLTextContainerViewSharing.h"

#include "KPLTextContainerView.h"
#include "KPLTextContainerViewSharing.Private.h"

#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLController/KPLController.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLMasterFrameRepresentation/KPLMasterFrameView.h"
#include "TextSystem/KPLTextContainerController/KPLTextContainerController.h"
#include "TextSystem/KPLTextContainerRepresentation/KPLTextContainerRepresentation.h"
#include "TextSystem/KPLTextFrameTypeHandler/KPLTextFrameTypeHandler.h"
#include "TextSystem/VRNLayoutManager/VRNLayoutManager.h"
#include "TextSystem/VRNTextContainer/VRNTextContainer.h"

#include "Runtime/Exception.h"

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

// The text containers of the pipes listed inside the thread's outermost view
// building scope.
struct ViewBuilding
{
    int depth = 0;
    std::map<const KPLContentPipe *,
             std::pair<std::weak_ptr<KPLContentPipe>, QList<KPLTextContainerRepresentationPtr>>>
        pipes;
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
    if (ViewBuilding &building = viewBuilding(); building.depth > 0) {
        auto &listed = building.pipes[pipe.get()];
        if (listed.first.lock() != pipe || !listed.second.contains(representation))
            listed = {pipe,
                      KPLTextFrameTypeHandler::textContainerRepresentationsOfContentPipe(*pipe)};
        representations = listed.second;
    } else {
        // The representations of the pipe's tables up to the representation's
        // own: the tables after it need not have their cells listed.
        QList<KPLContentRepresentationPtr> tables = pipe->pipedContentRepresentations();
        if (const qsizetype own = tables.indexOf(table); own >= 0)
            tables.resize(own + 1);
        representations =
            KPLTextFrameTypeHandler::textContainerRepresentationsOfContentRepresentations(tables);
    }
    const qint64 target = representations.indexOf(representation);
    // The layout manager holds one container per representation of the
    // pipe, in pipe order: a container that does not stand for the i-th
    // representation is never removed here; a new one goes in before it.
    for (qint64 i = 0; i < representations.size() && target >= 0; ++i) {
        const auto &containers = m_layoutManager->textContainers();
        platform::TextContainerPtr container =
            i < qint64(containers.size()) ? containers[size_t(i)] : nullptr;
        if (!container || !containerStandsFor(*container, *representations[i])) {
            auto made = representations[i]->makeTextContainer();
            const platform::Size size = made->containerSize();
            m_textViews[made.get()] =
                VRNTextContainerView::create(Rect(0, 0, size.width, size.height), made);
            m_layoutManager->insertTextContainer(made, i);
            container = made;
        }
        if (i == target) {
            const auto found = m_textViews.find(container.get());
            if (found != m_textViews.end() && found->second) {
                found->second->setDelegate(this);
                view.setTextView(found->second);
            }
            break;
        }
    }
}

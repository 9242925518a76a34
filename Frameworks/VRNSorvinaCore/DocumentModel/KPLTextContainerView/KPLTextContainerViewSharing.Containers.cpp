#include "KPLTextContainerViewSharing.h"

#include "KPLTextContainerView.h"
#include "KPLTextContainerViewSharing.Private.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLController/KPLController.h"
#include "DocumentModel/KPLMasterFrameRepresentation/KPLMasterFrameView.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "TextSystem/VRNLayoutManager/VRNLayoutManager.h"
#include "TextSystem/VRNTextContainer/VRNTextContainer.h"

#include "Runtime/Exception.h"

#include <utility>

using platform::Range;
using platform::Rect;

VRNTextStoragePtr textStorageOfPipe(const KPLContentPipe &pipe)
{
    const auto content = pipe.content();
    return content ? platform::objectFromVariant<VRNTextStorage>(
                         content->attribute(QStringLiteral("TH:Text")))
                   : nullptr;
}

double hyphenationFactorOfPipe(const KPLContentPipe &pipe)
{
    const QVariant factor = pipe.attribute(QStringLiteral("hyphenationFactor"));
    return factor.isValid() ? factor.toDouble() : 0.9;
}

namespace {

// Where a view's container stands in the pipe: the place of its frame's
// content among the pipe's piped contents, then its column in the frame.
using PipePlace = std::pair<qint64, qint64>;

void collectTextContainerViews(const KPXAbstractViewPtr &view,
                               QList<KPLTextContainerView *> &found)
{
    for (const KPXAbstractViewPtr &subview : view->subviews()) {
        if (auto *textView = dynamic_cast<KPLTextContainerView *>(subview.get()))
            found.append(textView);
        else
            collectTextContainerViews(subview, found);
    }
}

std::optional<PipePlace> placeInPipe(const KPLTextContainerView &view, const KPLContentPipe &pipe)
{
    const KPXAbstractViewPtr frame = view.frameView();
    auto *controller = frame ? dynamic_cast<KPLController *>(frame->controller()) : nullptr;
    const auto shape = controller ? std::dynamic_pointer_cast<KPLShapeRepresentation>(
                                        controller->controlledObject())
                                  : nullptr;
    const auto content = shape ? shape->contentRepresentation() : nullptr;
    const qint64 index = content ? pipe.indexOfPipedContentRepresentation(content.get())
                                 : Range::NotFound;
    if (index == Range::NotFound)
        return std::nullopt;
    QList<KPLTextContainerView *> columns;
    collectTextContainerViews(frame, columns);
    return PipePlace(index, qMax<qint64>(0, columns.indexOf(&view)));
}

const KPXAbstractView *masterFrameOf(const KPXAbstractView &view)
{
    const auto found = view.superviewsOfKind(&KPLMasterFrameView::staticClass(),
                                             KPXSearchDescend | KPXSearchFirstOnly);
    return found.isEmpty() ? nullptr : found.last().get();
}

const platform::Object *controlledObjectOf(const KPXAbstractView &view)
{
    auto *controller = dynamic_cast<KPLController *>(view.controller());
    return controller ? controller->controlledObject().get() : nullptr;
}

} // namespace

void KPLTextContainerViewSharing::handleInsertOfTextContainerView(KPLTextContainerView &view)
{
    const platform::Object *representation = controlledObjectOf(view);
    PLATFORM_ASSERT(representation != nullptr,
                    QStringLiteral("No text container representation found."));
    // A second view of the same representation here stands for it already.
    for (const auto &other : viewsOfPipe()) {
        if (other.get() == &view || !other->textView() ||
            controlledObjectOf(*other) != representation ||
            other->documentView() != view.documentView() ||
            masterFrameOf(*other) != masterFrameOf(view))
            continue;
        return;
    }
    const auto pipe = contentPipe();
    PLATFORM_ASSERT(pipe != nullptr, QStringLiteral("No content pipe to insert to."));
    if (!m_layoutManager)
        return;
    const std::optional<PipePlace> place = placeInPipe(view, *pipe);
    // The container goes before the first container that stands later in
    // the pipe; containers already in place are never moved or removed.
    qint64 index = 0;
    for (const auto &container : m_layoutManager->textContainers()) {
        auto *client = dynamic_cast<VRNTextContainerView *>(container->textView());
        auto *other = client ? dynamic_cast<KPLTextContainerView *>(client->client()) : nullptr;
        const auto otherPlace = other ? placeInPipe(*other, *pipe) : std::nullopt;
        if (place && otherPlace && *place < *otherPlace)
            break;
        ++index;
    }
    const platform::Size size = view.pathBounds().size;
    auto container = platform::create<VRNTextContainer>(size);
    auto textView = VRNTextContainerView::create(Rect(0, 0, size.width, size.height), container);
    m_layoutManager->insertTextContainer(container, index);
    textView->setDelegate(this);
    view.setTextView(textView);
}

// The shapes document of the benchmarks: 500 A4 pages (or another count),
// each with 50 rectangles in shape representations, made through the
// model's own calls in one undo step.
#pragma once

#include "DocumentTestSupport.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLFillStyle/KPLFillStyle.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLLineStyle/KPLLineStyle.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerRepresentation.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "TextSystem/KPLTextFrameTypeHandler/KPLTextFrameTypeHandler.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

namespace shapesdocument {

inline constexpr int RectanglesPerPage = 50;

inline coretests::TestDomainScope &domainScope()
{
    static coretests::TestDomainScope scope;
    return scope;
}

enum class Styles { Shared, OwnEach };

// The styles every shape shares: those the first shape makes.
struct SharedStyles
{
    std::shared_ptr<KPLFillStyle> fill;
    std::shared_ptr<KPLLineStyle> line;
};

// The 50 rectangles of a page: a grid of 5 x 10 inside the page's bounds as
// its spread places it.
inline void fillPage(const KPLPageRepresentation &page, KPLPageContainerLayer &layer,
                     const KPLDocPtr &model, Styles styles, SharedStyles &shared)
{
    const platform::Rect bounds = page.transformedBounds();
    const double width = bounds.size.width / 5;
    const double height = bounds.size.height / 10;
    for (int i = 0; i < RectanglesPerPage; ++i) {
        const platform::Rect rect{bounds.origin.x + (i % 5) * width + 4,
                                  bounds.origin.y + (i / 5) * height + 4, width - 8, height - 8};
        auto shape = platform::create<KPLShapeRepresentation>();
        shape->initWithBounds(rect, nullptr, model);
        layer.addSubRepresentation(shape);
        if (styles == Styles::Shared && shared.fill) {
            shape->setFillStyle(shared.fill);
            shape->setLineStyle(shared.line);
        }
        // Placed under the document, it makes the styles it lacks.
        shape->changeRepresentationFlag(KPLRepresentationOutlineVisible, true);
        shape->changeRepresentationFlag(KPLRepresentationInteriorVisible, true);
        if (!shared.fill)
            shared = {shape->fillStyle(), shape->lineStyle()};
    }
}

// Calls f(page, layer) for every page of the model, with the first layer of
// its spread, spread by spread.
template <typename F> void forEachPage(const KPLDocPtr &model, F &&f)
{
    const auto manager =
        std::dynamic_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager());
    for (const auto &representation : manager->pageContainerRepresentations()) {
        const auto spread = representation->pageContainer();
        const auto layer =
            spread->containerLayerRepresentationForLayerIndex(0)->pageContainerLayer();
        for (const auto &page : spread->pageRepresentations())
            f(*page, *layer);
    }
}

// A document of pageCount pages with their rectangles, made in one undo step.
inline VRNDocumentPtr makeShapesDocument(quint64 pageCount, Styles styles = Styles::Shared)
{
    const VRNDocumentPtr document =
        domainScope().makeDocument(coretests::defaultDocumentSettings(pageCount));
    if (!document)
        return nullptr;
    const KPLDocPtr model = document->model();
    SharedStyles shared;
    coretests::TestDomainScope::step(document, [&](platform::Error *) {
        forEachPage(model, [&](const KPLPageRepresentation &page, KPLPageContainerLayer &layer) {
            fillPage(page, layer, model, styles, shared);
        });
        return true;
    });
    return document;
}

// The shapes document with one pipe through it: a thin text frame along the
// edge of every page (500 frames at 500 pages), all of them linked into one
// chain that holds a short text. Made in a second undo step.
inline VRNDocumentPtr makeShapesDocumentWithPipe(quint64 pageCount)
{
    const VRNDocumentPtr document = makeShapesDocument(pageCount);
    if (!document)
        return nullptr;
    const KPLDocPtr model = document->model();
    std::shared_ptr<KPLContentPipe> pipe;
    coretests::TestDomainScope::step(document, [&](platform::Error *) {
        forEachPage(model, [&](const KPLPageRepresentation &page, KPLPageContainerLayer &layer) {
            const platform::Rect bounds = page.transformedBounds();
            auto prefix = VRNTransformPrefix::prefix();
            prefix->translateRelativeBy({bounds.midX(), bounds.origin.y + 2});
            auto frame = KPLFrameRepresentation::unstyledFrameRepresentationOfShape(
                KPLVectorShape::shapeWithBezierPath(
                    platform::BezierPath::withRect({-100, -1, 200, 2})),
                prefix, model);
            auto content =
                KPLContent::contentOfContentType(model->contentTypeForKey(KPLTextContentType));
            auto table =
                KPLContentRepresentation::contentRepresentationOfContent(content, frame.get());
            frame->setContentRepresentation(table);
            layer.addSubRepresentation(frame);
            if (!pipe)
                pipe = table->contentPipe();
            else
                pipe->insertContentRepresentation(table,
                                                  pipe->countOfPipedContentRepresentations());
        });
        const auto storage =
            KPLTextFrameTypeHandler::sharedHandler()->textStorageOfContent(pipe->content().get());
        storage->replaceCharactersInRange(
            platform::Range(0, storage->length()),
            platform::AttributedString(
                QStringLiteral("Text that flows through every page. ").repeated(int(pageCount))));
        return true;
    });
    return document;
}

} // namespace shapesdocument

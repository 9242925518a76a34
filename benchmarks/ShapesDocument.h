// The shapes document of the benchmarks: 500 A4 pages (or another count),
// each with 50 rectangles in shape representations, made through the
// model's own calls in one undo step.
#pragma once

#include "DocumentTestSupport.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLFillStyle/KPLFillStyle.h"
#include "DocumentModel/KPLLineStyle/KPLLineStyle.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerRepresentation.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"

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
        const auto manager =
            std::dynamic_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager());
        for (const auto &representation : manager->pageContainerRepresentations()) {
            const auto spread = representation->pageContainer();
            const auto layer =
                spread->containerLayerRepresentationForLayerIndex(0)->pageContainerLayer();
            for (const auto &page : spread->pageRepresentations())
                fillPage(*page, *layer, model, styles, shared);
        }
        return true;
    });
    return document;
}

} // namespace shapesdocument

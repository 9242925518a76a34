// The headline document of the benchmarks: the text of HeadlineText.h
// (1,500,550 characters) set justified at 14/16.8 points in English through
// a chain of 500 linked two-column text frames, one on each A4 page (the
// columns 250 x 770 points), or four times the text through 2,000 frames.
#pragma once

#include "HeadlineText.h"
#include "TextBenchmarkSupport.h"

#include "DocumentTestSupport.h"

#include "TextSystem/KPLTextFrameTypeHandler/KPLTextFrameTypeHandler.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

#include "Text/ParagraphStyle.h"
#include "Text/TextAttributes.h"

namespace headlinedocument {

using namespace platform;

inline constexpr int FrameCount = 500;
inline constexpr int ColumnsPerFrame = 2;
inline const platform::Size ColumnSize(250, 770);

inline const QString &chainText()
{
    static const QString text = headline::text();
    return text;
}

// The text four times over, for the chain of 2,000 frames.
inline const QString &longChainText()
{
    static const QString text = chainText().repeated(4);
    return text;
}

inline platform::Font chainFont()
{
    return textbenchmarks::bodyFont();
}

// A document of one linked two-column text frame per page holding the text.
struct ChainDocument
{
    VRNDocumentPtr document;
    std::shared_ptr<KPLContentPipe> pipe;
    std::shared_ptr<VRNTextStorage> storage;
};

inline coretests::TestDomainScope &chainDomain()
{
    static coretests::TestDomainScope scope;
    return scope;
}

// Puts one linked two-column text frame on each page of the document's
// model and the text (four times over at scale 4) into their pipe.
inline void addChainToDocument(ChainDocument &chain, int scale)
{
    const KPLDocPtr model = chain.document->model();
    const auto layout = std::static_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager());
    KPLTextFrameTypeHandler &handler = *KPLTextFrameTypeHandler::sharedHandler();
    const double gutter = 12;
    const Size frameSize(ColumnsPerFrame * ColumnSize.width + (ColumnsPerFrame - 1) * gutter,
                         ColumnSize.height);
    QList<std::shared_ptr<KPLContentRepresentation>> following;
    for (const auto &spreadRepresentation : layout->pageContainerRepresentations()) {
        const auto spread = spreadRepresentation->pageContainer();
        const auto layer =
            spread->containerLayerRepresentationForLayerIndex(0)->pageContainerLayer();
        for (const auto &page : spread->pageRepresentations()) {
            const Rect pageBounds = page->transformedBounds();
            auto prefix = VRNTransformPrefix::prefix();
            prefix->translateRelativeBy({pageBounds.midX(), pageBounds.midY()});
            auto frame = KPLFrameRepresentation::unstyledFrameRepresentationOfShape(
                KPLVectorShape::shapeWithBezierPath(
                    BezierPath::withRect({-frameSize.width / 2, -frameSize.height / 2,
                                          frameSize.width, frameSize.height})),
                prefix, model);
            auto content =
                KPLContent::contentOfContentType(model->contentTypeForKey(KPLTextContentType));
            auto table =
                KPLContentRepresentation::contentRepresentationOfContent(content, frame.get());
            frame->setContentRepresentation(table);
            handler.setTextColumnNumber(*table, ColumnsPerFrame);
            layer->addSubRepresentation(frame);
            if (!chain.pipe)
                chain.pipe = table->contentPipe();
            else
                following.append(table);
        }
    }
    // The frames join the first one's pipe as one change.
    chain.pipe->insertContentRepresentations(following,
                                             chain.pipe->countOfPipedContentRepresentations());
    ParagraphStyle style;
    style.alignment = TextAlignment::Justified;
    style.minimumLineHeight = 16.8;
    style.maximumLineHeight = 16.8;
    chain.storage = handler.textStorageOfContent(chain.pipe->content().get());
    chain.storage->replaceCharactersInRange(
        Range(0, chain.storage->length()),
        AttributedString(
            scale == 4 ? longChainText() : chainText(),
            AttributeDictionary{{FontAttributeName, QVariant::fromValue(chainFont())},
                                {ParagraphStyleAttributeName, QVariant::fromValue(style)},
                                {LanguageAttributeName, QStringLiteral("en_US")}}));
}

inline ChainDocument makeChainDocument(int scale)
{
    ChainDocument chain;
    chain.document =
        chainDomain().makeDocument(coretests::defaultDocumentSettings(scale * FrameCount));
    addChainToDocument(chain, scale);
    return chain;
}

} // namespace headlinedocument

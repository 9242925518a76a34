// The busy spread of the document view's benchmarks: a spread of two A4
// pages holding 500 framed rectangles (a grid of 25 x 20 over the spread)
// and, over them, 50 text frames (a grid of 10 x 5) each with a paragraph of
// its own text. A host without a window shows it as the application's
// layout view would: stacked sheets imposed through the print imposing
// controller, a visible area of 1600 x 1200 at 100 %.
#pragma once

#include "DocViewTestHost.h"
#include "DocumentTestSupport.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocController/KPLDocController.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLSheetView.h"
#include "DocumentModel/KPLDocView/VRNKPLDocViewProtocol.h"
#include "DocumentModel/KPLDocView/VRNPrintImposingController.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerRepresentation.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "TextSystem/KPLTextFrameTypeHandler/KPLTextFrameTypeHandler.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include "Graphics/CairoContext.h"
#include "Graphics/Color.h"
#include "Graphics/GraphicsContext.h"
#include "Text/Font.h"
#include "Text/TextAttributes.h"

#include <QImage>

namespace busyspread {

inline constexpr int Rectangles = 500;
inline constexpr int TextFrames = 50;
inline constexpr double WindowWidth = 1600;
inline constexpr double WindowHeight = 1200;

inline coretests::TestDomainScope &domainScope()
{
    static coretests::TestDomainScope scope;
    return scope;
}

// The document-view tests' host, outside any window: it sees a fixed
// visible rectangle and collects what the view asks to redisplay (host
// coordinates), as a window would before its next paint.
class Host : public coretests::DocViewTestHost<>
{
public:
    platform::Rect visible{0, 0, WindowWidth, WindowHeight};
    platform::Rect dirty;    // the union of the rectangles asked for
    bool wholeDirty = false; // the whole view was asked for

    std::optional<platform::Rect> visibleRect() const override { return visible; }
    void setNeedsDisplay() override { wholeDirty = true; }
    void setNeedsDisplayInRect(const platform::Rect &rect) override
    {
        dirty = dirty.isEmpty() ? rect : dirty.united(rect);
    }
    void clearDirt()
    {
        dirty = {};
        wholeDirty = false;
    }
};

// The document's view, imposed, its visible area the window's rectangle
// centred on the sheet of the index.
inline std::shared_ptr<Host> showDocument(const VRNDocumentPtr &document, bool spreads = false,
                                          qsizetype sheetIndex = 0)
{
    auto host = platform::create<Host>();
    host->imposesSpreads = spreads;
    host->model = document->documentViewModel();
    host->imposing = platform::create<VRNPrintImposingController>();
    host->docView = KPLDocView::createForSystemView(host, host->model.lock());
    if (!host->docView->impose())
        return nullptr;
    const QList<KPLSheetViewPtr> sheets = host->docView->sheetViews();
    if (sheetIndex >= sheets.size())
        return nullptr;
    const platform::Rect sheet = sheets.at(sheetIndex)->transformedBounds();
    host->visible = {sheet.midX() - WindowWidth / 2, sheet.midY() - WindowHeight / 2, WindowWidth,
                     WindowHeight};
    host->docView->documentVisibleRectChanged(host->visible);
    return host;
}

// The visible area in host coordinates (y down): the window's pixels from
// its top left corner.
inline platform::Rect visibleAreaInHost(const Host &host)
{
    return host.docView->convertRectToHost(host.visible);
}

// Draws the part (host coordinates) of the visible area as the window would
// into the image, which is the window's size; the rest of the image stays.
inline void drawPartOfVisibleArea(Host &host, QImage &image, const platform::Rect &part)
{
    platform::CairoContext context(image, 1.0, true, true);
    platform::GraphicsContextScope scope(context);
    const platform::Rect area = visibleAreaInHost(host);
    context.translateCTM(-area.minX(), -area.minY());
    context.clipToRect(part);
    context.setFillColor(platform::Color::calibratedGray(0.75));
    context.fillRect(part);
    host.docView->drawInHostRect(part, KPLDrawingShowsGuides);
}

// Draws the whole visible area.
inline void drawVisibleArea(Host &host, QImage &image)
{
    drawPartOfVisibleArea(host, image, visibleAreaInHost(host));
}

inline QImage windowImage()
{
    return QImage(int(WindowWidth), int(WindowHeight), QImage::Format_ARGB32_Premultiplied);
}

// The spread of the document made by makeBusySpread.
struct BusySpread
{
    VRNDocumentPtr document;
    KPLPageContainerPtr spread;
    platform::Rect bounds; // the spread's pages, in the spread's coordinates
    qsizetype index = 0;   // among the document's spreads
};

// A frame of the document's default graphics or text frame style.
inline KPLFrameRepresentationPtr rectangleFrame(const platform::Rect &rect, const KPLDocPtr &model,
                                                bool text = false)
{
    auto prefix = VRNTransformPrefix::prefix();
    prefix->translateRelativeBy(rect.center());
    const auto make = text ? &KPLFrameRepresentation::textFrameRepresentationOfShape
                           : &KPLFrameRepresentation::graphicsFrameRepresentationOfShape;
    return make(KPLVectorShape::shapeWithBezierPath(platform::BezierPath::withRect(
                    {-rect.width() / 2, -rect.height() / 2, rect.width(), rect.height()})),
                prefix, model);
}

// A document of pageCount pages set as double pages; its first spread of
// two pages gets the rectangles and text frames. Null when the document or
// such a spread cannot be made.
inline BusySpread makeBusySpread(quint64 pageCount = 3)
{
    BusySpread result;
    QVariantMap settings = coretests::defaultDocumentSettings(pageCount);
    settings.insert(KPLDefaultDocDoublePages, true);
    result.document = domainScope().makeDocument(settings);
    if (!result.document)
        return {};
    const KPLDocPtr model = result.document->model();
    const auto layout = std::static_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager());
    const auto spreads = layout->pageContainerRepresentations();
    for (qsizetype i = 0; i < spreads.size(); ++i) {
        const auto spread = spreads.at(i)->pageContainer();
        if (spread->pageRepresentations().size() != 2)
            continue;
        result.spread = spread;
        result.index = i;
        platform::Rect bounds;
        for (const auto &page : spread->pageRepresentations())
            bounds = bounds.isEmpty() ? page->transformedBounds()
                                      : bounds.united(page->transformedBounds());
        result.bounds = bounds;
        break;
    }
    if (!result.spread)
        return {};
    const auto layer =
        result.spread->containerLayerRepresentationForLayerIndex(0)->pageContainerLayer();
    const platform::Rect &b = result.bounds;
    const double cellWidth = b.width() / 25, cellHeight = b.height() / 20;
    for (int i = 0; i < Rectangles; ++i) {
        const platform::Rect cell{b.minX() + (i % 25) * cellWidth, b.minY() + (i / 25) * cellHeight,
                                  cellWidth, cellHeight};
        layer->addSubRepresentation(
            rectangleFrame(cell.insetBy(cellWidth * 0.1, cellHeight * 0.1), model));
    }
    const auto font = platform::Font::withPostScriptName(QStringLiteral("NimbusSans-Regular"), 9);
    const platform::AttributeDictionary attributes{
        {platform::FontAttributeName, QVariant::fromValue(font ? *font : platform::Font())}};
    const QString text = QStringLiteral(
        "The quick brown fox jumps over the lazy dog; pack my box with five dozen liquor jugs. "
        "Sphinx of black quartz, judge my vow.");
    const double textWidth = b.width() / 10, textHeight = b.height() / 5;
    for (int i = 0; i < TextFrames; ++i) {
        const platform::Rect cell{b.minX() + (i % 10) * textWidth, b.minY() + (i / 10) * textHeight,
                                  textWidth, textHeight};
        auto frame = rectangleFrame(
            {cell.minX() + 6, cell.minY() + textHeight / 4, textWidth - 12, textHeight / 2}, model,
            true);
        auto content =
            KPLContent::contentOfContentType(model->contentTypeForKey(KPLTextContentType));
        frame->setContentRepresentation(
            KPLContentRepresentation::contentRepresentationOfContent(content, frame.get()));
        layer->addSubRepresentation(frame);
        const auto storage =
            KPLTextFrameTypeHandler::sharedHandler()->textStorageOfContent(content.get());
        if (storage)
            storage->replaceCharactersInRange(platform::Range(0, storage->length()),
                                              platform::AttributedString(text, attributes));
    }
    return result;
}

} // namespace busyspread

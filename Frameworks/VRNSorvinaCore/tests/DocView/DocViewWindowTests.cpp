#include "DocViewTestHost.h"
#include "DocumentTestSupport.h"

#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDoc/PrintInfoDocExtensions.h"
#include "DocumentModel/KPLDoc/VRNPrintInfo.h"
#include "DocumentModel/KPLDocController/KPLDocController.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLDocViewPosDescriptor.h"
#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLDocView/KPLSheetView.h"
#include "DocumentModel/KPLDocView/VRNKPLDocViewProtocol.h"
#include "DocumentModel/KPLDocView/VRNPrintImposingController.h"
#include "DocumentModel/KPLFrameController/KPLFrameView.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"

#include "AppKit/EditModes/VRNEditMode/VRNEditMode.h"
#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/Grabpoints/VRNGrabpoint/VRNGrabpoint.h"

#include "Foundation/UndoManager.h"
#include "Graphics/GraphicsContext.h"
#include "Interface/ScrollView.h"
#include "Interface/Window.h"
#include "Runtime/Exception.h"

#include "TestSupport.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QWidget>

#include <gtest/gtest.h>

using namespace coretests;

namespace {

// The platform view that shows a document view in a test window (the
// shared test host).
class SheetHost : public DocViewTestHost<>
{
    PLATFORM_OBJECT(SheetHost, DocViewTestHost<>)
public:
    using DocViewTestHost::DocViewTestHost;
};

PLATFORM_DEFINE_CLASS(SheetHost, [](platform::Class &) {})

// A view with a value to search the hit views by.
class TaggedHitView : public KPXAbstractView
{
    PLATFORM_OBJECT(TaggedHitView, KPXAbstractView)
public:
    qint64 tag() const { return m_tag; }
    void setTag(qint64 tag) { m_tag = tag; }

private:
    qint64 m_tag = 0;
};

PLATFORM_DEFINE_CLASS(TaggedHitView, [](platform::Class &c) {
    c.addProperty(QStringLiteral("tag"), &TaggedHitView::tag);
})

struct ShownDocument
{
    ~ShownDocument()
    {
        if (host && host->docView)
            host->docView->setDocumentViewModel(nullptr);
    }
    TestDomainScope domains;
    VRNDocumentPtr document;
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<SheetHost> host;
    KPLFrameRepresentationPtr frame;
};

// A document of three pages with every print mark and a bleed of 9 points,
// shown stacked in a window of 1260 x 1000.
std::unique_ptr<ShownDocument> showDocument()
{
    auto shown = std::make_unique<ShownDocument>();
    shown->document = shown->domains.makeDocument(defaultDocumentSettings(3));
    if (!shown->document)
        return nullptr;
    const std::shared_ptr<KPLDoc> model = shown->document->model();
    platform::PrintInfo printInfo = model->printInfo();
    KPLDocExtensions::setPrintMarksVisible(printInfo, true);
    KPLDocExtensions::setPrintMarksMask(printInfo, 63);
    for (auto setter :
         {KPLDocExtensions::setPrintBleedTopOffset, KPLDocExtensions::setPrintBleedBottomOffset,
          KPLDocExtensions::setPrintBleedLeftOffset, KPLDocExtensions::setPrintBleedRightOffset})
        setter(printInfo, 9);
    model->setPrintInfo(printInfo);
    // A frame of 200 x 150 points, 100 points into the first page.
    const auto layout = std::static_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager());
    const KPLPageRepresentationPtr firstPage = layout->pageRepresentations().first();
    const platform::Rect paper = firstPage->transformedBounds();
    auto prefix = VRNTransformPrefix::prefix();
    prefix->translateRelativeBy({paper.minX() + 200, paper.minY() + 175});
    shown->frame = KPLFrameRepresentation::unstyledFrameRepresentationOfShape(
        KPLVectorShape::shapeWithBezierPath(platform::BezierPath::withRect({-100, -75, 200, 150})),
        prefix, model);
    layout->pageContainerRepresentations()
        .first()
        ->pageContainer()
        ->containerLayerRepresentationForLayerIndex(0)
        ->addSubRepresentation(shown->frame);

    shown->window =
        platform::create<platform::Window>(platform::Rect(40, 40, 1260, 1000), 1u | 2u | 8u);
    auto scroller = platform::create<platform::ScrollView>(platform::Rect(0, 0, 1260, 1000));
    shown->window->contentView()->addSubview(scroller);
    auto host = platform::create<SheetHost>(platform::Rect(0, 0, 1260, 1000));
    host->scroller = scroller;
    host->model = shown->document->documentViewModel();
    host->imposing = platform::create<VRNPrintImposingController>();
    scroller->setDocumentView(host);
    host->docView = KPLDocView::createForSystemView(host, host->model.lock());
    shown->host = host;
    if (!host->docView->impose())
        return nullptr;
    shown->window->makeKeyAndOrderFront(nullptr);
    testsupport::spinEventLoop(50);
    host->docView->documentVisibleRectChanged(
        host->docView->inverseTransformRect(*host->visibleRect()));
    return shown;
}

} // namespace

TEST(DocumentView, ShowsStackedSheetsAndTracksThem)
{
    const std::unique_ptr<ShownDocument> shown = showDocument();
    ASSERT_NE(shown, nullptr);
    const KPLDocViewPtr view = shown->host->docView;
    const QList<KPLSheetViewPtr> sheets = view->sheetViews();
    ASSERT_EQ(sheets.size(), 3);
    // A4 pages, stacked top to bottom with the default borders, the x
    // origin in the middle.
    for (const KPLSheetViewPtr &sheet : sheets)
        EXPECT_EQ(sheet->pathBounds().size, platform::Size(595, 842));
    // The first screen showed the first sheet alone: the others have not
    // made their content yet; hitting one makes it.
    EXPECT_FALSE(sheets[0]->hasPendingContent());
    EXPECT_TRUE(sheets[2]->hasPendingContent());
    const platform::Rect third = sheets[2]->transformedBounds();
    EXPECT_NE(
        view->createPosDescriptorForPoint({third.midX(), third.midY()}, KPLSearchFlagsSelection)
            ->pageContainerViewWithRelPos(),
        nullptr);
    EXPECT_FALSE(sheets[2]->hasPendingContent());
    const platform::Rect first = sheets[0]->transformedBounds();
    const platform::Rect second = sheets[1]->transformedBounds();
    EXPECT_DOUBLE_EQ(first.minY(), 421);
    // 4 % of the height between pages, but the mark area (34 below) wins.
    EXPECT_NEAR(second.minY() - first.maxY(), 34 + 33.68, 1e-9);
    EXPECT_DOUBLE_EQ(first.midX(), 0);
    EXPECT_EQ(view->pathBounds().origin, platform::Point(-595, 0));
    EXPECT_EQ(view->pathBounds().width(), 2 * 595);
    EXPECT_NEAR(view->pathBounds().height(), 421 + 3 * 842 + 2 * (34 + 33.68) + 421, 1e-9);
    EXPECT_EQ(sheets[0]->printMarksInfo()->pageMarkArea(), platform::Rect(24, 24, 24, 34));

    // Current sheet: the first after imposing; a change deselects and tells
    // the host once; the same index changes nothing; a bad index raises.
    EXPECT_EQ(view->currentSheetIndex(), 0u);
    ASSERT_NE(view->selectionDescriptor(), nullptr);
    const int before = shown->host->sheetChanges;
    view->setCurrentSheetIndex(0);
    EXPECT_EQ(shown->host->sheetChanges, before);
    view->setCurrentSheetIndex(2);
    EXPECT_EQ(shown->host->sheetChanges, before + 1);
    EXPECT_EQ(view->currentSheet(), sheets[2]);
    EXPECT_EQ(view->subviewsInFocus(), QList<KPXAbstractViewPtr>{sheets[2]});
    EXPECT_THROW(view->setCurrentSheetIndex(3), platform::Exception);
    view->setCurrentSheetIndex(KPLDocView::NotFound);
    EXPECT_EQ(view->currentSheet(), nullptr);
    view->setCurrentSheetIndex(0);

    // Visible sheets follow the visible rectangle.
    view->documentVisibleRectChanged({-300, 0, 600, 900});
    EXPECT_EQ(view->visibleSheetViews(), QList<KPLSheetViewPtr>{sheets[0]});
    view->documentVisibleRectChanged(second.insetBy(10, 10));
    EXPECT_EQ(view->visibleSheetViews(), QList<KPLSheetViewPtr>{sheets[1]});
    EXPECT_EQ(view->visibleSheetViewAtPoint({second.midX(), second.midY()}), sheets[1]);
    EXPECT_EQ(view->visibleSheetViewAtPoint({first.midX(), first.midY()}), nullptr);

    // A setting that moves the rulers' origin reaches the host.
    const std::shared_ptr<KPLDocController> model = shown->host->model.lock();
    const int rulerChanges = shown->host->rulerChanges;
    EXPECT_TRUE(TestDomainScope::step(shown->document, [&model](platform::Error *) {
        model->setBoolSetting(KPLDisplayHelplinesAttributeName,
                              !model->boolSetting(KPLDisplayHelplinesAttributeName));
        return true;
    }));
    EXPECT_GT(shown->host->rulerChanges, rulerChanges);

    // Looked at: the first sheet with paper, red bleed line and marks.
    view->documentVisibleRectChanged({-595, 0, 1190, 1000});
    testsupport::spinEventLoop(100);
    const QImage shot = shown->window->widget()->grab().toImage();
    ASSERT_TRUE(shot.save(testsupport::screenshotPath(QStringLiteral("docview-sheets.png"))));
    // Paper white in the middle of the first page, the veil's light grey
    // outside it, marks (registration black) beside its top-left corner.
    const platform::Rect page = view->convertRectToHost(first);
    const auto pixel = [&shot, &shown](double x, double y) {
        const double scale = shot.width() / shown->window->contentView()->frame().width();
        return shot.pixelColor(int(x * scale), int(y * scale));
    };
    // The work area around the page is paper too (the veil over it is white).
    EXPECT_EQ(pixel(page.midX(), page.minY() + 300), QColor(Qt::white));
    EXPECT_EQ(pixel(page.minX() - 100, page.minY() + 300), QColor(Qt::white));
    // The cut mark along the top edge, left of the page, in registration
    // colour; the red bleed line 9 points outside the page.
    int marked = 0;
    for (int dx = -18; dx < -4; ++dx)
        if (pixel(page.minX() + dx, page.minY()).lightness() < 235)
            ++marked;
    EXPECT_GT(marked, 5);
    const QColor bleed = pixel(page.minX() - 9, page.midY());
    EXPECT_GT(bleed.red(), bleed.blue() + 60);

    // Zoomed out, the three sheets stand one above the other.
    shown->host->zoom = 0.3;
    shown->host->documentSizeChanged(view->pathBounds().size);
    view->documentVisibleRectChanged(view->pathBounds());
    EXPECT_EQ(view->visibleSheetViews().size(), 3);
    testsupport::spinEventLoop(100);
    ASSERT_TRUE(shown->window->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("docview-stacked-sheets.png"))));
}

TEST(DocumentView, PDFPagesGrowByTheMarkAreaWithMarksOnEveryPlate)
{
    const std::unique_ptr<ShownDocument> shown = showDocument();
    ASSERT_NE(shown, nullptr);
    const QString path = testsupport::temporaryFolder() + QStringLiteral("/sheets.pdf");
    platform::Error error;
    ASSERT_TRUE(VRNPrintInfo::writePDFOfDocumentView(
        shown->host->docView, shown->document->model()->printInfo(), path, &error))
        << error.localizedDescription().toStdString();
    QString report;
    EXPECT_TRUE(testsupport::qpdfCheck(path, &report)) << report.toStdString();
    // The page's trim box is the sheet, its bleed box the sheet grown by the
    // bleeds of 9 points (page space: y upwards from the lower left).
    QString qdf;
    ASSERT_EQ(testsupport::runProgram(QStringLiteral("qpdf"),
                                      {QStringLiteral("--qdf"),
                                       QStringLiteral("--object-streams=disable"), path,
                                       QStringLiteral("-")},
                                      &qdf),
              0);
    const auto box = [&qdf](const QString &name) {
        const QRegularExpression pattern(QStringLiteral("/%1\\s*\\[([-0-9.\\s]+?)\\]").arg(name));
        return pattern.match(qdf).captured(1).simplified();
    };
    EXPECT_EQ(box(QStringLiteral("TrimBox")), QStringLiteral("24 34 619 876"));
    EXPECT_EQ(box(QStringLiteral("BleedBox")), QStringLiteral("15 25 628 885"));
    // 595 + 24 + 24 by 842 + 24 + 34, three pages.
    const QImage page =
        testsupport::renderPDFWithPoppler(path, {QStringLiteral("-f"), QStringLiteral("3"),
                                                 QStringLiteral("-l"), QStringLiteral("3")});
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(page.size(), QSize(643, 900));
    // Each sheet's info line names the document and its page of three.
    const QString name = shown->document->displayName();
    for (int number = 1; number <= 3; ++number) {
        QString text;
        ASSERT_EQ(testsupport::runProgram(QStringLiteral("pdftotext"),
                                          {QStringLiteral("-f"), QString::number(number),
                                           QStringLiteral("-l"), QString::number(number), path,
                                           QStringLiteral("-")},
                                          &text),
                  0);
        EXPECT_TRUE(text.contains(QStringLiteral("%1-%2/3").arg(name).arg(number)))
            << text.toStdString();
    }
    // Outside a running job, and for a job sent to a printer, the paper is
    // the one chosen.
    VRNPrintInfo spooled(shown->document->model()->printInfo());
    spooled.setDocumentView(shown->host->docView);
    EXPECT_EQ(spooled.paperSize(), shown->document->model()->printInfo().paperSize());

    // The marks are in the "All" separation: Ghostscript's separations show
    // them on each process plate.
    const QString folder = testsupport::temporaryFolder();
    ASSERT_EQ(
        testsupport::runProgram(
            QStringLiteral("gs"),
            {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
             QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=tiffsep"), QStringLiteral("-r72"),
             QStringLiteral("-dFirstPage=1"), QStringLiteral("-dLastPage=1"),
             QStringLiteral("-sOutputFile=") + folder + QStringLiteral("/plate.tif"), path}),
        0);
    for (const char *plate : {"Cyan", "Magenta", "Yellow", "Black"}) {
        const QImage separation(folder +
                                QStringLiteral("/plate(%1).tif").arg(QLatin1String(plate)));
        ASSERT_FALSE(separation.isNull()) << plate;
        // The cut mark left of the top-left corner: ink (dark) on the plate.
        int inked = 0;
        for (int x = 0; x < 20; ++x)
            if (qGray(separation.pixel(x, 24)) < 160)
                ++inked;
        EXPECT_GT(inked, 3) << plate;
        // The middle of the page carries no ink.
        EXPECT_GT(qGray(separation.pixel(320, 450)), 250) << plate;
        // The colour bar's first square (above the trim's left corner) is
        // process cyan: ink on the cyan plate alone.
        const bool cyan = qstrcmp(plate, "Cyan") == 0;
        EXPECT_EQ(qGray(separation.pixel(29, 2)) < 128, cyan) << plate;
    }
}

TEST(DocumentView, HitTestingAndSelection)
{
    const std::unique_ptr<ShownDocument> shown = showDocument();
    ASSERT_NE(shown, nullptr);
    const KPLDocViewPtr view = shown->host->docView;
    const KPLSheetViewPtr sheet = view->sheetViews()[0];
    const platform::Rect page = sheet->transformedBounds();
    // Three stacked selectable views with a handle each at one point, below
    // the document's frame (whose own handles would take part).
    const platform::Rect paper = sheet->pathBounds();
    const platform::Point local{paper.minX() + 100, paper.minY() + 400};
    QList<KPXAbstractViewPtr> stacked;
    for (int i = 0; i < 3; ++i) {
        auto item = KPXAbstractView::viewWithBounds<TaggedHitView>(
            {local.x - 50, local.y - 50, 100, 100}, nullptr);
        item->setTag(i % 2);
        item->setSelectableForTesting(true);
        // Selecting remakes a view's handles: the top one is selected first.
        item->setSelected(i == 2);
        auto kind = platform::create<VRNGrabpoint>();
        kind->setIdentifier(200 + i);
        auto handle =
            VRNGrabpointRepresentation::createRepresentationOf(kind, local, {-5, -5, 10, 10});
        handle->setFlags(VRNGrabpointFlag::Selectable);
        handle->setOperationMask(KPLSelectionSize);
        handle->setUser(item);
        item->addForegroundGrabpoint(handle);
        sheet->addSubview(item);
        stacked.append(item);
    }
    const platform::Point point{page.minX() + 100, page.minY() + 400};

    // Per search flags: with descent every view under the point, bottom to
    // top; without, the sheet view alone.
    auto descend = view->createPosDescriptorForPoint(point, KPLSearchFlagsSelection);
    EXPECT_EQ(descend->sheetViewWithRelPos(), sheet);
    const QList<KPXAbstractViewPtr> hits = descend->viewsOfClass(KPXAbstractView::staticClass());
    ASSERT_GE(hits.size(), 5);
    EXPECT_EQ(hits.first(), view);
    EXPECT_EQ(hits.mid(hits.size() - 3), stacked);
    // By a key's value: from the top, and down from a view, wrapping.
    const platform::Class &any = KPXAbstractView::staticClass();
    qint64 index = -1;
    EXPECT_EQ(descend->lastViewOfClass(any, QStringLiteral("tag"), 1, &index), stacked[1]);
    EXPECT_EQ(index, hits.size() - 2);
    EXPECT_EQ(descend->lastViewOfClass(any, QStringLiteral("tag"), 0), stacked[2]);
    EXPECT_EQ(descend->lastViewOfClass(any, QString(), 1), stacked[2]) << "no key: any view";
    EXPECT_EQ(descend->lastViewOfClass(any, QStringLiteral("tag"), 7), nullptr);
    EXPECT_EQ(descend->previousViewOfClass(any, stacked[2].get(), QStringLiteral("tag"), 0),
              stacked[0]);
    EXPECT_EQ(descend->previousViewOfClass(any, stacked[0].get(), QStringLiteral("tag"), 0),
              stacked[2]);
    // The document the point lies in.
    EXPECT_EQ(descend->document(), shown->document->model());
    EXPECT_EQ(descend->baseDocument(), shown->document);
    EXPECT_EQ(descend->undoManager(), shown->document->undoManager());
    auto flat = view->createPosDescriptorForPoint(point, 0);
    EXPECT_EQ(flat->countViews(), 1);
    // A point in the gap between sheets finds no sheet; the work area search
    // flag finds the sheet through its work area.
    const platform::Point gap{page.midX(), page.maxY() + 20};
    EXPECT_EQ(view->createPosDescriptorForPoint(gap, 0x201)->sheetViewWithRelPos(), sheet);

    // Without an active edit mode no handle is usable.
    platform::Point bias;
    KPXAbstractViewPtr owner;
    EXPECT_EQ(descend->grabpointWithBiasOffset(&bias, &owner), nullptr);
    // Handles are usable as the active edit mode says (a plain mode: all).
    const VRNEditModeManagerPtr manager = VRNEditModeManager::sharedEditModeManager();
    manager->inspectDocumentView(shown->host);
    auto mode = platform::create<VRNEditMode>();
    mode->setIdentifier(QStringLiteral("docview.tests"));
    ASSERT_TRUE(manager->pushEditModeToStack(mode, nullptr));
    struct PopMode
    {
        VRNEditModeManagerPtr manager;
        ~PopMode()
        {
            manager->popEditModeFromStack();
            manager->inspectDocumentView(nullptr);
        }
    } pop{manager};
    // From the top view the handles cycle down and wrap around.
    descend->updateForPoint(point, KPLSearchFlagsSelection);
    ASSERT_NE(descend->grabpointWithBiasOffset(&bias, &owner, stacked[2]), nullptr);
    EXPECT_EQ(owner, stacked[2]);
    QList<KPXAbstractViewPtr> order;
    for (int i = 0; i < 3; ++i) {
        descend->previousGrabpointWithBiasOffset(&bias, &owner);
        order.append(owner);
    }
    EXPECT_EQ(order, (QList<KPXAbstractViewPtr>{stacked[1], stacked[0], stacked[2]}));

    // The selection descriptor holds the selected views of the current sheet
    // and their selected handles; a rubber band selects the handles it meets.
    view->selectionDescriptor()->update();
    EXPECT_TRUE(view->selectionDescriptor()->selectedViews().contains(stacked[2]));
    EXPECT_FALSE(view->selectionDescriptor()->selectedViews().contains(stacked[1]));
    EXPECT_TRUE(view->selectionDescriptor()->selectedGrabpoints().isEmpty());
    view->selectGrabpointsByRect({point.x + 4, point.y + 4, 20, 20}, false);
    view->selectionDescriptor()->invalidateGrabpointCache();
    ASSERT_EQ(view->selectionDescriptor()->selectedGrabpoints().size(), 1);
    EXPECT_TRUE(view->selectionDescriptor()->isGrabpointOperationPossible(KPLSelectionSize));
    EXPECT_EQ(view->selectionDescriptor()->centerPointOfSelectedGrabs(8, KPLSelectionSize, false),
              point);
    view->selectGrabpointsByRect({point.x + 6, point.y + 6, 20, 20}, true); // misses it
    EXPECT_TRUE(stacked[2]->allGrabpoints().first()->isSelected());

    // An open selected view is not answered for closed views only, even
    // after a search that found it.
    stacked[2]->setEditState(KPXEditState::Open);
    descend->updateForPoint(point, KPLSearchFlagsSelection);
    EXPECT_EQ(descend->topSelectedViewOfClass(&KPXAbstractView::staticClass(), nullptr, false),
              stacked[2]);
    EXPECT_EQ(descend->topSelectedViewOfClass(&KPXAbstractView::staticClass(), nullptr, true),
              nullptr);
    stacked[2]->setEditState(KPXEditState::Closed);
}

TEST(DocumentView, FramesUnderThePointAndOpenFrames)
{
    const std::unique_ptr<ShownDocument> shown = showDocument();
    ASSERT_NE(shown, nullptr);
    const KPLDocViewPtr view = shown->host->docView;
    const KPLSheetViewPtr sheet = view->sheetViews()[0];
    const platform::Rect page = sheet->transformedBounds();

    // The document's frame: found under its middle, no master frame, no
    // content; its outline is the stroke to edit, its inside is not.
    auto descriptor = view->createPosDescriptorForPoint({page.minX() + 200, page.minY() + 175},
                                                        KPLSearchFlagsSelection);
    const KPXAbstractViewPtr frame = descriptor->topmostFrameViewOfType(nullptr);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->controller()->controlledObject(), shown->frame);
    EXPECT_EQ(descriptor->frameViewsOfType(nullptr), QList<KPXAbstractViewPtr>{frame});
    EXPECT_EQ(descriptor->frameViewWithPreferredType(nullptr), frame);
    EXPECT_EQ(descriptor->shapeRepresentationViewToUseForPathEditing(), nullptr);
    descriptor->updateForPoint({page.minX() + 101, page.minY() + 175}, KPLSearchFlagsSelection);
    EXPECT_EQ(descriptor->shapeRepresentationViewToUseForPathEditing(), frame);
    EXPECT_NE(descriptor->selectedPageContainerLayerViewWithRelPos(), nullptr);

    // An open frame (a group) with a selected frame inside: the inner frame
    // is a selected frame view, the open one is not.
    const KPXAbstractViewPtr outer = frame;
    auto innerFrame = KPLFrameRepresentation::unstyledFrameRepresentationOfShape(
        KPLVectorShape::shapeWithBezierPath(platform::BezierPath::withRect({-20, -20, 40, 40})),
        VRNTransformPrefix::prefix(), shown->document->model());
    const KPXAbstractViewPtr inner = innerFrame->createViewTreeForDocumentView(view);
    ASSERT_NE(inner, nullptr);
    outer->addSubview(inner);
    outer->setSelected(true);
    inner->setSelected(true);
    outer->setEditState(KPXEditState::Open);
    view->setCurrentSheetIndex(0);
    view->selectionDescriptor()->update();
    const QList<KPXAbstractViewPtr> frames = view->selectionDescriptor()->selectedFrameViews();
    EXPECT_TRUE(frames.contains(inner));
    EXPECT_FALSE(frames.contains(outer));
    EXPECT_TRUE(view->selectionDescriptor()->inspectableViews().contains(inner));
    // Closed again, the group is the selection and its inside is not listed.
    outer->setEditState(KPXEditState::Closed);
    view->selectionDescriptor()->update();
    EXPECT_TRUE(view->selectionDescriptor()->selectedFrameViews().contains(outer));
    EXPECT_FALSE(view->selectionDescriptor()->selectedFrameViews().contains(inner));
    // Frames without content: found as such, and no mask to edit.
    const auto selection = view->selectionDescriptor();
    EXPECT_TRUE(selection->selectedViewsWithRepresentedContentOfType(nullptr).contains(outer));
    const auto textType = shown->document->model()->contentTypeForKey(KPLTextContentType);
    ASSERT_TRUE(textType);
    EXPECT_TRUE(selection->selectedViewsWithRepresentedContentOfType(textType.get()).isEmpty());
    EXPECT_TRUE(selection->selectedFrameViewsThatAllowMaskEditing().isEmpty());
    EXPECT_EQ(selection->document(), shown->document->model());

    // A selected point handle of the frame's outline names its element.
    EXPECT_FALSE(view->selectionDescriptor()->vectorPathElementDescriptor().has_value());
    auto pointHandle =
        VRNGrabpointRepresentation::createRepresentationOf<VRNObjectGrabpointRepresentation>(
            platform::create<VRNGrabpoint>(), {-100, -75}, {-3, -3, 6, 6});
    pointHandle->setObject(shown->frame->shape());
    pointHandle->setIndex(2);
    pointHandle->setUser(outer);
    pointHandle->setFlags(VRNGrabpointFlag::Selectable | VRNGrabpointFlag::Selected);
    pointHandle->setOperationMask(1);
    outer->addForegroundGrabpoint(pointHandle);
    view->selectionDescriptor()->update();
    const std::optional<KPLVectorPathElementSelectionDescriptor> elements =
        view->selectionDescriptor()->vectorPathElementDescriptor();
    ASSERT_TRUE(elements.has_value());
    ASSERT_EQ(elements->vectorPaths().size(), 1);
    EXPECT_EQ(elements->vectorPaths().first(), shown->frame->shape());
    EXPECT_EQ(elements->shapeRepresentations().first(), shown->frame);
    EXPECT_TRUE(elements->elementIndexesOfVectorPath(shown->frame->shape().get()).contains(2));
}

TEST(DocumentView, SnapsToSheetPageAndFrames)
{
    const std::unique_ptr<ShownDocument> shown = showDocument();
    ASSERT_NE(shown, nullptr);
    const KPLDocViewPtr view = shown->host->docView;
    const KPLSheetViewPtr sheet = view->sheetViews()[0];
    const platform::Rect page = sheet->transformedBounds();
    const std::shared_ptr<KPLDocController> model = shown->host->model.lock();
    const auto settings = [&](bool smartGuides) {
        return TestDomainScope::step(shown->document, [&](platform::Error *) {
            model->setBoolSetting(KPLSnapToHelplinesAttributeName, true);
            model->setBoolSetting(KPLSnapToGridAttributeName, false);
            model->setBoolSetting(KPLShowSmartGuidesAttributeName, smartGuides);
            model->setUnsignedSetting(KPLSmartGuidesOptionsAttributeName, 3);
            model->setDoubleSetting(KPLCatchRadiusAttributeName, 5);
            return true;
        });
    };
    ASSERT_TRUE(settings(false));
    EXPECT_EQ(view->snappingFlags(), 0x6Fu);
    EXPECT_DOUBLE_EQ(view->currentCatchPadding(), 5);

    // Within the catch radius of the paper's edge, x snaps onto it; y stays.
    platform::Point point{page.minX() + 3, page.midY() + 0.5};
    EXPECT_EQ(view->snapPoint(point, nullptr, 3) & 1, 1u);
    EXPECT_DOUBLE_EQ(point.x, page.minX());
    // Onto the bleed line 9 points outside the paper.
    point = {page.minX() - 7, page.midY() + 0.5};
    EXPECT_EQ(view->snapPoint(point, nullptr, 1), 1u);
    EXPECT_DOUBLE_EQ(point.x, page.minX() - 9);
    // A snap type of y alone never moves x.
    point = {page.minX() + 3, page.minY() + 2};
    EXPECT_EQ(view->snapPoint(point, nullptr, 2), 2u);
    EXPECT_DOUBLE_EQ(point.x, page.minX() + 3);
    EXPECT_DOUBLE_EQ(point.y, page.minY());
    // Outside every sheet nothing snaps and the point stays.
    point = {page.maxX() + 200, page.midY()};
    EXPECT_EQ(view->snapPoint(point, nullptr, 3), 0u);
    EXPECT_EQ(point, platform::Point(page.maxX() + 200, page.midY()));

    // Smart guides: a rectangle dragged near the frame's left edge (100
    // points into the page) aligns with it and shows a vertical guide.
    ASSERT_TRUE(settings(true));
    EXPECT_EQ(view->snappingFlags(), 0xEFu);
    point = {page.minX() + 102, page.minY() + 600};
    platform::Rect dragged{point.x, point.y, 40, 40};
    EXPECT_EQ(view->snapPoint(point, &dragged, 1), 1u);
    EXPECT_DOUBLE_EQ(point.x, page.minX() + 100);
    ASSERT_EQ(sheet->smartGuides().size(), 1);
    const platform::Rect guide = sheet->smartGuides().first().bounds();
    EXPECT_DOUBLE_EQ(guide.minX(), sheet->pathBounds().minX() + 100);
    EXPECT_EQ(guide.width(), 0);
    view->removeSmartGuides();
    EXPECT_TRUE(sheet->smartGuides().isEmpty());

    // A dragged handle of the frame never snaps to that frame.
    auto descriptor = view->createPosDescriptorForPoint({page.minX() + 200, page.minY() + 175},
                                                        KPLSearchFlagsSelection);
    const KPXAbstractViewPtr frame = descriptor->topmostFrameViewOfType(nullptr);
    ASSERT_NE(frame, nullptr);
    auto handle = VRNGrabpointRepresentation::createRepresentationOf(
        platform::create<VRNGrabpoint>(), {0, 0}, {-3, -3, 6, 6});
    handle->setUser(frame);
    auto *service = dynamic_cast<VRNSnapToService *>(frame.get());
    ASSERT_NE(service, nullptr);
    EXPECT_TRUE(sheet->shouldSnapUsingSnapToService(*service));
    const auto snapBesideFrame = [&]() {
        sheet->setSnappingFlags(0x80);
        sheet->setEdgeSmartGuidesEnabled(true);
        platform::Point inSheet =
            sheet->inverseTransformPoint({page.minX() + 102, page.minY() + 600});
        platform::Rect rectInSheet{inSheet.x, inSheet.y, 40, 40};
        return sheet->performSnapWithPoint(inSheet, &rectInSheet, 1);
    };
    EXPECT_EQ(snapBesideFrame(), 1u);
    sheet->setItemsToSnap({handle});
    EXPECT_FALSE(sheet->shouldSnapUsingSnapToService(*service));
    EXPECT_EQ(snapBesideFrame(), 0u);

    // The frame dragged as a whole: its left edge, 3 points from the paper's
    // edge, snaps onto it and the frame moves by that.
    sheet->setSnappingFlags(0x6F);
    sheet->setEdgeSmartGuidesEnabled(false);
    auto whole = VRNGrabpointRepresentation::createRepresentationOf(
        platform::create<VRNGrabpoint>(), {0, 0}, {-100, -75, 200, 150});
    whole->setUser(frame);
    whole->setFlags(VRNGrabpointFlag::Area);
    const platform::Point centre = frame->convertPointToView({0, 0}, sheet.get());
    EXPECT_EQ(centre,
              platform::Point(sheet->pathBounds().minX() + 200, sheet->pathBounds().minY() + 175));
    platform::Point dragTo{centre.x - 97, centre.y + 0.5};
    EXPECT_EQ(sheet->performSnapOfGrabpointRepresentation(whole, dragTo, 1), 1u);
    EXPECT_DOUBLE_EQ(dragTo.x, centre.x - 100);
    EXPECT_DOUBLE_EQ(dragTo.y, centre.y + 0.5);
    sheet->setItemsToSnap({});
}

// "Paste Decoration" in the path decoration stroke's editor, in the real
// outline pane of the frame inspector beside a layout window whose tools
// are registered as at launch: a frame copied with the Edit menu's key
// becomes the decoration of the selected frame's stroke in one undo step,
// and the page exported to a PDF draws it along the outline.

#include "SelectToolFixture.h"

#include "Inspectors/DDVOutlineInspectorPane/DDVOutlineInspectorPane.h"
#include "Views/Export/VRNViewExporter.h"
#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"
#include "Views/VRNStyleProviders/VRNDefaultStrokeStyleInspectorViewController.h"

#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLLineStrokeStyle/KPLLineStrokeStyle.h"
#include "DocumentModel/KPLLineStyle/KPLLineStyle.h"
#include "DocumentModel/Rasterisation/KPLRasterizerGroup.h"
#include "DocumentModel/Rasterisation/Rasterizers/KPLPathDecoratorRasterizer.h"
#include "KPLStrokeStyleServer/KPLStrokeStyleServer.h"

#include "AppKit/Inspectors/VRNInspectorRegistry.h"
#include "AppKit/QORProcessingWindow/QORProgress.h"

#include "Foundation/UndoManager.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/Menu.h"
#include "Interface/Pasteboard.h"
#include "Interface/PopUpButton.h"
#include "Interface/Window.h"
#include "Runtime/Error.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

using namespace platform;
using namespace selecttooltests;

namespace {

// The Edit menu's Copy, so that the key press goes through its key
// equivalent as in the program.
std::shared_ptr<Menu> installDecorationCopyMenu()
{
    // The result is a two-level menu bar: the "Edit" item has an empty action and only carries the
    // submenu, while the Copy item inside holds the key "c" and the copy: action.
    auto main = create<Menu>(QStringLiteral("Main"));
    auto edit = create<Menu>(QStringLiteral("Edit"));
    edit->addItemWithTitle(QStringLiteral("Copy"), QStringLiteral("copy:"), QStringLiteral("c"));
    auto item = create<MenuItem>(QStringLiteral("Edit"), QString());
    item->setSubmenu(edit);
    main->addItem(item);
    Application::sharedApplication()->setMainMenu(main);
    return edit;
}

// Follows the chain from frame to line style, stroke style, rasterizer group and last rasterizer.
// The result is null when the representation is no frame, the stroke is of another kind or there
// is no group, so a null tells the test that the path decoration stroke is not in use. The frame's
// lineStyle() is not checked and has to be non-null.
std::shared_ptr<KPLPathDecoratorRasterizer> decoratorOf(const KPLRepresentationPtr &representation)
{
    const auto frame = std::dynamic_pointer_cast<KPLFrameRepresentation>(representation);
    const auto style =
        frame ? std::dynamic_pointer_cast<KPLLineStrokeStyle>(frame->lineStyle()->lineStrokeStyle())
              : nullptr;
    const auto group = style ? style->rasterizerGroup() : nullptr;
    // Only the last rasterizer of the group counts; a decorator at an earlier place would give
    // null here.
    return group ? std::dynamic_pointer_cast<KPLPathDecoratorRasterizer>(group->lastRasterizer())
                 : nullptr;
}

// Pixels darker than the paper inside the rectangle of the page.
int decorationInkIn(const QImage &page, const QRect &rect)
{
    // The loops are clamped to the page, so the rectangle may hang over its edges. QRect's right()
    // and bottom() name the last pixel inside, hence the <= comparisons. The limit of 200 on a
    // grey scale of 0 to 255 also takes in partly covered edge pixels.
    int ink = 0;
    for (int y = std::max(0, rect.top()); y <= std::min(page.height() - 1, rect.bottom()); ++y)
        for (int x = std::max(0, rect.left()); x <= std::min(page.width() - 1, rect.right()); ++x)
            if (qGray(page.pixel(x, y)) < 200)
                ++ink;
    return ink;
}

// The first and last ink row (across: false) or column (across: true)
// inside the rectangle of the page; {1, 0} without ink.
std::pair<int, int> decorationInkSpan(const QImage &page, const QRect &rect, bool across)
{
    // first > last stands for "nothing found yet", which is also what the caller gets when there
    // is no ink.
    int first = 1, last = 0;
    for (int y = std::max(0, rect.top()); y <= std::min(page.height() - 1, rect.bottom()); ++y)
        for (int x = std::max(0, rect.left()); x <= std::min(page.width() - 1, rect.right()); ++x)
            if (qGray(page.pixel(x, y)) < 200) {
                const int at = across ? x : y;
                // The first inked pixel has to replace both values, since the starting 1 and 0 are
                // no positions. Ink at column 37 gives {37, 37}, and a later pixel at 35 widens
                // that to {35, 37}.
                if (first > last) {
                    first = last = at;
                } else {
                    first = std::min(first, at);
                    last = std::max(last, at);
                }
            }
    return {first, last};
}

} // namespace

TEST(PathDecorationEditor, PasteDecorationMakesTheCopiedFrameTheStrokesDecorationInOneStep)
{
    // The edit modes first, the plug-ins after them, as at launch.
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(layoutviewtests::loadStockStrokeStylesPlugIn());
    const auto edit = installDecorationCopyMenu();
    // Emptied first, so that the type found after the key press can only come from this copy and
    // not from earlier contents.
    Pasteboard::generalPasteboard()->clearContents();
    const Point c = window->centre();
    // The motif, a small frame well above the stroked one.
    const Rect motifRect(c.x - 10, c.y - 160, 20, 20);
    const auto motif = addFrame(*window, motifRect);
    // The frame spans 240 by 120 points and begins 100 points below the motif's lower edge. The
    // measurements on the exported page rely on this gap to tell the ink of the two apart.
    const Rect strokedRect(c.x - 120, c.y - 40, 240, 120);
    const auto stroked = addFrame(*window, strokedRect);
    ASSERT_TRUE(motif && stroked);

    // This point lies below both frames, so the click lands on neither; the next one then picks
    // the motif alone, as the copy needs.
    click(*window, c + Point(0, 250));
    click(*window, motifRect.center());
    ASSERT_EQ(selectedFrames(*window), QList<KPLRepresentationPtr>{motif});
    // The canvas must have the focus before the key press, because the menu's copy: is meant to
    // act on the canvas's selection.
    window->shown->window->makeFirstResponder(window->canvas);
    QTest::keyClick(window->handle(), Qt::Key_C, Qt::ControlModifier);
    testsupport::spinEventLoop(150);
    ASSERT_TRUE(Pasteboard::generalPasteboard()->types().contains(
        VRNSorvinaFrameRepresentationsPboardType));

    // The stroked frame with the path decoration stroke, in the outline
    // pane of the frame inspector.
    click(*window, Point(strokedRect.minX() + 30, strokedRect.midY()));
    ASSERT_EQ(selectedFrames(*window), QList<KPLRepresentationPtr>{stroked});
    Error error;
    const auto panel =
        VRNInspectorRegistry::sharedRegistry()->createInspectorPanelController(&error);
    ASSERT_TRUE(panel) << error.localizedDescription().toStdString();
    const auto inspector =
        panel->inspectorControllerForIdentifier(QStringLiteral("FrameInspector"));
    ASSERT_TRUE(inspector);
    panel->selectInspectorController(inspector);
    // Only the position changes, the panel keeps its own size.
    const Rect panelFrame = panel->window()->frame();
    panel->window()->setFrame(Rect(960, 100, panelFrame.width(), panelFrame.height()));
    panel->showWindow(nullptr);
    (void)QTest::qWaitForWindowExposed(panel->window()->widget());
    // Brings the panel up to date with the selection: the registry's inspection set first, then
    // the panel that shows it, then a turn of the event loop. It is needed again after the stroke
    // changes, before the style's editor is fetched.
    const auto refresh = [&panel] {
        VRNInspectorRegistry::sharedRegistry()->updateInspectionSetImmediatelyAndUnconditionally();
        panel->updateInspectorPanel();
        testsupport::spinEventLoop(80);
    };
    refresh();
    // The pane is taken by position, so its class is checked before the static cast below; a
    // different pane at index 2 fails the test instead of being cast wrongly.
    const Class *outlineClass = Class::named(QStringLiteral("DDVOutlineInspectorPane"));
    const auto pane = inspector->paneControllers().value(2);
    ASSERT_TRUE(pane && outlineClass && pane->isKindOf(*outlineClass));
    const auto outline = std::static_pointer_cast<DDVOutlineInspectorPane>(pane);
    std::static_pointer_cast<KPLFrameRepresentation>(stroked)->setOutlineVisiblyState(true);
    // The entry is looked up by its creator class and number rather than by its title. It can be
    // found only because the stock stroke styles plug-in was loaded above.
    const int decorationIndex = outline->styleSelector()->indexOfItemWithRepresentedObject(
        KPLStrokeStyleListEntry::dictionaryRepresentationWithCreatorClassName(
            QStringLiteral("StockStrokeStylesPlugIn"), 5));
    ASSERT_GE(decorationIndex, 0);
    auto *combo = qobject_cast<QComboBox *>(outline->styleSelector()->controlWidget());
    ASSERT_TRUE(combo);
    // Home goes to the first entry and each Down moves one further, so index 3 takes three
    // presses. QComboBox steps over disabled entries, so the count holds only while those before
    // the target are enabled; the decorator check below notices a wrong landing.
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < decorationIndex; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
    testsupport::spinEventLoop(60);
    refresh();
    const auto decorator = decoratorOf(stroked);
    ASSERT_TRUE(decorator) << "the path decoration stroke was not chosen";
    // There must be no decoration yet, otherwise finding one after the click would prove nothing
    // about the paste.
    EXPECT_FALSE(decorator->decorationObject());

    const auto editor = outline->activeStyleViewController();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->identifier(), QStringLiteral("DSSPathDecoratorStyleEditorViewController"));
    // The button is recognised by its action, not its label, and only among the direct subviews of
    // the editor's view.
    std::shared_ptr<Button> paste;
    for (const ViewPtr &subview : editor->view()->subviews())
        if (auto button = std::dynamic_pointer_cast<Button>(subview);
            button && button->action() == QStringLiteral("getFrameRepresentationFromPasteboard:"))
            paste = button;
    ASSERT_TRUE(paste) << "no Paste Decoration button";
    // Counted only now, after the stroke has been chosen, so that the difference of one further
    // down belongs to the paste alone.
    const auto undo = window->shown->document->undoManager();
    const int steps = undo->undoCount();
    QWidget *pasteWidget = paste->controlWidget();
    QTest::mouseClick(pasteWidget, Qt::LeftButton, {}, pasteWidget->rect().center());
    testsupport::spinEventLoop(100);

    // Read through the frame again instead of from the decorator held above, so the check sees
    // what the frame's stroke uses after the paste.
    const auto pasted =
        std::dynamic_pointer_cast<KPLFrameRepresentation>(decoratorOf(stroked)->decorationObject());
    ASSERT_TRUE(pasted) << "the copied frame is not the decoration";
    EXPECT_NE(pasted, motif) << "the decoration is a copy, not the frame on the page";
    EXPECT_NEAR(pasted->transformedBounds().width(), motifRect.width(), 0.5);
    EXPECT_NEAR(pasted->transformedBounds().height(), motifRect.height(), 0.5);
    EXPECT_EQ(undo->undoCount(), steps + 1) << "one undo step";
    outline->view()->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("outline-decoration-pasted.png")));

    // The exported page draws the motif along the stroked frame's outline:
    // ink on its left edge, none inside it.
    const auto views = VRNViewExporter::viewsToExport(*window->canvas->documentView(), 0, 0, 0);
    const QString path =
        QDir(testsupport::temporaryFolder()).filePath(QStringLiteral("decoration-paste.pdf"));
    VRNViewExporter exporter(window->canvas->documentViewModel());
    ASSERT_FALSE(views.isEmpty());
    ASSERT_TRUE(
        exporter.writePDF(views, 0, path, create<QORProgress>(qint64(views.size())), &error))
        << error.localizedDescription().toStdString();
    EXPECT_TRUE(testsupport::qpdfCheck(path));
    const QImage page = testsupport::renderPDFWithPoppler(path);
    ASSERT_FALSE(page.isNull());
    page.save(testsupport::screenshotPath(QStringLiteral("decoration-paste.png")));
    // The page at 72 dpi: document points map to pixels by a shift, read
    // off the motif frame, the topmost ink.
    QRect ink;
    // Uniting with a null QRect yields the other rectangle, so ink grows from the first dark pixel
    // and stays invalid on a blank page.
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 200)
                ink |= QRect(x, y, 1, 1);
    ASSERT_TRUE(ink.isValid()) << "nothing drawn";
    const Rect motifBounds = motif->transformedBounds();
    const Rect strokedBounds = stroked->transformedBounds();
    QRect motifInk;
    // With a motif 20 points high this reads 23 rows. The stroked frame begins 120 points below
    // the motif's top and its decorations reach out only about half a motif, so none of their ink
    // gets into these rows.
    for (int y = ink.top(); y <= ink.top() + int(motifBounds.height()) + 2; ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 200)
                motifInk |= QRect(x, y, 1, 1);
    // At one pixel per point no scaling is needed: if the motif's left edge is at 290 and its ink
    // starts at 326, every x moves by 36.
    const QPointF shift(motifInk.left() - motifBounds.minX(), motifInk.top() - motifBounds.minY());
    const QRectF framePixels(strokedBounds.minX() + shift.x(), strokedBounds.minY() + shift.y(),
                             strokedBounds.width(), strokedBounds.height());
    const double motifSize = std::max(motifBounds.width(), motifBounds.height());
    // Motifs along each of the four edges, within a motif's size of it,
    // and nothing well inside the frame.
    const QRect band =
        framePixels.adjusted(-motifSize - 2, -motifSize - 2, motifSize + 2, motifSize + 2)
            .toAlignedRect();
    QRect outlineInk;
    for (int y = std::max(0, band.top()); y <= std::min(page.height() - 1, band.bottom()); ++y)
        for (int x = std::max(0, band.left()); x <= std::min(page.width() - 1, band.right()); ++x)
            if (qGray(page.pixel(x, y)) < 200)
                outlineInk |= QRect(x, y, 1, 1);
    ASSERT_TRUE(outlineInk.isValid()) << "the decoration is not drawn";
    // This compares bounding boxes only: the ink must reach all four sides, give or take a pixel.
    // Whether each edge really carries motifs is left to the strips below.
    EXPECT_TRUE(outlineInk.contains(framePixels.adjusted(1, 1, -1, -1).toRect()))
        << "the motifs go all around the frame";
    // For a motif of 20 the reach is 22, which makes each strip 44 pixels wide with the edge in
    // its middle.
    const int reach = int(motifSize) + 2;
    const QRect frameRect = framePixels.toRect();
    const struct
    {
        const char *edge;
        QRect area;
    } edges[] = {
        {"left", QRect(frameRect.left() - reach, frameRect.top(), 2 * reach, frameRect.height())},
        {"right", QRect(frameRect.right() - reach, frameRect.top(), 2 * reach, frameRect.height())},
        {"top", QRect(frameRect.left(), frameRect.top() - reach, frameRect.width(), 2 * reach)},
        {"bottom",
         QRect(frameRect.left(), frameRect.bottom() - reach, frameRect.width(), 2 * reach)},
    };
    for (const auto &e : edges)
        EXPECT_GT(decorationInkIn(page, e.area), 40) << "motifs along the " << e.edge << " edge";
    // The motifs are centred on the outline: away from the corners, the ink
    // across each edge reaches as far outside as inside, about half a motif
    // each way.
    const struct
    {
        const char *edge;
        QRect area;
        bool across;
        int line;
    } spans[] = {
        {"left",
         QRect(frameRect.left() - reach, frameRect.top() + reach, 2 * reach,
               frameRect.height() - 2 * reach),
         true, frameRect.left()},
        {"right",
         QRect(frameRect.right() - reach, frameRect.top() + reach, 2 * reach,
               frameRect.height() - 2 * reach),
         true, frameRect.right()},
        {"top",
         QRect(frameRect.left() + reach, frameRect.top() - reach, frameRect.width() - 2 * reach,
               2 * reach),
         false, frameRect.top()},
        {"bottom",
         QRect(frameRect.left() + reach, frameRect.bottom() - reach, frameRect.width() - 2 * reach,
               2 * reach),
         false, frameRect.bottom()},
    };
    for (const auto &e : spans) {
        const auto [first, last] = decorationInkSpan(page, e.area, e.across);
        // Without ink the span is {1, 0}, and the distances computed from it would mean nothing,
        // so the test stops here.
        ASSERT_LE(first, last) << "no motif along the " << e.edge << " edge";
        // With the edge at 100 and ink from 90 to 110 both distances are 10, half of a 20 point
        // motif. The tolerance of 3 absorbs rounding and QRect's right() and bottom() lying one
        // pixel inside the true edge.
        const int before = e.line - first;
        const int after = last - e.line;
        EXPECT_NEAR(before, after, 3) << "motifs on the " << e.edge << " edge are off centre";
        EXPECT_NEAR(before, motifSize / 2, 3) << e.edge << " edge";
        EXPECT_NEAR(after, motifSize / 2, 3) << e.edge << " edge";
    }
    // The area is inset by 24 pixels on each side, beyond the reach of the motifs, so a single
    // dark pixel here means a fill or a stray motif.
    EXPECT_EQ(
        decorationInkIn(page, frameRect.adjusted(reach + 2, reach + 2, -reach - 2, -reach - 2)), 0)
        << "the inside stays empty";

    // Only the paste is taken back. The path decoration stroke chosen before it is still in place,
    // which is why decoratorOf can be dereferenced on the next check.
    undo->undo();
    testsupport::spinEventLoop(60);
    EXPECT_FALSE(decoratorOf(stroked)->decorationObject()) << "undo takes the decoration back";
    panel->window()->close();
}

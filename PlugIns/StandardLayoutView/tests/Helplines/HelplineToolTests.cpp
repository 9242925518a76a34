// Guides pulled out of the rulers of a page editor with real pointer and key
// events of the X server (xdotool): the guide modes are pushed by a press in
// a ruler, follow the drag with a marker line in the other ruler and add one
// guide to the spread under the pointer as one undo step.

#include "LayoutViewWindow.h"
#include "XServerEvents.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLHelplineShapeRepresentation/KPLHelplineShapeRepresentation.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "EditModes/Generic/VRNGenericEditMode.h"
#include "Views/VRNMultiRulerView/VRNMultiRulerView.h"

#include "AppKit/Colors/VRNColorLabels/VRNColorLabels.h"
#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/GenericEditorSystem/VRNScalingScrollView.h"
#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"

#include "Foundation/UndoManager.h"
#include "Interface/Alert.h"
#include "TestSupport.h"

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

using namespace platform;
using namespace layoutviewtests;

namespace {

// Opens a one-page document in a real window, drags guides out of its rulers with xdotool and
// compares the guides, marker lines and undo names that result. openGuideWindow fills a
// GuideWindow, whose helpers convert between document, spread and screen coordinates, so a test
// can aim the pointer at a document point and later find the guide at the same place. The edit
// mode manager is shared by the whole process, so the window is announced to it first and the mode
// then active is kept for comparison after each gesture. Marker lines vanish at the drop, which is
// why they are counted by a timer while the drag is still running.
struct GuideWindow
{
    // Declared first and therefore destroyed last, after the pointers below, which were all
    // obtained through it, have been released.
    std::unique_ptr<layoutviewtests::LayoutWindow> shown;
    std::shared_ptr<VRNSorvinaDocumentView> view;
    // Not owned. openGuideWindow returns null when the cast to this type fails, so a test that got
    // a GuideWindow can use it without a check.
    VRNScalingScrollView *scroll = nullptr;
    KPLPageContainerPtr spread;
    KPLPageContainerRepresentationPtr spreadRep;
    KPLPageRepresentationPtr page;
    std::shared_ptr<VRNEditMode> tool;

    // A point of the document (inner document view) on the screen.
    QPoint screenPointOfDocument(const Point &p) const
    {
        // The transform is read anew at each call, so screen points have to be computed after the
        // magnification is set; points kept from before would miss their place.
        const Point inHost = view->documentView()->transform().transformPoint(p);
        return testsupport::screenPointOfView(*view, inHost);
    }
    std::shared_ptr<VRNMultiRulerView> ruler(bool horizontal) const
    {
        // The cast gives null for a ruler view of another type, and callers dereference the result
        // at once, so both rulers of the window must be multi-ruler views.
        return std::dynamic_pointer_cast<VRNMultiRulerView>(
            horizontal ? scroll->horizontalRulerView() : scroll->verticalRulerView());
    }
    // The middle of a ruler's rule across from the page's centre.
    QPoint inRuler(bool horizontal) const
    {
        const auto r = ruler(horizontal);
        const QPoint centre = screenPointOfDocument(pageCentreInDocument());
        const QPoint rulerMid = testsupport::screenPointOfView(*r, r->bounds().center());
        // Each ruler fixes one coordinate and the page centre the other: in the horizontal ruler x
        // comes from the page and y from the ruler. The press thus lands in the rule itself, level
        // with the page, wherever the page stands in the window.
        return horizontal ? QPoint(centre.x(), rulerMid.y()) : QPoint(rulerMid.x(), centre.y());
    }
    KPXAbstractViewPtr viewOf(const Object *represented) const
    {
        return view->documentView()->firstSubviewWithControlledObject(represented, true);
    }
    Point pageCentreInDocument() const
    {
        const auto pageView = viewOf(page.get());
        // The path bounds are in the page view's own space, so the centre has to pass through the
        // view's transform before it can be used as a document point.
        return pageView->toDocTransform().transformPoint(pageView->pathBounds().center());
    }
    // A document point in the spread's coordinates (the guides' space).
    Point inSpread(const Point &p) const
    {
        // The opposite direction to pageCentreInDocument: from the document into the spread's
        // view. Guide outlines and page bounds are compared in this space.
        return viewOf(spreadRep.get())->fromDocTransform().transformPoint(p);
    }
    QList<std::shared_ptr<KPLHelplineShapeRepresentation>> guides() const
    {
        return spread->helplineShapeRepresentations();
    }
};

std::unique_ptr<GuideWindow> openGuideWindow()
{
    // A null result stands for a document that did not open, a spread that was not imposed or a
    // scroll view of another type; the tests assert on the pointer before they go on.
    auto g = std::make_unique<GuideWindow>();
    g->shown = openDocument(1);
    if (!g->shown || !g->shown->imposed(1))
        return nullptr;
    g->view = g->shown->view();
    g->scroll = dynamic_cast<VRNScalingScrollView *>(g->view->enclosingScrollView());
    if (!g->scroll)
        return nullptr;
    g->scroll->setMagnificationPreserveCenter(0.5, true);
    // Lets the events caused by the new magnification run before a test computes screen points
    // from the views.
    testsupport::spinEventLoop(100);
    const auto pages = std::dynamic_pointer_cast<KPLPageLayoutManager>(
        g->shown->document->model()->layoutPageManager());
    // The document was opened with one page, so the first spread and the first page are the ones
    // on show.
    g->spreadRep = pages->pageContainerRepresentationAtIndex(0);
    g->spread = g->spreadRep->pageContainer();
    g->page = pages->pageRepresentations().first();
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    // The shared manager may still refer to the window of an earlier test, so it is pointed at
    // this document and view before its active mode is asked for. Making the view first responder
    // directs the key events of the drags to it.
    manager->inspectDocument(g->shown->document);
    manager->inspectDocumentView(g->view);
    g->shown->window->makeFirstResponder(g->view);
    // Skipped when a mode is already active, which is then kept as the tool. Otherwise a generic
    // tool is added and made the default, and the changes are processed before the active mode is
    // read below.
    if (!manager->activeEditMode()) {
        auto tool = VRNEditMode::baseTool<VRNGenericEditMode>();
        tool->setIdentifier(QStringLiteral("HelplineTestsTool"));
        manager->addEditMode(tool);
        manager->registerDefaultTool(tool);
        manager->processChanges();
    }
    g->tool = manager->activeEditMode();
    return g;
}

// The most marker lines the ruler showed while the work ran.
int mostRulerLinesDuring(const VRNDocumentRulerView &ruler, const std::function<void()> &work)
{
    int most = 0;
    QTimer poll;
    // The timer can fire only while the work lets the event loop run; work that blocked the loop
    // would give 0. The lambda refers to locals, which is sound because the timer is destroyed
    // when the function returns.
    QObject::connect(&poll, &QTimer::timeout,
                     [&] { most = std::max(most, int(ruler.rulerlineLocations().size())); });
    poll.start(10);
    work();
    return most;
}

} // namespace

TEST(Helplines, TheGuideModesAreRegisteredAsEditModes)
{
    // The plug-in has to be loaded first, since the classes are looked up by name and not linked
    // to by type.
    ASSERT_TRUE(layoutviewtests::loadLayoutViewPlugIn());
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    for (const char *name : {"DDVHorHelplineCreationEditMode", "DDVVerHelplineCreationEditMode"}) {
        const Class *cls = Class::named(QString::fromLatin1(name));
        ASSERT_NE(cls, nullptr) << name;
        EXPECT_EQ(cls->version(), 1);
        // The identifier is the class name with a suffix, for example
        // DDVHorHelplineCreationEditModeIdentifier.
        const auto mode = manager->editModeWithIdentifier(QString::fromLatin1(name) +
                                                          QStringLiteral("Identifier"));
        ASSERT_TRUE(mode) << name;
        // Compares addresses of class objects, so an instance of a subclass would not pass.
        EXPECT_EQ(&mode->objectClass(), cls);
        EXPECT_FALSE(mode->isTool());
        EXPECT_FALSE(mode->defaultCursor() == nullptr);
    }
}

// Each ruler gives its guide; Option swaps the guide and spans the sheet.
TEST(Helplines, GuidesArePulledFromTheRulersOntoThePage)
{
    if (!testsupport::haveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    const auto g = openGuideWindow();
    ASSERT_TRUE(g);
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    const auto undo = g->shown->document->undoManager();
    // Serves twice: its size sets how far from the centre the guide is dropped, and its edges are
    // what the guide must span in the spread's coordinates.
    const Rect pageBounds = g->page->transformedBounds();
    struct Row
    {
        bool fromHorizontalRuler;
        // Empty means that no key is held during the drag.
        QString key;
        bool keyMidway; // Option pressed in mid-drag: the sheet, no swap
        bool horizontalGuide;
        // The rows with Option expect 32 more than the plain rows of the same direction: 36
        // against 4 for horizontal guides, 41 against 9 for vertical ones.
        quint64 flags;
        QString undoName;
    };
    const QString option = QStringLiteral("Alt_L");
    // Rows one, three and five all start in the horizontal ruler. Without a key the guide is
    // horizontal; with Option held from the start it is vertical; with Option pressed midway it
    // stays horizontal but has the flags and the length of an Option guide.
    const Row rows[] = {
        {true, {}, false, true, 4, QStringLiteral("Add Horizontal Guide")},
        {false, {}, false, false, 9, QStringLiteral("Add Vertical Guide")},
        {true, option, false, false, 41, QStringLiteral("Add Vertical Guide")},
        {false, option, false, true, 36, QStringLiteral("Add Horizontal Guide")},
        {true, option, true, true, 36, QStringLiteral("Add Horizontal Guide")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.flags);
        // Taken anew for each row, because the guides of earlier rows stay in the document.
        const auto before = g->guides().size();
        // Into the page, a quarter of its size off the centre.
        const Point target(g->pageCentreInDocument().x - pageBounds.width() / 4,
                           g->pageCentreInDocument().y - pageBounds.height() / 4);
        // The marker's ruler depends on the guide's direction, not on where the drag began. Row
        // three starts in the horizontal ruler and makes a vertical guide, so its marker is
        // expected in that same horizontal ruler.
        const auto marker = g->ruler(!row.horizontalGuide);
        // The first guide's preview, looked at while it is dragged.
        QTimer shot;
        shot.setSingleShot(true);
        if (row.flags == 4) {
            QObject::connect(&shot, &QTimer::timeout, [&] {
                const QString path =
                    testsupport::screenshotPath(QStringLiteral("helplines-dragging.png"));
                g->shown->window->widget()->grab().save(path);
                std::printf("screenshot: %s\n", qPrintable(path));
            });
            // The delay has to end while the drag is still running, as the drag's event loop is
            // what delivers the timeout. The timer belongs to this pass of the loop, so a late
            // shot is dropped with it.
            shot.start(750);
        }
        const int lines = mostRulerLinesDuring(*marker, [&] {
            // A failed ASSERT in a lambda leaves the lambda and not the test: the failure is
            // recorded, and the checks below still run.
            ASSERT_TRUE(testsupport::xdo(testsupport::xdoDrag(g->inRuler(row.fromHorizontalRuler),
                                                              g->screenPointOfDocument(target),
                                                              row.key, row.keyMidway)));
        });
        EXPECT_EQ(lines, 1);                                 // the marker followed the pointer ...
        EXPECT_TRUE(marker->rulerlineLocations().isEmpty()); // ... and went at the drop
        EXPECT_EQ(manager->activeEditMode(), g->tool);
        // Has to stop the test on failure, because the guide read next is taken to be the new one
        // at the end of the list.
        ASSERT_EQ(g->guides().size(), before + 1);
        const auto guide = g->guides().last();
        EXPECT_EQ(guide->helplineType(), KPLHelplineUserType);
        EXPECT_EQ(guide->helplineFlags(), row.flags);
        // Where the pointer let go, across the page (or the sheet).
        // The outline (a line through the origin) placed by its translation.
        const Rect outline = guide->shape()->bezierPath().controlPointBounds();
        const Point at = guide->transformPrefix()->translation();
        // Adding the translation is enough as long as the prefix neither turns nor scales. An
        // outline at y 0 with a translation of 300 gives a line at y 300.
        const Rect line(outline.minX() + at.x, outline.minY() + at.y, outline.width(),
                        outline.height());
        // The target is a document point while the line is in the spread's space, so it is
        // converted before the two are compared.
        const Point dropped = g->inSpread(target);
        if (row.horizontalGuide) {
            EXPECT_LT(line.height(), 0.01);
            // The pointer moves in whole pixels, and at half magnification a pixel covers twice
            // the document distance it does at full size, so the place is compared within 3 units
            // and not exactly.
            EXPECT_NEAR(line.minY(), dropped.y, 3);
            EXPECT_LE(line.minX(), pageBounds.minX() + 0.01);
            EXPECT_GE(line.maxX(), pageBounds.maxX() - 0.01);
            // A plain guide is about as long as the page, within 40 units. An Option guide has to
            // be longer than the page, whether the key was down from the start or pressed midway.
            if (row.key.isEmpty())
                EXPECT_NEAR(line.width(), pageBounds.width(), 40);
            else
                EXPECT_GT(line.width(), pageBounds.width());
        } else {
            // The same checks with the axes exchanged.
            EXPECT_LT(line.width(), 0.01);
            EXPECT_NEAR(line.minX(), dropped.x, 3);
            EXPECT_LE(line.minY(), pageBounds.minY() + 0.01);
            EXPECT_GE(line.maxY(), pageBounds.maxY() - 0.01);
            if (row.key.isEmpty())
                EXPECT_NEAR(line.height(), pageBounds.height(), 40);
            else
                EXPECT_GT(line.height(), pageBounds.height());
        }
        // Names the step on top of the undo stack, so it has to be read before the next row adds
        // its own.
        EXPECT_EQ(undo->undoActionName(), row.undoName);
    }
    const QString path = testsupport::screenshotPath(QStringLiteral("helplines-four-guides.png"));
    testsupport::spinEventLoop(100);
    g->shown->window->widget()->grab().save(path);
    std::printf("screenshot: %s\n", qPrintable(path));

    // One undo step each.
    const auto all = g->guides().size();
    // In a document that began without guides the five rows leave 5; the two undos give 4 and 3,
    // and the redo gives 4 again. A drag that recorded two steps would break these counts.
    undo->undo();
    EXPECT_EQ(g->guides().size(), all - 1);
    undo->undo();
    EXPECT_EQ(g->guides().size(), all - 2);
    undo->redo();
    EXPECT_EQ(g->guides().size(), all - 1);
}

// A click without a drag, a drag back into the ruler and Escape in mid-drag
// leave no guide and no marker, and the tool is active again.
TEST(Helplines, AClickADropInTheRulerAndEscapeMakeNoGuide)
{
    if (!testsupport::haveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    const auto g = openGuideWindow();
    ASSERT_TRUE(g);
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    int beeps = 0;
    // The handler counts into a local variable by reference, and the end of the test puts the
    // former handler back for the tests that follow.
    const BeepHandler previous = setBeepHandler([&] { ++beeps; });
    const auto before = g->guides().size();
    const QPoint ruler = g->inRuler(true);
    const QPoint onPage = g->screenPointOfDocument(g->pageCentreInDocument());

    // Press and release at one point with no move between them.
    ASSERT_TRUE(testsupport::xdo(testsupport::xdoMoveTo(ruler) + testsupport::xdoPause(0.2) +
                                 QStringList{"click", "1"} + testsupport::xdoPause(0.2)));
    EXPECT_EQ(manager->activeEditMode(), g->tool);
    EXPECT_EQ(g->guides().size(), before);

    // A mere click is silent, unlike a drag that is dropped in the ruler. The count runs on
    // through the test, so the single beep expected later belongs to that drop alone.
    EXPECT_EQ(beeps, 0);

    // Out onto the page and back into the ruler: nothing is made, a beep.
    QStringList back = testsupport::xdoMoveTo(ruler) + testsupport::xdoPause(0.2) +
                       QStringList{"mousedown", "1"} + testsupport::xdoPause(0.25) +
                       testsupport::xdoMoveTo(onPage) + testsupport::xdoPause(0.2) +
                       testsupport::xdoMoveTo(ruler + QPoint(5, 0)) + testsupport::xdoPause(0.2) +
                       QStringList{"mouseup", "1"};
    const int lines =
        mostRulerLinesDuring(*g->ruler(false), [&] { ASSERT_TRUE(testsupport::xdo(back)); });
    // Shows that the gesture really became a guide drag over the page. Without this, a press that
    // did nothing at all would also leave no guide.
    EXPECT_EQ(lines, 1);
    EXPECT_TRUE(g->ruler(false)->rulerlineLocations().isEmpty());
    EXPECT_EQ(g->guides().size(), before);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(manager->activeEditMode(), g->tool);

    // Escape in mid-drag cancels.
    QStringList escape =
        testsupport::xdoMoveTo(ruler) + testsupport::xdoPause(0.2) + QStringList{"mousedown", "1"} +
        testsupport::xdoPause(0.25) + testsupport::xdoMoveTo(onPage) + testsupport::xdoPause(0.2) +
        QStringList{"key", "Escape"} + testsupport::xdoPause(0.2) + QStringList{"mouseup", "1"};
    // The button is released after Escape, so this also covers that the late release adds no guide
    // to a drag already cancelled.
    ASSERT_TRUE(testsupport::xdo(escape));
    EXPECT_TRUE(g->ruler(false)->rulerlineLocations().isEmpty());
    EXPECT_EQ(g->guides().size(), before);
    EXPECT_EQ(manager->activeEditMode(), g->tool);
    setBeepHandler(previous);
}

// A guide just pulled from the ruler is drawn in the document's guide
// colour (not a grey of its own until the document is opened again),
// whichever colour the document has.
TEST(Helplines, ANewGuideIsDrawnInTheDocumentsGuideColour)
{
    if (!testsupport::haveXdotool())
        GTEST_SKIP() << "xdotool is not installed";
    const auto g = openGuideWindow();
    ASSERT_TRUE(g);
    const auto model = g->shown->document->model();
    // The second pass changes the colour in a document that already holds the guide of the first.
    for (const int colourType : {3, 6}) {
        SCOPED_TRACE(colourType);
        model->setAttribute(KPLHelplineGUIColorTypeAttributeName, colourType);
        const auto before = g->guides().size();
        const Rect page = g->page->transformedBounds();
        // The two guides are dropped at different heights, so that the second is not sampled on
        // top of the first. With a page 800 high they lie 100 and 200 from the centre.
        const Point target(g->pageCentreInDocument().x,
                           g->pageCentreInDocument().y - page.height() / (colourType == 3 ? 8 : 4));
        ASSERT_TRUE(testsupport::xdo(
            testsupport::xdoDrag(g->inRuler(true), g->screenPointOfDocument(target))));
        ASSERT_EQ(g->guides().size(), before + 1);
        // Gives the window time to draw the new guide before it is grabbed.
        testsupport::spinEventLoop(150);

        // The line's pixels a little left of the page's centre, where only
        // the guide crosses the page.
        QWidget *widget = g->shown->window->widget();
        const QImage shot = widget->grab().toImage();
        // Mapped into the widget because the grabbed image starts at the widget's corner. The
        // result is used as a pixel position directly, which holds at a device pixel ratio of 1.
        const QPoint at = widget->mapFromGlobal(g->screenPointOfDocument(
            Point(g->pageCentreInDocument().x - page.width() / 4, target.y)));
        const auto rgba = VRNGUIColor::colorForGUIColorType(colourType).toRGBA();
        const QColor wanted =
            QColor::fromRgbF(float(rgba.red), float(rgba.green), float(rgba.blue));
        QStringList seen;
        bool found = false;
        // Looks at up to nine rows of pixels around the expected one, since rounding can move a
        // thin line by a pixel or so, and stops at the first match.
        for (int dy = -4; dy <= 4 && !found; ++dy) {
            const QColor pixel = shot.pixelColor(at + QPoint(0, dy));
            seen.append(pixel.name());
            // Each channel may differ by 2, so a wanted value of 100 accepts 98 to 102.
            found = std::abs(pixel.red() - wanted.red()) <= 2 &&
                    std::abs(pixel.green() - wanted.green()) <= 2 &&
                    std::abs(pixel.blue() - wanted.blue()) <= 2;
        }
        EXPECT_TRUE(found) << "wanted " << qPrintable(wanted.name()) << ", seen "
                           << qPrintable(seen.join(' '));
        const QString path = testsupport::screenshotPath(
            QStringLiteral("helplines-new-guide-colour-%1.png").arg(colourType));
        shot.save(path);
        std::printf("screenshot: %s\n", qPrintable(path));
    }
}

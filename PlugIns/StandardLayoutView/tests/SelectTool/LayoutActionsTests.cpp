// The layout view's arrangement and shape actions chosen from its context
// menu with real clicks: fitting content to its frame, grouping frames under
// a combined outline, the path commands and turning a parametric outline
// into a plain path. Each is one named undo step.

#include "SelectToolFixture.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocView/KPLDocViewPosDescriptor.h"
#include "DocumentModel/KPLObjectType/KPLObjectType.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLRepresentation/KPLRepresentation.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "EditModes/Generic/VRNGenericEditMode.h"

#include "AppKit/GenericEditorSystem/VRNScalingScrollView.h"
#include "AppKit/Inspectors/VRNInspectorPanelController.h"
#include "AppKit/Inspectors/VRNInspectorRegistry.h"

#include "Foundation/UndoManager.h"
#include "Foundation/UserDefaults.h"
#include "Interface/ColorPanel.h"
#include "Interface/Menu.h"
#include "Interface/Pasteboard.h"
#include "Interface/Window.h"
#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace platform;
using namespace selecttooltests;

namespace {

QList<KPLRepresentationPtr> actionsLayerFrames(ToolWindow &window, const Point &point)
{
    const auto position = window.docView()->createPosDescriptorForPoint(point, 17);
    const auto layerView =
        position ? position->selectedPageContainerLayerViewWithRelPos() : nullptr;
    const auto layer = VRNGenericEditMode::pageContainerLayerOfView(layerView);
    QList<KPLRepresentationPtr> frames;
    if (layer)
        for (const auto &sub : layer->subRepresentations())
            if (auto frame = std::dynamic_pointer_cast<KPLRepresentation>(sub))
                frames.append(frame);
    return frames;
}

bool actionsValidates(ToolWindow &window, const char *action, long tag = 0)
{
    auto item = create<MenuItem>(QStringLiteral("probe"), QString::fromLatin1(action));
    item->setTag(tag);
    return window.canvas->validateUserInterfaceItem(*item);
}

QAction *actionsEntry(QMenu *menu, const QString &title)
{
    for (QAction *action : menu->actions())
        if (action->text() == title && action->isVisible())
            return action;
    return nullptr;
}

// Right-clicks at the point and clicks through the menu: the submenu's
// entry, then the entry in it (or, without an entry, the top-level entry
// itself). False when the menu or an entry is missing (the menu is closed
// then).
bool actionsChooseFromContextMenu(ToolWindow &window, const Point &point, const QString &submenu,
                                  const QString &entry, const QString &screenshot)
{
    struct Progress
    {
        bool chosen = false, finished = false, abandoned = false;
    };
    const auto progress = std::make_shared<Progress>();
    const auto poll = std::make_shared<std::function<void()>>();
    // The poll reaches itself weakly: a strong hold of its own would keep it
    // (and what it holds) alive for ever.
    const std::weak_ptr<std::function<void()>> weakPoll = poll;
    *poll = [progress, weakPoll, submenu, entry, screenshot] {
        if (progress->abandoned)
            return;
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu) {
            if (const auto again = weakPoll.lock())
                QTimer::singleShot(50, *again);
            return;
        }
        progress->finished = true;
        QAction *parent = actionsEntry(menu, submenu);
        const bool topLevel = parent && !parent->menu() && entry.isEmpty();
        if (!parent || (!topLevel && !parent->menu()) || !parent->isEnabled()) {
            menu->close();
            return;
        }
        QMenu *shown = menu;
        QAction *item = parent;
        if (!topLevel) {
            QTest::mouseMove(menu, menu->actionGeometry(parent).center());
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(parent).center());
            testsupport::spinUntil([parent] { return parent->menu()->isVisible(); }, 3000);
            shown = parent->menu();
            item = actionsEntry(shown, entry);
            if (!item || !item->isEnabled()) {
                menu->close();
                return;
            }
        }
        const QString path = testsupport::screenshotPath(screenshot);
        shown->grab().save(path);
        std::printf("screenshot: %s\n", qPrintable(path));
        QTest::mouseMove(shown, shown->actionGeometry(item).center());
        QTest::mouseClick(shown, Qt::LeftButton, {}, shown->actionGeometry(item).center());
        progress->chosen = true;
    };
    QTimer::singleShot(100, *poll);
    QTest::mouseMove(window.handle(), window.at(point));
    QTest::mouseClick(window.handle(), Qt::RightButton, {}, window.at(point));
    testsupport::spinUntil([&] { return progress->finished; }, 8000);
    progress->abandoned = true;
    testsupport::spinEventLoop(150);
    return progress->chosen;
}

std::shared_ptr<KPLShapeRepresentation> actionsShape(const KPLRepresentationPtr &frame)
{
    return std::dynamic_pointer_cast<KPLShapeRepresentation>(frame);
}

bool actionsIsClosed(const KPLRepresentationPtr &frame)
{
    const BezierPath path = actionsShape(frame)->shape()->bezierPath();
    for (int i = 0; i < path.elementCount(); ++i)
        if (path.elementAt(i) == PathElement::ClosePath)
            return true;
    return false;
}

// A width x height pixel picture at 300 pixels per inch.
QString actionsWritePicture(const QTemporaryDir &folder, int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(QColor(30, 90, 200));
    picture.setDotsPerMeterX(qRound(300 / 0.0254));
    picture.setDotsPerMeterY(qRound(300 / 0.0254));
    const QString path = folder.filePath(QStringLiteral("fit.png"));
    return picture.save(path) ? path : QString();
}

// Whether the window shows the picture's blue at the document point.
bool actionsShowsPicture(ToolWindow &window, const Point &p)
{
    QWidget *widget = window.shown->window->widget();
    const QImage shown = widget->screen()->grabWindow(widget->winId()).toImage();
    const QColor color = shown.pixelColor(window.at(p));
    return std::abs(color.red() - 30) < 40 && std::abs(color.green() - 90) < 40 &&
           std::abs(color.blue() - 200) < 40;
}

// The 2:1 picture fitted proportionally into the 160 x 100 frame centred
// at c fills its middle 160 x 80 and leaves a band above and below.
void actionsExpectPictureFitted(ToolWindow &window, const Point &c, const char *zoom)
{
    for (const Point &inside :
         {Point(0, 0), Point(-72, -32), Point(72, -32), Point(-72, 32), Point(72, 32)})
        EXPECT_TRUE(actionsShowsPicture(window, c + inside))
            << zoom << ": picture at " << inside.x << ", " << inside.y;
    for (const Point &band : {Point(-40, -46), Point(40, -46), Point(-40, 46), Point(40, 46)})
        EXPECT_FALSE(actionsShowsPicture(window, c + band))
            << zoom << ": empty band at " << band.x << ", " << band.y;
}

} // namespace

// Three overlapping empty frames grouped with exclusive or: one group frame
// whose outline shows and clips, members without outlines of their own; one
// undo step named after the operation restores the frames and their flags.
TEST(LayoutActions, ExclusiveOrAsGroupFromTheContextMenu)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    window->shown->window->makeKeyAndOrderFront(nullptr);
    window->shown->window->makeFirstResponder(window->canvas);
    const Point c = window->centre();
    QList<KPLRepresentationPtr> frames;
    for (int i = 0; i < 3; ++i)
        frames.append(addFrame(*window, Rect(c + Point(-120 + i * 60, -50), Size(100, 100))));
    for (const auto &frame : frames)
        ASSERT_TRUE(frame);
    const auto before = actionsLayerFrames(*window, c);
    QList<quint64> flagsBefore;
    for (const auto &frame : frames)
        flagsBefore.append(frame->representationFlags());

    click(*window, c + Point(0, 220));
    click(*window, c + Point(-115, 0));
    EXPECT_FALSE(actionsValidates(*window, "CAGExclusiveOrShapesToGroup:")) << "one frame";
    click(*window, c + Point(-10, 0), Qt::ShiftModifier);
    click(*window, c + Point(70, 0), Qt::ShiftModifier);
    ASSERT_EQ(selectedFrames(*window).size(), 3);
    EXPECT_TRUE(actionsValidates(*window, "groupFramesWithCAGOperation:", 6));
    EXPECT_TRUE(actionsValidates(*window, "applyCAGOperation:", 6));

    const auto undo = window->shown->document->undoManager();
    undo->removeAllActions();
    ASSERT_TRUE(actionsChooseFromContextMenu(*window, c + Point(70, 0), QStringLiteral("Shape"),
                                             QStringLiteral("Exclusive Or as Group"),
                                             QStringLiteral("actions-xor-group-menu.png")));
    const auto after = actionsLayerFrames(*window, c);
    ASSERT_EQ(after.size(), before.size() - 2);
    std::shared_ptr<KPLShapeRepresentation> group;
    for (const auto &frame : after)
        if (!before.contains(frame))
            group = actionsShape(frame);
    ASSERT_TRUE(group && group->contentRepresentation());
    EXPECT_EQ(std::dynamic_pointer_cast<KPLContentType>(
                  group->contentRepresentation()->content()->objectType()),
              window->shown->document->model()->contentTypeForKey(KPLGroupContentType));
    EXPECT_EQ(group->representationFlags() & (4 | 1024), quint64(4 | 1024));
    for (const auto &frame : frames)
        EXPECT_FALSE(frame->representationFlags() & 4) << "a member shows its own outline";
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Exclusive Or"));
    window->screenshot(QStringLiteral("actions-xor-group.png"));

    testsupport::spinEventLoop(50);
    EXPECT_EQ(undo->undoCount(), 1);
    undo->undo();
    testsupport::spinEventLoop(100);
    EXPECT_TRUE(actionsLayerFrames(*window, c) == before);
    for (qsizetype i = 0; i < frames.size(); ++i)
        EXPECT_EQ(frames[i]->representationFlags(), flagsBefore[i]) << i;
}

// Two frames on a page grouped from the context menu and taken apart again
// from it, each one step.
TEST(LayoutActions, GroupAndUngroupFramesOnAPage)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    window->shown->window->makeKeyAndOrderFront(nullptr);
    window->shown->window->makeFirstResponder(window->canvas);
    const Point c = window->centre();
    const auto left = addFrame(*window, Rect(c + Point(-150, -40), Size(80, 80)));
    const auto right = addFrame(*window, Rect(c + Point(40, -40), Size(80, 80)));
    ASSERT_TRUE(left && right);
    const auto before = actionsLayerFrames(*window, c);
    click(*window, c + Point(0, 220));
    click(*window, c + Point(-110, 0));
    EXPECT_FALSE(actionsValidates(*window, "groupSelectedItems:")) << "one frame";
    click(*window, c + Point(80, 0), Qt::ShiftModifier);
    ASSERT_EQ(selectedFrames(*window).size(), 2);
    const auto undo = window->shown->document->undoManager();
    undo->removeAllActions();
    ASSERT_TRUE(actionsChooseFromContextMenu(*window, c + Point(80, 0), QStringLiteral("Group"),
                                             QString(), QStringLiteral("actions-group-menu.png")));
    const auto grouped = actionsLayerFrames(*window, c);
    ASSERT_EQ(grouped.size(), before.size() - 1);
    EXPECT_FALSE(grouped.contains(left) || grouped.contains(right));
    testsupport::spinEventLoop(50);
    EXPECT_EQ(undo->undoCount(), 1);
    EXPECT_EQ(undo->undoMenuItemTitle(), QStringLiteral("Undo Group"));

    // The group, selected by a click on a member, is taken apart.
    click(*window, c + Point(0, 220));
    click(*window, c + Point(-110, 0));
    ASSERT_EQ(selectedFrames(*window).size(), 1);
    EXPECT_TRUE(actionsValidates(*window, "ungroupSelectedItems:"));
    ASSERT_TRUE(actionsChooseFromContextMenu(*window, c + Point(-110, 0), QStringLiteral("Ungroup"),
                                             QString(),
                                             QStringLiteral("actions-ungroup-menu.png")));
    const auto apart = actionsLayerFrames(*window, c);
    EXPECT_TRUE(apart.contains(left) && apart.contains(right));
    EXPECT_EQ(apart.size(), before.size());
    EXPECT_EQ(undo->undoMenuItemTitle(), QStringLiteral("Undo Ungroup"));
}

// A closed rectangle and an open line: open and close are both offered;
// closing from the menu closes the line in one step named Close Path and
// undo opens it again. A parametric outline offers neither until it is
// turned into a plain path, which is one step too and takes the creator
// away; its parameter editor is offered only by a loaded shape creator.
TEST(LayoutActions, PathCommandsAndConvertToEditablePath)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    window->shown->window->makeKeyAndOrderFront(nullptr);
    window->shown->window->makeFirstResponder(window->canvas);
    const Point c = window->centre();
    const auto rectangle = addFrame(*window, Rect(c + Point(-160, -40), Size(80, 80)));
    BezierPath open;
    open.moveTo(Point(0, 0));
    open.lineTo(Point(80, 0));
    open.lineTo(Point(80, 80));
    const auto line =
        addFrame(*window, Rect(c + Point(40, -40), Size(80, 80)), FrameKind::Graphics, &open);
    ASSERT_TRUE(rectangle && line);
    ASSERT_TRUE(actionsIsClosed(rectangle));
    ASSERT_FALSE(actionsIsClosed(line));

    click(*window, c + Point(0, 220));
    click(*window, c + Point(-120, -20));
    EXPECT_TRUE(actionsValidates(*window, "openVectorPath:"));
    EXPECT_FALSE(actionsValidates(*window, "closeVectorPath:"));
    EXPECT_TRUE(actionsValidates(*window, "reverseVectorPath:"));
    click(*window, c + Point(80, -40), Qt::ShiftModifier);
    ASSERT_EQ(selectedFrames(*window).size(), 2);
    EXPECT_TRUE(actionsValidates(*window, "openVectorPath:"));
    EXPECT_TRUE(actionsValidates(*window, "closeVectorPath:"));

    const auto undo = window->shown->document->undoManager();
    undo->removeAllActions();
    ASSERT_TRUE(actionsChooseFromContextMenu(*window, c + Point(80, -40), QStringLiteral("Path"),
                                             QStringLiteral("Close Path"),
                                             QStringLiteral("actions-path-menu.png")));
    EXPECT_TRUE(actionsIsClosed(line));
    EXPECT_TRUE(actionsIsClosed(rectangle));
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Close Path"));
    testsupport::spinEventLoop(50);
    EXPECT_EQ(undo->undoCount(), 1);
    undo->undo();
    EXPECT_FALSE(actionsIsClosed(line));
    EXPECT_TRUE(actionsIsClosed(rectangle));

    // The rectangle as a parametric outline of a creator that is not loaded
    // (a document made elsewhere), then of a loaded class that makes no
    // shapes: no parameter editor either way, and no path commands.
    const auto outline = actionsShape(rectangle)->shape();
    for (const char *creator : {"NoSuchShapeCreatorPlugIn", "DDVDocView"}) {
        outline->setCreatorClassName(QString::fromLatin1(creator));
        outline->setShapeIdentifier(3);
        click(*window, c + Point(0, 220));
        click(*window, c + Point(-120, -20));
        ASSERT_EQ(selectedFrames(*window), QList<KPLRepresentationPtr>({rectangle}));
        EXPECT_FALSE(actionsValidates(*window, "editShapeParameters:")) << creator;
        EXPECT_TRUE(actionsValidates(*window, "convertShapeToEditablePath:")) << creator;
        EXPECT_FALSE(actionsValidates(*window, "openVectorPath:")) << creator;
        EXPECT_FALSE(actionsValidates(*window, "reverseVectorPath:")) << creator;
    }
    undo->removeAllActions();
    ASSERT_TRUE(actionsChooseFromContextMenu(*window, c + Point(-120, -20), QStringLiteral("Shape"),
                                             QStringLiteral("Convert to Editable Path"),
                                             QStringLiteral("actions-shape-menu.png")));
    EXPECT_FALSE(outline->isManagedByCreator());
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Convert to Editable Path"));
    EXPECT_TRUE(actionsValidates(*window, "openVectorPath:"));
    EXPECT_FALSE(actionsValidates(*window, "convertShapeToEditablePath:"));
    testsupport::spinEventLoop(50);
    EXPECT_EQ(undo->undoCount(), 1);
    undo->undo();
    EXPECT_EQ(outline->creatorClassName(), QStringLiteral("DDVDocView"));
    EXPECT_EQ(outline->shapeIdentifier(), 3);
}

// A pasted 2:1 picture in a 160 x 100 frame, then Fit > Fit Content
// Proportionally: the picture takes the frame's width at its proportions,
// one step named after the rule; the entries are offered only for a frame
// with content.
TEST(LayoutActions, FitContentProportionallyFromTheContextMenu)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    window->shown->window->makeKeyAndOrderFront(nullptr);
    window->shown->window->makeFirstResponder(window->canvas);
    const Point c = window->centre();
    const auto frame = addFrame(*window, Rect(c + Point(-80, -50), Size(160, 100)));
    ASSERT_TRUE(frame);
    click(*window, c + Point(0, 220));
    click(*window, c + Point(-80, 25));
    ASSERT_EQ(selectedFrames(*window), QList<KPLRepresentationPtr>({frame}));
    for (long rule : {1, 2, 3, 4, 5, 7})
        EXPECT_FALSE(actionsValidates(*window, "applyAdjustRule:", rule)) << "empty, rule " << rule;

    // 600 x 300 pixels at 300 ppi: 144 x 72 pt, pasted into the frame.
    const QTemporaryDir folder;
    const QString picture = actionsWritePicture(folder, 600, 300);
    ASSERT_FALSE(picture.isEmpty());
    const auto pasteboard = Pasteboard::generalPasteboard();
    pasteboard->clearContents();
    pasteboard->setData(QUrl::fromLocalFile(picture).toEncoded() + "\r\n",
                        Pasteboard::typeForMIMEType(QStringLiteral("text/uri-list")));
    ASSERT_TRUE(window->canvas->tryToPerform(QStringLiteral("paste:"), nullptr));
    const auto shape = actionsShape(frame);
    ASSERT_TRUE(testsupport::spinUntil([&] { return shape->contentRepresentation() != nullptr; }));
    for (long rule : {1, 2, 3, 4, 5, 7})
        EXPECT_TRUE(actionsValidates(*window, "applyAdjustRule:", rule)) << "rule " << rule;
    testsupport::spinEventLoop(100);
    window->screenshot(QStringLiteral("actions-fit-before.png"));

    const auto undo = window->shown->document->undoManager();
    testsupport::spinEventLoop(50);
    undo->removeAllActions();
    const Rect placed = shape->contentRepresentation()->transformedBounds();
    ASSERT_TRUE(actionsChooseFromContextMenu(*window, c + Point(-80, 25), QStringLiteral("Fit"),
                                             QStringLiteral("Fit Content Proportionally"),
                                             QStringLiteral("actions-fit-menu.png")));
    const Rect content = shape->contentRepresentation()->transformedBounds();
    EXPECT_NEAR(content.width(), 160, 0.5);
    EXPECT_NEAR(content.height(), 80, 0.5);
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Fit Content in Shape"));
    testsupport::spinEventLoop(100);
    window->screenshot(QStringLiteral("actions-fit.png"));
    actionsExpectPictureFitted(*window, c, "as opened");
    auto *scroll = dynamic_cast<VRNScalingScrollView *>(window->canvas->enclosingScrollView());
    ASSERT_TRUE(scroll);
    scroll->setMagnificationPreserveCenter(2.0, true);
    testsupport::spinEventLoop(100);
    window->screenshot(QStringLiteral("actions-fit-magnified.png"));
    actionsExpectPictureFitted(*window, c, "magnified twice");
    testsupport::spinEventLoop(50);
    EXPECT_EQ(undo->undoCount(), 1);
    undo->undo();
    EXPECT_NEAR(shape->contentRepresentation()->transformedBounds().width(), placed.width(), 1e-6);
}

namespace {

std::optional<Color> actionsColorAt(const KPLRepresentationPtr &frame, const char *keyPath)
{
    const auto color =
        objectFromVariant<KPLColor>(frame->valueForKeyPath(QString::fromLatin1(keyPath)));
    return color ? std::optional<Color>(color->NSColorObject()) : std::nullopt;
}

// Restores the colour destination defaults the test changes.
struct ActionsColourDefaults
{
    ~ActionsColourDefaults()
    {
        const auto defaults = UserDefaults::standardUserDefaults();
        defaults->removeObjectForKey(QStringLiteral("DDVColorDestination"));
        defaults->removeObjectForKey(QStringLiteral("DDVColorDestinationHint"));
    }
};

} // namespace

// The colour panel's choice goes to the selected frame: its fill with the
// fill hint, its outline with the outline hint, where a transparent colour
// switches the outline off and is still stored. Undo takes a change back.
// With nothing selected a choice changes nothing.
TEST(LayoutActions, ColourPanelColoursTheSelectedFrames)
{
    const ActionsColourDefaults restore;
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    window->shown->window->makeKeyAndOrderFront(nullptr);
    window->shown->window->makeFirstResponder(window->canvas);
    const Point c = window->centre();
    const auto frame = addFrame(*window, Rect(c + Point(-60, -40), Size(120, 80)));
    const auto other = addFrame(*window, Rect(c + Point(100, -40), Size(80, 80)));
    ASSERT_TRUE(frame && other);
    const auto defaults = UserDefaults::standardUserDefaults();
    defaults->setInteger(0, QStringLiteral("DDVColorDestination"));
    defaults->setInteger(0, QStringLiteral("DDVColorDestinationHint"));
    const auto panel = ColorPanel::sharedColorPanel();
    const auto otherFill = actionsColorAt(other, "fillStyle.color");

    click(*window, c + Point(0, 220));
    ASSERT_TRUE(selectedFrames(*window).isEmpty());
    const auto fillBefore = actionsColorAt(frame, "fillStyle.color");
    panel->setColor(Color::deviceRGB(0.9, 0.1, 0.1));
    testsupport::spinEventLoop(50);
    EXPECT_EQ(actionsColorAt(frame, "fillStyle.color"), fillBefore) << "nothing selected";

    click(*window, c + Point(-40, 0));
    ASSERT_EQ(selectedFrames(*window), QList<KPLRepresentationPtr>({frame}));
    const auto undo = window->shown->document->undoManager();
    testsupport::spinEventLoop(50);
    undo->removeAllActions();
    const Color red = Color::deviceRGB(0.8, 0.1, 0.1);
    panel->setColor(red);
    testsupport::spinEventLoop(50);
    const auto fill = actionsColorAt(frame, "fillStyle.color");
    ASSERT_TRUE(fill);
    EXPECT_NEAR(fill->toRGBA().red, red.toRGBA().red, 0.02);
    EXPECT_NEAR(fill->toRGBA().green, red.toRGBA().green, 0.02);
    EXPECT_EQ(actionsColorAt(other, "fillStyle.color"), otherFill) << "not selected";
    window->screenshot(QStringLiteral("actions-colour-fill.png"));
    EXPECT_TRUE(undo->canUndo());
    undo->undo();
    EXPECT_EQ(actionsColorAt(frame, "fillStyle.color"), fillBefore);

    // The outline: transparent switches it off, the colour is kept.
    defaults->setInteger(1, QStringLiteral("DDVColorDestinationHint"));
    ASSERT_TRUE(frame->representationFlags() & 4);
    panel->setColor(Color::deviceRGB(0.1, 0.6, 0.1, 0.0));
    testsupport::spinEventLoop(50);
    EXPECT_FALSE(frame->representationFlags() & 4) << "the outline shows";
    const auto stroke = actionsColorAt(
        frame, "lineStyle.lineStrokeStyle.rasterizerGroup.firstRasterizer.colorStyle");
    ASSERT_TRUE(stroke);
    EXPECT_NEAR(stroke->alpha(), 0, 1e-9);
    EXPECT_NEAR(stroke->toRGBA().green, 0.6, 0.05);
}

// A frame's media-link handle sends showMediaInfo: with the frame; with no
// inspector panel open a contextual panel opens on the media inspector.
TEST(LayoutActions, ShowMediaInfoOpensAContextualMediaInspector)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    window->shown->window->makeKeyAndOrderFront(nullptr);
    const Point c = window->centre();
    const auto frame = addFrame(*window, Rect(c + Point(-60, -40), Size(120, 80)));
    ASSERT_TRUE(frame);
    const auto &registry = VRNInspectorRegistry::sharedRegistry();
    for (const auto &panel : registry->inspectorPanelControllers())
        if (panel->isContextual())
            registry->removeInspectorPanelController(panel);
    const auto view = viewOfFrame(*window, frame);
    ASSERT_TRUE(view);
    ASSERT_TRUE(window->canvas->tryToPerform(QStringLiteral("showMediaInfo:"), view.get()));
    testsupport::spinEventLoop(100);
    VRNInspectorPanelControllerPtr shown;
    for (const auto &panel : registry->inspectorPanelControllers())
        if (panel->isContextual())
            shown = panel;
    ASSERT_TRUE(shown);
    const auto inspector = shown->selectedInspectorController();
    ASSERT_TRUE(inspector);
    EXPECT_EQ(inspector->inspectorIdentifier(), QStringLiteral("MediaInspector"));
    EXPECT_TRUE(shown->window()->isVisible());
    const QString path = testsupport::screenshotPath(QStringLiteral("actions-media-inspector.png"));
    shown->window()->contentView()->widget()->grab().save(path);
    shown->window()->close(); // which takes it out of the registry
}

// The two end points of an open zigzag, selected with clicks while the
// frame is open on its path, can be connected; with the middle point too
// they cannot. Connecting from the menu closes the path in one step.
TEST(LayoutActions, ConnectTheEndPointsOfAPath)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    window->shown->window->makeKeyAndOrderFront(nullptr);
    window->shown->window->makeFirstResponder(window->canvas);
    const Point c = window->centre();
    BezierPath zigzag;
    zigzag.moveTo(Point(0, 0));
    zigzag.lineTo(Point(120, 100));
    zigzag.lineTo(Point(240, 0));
    const auto frame =
        addFrame(*window, Rect(c + Point(-120, -50), Size(240, 100)), FrameKind::Graphics, &zigzag);
    ASSERT_TRUE(frame);
    const auto view = viewOfFrame(*window, frame);
    ASSERT_TRUE(view);
    click(*window, c + Point(0, 220));
    const auto shape = actionsShape(frame)->shape();
    const auto pointAt = [&](int element) {
        Point points[3];
        shape->elementAtIndexAssociatedPoints(element, points);
        return view->toDocTransform().transformPoint(points[0]);
    };
    // A double click on the outline opens it on its path.
    multiClick(*window, (pointAt(0) + pointAt(1)) * 0.5, 2);
    testsupport::spinEventLoop(50);
    click(*window, pointAt(0));
    click(*window, pointAt(2), Qt::ShiftModifier);
    EXPECT_TRUE(actionsValidates(*window, "connectVectorPath:"));
    click(*window, pointAt(1), Qt::ShiftModifier);
    EXPECT_FALSE(actionsValidates(*window, "connectVectorPath:")) << "three points";
    click(*window, pointAt(1), Qt::ShiftModifier);
    ASSERT_TRUE(actionsValidates(*window, "connectVectorPath:"));

    const auto undo = window->shown->document->undoManager();
    undo->removeAllActions();
    ASSERT_TRUE(actionsChooseFromContextMenu(*window, pointAt(2), QStringLiteral("Path"),
                                             QStringLiteral("Connect Path"),
                                             QStringLiteral("actions-connect-menu.png")));
    EXPECT_TRUE(actionsIsClosed(frame));
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Connect Paths"));
    window->screenshot(QStringLiteral("actions-connect.png"));
    undo->undo();
    EXPECT_FALSE(actionsIsClosed(frame));
}

// A selected text frame is opened for its content from the context menu
// and closed again from it; neither leaves an undo step.
TEST(LayoutActions, OpenAndCloseAFrameFromTheContextMenu)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    window->shown->window->makeKeyAndOrderFront(nullptr);
    window->shown->window->makeFirstResponder(window->canvas);
    const Point c = window->centre();
    const auto text = addFrame(*window, Rect(c + Point(-100, -40), Size(200, 80)), FrameKind::Text);
    ASSERT_TRUE(text);
    const auto view = viewOfFrame(*window, text);
    ASSERT_TRUE(view);
    click(*window, c + Point(0, 220));
    EXPECT_FALSE(actionsValidates(*window, "openFrameRepresentations:")) << "nothing selected";
    click(*window, c + Point(-100, 0));
    ASSERT_EQ(selectedFrames(*window), QList<KPLRepresentationPtr>({text}));
    EXPECT_FALSE(actionsValidates(*window, "closeFrameRepresentations:"));
    const auto undo = window->shown->document->undoManager();
    testsupport::spinEventLoop(50);
    undo->removeAllActions();
    ASSERT_TRUE(actionsChooseFromContextMenu(*window, c + Point(-100, 0),
                                             QStringLiteral("Open Frame"), QString(),
                                             QStringLiteral("actions-open-frame-menu.png")));
    EXPECT_EQ(view->editState(), KPXEditState::OpenPath);
    ASSERT_TRUE(actionsValidates(*window, "closeFrameRepresentations:"));
    window->canvas->tryToPerform(QStringLiteral("closeFrameRepresentations:"), nullptr);
    EXPECT_EQ(view->editState(), KPXEditState::Closed);
    testsupport::spinEventLoop(50);
    EXPECT_FALSE(undo->canUndo());
}

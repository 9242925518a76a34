// The shape group tools: their sub-tools follow the vector shape server's
// lists, and a shape sub-tool draws a frame of its shape through the shared
// frame creation mode, by a drag or by a click and the rectangle panel.

#include "CreationToolsWindow.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"

#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"

#include "Foundation/UndoManager.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace platform;
using namespace creationtests;

namespace {

// Titles in the order of the sub-tools, so a comparison with a list checks their order too.
QStringList subToolTitles(const VRNEditModePtr &tool)
{
    QStringList titles;
    for (const auto &child : tool->childrenArray())
        titles.append(child->title());
    return titles;
}

// Null for a frame of another kind; the tests assert the result before reading flags or contents
// from it.
std::shared_ptr<KPLShapeRepresentation> asShape(const KPLRepresentationPtr &frame)
{
    return std::dynamic_pointer_cast<KPLShapeRepresentation>(frame);
}

} // namespace

TEST(ShapeGroupCreationTools, SubToolsFollowTheShapeLists)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    const auto lineGroup = layoutTool(LineGroupIdentifier);
    const auto shapes = layoutTool(ShapeToolIdentifier);
    const auto empty = layoutTool(EmptyShapeToolIdentifier);
    ASSERT_TRUE(lineGroup && shapes && empty);
    // Shape lists may already be registered when the test starts, so the checks count from these
    // sizes instead of assuming empty groups.
    const qsizetype linesBefore = lineGroup->childrenArray().size();
    const qsizetype shapesBefore = shapes->childrenArray().size();
    const QList<VRNEditModePtr> emptyChildren = empty->childrenArray();
    // The line group's own three tools come first.
    ASSERT_GE(linesBefore, 3);
    EXPECT_EQ(lineGroup->childrenArray().at(0)->subIdentifier(), SingleLineIdentifier);
    // The third and last of the fixed tools asks for a separator, which sets them apart from the
    // line shapes that follow.
    EXPECT_TRUE(lineGroup->childrenArray().at(2)->letSeparatorItemFollow());

    {
        // The lists are registered only as long as this object lives. The inner block ends its
        // life early so that the lines after it can check that the sub-tools go away again.
        const TestShapeLists lists;
        ASSERT_EQ(lineGroup->childrenArray().size(), linesBefore + 1);
        EXPECT_EQ(lineGroup->childrenArray().last()->title(), QStringLiteral("Diagonal"));
        // New sub-tools are appended, so everything from the old size onwards belongs to the
        // test's lists: one line shape in the line group, two area shapes here and two in the
        // empty-shape tool.
        const auto areaTools = shapes->childrenArray().mid(shapesBefore);
        ASSERT_EQ(areaTools.size(), 2);
        EXPECT_EQ(subToolTitles(shapes).mid(shapesBefore),
                  QStringList({QStringLiteral("Rectangle"), QStringLiteral("Star")}));
        // Static and parametric shapes are separated; none after the last.
        EXPECT_TRUE(areaTools[0]->letSeparatorItemFollow());
        EXPECT_FALSE(areaTools[1]->letSeparatorItemFollow());
        EXPECT_TRUE(areaTools[0]->checkEditModeFlag(VRNEditModeFlag::StandsForParent));
        EXPECT_EQ(areaTools[0]->toolTip(), QStringLiteral("Shape: Rectangle"));
        // The sub-identifier is the position among all the sub-tools, not within one list: with
        // none there before, the star has "1".
        EXPECT_EQ(areaTools[1]->subIdentifier(), QString::number(shapesBefore + 1));
        // The keys belong to the first sub-tool of each group. With other shapes registered
        // earlier that would be one of theirs, so the check applies only when the test's rectangle
        // comes first.
        if (shapesBefore == 0) {
            EXPECT_EQ(areaTools[0]->keyEquivalent(), QStringLiteral("M"));
            EXPECT_EQ(empty->childrenArray().first()->keyEquivalent(), QStringLiteral("F"));
        }
        EXPECT_EQ(empty->childrenArray().size(), emptyChildren.size() + 2);
    }
    // Removing the lists rebuilds the tools again.
    EXPECT_EQ(lineGroup->childrenArray().size(), linesBefore);
    EXPECT_EQ(shapes->childrenArray().size(), shapesBefore);

    // A change of a line list leaves the empty-shape tool's sub-tools alone.
    const QList<VRNEditModePtr> emptyNow = empty->childrenArray();
    auto lines = KPLVectorShapeList::createWithName(QStringLiteral("More lines"), 0,
                                                    QStringLiteral("CreationToolTests"));
    // The sub-tools are compared as pointers, so even a rebuild that gave equal titles in equal
    // order would fail the expectation below.
    KPLVectorShapeServer::sharedVectorShapeServer()->registerList(lines);
    EXPECT_EQ(empty->childrenArray(), emptyNow);
    // The server is shared by the whole process, so a list left registered would add to the
    // sub-tools seen by later tests.
    KPLVectorShapeServer::sharedVectorShapeServer()->unregisterList(lines.get());
}

TEST(ShapeGroupCreationTools, ARectangleAndAStarAreDrawnFromTheShapeTool)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    // Kept to the end of the test because the two sub-tools used below exist only while these
    // lists are registered.
    const TestShapeLists lists;
    const auto shapes = layoutTool(ShapeToolIdentifier);
    ASSERT_TRUE(shapes);
    // The last two sub-tools are the test's own, rectangle and then star, whatever shapes were
    // there before.
    const auto areaTools = shapes->childrenArray().mid(shapes->childrenArray().size() - 2);
    ASSERT_EQ(areaTools.size(), 2);
    const auto undo = window->shown->document->undoManager();
    const Point c = window->centre();
    const qsizetype before = window->framesAt(c).size();

    ASSERT_TRUE(window->activate(areaTools[0]));
    const Rect rectangle(c + Point(-180, -150), Size(140, 90));
    // The drag runs from the top left corner through an inner point to the corner at (-40, -60)
    // from the centre, 140 by 90 in all.
    dragThrough(*window, {rectangle.origin, rectangle.origin + Point(70, 40),
                          Point(rectangle.maxX(), rectangle.maxY())});
    ASSERT_EQ(window->framesAt(c).size(), before + 1);
    const auto rectFrame = asShape(window->framesAt(c).last());
    ASSERT_TRUE(rectFrame);
    EXPECT_TRUE(rectFrame->checkRepresentationFlag(4)) << "stroked";
    EXPECT_TRUE(rectFrame->checkRepresentationFlag(8)) << "filled";
    const Rect drawn = window->outlineInDocument(rectFrame).bounds();
    EXPECT_TRUE(isNear(drawn.origin, rectangle.origin, 2));
    EXPECT_NEAR(drawn.width(), 140, 2);
    EXPECT_NEAR(drawn.height(), 90, 2);
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("New Shape Frame"));
    // The tool stays active for the next shape.
    EXPECT_EQ(VRNEditModeManager::sharedEditModeManager()->activeEditMode(), areaTools[0]);

    ASSERT_TRUE(window->activate(areaTools[1]));
    const Rect starRect(c + Point(20, -20), Size(160, 160));
    dragThrough(*window, {starRect.origin, starRect.origin + Point(80, 80),
                          Point(starRect.maxX(), starRect.maxY())});
    ASSERT_EQ(window->framesAt(c).size(), before + 2);
    const BezierPath star = window->outlineInDocument(window->framesAt(c).last());
    // A five-pointed star has five outer and five inner corners, which makes ten points.
    EXPECT_EQ(elementEnds(star).size(), 10);
    // A regular five-pointed star is narrower than the circle around it: its width is the diameter
    // times sin 72 degrees, about 0.951. For 160 that is about 152.2, so a star stretched to the
    // full drag width would fail.
    EXPECT_NEAR(star.bounds().width(), 160 * 0.951, 3);
    window->saveScreenshot(QStringLiteral("shape-tool-rectangle-and-star.png"));

    // The star goes first, then the rectangle. Two undos are enough, so changing the sub-tool in
    // between left no step of its own.
    undo->undo();
    EXPECT_EQ(window->framesAt(c).size(), before + 1);
    undo->undo();
    EXPECT_EQ(window->framesAt(c).size(), before);
}

TEST(ShapeGroupCreationTools, AClickAsksForTheRectangle)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    const TestShapeLists lists;
    const auto shapes = layoutTool(ShapeToolIdentifier);
    const auto rectangleTool = shapes->childrenArray().at(shapes->childrenArray().size() - 2);
    ASSERT_TRUE(window->activate(rectangleTool));
    const Point c = window->centre();
    const qsizetype before = window->framesAt(c).size();

    // The panel is left without confirming first and confirmed second. Both rounds count from the
    // same starting number, so a frame made by the cancelled round would show as one too many in
    // either.
    for (const bool confirm : {false, true}) {
        bool panelSeen = false;
        // Has to be set up before the click, since the click is what brings up the panel. The
        // empty size stands for leaving the panel without a rectangle.
        answerRectanglePanel(confirm ? Size(120, 60) : Size(), &panelSeen);
        clickAt(*window, c + Point(-50, -50));
        EXPECT_TRUE(panelSeen);
        EXPECT_EQ(window->framesAt(c).size(), before + (confirm ? 1 : 0));
    }
    // Only the confirmed round made a frame, so the last one carries the typed size; a click alone
    // has no extent to take it from.
    const Rect typed = window->outlineInDocument(window->framesAt(c).last()).bounds();
    EXPECT_NEAR(typed.width(), 120, 1);
    EXPECT_NEAR(typed.height(), 60, 1);
}

TEST(ShapeGroupCreationTools, TheEmptyShapeToolDrawsAnInvisiblePlaceholder)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    const TestShapeLists lists;
    const auto empty = layoutTool(EmptyShapeToolIdentifier);
    ASSERT_TRUE(empty);
    const auto rectangleTool = empty->childrenArray().at(empty->childrenArray().size() - 2);
    ASSERT_TRUE(window->activate(rectangleTool));
    const auto undo = window->shown->document->undoManager();
    const Point c = window->centre();
    const qsizetype before = window->framesAt(c).size();

    dragThrough(*window, {c + Point(-100, -60), c, c + Point(100, 60)});
    ASSERT_EQ(window->framesAt(c).size(), before + 1);
    const auto frame = asShape(window->framesAt(c).last());
    ASSERT_TRUE(frame);
    // The same two flags that the shape tool's rectangle has set are clear here, so the
    // placeholder is drawn with neither stroke nor fill.
    EXPECT_FALSE(frame->checkRepresentationFlag(4));
    EXPECT_FALSE(frame->checkRepresentationFlag(8));
    const auto content = frame->contentRepresentation();
    // Both links are tested before the content type is read. The placeholder already holds a
    // content of the image type although no picture has been placed, and the single undo below
    // removes frame and content together.
    ASSERT_TRUE(content && content->content());
    EXPECT_EQ(content->content()->contentType()->typeIdentifier(), KPLImageContentType);
    undo->undo();
    EXPECT_EQ(window->framesAt(c).size(), before);
}

// The tool box's keys pick the tools: L the line, M the first shape, F the
// first placeholder shape, I the image tool.
TEST(ShapeGroupCreationTools, KeysPickTheToolsAndMDrawsTheFirstShape)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    // Registering lists rebuilds the tools' sub-tools and their tool-box
    // elements.
    const TestShapeLists lists;
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    // The sub-tools are read only after the lists are registered, because registering rebuilds
    // them and pointers taken earlier could belong to replaced ones.
    const auto shapes = layoutTool(ShapeToolIdentifier);
    const auto empty = layoutTool(EmptyShapeToolIdentifier);
    ASSERT_TRUE(shapes && empty);
    ASSERT_FALSE(shapes->childrenArray().isEmpty());

    // The order matters: M comes last, so the first shape's tool is the active one when the drag
    // below draws with it.
    const struct
    {
        Qt::Key key;
        VRNEditModePtr tool;
    } picks[] = {
        {Qt::Key_L, layoutTool(LineGroupIdentifier, SingleLineIdentifier)},
        {Qt::Key_F, empty->childrenArray().first()},
        {Qt::Key_I, layoutTool(ImageToolIdentifier)},
        {Qt::Key_M, shapes->childrenArray().first()},
    };
    for (const auto &pick : picks) {
        ASSERT_TRUE(pick.tool);
        if (pick.key == Qt::Key_L || pick.key == Qt::Key_I) {
            EXPECT_FALSE(pick.tool->toolImage().isNull()) << "the tool box shows its picture";
        }
        typeKey(*window, pick.key);
        EXPECT_EQ(manager->activeEditMode(), pick.tool) << pick.tool->title().toStdString();
    }

    // The first shape is the rectangle.
    const Point c = window->centre();
    const qsizetype before = window->framesAt(c).size();
    dragThrough(*window, {c + Point(-60, -40), c, c + Point(60, 40)});
    ASSERT_EQ(window->framesAt(c).size(), before + 1);
    // Four corners tell the rectangle from the ten-cornered star, which shows that the key picked
    // the first shape and that the drag used it.
    EXPECT_EQ(elementEnds(window->outlineInDocument(window->framesAt(c).last())).size(), 4);
}

// The image tool: a frame drawn by a drag, then a real open panel in which
// the test types the file's path; the picture is imported into the frame.

#include "CreationToolsWindow.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"

#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"

#include "Foundation/TypeIdentifier.h"
#include "Foundation/UndoManager.h"
#include "Interface/Alert.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace platform;
using namespace creationtests;

namespace {

// Answers the open panel once it is up: types the path and presses the
// accept button, or cancels with an empty path. Sets seen when it found
// the panel and filters to its file filters.
void answerOpenPanel(const QString &path, bool *seen, QStringList *filters)
{
    QTimer::singleShot(300, [path, seen, filters] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        *seen = true;
        *filters = dialog->nameFilters();
        testsupport::answerFileDialog(dialog, path);
    });
}

std::shared_ptr<KPLShapeRepresentation> lastImageFrame(ToolWindow &window, const Point &at)
{
    const auto frames = window.framesAt(at);
    return frames.isEmpty() ? nullptr
                            : std::dynamic_pointer_cast<KPLShapeRepresentation>(frames.last());
}

std::shared_ptr<KPLContent> contentOf(const std::shared_ptr<KPLShapeRepresentation> &frame)
{
    const auto representation = frame ? frame->contentRepresentation() : nullptr;
    return representation ? representation->content() : nullptr;
}

struct ImageToolFixture
{
    // The frame's outline is the default area shape.
    TestShapeLists shapes;
    std::unique_ptr<ToolWindow> window;
    VRNEditModePtr tool;
    QStringList panelFilters;
    Point c;
    qsizetype before = 0;

    bool open()
    {
        window = openToolWindow();
        if (!window)
            return false;
        tool = layoutTool(ImageToolIdentifier);
        if (!tool || !window->activate(tool))
            return false;
        c = window->centre();
        before = window->framesAt(c).size();
        return true;
    }
    // Draws a frame and answers the panel with the path.
    bool drawFrameAndChoose(const QString &path)
    {
        bool seen = false;
        dragThrough(*window, {c + Point(-120, -80), c, c + Point(80, 60)}, {},
                    [&] { answerOpenPanel(path, &seen, &panelFilters); });
        return seen;
    }
};

} // namespace

TEST(ImageCreationTool, ImportsTheChosenPictureIntoTheNewFrame)
{
    ImageToolFixture f;
    ASSERT_TRUE(f.open());
    EXPECT_EQ(f.tool->keyEquivalent(), QStringLiteral("I"));
    const QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("swatch.png"));
    QImage swatch(120, 80, QImage::Format_RGB32);
    swatch.fill(QColor(200, 40, 40));
    ASSERT_TRUE(swatch.save(picture));
    const auto undo = f.window->shown->document->undoManager();

    ASSERT_TRUE(f.drawFrameAndChoose(picture));
    // The panel offers the image types, SVG among them.
    EXPECT_TRUE(f.panelFilters.join(' ').contains(QStringLiteral("*.svg")))
        << f.panelFilters.join(' ').toStdString();
    EXPECT_TRUE(f.panelFilters.join(' ').contains(QStringLiteral("*.png")));
    ASSERT_EQ(f.window->framesAt(f.c).size(), f.before + 1);
    const auto frame = lastImageFrame(*f.window, f.c);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->proportional());
    ASSERT_TRUE(testsupport::spinUntil([&] { return contentOf(frame) != nullptr; }));
    EXPECT_EQ(contentOf(frame)->contentType()->typeIdentifier(), KPLImageContentType);
    testsupport::spinEventLoop(200);
    f.window->saveScreenshot(QStringLiteral("image-tool-imported.png"));

    // Frame and picture are two undo steps.
    undo->undo();
    EXPECT_EQ(contentOf(frame), nullptr);
    EXPECT_EQ(f.window->framesAt(f.c).size(), f.before + 1);
    undo->undo();
    EXPECT_EQ(f.window->framesAt(f.c).size(), f.before);
}

TEST(ImageCreationTool, CancellingThePanelLeavesAnEmptyFrame)
{
    ImageToolFixture f;
    ASSERT_TRUE(f.open());
    // While the tool is active, handles cannot be dragged.
    EXPECT_FALSE(f.window->shown->view()->grabpointsEditable());
    ASSERT_TRUE(f.drawFrameAndChoose(QString()));
    ASSERT_EQ(f.window->framesAt(f.c).size(), f.before + 1);
    EXPECT_EQ(contentOf(lastImageFrame(*f.window, f.c)), nullptr);
    EXPECT_EQ(f.window->shown->document->undoManager()->undoActionName(),
              QStringLiteral("New Image Frame"));
    f.window->shown->document->undoManager()->undo();
    EXPECT_EQ(f.window->framesAt(f.c).size(), f.before);
    // Leaving the tool makes them editable again.
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    ASSERT_TRUE(f.window->activate(manager->defaultTool()));
    EXPECT_TRUE(f.window->shown->view()->grabpointsEditable());
}

// A click asks for the frame's rectangle first, then for the picture.
TEST(ImageCreationTool, AClickAsksForTheRectangleThenThePicture)
{
    ImageToolFixture f;
    ASSERT_TRUE(f.open());
    bool rectangleAsked = false, pictureAsked = false;
    answerRectanglePanel(Size(90, 50), &rectangleAsked,
                         [&] { answerOpenPanel(QString(), &pictureAsked, &f.panelFilters); });
    clickAt(*f.window, f.c + Point(-40, -40));
    EXPECT_TRUE(rectangleAsked);
    EXPECT_TRUE(pictureAsked);
    ASSERT_EQ(f.window->framesAt(f.c).size(), f.before + 1);
    const Rect typed = f.window->outlineInDocument(f.window->framesAt(f.c).last()).bounds();
    EXPECT_NEAR(typed.width(), 90, 1);
    EXPECT_NEAR(typed.height(), 50, 1);
}

TEST(ImageCreationTool, AnUnreadablePictureIsReportedAndTheFrameStaysEmpty)
{
    ImageToolFixture f;
    ASSERT_TRUE(f.open());
    const QTemporaryDir folder;
    const QString broken = folder.filePath(QStringLiteral("broken.png"));
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("\x89PNG\r\n\x1a\n this is no picture", 28));
    }
    QStringList presented;
    const auto previous = Alert::setModalHandler([&](const Alert &alert) {
        presented.append(alert.messageText());
        return FirstButtonReturn;
    });
    ASSERT_TRUE(f.drawFrameAndChoose(broken));
    EXPECT_TRUE(testsupport::spinUntil([&] { return !presented.isEmpty(); }));
    Alert::setModalHandler(previous);
    ASSERT_EQ(f.window->framesAt(f.c).size(), f.before + 1);
    EXPECT_EQ(contentOf(lastImageFrame(*f.window, f.c)), nullptr);
    // Only the frame went into the undo stack.
    EXPECT_EQ(f.window->shown->document->undoManager()->undoActionName(),
              QStringLiteral("New Image Frame"));
}

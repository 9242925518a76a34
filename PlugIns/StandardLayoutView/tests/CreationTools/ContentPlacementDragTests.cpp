// The placement cursor by drags: the frame creation mode draws the frame
// and the current item goes into it; the cursor then shows the next item.

#include "CreationToolsWindow.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "EditModes/VRNContentPlacementEditMode/VRNContentPlacementEditMode.h"
#include "EditModes/VRNFrameMaskEditMode/VRNFrameMaskEditMode.h"
#include "MediaSystem/KPLContentImportOperation/KPLContentImportOperation.h"

#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"

#include "Foundation/UndoManager.h"
#include "Geometry/BezierPath.h"
#include "Interface/Cursor.h"
#include "TestSupport.h"

#include <QImage>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace platform;
using namespace creationtests;

namespace {

QUrl writeDragPicture(const QTemporaryDir &folder, const QString &name, int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(QColor(60, 120, 200));
    const QString path = folder.filePath(name);
    return picture.save(path) ? QUrl::fromLocalFile(path) : QUrl();
}

std::shared_ptr<KPLContent> draggedContentOf(const KPLRepresentationPtr &frame)
{
    const auto shape = std::dynamic_pointer_cast<KPLShapeRepresentation>(frame);
    const auto representation = shape ? shape->contentRepresentation() : nullptr;
    return representation ? representation->content() : nullptr;
}

} // namespace

TEST(ContentPlacementDrag, ADragDrawsTheFrameForTheItemAndTheCursorMovesToTheNextItem)
{
    TestShapeLists shapes;
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    const auto placement = std::dynamic_pointer_cast<VRNContentPlacementEditMode>(
        manager->editModeWithIdentifier(VRNContentPlacementEditModeIdentifier));
    ASSERT_TRUE(placement);
    const QTemporaryDir folder;
    // The second picture is small: its thumbnail is shown at its own size.
    placement->setupWithContentURLs({writeDragPicture(folder, QStringLiteral("wide.png"), 600, 300),
                                     writeDragPicture(folder, QStringLiteral("small.png"), 40, 30)},
                                    {{kKPLImportOptionAdjustRule, 2u}});
    ASSERT_TRUE(window->activate(placement));

    const Point c = window->centre();
    dragThrough(*window, {c + Point(-100, -80), c, c + Point(100, 20)});
    KPLRepresentationPtr frame;
    ASSERT_TRUE(testsupport::spinUntil([&] {
        const auto frames = window->framesAt(c + Point(0, -30));
        frame = frames.isEmpty() ? nullptr : frames.last();
        return frame && draggedContentOf(frame);
    }));
    // The frame has the dragged size.
    const Rect placed = window->outlineInDocument(frame).bounds();
    EXPECT_NEAR(placed.width(), 200, 1.0);
    EXPECT_NEAR(placed.height(), 100, 1.0);
    window->saveScreenshot(QStringLiteral("placement-dragged.png"));

    // The placement stays for the next item, under the frame mask mode of
    // the picture frame just filled.
    const auto maskModeActive = [&] {
        const auto active = manager->activeEditMode();
        return active && active->identifier() == VRNFrameMaskEditModeIdentifier;
    };
    ASSERT_TRUE(testsupport::spinUntil([&] {
        return manager->editModeStack().contains(placement) && maskModeActive();
    })) << "active: "
        << (manager->activeEditMode() ? manager->activeEditMode()->identifier().toStdString()
                                      : "none");
    EXPECT_EQ(placement->indexOfCurrentItem(), 1);
    EXPECT_EQ(placement->numberOfRemainingItems(), 1u);
    const auto cursor = placement->cursor();
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor, placement->creationCursorForCurrentItem());
    EXPECT_EQ(cursor->image().width(), qRound(cursor->hotSpot().x) + 40);
    EXPECT_EQ(cursor->image().height(), qRound(cursor->hotSpot().y) + 30);
    // Undo takes the content, then the drawn frame.
    window->shown->document->undoManager()->undo();
    EXPECT_FALSE(draggedContentOf(frame));

    // Escape ends the frame mask mode (when the undo left it), then the
    // placement with the item left.
    if (maskModeActive()) {
        typeKey(*window, Qt::Key_Escape);
        ASSERT_EQ(manager->activeEditMode(), placement);
    }
    typeKey(*window, Qt::Key_Escape);
    EXPECT_NE(manager->activeEditMode(), placement);
    EXPECT_EQ(placement->indexOfCurrentItem(), -1);
}

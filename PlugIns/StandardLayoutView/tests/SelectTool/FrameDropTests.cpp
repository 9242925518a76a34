// Pictures dropped into a layout window from outside: the drop reaches the
// view as the window system delivers it (drag-enter, drag-move and drop
// events carrying the file's URL), and becomes a new frame centred on the
// drop point at the picture's own size, shrunk to the visible area, or the
// new content of the frame under the point.

#include "SelectToolFixture.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModelCommands/RepresentationContainer/VRNRepresentationContainer.h"

#include "Foundation/UndoManager.h"
#include "Interface/Alert.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

using namespace platform;
using namespace selecttooltests;

namespace {

QList<KPLRepresentationPtr> framesOfFirstPage(ToolWindow &window)
{
    const auto model = window.shown->document->model();
    const auto layout = std::static_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager());
    const auto layer = layout->pageContainerRepresentations()
                           .first()
                           ->pageContainer()
                           ->containerLayerRepresentationForLayerIndex(0)
                           ->pageContainerLayer();
    QList<KPLRepresentationPtr> frames;
    const VRNRepresentationContainer container(layer);
    for (qint64 i = 0; i < container.count(); ++i)
        frames.append(container.at(i));
    return frames;
}

// A frame's bounds in the document's coordinates (those of the drop point).
Rect documentBoundsOf(ToolWindow &window, const KPLRepresentationPtr &frame)
{
    const auto view = viewOfFrame(window, frame);
    if (!view)
        return {};
    const Rect bounds = view->pathBounds();
    const Point a = view->toDocTransform().transformPoint(Point(bounds.minX(), bounds.minY()));
    const Point b = view->toDocTransform().transformPoint(Point(bounds.maxX(), bounds.maxY()));
    return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

// Drags the files over the layout view and drops them at the document
// point; whether the view took the drop.
bool dropFilesAt(ToolWindow &window, const QStringList &paths, const Point &at)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data.setUrls(urls);
    QWidget *target = window.canvas->widget();
    const QPoint p = target->mapFrom(window.shown->window->widget(), window.at(at));
    QDragEnterEvent enter(p, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(p, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &move);
    if (!move.isAccepted())
        return false;
    QDropEvent drop(QPointF(p), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// A 600 x 300 pixel picture at 300 pixels per inch.
QString writePicture(const QTemporaryDir &folder, const QString &name, const QColor &colour)
{
    QImage picture(600, 300, QImage::Format_RGB32);
    picture.fill(colour);
    picture.setDotsPerMeterX(qRound(300 / 0.0254));
    picture.setDotsPerMeterY(qRound(300 / 0.0254));
    const QString path = folder.filePath(name);
    return picture.save(path) ? path : QString();
}

std::shared_ptr<KPLContent> contentOfFrame(const KPLRepresentationPtr &frame)
{
    const auto shape = std::dynamic_pointer_cast<KPLShapeRepresentation>(frame);
    const auto representation = shape ? shape->contentRepresentation() : nullptr;
    return representation ? representation->content() : nullptr;
}

} // namespace

TEST(LayoutViewDrop, ADroppedPictureBecomesAFrameOfItsSizeInsideTheVisibleArea)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    const QTemporaryDir folder;
    const QString picture = writePicture(folder, QStringLiteral("wide.png"), QColor(40, 90, 200));
    ASSERT_FALSE(picture.isEmpty());
    const Rect visible =
        window->docView()->inverseTransformRect(window->canvas->visibleRect().value_or(Rect()));
    ASSERT_GT(visible.width(), 300);

    struct Case
    {
        const char *where;
        Point at;
        Size size;
    };
    const Point middle = window->centre();
    // The window rounds the point to a pixel: at the window's zoom (over
    // 50 %) half a pixel is less than a point.
    const double halfPixel = 1.0;
    const Case cases[] = {
        // 600 x 300 px at 300 ppi: 144 x 72 pt, centred on the drop.
        {"middle", middle, Size(144, 72)},
        // 20 pt from the visible left edge: about 40 x 20 pt, still 2:1.
        {"near the edge", Point(visible.minX() + 20, middle.y), Size()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        const qsizetype before = framesOfFirstPage(*window).size();
        ASSERT_TRUE(dropFilesAt(*window, {picture}, c.at));
        ASSERT_TRUE(testsupport::spinUntil(
            [&] { return framesOfFirstPage(*window).size() == before + 1; }));
        const auto frame = framesOfFirstPage(*window).last();
        ASSERT_TRUE(contentOfFrame(frame));
        EXPECT_EQ(contentOfFrame(frame)->contentType()->typeIdentifier(), KPLImageContentType);
        // Centred on the drop (within the half pixel the window rounds the
        // point to), exactly 2:1, inside the visible area.
        const Rect placed = documentBoundsOf(*window, frame);
        EXPECT_NEAR(placed.center().x, c.at.x, halfPixel);
        EXPECT_NEAR(placed.center().y, c.at.y, halfPixel);
        EXPECT_NEAR(placed.width() / placed.height(), 2.0, 1e-9);
        EXPECT_GE(placed.minX(), visible.minX() - 1e-6);
        if (c.size.width > 0) {
            EXPECT_NEAR(placed.width(), c.size.width, 1e-6);
            EXPECT_NEAR(placed.height(), c.size.height, 1e-6);
        } else {
            // As wide as twice the distance to the visible edge.
            EXPECT_NEAR(placed.width(), 2 * (placed.center().x - visible.minX()), 1e-6);
            EXPECT_LT(placed.width(), 144);
        }
        EXPECT_TRUE(frame->proportional());
    }
    window->screenshot(QStringLiteral("pictures-dropped.png"));
    // Each drop is one undo step.
    const qsizetype after = framesOfFirstPage(*window).size();
    window->shown->document->undoManager()->undo();
    EXPECT_EQ(framesOfFirstPage(*window).size(), after - 1);
}

TEST(LayoutViewDrop, APictureDroppedOnAFrameReplacesItsContentInOneUndoStep)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    const QTemporaryDir folder;
    const QString first = writePicture(folder, QStringLiteral("first.png"), QColor(200, 40, 40));
    const QString second = writePicture(folder, QStringLiteral("second.png"), QColor(40, 160, 60));
    const Point c = window->centre();
    const Rect r(c.x - 100, c.y - 60, 200, 120);
    const auto frame = addFrame(*window, r);
    ASSERT_TRUE(frame);
    const qsizetype before = framesOfFirstPage(*window).size();

    ASSERT_TRUE(dropFilesAt(*window, {first}, r.center()));
    ASSERT_TRUE(testsupport::spinUntil([&] { return contentOfFrame(frame) != nullptr; }));
    const auto firstContent = contentOfFrame(frame);
    ASSERT_TRUE(dropFilesAt(*window, {second}, r.center()));
    ASSERT_TRUE(testsupport::spinUntil([&] { return contentOfFrame(frame) != firstContent; }));
    EXPECT_EQ(framesOfFirstPage(*window).size(), before);
    window->screenshot(QStringLiteral("picture-dropped-on-frame.png"));
    window->shown->document->undoManager()->undo();
    EXPECT_EQ(contentOfFrame(frame), firstContent);
}

TEST(LayoutViewDrop, AnUnreadablePictureIsReportedAndMakesNoFrame)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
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
    const qsizetype before = framesOfFirstPage(*window).size();
    dropFilesAt(*window, {broken}, window->centre());
    EXPECT_TRUE(testsupport::spinUntil([&] { return !presented.isEmpty(); }));
    Alert::setModalHandler(previous);
    EXPECT_EQ(framesOfFirstPage(*window).size(), before);
}

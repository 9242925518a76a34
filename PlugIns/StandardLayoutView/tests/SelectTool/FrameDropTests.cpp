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
#include "TextSystem/KPLTextFrameTypeHandler/KPLTextFrameTypeHandler.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include "AppKit/GenericEditorSystem/VRNDocumentEditorDocumentView.h"
#include "Foundation/Operation.h"
#include "Foundation/OperationQueue.h"
#include "Foundation/UndoManager.h"
#include "Interface/Alert.h"
#include "Interface/Button.h"
#include "Interface/Window.h"
#include "TestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDrag>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <unistd.h>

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

std::shared_ptr<KPLContent> dropContentOfFrame(const KPLRepresentationPtr &frame)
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
        ASSERT_TRUE(dropContentOfFrame(frame));
        EXPECT_EQ(dropContentOfFrame(frame)->contentType()->typeIdentifier(), KPLImageContentType);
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
    ASSERT_TRUE(testsupport::spinUntil([&] { return dropContentOfFrame(frame) != nullptr; }));
    const auto firstContent = dropContentOfFrame(frame);
    ASSERT_TRUE(dropFilesAt(*window, {second}, r.center()));
    ASSERT_TRUE(testsupport::spinUntil([&] { return dropContentOfFrame(frame) != firstContent; }));
    EXPECT_EQ(framesOfFirstPage(*window).size(), before);
    window->screenshot(QStringLiteral("picture-dropped-on-frame.png"));
    window->shown->document->undoManager()->undo();
    EXPECT_EQ(dropContentOfFrame(frame), firstContent);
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

namespace {

// Dragged files whose source reads them out on each request and gives up
// its data once told to (as an X drag source may by the time the button is
// released); counts the reads.
class CountingDragData : public QMimeData
{
public:
    explicit CountingDragData(QList<QUrl> urls) : m_urls(std::move(urls)) {}
    QStringList formats() const override { return {QStringLiteral("text/uri-list")}; }
    bool hasFormat(const QString &type) const override { return formats().contains(type); }
    int reads = 0;
    bool gone = false;

protected:
    QVariant retrieveData(const QString &type, QMetaType) const override
    {
        if (type != QLatin1String("text/uri-list"))
            return {};
        ++const_cast<CountingDragData *>(this)->reads;
        if (gone)
            return QByteArray();
        QByteArray list;
        for (const QUrl &url : m_urls)
            list += url.toEncoded() + "\r\n";
        return list;
    }

private:
    QList<QUrl> m_urls;
};

} // namespace

// The dragged data is read once, when the drag enters, not at every move;
// a drop whose source no longer hands the data out still makes the frame
// from what the drag brought.
TEST(LayoutViewDrop, TheDraggedDataIsReadOnceAndServesTheDrop)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    const QTemporaryDir folder;
    const QString picture = writePicture(folder, QStringLiteral("once.png"), QColor(90, 40, 200));
    ASSERT_FALSE(picture.isEmpty());
    CountingDragData data({QUrl::fromLocalFile(picture)});
    QWidget *target = window->canvas->widget();
    const QPoint p = target->mapFrom(window->shown->window->widget(), window->at(window->centre()));
    const qsizetype before = framesOfFirstPage(*window).size();
    QDragEnterEvent enter(p, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    for (int step = 1; step <= 5; ++step) {
        QDragMoveEvent move(p + QPoint(step, step), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &move);
        EXPECT_TRUE(move.isAccepted());
    }
    EXPECT_EQ(data.reads, 1);
    data.gone = true;
    QDropEvent drop(QPointF(p + QPoint(5, 5)), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_TRUE(
        testsupport::spinUntil([&] { return framesOfFirstPage(*window).size() == before + 1; }));
    // The next drag reads its own data.
    data.gone = false;
    QDragEnterEvent again(p, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &again);
    EXPECT_EQ(data.reads, 2);
    QDragLeaveEvent leave;
    QApplication::sendEvent(target, &leave);
}

namespace {

platform::Button *buttonIn(platform::View &view)
{
    if (auto *button = dynamic_cast<platform::Button *>(&view))
        return button;
    for (const auto &subview : view.subviews())
        if (platform::Button *found = buttonIn(*subview))
            return found;
    return nullptr;
}

} // namespace

// Dropping a folder's worth of pictures shows the processing sheet; its
// Cancel, clicked while the imports wait, stops them all and the document
// stays as it was, without an alert.
TEST(LayoutViewDrop, CancellingALongDropLeavesTheDocumentUnchanged)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    const QTemporaryDir folder;
    QStringList pictures;
    for (int i = 0; i < 6; ++i)
        pictures << writePicture(folder, QStringLiteral("picture-%1.png").arg(i),
                                 QColor(30 * i, 90, 200));
    auto *editor = dynamic_cast<VRNDocumentEditorDocumentView *>(window->canvas.get());
    ASSERT_NE(editor, nullptr);
    const auto queue = editor->processingQueue();
    ASSERT_TRUE(queue);
    // The imports queue up behind work that runs until the test lets it go.
    queue->setMaxConcurrentOperationCount(1);
    std::atomic<bool> release{false};
    queue->addOperation(platform::Operation::withBlock([&release] {
        while (!release)
            QThread::msleep(10);
    }));
    QStringList presented;
    const auto previous = Alert::setModalHandler([&](const Alert &alert) {
        presented.append(alert.messageText());
        return FirstButtonReturn;
    });
    const qsizetype before = framesOfFirstPage(*window).size();
    ASSERT_TRUE(dropFilesAt(*window, pictures, window->centre()));
    platform::WindowPtr sheet;
    ASSERT_TRUE(testsupport::spinUntil([&] {
        sheet = window->shown->window->attachedSheet();
        return sheet && sheet->isVisible() && sheet->contentView();
    }));
    window->screenshot(QStringLiteral("drop-processing-sheet.png"));
    platform::Button *cancel = buttonIn(*sheet->contentView());
    ASSERT_NE(cancel, nullptr);
    QWidget *widget = cancel->controlWidget();
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    EXPECT_TRUE(testsupport::spinUntil([&] { return !window->shown->window->attachedSheet(); }));
    release = true;
    queue->waitUntilAllOperationsAreFinished();
    testsupport::spinEventLoop(300);
    Alert::setModalHandler(previous);
    EXPECT_EQ(framesOfFirstPage(*window).size(), before);
    EXPECT_TRUE(presented.isEmpty()) << presented.join(QLatin1Char('\n')).toStdString();
    queue->setMaxConcurrentOperationCount(
        platform::OperationQueue::DefaultMaxConcurrentOperationCount);
}

namespace {

// The window of the second X client: pressing in it and moving the pointer
// drags the file's URL away, as a file manager does.
// With a MIME type, it drags the file's bytes as data of that type, as a
// text editor drags its selected text.
class XdndFileSourceWidget : public QWidget
{
public:
    explicit XdndFileSourceWidget(QString path, QString mimeType = {})
        : m_path(std::move(path)), m_mimeType(std::move(mimeType))
    {
    }

protected:
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (m_dragging || !(event->buttons() & Qt::LeftButton))
            return;
        m_dragging = true;
        auto *data = new QMimeData;
        if (m_mimeType.isEmpty()) {
            data->setUrls({QUrl::fromLocalFile(m_path)});
        } else {
            QFile file(m_path);
            if (file.open(QIODevice::ReadOnly))
                data->setData(m_mimeType, file.readAll());
        }
        auto *drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropAction done = drag->exec(Qt::CopyAction);
        std::printf("DRAGGED %d\n", int(done));
        std::fflush(stdout);
    }

private:
    QString m_path;
    QString m_mimeType;
    bool m_dragging = false;
};

} // namespace

// The second process: shows the drag source where it is told and waits for
// the pointer; ends when its input closes.
TEST(LayoutViewXdndSource, OffersTheFileToDragAway)
{
    const QString path = qEnvironmentVariable("SORVINA_XDND_SOURCE");
    if (path.isEmpty())
        GTEST_SKIP() << "runs as the second process of AFileDraggedFromAnotherClientBecomesAFrame";
    const QStringList at = qEnvironmentVariable("SORVINA_XDND_AT").split(QLatin1Char(','));
    ASSERT_EQ(at.size(), 2);
    XdndFileSourceWidget source(path, qEnvironmentVariable("SORVINA_XDND_MIME"));
    source.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    source.setGeometry(at[0].toInt(), at[1].toInt(), 120, 120);
    source.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&source));
    testsupport::spinEventLoop(200);
    std::printf("READY\n");
    std::fflush(stdout);
    bool closed = false;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            closed = true;
    });
    testsupport::spinUntil([&] { return closed; }, 120000);
}

namespace {

// Drags the file (or, with a MIME type, its bytes as data of that type)
// from a second X client onto the middle of the layout window, the pointer
// moved by the X test extension; answers what the source said.
QString dragFromAnotherClient(ToolWindow &window, const QString &path, const QString &mimeType)
{
    const QPoint target = window.handle()->mapToGlobal(window.at(window.centre()));
    // The source stands beside the layout window, on the same screen.
    const QRect frame = window.handle()->frameGeometry();
    const QPoint sourceAt = frame.right() + 140 < 1600
                                ? QPoint(frame.right() + 10, frame.top() + 10)
                                : QPoint(frame.left() + 10, std::min(frame.bottom() + 10, 1070));

    QProcess source;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SORVINA_XDND_SOURCE"), path);
    if (!mimeType.isEmpty())
        env.insert(QStringLiteral("SORVINA_XDND_MIME"), mimeType);
    env.insert(QStringLiteral("SORVINA_XDND_AT"),
               QStringLiteral("%1,%2").arg(sourceAt.x()).arg(sourceAt.y()));
    source.setProcessEnvironment(env);
    source.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=LayoutViewXdndSource.*")});
    EXPECT_TRUE(source.waitForStarted());
    QString said;
    const bool ready = testsupport::spinUntil(
        [&] {
            said += QString::fromUtf8(source.readAllStandardOutput());
            return said.contains(QStringLiteral("READY"));
        },
        60000);
    EXPECT_TRUE(ready) << qPrintable(said);
    if (!ready)
        return said;

    const QPoint press = sourceAt + QPoint(60, 60);
    const auto number = [](int value) { return QString::number(value); };
    QProcess pointer;
    pointer.start(
        QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), number(press.x()),           number(press.y()),
         QStringLiteral("sleep"),     QStringLiteral("0.3"),       QStringLiteral("mousedown"),
         QStringLiteral("1"),         QStringLiteral("sleep"),     QStringLiteral("0.2"),
         QStringLiteral("mousemove"), number(press.x() + 20),      number(press.y() + 20),
         QStringLiteral("sleep"),     QStringLiteral("0.3"),       QStringLiteral("mousemove"),
         number(target.x() - 30),     number(target.y() - 20),     QStringLiteral("sleep"),
         QStringLiteral("0.4"),       QStringLiteral("mousemove"), number(target.x()),
         number(target.y()),          QStringLiteral("sleep"),     QStringLiteral("0.6"),
         QStringLiteral("mouseup"),   QStringLiteral("1")});
    EXPECT_TRUE(pointer.waitForStarted());
    // This process answers the drag while the pointer moves.
    EXPECT_TRUE(
        testsupport::spinUntil([&] { return pointer.state() == QProcess::NotRunning; }, 30000));
    testsupport::spinUntil(
        [&] {
            said += QString::fromUtf8(source.readAllStandardOutput());
            return said.contains(QStringLiteral("DRAGGED"));
        },
        10000);
    source.closeWriteChannel();
    EXPECT_TRUE(source.waitForFinished(30000));
    return said;
}

} // namespace

// A file dragged by another program on the same X server (through the X
// drag-and-drop protocol) and dropped on the page becomes a frame of the
// picture's size centred on the drop point.
TEST(LayoutViewDrop, AFileDraggedFromAnotherClientBecomesAFrame)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    const QTemporaryDir folder;
    const QString picture =
        writePicture(folder, QStringLiteral("dragged.png"), QColor(200, 90, 40));
    ASSERT_FALSE(picture.isEmpty());
    const Point middle = window->centre();
    const qsizetype before = framesOfFirstPage(*window).size();
    const QString said = dragFromAnotherClient(*window, picture, {});
    EXPECT_TRUE(said.contains(QStringLiteral("DRAGGED 1"))) << qPrintable(said);
    EXPECT_TRUE(testsupport::spinUntil(
        [&] { return framesOfFirstPage(*window).size() == before + 1; }, 10000));
    if (framesOfFirstPage(*window).size() == before + 1) {
        const Rect placed = documentBoundsOf(*window, framesOfFirstPage(*window).last());
        EXPECT_NEAR(placed.width(), 144, 1e-6);
        EXPECT_NEAR(placed.height(), 72, 1e-6);
        EXPECT_NEAR(placed.center().x, middle.x, 1.0);
        EXPECT_NEAR(placed.center().y, middle.y, 1.0);
    }
    window->screenshot(QStringLiteral("frame-dropped-from-another-client.png"));
}

// Plain and rich text dragged from another client and dropped on the page
// becomes a text frame centred on the drop point.
TEST(LayoutViewDrop, TextDraggedFromAnotherClientBecomesATextFrame)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    const QTemporaryDir folder;
    struct Case
    {
        const char *mimeType;
        QByteArray data;
    };
    const Case cases[] = {
        {"text/plain", "Plain words dropped"},
        {"text/rtf", R"({\rtf1\ansi{\fonttbl\f0\fswiss Helvetica;}\f0 Rich {\b words} dropped})"},
    };
    for (const Case &dropped : cases) {
        SCOPED_TRACE(dropped.mimeType);
        const auto window = openToolWindow();
        ASSERT_TRUE(window);
        const QString path = folder.filePath(
            QStringLiteral("dragged-%1.txt")
                .arg(QString::fromLatin1(dropped.mimeType).section(QLatin1Char('/'), 1)));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(dropped.data);
        file.close();
        const Point middle = window->centre();
        const qsizetype before = framesOfFirstPage(*window).size();
        const QString said =
            dragFromAnotherClient(*window, path, QString::fromLatin1(dropped.mimeType));
        EXPECT_TRUE(said.contains(QStringLiteral("DRAGGED 1"))) << qPrintable(said);
        ASSERT_TRUE(testsupport::spinUntil(
            [&] { return framesOfFirstPage(*window).size() == before + 1; }, 10000));
        const auto frame = framesOfFirstPage(*window).last();
        const auto content = dropContentOfFrame(frame);
        auto *text = content
                         ? dynamic_cast<KPLTextFrameTypeHandler *>(content->contentTypeHandler())
                         : nullptr;
        ASSERT_NE(text, nullptr);
        const auto storage = text->textStorageOfContent(content.get());
        ASSERT_TRUE(storage);
        EXPECT_TRUE(storage->string().simplified().endsWith(QStringLiteral("words dropped")))
            << storage->string().toStdString();
        const Rect placed = documentBoundsOf(*window, frame);
        EXPECT_NEAR(placed.center().x, middle.x, 1.0);
        EXPECT_NEAR(placed.center().y, middle.y, 1.0);
        window->screenshot(QStringLiteral("text-dropped-from-another-client-%1.png")
                               .arg(QString::fromLatin1(dropped.mimeType).section('/', 1)));
    }
}

// Cut, copy, paste and paste in place of frames in layout windows, worked
// with real key events through the program's Edit menu: within one
// document, between two, and from a second running process of the program;
// frame data that is not what a copy writes is refused with an error.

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
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"
#include "EditModes/Generic/VRNGenericEditMode.h"

#include "AppKit/Transformations/VRNAffineTransform/VRNAffineTransform.h"
#include "AppKit/VRNPasteboardObject/VRNPasteboardObject.h"

#include "Foundation/TypeIdentifier.h"
#include "Foundation/UndoManager.h"
#include "Interface/Alert.h"
#include "Interface/Application.h"
#include "Interface/Menu.h"
#include "Interface/Pasteboard.h"
#include "Interface/Window.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

using namespace platform;
using namespace selecttooltests;

namespace {

// The program's Edit menu entries for frames, as the application builds
// them, so that the key presses go through the menu's key equivalents.
std::shared_ptr<Menu> installEditMenu()
{
    auto main = create<Menu>(QStringLiteral("Main"));
    auto edit = create<Menu>(QStringLiteral("Edit"));
    edit->addItemWithTitle(QStringLiteral("Cut"), QStringLiteral("cut:"), QStringLiteral("x"));
    edit->addItemWithTitle(QStringLiteral("Copy"), QStringLiteral("copy:"), QStringLiteral("c"));
    edit->addItemWithTitle(QStringLiteral("Paste"), QStringLiteral("paste:"), QStringLiteral("v"));
    // The capital V sets this entry apart from Paste: the tests reach Paste with Ctrl+V and this
    // one with Ctrl+Shift+V.
    edit->addItemWithTitle(QStringLiteral("Paste in Place"),
                           QStringLiteral("pasteAtOriginalPosition:"), QStringLiteral("V"));
    auto item = create<MenuItem>(QStringLiteral("Edit"), QString());
    item->setSubmenu(edit);
    main->addItem(item);
    // The main menu belongs to the whole application, not to a window, so each test that installs
    // it sets it back to null at its end.
    Application::sharedApplication()->setMainMenu(main);
    return edit;
}

// Finds an entry by its action rather than its title, looking only at the top level of the menu.
// The result is null when no entry has the action; offered() counts that as not offered.
std::shared_ptr<MenuItem> editItem(const std::shared_ptr<Menu> &edit, const char *action)
{
    for (const auto &item : edit->itemArray())
        if (item->action() == QLatin1String(action))
            return item;
    return nullptr;
}

// Whether the menu would offer the entry now (the responder chain's answer).
bool offered(const std::shared_ptr<Menu> &edit, const char *action)
{
    // The enabled state depends on the selection and the clipboard at this moment, so the menu is
    // updated before the entry is read; otherwise the answer could date from before the last copy
    // or click.
    edit->update(true);
    const auto item = editItem(edit, action);
    return item && item->isEnabled();
}

// Sends a real key press to one window. The window is made key and its canvas first responder each
// time, because a test may have two windows open and the command must reach the one passed in. The
// event loop then runs for a while, so that callers look at the page after the command has been
// handled.
void pressShortcut(ToolWindow &window, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    window.shown->window->makeKeyAndOrderFront(nullptr);
    window.shown->window->makeFirstResponder(window.canvas);
    QTest::keyClick(window.handle(), key, modifiers);
    testsupport::spinEventLoop(150);
}

// Lists the frames in layer 0 of the first page, in the container's order. The list is a snapshot
// and must be fetched again after each command. The tests rely on pasted frames coming last: with
// n frames before a paste of two, the copies are at n and n + 1.
QList<KPLRepresentationPtr> framesOnPage(ToolWindow &window)
{
    const auto model = window.shown->document->model();
    // The cast is unchecked, so this helper is only for documents whose page manager is a
    // KPLPageLayoutManager.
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

// Two frames of different sizes side by side on the page, both selected.
struct TwoSelectedFrames
{
    // The rectangles as asked for, in document points. The frames report transformedBounds in the
    // page's space, which may be shifted from these, so a and b serve for sizes, distances and
    // clicks, while positions are compared with the bounds of first and second.
    Rect a, b;
    KPLRepresentationPtr first, second;
};

TwoSelectedFrames addTwoSelectedFrames(ToolWindow &window)
{
    const Point c = window.centre();
    TwoSelectedFrames f;
    // The pair is off centre on purpose of the checks: together the frames span x from -150 to 80
    // and y from -60 to 100 around c, so their middle is at c + (-35, 20). A paste into the middle
    // therefore cannot be mistaken for a paste in place. Frame b starts 170 to the right of a and
    // 70 below it.
    f.a = Rect(c.x - 150, c.y - 60, 80, 40);
    f.b = Rect(c.x + 20, c.y + 10, 60, 90);
    f.first = addFrame(window, f.a);
    f.second = addFrame(window, f.b);
    // A click 100 points below the lower edge of b comes first, so that the selection does not
    // depend on what adding the frames left selected. The plain click then takes a alone and the
    // Shift click adds b.
    click(window, c + Point(0, 200));
    click(window, f.a.center());
    click(window, f.b.center(), Qt::ShiftModifier);
    return f;
}

// Compares position and size separately, each with an absolute tolerance. The default suits values
// that stay in this process; values that were printed as text need a wider one.
bool sameRect(const Rect &x, const Rect &y, double tolerance = 1e-6)
{
    return std::abs(x.minX() - y.minX()) <= tolerance &&
           std::abs(x.minY() - y.minY()) <= tolerance &&
           std::abs(x.width() - y.width()) <= tolerance &&
           std::abs(x.height() - y.height()) <= tolerance;
}

// The messages of the alerts presented while the work ran.
QStringList alertsDuring(const std::function<void()> &work)
{
    QStringList presented;
    // The handler stands in for the modal alert, which would otherwise wait for a user, and
    // answers as if the first button had been pressed. Both texts are joined, so a caller can
    // search the two at once.
    const auto previous = Alert::setModalHandler([&](const Alert &alert) {
        presented.append(alert.messageText() + QLatin1Char(' ') + alert.informativeText());
        return FirstButtonReturn;
    });
    work();
    // The handler refers to the local list, so the previous one must be back before this function
    // returns.
    Alert::setModalHandler(previous);
    return presented;
}

} // namespace

TEST(LayoutViewPaste, PasteKeepsTheFramesTogetherAndPasteInPlacePutsThemBack)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    const auto edit = installEditMenu();
    // The general pasteboard outlives a single test. Frames left there by an earlier one would
    // make the checks for "no paste offered" fail.
    Pasteboard::generalPasteboard()->clearContents();
    const TwoSelectedFrames f = addTwoSelectedFrames(*window);
    ASSERT_EQ(selectedFrames(*window).size(), 2);
    // This count includes the two originals, so they sit at before - 2 and before - 1 and the
    // copies of a paste at before and before + 1.
    const qsizetype before = framesOnPage(*window).size();
    const auto undo = window->shown->document->undoManager();

    // Nothing copied yet: no paste.
    EXPECT_FALSE(offered(edit, "paste:"));
    EXPECT_FALSE(offered(edit, "pasteAtOriginalPosition:"));
    EXPECT_TRUE(offered(edit, "copy:"));
    pressShortcut(*window, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(Pasteboard::generalPasteboard()->types().contains(
        VRNSorvinaFrameRepresentationsPboardType));
    EXPECT_TRUE(offered(edit, "paste:"));
    EXPECT_TRUE(offered(edit, "pasteAtOriginalPosition:"));

    // Paste: both copies, one offset, the middle of the pair in the middle
    // of the visible area; the copies are selected; one undo step.
    pressShortcut(*window, Qt::Key_V, Qt::ControlModifier);
    auto frames = framesOnPage(*window);
    ASSERT_EQ(frames.size(), before + 2);
    const Rect pastedA = frames[before]->transformedBounds();
    const Rect pastedB = frames[before + 1]->transformedBounds();
    // The expected rectangle borrows the pasted origin, so only the size is compared here. The
    // distance between the copies and their place on the page are checked next.
    EXPECT_TRUE(sameRect(pastedA, Rect(pastedA.origin, f.a.size)));
    EXPECT_TRUE(sameRect(pastedB, Rect(pastedB.origin, f.b.size)));
    EXPECT_NEAR(pastedB.minX() - pastedA.minX(), f.b.minX() - f.a.minX(), 1e-6);
    EXPECT_NEAR(pastedB.minY() - pastedA.minY(), f.b.minY() - f.a.minY(), 1e-6);
    // The middle of the pair in the middle of the visible area (the frames
    // were placed by document points; the page's space is moved from it).
    const Rect pair = pastedA.united(pastedB);
    const Rect firstPlaced = f.first->transformedBounds();
    // The shift from document points to the page's space, read off a frame whose place is known in
    // both. If a was asked for at x = 250 and reports 210, toPage.x is -40, and the visible middle
    // has to be moved by the same amount.
    const Point toPage(firstPlaced.minX() - f.a.minX(), firstPlaced.minY() - f.a.minY());
    const Point visibleMiddle = window->centre();
    // Copies left where the originals are would miss this by 35 in x and 20 in y, well beyond the
    // tolerance of 1.
    EXPECT_NEAR(pair.center().x, visibleMiddle.x + toPage.x, 1.0);
    EXPECT_NEAR(pair.center().y, visibleMiddle.y + toPage.y, 1.0);
    const QList<KPLRepresentationPtr> selected = selectedFrames(*window);
    EXPECT_EQ(selected.size(), 2);
    EXPECT_TRUE(selected.contains(frames[before]) && selected.contains(frames[before + 1]));
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Paste"));
    window->screenshot(QStringLiteral("frames-pasted.png"));
    // A single undo has to remove both copies, which shows that the paste was recorded as one
    // step.
    undo->undo();
    EXPECT_EQ(framesOnPage(*window).size(), before);

    // Paste in Place: the copies exactly over the originals.
    pressShortcut(*window, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    frames = framesOnPage(*window);
    ASSERT_EQ(frames.size(), before + 2);
    // Both sides are in the page's space, so no shift is needed here.
    EXPECT_TRUE(sameRect(frames[before]->transformedBounds(), f.first->transformedBounds()));
    EXPECT_TRUE(sameRect(frames[before + 1]->transformedBounds(), f.second->transformedBounds()));
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Paste"));
    undo->undo();
    EXPECT_EQ(framesOnPage(*window).size(), before);

    // Cut takes both away; Paste in Place brings them back where they were.
    const Rect placedA = f.first->transformedBounds(), placedB = f.second->transformedBounds();
    // The pastes selected their copies and the undo steps removed them, so the originals have to
    // be selected again before they can be cut.
    click(*window, f.a.center());
    click(*window, f.b.center(), Qt::ShiftModifier);
    pressShortcut(*window, Qt::Key_X, Qt::ControlModifier);
    ASSERT_EQ(framesOnPage(*window).size(), before - 2);
    pressShortcut(*window, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    frames = framesOnPage(*window);
    ASSERT_EQ(frames.size(), before);
    // The cut frames come back at the end of the list. With before = 2, the cut leaves 0 frames
    // and the paste puts them at 0 and 1.
    EXPECT_TRUE(sameRect(frames[before - 2]->transformedBounds(), placedA));
    EXPECT_TRUE(sameRect(frames[before - 1]->transformedBounds(), placedB));
    Application::sharedApplication()->setMainMenu(nullptr);
}

TEST(LayoutViewPaste, FramesGoFromOneDocumentToAnother)
{
    const auto from = openToolWindow();
    ASSERT_TRUE(from);
    const auto edit = installEditMenu();
    const TwoSelectedFrames f = addTwoSelectedFrames(*from);
    pressShortcut(*from, Qt::Key_C, Qt::ControlModifier);
    const qsizetype fromCount = framesOnPage(*from).size();

    // The second document is opened only after the copy, so it can have the frames from nowhere
    // but the clipboard.
    const auto to = openToolWindow();
    ASSERT_TRUE(to);
    const qsizetype before = framesOnPage(*to).size();
    EXPECT_TRUE(offered(edit, "pasteAtOriginalPosition:"));
    pressShortcut(*to, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    const auto frames = framesOnPage(*to);
    ASSERT_EQ(frames.size(), before + 2);
    EXPECT_TRUE(sameRect(frames[before]->transformedBounds(), f.first->transformedBounds()));
    EXPECT_TRUE(sameRect(frames[before + 1]->transformedBounds(), f.second->transformedBounds()));
    // The pasted frame must belong to the receiving document's model and not keep a tie to the one
    // it was copied from.
    EXPECT_EQ(frames[before]->documentModel(), to->shown->document->model());
    to->screenshot(QStringLiteral("frames-pasted-into-second-document.png"));
    // Each document undoes its own steps.
    EXPECT_FALSE(from->shown->document->undoManager()->undoActionName() == QStringLiteral("Paste"));
    to->shown->document->undoManager()->undo();
    EXPECT_EQ(framesOnPage(*to).size(), before);
    EXPECT_EQ(framesOnPage(*from).size(), fromCount);
    Application::sharedApplication()->setMainMenu(nullptr);
}

// The second process: copies two frames, says so, and keeps serving the
// clipboard until its input closes.
TEST(LayoutViewPasteChild, CopiesTwoFramesAndServesTheClipboard)
{
    // This test is in the same executable as the others, so an ordinary run meets it too. Only the
    // parent test sets the variable; without it there is nobody to read the output or close the
    // input.
    if (!qEnvironmentVariableIsSet("SORVINA_PASTE_CHILD"))
        GTEST_SKIP() << "runs as the second process of FramesCopiedInAnotherProcessPaste";
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    installEditMenu();
    const TwoSelectedFrames f = addTwoSelectedFrames(*window);
    pressShortcut(*window, Qt::Key_C, Qt::ControlModifier);
    // If the copy fails, the COPIED line is never printed. The parent then runs into its time
    // limit and shows this process's output in its own failure message.
    ASSERT_TRUE(Pasteboard::generalPasteboard()->types().contains(
        VRNSorvinaFrameRepresentationsPboardType));
    // Where the frames lie on their page.
    const Rect a = f.first->transformedBounds(), b = f.second->transformedBounds();
    // The parent splits this line at single spaces and expects eight numbers after the word: x, y,
    // width and height of the first frame, then of the second.
    std::printf("COPIED %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f\n", a.minX(), a.minY(), a.width(),
                a.height(), b.minX(), b.minY(), b.width(), b.height());
    // Output to a pipe is buffered and this process stays alive, so without the flush the line
    // could remain here while the parent waits for it.
    std::fflush(stdout);
    bool closed = false;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[64];
        // A read of 0 bytes means that the parent has closed its end, and a negative result is a
        // failure; both end the wait. Bytes that do arrive are dropped. The read happens only once
        // the notifier reports input, so it does not hold up the event loop, which has to run to
        // answer clipboard requests.
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            closed = true;
    });
    // The limit lets this process end by itself if the input is never closed. It is twice as long
    // as the parent's wait for the COPIED line.
    testsupport::spinUntil([&] { return closed; }, 120000);
    Application::sharedApplication()->setMainMenu(nullptr);
}

TEST(LayoutViewPaste, FramesCopiedInAnotherProcessPaste)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The variable and the filter work together: the filter picks the child test alone, and the
    // variable keeps it from skipping itself.
    env.insert(QStringLiteral("SORVINA_PASTE_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=LayoutViewPasteChild.*")});
    ASSERT_TRUE(child.waitForStarted());
    QString copied;
    testsupport::spinUntil(
        [&] {
            // Output arrives in pieces and the test framework prints lines of its own first. The
            // wait therefore goes on until a line break follows COPIED; stopping at the word could
            // cut the numbers short.
            copied += QString::fromUtf8(child.readAllStandardOutput());
            return copied.contains(QStringLiteral("COPIED")) &&
                   copied.indexOf(QLatin1Char('\n'), copied.indexOf(QStringLiteral("COPIED"))) > 0;
        },
        60000);
    const qsizetype at = copied.indexOf(QStringLiteral("COPIED"));
    ASSERT_GE(at, 0) << qPrintable(copied);
    // Keeps the text up to the line break, splits it at the spaces and drops the word COPIED, so
    // nine pieces become eight numbers.
    const QStringList numbers =
        copied.mid(at).section(QLatin1Char('\n'), 0, 0).split(QLatin1Char(' ')).mid(1);
    ASSERT_EQ(numbers.size(), 8);
    const Rect a(numbers[0].toDouble(), numbers[1].toDouble(), numbers[2].toDouble(),
                 numbers[3].toDouble());
    const Rect b(numbers[4].toDouble(), numbers[5].toDouble(), numbers[6].toDouble(),
                 numbers[7].toDouble());

    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    const auto edit = installEditMenu();
    const qsizetype before = framesOnPage(*window).size();
    EXPECT_TRUE(offered(edit, "paste:"));
    pressShortcut(*window, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    const auto frames = framesOnPage(*window);
    // Not an ASSERT, so that a wrong count still lets the test go on to close the child's input
    // and check how it ended.
    EXPECT_EQ(frames.size(), before + 2);
    if (frames.size() == before + 2) {
        // The bounds were printed with three decimals and may be off by 0.0005, which the default
        // tolerance of 1e-6 would reject.
        EXPECT_TRUE(sameRect(frames[before]->transformedBounds(), a, 1e-3));
        EXPECT_TRUE(sameRect(frames[before + 1]->transformedBounds(), b, 1e-3));
    }
    window->screenshot(QStringLiteral("frames-pasted-from-another-process.png"));
    // The child takes this as the end of its input and finishes. It must come after the paste,
    // since the child serves the clipboard until then.
    child.closeWriteChannel();
    EXPECT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0) << qPrintable(QString::fromUtf8(child.readAll()));
    Application::sharedApplication()->setMainMenu(nullptr);
}

// Frame data on the clipboard is outside input: bytes that are no archive,
// an archive of something else, and copies moved out of reach are refused
// with an error; the document keeps its frames and its undo steps.
TEST(LayoutViewPaste, ForeignFrameDataIsRefused)
{
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    installEditMenu();
    addTwoSelectedFrames(*window);
    pressShortcut(*window, Qt::Key_C, Qt::ControlModifier);
    const auto pasteboard = Pasteboard::generalPasteboard();
    // Bytes from a real copy, so that the case built from them differs from a valid one in a
    // single respect.
    const QByteArray copied = pasteboard->dataForType(VRNSorvinaFrameRepresentationsPboardType);
    ASSERT_FALSE(copied.isEmpty());
    const auto document = window->shown->document;

    // The copy itself, its copies moved 10^7 pt away.
    Error error;
    // The cast gives null both for a failed decode and for an object of another class, so the
    // ASSERT covers the two.
    auto far = std::dynamic_pointer_cast<VRNPasteboardObject>(
        VRNKeyedUnarchiver::unarchiveObjectWithData(copied, document, pasteboard, &error));
    ASSERT_TRUE(far) << qPrintable(error.localizedDescription());
    // Only the position changes. The archive stays well formed and of the right class, so nothing
    // but the distance can be the reason for refusing it.
    far->transformationToSuperObject()->translateXBy(1e7, 0);
    VRNKeyedArchiver farArchiver;
    farArchiver.encodeRootObject(far, document, pasteboard);
    farArchiver.finishEncoding();
    // A transform alone, archived as a copy would be.
    VRNKeyedArchiver otherArchiver;
    otherArchiver.encodeRootObject(VRNAffineTransform::transform(), document, pasteboard);
    otherArchiver.finishEncoding();

    struct Case
    {
        const char *what;
        QByteArray data;
    };
    // The cases fail at different points: the first cannot be decoded, the second decodes to an
    // object of the wrong class, and the third has the right class but an unusable position.
    const Case cases[] = {
        {"no archive", QByteArray("bplist00 this is not what a copy writes")},
        {"another class", otherArchiver.encodedData()},
        {"out of reach", farArchiver.encodedData()},
    };
    // Taken once for all the cases, so a trace left by one refused paste would also show in those
    // after it.
    const qsizetype before = framesOnPage(*window).size();
    const QString undoName = document->undoManager()->undoActionName();
    for (const Case &c : cases) {
        // Clears the other types of the earlier copy as well, so that the paste has only the
        // prepared data to work with.
        pasteboard->clearContents();
        pasteboard->setData(c.data, VRNSorvinaFrameRepresentationsPboardType);
        // Both paste commands must refuse the data. The first value is converted explicitly
        // because the elements of the list must have one type, and Qt::ControlModifier alone is a
        // plain enum value.
        for (const Qt::KeyboardModifiers keys : {Qt::KeyboardModifiers(Qt::ControlModifier),
                                                 Qt::ControlModifier | Qt::ShiftModifier}) {
            const QStringList alerts =
                alertsDuring([&] { pressShortcut(*window, Qt::Key_V, keys); });
            // Exactly one alert: the refusal is neither silent nor reported twice. Stopping here
            // also keeps first() from being called on an empty list.
            ASSERT_EQ(alerts.size(), 1) << c.what;
            EXPECT_TRUE(alerts.first().contains(QStringLiteral("cannot be pasted")))
                << c.what << ": " << qPrintable(alerts.first());
            EXPECT_EQ(framesOnPage(*window).size(), before) << c.what;
            EXPECT_EQ(document->undoManager()->undoActionName(), undoName) << c.what;
        }
    }
    Application::sharedApplication()->setMainMenu(nullptr);
}

namespace {

// What another X client reads from the clipboard as the MIME type.
QByteArray readClipboardWithXclip(const QString &mimeType)
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                          QStringLiteral("-t"), mimeType, QStringLiteral("-o")});
    if (!xclip.waitForStarted(5000))
        return {};
    QByteArray out;
    // This process owns the clipboard and must answer xclip's request, so the event loop runs
    // while waiting. A blocking wait would leave each process waiting for the other until the time
    // ran out.
    testsupport::spinUntil(
        [&] {
            out += xclip.readAllStandardOutput();
            return xclip.state() == QProcess::NotRunning;
        },
        20000);
    // Picks up what arrived between the last read in the loop and the end of xclip.
    out += xclip.readAllStandardOutput();
    return out;
}

QByteArray jpegOfColour(int width, int height, const QColor &colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG is lossy, so even a plain colour can come back slightly changed; the test compares
    // colours with a tolerance.
    image.save(&buffer, "JPEG", 95);
    return bytes;
}

// A one-page PDF of the size, painted in the colour.
QByteArray pdfOfColour(double widthPt, double heightPt, const QColor &colour)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // Size and margins are set before the painter starts, because that is when the first page is
    // begun.
    writer.setPageSize(QPageSize(QSizeF(widthPt, heightPt), QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // At 72 dpi one unit is one point, so the rectangle below fills the page. At the writer's
    // default of 1200 dpi a width of 90 would cover only 5.4 pt.
    writer.setResolution(72);
    QPainter painter(&writer);
    painter.fillRect(QRectF(0, 0, widthPt, heightPt), colour);
    // Ending the painter completes the PDF, so it has to happen before the bytes are returned.
    painter.end();
    return bytes;
}

} // namespace

// A placed picture or PDF page copied in the layout view reaches another
// program (a second X client reading the clipboard) as a PNG picture.
TEST(LayoutViewPaste, CopiedPicturesArriveInOtherProgramsAsPictures)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        GTEST_SKIP() << "xclip is not installed";
    const auto window = openToolWindow();
    ASSERT_TRUE(window);
    installEditMenu();
    const auto model = window->shown->document->model();
    struct Case
    {
        const char *what;
        QString contentType;
        QByteArray data;
        QString dataType;
        QColor colour;
    };
    // The two colours are far apart, so a picture left on the clipboard by the first case would
    // fail the second.
    const Case cases[] = {
        {"JPEG picture", KPLImageContentType, jpegOfColour(90, 60, QColor(200, 30, 30)), TypeJPEG,
         QColor(200, 30, 30)},
        {"PDF page", KPLPDFContentType, pdfOfColour(90, 60, QColor(30, 60, 200)), TypePDF,
         QColor(30, 60, 200)},
    };
    const Point c = window->centre();
    double shift = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // The first frame spans y from -30 to 30 around the middle and the second from -140 to
        // -80. They do not overlap, so the click in the middle of each reaches its own frame, and
        // the click at +200 misses both.
        const Rect r(c.x - 45, c.y - 30 - shift, 90, 60);
        shift += 110;
        const auto frame = std::dynamic_pointer_cast<KPLShapeRepresentation>(addFrame(*window, r));
        ASSERT_TRUE(frame);
        const auto content = KPLContent::contentOfContentType(
            model->contentTypeForKey(k.contentType), k.data, k.dataType, {});
        ASSERT_TRUE(content && content->isValid());
        frame->setContentRepresentation(
            KPLContentRepresentation::contentRepresentationOfContent(content, frame.get()));
        testsupport::spinEventLoop(50);
        click(*window, Point(c.x, c.y + 200));
        click(*window, r.center());
        pressShortcut(*window, Qt::Key_C, Qt::ControlModifier);

        const QByteArray png = readClipboardWithXclip(QStringLiteral("image/png"));
        QImage picture;
        // The byte count in the message tells an empty answer from xclip apart from data that is
        // not a PNG.
        ASSERT_TRUE(picture.loadFromData(png, "PNG")) << png.size() << " bytes";
        // At least one pixel for each point of width. The size may be larger, so the shape is
        // checked by its ratio: 90 / 60 = 1.5, accepted from 1.45 to 1.55.
        EXPECT_GE(picture.width(), 90);
        EXPECT_NEAR(double(picture.width()) / picture.height(), 1.5, 0.05);
        // The middle is taken because it is away from the edges, where blending with the
        // surroundings could change the colour. A red of 200 passes from 192 to 208.
        const QColor middle = picture.pixelColor(picture.width() / 2, picture.height() / 2);
        EXPECT_NEAR(middle.red(), k.colour.red(), 8);
        EXPECT_NEAR(middle.green(), k.colour.green(), 8);
        EXPECT_NEAR(middle.blue(), k.colour.blue(), 8);
        // The medium itself travels too.
        EXPECT_FALSE(Pasteboard::generalPasteboard()->dataForType(k.dataType).isEmpty());
    }
    Application::sharedApplication()->setMainMenu(nullptr);
}

// The style windows worked with the mouse and keyboard on the X server: the
// replacement window of a style removal, the gradation strip, and the save
// and open panels of style lists.

#include "AppKitTestDocuments.h"
#include "AppKitTestEvents.h"
#include "ShownWindow.h"
#include "TestSupport.h"

#include "Styles/VRNGradationColorView/VRNGradationColorView.h"
#include "Styles/VRNKPLStyleRemoveDialog/VRNKPLStyleRemoveDialog.h"
#include "Styles/VRNKPLStyleRemoveDialog/VRNKPLStyleReplacementWindowController.h"
#include "Styles/VRNStyleLists/StyleManagerViewModelStyleLists.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLData/KPLData.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLGenericStyle/KPLGenericStyleUsageProtocol.h"
#include "DocumentModel/KPLGradationColor/KPLGradationColor.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "ViewModels/VRNKPLColorManagerViewModel/VRNKPLColorManagerViewModel.h"
#include "ViewModels/VRNKPLGenericStyleViewModel/VRNKPLGenericStyleViewModel.h"
#include "ViewModels/VRNKPLGradationColorViewModel/VRNKPLGradationColorViewModel.h"

#include "Commands/ApplicationCommands.h"

#include "Foundation/UndoManager.h"
#include "Interface/Alert.h"
#include "Interface/Button.h"
#include "Interface/TableView.h"
#include "Interface/Window.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A document object that paints with a colour and will not let it go
// without a replacement.
class StyleWindowColorUser : public KPLData, public KPLGenericStyleUsageProtocol
{
    PLATFORM_OBJECT(StyleWindowColorUser, KPLData)

public:
    KPLGenericStylePtr color() const
    {
        // Yields null both when nothing is linked under the key and when the linked object is not
        // a style.
        return std::dynamic_pointer_cast<KPLGenericStyle>(
            linkedObjectForKey(QStringLiteral("color")));
    }
    void setColor(const KPLGenericStylePtr &color)
    {
        // The colour lives in the object's links, not in a member, so this key must match the one
        // color() reads. The replacement test expects an undo to bring the old link back, though
        // this class registers no undo itself.
        overlinkObjectForKey(QStringLiteral("color"), color);
    }
    // Refusing here is what makes the removal ask, so the replacement window comes up for the test
    // to work.
    bool allowSilentReplacementOfStyle(KPLGenericStyle *) override { return false; }
    bool shouldReplaceStyle(KPLGenericStyle *, KPLGenericStyle *replacement) override
    {
        return replacement != nullptr;
    }
    void replaceStyle(KPLGenericStyle *old, const KPLGenericStylePtr &replacement) override
    {
        // Compared by identity: a call about a style this object does not paint with leaves its
        // colour alone.
        if (color().get() == old)
            setColor(replacement);
    }
};

} // namespace

PLATFORM_DEFINE_CLASS(StyleWindowColorUser, [](Class &) {})

namespace {

struct StyleWindowDocument
{
    StyleWindowDocument()
    {
        document = appkittests::untitledDocumentWithPages(1);
        VRNAppKit::CommandEntryHooks hooks;
        // The hook outlives this constructor, so it holds the document weakly; a strong pointer
        // would keep the document alive for as long as the hook stays set. Once the document is
        // gone, lock() gives null.
        std::weak_ptr<VRNDocument> weak = document;
        hooks.currentDocument = [weak] { return ObjectPtr(weak.lock()); };
        VRNAppKit::setCommandEntryHooks(hooks);
        colors = document->model()->colorManager();
    }
    // Empty hooks take the place of this document's, so a later test does not inherit them. When
    // two of these documents are alive, the one constructed last has set the hooks, and the first
    // one destroyed clears them.
    ~StyleWindowDocument() { VRNAppKit::setCommandEntryHooks({}); }
    KPLColorPtr addColor(const QString &name, const Color &value) const
    {
        auto color = KPLColor::createColorWithNSColor(value, document->model());
        color->setColorFlags(0);
        color->setName(name);
        colors->addStyle(color);
        // The very object that was added is returned, so tests can look for it in styles() by
        // pointer instead of by name.
        return color;
    }
    std::shared_ptr<VRNDocument> document;
    std::shared_ptr<KPLColorManager> colors;
};

// Runs the block on the modal widget (or window) once it is up.
void styleWindowWhenShown(const std::function<QWidget *()> &find,
                          const std::function<void(QWidget *)> &work)
{
    // Start this before the call that opens the window: that call returns only after the window is
    // dismissed, and its own event loop is what fires the timer. The block therefore has to close
    // the window, or the call never comes back.
    auto *timer = new QTimer;
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, [timer, find, work] {
        QWidget *widget = find();
        // A window loaded by an earlier run still exists while hidden, so finding it is not
        // enough; it must be visible before the block may work on it.
        if (!widget || !widget->isVisible())
            return;
        // Stopped before the work, because the block may spin the event loop itself and a running
        // timer would then start the block a second time. The timer is the sender of the signal
        // being handled, hence deleteLater() and not delete.
        timer->stop();
        timer->deleteLater();
        work(widget);
    });
    timer->start();
}

} // namespace

// A used colour asks for its replacement: the user clicks "Green" in the
// list and Replace; the user's colour becomes Green, Red goes, and one undo
// brings both back. Cancel changes nothing.
TEST(StyleWindows, ReplacementWindowChoosesTheStyleWithTheMouse)
{
    StyleWindowDocument doc;
    const auto red = doc.addColor(QStringLiteral("Red"), Color::deviceRGB(1, 0, 0));
    const auto green = doc.addColor(QStringLiteral("Green"), Color::deviceRGB(0, 1, 0));
    auto user = KPLObject::createForDocument<StyleWindowColorUser>(doc.document->model());
    user->setColor(red);
    const auto undo = doc.document->undoManager();
    // Forgets the steps made by the setup, so canUndo() below speaks of the style removal alone.
    undo->removeAllActions();

    auto &dialog = VRNKPLStyleRemoveDialog::sharedStyleRemoveDialog();
    const auto controller = dialog.replacementWindowController();
    // Polled every 50 ms, possibly before the window exists, so the window is asked for only once
    // the controller reports it loaded.
    const auto findWindow = [controller]() -> QWidget * {
        return controller->isWindowLoaded() ? controller->window()->widget() : nullptr;
    };

    int calls = 0;
    bool success = false;
    Error error;
    const auto handler = [&](bool ok, const Error &e) {
        ++calls;
        success = ok;
        error = e;
    };
    // Cancel first, with its button, then with Escape where the keyboard
    // is (the list): each leaves the colour and makes no undo step.
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        styleWindowWhenShown(findWindow, [controller, escape](QWidget *window) {
            if (escape) {
                // Gives the focus time to settle. The key then goes to the focused widget if that
                // belongs to this window, else to the window itself.
                testsupport::spinEventLoop(50);
                QWidget *focus = QApplication::focusWidget();
                QTest::keyClick(focus && focus->window() == window ? focus : window,
                                Qt::Key_Escape);
                testsupport::spinEventLoop(100);
                // If Escape worked, there is nothing left to do. If not, the failure is noted and
                // the code goes on to click Cancel, since the modal run would otherwise never end.
                if (!controller->window()->isVisible())
                    return;
                ADD_FAILURE() << "Escape leaves the window open";
            }
            QWidget *cancel = controller->cancelButton()->controlWidget();
            QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
        });
        calls = 0;
        dialog.removeStyles({red}, doc.colors, doc.document, undo, QStringLiteral("Remove Colour"),
                            handler);
        EXPECT_EQ(calls, 1);
        // Cancelling is not an error: the handler is still called, exactly once, and with success.
        EXPECT_TRUE(success);
        EXPECT_TRUE(doc.colors->styles().contains(red));
        EXPECT_FALSE(undo->canUndo());
    }
    calls = 1;

    // Stays at -1 if the block never runs or Green is not among the candidates, which the
    // assertion after the run catches.
    int greenRow = -1;
    styleWindowWhenShown(findWindow, [&, controller](QWidget *window) {
        const auto &candidates = controller->replacementStyleArray();
        greenRow = int(candidates.indexOf(green));
        auto *table = qobject_cast<QTableView *>(controller->replaceTableView()->controlWidget());
        if (!table || greenRow < 0) {
            // Ends the modal run without a choice, so the test can fail on its checks instead of
            // hanging.
            controller->dismissDialogAction(nullptr);
            return;
        }
        // The row must be scrolled into view and the events handled before its rectangle is read.
        // visualRect() answers in viewport coordinates, so the click goes to the viewport and not
        // to the table.
        controller->replaceTableView()->scrollRowToVisible(greenRow);
        QApplication::processEvents();
        const QRect cell = table->visualRect(table->model()->index(greenRow, 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QApplication::processEvents();
        window->grab().save(testsupport::screenshotPath(QStringLiteral("style-replacement.png")));
        QWidget *replace = controller->replaceButton()->controlWidget();
        QTest::mouseClick(replace, Qt::LeftButton, {}, replace->rect().center());
    });
    dialog.removeStyles({red}, doc.colors, doc.document, undo, QStringLiteral("Remove Colour"),
                        handler);
    ASSERT_GE(greenRow, 0);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(success) << error.localizedDescription().toStdString();
    EXPECT_EQ(user->color(), green);
    EXPECT_FALSE(doc.colors->styles().contains(red));
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Remove Colour"));
    undo->undo();
    // A single undo restores both the user's colour and the list, and leaves nothing more to undo,
    // so replacement and removal must share one undo step.
    EXPECT_EQ(user->color(), red);
    EXPECT_TRUE(doc.colors->styles().contains(red));
    EXPECT_FALSE(undo->canUndo());
    // The candidates are let go after the run.
    EXPECT_TRUE(controller->replacementStyleArray().isEmpty());
}

// The strip in a window: a stop dragged down out of it goes, a click in the
// band below the bar adds one, each an undo step.
TEST(StyleWindows, GradationStripIsWorkedWithTheMouse)
{
    StyleWindowDocument doc;
    const auto model = doc.document->model();
    auto gradation = KPLObject::createForDocument<KPLGradationColor>(model);
    // A new gradation may come with stops of its own; they are cleared so that the three added
    // below are the only ones.
    while (gradation->countOfColorRepresentations() > 0)
        gradation->removeColorRepresentationAtIndex(0);
    const double positions[] = {0, 0.5, 1};
    const Color values[] = {Color::deviceRGB(1, 0.8, 0), Color::deviceRGB(0.9, 0.2, 0.1),
                            Color::deviceRGB(0.2, 0.1, 0.6)};
    for (int i = 0; i < 3; ++i)
        gradation->addColorRepresentation(KPLColorRepresentation::colorRepresentationWithColor(
            KPLColor::createColorWithNSColor(values[i], model), positions[i]));
    doc.colors->addStyle(gradation);
    const auto viewModel =
        VRNKPLGenericStyleViewModel::viewModelForStyle<VRNKPLGradationColorViewModel>(gradation);
    // Comes after the gradation is built and added, so that only the mouse edits can be undone.
    doc.document->undoManager()->removeAllActions();

    const auto window = testsupport::shownWindow(260, 60);
    auto view = create<VRNGradationColorView>(Rect(10, 10, 240, 40));
    window->contentView()->addSubview(view);
    view->setValue(viewModel);
    view->setValue(create<KPLData>()); // not a gradation: ignored
    ASSERT_EQ(view->value(), viewModel);
    // The strip asks this for the colour of a stop added by a click; without a colour it refuses
    // the click.
    view->strip().colorForPosition = [model](double, double) {
        return KPLColor::createColorWithNSColor(Color::deviceRGB(0.1, 0.7, 0.3), model);
    };
    // Three stops and the two emphases between them: 2 * 3 - 1 = 5. Stops have the even indexes,
    // so markers()[2] below is the stop at 0.5.
    ASSERT_EQ(view->strip().markers().size(), 5);
    testsupport::spinEventLoop(100);
    window->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("gradation-strip.png")));

    QWindow *handle = window->widget()->windowHandle();
    QWidget *viewWidget = view->widget();
    const auto widgetPoint = [&](const Point &inView) {
        // The view is not flipped: y grows upwards.
        return QPoint(int(inView.x), int(view->bounds().size.height - inView.y));
    };
    const Rect middle = view->strip().rectForMarker(*view->strip().markers()[2]);
    const QPoint from = viewWidget->mapTo(
        viewWidget->window(), widgetPoint(Point(middle.origin.x + 5, middle.origin.y + 6)));
    // Down is positive in Qt. The view is 40 high, so from any point inside it 40 more pixels lead
    // past its lower edge.
    const QPoint to = from + QPoint(0, 40);
    appkittests::dragBetween(handle, from, to);
    EXPECT_EQ(gradation->countOfColorRepresentations(), 2);
    // Two stops are left with one emphasis between them, 2 * 2 - 1 = 3.
    EXPECT_EQ(view->strip().markers().size(), 3);
    EXPECT_FALSE(view->strip().selectedMarker());

    const Rect band = view->strip().colorMarkerArea();
    appkittests::clickAt(
        handle, viewWidget->mapTo(
                    viewWidget->window(),
                    widgetPoint(Point(band.origin.x + 0.25 * band.size.width, band.origin.y + 6))));
    ASSERT_EQ(gradation->countOfColorRepresentations(), 3);
    // The new stop sorts in between those at 0 and 1, hence index 1. The click was cut to whole
    // pixels, so the position is only near 0.25.
    EXPECT_NEAR(gradation->colorRepresentations()[1]->gradationColorPosition(), 0.25, 0.02);
    ASSERT_TRUE(view->strip().selectedColorRepresentationViewModel());
    testsupport::spinEventLoop(100);
    window->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("gradation-strip-edited.png")));
    doc.document->undoManager()->undo();
    // Only the added stop goes. The count falls from 3 to 2 and not back to the original stops,
    // which shows that the drag was a step of its own.
    EXPECT_EQ(gradation->countOfColorRepresentations(), 2);
    window->close();
}

// The list panels: colours saved through the save panel, loaded into
// another document through the open panel, each answered as a user does.
TEST(StyleWindows, StyleListPanelsSaveAndLoad)
{
    StyleWindowDocument source;
    // Protected styles are left out of a saved list, so the file will hold just the two colours
    // added next.
    for (const auto &style : source.colors->styles())
        style->setProtected(true);
    source.addColor(QStringLiteral("Brick"), Color::deviceRGB(0.7, 0.2, 0.1));
    source.addColor(QStringLiteral("Moss"), Color::deviceRGB(0.3, 0.5, 0.2));
    const auto sourceColors =
        VRNKPLGenericStyleManagerViewModel::viewModelForStyleManager<VRNKPLColorManagerViewModel>(
            source.colors);
    const QString path =
        QDir(testsupport::temporaryFolder()).filePath(QStringLiteral("panel.sorvinacolors"));
    // Null until a modal dialog runs, so the timer keeps waiting.
    const auto findDialog = [] { return QApplication::activeModalWidget(); };
    styleWindowWhenShown(findDialog, [path](QWidget *dialog) {
        dialog->grab().save(testsupport::screenshotPath(QStringLiteral("style-list-save.png")));
        testsupport::answerFileDialog(qobject_cast<QFileDialog *>(dialog), path);
    });
    VRNSorvinaAppKit::saveStyleListModalForWindow(*sourceColors, nullptr);
    // The save has finished by the time the call returns. Without a file the loading half would
    // have nothing to open, so the test stops here.
    ASSERT_FALSE(testsupport::fileContents(path).isEmpty());

    StyleWindowDocument target;
    const qsizetype before = target.colors->styles().size();
    const auto targetColors =
        VRNKPLGenericStyleManagerViewModel::viewModelForStyleManager<VRNKPLColorManagerViewModel>(
            target.colors);
    // The earlier timer removed itself after its one use, so the open panel needs a new one, again
    // set before the blocking call.
    styleWindowWhenShown(findDialog, [path](QWidget *dialog) {
        testsupport::answerFileDialog(qobject_cast<QFileDialog *>(dialog), path);
    });
    VRNSorvinaAppKit::loadStyleListModalForWindow(*targetColors, nullptr);
    // Brick and Moss are the two styles the new document lacks.
    EXPECT_EQ(target.colors->styles().size(), before + 2);
}

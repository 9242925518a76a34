/*
 * Sends real mouse input to a document window and reads or adds frames on the page, for tests of
 * edit modes and tools. The mouse helpers block: they keep the event loop turning until the click
 * or drag has been handled, and end with a pause so that two calls in a row don't merge into a
 * double-click. Frames are added through an application command rather than by touching the model,
 * and selections are read back as representations instead of views.
 */
#include "AppKitTestEvents.h"

#include "DocumentModel/KPLDocView/KPLDocViewPosDescriptor.h"
#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "DocumentModelCommands/RepresentationContainer/VRNAddSubRepresentationCmd.h"
#include "EditModes/Generic/VRNGenericEditMode.h"

#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"
#include "Commands/ApplicationCommands.h"

#include "TestSupport.h"

#include <QTest>
#include <QTimer>

using namespace platform;

namespace appkittests {

void clickAt(QWindow *window, const QPoint &at, Qt::KeyboardModifiers modifiers)
{
    // The pointer arrives first and the loop turns briefly, so the window has handled the move
    // before the press comes.
    QTest::mouseMove(window, at);
    testsupport::spinEventLoop(20);
    QTest::mouseClick(window, Qt::LeftButton, modifiers, at);
    // Past the double-click interval.
    testsupport::spinEventLoop(450);
}

void dragBetween(QWindow *window, const QPoint &from, const QPoint &to,
                 Qt::KeyboardModifiers modifiers, const std::function<void()> &during,
                 std::optional<Qt::KeyboardModifiers> releaseModifiers)
{
    // Set by the last timer; the wait below ends on it, so the function returns after the release
    // in the normal case.
    bool released = false;
    QTest::mouseMove(window, from);
    QTest::mousePress(window, Qt::LeftButton, modifiers, from);
    // Two moves make a drag rather than a jump: from (10, 10) to (50, 30) the pointer passes (30,
    // 20) at 150 ms and arrives at 230 ms, ahead of the release at 320 ms.
    QTimer::singleShot(150, [&] { QTest::mouseMove(window, (from + to) / 2); });
    QTimer::singleShot(230, [&] { QTest::mouseMove(window, to); });
    QObject timerScope; // the timer ends with this scope, never after its locals
    QTimer::singleShot(320, &timerScope, [&] {
        if (during)
            during();
        QTest::mouseRelease(window, Qt::LeftButton, releaseModifiers.value_or(modifiers), to);
        released = true;
    });
    testsupport::spinUntil([&] { return released; }, 5000);
    testsupport::spinEventLoop(450);
}

QList<KPLRepresentationPtr> selectedFrames(KPLDocView &view)
{
    QList<KPLRepresentationPtr> frames;
    auto descriptor = view.selectionDescriptor();
    descriptor->update();
    // A view whose controller is not a KPLRepresentationController is passed over, so the list can
    // be shorter than the selection.
    for (const auto &frameView : descriptor->selectedFrameViews())
        if (auto *controller = dynamic_cast<KPLRepresentationController *>(frameView->controller()))
            frames.append(controller->representation());
    return frames;
}

KPLRepresentationPtr addFrameUnder(KPLDocView &view, const Rect &rect, const FrameMaker &make,
                                   const BezierPath *outline)
{
    auto position = view.createPosDescriptorForPoint(Point(rect.midX(), rect.midY()), 17);
    auto layerView = position ? position->selectedPageContainerLayerViewWithRelPos() : nullptr;
    auto layer = VRNGenericEditMode::pageContainerLayerOfView(layerView);
    if (!layer)
        return nullptr;
    // The shape starts at zero and the prefix carries the position: a converted rectangle at (40,
    // 60) of 100 by 50 gives an outline at (0, 0) of that size, moved by (40, 60). A caller's
    // outline is used as given, without conversion.
    const Rect converted = view.convertRectToView(rect, layerView.get());
    auto prefix = VRNTransformPrefix::prefix();
    prefix->translateTo(converted.origin);
    auto frame = make(KPLVectorShape::shapeWithBezierPath(
                          outline ? *outline : BezierPath::withRect(Rect(Point(), converted.size))),
                      prefix);
    auto command = VRNAppKit::createCommand<VRNAddSubRepresentationCmd>();
    Error error;
    // Null also comes back when the maker returns no frame or the command can't be prepared or
    // run.
    if (!frame || !command->prepareWithDestination(layer, frame, &error) ||
        !VRNAppKit::processCommand(command, &error))
        return nullptr;
    testsupport::spinEventLoop(50);
    return frame;
}

} // namespace appkittests

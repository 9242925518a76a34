/*
 * Routes a drag over the page to the text column under the mouse. Entering, moving and dropping
 * each turn the mouse position into a document position and then into a text container view, and
 * move the insertion point there on the way. The view last entered is remembered, so that it can
 * be told when the drag leaves it for another column or for no text at all. Local files are
 * offered as a copy and go in through the import; other data is left to the container view.
 */
#include "DDVTextEditMode.h"

#include "DDVTextEditMode.Private.h"

#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLDocViewPosDescriptor.h"
#include "DocumentModel/KPLTextContainerView/KPLTextContainerView.h"
#include "TextSystem/VRNTextContainerView/VRNTextContainerView.h"
#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"

#include "Interface/Alert.h"
#include "Interface/DraggingInfo.h"
#include "Interface/Pasteboard.h"

#include <QFileInfo>
#include <QUrl>

using namespace platform;

namespace {

// The local files a drag carries (none for other data).
QList<QUrl> draggedFiles(const DraggingInfo &info)
{
    QList<QUrl> files;
    const QByteArray list =
        info.dataForType(Pasteboard::typeForMIMEType(QStringLiteral("text/uri-list")));
    // The lines of a URI list end in CR LF. Splitting at the LF leaves a CR behind, which the
    // trimming below removes.
    for (const QByteArray &line : list.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        // Lines that start with "#" are comments in this format.
        if (trimmed.isEmpty() || trimmed.startsWith('#'))
            continue;
        const QUrl url = QUrl::fromEncoded(trimmed);
        // Other URLs are dropped, so a drag that carries only web links counts as one without
        // files and goes to the container view.
        if (url.isLocalFile())
            files.append(url);
    }
    return files;
}

} // namespace

// Gives null when the current view is not the expected host, has no document view, or when no
// sheet lies under the mouse.
std::shared_ptr<KPLDocViewPosDescriptor>
DDVTextEditMode::positionDescriptorForDraggingInfo(const DraggingInfo &info)
{
    const auto host = std::dynamic_pointer_cast<VRNSorvinaDocumentView>(currentDocumentView());
    const auto docView = host ? host->documentView() : nullptr;
    if (!docView)
        return nullptr;
    // The location takes two steps: into the host view, then through the document view's inverse
    // transform into its own coordinates.
    const Point inHost = host->convertPointFromView(info.draggingLocation(), nullptr);
    const Point point = docView->inverseTransformPoint(inHost);
    auto position = docView->createPosDescriptorForPoint(point, 17);
    const auto sheet = position->sheetViewWithRelPos();
    if (!sheet)
        return nullptr;
    // Dragging onto another sheet makes that sheet current. The descriptor was made before the
    // switch, so it is worked out again for the same point.
    if (!sheet->isSelected()) {
        docView->setCurrentSheet(sheet.get());
        position->updateForPoint(point, 17);
    }
    return position;
}

std::shared_ptr<KPLTextContainerView> DDVTextEditMode::textContainerViewForPositionDescriptor(
    const std::shared_ptr<KPLDocViewPosDescriptor> &position)
{
    if (!position)
        return nullptr;
    // The text type is only a preference in the search, so the frame it returns is still tested
    // for being a text frame.
    const auto type = ddvtext::textContentType(position->docView().get());
    Point relPos;
    const auto frameView = position->frameViewWithPreferredType(type.get(), &relPos);
    if (!frameView || !ddvtext::isTextFrameView(frameView.get()))
        return nullptr;
    // Tested first so that the insertion point stays where it is when the frame has no column to
    // offer.
    if (!ddvtext::textContainerViewOfFrameView(*frameView, relPos))
        return nullptr;
    // The drop goes in where the insertion point follows the mouse.
    return setInsertionPointToFrameView(frameView, relPos);
}

namespace {

// Files are offered as a copy into the text; other data as the container
// view answers.
unsigned enteredOperation(KPLTextContainerView &target, const DraggingInfo &info)
{
    // The view is told even when its answer is overridden for files, so that the exit it gets
    // later matches an entry.
    const unsigned answer = target.draggingEntered(info);
    return draggedFiles(info).isEmpty() ? answer : DragOperationCopy;
}

} // namespace

unsigned DDVTextEditMode::draggingEntered(const DraggingInfo &info)
{
    m_draggingDestination =
        textContainerViewForPositionDescriptor(positionDescriptorForDraggingInfo(info));
    return m_draggingDestination ? enteredOperation(*m_draggingDestination, info) : 0;
}

// Distinguishes no target, a first target, the same one and a new one. On a change of column the
// old view gets its exit before the new one gets its entry.
unsigned DDVTextEditMode::draggingUpdated(const DraggingInfo &info)
{
    const auto target =
        textContainerViewForPositionDescriptor(positionDescriptorForDraggingInfo(info));
    if (!target) {
        if (m_draggingDestination)
            m_draggingDestination->draggingExited(&info);
        m_draggingDestination.reset();
        return 0;
    }
    unsigned operation = 0;
    if (!m_draggingDestination) {
        operation = enteredOperation(*target, info);
    } else if (m_draggingDestination == target) {
        // The view still hears of each move when files are dragged; only its answer is replaced.
        operation = target->draggingUpdated(info);
        if (!draggedFiles(info).isEmpty())
            operation = DragOperationCopy;
    } else {
        m_draggingDestination->draggingExited(&info);
        operation = enteredOperation(*target, info);
    }
    // Stored last, because the cases above compare the new target with the previous one.
    m_draggingDestination = target;
    return operation;
}

void DDVTextEditMode::draggingExited(const DraggingInfo *info)
{
    if (m_draggingDestination)
        m_draggingDestination->draggingExited(info);
    m_draggingDestination.reset();
}

bool DDVTextEditMode::performDragOperation(const DraggingInfo &info)
{
    // Resolved afresh at the drop point, which also puts the insertion point there before the
    // import runs.
    const auto target =
        textContainerViewForPositionDescriptor(positionDescriptorForDraggingInfo(info));
    m_draggingDestination.reset();
    if (!target)
        return false;
    const QList<QUrl> files = draggedFiles(info);
    if (files.isEmpty())
        return target->performDragOperation(info);
    // Files go in through the import, which checks them; a file that cannot
    // be inserted changes nothing and the user hears why.
    Error error;
    if (!importContentWithURLs(files, {}, &error)) {
        // The view saw the drag enter but is not given the drop of files, so an exit ends the drag
        // for it, here and after a successful import.
        target->draggingExited(&info);
        // A failure that brings no error has nothing to show, so it only beeps.
        if (error.isNull())
            beep();
        else
            presentErrorOnHost(error);
        return false;
    }
    target->draggingExited(&info);
    return true;
}

void DDVTextEditMode::concludeDragOperation(const DraggingInfo *info)
{
    m_draggingDestination.reset();
    if (!info)
        return;
    // For files the view already had its exit in performDragOperation, so only other data is
    // concluded there.
    if (const auto target =
            textContainerViewForPositionDescriptor(positionDescriptorForDraggingInfo(*info)))
        if (draggedFiles(*info).isEmpty())
            target->concludeDragOperation(info);
}

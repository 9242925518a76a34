/*
 * Backs an editor pane that shows a document's spreads as sheets and accepts pasted frames and
 * content from other programs. On loading, the pane builds its page view and registers itself as
 * that view's imposing controller; the count, bounds and view tree of the spreads are then worked
 * out from the document's model at each request. Both paste commands meet in one routine that
 * checks the target, makes the right sheet current and then splits by pasteboard type. The
 * program's own frames are decoded, merged and added through commands, while other content
 * replaces that of a selected frame or is handed to the placement mode.
 */
#include "DDVDocViewController.h"

#include "DocumentEditors/Abstract/DDVFrameArchive.h"
#include "DocumentEditors/Abstract/DDVFrameDropImporter.h"
#include "DocumentEditors/Abstract/DDVPageSequenceDocView.h"
#include "DocumentEditors/Abstract/DDVPlugInStrings.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDoc/KPLDocUndoables.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLDocView/KPLDocViewPosDescriptor.h"
#include "DocumentModel/KPLDocView/KPLDocViewSelectionDescriptor.h"
#include "DocumentModel/KPLDocView/KPLSheetView.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerRepresentation.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLShapeRepresentationController/KPLShapeRepresentationController.h"
#include "DocumentModelCommands/RepresentationContainer/VRNAddSubRepresentationCmd.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "EditModes/Generic/VRNFrameCreationEditMode.h"
#include "EditModes/VRNContentPlacementEditMode/VRNContentPlacementEditMode.h"
#include "MediaSystem/KPLContentImportOperation/KPLContentImportOperation.h"
#include "VRNSorvinaCore.h"

#include "AppKit/EditModes/VRNEditMode/VRNEditMode.h"
#include "AppKit/EditModes/VRNEditModeManager/VRNEditModeManager.h"
#include "AppKit/GenericEditorSystem/VRNScalingScrollView.h"
#include "AppKit/Transformations/VRNAffineTransform/VRNAffineTransform.h"
#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"
#include "AppKit/VRNPasteboardObject/VRNPasteboardObject.h"
#include "Commands/ApplicationCommands.h"
#include "VRNAppKit.h"

#include "Foundation/Bundle.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/TypeIdentifier.h"
#include "Foundation/UndoManager.h"
#include "Interface/Alert.h"
#include "Interface/Pasteboard.h"

using namespace platform;

namespace {

// Content pasted into a frame fills it proportionally.
constexpr unsigned PasteReplaceAdjustRule = 7;

// Hit-test flags of the point that picks the target layer of a paste.
constexpr quint64 PasteTargetSearchFlags = 17;

// The key doubles as the fallback text, so a missing bundle yields the key itself rather than an
// empty string.
QString ddvAppKitString(const QString &key)
{
    const auto bundle = VRNAppKit::bundle();
    return bundle ? bundle->localizedStringForKey(key, key) : key;
}

// Goes from the view through its controller and representation to the model layer. A null view, or
// a controller or representation of another kind, gives null, which pasteFrameRepresentations
// takes as "no target" for that frame.
std::shared_ptr<KPLPageContainerLayer>
pasteLayerOfView(const std::shared_ptr<KPXAbstractView> &layerView)
{
    auto *controller =
        layerView ? dynamic_cast<KPLRepresentationController *>(layerView->controller()) : nullptr;
    const auto representation =
        controller ? std::dynamic_pointer_cast<KPLPageContainerLayerRepresentation>(
                         controller->representation())
                   : nullptr;
    return representation ? representation->pageContainerLayer() : nullptr;
}

} // namespace

// The action strings are the ones validateUserInterfaceItem compares with. If one is renamed here
// alone, its validation falls through to the superclass.
PLATFORM_DEFINE_CLASS(DDVDocViewController, [](Class &c) {
    c.setVersion(1);
    c.addAction(QStringLiteral("paste:"), &DDVDocViewController::paste);
    c.addAction(QStringLiteral("pasteAtOriginalPosition:"),
                &DDVDocViewController::pasteAtOriginalPosition);
    c.addAction(QStringLiteral("importAndPlace:"), &DDVDocViewController::importAndPlace);
    c.addAction(QStringLiteral("importURLAndPlace:"), &DDVDocViewController::importURLAndPlace);
    // Abstract: no identifier, so it is never registered.
    c.setClassSide<VRNEditorViewControllerClassSide>(
        std::make_shared<VRNEditorViewControllerClassSide>());
})

DDVPageEditorClassSide::DDVPageEditorClassSide(const QString &suffix, QString titleKey,
                                               unsigned long long rank, bool needsCover)
    : VRNEditorViewControllerClassSide(QStringLiteral("org.vrn.sorvina") + suffix, QString(), rank),
      m_titleKey(std::move(titleKey)), m_needsCover(needsCover)
{
}

// Only the key is stored; the text is looked up at each call.
QString DDVPageEditorClassSide::title() const
{
    return ddvLocalizedString(m_titleKey, QStringLiteral("ViewDescr"));
}

// A kind that needs no cover accepts a document even when it has no model yet. A cover kind needs
// both the model and its cover, so it turns down a document without a model.
bool DDVPageEditorClassSide::validateForRepresentedObject(const QVariant &object) const
{
    const auto document = objectFromVariant<VRNDocument>(object);
    if (!document)
        return false;
    if (!m_needsCover)
        return true;
    const auto model = document->model();
    return model && model->hasCover();
}

DDVDocViewController::DDVDocViewController() = default;

DDVDocViewController::~DDVDocViewController()
{
    // Matches the observers that loadView adds with this pane as their owner.
    NotificationCenter::defaultCenter()->removeObserver(this);
    // The scroll view was handed the page view as well, so the view may outlive the pane. Clearing
    // the link keeps it from asking a destroyed pane for spreads.
    if (const auto view = pageDocumentView())
        view->setImposingController(nullptr);
}

// Null until loadView has set a document view, and also when that view is of another kind, so
// callers test the result.
std::shared_ptr<DDVPageSequenceDocView> DDVDocViewController::pageDocumentView() const
{
    return std::dynamic_pointer_cast<DDVPageSequenceDocView>(documentView());
}

// The base has no view of its own to offer. With this null, loadView stops after the superclass
// part: no imposing controller, handler or observers are set up until a subclass overrides this
// method.
std::shared_ptr<DDVPageSequenceDocView> DDVDocViewController::makePageDocumentView(const Rect &)
{
    return nullptr;
}

void DDVDocViewController::loadView()
{
    VRNSvDocumentEditorViewController::loadView();
    const auto scroll = documentScrollView();
    if (!scroll)
        return;
    // The view starts out as large as the visible area of the scroll view, with its origin at 0,
    // 0.
    const Size area = scroll->contentSize();
    const auto view = makePageDocumentView(Rect(0, 0, area.width, area.height));
    if (!view)
        return;
    const auto pane = std::static_pointer_cast<DDVDocViewController>(self());
    // The aliasing constructor of shared_ptr shares the pane's reference count while pointing at
    // its VRNImposingController base. A shared_ptr made from the raw pointer alone would start a
    // second count and delete the pane twice. The link is set before the view enters the scroll
    // view, so spreads can be supplied from the start.
    view->setImposingController(
        std::shared_ptr<VRNImposingController>(pane, static_cast<VRNImposingController *>(this)));
    setInitialFirstResponder(view);
    scroll->setDocumentView(view);
    setDocumentView(view);

    // The zoom box and the page selector follow this view.
    const std::weak_ptr<DDVDocViewController> weakSelf = pane;
    // The handler captures the pane weakly, because a strong pointer stored in the pane's own view
    // would keep the pane alive. If the pane or its scroll view is gone, the call does nothing.
    view->setMagnificationHandler([weakSelf] {
        const auto pane = weakSelf.lock();
        const auto scroll = pane ? pane->documentScrollView() : nullptr;
        if (scroll)
            pane->setZoomBoxValue(scroll->magnification());
    });
    // All three events can change which page is current or which pages can be chosen, so they
    // share one reaction. Passing the view limits them to this pane's view, and the last argument
    // is the owner the destructor removes them by.
    for (const QString &name : {VRNSorvinaDocumentViewPageLayoutDidChangeNotification,
                                VRNSorvinaDocumentViewSheetsDidChangeNotification,
                                VRNSorvinaDocumentViewCurrentEditorObjectDidChangeNotification})
        NotificationCenter::defaultCenter()->addObserver(
            name, view,
            [weakSelf](const NotificationPtr &) {
                if (const auto pane = weakSelf.lock())
                    pane->updateObjectSelector();
            },
            this);
}

// Built anew for each request, so the pane holds no list of spreads that could go stale when the
// document changes. The parts come from the virtual sequenceParts, which lets a subclass impose
// another set through the same three imposing methods. Without a document the sequence is given a
// null model.
DDVPageSequence DDVDocViewController::modelSequence() const
{
    const auto document = std::dynamic_pointer_cast<VRNDocument>(this->document());
    const auto model = document ? document->model() : nullptr;
    return DDVPageSequence(model.get(), sequenceParts());
}

quint64 DDVDocViewController::numberOfViewsToImposeForDocView(VRNKPLDocViewProtocol &)
{
    return quint64(modelSequence().countOfSpreads());
}

// The index counts spreads in the same sequence that numberOfViewsToImposeForDocView counts: with
// a count of 3, the valid values are 0 to 2. Where the sequence has no spread, the result is null.
std::shared_ptr<KPXAbstractView> DDVDocViewController::viewToBeImposedForIndex(
    quint64 index, const std::shared_ptr<KPLDocView> &rootView, VRNKPLDocViewProtocol &)
{
    const auto spread = modelSequence().spreadAtIndex(qint64(index));
    return spread ? spread->createViewTreeForDocumentView(rootView, Rect()) : nullptr;
}

// Must use the same sequence and index as viewToBeImposedForIndex, or a spread would be laid out
// with the bounds of another. A missing spread gives no value at all, which differs from an empty
// rectangle.
std::optional<Rect> DDVDocViewController::boundsOfViewToBeImposedForIndex(quint64 index,
                                                                          VRNKPLDocViewProtocol &)
{
    const auto spread = modelSequence().spreadAtIndex(qint64(index));
    if (!spread)
        return std::nullopt;
    return spread->transformedBounds();
}

// ---- Paste

std::shared_ptr<KPXAbstractView> DDVDocViewController::pageContainerLayerViewForPaste() const
{
    const auto view = pageDocumentView();
    const auto docView = view ? view->documentView() : nullptr;
    if (!docView)
        return nullptr;
    const auto sheet = docView->currentSheet();
    // Without a current sheet this keeps its default value, and the hit test below runs at that
    // point.
    Point centre;
    if (sheet) {
        // The middle is taken in the sheet's own coordinates, then converted, since the descriptor
        // searches in those of the document view. Bounds that start at x = 100 and are 400 wide
        // give 100 + 200 = 300 before the conversion.
        const Rect bounds = sheet->pathBounds();
        centre = sheet->convertPointToView(
            Point(bounds.minX() + bounds.width() / 2, bounds.minY() + bounds.height() / 2),
            docView.get());
    }
    const auto descriptor =
        KPLDocViewPosDescriptor::createForDocView(docView, centre, PasteTargetSearchFlags);
    const auto layerView = descriptor->selectedPageContainerLayerViewWithRelPos();
    // A protected layer counts as no layer, so canPaste needs only one null test. The layer found
    // here merely permits the paste; pasteFrameRepresentations looks up the layers that receive
    // the frames by points of its own.
    if (!layerView || layerView->checkViewFlag(KPXViewProtected))
        return nullptr;
    return layerView;
}

bool DDVDocViewController::canPaste() const
{
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    // Without a manager there is no active mode, and the answer then depends on the layer alone.
    const auto active = manager ? manager->activeEditMode() : nullptr;
    if (active && active->identifier() == VRNFrameCreationEditModeIdentifier)
        return false;
    return pageContainerLayerViewForPaste() != nullptr;
}

bool DDVDocViewController::validateUserInterfaceItem(const UserInterfaceItem &item)
{
    const QString action = item.action();
    if (action == QLatin1String("paste:") || action == QLatin1String("pasteAtOriginalPosition:")) {
        const auto pasteboard = Pasteboard::generalPasteboard();
        if (!canPaste() || !pasteboard)
            return false;
        // The program's own frames enable both commands, so they are tested before the types that
        // only suit a plain paste.
        if (pasteboard->types().contains(VRNSorvinaFrameRepresentationsPboardType))
            return true;
        // Pictures, PDF, text and files of other programs are pasted, not in
        // place. Validation asks for the types only: reading the data would
        // convert whatever another program offers at every menu update.
        const QStringList types = pasteboard->types();
        bool content =
            types.contains(Pasteboard::typeForMIMEType(QStringLiteral("text/uri-list"))) ||
            types.contains(TypePNG) || types.contains(TypeTIFF) || types.contains(TypeJPEG) ||
            types.contains(TypePDF);
        for (const DDVFrameDropImporter::TextType &text : DDVFrameDropImporter::textTypes())
            content = content || types.contains(text.pasteboardType);
        // A pasteboard that holds just a PNG enables Paste and leaves Paste in Place disabled.
        // This agrees with pasteFrames, which beeps when asked to put such content at an original
        // position.
        return action == QLatin1String("paste:") && content;
    }
    // These two need no target under the centre of the sheet, so canPaste is not asked.
    if (action == QLatin1String("importAndPlace:") || action == QLatin1String("importURLAndPlace:"))
        return true;
    return Super::validateUserInterfaceItem(item);
}

// False means there is no document view, or the current page belongs to no spread; pasteFrames
// then refuses the paste. True does not promise that the current sheet changed.
bool DDVDocViewController::activateSheetOfCurrentEditorObject()
{
    const auto view = pageDocumentView();
    const auto docView = view ? view->documentView() : nullptr;
    if (!docView)
        return false;
    const ObjectPtr current = view->editorObjectForIndex(view->indexOfCurrentEditorObject());
    KPLPageContainerRepresentationPtr spread =
        std::dynamic_pointer_cast<KPLPageContainerRepresentation>(current);
    // Sheets are looked up by spread, so a single page is first traced to the spread that contains
    // it.
    if (const auto page = std::dynamic_pointer_cast<KPLPageRepresentation>(current)) {
        const auto manager = KPLPageLayoutManager::pageLayoutManagerOfObject(*page);
        const auto spreads = manager ? manager->pageContainerRepresentationsForPages({page})
                                     : QList<KPLPageContainerRepresentationPtr>();
        if (spreads.isEmpty())
            return false;
        spread = spreads.first();
    }
    // The current object is neither a page nor a spread: the sheet that is already current stays
    // so, and this counts as success.
    if (!spread)
        return true;
    // If several sheets show the spread, the last one becomes current; if none does, the current
    // one is kept.
    const auto sheets = docView->sheetViewsWithSubviewsOfControlledObject(spread.get());
    if (!sheets.isEmpty())
        docView->setCurrentSheet(sheets.last().get());
    return true;
}

void DDVDocViewController::paste(Object *)
{
    pasteFrames(false);
}

// Sources are tried in a fixed order: local files, then picture or PDF data, then text. Files may
// give several items, data gives exactly one, and the two are never mixed. A file item has a URL
// and empty data, a data item the reverse; pasteContent tells them apart by that.
QList<VRNContentPlacementDataDescriptor>
DDVDocViewController::pastedContentItems(const Pasteboard &pasteboard)
{
    QList<VRNContentPlacementDataDescriptor> items;
    const QByteArray list =
        pasteboard.dataForType(Pasteboard::typeForMIMEType(QStringLiteral("text/uri-list")));
    for (const QByteArray &line : list.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith('#'))
            continue;
        // Only local files: a paste never makes the program fetch anything.
        const QUrl url = QUrl::fromEncoded(trimmed);
        if (url.isLocalFile())
            items.append({{}, {}, url});
    }
    if (!items.isEmpty())
        return items;
    const QStringList types = pasteboard.types();
    // The order of this list is the preference: a picture offered as both PNG and TIFF is taken as
    // PNG. A type that is announced but delivers no data is passed over, so the next one still
    // gets its chance.
    for (const QString &type : {TypePNG, TypeTIFF, TypeJPEG, TypePDF}) {
        if (!types.contains(type))
            continue;
        const QByteArray data = pasteboard.dataForType(type);
        if (!data.isEmpty()) {
            items.append({data, type, {}});
            return items;
        }
    }
    // Text comes last, so a picture that is offered together with text is pasted as a picture. The
    // item carries the import type, which may differ from the type the data was read under.
    for (const DDVFrameDropImporter::TextType &text : DDVFrameDropImporter::textTypes()) {
        if (!types.contains(text.pasteboardType))
            continue;
        const QByteArray data = pasteboard.dataForType(text.pasteboardType);
        if (!data.isEmpty()) {
            items.append({data, text.importType, {}});
            return items;
        }
    }
    return items;
}

// True means an import or a placement was started, not that it has finished. On false, pasteFrames
// beeps.
bool DDVDocViewController::pasteContent(const Pasteboard &pasteboard)
{
    const auto view = pageDocumentView();
    const auto docView = view ? view->documentView() : nullptr;
    const auto model = docView ? docView->documentModel() : nullptr;
    const QList<VRNContentPlacementDataDescriptor> items = pastedContentItems(pasteboard);
    if (!model || items.isEmpty())
        return false;
    // The list is not empty here and holds one kind of item only, so testing the last item settles
    // the kind for all of them.
    const bool files = items.last().data.isEmpty();
    // The unprotected selected frames.
    QList<KPXAbstractViewPtr> editable;
    if (const auto selection = docView->selectionDescriptor())
        for (const auto &frameView : selection->selectedFrameViews())
            if (!frameView->checkViewFlag(KPXViewProtected))
                editable.append(frameView);
    // With no editable frame, or with two or more, the target would be unclear; the controller
    // stays null and the user places the items instead.
    auto *controller =
        editable.size() == 1
            ? dynamic_cast<KPLShapeRepresentationController *>(editable.first()->controller())
            : nullptr;
    // Only the last item is offered to the frame. With files a, b and c and one frame that accepts
    // c, the frame gets c, and a and b are not placed.
    const VRNContentPlacementDataDescriptor &last = items.last();
    if (controller &&
        (files ? controller->canReplaceContentWithFileAtURL(last.sourceURL, model)
               : controller->canReplaceContentWithContentOfType(last.dataUTI, model))) {
        const auto frame =
            std::dynamic_pointer_cast<KPLShapeRepresentation>(controller->representation());
        const auto operation =
            files ? KPLContentImportOperation::withFileURL(last.sourceURL, model)
                  : KPLContentImportOperation::withData(last.data, last.dataUTI, {}, model);
        // Once the frame has agreed to take the content, a failure here ends the paste instead of
        // falling back to placement.
        if (!frame || !operation)
            return false;
        // The user fits the pasted content in its frame at once.
        importIntoFrame(operation, {{kKPLImportOptionAdjustRule, PasteReplaceAdjustRule}}, frame);
        return true;
    }
    // Otherwise the user places the items one by one.
    const auto manager = VRNEditModeManager::sharedEditModeManager();
    const auto placement = std::dynamic_pointer_cast<VRNContentPlacementEditMode>(
        manager->editModeWithIdentifier(VRNContentPlacementEditModeIdentifier));
    if (!placement)
        return false;
    // The mode is fetched by its identifier and may still be waiting with items of an earlier
    // placement, so that one is ended before new items are set.
    placement->endWaitingPlacement();
    // Files and data enter the mode by different calls but carry the same adjust rule, the one
    // used for a frame filled directly.
    if (files) {
        QList<QUrl> urls;
        for (const auto &item : items)
            urls.append(item.sourceURL);
        placement->setupWithContentURLs(urls,
                                        {{kKPLImportOptionAdjustRule, PasteReplaceAdjustRule}});
    } else {
        placement->setupWithPasteboardItems(items, PasteReplaceAdjustRule);
    }
    placement->setUndoActionName(ddvAppKitString(QStringLiteral("PasteInPlace")));
    manager->pushEditModeToStack(placement, nullptr);
    return true;
}

void DDVDocViewController::pasteAtOriginalPosition(Object *)
{
    pasteFrames(true);
}

void DDVDocViewController::pasteFrames(bool prefersOriginalPos)
{
    const auto view = pageDocumentView();
    const auto pasteboard = Pasteboard::generalPasteboard();
    // The order matters: activateSheetOfCurrentEditorObject is the one test that changes
    // something, so it comes last and a paste refused by the others leaves the current sheet
    // alone.
    if (!view || !pasteboard || !canPaste() || !activateSheetOfCurrentEditorObject()) {
        beep();
        return;
    }
    // Without the program's own frames there is no original position to return to, so Paste in
    // Place beeps and pasteContent is not even called.
    if (!pasteboard->types().contains(VRNSorvinaFrameRepresentationsPboardType)) {
        if (prefersOriginalPos || !pasteContent(*pasteboard))
            beep();
        return;
    }
    const auto docView = view->documentView();
    const auto sheet = docView ? docView->currentSheet() : nullptr;
    const auto shown = view->document();
    if (!sheet || !shown) {
        beep();
        return;
    }
    Error error;
    // Decoding is done for the shown document. It shares one error object with the paste below, so
    // a failure of either is presented in the same way.
    const auto object =
        DDVFrameArchive::decode(pasteboard->dataForType(VRNSorvinaFrameRepresentationsPboardType),
                                shown, pasteboard, &error);
    if (!object || !pasteFrameRepresentations(*object, sheet, prefersOriginalPos, &error)) {
        view->presentError(error);
        return;
    }
    // Set after the commands have run, so that this name replaces the ones they were given.
    if (const auto undo = shown->undoManager())
        undo->setActionName(ddvAppKitString(QStringLiteral("Paste")));
}

bool DDVDocViewController::pasteFrameRepresentations(const VRNPasteboardObject &object,
                                                     const std::shared_ptr<KPLSheetView> &sheet,
                                                     bool prefersOriginalPos, Error *error)
{
    // The document is reached through the sheet, whose direct superview must be a KPLDocView;
    // otherwise nothing is pasted and the result is false.
    const auto docView =
        sheet ? std::dynamic_pointer_cast<KPLDocView>(sheet->superview()) : nullptr;
    const auto controller = docView ? docView->viewModel() : nullptr;
    const auto model = controller ? controller->document() : nullptr;
    if (!model)
        return false;
    // Clearing the old selection first leaves just the pasted frames selected at the end.
    docView->deselectAllItemsOnCurrentSheetWithSearchFlags(KPLSearchFlagsDeselect);
    // What the frames use (styles, colours ...) joins the document first.
    for (const ObjectPtr &copied : object.objects())
        if (!KPLDocUndoables::mergeObject(*model, copied, error))
            return false;
    // Used only for the original position, where its translation moves each frame back to where it
    // was copied.
    const auto transform = object.transformationToSuperObject();

    // Without the original position every frame moves by one offset: the
    // copies keep their places relative to one another, the middle of what
    // was copied landing in the middle of the visible part of the sheet.
    std::shared_ptr<KPXAbstractView> commonLayerView;
    Point commonOffset;
    if (!prefersOriginalPos) {
        const Rect visible = sheet->visibleRect();
        const Point inDocView = sheet->convertPointToView(
            Point(visible.minX() + visible.width() / 2, visible.minY() + visible.height() / 2),
            docView.get());
        commonLayerView =
            KPLDocViewPosDescriptor::createForDocView(docView, inDocView, PasteTargetSearchFlags)
                ->selectedPageContainerLayerViewWithRelPos();
        // The point itself serves as the offset, because the copied frames are positioned around
        // their common middle. If the visible middle is (300, 400) in the layer, a frame stored at
        // (-50, 0) lands at (250, 400) and one at (50, 0) at (350, 400).
        if (commonLayerView)
            commonOffset = commonLayerView->convertPointFromView(inDocView, docView.get());
    }

    // Targets are collected before any command runs, so the layers are still unchanged while the
    // hit tests are made.
    QList<std::pair<std::shared_ptr<KPLPageContainerLayer>, KPLRepresentationPtr>> placed;
    for (const ObjectPtr &copied : object.objects()) {
        const auto frame = std::dynamic_pointer_cast<KPLRepresentation>(copied);
        // An object that is no representation, or has no transform prefix to move it by, cannot be
        // positioned and is skipped.
        if (!frame || !frame->transformPrefix())
            continue;
        std::shared_ptr<KPXAbstractView> layerView = commonLayerView;
        // The frame is moved first and its bounds are read afterwards, so the hit test uses the
        // final middle. Each frame finds its own layer this way, and frames copied from two pages
        // can go back to two layers.
        if (prefersOriginalPos) {
            if (transform)
                frame->transformPrefix()->translateRelativeBy(transform->translation());
            const Rect bounds = frame->transformedBounds();
            const Point inDocView = sheet->convertPointToView(
                Point(bounds.minX() + bounds.width() / 2, bounds.minY() + bounds.height() / 2),
                docView.get());
            layerView = KPLDocViewPosDescriptor::createForDocView(docView, inDocView,
                                                                  PasteTargetSearchFlags)
                            ->selectedPageContainerLayerViewWithRelPos();
        } else {
            frame->transformPrefix()->translateRelativeBy(commonOffset);
        }
        // A frame over no unprotected layer is left out.
        const auto layer = layerView && !layerView->checkViewFlag(KPXViewProtected)
                               ? pasteLayerOfView(layerView)
                               : nullptr;
        if (layer)
            placed.append({layer, frame});
    }
    // Having nothing to place is not an error: the result is true and no message is shown.
    if (placed.isEmpty())
        return true;
    // All frames or none, in one undo step, stacked in their copied order.
    const bool added = VRNAppKit::processCommandSequenceWithBlock(
        [&](const VRNCommandSequencePtr &, Error *blockError) {
            // Returning false from the block at the first failed command makes the whole sequence
            // fail, with the reason left in blockError.
            for (const auto &[layer, frame] : placed) {
                auto command = VRNAppKit::createCommand<VRNAddSubRepresentationCmd>();
                command->setName(ddvAppKitString(QStringLiteral("PasteInPlace")));
                if (!command->prepareWithDestination(layer, frame, -1, blockError) ||
                    !VRNAppKit::processCommand(command, blockError))
                    return false;
            }
            return true;
        },
        error);
    // Views are looked up only after this point, since the frames have none in the document view
    // until they have been added.
    if (!added)
        return false;
    // The pasted frames are selected, ready to be moved.
    for (const auto &[layer, frame] : placed)
        for (const auto &frameView :
             KPXAbstractView::viewsOfControlledRepresentation(*frame, docView.get())) {
            // The grab points are rebuilt after the flag is set, so that they match the new
            // selection state.
            frameView->setSelected(true);
            frameView->recreateGrabpoints();
        }
    // The flags were set on the views directly, so the descriptor is refreshed once after the last
    // of them. pasteContent reads the selected frames from it, and a following paste of a picture
    // then finds the frame just pasted.
    if (const auto selection = docView->selectionDescriptor())
        selection->update();
    return true;
}

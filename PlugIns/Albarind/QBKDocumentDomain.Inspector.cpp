// The photo-book domain's part of the document inspector.

#include "QBKDocumentDomain.h"
#include "QBKCatalogue.h"

#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationView.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLShapeRepresentationControllerUndoables/KPLShapeRepresentationControllerUndoables.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"

#include "Documents/DocumentController.h"
#include "Foundation/UndoManager.h"
#include "Interface/Button.h"
#include "Interface/MenuItem.h"
#include "Interface/PopUpButton.h"
#include "Interface/View.h"

using namespace platform;

namespace {

// Builds the domain's inspector, a column of lacquer switches over a pop-up menu of actions, and
// carries out what the user picks there. The view is made on first use and then kept, so the
// methods that need it load it first. Inspecting a selection stores its frames in
// m_inspectedFrames, refills the menu and sets which switches are enabled. The lacquer switches
// later act on those stored frames. The document is not stored: it is looked up afresh whenever an
// action or an inspection needs it.
constexpr double QBKInspectorWidth = 240;
constexpr double QBKInspectorHeight = 190;

// Gives the current document of the shared controller, or null when there is no controller, no
// current document or one that isn't a VRNDocument. Callers must check the result, and should keep
// it in a local for the length of one action.
std::shared_ptr<VRNDocument> qbkInspectedDocument()
{
    const auto controller = DocumentController::sharedDocumentController();
    return controller ? std::dynamic_pointer_cast<VRNDocument>(controller->currentDocument())
                      : nullptr;
}

} // namespace

void QBKDocumentDomain::loadInspectorView()
{
    // The view itself marks that loading is done, so a second call keeps the controls and their
    // states.
    if (m_inspectorView)
        return;
    // The domain is the target of the controls, so it must already be held by a shared_ptr here:
    // shared_from_this fails in a constructor.
    const ObjectPtr self = shared_from_this();
    m_inspectorView = create<View>(Rect(0, 0, QBKInspectorWidth, QBKInspectorHeight));
    // The y axis runs upwards, so rows are placed by lowering top. From 190 - 8 = 182 the five
    // switches land at 156, 130, 104, 78 and 52, and the pop-up menu at 52 - 34 = 18. Another row
    // needs a larger QBKInspectorHeight.
    double top = QBKInspectorHeight - 8;
    auto addSwitch = [&](const QString &key, const QString &action) {
        top -= 26;
        auto button = create<Button>(Rect(10, top, QBKInspectorWidth - 20, 22),
                                     QBKLocalizedString(key), ButtonType::Switch);
        button->setTarget(self);
        button->setAction(action);
        m_inspectorView->addSubview(button);
        return button;
    };
    // The four lacquer switches share one action. The handler tells them apart by comparing the
    // sender with the pointers kept in m_inspectorControls.
    const QString lacquer = QStringLiteral("lacquerButtonStateChanged:");
    m_inspectorControls.lacquerFrame = addSwitch(QStringLiteral("QBKLacquerFrame"), lacquer);
    m_inspectorControls.lacquerOutline = addSwitch(QStringLiteral("QBKLacquerOutline"), lacquer);
    m_inspectorControls.lacquerShape = addSwitch(QStringLiteral("QBKLacquerShape"), lacquer);
    m_inspectorControls.lacquerContent = addSwitch(QStringLiteral("QBKLacquerContent"), lacquer);
    m_inspectorControls.previewLacquerFrame = addSwitch(
        QStringLiteral("QBKLacquerPreview"), QStringLiteral("lacquerPreviewButtonChanged:"));
    top -= 34;
    m_inspectorControls.action = create<PopUpButton>(Rect(10, top, QBKInspectorWidth - 20, 26));
    m_inspectorControls.action->setTarget(self);
    m_inspectorControls.action->setAction(QStringLiteral("inspectorActionChosen:"));
    m_inspectorView->addSubview(m_inspectorControls.action);
    // Must follow the creation of the pop-up button, which refillInspectorActions dereferences
    // without a check.
    refillInspectorActions();
}

// Loads the view first, so that the pointers in the returned struct are set even if the inspector
// was not shown before.
const QBKDocumentDomain::InspectorControls &QBKDocumentDomain::inspectorControls()
{
    loadInspectorView();
    return m_inspectorControls;
}

ObjectPtr QBKDocumentDomain::domainInspectorView()
{
    loadInspectorView();
    return m_inspectorView;
}

// Taken from the same constants as the view's frame, so the size can be asked for without building
// the view.
QSize QBKDocumentDomain::domainInspectorViewMinimumSize()
{
    return QSize(int(QBKInspectorWidth), int(QBKInspectorHeight));
}

// Rebuilds the menu from nothing, which lets it run again on each inspection without doubling
// items. The pop-up button must exist.
void QBKDocumentDomain::refillInspectorActions()
{
    PopUpButton &action = *m_inspectorControls.action;
    const ObjectPtr self = shared_from_this();
    // The title item, then the actions; the document decides whether a page
    // may be added.
    action.removeAllItems();
    action.addItemWithTitle(QBKLocalizedString(QStringLiteral("QBKDomainActions")));
    auto item = [&](const QString &key, const QString &selector) {
        auto made = std::make_shared<MenuItem>(QBKLocalizedString(key), selector);
        made->setTarget(self);
        action.addItem(made);
        return made;
    };
    // Kept in a variable because its enabled state is set below, once the document is known.
    const auto newPage = item(QStringLiteral("QBKDomainNewPage"), QStringLiteral("_newPage:"));
    action.addItem(MenuItem::separatorItem());
    item(QStringLiteral("QBKDomainEditGlobalPageParameter"),
         QStringLiteral("_editGlobalPageParameter:"));
    const auto document = qbkInspectedDocument();
    // Without a current document the item stays disabled, and allowAddingPagesToDocument isn't
    // called.
    newPage->setEnabled(document && allowAddingPagesToDocument(*document));
    // Shows the title item again, as the refill has replaced the item that was selected.
    action.selectItemAtIndex(0);
}

// Takes the selected objects and keeps the shape representations behind them. An empty selection
// leaves no frames, so the lacquer switches then change nothing.
void QBKDocumentDomain::domainInspectorInspectObjects(const QList<ObjectPtr> &objects)
{
    loadInspectorView();
    m_inspectedFrames.clear();
    for (const ObjectPtr &object : objects) {
        // Each cast may give null: objects that aren't representation views, views without a
        // controller and representations that aren't shapes are passed over.
        const auto view = std::dynamic_pointer_cast<KPLRepresentationView>(object);
        KPLRepresentationController *controller = view ? view->representationController() : nullptr;
        const auto frame =
            controller
                ? std::dynamic_pointer_cast<KPLShapeRepresentation>(controller->representation())
                : nullptr;
        // A frame reached through two objects is kept once, so a switch doesn't set its colours
        // twice.
        if (frame && !m_inspectedFrames.contains(frame))
            m_inspectedFrames << frame;
    }
    refillInspectorActions();
    const auto document = qbkInspectedDocument();
    qint64 type = QBKNotFound, format = QBKNotFound;
    // One view serves every document of the domain: a document without a
    // product gets the switches back that the last photo book turned off.
    const bool product = document && document->model() &&
                         QBKGetProductAndFormatTypeFromDocument(*document->model(), &type, &format);
    for (const auto &button : {m_inspectorControls.lacquerFrame, m_inspectorControls.lacquerOutline,
                               m_inspectorControls.lacquerShape, m_inspectorControls.lacquerContent,
                               m_inspectorControls.previewLacquerFrame})
        button->setEnabled(!product);
    // The preview switch is also shown as off for a photo book, since it can't be used there and
    // may still be on from another document.
    if (product)
        m_inspectorControls.previewLacquerFrame->setState(0);
}

// Sets or clears the lacquer as overprint colour on the inspected frames, through the undoable
// calls and the document's undo manager. Without a model, an undo manager or a button as sender
// nothing is changed.
void QBKDocumentDomain::lacquerButtonStateChanged(Object *sender)
{
    const auto document = qbkInspectedDocument();
    const auto model = document ? document->model() : nullptr;
    const UndoManagerPtr undo = document ? document->undoManager() : nullptr;
    auto *button = dynamic_cast<Button *>(sender);
    if (!model || !undo || !button)
        return;
    // Without a lacquer in the document, on clears the colours as off does.
    const auto colors = model->colorManager();
    // Null here means "clear": it is passed on to the setters below as it is.
    const auto lacquer =
        button->state() != 0 && colors ? colors->colorWithHint(QBKLacquerColorHintKey) : nullptr;
    // The frame switch stands for the three parts together, the others for one each. With
    // lacquerShape as sender, line and content are false and fill is true, so the outline and
    // content colours stay as they are.
    const bool line = button == m_inspectorControls.lacquerFrame.get() ||
                      button == m_inspectorControls.lacquerOutline.get();
    const bool fill = button == m_inspectorControls.lacquerFrame.get() ||
                      button == m_inspectorControls.lacquerShape.get();
    const bool content = button == m_inspectorControls.lacquerFrame.get() ||
                         button == m_inspectorControls.lacquerContent.get();
    namespace undoables = KPLShapeRepresentationControllerUndoables;
    for (const auto &frame : m_inspectedFrames) {
        if (line)
            undoables::setLineOverprintColor(*undo, document.get(), frame, lacquer);
        if (fill)
            undoables::setFillOverprintColor(*undo, document.get(), frame, lacquer);
        if (content)
            undoables::setContentOverprintColor(*undo, document.get(), frame, lacquer);
    }
}

void QBKDocumentDomain::lacquerPreviewButtonChanged(Object *)
{
    const auto document = qbkInspectedDocument();
    if (!document || !document->model())
        return;
    // A view setting, outside the undo history, saved with the document.
    setModelAttributeMarkingDocumentChanged(*document, KPLDisplayOverprintAttributeName,
                                            m_inspectorControls.previewLacquerFrame->state() != 0);
}

// Runs the method that belongs to the chosen item's selector. A new menu action needs a branch
// here as well as an item in refillInspectorActions.
void QBKDocumentDomain::inspectorActionChosen(Object *)
{
    // The choice must be read before the title item is selected again, or selectedItem would give
    // the title.
    const auto chosen = m_inspectorControls.action->selectedItem();
    m_inspectorControls.action->selectItemAtIndex(0);
    if (!chosen || chosen->action().isEmpty() || !chosen->isEnabled())
        return;
    if (chosen->action() == QStringLiteral("_newPage:"))
        newPageFromInspector(this);
    else if (chosen->action() == QStringLiteral("_editGlobalPageParameter:"))
        editGlobalPageParameterFromInspector(this);
}

void QBKDocumentDomain::newPageFromInspector(Object *)
{
    const auto document = qbkInspectedDocument();
    if (!document || !document->model())
        return;
    const auto layout =
        std::dynamic_pointer_cast<KPLPageLayoutManager>(document->model()->layoutPageManager());
    const qint64 count = layout ? layout->countOfPageRepresentations() : 0;
    // Passes the index of the last page, counted from zero: 5 pages give 4. With no pages, or no
    // layout manager, the count is 0, and the clamp turns -1 into 0 before the cast to unsigned
    // would make it a huge number.
    addPagesToDocument(*document, quint64(std::max<qint64>(count - 1, 0)), this);
}

void QBKDocumentDomain::editGlobalPageParameterFromInspector(Object *)
{
    const auto document = qbkInspectedDocument();
    if (document && document->model())
        editParametersOfDocument(*document, this);
}

/*
 * Edits the name, blend mode and colour label of one or more layers in a modal dialog.
 * editDocumentLayerViewModels() stores the rows, has window() build the controls on first use,
 * fills them through showValues() and then blocks in the modal loop. While it runs, the take
 * methods write straight to each layer's view model, and closeDialog() ends the loop with the tag
 * of the pressed button. The window is kept for the next run, but the rows and the model are
 * released when the loop returns.
 */
#include "DDVEditDocumentLayerDialogController.h"

#include "Inspectors/DDVInspectedValues/DDVStyleEditorControls.h"

#include "DocumentModel/KPLDocumentLayerManager/KPLDocumentLayer.h"
#include "ViewModels/VRNKPLDocumentLayerViewModel/VRNKPLDocumentLayerViewModel.h"
#include "ViewModels/VRNKPLLayerViewModel/VRNKPLLayerViewModel.h"

#include "AppKit/Colors/VRNColorLabels/VRNColorLabels.h"
#include "AppKit/Controls/VRNBlendModeMenu.h"

#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/Menu.h"
#include "Interface/PopUpButton.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"

#include <QTimer>

using namespace platform;

// These names must match the strings given to setAction() in window(). The colour label has no
// entry because its control calls back through a closure.
PLATFORM_DEFINE_CLASS(DDVEditDocumentLayerDialogController, [](Class &c) {
    c.addAction(QStringLiteral("closeDialog:"), &DDVEditDocumentLayerDialogController::closeDialog);
    c.addAction(QStringLiteral("takeName:"), &DDVEditDocumentLayerDialogController::takeName);
    c.addAction(QStringLiteral("takeBlendMode:"),
                &DDVEditDocumentLayerDialogController::takeBlendMode);
})

namespace {

constexpr double LayerDialogWidth = 360;
constexpr double LayerDialogHeight = 176;

// The layer's view model; made here when the row has not handed it out yet.
std::shared_ptr<VRNKPLLayerViewModel>
layerOfDialogRow(const std::shared_ptr<VRNKPLDocumentLayerViewModel> &row)
{
    // Lets showValues() pass the null row that an empty list yields.
    if (!row)
        return nullptr;
    if (auto layer = row->layerViewModel())
        return layer;
    const auto documentLayer = row->documentLayer();
    return documentLayer && documentLayer->layer()
               ? VRNKPLLayerViewModel::viewModelForLayer(documentLayer->layer())
               : nullptr;
}

} // namespace

DDVEditDocumentLayerDialogController::DDVEditDocumentLayerDialogController() = default;

DDVEditDocumentLayerDialogController::~DDVEditDocumentLayerDialogController()
{
    if (m_window)
        m_window->close();
}

std::shared_ptr<Window> DDVEditDocumentLayerDialogController::window()
{
    // Built once and reused, so nothing that depends on the edited layers belongs below;
    // showValues() sets that for each run.
    if (m_window)
        return m_window;
    m_window = create<Window>(Rect(0, 0, LayerDialogWidth, LayerDialogHeight), TitledWindowMask);
    m_window->setContentSize({LayerDialogWidth, LayerDialogHeight});
    m_window->setTitle(ddveditor::inspectorString("DDVEditDocumentLayerDialogTitle", "Layer"));
    // Converts a distance from the top into the window's upward y. A label at top 18 with height
    // 20 gets y = 176 - 18 - 20 = 138.
    const auto at = [](double x, double top, double w, double h) {
        return Rect(x, LayerDialogHeight - top - h, w, h);
    };
    const auto label = [&](const Rect &frame, const char *key, const char *fallback) {
        auto text = ddveditor::label(frame, key, fallback);
        text->setStringValue(ddveditor::inspectorString(key, fallback));
        m_window->contentView()->addSubview(text);
    };
    label(at(16, 18, 90, 20), "DDVEditDocumentLayerDialogName", "Name:");
    m_nameField = create<TextField>(at(110, 16, 230, 24));
    m_nameField->setTarget(self());
    m_nameField->setAction(QStringLiteral("takeName:"));
    m_window->contentView()->addSubview(m_nameField);
    label(at(16, 52, 90, 20), "DDVEditDocumentLayerDialogBlendMode", "Blend mode:");
    m_blendModeMenu = create<PopUpButton>(at(110, 50, 230, 26));
    // No "don't change" entry: a layer always has a mode.
    const MenuPtr modes = VRNBlendModeMenu::blendModeMenuAddDontChangeModeEntry(false);
    const std::vector<MenuItemPtr> items = modes->itemArray();
    for (const auto &item : items)
        m_blendModeMenu->addItem(item);
    m_blendModeMenu->setTarget(self());
    m_blendModeMenu->setAction(QStringLiteral("takeBlendMode:"));
    m_window->contentView()->addSubview(m_blendModeMenu);
    label(at(16, 88, 90, 20), "DDVEditDocumentLayerDialogColorLabel", "Colour label:");
    m_colorLabelControl = create<VRNColorLabelWidget>(at(110, 88, 8 * 16, 16));
    // Weak, because the dialog owns the control and the control owns this closure; a strong
    // pointer would form a cycle and neither would be freed.
    const std::weak_ptr<Object> weakDialog = self();
    m_colorLabelControl->valueChanged = [weakDialog](long labelType) {
        if (const auto dialog =
                std::static_pointer_cast<DDVEditDocumentLayerDialogController>(weakDialog.lock()))
            dialog->takeColorLabel(labelType);
    };
    m_window->contentView()->addSubview(m_colorLabelControl);
    const auto button = [&](double x, const QString &title, long tag) {
        auto made = create<Button>(Rect(x, 14, 96, 30), title);
        // closeDialog() reads this tag as the modal response.
        made->setTag(tag);
        made->setTarget(self());
        made->setAction(QStringLiteral("closeDialog:"));
        m_window->contentView()->addSubview(made);
        return made;
    };
    // Cancel spans x 144 to 240 and OK 248 to 344, which leaves a gap of 8 between them and a
    // margin of 16 at the right.
    button(LayerDialogWidth - 216, ddveditor::appKitString(QStringLiteral("Cancel")), 0)
        ->setKeyEquivalentEscape(true);
    button(LayerDialogWidth - 112, ddveditor::appKitString(QStringLiteral("OK")), 1)
        ->setKeyEquivalentReturn(true);
    return m_window;
}

void DDVEditDocumentLayerDialogController::showValues()
{
    const auto first = layerOfDialogRow(m_viewModels.value(0));
    if (!first)
        return;
    // Several layers show the first one's values.
    m_nameField->setStringValue(first->valueForKey(QStringLiteral("name")).toString());
    // A name can be edited for a single layer only; takeName() applies the same rule.
    m_nameField->setEnabled(m_viewModels.size() == 1);
    m_blendModeMenu->selectItemWithTag(
        first->valueForKey(QStringLiteral("blendMode")).toLongLong());
    // Layers with differing labels show none chosen.
    QVariant label = first->valueForKey(QStringLiteral("colorLabel"));
    // Once cleared, the label stays cleared. With labels 3, 5 and 0, the 5 differs from 3 and
    // clears it; the 0 then equals the empty value read as a number, and changes nothing.
    for (const auto &row : std::as_const(m_viewModels))
        if (const auto layer = layerOfDialogRow(row))
            if (layer->valueForKey(QStringLiteral("colorLabel")).toLongLong() != label.toLongLong())
                label = QVariant();
    m_colorLabelControl->setObjectValue(label);
}

long DDVEditDocumentLayerDialogController::editDocumentLayerViewModels(
    const QList<std::shared_ptr<VRNKPLDocumentLayerViewModel>> &viewModels,
    const std::shared_ptr<KPLDoc> &documentModel)
{
    if (viewModels.isEmpty())
        throw std::invalid_argument("No document layer view models specified!");
    m_viewModels = viewModels;
    m_documentModel = documentModel;
    // Must come before showValues(), which uses the controls that window() creates.
    const auto dialog = window();
    showValues();
    // The dialog opens with the name selected for typing over.
    dialog->setInitialFirstResponder(m_nameField);
    // The timer fires only once an event loop is running, so the selection happens after the modal
    // loop has started. The weak pointer covers a field that is gone by then, and a disabled field
    // is left alone.
    const std::weak_ptr<TextField> field = m_nameField;
    QTimer::singleShot(0, [field] {
        if (const auto name = field.lock(); name && name->isEnabled())
            name->selectText(nullptr);
    });
    // Over the middle of the screen, as the other dialogs, not in its corner.
    dialog->center();
    const long response = Application::sharedApplication()->runModalForWindow(dialog);
    // Releases the layers between runs; the take methods then find no rows and write nothing.
    m_viewModels.clear();
    m_documentModel.reset();
    return response;
}

void DDVEditDocumentLayerDialogController::takeName(Object *)
{
    // Surrounding spaces are dropped, so " Text " is stored as "Text", and a name of spaces alone
    // leaves the layer's name as it was.
    const QString name = m_nameField->stringValue().trimmed();
    if (name.isEmpty() || m_viewModels.size() != 1)
        return;
    const auto layer = layerOfDialogRow(m_viewModels.first());
    // An unchanged name is not written. This matters because OK calls takeName() again after the
    // field may already have sent its action.
    if (layer && layer->valueForKey(QStringLiteral("name")).toString() != name)
        layer->setValueForKey(name, QStringLiteral("name"));
}

void DDVEditDocumentLayerDialogController::takeBlendMode(Object *)
{
    const auto item = m_blendModeMenu->selectedItem();
    if (!item)
        return;
    // Each layer is compared on its own, so layers that already have the chosen mode receive no
    // command.
    for (const auto &row : std::as_const(m_viewModels))
        if (const auto layer = layerOfDialogRow(row))
            if (layer->valueForKey(QStringLiteral("blendMode")).toLongLong() != item->tag())
                layer->setValueForKey(qlonglong(item->tag()), QStringLiteral("blendMode"));
}

// Reached through the control's valueChanged closure. As with the blend mode, only layers whose
// label differs are written.
void DDVEditDocumentLayerDialogController::takeColorLabel(long labelType)
{
    for (const auto &row : std::as_const(m_viewModels))
        if (const auto layer = layerOfDialogRow(row))
            if (layer->valueForKey(QStringLiteral("colorLabel")).toLongLong() != labelType)
                layer->setValueForKey(qlonglong(labelType), QStringLiteral("colorLabel"));
}

void DDVEditDocumentLayerDialogController::closeDialog(Object *sender)
{
    // A sender that is null or not a control counts as Cancel, with code 0.
    const auto *control = dynamic_cast<Control *>(sender);
    const long code = control ? control->tag() : 0;
    if (code == 1) {
        // OK ends the field's editing first; a refused value keeps it open.
        if (!m_window->makeFirstResponder(nullptr))
            return;
        // Stores the typed name even if ending the editing sent no action.
        takeName(nullptr);
    }
    // Hides the window without closing it, so that window() can return it for the next run; the
    // destructor closes it.
    m_window->orderOut(nullptr);
    Application::sharedApplication()->stopModalWithCode(code);
}

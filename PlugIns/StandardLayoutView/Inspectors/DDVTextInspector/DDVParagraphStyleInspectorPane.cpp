#include "DDVParagraphStyleInspectorPane.h"

#include "Inspectors/DDVEditParagraphStyleDialogController/DDVEditParagraphStyleDialogController.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLGenericStyleRepresentation/KPLGenericStyleRepresentation.h"
#include "DocumentModel/KPLTextContainerView/KPLTextContainerView.h"
#include "DocumentModel/KPLTextContainerView/KPLTextContainerViewSharing.h"
#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyle.h"
#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyleManager.h"
#include "DocumentModelCommands/Styles/VRNAddStyleCmd.h"
#include "TextSystem/VRNTextAttributeRunProxy/VRNTextAttributeRunProxy.h"
#include "TextSystem/VRNTextContainerView/VRNTextContainerView.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"
#include "ViewModels/VRNKPLTextParagraphStyleManagerViewModel/VRNKPLTextParagraphStyleManagerViewModel.h"
#include "ViewModels/VRNKPLTextParagraphStyleViewModel/VRNKPLTextParagraphStyleViewModel.h"

#include "Categories/StringExtensions.h"
#include "Commands/ApplicationCommands.h"

#include "Documents/Document.h"
#include "Foundation/UndoManager.h"
#include "Runtime/Error.h"
#include "Text/ParagraphStyle.h"
#include "Text/TextAttributes.h"

using namespace platform;

const QString DDVParagraphStyleInspectorPaneIdentifier =
    QStringLiteral("DDVParagraphStyleInspectorPane");

PLATFORM_DEFINE_CLASS(DDVParagraphStyleInspectorPane, [](Class &c) {
    c.addAction(QStringLiteral("newParagraphStyle:"), &DDVStyleListInspectorPane::newStyle);
    c.addAction(QStringLiteral("createAndApplyParagraphStylesFromText:"),
                &DDVStyleListInspectorPane::createAndApplyStyles);
})

DDVParagraphStyleInspectorPane::DDVParagraphStyleInspectorPane() = default;
DDVParagraphStyleInspectorPane::~DDVParagraphStyleInspectorPane() = default;

QString DDVParagraphStyleInspectorPane::paneIdentifier() const
{
    return DDVParagraphStyleInspectorPaneIdentifier;
}

const DDVStyleListStrings &DDVParagraphStyleInspectorPane::strings() const
{
    static const DDVStyleListStrings texts{
        {"DDVTextParagraphStyleInspectorTitle", "Paragraph Styles"},
        {"DDVTextParagraphStyleInspectorNewStyleName", "Paragraph Style"},
        {"DDVTextParagraphStyleInspectorStyleAdded", "Style Added"},
        {"DDVTextParagraphStyleInspectorStyleChanged", "Style Changed"},
        {"DDVTextParagraphStyleInspectorStyleRemoved", "Style Removed"},
        {"DDVTextParagraphStyleInspectorOrderChanged", "Order Changed"},
        {"DDVParaStyleInspectorParaStyleDuplicated", "Style Duplicated"},
        {"DDVParaStyleInspectorSortedByName", "Sorted by Name"},
        {"DDVParaStyleInspectorSortedByValue", "Sorted by Value"},
        {"DDVTextParagraphInspectorCreateAndApplyStylesUndoText", "Create and Apply Styles"}};
    return texts;
}

std::shared_ptr<KPLGenericStyleManager>
DDVParagraphStyleInspectorPane::managerOfModel(const std::shared_ptr<KPLDoc> &model) const
{
    std::shared_ptr<KPLGenericStyleManager> manager =
        model ? model->textParagraphStyleManager() : nullptr;
    return manager ? manager : KPLDefaultStyleManager<KPLTextParagraphStyleManager>();
}

std::shared_ptr<VRNKPLGenericStyleManagerViewModel>
DDVParagraphStyleInspectorPane::makeManagerViewModel(
    const std::shared_ptr<KPLGenericStyleManager> &manager) const
{
    return VRNKPLTextParagraphStyleManagerViewModel::viewModelForStyleManager<
        VRNKPLTextParagraphStyleManagerViewModel>(manager);
}

std::shared_ptr<KPLGenericStyle> DDVParagraphStyleInspectorPane::makeFreshStyle() const
{
    const auto model = inspectedDocumentModel();
    return model ? KPLObject::createForDocument<KPLTextParagraphStyle>(model) : nullptr;
}

std::shared_ptr<KPLGenericStyle>
DDVParagraphStyleInspectorPane::styleFromAttributes(const AttributeDictionary &attributes) const
{
    const auto model = inspectedDocumentModel();
    return model ? KPLTextParagraphStyle::textParagraphStyleWithAttributesFromDictionary(attributes,
                                                                                         model)
                 : nullptr;
}

std::shared_ptr<VRNKPLGenericStyleViewModel>
DDVParagraphStyleInspectorPane::makeViewModel(const std::shared_ptr<KPLGenericStyle> &style) const
{
    return VRNKPLTextParagraphStyleViewModel::viewModelForStyle<VRNKPLTextParagraphStyleViewModel>(
        style);
}

long DDVParagraphStyleInspectorPane::runStyleDialog(
    const QList<std::shared_ptr<VRNKPLGenericStyleViewModel>> &viewModels)
{
    if (!m_dialog)
        m_dialog = create<DDVEditParagraphStyleDialogController>();
    QList<std::shared_ptr<VRNKPLTextParagraphStyleViewModel>> styles;
    for (const auto &viewModel : viewModels)
        if (auto style = std::dynamic_pointer_cast<VRNKPLTextParagraphStyleViewModel>(viewModel))
            styles.append(style);
    return m_dialog->editTextParagraphStyleViewModels(styles, inspectedDocumentModel());
}

void DDVParagraphStyleInspectorPane::applyStyleToProxy(
    VRNTextAttributeRunProxy &proxy, const std::shared_ptr<KPLGenericStyle> &style) const
{
    proxy.setDocumentParagraphStyle(style);
}

std::shared_ptr<KPLGenericStyleRepresentation>
DDVParagraphStyleInspectorPane::representationOfProxy(const VRNTextAttributeRunProxy &proxy) const
{
    return proxy.documentParagraphStyleRepresentation();
}

QString DDVParagraphStyleInspectorPane::styleChangeNotificationName() const
{
    return KPLTextParagraphStyleDidChangeNotificationName;
}

bool DDVParagraphStyleInspectorPane::marksOverrides(const VRNKPLGenericStyleViewModel &row) const
{
    return dynamic_cast<const VRNKPLTextParagraphStyleViewModel *>(&row) != nullptr;
}

bool DDVParagraphStyleInspectorPane::createAndApplyStylesFromText(Error *error)
{
    const auto sharing = currentTextContainerViewSharing();
    KPLTextContainerView *view = sharing ? sharing->currentTextContainerView() : nullptr;
    const auto manager = styleManager();
    const auto model = inspectedDocumentModel();
    if (!view || !view->hasTextView() || !manager || !model)
        return true;
    VRNTextStorage *storage = sharing->textStorage();
    const qint64 length = storage ? storage->length() : 0;
    if (length == 0)
        return true;
    // The new styles and the styled paragraphs make one undo step.
    const auto undo = undoManager();
    if (undo)
        undo->beginUndoGrouping();
    view->textView()->breakUndoCoalescing();
    bool handled = false;
    const bool done = [&] {
        for (qint64 index = 0; index < length;) {
            Range run;
            const AttributeDictionary attributes =
                storage->realAttributesAtIndex(index, &run, Range(0, length));
            index = run.max() > index ? run.max() : index + 1;
            if (attributes.contains(KPLTextParagraphStyleAttributeName))
                continue;
            // A style added for an earlier run is found again for equal
            // later runs.
            const auto candidate =
                KPLTextParagraphStyle::textParagraphStyleWithAttributesFromDictionary(attributes,
                                                                                      model);
            if (!candidate)
                continue;
            KPLGenericStylePtr style = manager->findStyleMatchingObject(candidate.get());
            if (!style) {
                candidate->setName(QORFoundation::uniqueStringWithString(
                    KPLTextParagraphStyle::styleNameForParagraphStyle(
                        candidate->paragraphStyle().value_or(ParagraphStyle())),
                    manager->arrayOfStyleNames()));
                const auto document = inspectedDocument();
                const bool added = VRNAppKit::createAndProcessCommandOfClass(
                    VRNAddStyleCmd::staticClass(),
                    [&](const VRNCommandPtr &command, Error *e) {
                        if (document)
                            command->setTarget(document);
                        return std::static_pointer_cast<VRNAddStyleCmd>(command)
                            ->prepareWithStyleManager(manager, candidate, e);
                    },
                    error);
                if (!added)
                    return false;
                style = candidate;
            }
            // An undoable edit of the text view; a run whose change it
            // refuses keeps its attributes.
            view->textView()->applyDocumentParagraphStyle(
                style, {Range(run.location, run.max() - run.location)});
            handled = true;
        }
        return true;
    }();
    view->textView()->breakUndoCoalescing();
    if (undo) {
        if (handled)
            undo->setActionName(text(strings().createAndApplyUndo));
        undo->endUndoGrouping();
    }
    reloadRows();
    return done;
}

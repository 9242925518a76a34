#include "DDVTextStyleInspectorPane.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"
#include "Inspectors/DDVEditTextStyleDialogController/DDVEditTextStyleDialogController.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLGenericStyleRepresentation/KPLGenericStyleRepresentation.h"
#include "DocumentModel/KPLTextContainerView/KPLTextContainerView.h"
#include "DocumentModel/KPLTextContainerView/KPLTextContainerViewSharing.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyle.h"
#include "DocumentModelCommands/Styles/VRNAddStyleCmd.h"
#include "TextSystem/VRNTextAttributeRunProxy/VRNTextAttributeRunProxy.h"
#include "TextSystem/VRNTextContainerView/VRNTextContainerView.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"
#include "ViewModels/VRNKPLTextStyleManagerViewModel/VRNKPLTextStyleManagerViewModel.h"
#include "ViewModels/VRNKPLTextStyleViewModel/VRNKPLTextStyleViewModel.h"

#include "Categories/StringExtensions.h"
#include "Commands/ApplicationCommands.h"

#include "Documents/Document.h"
#include "Foundation/UndoManager.h"
#include "Runtime/Error.h"

using namespace platform;

const QString DDVTextStyleInspectorPaneIdentifier = QStringLiteral("DDVTextStyleInspectorPane");

// The names the text style pane's actions have beside the list's own.
PLATFORM_DEFINE_CLASS(DDVTextStyleInspectorPane, [](Class &c) {
    c.addAction(QStringLiteral("newTextStyle:"), &DDVStyleListInspectorPane::newStyle);
    c.addAction(QStringLiteral("sortTextStylesByName:"),
                &DDVStyleListInspectorPane::sortStylesByName);
    c.addAction(QStringLiteral("sortTextStylesByValue:"),
                &DDVStyleListInspectorPane::sortStylesByValue);
    c.addAction(QStringLiteral("openTextStyles:"), &DDVStyleListInspectorPane::openStyleList);
    c.addAction(QStringLiteral("saveTextStyles:"), &DDVStyleListInspectorPane::saveStyleList);
    c.addAction(QStringLiteral("createTextStyleFromSelection:"),
                &DDVStyleListInspectorPane::createStyleFromSelection);
    c.addAction(QStringLiteral("createAndApplyTextStyles:"),
                &DDVStyleListInspectorPane::createAndApplyStyles);
})

DDVTextStyleInspectorPane::DDVTextStyleInspectorPane() = default;
DDVTextStyleInspectorPane::~DDVTextStyleInspectorPane() = default;

QString DDVTextStyleInspectorPane::paneIdentifier() const
{
    return DDVTextStyleInspectorPaneIdentifier;
}

const DDVStyleListStrings &DDVTextStyleInspectorPane::strings() const
{
    static const DDVStyleListStrings texts{
        {"DDVTextStyleInspectorTitle", "Text Styles"},
        {"DDVTextStyleInspectorNewStyleName", "Text Style"},
        {"DDVTextStyleInspectorStyleAdded", "Style Added"},
        {"DDVTextStyleInspectorStyleChanged", "Style Changed"},
        {"DDVTextStyleInspectorStyleRemoved", "Style Removed"},
        {"DDVTextStyleInspectorOrderChanged", "Order Changed"},
        {"DDVTextStyleInspectorTextStyleDuplicated", "Style Duplicated"},
        {"DDVTextStyleInspectorSortedByName", "Sorted by Name"},
        {"DDVTextStyleInspectorSortedByValue", "Sorted by Value"},
        {"DDVTextStyleInspectorCreateAndApplyStylesUndoText", "Create and Apply Styles"}};
    return texts;
}

std::shared_ptr<KPLGenericStyleManager>
DDVTextStyleInspectorPane::managerOfModel(const std::shared_ptr<KPLDoc> &model) const
{
    std::shared_ptr<KPLGenericStyleManager> manager = model ? model->textStyleManager() : nullptr;
    return manager ? manager : KPLDefaultStyleManager<KPLTextStyleManager>();
}

std::shared_ptr<VRNKPLGenericStyleManagerViewModel> DDVTextStyleInspectorPane::makeManagerViewModel(
    const std::shared_ptr<KPLGenericStyleManager> &manager) const
{
    return VRNKPLTextStyleManagerViewModel::viewModelForStyleManager<
        VRNKPLTextStyleManagerViewModel>(manager);
}

std::shared_ptr<KPLGenericStyle> DDVTextStyleInspectorPane::makeFreshStyle() const
{
    const auto model = inspectedDocumentModel();
    return model ? KPLObject::createForDocument<KPLTextStyle>(model) : nullptr;
}

std::shared_ptr<KPLGenericStyle>
DDVTextStyleInspectorPane::styleFromAttributes(const AttributeDictionary &attributes) const
{
    const auto model = inspectedDocumentModel();
    return model ? KPLTextStyle::textStyleWithAttributesFromDictionary(attributes, model) : nullptr;
}

std::shared_ptr<VRNKPLGenericStyleViewModel>
DDVTextStyleInspectorPane::makeViewModel(const std::shared_ptr<KPLGenericStyle> &style) const
{
    return VRNKPLTextStyleViewModel::viewModelForStyle<VRNKPLTextStyleViewModel>(style);
}

long DDVTextStyleInspectorPane::runStyleDialog(
    const QList<std::shared_ptr<VRNKPLGenericStyleViewModel>> &viewModels)
{
    if (!m_dialog)
        m_dialog = create<DDVEditTextStyleDialogController>();
    QList<std::shared_ptr<VRNKPLTextStyleViewModel>> styles;
    for (const auto &viewModel : viewModels)
        if (auto style = std::dynamic_pointer_cast<VRNKPLTextStyleViewModel>(viewModel))
            styles.append(style);
    return m_dialog->editTextStyleViewModels(styles, inspectedDocumentModel());
}

void DDVTextStyleInspectorPane::applyStyleToProxy(
    VRNTextAttributeRunProxy &proxy, const std::shared_ptr<KPLGenericStyle> &style) const
{
    proxy.setDocumentTextStyle(style);
}

std::shared_ptr<KPLGenericStyleRepresentation>
DDVTextStyleInspectorPane::representationOfProxy(const VRNTextAttributeRunProxy &proxy) const
{
    return proxy.documentTextStyleRepresentation();
}

QString DDVTextStyleInspectorPane::styleChangeNotificationName() const
{
    return KPLTextStyleDidChangeNotificationName;
}

bool DDVTextStyleInspectorPane::createAndApplyStylesFromText(Error *error)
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
    // The new styles and the styled runs make one undo step.
    const auto undo = undoManager();
    if (undo)
        undo->beginUndoGrouping();
    view->textView()->breakUndoCoalescing();
    bool handled = false;
    const bool done = [&] {
        const QStringList &supported = KPLTextStyle::supportedTextAttributeNames();
        // Runs of equal supported attributes share one style.
        std::vector<std::pair<QVariantMap, KPLGenericStylePtr>> made;
        for (qint64 index = 0; index < length;) {
            Range run;
            const AttributeDictionary attributes =
                storage->realAttributesAtIndex(index, &run, Range(0, length));
            index = run.max() > index ? run.max() : index + 1;
            if (attributes.contains(KPLTextStyleAttributeName))
                continue;
            QVariantMap key;
            for (const QString &name : supported)
                if (attributes.contains(name))
                    key.insert(name, attributes.value(name));
            KPLGenericStylePtr style;
            for (const auto &[known, knownStyle] : made)
                if (known == key)
                    style = knownStyle;
            if (!style) {
                const auto candidate =
                    KPLTextStyle::textStyleWithAttributesFromDictionary(key, model);
                style = candidate ? manager->findStyleMatchingObject(candidate.get()) : nullptr;
                if (!style && candidate) {
                    candidate->setName(QORFoundation::uniqueStringWithString(
                        KPLTextStyle::styleNameForTextStyle(*candidate),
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
                if (!style)
                    continue;
                made.emplace_back(key, style);
            }
            // The text view applies it as an undoable edit; a run whose
            // change it refuses keeps its attributes.
            view->textView()->applyDocumentTextStyle(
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

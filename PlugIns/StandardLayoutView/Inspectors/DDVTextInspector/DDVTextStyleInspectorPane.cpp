/*
 * Supplies what the shared style list pane needs to work on character styles: the pane's
 * identifier, its texts, and a table of functions that reach the text style manager, view models
 * and attribute runs. The list's behaviour stays in the base class, which asks for these through
 * the overridden strings(), kind() and runStyleDialog(). The action names registered below
 * likewise lead straight to base class methods, so this class holds no list logic of its own. The
 * only state it adds is the edit dialog, which is created on first use.
 */
#include "DDVTextStyleInspectorPane.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"
#include "Inspectors/DDVEditTextStyleDialogController/DDVEditTextStyleDialogController.h"
#include "Inspectors/DDVTextInspector/DDVStyleListKinds.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLGenericStyleRepresentation/KPLGenericStyleRepresentation.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyle.h"
#include "TextSystem/VRNTextAttributeRunProxy/VRNTextAttributeRunProxy.h"
#include "TextSystem/VRNTextContainerView/VRNTextContainerView.h"
#include "ViewModels/VRNKPLTextStyleManagerViewModel/VRNKPLTextStyleManagerViewModel.h"
#include "ViewModels/VRNKPLTextStyleViewModel/VRNKPLTextStyleViewModel.h"

using namespace platform;

const QString DDVTextStyleInspectorPaneIdentifier = QStringLiteral("DDVTextStyleInspectorPane");

// The names the text style pane's actions have beside the list's own.
PLATFORM_DEFINE_CLASS(DDVTextStyleInspectorPane, [](Class &c) {
    // Actions are looked up by their string, so a name here has to stay identical, colon included,
    // to the one a control or menu item sends.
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
    // Initialised by position: an entry moved or left out would put the wrong text under a field
    // without a compiler error, since all entries have the same form. Each pair holds a lookup key
    // and an English text. The static is built on the first call, which keeps the returned
    // reference valid afterwards.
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

const DDVStyleListKind &DDVTextStyleInspectorPane::kind() const
{
    // Also filled by position, in the order DDVStyleListKind expects. The member pointers and
    // helper templates let code that knows only generic styles reach the text style classes. One
    // table serves every instance of the pane, so nothing in it may depend on a particular pane or
    // document.
    static const DDVStyleListKind kind{
        KPLTextStyleDidChangeNotificationName,
        KPLTextStyleAttributeName,
        ddvstylelist::managerOf<KPLTextStyleManager>(&KPLDoc::textStyleManager),
        ddvstylelist::managerViewModelOf<VRNKPLTextStyleManagerViewModel>(),
        ddvstylelist::freshStyleOf<KPLTextStyle>(),
        &KPLTextStyle::textStyleWithAttributesFromDictionary,
        [](const KPLGenericStyle &style) {
            // The cast is unchecked: this function may be given only styles that really are
            // KPLTextStyle objects.
            return KPLTextStyle::styleNameForTextStyle(static_cast<const KPLTextStyle &>(style));
        },
        ddvstylelist::viewModelOf<VRNKPLTextStyleViewModel>(),
        &VRNTextAttributeRunProxy::setDocumentTextStyle,
        &VRNTextAttributeRunProxy::documentTextStyleRepresentation,
        &VRNTextContainerView::applyDocumentTextStyle,
        // A character style takes the character attributes of the run.
        [](const AttributeDictionary &attributes) {
            // Copies by walking the supported names, not the run's own attributes, so whatever a
            // text style does not support is dropped. A supported name the run lacks is left out
            // instead of being stored with an empty value: a run with one supported and one
            // unsupported attribute yields a dictionary of one entry.
            AttributeDictionary kept;
            for (const QString &name : KPLTextStyle::supportedTextAttributeNames())
                if (attributes.contains(name))
                    kept.insert(name, attributes.value(name));
            return kept;
        },
        {}};
    return kind;
}

long DDVTextStyleInspectorPane::runStyleDialog(
    const QList<std::shared_ptr<VRNKPLGenericStyleViewModel>> &viewModels)
{
    // One dialog controller is created at the first edit and kept for later ones, so
    // editTextStyleDialogController() returns null until then.
    if (!m_dialog)
        m_dialog = create<DDVEditTextStyleDialogController>();
    // The dialog takes the concrete view model type. Entries of another type, and null ones, fail
    // the cast and are skipped, so the list can be shorter than the one passed in, or empty.
    QList<std::shared_ptr<VRNKPLTextStyleViewModel>> styles;
    for (const auto &viewModel : viewModels)
        if (auto style = std::dynamic_pointer_cast<VRNKPLTextStyleViewModel>(viewModel))
            styles.append(style);
    return m_dialog->editTextStyleViewModels(styles, inspectedDocumentModel());
}

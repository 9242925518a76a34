/*
 * Fits the shared style list pane to paragraph styles. The base pane does the listing, applying,
 * creating and undoing; it comes here for the texts it shows, for the names and functions that
 * reach paragraph styles in the document model and the text system, and for the dialog that edits
 * them. The tables of texts and functions are built on first use and shared by all panes of this
 * class, so nothing in them may depend on one pane or one document.
 */
#include "DDVParagraphStyleInspectorPane.h"

#include "Inspectors/DDVEditParagraphStyleDialogController/DDVEditParagraphStyleDialogController.h"
#include "Inspectors/DDVTextInspector/DDVStyleListKinds.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLGenericStyleRepresentation/KPLGenericStyleRepresentation.h"
#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyle.h"
#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyleManager.h"
#include "TextSystem/VRNTextAttributeRunProxy/VRNTextAttributeRunProxy.h"
#include "TextSystem/VRNTextContainerView/VRNTextContainerView.h"
#include "ViewModels/VRNKPLTextParagraphStyleManagerViewModel/VRNKPLTextParagraphStyleManagerViewModel.h"
#include "ViewModels/VRNKPLTextParagraphStyleViewModel/VRNKPLTextParagraphStyleViewModel.h"

#include "Text/ParagraphStyle.h"
#include "Text/TextAttributes.h"

using namespace platform;

const QString DDVParagraphStyleInspectorPaneIdentifier =
    QStringLiteral("DDVParagraphStyleInspectorPane");

// Both names lead to methods of the base class. Its validateUserInterfaceItem translates them to
// "newStyle:" and "createAndApplyStyles:", so a further name added here needs an alias there too,
// or its validation falls through to VRNInspectorPaneController.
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
    // The entries are matched to the fields by position alone. Two of them swapped would still
    // compile, and the pane would then show one command's undo name for another.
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

const DDVStyleListKind &DDVParagraphStyleInspectorPane::kind() const
{
    // Filled by position like the texts above. The base pane calls through these entries instead
    // of naming a paragraph style class, and it keeps references to the result, which is why the
    // table is static.
    static const DDVStyleListKind kind{
        KPLTextParagraphStyleDidChangeNotificationName,
        KPLTextParagraphStyleAttributeName,
        ddvstylelist::managerOf<KPLTextParagraphStyleManager>(&KPLDoc::textParagraphStyleManager),
        ddvstylelist::managerViewModelOf<VRNKPLTextParagraphStyleManagerViewModel>(),
        ddvstylelist::freshStyleOf<KPLTextParagraphStyle>(),
        &KPLTextParagraphStyle::textParagraphStyleWithAttributesFromDictionary,
        [](const KPLGenericStyle &style) {
            // A style that holds no paragraph style value is named as a default ParagraphStyle
            // would be. The cast is unchecked: it relies on the base pane passing only styles that
            // this same table made.
            return KPLTextParagraphStyle::styleNameForParagraphStyle(
                static_cast<const KPLTextParagraphStyle &>(style).paragraphStyle().value_or(
                    ParagraphStyle()));
        },
        ddvstylelist::viewModelOf<VRNKPLTextParagraphStyleViewModel>(),
        &VRNTextAttributeRunProxy::setDocumentParagraphStyle,
        &VRNTextAttributeRunProxy::documentParagraphStyleRepresentation,
        &VRNTextContainerView::applyDocumentParagraphStyle,
        // A paragraph style takes every attribute of the run.
        {},
        [](const VRNKPLGenericStyleViewModel &row) {
            return dynamic_cast<const VRNKPLTextParagraphStyleViewModel *>(&row) != nullptr;
        }};
    return kind;
}

long DDVParagraphStyleInspectorPane::runStyleDialog(
    const QList<std::shared_ptr<VRNKPLGenericStyleViewModel>> &viewModels)
{
    // Made at the first use and then kept, so later calls reuse the same dialog.
    if (!m_dialog)
        m_dialog = create<DDVEditParagraphStyleDialogController>();
    QList<std::shared_ptr<VRNKPLTextParagraphStyleViewModel>> styles;
    // A row of another class is left out without a message, so the dialog may get fewer rows than
    // were passed in.
    for (const auto &viewModel : viewModels)
        if (auto style = std::dynamic_pointer_cast<VRNKPLTextParagraphStyleViewModel>(viewModel))
            styles.append(style);
    // The dialog's answer goes back unchanged; the base pane takes 1 as accepted and any other
    // number as cancelled.
    return m_dialog->editTextParagraphStyleViewModels(styles, inspectedDocumentModel());
}

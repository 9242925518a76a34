/*
 * Reads a document's page offset and numbering style into two plain values and writes them back as
 * one undoable change. The style is kept as an index into the list numberingStyles returns, so
 * reading, naming and applying all depend on that list's order. reloadFromDocument fills the
 * values and apply compares them with the layout pages before it starts a command sequence.
 */
#include "Dialogs/VRNKPLPageNumberingDialog/VRNKPLPageNumbering.h"

#include "VRNSorvinaAppKit.h"
#include "ViewModels/VRNKPLPageLayoutManagerViewModel/VRNKPLPageLayoutManagerViewModel.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLNumberingStyle/KPLNumberingStyle.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModelCommands/Generic/VRNSetPropertyCmd.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"

#include "Commands/ApplicationCommands.h"

using namespace platform;

namespace {

// Null when the document has no model or its page manager is of another type; the callers treat
// both as having no layout pages.
KPLPageLayoutManagerPtr numberingLayoutPages(VRNDocument &document)
{
    const auto model = document.model();
    return model ? std::dynamic_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager())
                 : nullptr;
}

} // namespace

// Styles of other types are left out, so an index into this list is not an index into
// manager->styles(). Without a model or manager the list is empty.
QList<std::shared_ptr<KPLNumberingStyle>>
VRNKPLPageNumbering::numberingStyles(VRNDocument &document)
{
    QList<std::shared_ptr<KPLNumberingStyle>> styles;
    const auto model = document.model();
    if (const auto manager = model ? model->numberingStyleManager() : nullptr)
        for (const auto &style : manager->styles())
            if (auto numbering = std::dynamic_pointer_cast<KPLNumberingStyle>(style))
                styles.append(numbering);
    return styles;
}

// Built from numberingStyles in the same order, so a name's position is also a valid styleIndex.
QStringList VRNKPLPageNumbering::numberingStyleNames(VRNDocument &document)
{
    QStringList names;
    for (const auto &style : numberingStyles(document))
        names.append(style->name());
    return names;
}

// Without layout pages the form falls back to offset 0 and no style. indexOf also gives -1 when
// the pages have no style or one that is not in the list.
void VRNKPLPageNumbering::reloadFromDocument(VRNDocument &document)
{
    const auto layout = numberingLayoutPages(document);
    pageIndex = layout ? layout->pageIndexOffset() : 0;
    styleIndex = layout ? numberingStyles(document).indexOf(layout->pageIndexNumberingStyle()) : -1;
}

// Without layout pages this returns false and leaves error untouched.
bool VRNKPLPageNumbering::apply(VRNDocument &document, Error *error) const
{
    const auto layout = numberingLayoutPages(document);
    if (!layout)
        return false;
    const auto styles = numberingStyles(document);
    // An index outside the list, such as -1, becomes a null style, which means none. With three
    // styles, 0 to 2 pick a style and 3 does not.
    const std::shared_ptr<KPLNumberingStyle> style =
        styleIndex >= 0 && styleIndex < styles.size() ? styles[styleIndex] : nullptr;
    if (layout->pageIndexOffset() == pageIndex && layout->pageIndexNumberingStyle() == style)
        return true; // nothing to change, no undo step
    return VRNAppKit::processCommandSequenceWithBlock(
        [&](const VRNCommandSequencePtr &sequence, Error *blockError) {
            sequence->setName(VRNSorvinaAppKit::localizedString(
                QStringLiteral("VRNKPLPageNumberingUndo"),
                QStringLiteral("VRNKPLPageNumberingDialogAdditional")));
            // Through the sequence's view model: one set-property command each.
            const auto viewModel =
                VRNKPLPageLayoutManagerViewModel::viewModelForPageLayoutManager(layout);
            // Both values are set even if only one differs. The && stops after a failed offset, so
            // the style is then not tried and the failure becomes the result of the block.
            return viewModel->setValueForKeyReportingError(
                       qlonglong(pageIndex), QStringLiteral("pageIndexOffset"), blockError) &&
                   viewModel->setValueForKeyReportingError(
                       toVariant(ObjectPtr(style)), QStringLiteral("pageIndexNumberingStyle"),
                       blockError);
        },
        error);
}

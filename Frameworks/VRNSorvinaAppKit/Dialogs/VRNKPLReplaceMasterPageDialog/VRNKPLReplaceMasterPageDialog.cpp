/*
 * Asks the user how to remove master spreads and passes the answer to the form object that carries
 * it out. If pages use the spreads, a modal window shows a pop-up of replacement spreads, and
 * commitEditing() turns the chosen item into a container. Otherwise a warning alert leads straight
 * to the plain deletion. Errors from both paths are presented by the document found through the
 * master page manager.
 */
#include "Dialogs/VRNKPLReplaceMasterPageDialog/VRNKPLReplaceMasterPageDialog.h"

#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"

#include "Interface/Alert.h"
#include "Interface/PopUpButton.h"
#include "Interface/TextField.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNKPLReplaceMasterPageDialog, [](Class &) {})

namespace {

const QString ReplaceDialogTable = QStringLiteral("VRNKPLReplaceMasterPageDialogAdditional");
constexpr double ReplaceDialogWidth = 380;
constexpr double ReplaceDialogHeight = 100;

QString replaceDialogText(const QString &key)
{
    return VRNSorvinaAppKit::localizedString(key, ReplaceDialogTable);
}

std::shared_ptr<VRNDocument> replaceDialogDocument(const KPLPageLayoutManagerPtr &masters)
{
    // Goes from the manager to its model and on to the model's base document. The result is null
    // if a link is absent or the base document is not a VRNDocument, and callers then present
    // nothing.
    const auto model = masters ? masters->documentModel() : nullptr;
    return model ? std::dynamic_pointer_cast<VRNDocument>(
                       std::static_pointer_cast<KPLObject>(model)->baseDocumentOfModel())
                 : nullptr;
}

} // namespace

std::shared_ptr<VRNKPLReplaceMasterPageDialog> VRNKPLReplaceMasterPageDialog::createForSpreads(
    const QList<KPLPageContainerRepresentationPtr> &spreads,
    const KPLPageLayoutManagerPtr &masterPageManager,
    const KPLPageLayoutManagerPtr &layoutPageManager)
{
    auto dialog = create<VRNKPLReplaceMasterPageDialog>();
    dialog->setTitle(replaceDialogText(QStringLiteral("Title")));
    // The form is prepared and the candidates are taken before view(), because loadView() reads
    // the question text and the pop-up items from them.
    dialog->m_form.prepare(spreads, masterPageManager, layoutPageManager);
    dialog->m_candidates = dialog->m_form.replacementCandidates();
    dialog->view();
    return dialog;
}

void VRNKPLReplaceMasterPageDialog::showRemoveMasterPageContainerRepresentations(
    const QList<KPLPageContainerRepresentationPtr> &spreads,
    const KPLPageLayoutManagerPtr &masterPageManager,
    const KPLPageLayoutManagerPtr &layoutPageManager)
{
    const auto dialog = createForSpreads(spreads, masterPageManager, layoutPageManager);
    if (dialog->m_form.shouldReplaceBeforeRemove()) {
        const auto window = create<VRNAbstractDialogWindowController>();
        window->setAccessoryViewController(dialog);
        window->runModal();
        // The dialog is taken out of the window controller again once the modal run has ended.
        window->setAccessoryViewController(nullptr);
        return;
    }
    Alert alert;
    alert.setAlertStyle(AlertStyle::Warning);
    alert.setMessageText(replaceDialogText(QStringLiteral("RemoveMasterPageAlertTitle")));
    alert.setInformativeText(dialog->m_form.alertText());
    alert.addButtonWithTitle(replaceDialogText(QStringLiteral("YES")));
    alert.addButtonWithTitle(replaceDialogText(QStringLiteral("NO")));
    // Anything but the first button, YES, leaves the document as it was.
    if (alert.runModal() != FirstButtonReturn)
        return;
    Error error;
    if (!dialog->m_form.remove(&error))
        if (const auto document = replaceDialogDocument(masterPageManager))
            document->presentError(error);
}

void VRNKPLReplaceMasterPageDialog::loadView()
{
    auto content = create<View>(Rect(0, 0, ReplaceDialogWidth, ReplaceDialogHeight));
    setView(content);
    // The field starts at 16 and is 380 - 32 = 348 wide, so it ends at 364 and leaves 16 on the
    // right. The pop-up below, 234 wide from 130, ends at the same edge.
    m_question = create<TextField>(Rect(16, 44, ReplaceDialogWidth - 32, 48));
    m_question->setStringValue(m_form.replaceQuestion());
    m_question->setEditable(false);
    m_question->setSelectable(false);
    m_question->setBezeled(false);
    m_question->setDrawsBackground(false);
    content->addSubview(m_question);
    auto label = create<TextField>(Rect(16, 12, 110, 22));
    label->setStringValue(replaceDialogText(QStringLiteral("Replacement")));
    label->setEditable(false);
    label->setSelectable(false);
    label->setBezeled(false);
    label->setDrawsBackground(false);
    content->addSubview(label);
    m_popUp = create<PopUpButton>(Rect(130, 10, ReplaceDialogWidth - 146, 26));
    // commitEditing() uses the item index to look into m_candidates, so the items must stay in the
    // order of that list. The container is never null here, since replacementCandidates() leaves
    // out spreads without one.
    for (const auto &spread : m_candidates)
        m_popUp->addItemWithTitle(spread->pageContainer()->name());
    if (m_popUp->numberOfItems() > 0)
        m_popUp->selectItemAtIndex(0);
    content->addSubview(m_popUp);
}

bool VRNKPLReplaceMasterPageDialog::commitEditing()
{
    // Without a pop-up the index is -1, which the range check below treats like no choice.
    const int chosen = m_popUp ? m_popUp->indexOfSelectedItem() : -1;
    // No spread left to choose: the pages are left without a master.
    const KPLPageContainerPtr replacement = chosen >= 0 && chosen < m_candidates.size()
                                                ? m_candidates[chosen]->pageContainer()
                                                : nullptr;
    Error error;
    if (!m_form.replaceAndRemove(replacement, &error))
        if (const auto document = replaceDialogDocument(m_form.masterPageManager()))
            document->presentError(error);
    // The form ends even after a failure, which has been presented by then.
    return true;
}

/*
 * Shows the main-appearance flag of an index marker as one switch button and writes a changed
 * choice back to the document. setCurrentAttachment fills the button from the marker; applyTo
 * reads it again through isMainAppearance and passes a differing value to KPLIndexManager with the
 * document's undo manager. The button exists only once loadView has run, so the methods that set
 * it call view() first.
 */
#include "Views/TextAttachmentEditors/VRNIndexMarkerTGEditorViewController.h"

#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLIndexManager/KPLIndexManager.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "TextSystem/VRNIndexMarkerTextGenerator/VRNIndexMarkerTextGenerator.h"
#include "TextSystem/VRNTextFieldAttachment/VRNTextFieldAttachment.h"

#include "Foundation/UndoManager.h"
#include "Interface/Button.h"
#include "Interface/View.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNIndexMarkerTGEditorViewController, [](Class &c) { c.setVersion(1); })

VRNTextGenerator *VRNIndexMarkerTGEditorViewController::textGenerator() const
{
    return VRNIndexMarkerTextGenerator::sharedHandler().get();
}

void VRNIndexMarkerTGEditorViewController::loadView()
{
    auto view = create<View>(Rect(0, 0, 360, 60));
    m_main = create<Button>(
        Rect(12, 18, 336, 24),
        VRNSorvinaAppKit::localizedString(QStringLiteral("MainAppearance"),
                                          QStringLiteral("VRNIndexMarkerTGEditorView")),
        ButtonType::Switch);
    view->addSubview(m_main);
    setView(view);
}

void VRNIndexMarkerTGEditorViewController::setCurrentAttachment(
    const std::shared_ptr<VRNTextAttachment> &attachment, qint64 index)
{
    // The base class takes the attachment first because currentAttachment() below reads it.
    // Calling view() then makes sure that loadView has created the button.
    VRNTextGeneratorEditorViewController::setCurrentAttachment(attachment, index);
    (void)view();
    const auto marker = currentAttachment();
    // Without a marker the button is cleared and disabled, so no state of an earlier marker stays
    // visible.
    m_main->setState(marker && VRNIndexMarkerTextGenerator::isMainAppearance(*marker) ? 1 : 0);
    m_main->setEnabled(bool(marker));
}

bool VRNIndexMarkerTGEditorViewController::isMainAppearance() const
{
    // Reads as false as long as the view is not loaded.
    return m_main && m_main->state() == 1;
}

void VRNIndexMarkerTGEditorViewController::setMainAppearance(bool main)
{
    (void)view();
    m_main->setState(main ? 1 : 0);
}

void VRNIndexMarkerTGEditorViewController::applyTo(
    const std::shared_ptr<VRNTextFieldAttachment> &field, qint64)
{
    const auto document = documentOfField();
    const auto model = document ? document->model() : nullptr;
    const bool main = isMainAppearance();
    // Both early returns also skip makeMainWindowKey, so the key window moves only after a change.
    if (!model || VRNIndexMarkerTextGenerator::isMainAppearance(*field) == main)
        return;
    KPLIndexManager::setIsMainAppearance(model, document->undoManager(), field, main);
    makeMainWindowKey();
}

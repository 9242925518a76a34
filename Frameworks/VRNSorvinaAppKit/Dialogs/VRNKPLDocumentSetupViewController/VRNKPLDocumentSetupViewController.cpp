/*
 * Builds the document-setup form and moves its values between the controls and m_setup. Loading
 * fills m_setup first and the controls from it; while the user edits, the controls are ahead of
 * m_setup, apart from the page size, which the format handlers write back at once. On OK,
 * commitEditing reads all the controls, validates the page count and applies m_setup to the
 * document, or to the defaults when there is none.
 */
#include "Dialogs/VRNKPLDocumentSetupViewController/VRNKPLDocumentSetupViewController.h"

#include "Dialogs/VRNDialogForm/VRNDialogFormBuilder.h"

#include "DocumentSystem/VRNDocument/VRNDocument.h"

#include "AppKit/Controls/VRNNumberField.h"

#include "Documents/DocumentController.h"
#include "Interface/Button.h"
#include "Interface/PopUpButton.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"

using namespace platform;

// The names must match the action strings loadView gives to the controls; a renamed handler needs
// both places changed.
PLATFORM_DEFINE_CLASS(VRNKPLDocumentSetupViewController, [](Class &c) {
    using Self = VRNKPLDocumentSetupViewController;
    c.addAction(QStringLiteral("pageFormatPopUpChanged:"), &Self::pageFormatPopUpChanged);
    c.addAction(QStringLiteral("pageFormatDirectionChanged:"), &Self::pageFormatDirectionChanged);
    c.addAction(QStringLiteral("pageSizeFieldChanged:"), &Self::pageSizeFieldChanged);
    c.addAction(QStringLiteral("pageFlagsChanged:"), &Self::pageFlagsChanged);
    c.addAction(QStringLiteral("valueFieldChanged:"), &Self::valueFieldChanged);
})

VRNKPLDocumentSetupViewController::VRNKPLDocumentSetupViewController()
    : VRNDialogFormController(QStringLiteral("VRNDefaultDocumentDomainAdditional"), {440, 250},
                              QStringLiteral("VRNDocumentSetupTitle"))
{
}

void VRNKPLDocumentSetupViewController::loadView()
{
    VRNDialogFormBuilder form = beginForm();
    const QString valueChanged = QStringLiteral("valueFieldChanged:");

    form.label(formText(QStringLiteral("VRNNewDocumentDialogPages")), {16, 12, 130, 22});
    m_pageCount = form.countField({150, 10, 80, 24}, 9999, valueChanged);

    form.label(formText(QStringLiteral("VRNNewDocumentDialogFormat")), {16, 44, 130, 22});
    form.label(formText(QStringLiteral("VRNNewDocumentDialogWidth")), {16, 78, 130, 22});
    form.label(formText(QStringLiteral("VRNNewDocumentDialogHeight")), {16, 108, 130, 22});
    // The frames are the pop-up, the width and height fields, then the two orientation buttons.
    // Both size fields share one action, and so do both buttons.
    m_format.build(form,
                   {{150, 40, 200, 28},
                    {150, 76, 90, 24},
                    {150, 106, 90, 24},
                    {260, 76, 160, 22},
                    {260, 106, 160, 22}},
                   {QStringLiteral("pageFormatPopUpChanged:"),
                    QStringLiteral("pageSizeFieldChanged:"),
                    QStringLiteral("pageFormatDirectionChanged:")},
                   formText(QStringLiteral("VRNNewDocumentDialogPortrait")),
                   formText(QStringLiteral("VRNNewDocumentDialogLandscape")));

    // Both boxes share an action that only refreshes enabling and captions; their states are read
    // later by readFields.
    const QString pageFlags = QStringLiteral("pageFlagsChanged:");
    m_doublePages = form.checkBox(formText(QStringLiteral("VRNNewDocumentDialogDoublePages")),
                                  {16, 140, 190, 22}, pageFlags);
    m_firstPageRight = form.checkBox(formText(QStringLiteral("VRNNewDocumentDialogFirstPageRight")),
                                     {210, 140, 220, 22}, pageFlags);

    form.label(formText(QStringLiteral("VRNDocumentSetupBleeds")), {16, 172, 200, 22});
    // The second row of bleeds starts at 194 + 28 = 222, inside the form's height of 250.
    m_bleeds =
        form.edgeFields({.captionX = 16,
                         .fieldX = 80,
                         .secondCaptionX = 220,
                         .secondFieldX = 290,
                         .top = 194,
                         .rowStep = 28},
                        formText(QStringLiteral("VRNNewDocumentDialogTop")),
                        formText(QStringLiteral("VRNNewDocumentDialogBottom")), valueChanged);
}

void VRNKPLDocumentSetupViewController::reloadDataForDocument(
    const std::shared_ptr<VRNDocument> &document)
{
    // Forces loadView to run, because fillFields uses controls that do not exist before it.
    view();
    m_document = document;
    m_setup.reloadFromDocument(document.get());
    fillFields();
}

// The checkboxes are set before updateLabels, which reads the facing state from the control and
// not from m_setup.
void VRNKPLDocumentSetupViewController::fillFields()
{
    m_pageCount->setIntegerValue(long(m_setup.numberOfPages));
    m_doublePages->setState(m_setup.doublePageMode ? 1 : 0);
    m_firstPageRight->setState(m_setup.firstPageIsRightPage ? 1 : 0);
    m_bleeds.top->setDoubleValue(m_setup.topBleed);
    m_bleeds.bottom->setDoubleValue(m_setup.bottomBleed);
    m_bleeds.left->setDoubleValue(m_setup.leftBleed);
    m_bleeds.right->setDoubleValue(m_setup.rightBleed);
    updatePageFormat();
    updateLabels();
}

void VRNKPLDocumentSetupViewController::readFields()
{
    // A negative number becomes 0 rather than wrapping to a huge unsigned count;
    // validateNumberOfPages then refuses the 0.
    m_setup.numberOfPages = quint64(std::max(0L, m_pageCount->integerValue()));
    m_setup.pageWidth = m_format.fieldSize().width;
    m_setup.pageHeight = m_format.fieldSize().height;
    m_setup.doublePageMode = m_doublePages->state() != 0;
    // The right-first-page box can still be ticked while disabled, so its state counts only with
    // facing pages.
    m_setup.firstPageIsRightPage = m_setup.doublePageMode && m_firstPageRight->state() != 0;
    m_setup.topBleed = m_bleeds.top->doubleValue();
    m_setup.bottomBleed = m_bleeds.bottom->doubleValue();
    m_setup.leftBleed = m_bleeds.left->doubleValue();
    m_setup.rightBleed = m_bleeds.right->doubleValue();
}

void VRNKPLDocumentSetupViewController::updatePageFormat()
{
    m_format.showSize(m_setup.pageWidth, m_setup.pageHeight);
}

// Reads the checkbox because m_setup does not hold a fresh click until readFields runs.
void VRNKPLDocumentSetupViewController::updateLabels()
{
    const bool facing = m_doublePages->state() != 0;
    m_firstPageRight->setEnabled(facing);
    showSideCaptions(*m_bleeds.leftCaption, *m_bleeds.rightCaption, facing,
                     QStringLiteral("VRNNewDocumentDialog"));
}

void VRNKPLDocumentSetupViewController::pageFormatPopUpChanged(Object *)
{
    // The user-defined item keeps the size.
    if (const auto size = m_format.selectedFormatSize()) {
        m_setup.pageWidth = size->width;
        m_setup.pageHeight = size->height;
    }
    updatePageFormat();
}

void VRNKPLDocumentSetupViewController::pageFormatDirectionChanged(Object *sender)
{
    auto *clicked = dynamic_cast<Control *>(sender);
    // Takes over the numbers now in the fields, so the swap below works on the size shown and not
    // on an older one.
    readFields();
    // The button's tag is the wanted orientation, 0 or 1.
    if (clicked)
        m_setup.chooseOrientation(int(clicked->tag()));
    // Runs even when nothing was swapped, so the controls go back to matching the size, as after a
    // click on landscape for a 500 by 500 page.
    updatePageFormat();
}

void VRNKPLDocumentSetupViewController::pageSizeFieldChanged(Object *)
{
    m_setup.pageWidth = m_format.fieldSize().width;
    m_setup.pageHeight = m_format.fieldSize().height;
    updatePageFormat();
}

void VRNKPLDocumentSetupViewController::pageFlagsChanged(Object *)
{
    updateLabels();
}

void VRNKPLDocumentSetupViewController::valueFieldChanged(Object *sender)
{
    // The bleed fields send this action too, but their values need no check here and wait for
    // readFields.
    if (sender != m_pageCount.get())
        return;
    quint64 count = quint64(std::max(0L, m_pageCount->integerValue()));
    // No error is passed, so a refused count such as 0 stays in the field without a message until
    // OK presents it.
    if (VRNKPLDocumentSetup::validateNumberOfPages(count, document().get(), nullptr))
        m_pageCount->setIntegerValue(long(count)); // a domain's constraint shows
}

// Without a document the shared document controller presents the error, if there is one.
void VRNKPLDocumentSetupViewController::presentSetupError(const Error &error)
{
    if (const auto shown = document())
        shown->presentError(error);
    else if (auto controller = DocumentController::sharedDocumentController())
        controller->presentError(error);
}

bool VRNKPLDocumentSetupViewController::commitEditing()
{
    // Resigning the first responder ends the edit in progress, so this has to precede readFields
    // or a number still being typed could be missed. A field that refuses to give up focus keeps
    // the dialog open.
    const auto shown = isViewLoaded() ? view()->window() : nullptr;
    if (shown && !shown->makeFirstResponder(nullptr))
        return false;
    readFields();
    Error error;
    quint64 count = m_setup.numberOfPages;
    // applyToDocument validates again, but applyToDefaults does not ask the validator and depends
    // on this check.
    if (!VRNKPLDocumentSetup::validateNumberOfPages(count, document().get(), &error)) {
        presentSetupError(error);
        return false;
    }
    // Stores the constrained count, so what is applied is the domain's answer and not the typed
    // number.
    m_setup.numberOfPages = count;
    // Holds a strong reference, so the document stays alive while the commands run.
    const auto target = document();
    if (!target) {
        m_setup.applyToDefaults();
        return true;
    }
    if (!m_setup.applyToDocument(*target, &error)) {
        presentSetupError(error);
        return false;
    }
    return true;
}

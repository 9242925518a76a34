/*
 * Keeps edited text apart from the document until it is committed. Each optional is empty while
 * its value is untouched, so the getters fall through to the view model, and a set one hides the
 * document's value. Committing or discarding empties all three. Without a document the getters
 * give empty strings and invalid dates.
 */
#include "Dialogs/VRNDocumentPropertiesPanel/VRNDocumentPropertiesForm.h"

#include "DocumentModel/KPLDocController/KPLDocController.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"

namespace {

std::shared_ptr<KPLDocController> propertiesViewModel(const std::shared_ptr<VRNDocument> &document)
{
    return document ? document->documentViewModel() : nullptr;
}

} // namespace

void VRNDocumentPropertiesForm::inspectDocument(const std::shared_ptr<VRNDocument> &document)
{
    const auto shown = inspectedDocument();
    if (shown == document)
        return;
    if (shown)
        commitEditing();
    // This still matters when commitEditing was skipped: if the shown document has been destroyed,
    // its leftover text would otherwise be taken for an edit of the next one.
    discardEditing();
    m_document = document;
}

QString VRNDocumentPropertiesForm::title() const
{
    // An empty string is a pending value too, so a cleared title shows as empty and not as the
    // document's old one.
    if (m_title)
        return *m_title;
    const auto viewModel = propertiesViewModel(inspectedDocument());
    return viewModel ? viewModel->metadataTitle() : QString();
}

QString VRNDocumentPropertiesForm::author() const
{
    if (m_author)
        return *m_author;
    const auto viewModel = propertiesViewModel(inspectedDocument());
    return viewModel ? viewModel->metadataAuthor() : QString();
}

QString VRNDocumentPropertiesForm::comment() const
{
    if (m_comment)
        return *m_comment;
    const auto viewModel = propertiesViewModel(inspectedDocument());
    return viewModel ? viewModel->metadataComment() : QString();
}

QDateTime VRNDocumentPropertiesForm::creationDate() const
{
    const auto viewModel = propertiesViewModel(inspectedDocument());
    return viewModel ? viewModel->metadataCreationDate() : QDateTime();
}

QDateTime VRNDocumentPropertiesForm::modificationDate() const
{
    const auto viewModel = propertiesViewModel(inspectedDocument());
    return viewModel ? viewModel->metadataModificationDate() : QDateTime();
}

void VRNDocumentPropertiesForm::commitEditing()
{
    const auto viewModel = propertiesViewModel(inspectedDocument());
    if (viewModel) {
        // The comparison skips text that was typed and then restored, so no setter runs for it.
        if (m_title && *m_title != viewModel->metadataTitle())
            viewModel->setMetadataTitle(*m_title);
        if (m_author && *m_author != viewModel->metadataAuthor())
            viewModel->setMetadataAuthor(*m_author);
        if (m_comment && *m_comment != viewModel->metadataComment())
            viewModel->setMetadataComment(*m_comment);
    }
    // The edits are dropped even when no view model was there to take them.
    discardEditing();
}

void VRNDocumentPropertiesForm::discardEditing()
{
    m_title.reset();
    m_author.reset();
    m_comment.reset();
}

#pragma once

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

class VRNDocument;

// The values of the document properties panel: title, author and comment of
// one document, with its creation and modification dates. What the user
// types is pending until committed; committing writes each changed value
// through the document's view model, one undoable command each. Showing
// another document, or none, commits the pending edits of the one shown
// first, so nothing typed is lost. The document is held weakly. Main thread.
class VRNDocumentPropertiesForm
{
public:
    std::shared_ptr<VRNDocument> inspectedDocument() const { return m_document.lock(); }
    // Nothing when it is the document shown.
    void inspectDocument(const std::shared_ptr<VRNDocument> &document);

    // The pending value, else the document's.
    QString title() const;
    QString author() const;
    QString comment() const;
    QDateTime creationDate() const;
    QDateTime modificationDate() const;

    void setTitle(const QString &title) { m_title = title; }
    void setAuthor(const QString &author) { m_author = author; }
    void setComment(const QString &comment) { m_comment = comment; }
    bool hasPendingEdits() const { return m_title || m_author || m_comment; }

    // Writes the pending values that differ from the document's and forgets
    // them all.
    void commitEditing();
    void discardEditing();

private:
    std::weak_ptr<VRNDocument> m_document;
    std::optional<QString> m_title;
    std::optional<QString> m_author;
    std::optional<QString> m_comment;
};

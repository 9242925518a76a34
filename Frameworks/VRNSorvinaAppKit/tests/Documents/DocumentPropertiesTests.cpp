// The document properties form: typed values stay pending until committed,
// each changed value is one undoable command, and showing another document
// commits what was typed for the one shown before.

#include "AppKitTestDocuments.h"

#include "Dialogs/VRNDocumentPropertiesPanel/VRNDocumentPropertiesForm.h"

#include "DocumentModel/KPLDocController/KPLDocController.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"

#include "Commands/ApplicationCommands.h"

#include "Foundation/UndoManager.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(DocumentPropertiesForm, SwitchingDocumentsCommitsWhatWasTyped)
{
    const auto first = appkittests::untitledDocumentWithPages(1);
    const auto second = appkittests::untitledDocumentWithPages(1);
    // The commands go to the document whose view model sets the value.
    std::weak_ptr<VRNDocument> current = first;
    VRNAppKit::CommandEntryHooks hooks;
    hooks.currentDocument = [&current] { return ObjectPtr(current.lock()); };
    VRNAppKit::setCommandEntryHooks(hooks);
    first->documentViewModel()->setMetadataTitle(QStringLiteral("Draft"));
    first->undoManager()->removeAllActions();

    VRNDocumentPropertiesForm form;
    form.inspectDocument(first);
    EXPECT_EQ(form.title(), QStringLiteral("Draft"));
    form.setTitle(QStringLiteral("Annual report"));
    form.setAuthor(QStringLiteral("M. Ferro"));
    EXPECT_EQ(first->documentViewModel()->metadataTitle(), QStringLiteral("Draft"));
    EXPECT_TRUE(form.hasPendingEdits());

    form.inspectDocument(second);
    current = second;
    EXPECT_EQ(first->documentViewModel()->metadataTitle(), QStringLiteral("Annual report"));
    EXPECT_EQ(first->documentViewModel()->metadataAuthor(), QStringLiteral("M. Ferro"));
    EXPECT_FALSE(form.hasPendingEdits());
    EXPECT_EQ(form.title(), second->documentViewModel()->metadataTitle());
    first->undoManager()->undo();
    first->undoManager()->undo();
    EXPECT_EQ(first->documentViewModel()->metadataTitle(), QStringLiteral("Draft"));

    // Values typed as they were add no step; showing nothing commits too.
    form.setTitle(form.title());
    form.commitEditing();
    EXPECT_FALSE(second->undoManager()->canUndo());
    form.setComment(QStringLiteral("For the board"));
    form.inspectDocument(nullptr);
    EXPECT_EQ(second->documentViewModel()->metadataComment(), QStringLiteral("For the board"));
    EXPECT_EQ(form.title(), QString());
    VRNAppKit::setCommandEntryHooks({});
}

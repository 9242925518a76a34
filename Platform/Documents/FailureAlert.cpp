/*
 * Builds a critical alert for a failure that was caught and connects it to the program's failure
 * handler. The documents with unsaved changes are gathered before the alert runs, and that list
 * decides both the wording and whether saving is offered. The handler holds its controller weakly,
 * so it neither prolongs the controller's life nor shows anything once it is gone.
 */
#include "Documents/FailureAlert.h"

#include "Documents/Document.h"
#include "Documents/DocumentController.h"
#include "Interface/Alert.h"
#include "Runtime/FailureReport.h"

#include <QCoreApplication>

#include <vector>

namespace platform {

void presentFailureAlert(const QString &reason, DocumentController &controller)
{
    std::vector<DocumentPtr> edited;
    for (const DocumentPtr &document : controller.documents())
        if (document->isDocumentEdited())
            edited.push_back(document);
    QString program = QCoreApplication::applicationName();
    if (program.isEmpty())
        program = QStringLiteral("The program");
    Alert alert;
    alert.setAlertStyle(AlertStyle::Critical);
    alert.setMessageText(
        QStringLiteral("%1 could not finish an operation because of an internal error.")
            .arg(program));
    QString text = reason;
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    text += QStringLiteral("\n\nThe part of the window that failed may stay blank or not answer. ");
    if (edited.empty()) {
        text += QStringLiteral("You can go on working.");
    } else {
        text += QStringLiteral("Save your documents now, then close and reopen them.");
        alert.addButtonWithTitle(QStringLiteral("Save All"));
        alert.addButtonWithTitle(QStringLiteral("Continue"));
    }
    alert.setInformativeText(text);
    // Without edited documents no buttons were added above, so the answer has nothing to save.
    if (alert.runModal() != FirstButtonReturn || edited.empty())
        return;
    // The edited state is tested again because it can change while the alert is up.
    for (const DocumentPtr &document : edited)
        if (document->isDocumentEdited())
            document->saveDocument(nullptr);
}

void installFailureAlert(const std::shared_ptr<DocumentController> &controller)
{
    // The shared controller is looked up here, at installation, not at each failure.
    const std::weak_ptr<DocumentController> documents =
        controller ? controller : DocumentController::sharedDocumentController();
    setFailureHandler([documents](const QString &reason) {
        if (const auto shown = documents.lock())
            presentFailureAlert(reason, *shown);
    });
}

} // namespace platform

// The document's own actions: saving it as a template and its setup.

#include "MyDocument.h"

#include "Dialogs/VRNAbstractDialogWindowController/VRNAbstractDialogWindowController.h"
#include "Dialogs/VRNKPLPageNumberingDialog/VRNKPLPageNumberingDialog.h"
#include "Dialogs/VRNNewDocumentAssistant/VRNNewDocumentAssistant.h"
#include "DocumentDomains/VRNDefaultDocumentDomain/VRNDefaultDocumentDomain.h"
#include "DocumentDomains/VRNDocumentDomainUIProtocol/VRNDocumentDomainUIProtocol.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "Interface/Panel.h"
#include "Managers/VRNDocumentTemplateManager/VRNDocumentTemplateManager.h"
#include "Managers/VRNTemplateLibrary/VRNTemplateLibrary.h"
#include "VRNAppKit.h"
#include "VRNSorvinaAppKit.h"
#include "Views/VRNPageOverview/VRNPageOverviewViewController.h"

#include "Documents/WindowController.h"
#include "Foundation/Bundle.h"
#include "Foundation/TypeIdentifier.h"
#include "Interface/Alert.h"
#include "Interface/Application.h"
#include "Interface/SavePanel.h"
#include "Interface/Window.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace {

// The key is passed as the fallback value too, so a text without an entry in the MyDocument table
// shows its key instead of nothing.
QString documentText(const QString &key)
{
    return platform::Bundle::mainBundle()->localizedStringForKey(key, key,
                                                                 QStringLiteral("MyDocument"));
}

} // namespace

// Answers the proposed name when it is free in the folder, else the first free numbered variant.
// An empty string means the folder could not be listed, and the error is set. The name is not
// reserved: the caller has to save under it right away.
QString MyDocument::uniqueTemplateFileName(const QUrl &directory, const QString &proposed,
                                           platform::Error *error)
{
    const QDir folder(directory.toLocalFile());
    if (!folder.exists() || !folder.isReadable()) {
        // A folder that exists but cannot be read gives EACCES, a missing one ENOENT.
        platform::setError(
            error,
            platform::Error(platform::POSIXErrorDomain, folder.exists() ? EACCES : ENOENT,
                            {{platform::LocalizedDescriptionKey,
                              QStringLiteral("The folder “%1” cannot be read.").arg(folder.path())},
                             {platform::FilePathErrorKey, folder.path()}}));
        return {};
    }
    // A file of the name, whatever its kind, would be replaced by the save:
    // every entry counts.
    const QStringList taken =
        folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    const QString extension = QFileInfo(proposed).suffix();
    // The extension is cut off with its dot so that the number lands before it. For "Letter.abc"
    // that is 10 - 3 - 1 = 6 characters, "Letter".
    const QString base =
        extension.isEmpty() ? proposed : proposed.left(proposed.size() - extension.size() - 1);
    QString name = proposed;
    // Counting starts at 2, since the unnumbered file counts as the first. With "Letter.abc" and
    // "Letter 2.abc" taken, the loop stops at "Letter 3.abc". It ends because the list of taken
    // names is finite.
    for (qint64 counter = 2; taken.contains(name); ++counter) {
        name = QStringLiteral("%1 %2").arg(base).arg(counter);
        if (!extension.isEmpty())
            name += QLatin1Char('.') + extension;
    }
    return name;
}

// Saves a copy into the folder of custom templates under a name not yet used there. The answer is
// the new file's URL, or an empty URL on failure, which is what saveDocumentAsTemplate tests.
QUrl MyDocument::addToTemplates(platform::Error *error)
{
    const QUrl folder =
        VRNDocumentTemplateManager::sharedInstance()->customTemplateDirectoryURL(error);
    const QString extension =
        platform::TypeIdentifier::preferredFilenameExtension(SorvinaTemplateType);
    // Without a folder there is no place to save to, and without an extension the file would not
    // carry the template type in its name.
    if (folder.isEmpty() || extension.isEmpty())
        return {};
    // The display name becomes a file name: a separator would name another
    // folder.
    QString proposed = displayName();
    // A document shown as "Offer 3/4" is proposed as "Offer 3-4".
    proposed.replace(QLatin1Char('/'), QLatin1Char('-'));
    const QString name =
        uniqueTemplateFileName(folder, proposed + QLatin1Char('.') + extension, error);
    if (name.isEmpty())
        return {};
    const QUrl target = QUrl::fromLocalFile(QDir(folder.toLocalFile()).filePath(name));
    // SaveTo writes a copy only: fileURL() remains the document's own file, and writeToURL reads
    // the package in memory from that file again afterwards.
    if (!saveToURL(target, SorvinaTemplateType, platform::SaveOperationType::SaveTo, error))
        return {};
    return target;
}

// False stands for a cancelled panel as well as for a failed save. Only the failed save can fill
// the error, so the caller must look at the error before it reports anything.
bool MyDocument::saveTemplateToChosenPlace(platform::Error *error)
{
    platform::SavePanel panel;
    panel.setAllowedContentTypes({SorvinaTemplateType});
    panel.setNameFieldStringValue(displayName());
    if (panel.runModal() != platform::ModalResponseOK)
        return false;
    return saveToURL(panel.url(), SorvinaTemplateType, platform::SaveOperationType::SaveTo, error);
}

// Asks whether to add the template to the library or to save it elsewhere. The work is done in one
// answer function, used by the sheet when the document has a window and by the modal alert when it
// has none.
void MyDocument::saveDocumentAsTemplate(platform::Object *)
{
    platform::Alert alert;
    alert.setAlertStyle(platform::AlertStyle::Informational);
    alert.setMessageText(documentText(QStringLiteral("SaveAsTemplateAlertMessage")));
    alert.setInformativeText(documentText(QStringLiteral("SaveAsTemplateAlertInfoText")));
    // The order of the three buttons fixes the response codes tested below: add is
    // FirstButtonReturn, save is the next one, and Cancel matches neither branch. Reordering the
    // buttons means changing those tests.
    alert.addButtonWithTitle(documentText(QStringLiteral("SaveAsTemplateAddButtonTitle")));
    alert.addButtonWithTitle(documentText(QStringLiteral("SaveAsTemplateSaveButtonTitle")));
    const auto kit = VRNAppKit::bundle();
    alert.addButtonWithTitle(
        kit ? kit->localizedStringForKey(QStringLiteral("Cancel"), QStringLiteral("Cancel"))
            : QStringLiteral("Cancel"));
    // The sheet answers later, when the document may already be closed. The weak pointer lets it
    // go, and the answer then does nothing.
    const std::weak_ptr<MyDocument> weakSelf =
        std::static_pointer_cast<MyDocument>(shared_from_this());
    const auto answer = [weakSelf](int response) {
        const auto self = weakSelf.lock();
        if (!self)
            return;
        platform::Error error;
        bool failed = false;
        if (response == platform::FirstButtonReturn) {
            const QUrl added = self->addToTemplates(&error);
            failed = added.isEmpty();
            if (!failed) {
                // The user names the new template and files it in a category.
                const auto chooser = VRNNewDocumentAssistant::sharedAssistant();
                // The new file lies in no category yet, so the chooser is told the uncategorized
                // group and the file to edit before it runs.
                chooser->setInitialGroupIdentifier(VRNTemplateLibrary::UncategorizedIdentifier);
                chooser->setInitialEditingFileURL(added);
                chooser->runModal();
            }
        } else if (response == platform::FirstButtonReturn + 1)
            failed = !self->saveTemplateToChosenPlace(&error);
        // A cancelled save panel counts as failed but leaves the error null, so the user sees no
        // alert for it.
        if (failed && !error.isNull())
            self->presentError(error);
    };
    platform::WindowPtr window;
    // The assignment inside the condition stops at the first controller that has a window. The
    // variable stays null when none has one.
    for (const auto &controller : windowControllers())
        if ((window = controller->window()))
            break;
    if (window)
        alert.beginSheetModalForWindow(window, answer);
    else
        answer(alert.runModal());
}

// Made at the first request and kept for later ones. Because the same dialog is used again, each
// run has to take its accessory view out when it ends.
std::shared_ptr<VRNAbstractDialogWindowController> MyDocument::documentSetupDialog()
{
    if (!m_setupDialog)
        m_setupDialog = platform::create<VRNAbstractDialogWindowController>();
    return m_setupDialog;
}

void MyDocument::showDocumentSetup(platform::Object *)
{
    const auto domain = documentDomainUI();
    // The controller is null both without a domain and when the domain offers no setup, so the
    // single test below covers both cases.
    const auto controller = domain && domain->offersDocumentSetup()
                                ? domain->documentSetupViewControllerForDocument(*this)
                                : nullptr;
    platform::WindowPtr window;
    for (const auto &windowController : windowControllers())
        if ((window = windowController->window()))
            break;
    // A window carries one sheet at a time. validateUserInterfaceItem disables the command in this
    // case too, but an action can also be sent without being validated.
    if (!controller || (window && window->attachedSheet())) {
        platform::beep();
        return;
    }
    const auto dialog = documentSetupDialog();
    dialog->setAccessoryViewController(controller);
    // The callback holds the dialog and empties it when the sheet ends, so the view controller
    // made for this run is not kept until the next.
    if (window)
        dialog->beginSheetModalForWindow(
            window, [dialog](long) { dialog->setAccessoryViewController(nullptr); });
    else {
        // Without a window the dialog runs modally, so the accessory can be removed as soon as the
        // call returns.
        dialog->runModal();
        dialog->setAccessoryViewController(nullptr);
    }
}

// The domain does the work and answers whether it did; a missing domain or a refusal beeps. An
// overview that has been made is reloaded either way.
void MyDocument::newMasterPage(platform::Object *sender)
{
    const auto domain = documentDomainUI();
    if (!domain || !domain->addNewMasterPageToDocument(*this, sender))
        platform::beep();
    if (m_pageOverview)
        m_pageOverview->reloadData();
}

// Builds the overview and its panel on the first call and reuses both until close() drops them.
// The two members are set together and cleared together.
void MyDocument::showPageOverview(platform::Object *)
{
    if (!model()) {
        platform::beep();
        return;
    }
    if (!m_pageOverviewPanel) {
        m_pageOverview = VRNPageOverviewViewController::createForDocument(
            std::static_pointer_cast<VRNDocument>(self()));
        const platform::Rect frame = m_pageOverview->view()->frame();
        auto panel = platform::create<platform::Panel>(frame, platform::TitledWindowMask |
                                                                  platform::ClosableWindowMask |
                                                                  platform::ResizableWindowMask);
        // The panel is held by m_pageOverviewPanel and shown again by a later call, so closing its
        // window must not release it.
        panel->setReleasedWhenClosed(false);
        panel->setContentView(m_pageOverview->view());
        panel->center();
        m_pageOverviewPanel = panel;
        // The panel member has to be set first: retitlePageOverview does nothing while it is null.
        retitlePageOverview();
    }
    // Done at each call, because the pages may have changed while the panel was closed.
    m_pageOverview->reloadData();
    m_pageOverviewPanel->makeKeyAndOrderFront(nullptr);
}

void MyDocument::updateChangeCount(platform::DocumentChangeType change)
{
    // The base class goes first, so that the title is built from the state it leaves behind. A
    // cleared count can follow a save under a new name, which changes displayName().
    VRNSorvinaAppDocument::updateChangeCount(change);
    if (change == platform::DocumentChangeType::Cleared)
        retitlePageOverview();
}

void MyDocument::retitlePageOverview()
{
    // This also runs for documents whose overview was never opened, and there is nothing to title
    // then.
    if (m_pageOverviewPanel && m_pageOverview)
        m_pageOverviewPanel->setTitle(m_pageOverview->title() + QStringLiteral(" – ") +
                                      displayName());
}

void MyDocument::close()
{
    // The panel is closed while its view controller still exists; then both references go, and the
    // document itself closes last. The panel would otherwise stay on screen for a closed document.
    if (m_pageOverviewPanel)
        m_pageOverviewPanel->close();
    m_pageOverviewPanel = nullptr;
    m_pageOverview = nullptr;
    VRNSorvinaAppDocument::close();
}

void MyDocument::insertPages(platform::Object *sender)
{
    const auto domain = documentDomainUI();
    const qint64 count = VRNDefaultDocumentDomain::layoutPageCount(*this);
    // The tests run left to right, so the domain is asked to add pages only after it allowed it.
    // The number passed is the page count less one, held at zero: 5 pages give 4, and both 1 and 0
    // give 0.
    if (!domain || !domain->allowAddingPagesToDocument(*this) ||
        !domain->addPagesToDocument(*this, quint64(std::max<qint64>(0, count - 1)), sender))
        platform::beep();
}

// The layout pages, for the domain.
static QList<platform::ObjectPtr> myDocumentLayoutPages(const MyDocument &document)
{
    // Stays empty without a model, or when the model's page manager is not a KPLPageLayoutManager.
    // The domain then decides what an empty list allows.
    QList<platform::ObjectPtr> pages;
    const auto model = document.model();
    if (const auto layout =
            model ? std::dynamic_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager())
                  : nullptr)
        for (const auto &page : layout->pageRepresentations())
            pages.append(page);
    return pages;
}

void MyDocument::editAllPages(platform::Object *sender)
{
    const auto domain = documentDomainUI();
    // The list is built once, so the pages that are checked are the same ones that are edited.
    const QList<platform::ObjectPtr> pages = myDocumentLayoutPages(*this);
    if (!domain || !domain->allowEditingPages(pages, *this) ||
        !domain->editPages(pages, *this, sender))
        platform::beep();
}

void MyDocument::editDocumentParameters(platform::Object *sender)
{
    const auto domain = documentDomainUI();
    // Permission comes before the edit, and false from either one beeps, as in the other page
    // commands.
    if (!domain || !domain->allowEditingDocumentParametersOfDocument(*this) ||
        !domain->editParametersOfDocument(*this, sender))
        platform::beep();
}

void MyDocument::removePageRange(platform::Object *sender)
{
    const auto domain = documentDomainUI();
    if (!domain || !domain->allowRemovingPageRangeFromDocument(*this) ||
        !domain->removePageRangeFromDocument(*this, sender))
        platform::beep();
}

void MyDocument::showPageNumbering(platform::Object *)
{
    platform::WindowPtr window;
    for (const auto &windowController : windowControllers())
        if ((window = windowController->window()))
            break;
    const auto form =
        VRNKPLPageNumberingDialog::createForDocument(std::static_pointer_cast<MyDocument>(self()));
    // Unlike the document setup, this form has no modal fallback: without a window, or with a
    // sheet already on it, the command only beeps.
    if (!form || !window || window->attachedSheet()) {
        platform::beep();
        return;
    }
    // A new dialog is made for each run, so no accessory has to be cleared afterwards.
    auto dialog = platform::create<VRNAbstractDialogWindowController>();
    dialog->setAccessoryViewController(form);
    dialog->beginSheetModalForWindow(window, [dialog](long) {}); // kept until it ends
}

bool MyDocument::validateUserInterfaceItem(const platform::UserInterfaceItem &item)
{
    // The names compared here must match, with their colon, those registered for the class. A name
    // without a branch falls through to the base class at the end.
    const QString action = item.action();
    if (action == QLatin1String("saveDocumentAsTemplate:"))
        return true;
    if (action == QLatin1String("showDocumentSetup:")) {
        const auto domain = documentDomainUI();
        if (!domain || !domain->offersDocumentSetup())
            return false;
        // One sheet at a time on the document's window.
        for (const auto &windowController : windowControllers())
            if (const auto window = windowController->window(); window && window->attachedSheet())
                return false;
        return true;
    }
    if (action == QLatin1String("insertPages:")) {
        const auto domain = documentDomainUI();
        return domain && domain->allowAddingPagesToDocument(*this);
    }
    if (action == QLatin1String("editAllPages:")) {
        const auto domain = documentDomainUI();
        return domain && domain->allowEditingPages(myDocumentLayoutPages(*this), *this);
    }
    if (action == QLatin1String("showPageNumbering:")) {
        for (const auto &windowController : windowControllers())
            if (const auto window = windowController->window(); window && window->attachedSheet())
                return false;
        // The numbering form needs a model, while the window is checked only when the action runs.
        return model() != nullptr;
    }
    // Both commands deal with master pages, so a model without a manager for them disables both.
    if (action == QLatin1String("newMasterPage:") || action == QLatin1String("showPageOverview:"))
        return model() != nullptr && model()->masterPageManager() != nullptr;
    if (action == QLatin1String("editDocumentParameters:")) {
        const auto domain = documentDomainUI();
        return domain && domain->allowEditingDocumentParametersOfDocument(*this);
    }
    if (action == QLatin1String("removePageRange:")) {
        const auto domain = documentDomainUI();
        return domain && domain->allowRemovingPageRangeFromDocument(*this);
    }
    return VRNSorvinaAppDocument::validateUserInterfaceItem(item);
}

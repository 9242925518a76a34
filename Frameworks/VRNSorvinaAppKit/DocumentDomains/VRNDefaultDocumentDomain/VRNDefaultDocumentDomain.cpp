/*
 * Puts the standard layout domain to work: it makes new documents from the user's defaults,
 * supplies the forms and print accessories, and runs the page operations. Those that need the page
 * structure get it from the document's model, casting its layout or master page manager to
 * KPLPageLayoutManager, and a missing model or manager counts as zero pages or as a refused
 * operation. Pages arrive as plain objects, and editing or removing keeps the page representations
 * among them before a dialog or command sees them. A true result means the operation was taken on,
 * while errors are shown to the user instead of being returned. The state kept between calls is
 * the shared instance and its creation-parameter controller, which has to be fetched once before
 * preparing it has an effect.
 */
#include "VRNDefaultDocumentDomain.h"

#include "Dialogs/VRNGlobalDocumentParameterDialog/VRNGlobalDocumentParameterDialog.h"
#include "Dialogs/VRNKPLAddPageDialog/VRNKPLAddPageDialog.h"
#include "Dialogs/VRNKPLDocumentSetupViewController/VRNKPLDocumentSetupViewController.h"
#include "Dialogs/VRNKPLEditMasterPageDialog/VRNKPLEditMasterPageDialog.h"
#include "Dialogs/VRNKPLEditPageDialog/VRNKPLEditPageDialog.h"
#include "Dialogs/VRNKPLNewDocumentParameterViewController/VRNKPLNewDocumentParameterViewController.h"
#include "Dialogs/VRNKPLNewMasterPageDialog/VRNKPLNewMasterPageDialog.h"
#include "Dialogs/VRNKPLPrintAccessoryController/VRNKPLPrintAccessoryController.h"
#include "Dialogs/VRNKPLRemovePageRangeDialog/VRNKPLRemovePageRangeDialog.h"
#include "DocumentSystem/VRNPageCountFields/VRNPageCountFields.h"
#include "DocumentSystem/VRNSorvinaDocumentController/VRNSorvinaDocumentController.h"
#include "VRNSorvinaAppKit.h"
#include "ViewModels/VRNKPLPageLayoutManagerViewModel/VRNKPLPageLayoutManagerViewModel.h"
#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.Printing.h"
#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"

#include "AppKit/GenericEditorSystem/VRNEditorViewControllerRegistry.h"
#include "AppKitExtensions/AlertSuppression.h"
#include "Commands/ApplicationCommands.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModelCommands/Pages/VRNDeletePageCmd.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "VRNAppKit.h"
#include "VRNSorvinaCore.h"

#include "Foundation/UserDefaults.h"
#include "Foundation/UserDefaultsController.h"

#include <QSet>

#include <mutex>

PLATFORM_DEFINE_CLASS(VRNDefaultDocumentDomain, [](platform::Class &c) { c.setVersion(1); })

VRNDefaultDocumentDomain::VRNDefaultDocumentDomain() = default;
VRNDefaultDocumentDomain::~VRNDefaultDocumentDomain() = default;

std::shared_ptr<VRNDefaultDocumentDomain> VRNDefaultDocumentDomain::sharedDomain()
{
    // call_once makes the instance once even when first calls race. The static pointer holds its
    // own reference, so the domain outlives callers that drop theirs.
    static std::once_flag once;
    static std::shared_ptr<VRNDefaultDocumentDomain> domain;
    std::call_once(once, [] { domain = platform::create<VRNDefaultDocumentDomain>(); });
    return domain;
}

QString VRNDefaultDocumentDomain::identifier()
{
    return QStringLiteral("vrn.org/Sorvina/DefaultDocumentDomain");
}

QString VRNDefaultDocumentDomain::docDomainName() const
{
    return VRNSorvinaAppKit::localizedString(QStringLiteral("VRNDefaultDocumentDomainName"),
                                             QStringLiteral("VRNDefaultDocumentDomainAdditional"));
}

QIcon VRNDefaultDocumentDomain::docDomainIcon() const
{
    // The image registered by name in VRNAppKit wins; this framework's own Feather.svg is the
    // fallback. When neither has a path the result is a null icon, so callers need not expect a
    // failure.
    QString path = VRNAppKit::pathForImageNamed(VRNFeatherImage);
    if (path.isEmpty())
        if (const auto frameworkBundle = VRNSorvinaAppKit::bundle())
            path =
                frameworkBundle->pathForResource(QStringLiteral("Feather"), QStringLiteral("svg"));
    return path.isEmpty() ? QIcon() : QIcon(path);
}

QVariantMap VRNDefaultDocumentDomain::documentDefaults()
{
    // The map is a local value: the page count added below goes to the caller and is not written
    // back to the user defaults. A stored count, whatever its value, is left as it is.
    QVariantMap defaults = platform::UserDefaultsController::sharedUserDefaultsController()
                               ->defaults()
                               ->dictionaryForKey(VRNSVDocumentDefaults);
    // The page count is the new-document assistant's choice; defaults that
    // never went through it start with one page.
    if (!defaults.contains(KPLDefaultDocPageNumber))
        defaults.insert(KPLDefaultDocPageNumber, 1);
    return defaults;
}

std::shared_ptr<KPLDoc> VRNDefaultDocumentDomain::defaultDocument(platform::Error *error)
{
    // Takes the same identifier and defaults as makeUntitledDocumentOfType, so a bare model and a
    // full document start from the same settings.
    return KPLDoc::createForDocumentDomain(identifier(), documentDefaults(), error);
}

std::shared_ptr<platform::Document>
VRNDefaultDocumentDomain::makeUntitledDocumentOfType(const QString &typeName,
                                                     platform::Error *error)
{
    // The shared controller is of use only if it is the application framework's own class, since
    // the call below that takes a domain identifier and defaults belongs to that class. With
    // another controller, or none, the cast gives null and the error is filled, provided the
    // caller passed a place for it.
    const auto controller = std::dynamic_pointer_cast<VRNSorvinaDocumentController>(
        platform::DocumentController::sharedDocumentController());
    if (!controller) {
        if (error)
            *error = platform::Error(
                VRNSorvinaAppKitErrorDomain, 1,
                {{platform::LocalizedDescriptionKey,
                  QStringLiteral("No document controller of the application framework makes "
                                 "documents")}});
        return nullptr;
    }
    return controller->makeUntitledDocumentOfType(typeName, identifier(), documentDefaults(),
                                                  error);
}

double VRNDefaultDocumentDomain::objectImagePrintOutputScaleFactor() const
{
    return VRNSorvinaCore::defaultObjectImagePrintOutputScaleFactor();
}

platform::ObjectPtr VRNDefaultDocumentDomain::createDocumentViewForPrintingDocument(
    KPLDoc &model, const platform::PrintInfo &printInfo)
{
    // The view is built for a document, not for a bare model, so a model whose base document is
    // absent or not a VRNDocument gives null.
    const auto document = std::dynamic_pointer_cast<VRNDocument>(model.baseDocument());
    return document ? VRNSorvinaDocumentViewPrinting::createViewForPrinting(*document, printInfo)
                    : nullptr;
}

QString
VRNDefaultDocumentDomain::identifierOfPreferredEditorViewControllerForDocument(VRNDocument &)
{
    // The registry is asked on each call, so a change of its default editor shows in the next
    // answer. An empty string means no default editor is registered.
    const platform::Class *editor = VRNEditorViewControllerRegistry::defaultViewControllerClass();
    return editor ? VRNEditorViewController::classSide(*editor).identifier() : QString();
}

platform::ViewControllerPtr VRNDefaultDocumentDomain::docDomainCreationParameterViewController()
{
    // Kept in the member so that each request returns the same controller and its entries last
    // between calls. Resetting them is left to docDomainPrepareCreationParameterViewController.
    if (!m_creationParameters)
        m_creationParameters = platform::create<VRNKPLNewDocumentParameterViewController>();
    return m_creationParameters;
}

void VRNDefaultDocumentDomain::docDomainPrepareCreationParameterViewController()
{
    // Does nothing until the controller has been requested once; preparing first and fetching
    // afterwards therefore leaves the new controller without this call.
    if (m_creationParameters)
        m_creationParameters->prepareWithDefaults();
}

platform::ViewControllerPtr
VRNDefaultDocumentDomain::documentSetupViewControllerForDocument(VRNDocument &document)
{
    // Made anew for each call, unlike the creation-parameter controller, so forms of two documents
    // share no state. self() turns the reference into an owning pointer for the form.
    auto controller = platform::create<VRNKPLDocumentSetupViewController>();
    controller->reloadDataForDocument(std::static_pointer_cast<VRNDocument>(document.self()));
    return controller;
}

platform::ViewControllerPtr VRNDefaultDocumentDomain::documentSetupViewControllerForDefaults()
{
    auto controller = platform::create<VRNKPLDocumentSetupViewController>();
    // A null document is what makes the form show the new-document defaults in place of a
    // document's values.
    controller->reloadDataForDocument(nullptr);
    return controller;
}

qint64 VRNDefaultDocumentDomain::layoutPageCount(VRNDocument &document)
{
    const auto model = document.model();
    const auto layout =
        model ? std::dynamic_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager())
              : nullptr;
    // Zero also stands for a missing model or another kind of layout manager. The allow checks
    // built on this count then answer false without a test of their own.
    return layout ? layout->countOfPageRepresentations() : 0;
}

bool VRNDefaultDocumentDomain::allowRemovingPages(const QList<platform::ObjectPtr> &pages,
                                                  VRNDocument &document)
{
    // Counted once each: a page named twice cannot hide that every page
    // would go.
    QSet<platform::Object *> distinct;
    for (const auto &page : pages)
        distinct.insert(page.get());
    // With three pages A, B and C, the list A, A, B counts as 2 and 2 < 3 allows it, while A, B, C
    // counts as 3 and is refused. An empty list is refused too, and so is any list when the page
    // count is 0.
    return !distinct.isEmpty() && distinct.size() < layoutPageCount(document);
}

bool VRNDefaultDocumentDomain::removePages(const QList<platform::ObjectPtr> &pages,
                                           VRNDocument &document, platform::Object *)
{
    const auto model = document.model();
    const auto layout =
        model ? std::dynamic_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager())
              : nullptr;
    // Objects that are not page representations are skipped and repeats dropped: A, A and a
    // foreign object leave just A. The list owns its pages, so they stay valid for the handler.
    QList<KPLPageRepresentationPtr> removed;
    for (const platform::ObjectPtr &page : pages)
        if (auto representation = std::dynamic_pointer_cast<KPLPageRepresentation>(page))
            if (!removed.contains(representation))
                removed.append(representation);
    if (!layout || removed.isEmpty())
        return false;
    // The handler captures this owning pointer, not the document reference, so the document stays
    // alive until the handler has been released.
    const auto shown = std::static_pointer_cast<VRNDocument>(document.self());
    const auto text = [](const char *key) {
        return VRNSorvinaAppKit::localizedString(
            QString::fromLatin1(key), QStringLiteral("VRNDefaultDocumentDomainAdditional"));
    };
    // These button titles fall back to their keys when the bundle is missing. kitText refers to
    // the local kit, so it may be used for the arguments here but must not be captured by the
    // handler, which takes only text.
    const auto kit = VRNAppKit::bundle();
    const auto kitText = [&kit](const QString &key) {
        return kit ? kit->localizedStringForKey(key, key) : key;
    };
    VRNBeginModalAlert(
        text("VRNRemovePageATitle"), kitText(QStringLiteral("YES")), kitText(QStringLiteral("NO")),
        QString(), QStringLiteral("VRNDDDRemovePagesIdentifier"), 1000,
        [shown, layout, removed, text](const VRNAlertPtr &, int answer) {
            // Any other answer leaves the document untouched.
            if (answer != 1000)
                return;
            const QList<KPLPageRepresentationPtr> sorted =
                KPLPageLayoutManager::sortedPageRepresentations(removed);
            platform::Error error;
            // Preparation gives the command its target, its undo name and the sorted pages. The
            // cast to VRNDeletePageCmd relies on the class named here, so the two must change
            // together.
            const bool done = VRNAppKit::createAndProcessCommandOfClass(
                VRNDeletePageCmd::staticClass(),
                [&](const VRNCommandPtr &command, platform::Error *prepError) {
                    command->setTarget(shown);
                    command->setName(text("VRNRemovePageUndo"));
                    return static_cast<VRNDeletePageCmd &>(*command).prepareWithPageLayoutManager(
                        layout, sorted, prepError);
                },
                &error);
            if (!done) {
                // An installed hook takes the error in place of the document. Either way the
                // handler ends here, so page fields are refreshed only after a successful removal.
                if (const auto &present = VRNAppKit::commandEntryHooks().presentError)
                    present(error);
                else
                    shown->presentError(error);
                return;
            }
            // Fields that show page numbers or the page count show the new
            // ones, also after undo and redo.
            if (const auto model = shown->model()) {
                VRNPageCountFields::updatePageFieldsOfDocumentModel(*model);
                VRNPageCountFields::updatePageFieldsAfterUndoAndRedo(model, shown->undoManager());
            }
        },
        text("VRNRemovePageAText"));
    // True even if the user declines or the command fails, since the handler has no way to pass
    // its outcome back; do not read it as proof that pages are gone.
    return true;
}

bool VRNDefaultDocumentDomain::allowRemovingPageRangeFromDocument(VRNDocument &document)
{
    // At least two pages are needed so that one can remain; a count of 0 or 1 disables the
    // operation.
    return layoutPageCount(document) > 1;
}

bool VRNDefaultDocumentDomain::editPages(const QList<platform::ObjectPtr> &pages,
                                         VRNDocument &document, platform::Object *)
{
    QList<KPLPageRepresentationPtr> edited;
    for (const platform::ObjectPtr &page : pages)
        if (auto representation = std::dynamic_pointer_cast<KPLPageRepresentation>(page))
            edited.append(representation);
    if (edited.isEmpty())
        return false;
    platform::Error error;
    // A failure is presented at once and the method still answers true, because false is kept for
    // a list without any layout page.
    if (!VRNKPLEditPageDialog::editPages(std::static_pointer_cast<VRNDocument>(document.self()),
                                         edited, &error))
        document.presentError(error);
    return true;
}

bool VRNDefaultDocumentDomain::editParametersOfDocument(VRNDocument &document, platform::Object *)
{
    // The allow check is repeated here, so a direct call on a document without layout pages is
    // refused before the dialog opens.
    if (!allowEditingDocumentParametersOfDocument(document))
        return false;
    VRNGlobalDocumentParameterDialog::showGlobalDocumentParameterDialogForDocument(
        std::static_pointer_cast<VRNDocument>(document.self()));
    return true;
}

bool VRNDefaultDocumentDomain::addPagesToDocument(VRNDocument &document, quint64 pageIndex,
                                                  platform::Object *)
{
    VRNKPLAddPageDialog::showAddPageDialog(std::static_pointer_cast<VRNDocument>(document.self()),
                                           pageIndex);
    return true;
}

bool VRNDefaultDocumentDomain::removePageRangeFromDocument(VRNDocument &document,
                                                           platform::Object *)
{
    // Guards direct calls as well: the dialog does not open for a document with a single page.
    if (!allowRemovingPageRangeFromDocument(document))
        return false;
    VRNKPLRemovePageRangeDialog::showRemovePageRangeDialog(
        std::static_pointer_cast<VRNDocument>(document.self()), 0);
    return true;
}

bool VRNDefaultDocumentDomain::addNewMasterPageToDocument(VRNDocument &document, platform::Object *)
{
    const auto model = document.model();
    // Master pages live in a manager of the same class as the layout pages, so taking
    // layoutPageManager here by mistake would compile and add to the wrong set.
    const auto masters =
        model ? std::dynamic_pointer_cast<KPLPageLayoutManager>(model->masterPageManager())
              : nullptr;
    if (!masters)
        return false;
    VRNKPLNewMasterPageDialog::showAddMasterPageDialogForMasterPageManager(masters);
    return true;
}

bool VRNDefaultDocumentDomain::editMasterPageContainerViewModels(
    const QList<platform::ObjectPtr> &spreadViewModels, VRNDocument &document, platform::Object *)
{
    const auto model = document.model();
    const auto masters =
        model ? std::dynamic_pointer_cast<KPLPageLayoutManager>(model->masterPageManager())
              : nullptr;
    // Tested before the view model is requested, which needs a manager. The spread view models go
    // on unfiltered, unlike the pages in editPages.
    if (!masters || spreadViewModels.isEmpty())
        return false;
    platform::Error error;
    if (!VRNKPLEditMasterPageDialog::editMasterPageContainerViewModels(
            spreadViewModels,
            VRNKPLPageLayoutManagerViewModel::viewModelForPageLayoutManager(masters), &error))
        document.presentError(error);
    return true;
}

std::optional<QList<platform::ViewControllerPtr>>
VRNDefaultDocumentDomain::printPanelAccessoryControllersForDocument(VRNDocument &document)
{
    // A list is always returned, never nullopt, which in the protocol means that a domain adds no
    // accessory. Each call makes a new controller bound to this document.
    return QList<platform::ViewControllerPtr>{VRNKPLPrintAccessoryController::createWithDocument(
        std::static_pointer_cast<VRNDocument>(document.self()))};
}

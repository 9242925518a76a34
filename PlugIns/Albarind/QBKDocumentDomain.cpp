/*
 * Makes photo-book documents and keeps later changes to them within what the product allows. The
 * route to a new document starts at the QBKDefaultNode dictionary: its product type and format are
 * looked up in the catalogue, the results become document settings, and makeUntitledDocumentOfType
 * passes those to the document controller, swaps the print imposing controller and prepares the
 * model. Once a document exists, its product and format are read from the model instead, and
 * requests go on to a dialog or an undoable command. The shared state is the user defaults and one
 * cached view controller for the creation parameters.
 */
#include "QBKDocumentDomain.h"

#include "QBKAddMasterPageDialog.h"
#include "QBKAddPagesDialog.h"
#include "QBKCatalogue.h"
#include "QBKDocumentParameterDialog.h"
#include "QBKEditMasterPageDialog.h"

#include "QBKEditPagesDialog.h"
#include "QBKNewDocumentViewController.h"
#include "QBKPrintImposingController.h"
#include "ViewModels/VRNKPLPageLayoutManagerViewModel/VRNKPLPageLayoutManagerViewModel.h"

#include "DocumentSystem/VRNSorvinaDocumentController/VRNSorvinaDocumentController.h"
#include "VRNSorvinaAppKit.h"
#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.Printing.h"
#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"

#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDoc/PrintInfoDocExtensions.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModel/KPLSpotColor/KPLSpotColor.h"
#include "DocumentModelCommands/Pages/VRNDeletePageCmd.h"
#include "DocumentSystem/VRNArchivedPrintInfo/VRNArchivedPrintInfo.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "VRNSorvinaCore.h"

#include "AppKit/Colors/VRNPatternColor/VRNPatternColor.h"
#include "AppKit/Colors/VRNPatternColor/VRNPatternCreator.h"
#include "AppKit/Colors/VRNSpotColorSpace/VRNSpotColorSpace.h"
#include "AppKit/GenericEditorSystem/VRNEditorViewControllerRegistry.h"
#include "Commands/ApplicationCommands.h"

#include "Foundation/Bundle.h"
#include "Foundation/UndoManager.h"
#include "Foundation/UserDefaults.h"
#include "Foundation/UserDefaultsController.h"
#include "Interface/Alert.h"

#include <QSet>

#include <cmath>
#include <mutex>

PLATFORM_DEFINE_CLASS(QBKDocumentDomain, [](platform::Class &c) {
    using Self = QBKDocumentDomain;
    c.setVersion(1);
    // The PDF import assistant's buttons.
    c.addAction(QStringLiteral("closePDFImportAssistant:"), &Self::closePDFImportAssistant);
    c.addAction(QStringLiteral("orderDocumentFromPDFImportAssistant:"),
                &Self::orderDocumentFromPDFImportAssistant);
    c.addAction(QStringLiteral("visitWebsiteFromPDFImportAssistant:"),
                &Self::visitWebsiteFromPDFImportAssistant);
    // The domain inspector's controls and actions.
    c.addAction(QStringLiteral("lacquerButtonStateChanged:"), &Self::lacquerButtonStateChanged);
    c.addAction(QStringLiteral("lacquerPreviewButtonChanged:"), &Self::lacquerPreviewButtonChanged);
    c.addAction(QStringLiteral("inspectorActionChosen:"), &Self::inspectorActionChosen);
    // The registered name and the C++ method name differ for this action and the next; whatever
    // sends the action has to use the string.
    c.addAction(QStringLiteral("_newPage:"), &Self::newPageFromInspector);
    c.addAction(QStringLiteral("_editGlobalPageParameter:"),
                &Self::editGlobalPageParameterFromInspector);
})

const QString QBKDefaultNode = QStringLiteral("QBKDefaultNode");
const QString QBKDefaultProductTypeKey = QStringLiteral("QBKDefaultProductType");
const QString QBKDefaultFormatTypeKey = QStringLiteral("QBKDefaultProductFormatType");
const QString QBKDefaultPageCountKey = QStringLiteral("QBKDefaultPageCount");
const QString QBKDefaultProductNameKey = QStringLiteral("QBKDefaultProductName");
const QString QBKDefaultDocBorderTop = QStringLiteral("QBKDefaultDocBorderTop");
const QString QBKDefaultDocBorderLeft = QStringLiteral("QBKDefaultDocBorderLeft");
const QString QBKDefaultDocBorderBottom = QStringLiteral("QBKDefaultDocBorderBottom");
const QString QBKDefaultDocBorderRight = QStringLiteral("QBKDefaultDocBorderRight");
const QString QBKDefaultDocColumns = QStringLiteral("QBKDefaultDocColumns");
const QString QBKDefaultDocColumnsDistance = QStringLiteral("QBKDefaultDocColumnsDistance");
const QString QBKDefaultAllowPartialLacquerKey = QStringLiteral("QBKDefaultAllowPartialLacquer");
const QString QBKDefaultPaperTypeKey = QStringLiteral("QBKDefaultPaperType");
// Built while globals are initialised. identifier() returns a literal of its own, so this does not
// depend on another global having been set up first.
const QString QBKLacquerColorHintKey =
    QBKDocumentDomain::identifier() + QStringLiteral("/LacquerColorHintKey");
const QString QBKDocumentDomainErrorDomain = QStringLiteral("org.vrn.sorvina.Albarind");
const QString QBKPDFImportAssistantPDFURLKey = QStringLiteral("PDFImportAssistantPDFURL");

namespace {

// The print marks of a photo book: bleed and cut marks, thin and long.
constexpr quint64 QBKPrintMarksMask = 3;
// Width and length serve the pages, the cover settings and coverPrintMarksInfo alike, so a change
// here reaches all three together.
constexpr double QBKPrintMarksLineWidth = 0.25;
constexpr double QBKPrintMarksLength = 15;

// Read afresh on each call, so a change in the application's settings reaches the next document
// made.
QVariantMap applicationDocumentDefaults()
{
    return platform::UserDefaultsController::sharedUserDefaultsController()
        ->defaults()
        ->dictionaryForKey(VRNSVDocumentDefaults);
}

// Returns -1, not 0, when there is no model or its layout manager is of another class, so callers
// can tell "cannot count" from "no pages". A given layoutManager pointer is written in either
// case, with null on failure.
qint64 pageCountOf(VRNDocument &document, KPLPageLayoutManagerPtr *layoutManager = nullptr)
{
    const auto model = document.model();
    // Counts the layout pages only. Master pages have a manager of their own and do not use up the
    // product's page range.
    const auto layout =
        model ? std::dynamic_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager())
              : nullptr;
    if (layoutManager)
        *layoutManager = layout;
    return layout ? layout->countOfPageRepresentations() : -1;
}

// A photo book prints its cover too: its document gets the domain's print
// imposing controller in place of the one every document starts with.
void usePhotoBookPrintImposing(VRNDocument &document)
{
    // The class test makes repeated calls harmless: a document that already has the photo-book
    // controller keeps that very object.
    if (!std::dynamic_pointer_cast<QBKPrintImposingController>(document.printImposingController()))
        document.setPrintImposingController(platform::create<QBKPrintImposingController>());
}

// The lacquer's plate, and its alternative: a pale magenta.
const QString QBKLacquerPlaneName = QStringLiteral("Lacquer");
// Used both as the alternative of the spot colour space and in the checkerboard, so the two stay
// the same tint.
platform::Color lacquerAlternativeColor()
{
    return platform::Color::deviceCMYK(0, 0.15, 0, 0, 1);
}

// A checkerboard of the alternative and clear, its cells scaled.
std::shared_ptr<VRNPatternColor> lacquerDisplayPattern(double scale)
{
    platform::AffineTransform transform;
    transform.scale(scale);
    return VRNPatternColor::colorWithPatternId(
        VRNCheckerboardPattern::sharedCreator()->identifier(), transform,
        {{kVRNPatternAttributeColors,
          QVariantList{QVariant::fromValue(lacquerAlternativeColor()),
                       QVariant::fromValue(platform::Color::deviceGray(1.0, 0.0))}}},
        1.0);
}

} // namespace

QBKDocumentDomain::QBKDocumentDomain() = default;
QBKDocumentDomain::~QBKDocumentDomain() = default;

// call_once lets concurrent first callers wait for one construction. The defaults are registered
// before the domain is created, so they are in place as soon as anyone holds the instance.
std::shared_ptr<QBKDocumentDomain> QBKDocumentDomain::sharedDomain()
{
    static std::once_flag once;
    static std::shared_ptr<QBKDocumentDomain> domain;
    std::call_once(once, [] {
        registerDefaults();
        domain = platform::create<QBKDocumentDomain>();
    });
    return domain;
}

QString QBKDocumentDomain::identifier()
{
    return QStringLiteral("vrn.org/Sorvina/AlbarindDomain");
}

void QBKDocumentDomain::registerDefaults()
{
    const auto defaults = platform::UserDefaults::standardUserDefaults();
    // Registered defaults live as long as the defaults object they were
    // given to.
    if (defaults->registeredDefaults().contains(QBKDefaultNode))
        return;
    // The entries form one nested dictionary under a single key. The page count is looked up for
    // product 0 and format 0, the same pair as the two entries above it; change them together or
    // the count belongs to another product.
    const QVariantMap node{
        {QBKDefaultProductTypeKey, qulonglong(0)},
        {QBKDefaultFormatTypeKey, qulonglong(0)},
        {QBKDefaultPageCountKey, qulonglong(QBKGetNumberOfDefaultPages(0, 0))},
        {QBKDefaultProductNameKey, QString()},
        {QBKDefaultDocBorderTop, 0.0},
        {QBKDefaultDocBorderLeft, 0.0},
        {QBKDefaultDocBorderBottom, 0.0},
        {QBKDefaultDocBorderRight, 0.0},
        {QBKDefaultDocColumns, qlonglong(1)},
        {QBKDefaultDocColumnsDistance, 15.0},
        {QBKDefaultAllowPartialLacquerKey, false},
        {QBKDefaultPaperTypeKey, qlonglong(0)},
    };
    defaults->registerDefaults({{QBKDefaultNode, node}});
}

// Registering first means static callers get a filled dictionary even if sharedDomain has not run
// yet. When the node is already registered this costs one lookup.
QVariantMap QBKDocumentDomain::photoBookDefaults()
{
    registerDefaults();
    return platform::UserDefaults::standardUserDefaults()->dictionaryForKey(QBKDefaultNode);
}

QVariantMap QBKDocumentDomain::documentDefaultsWithProposedValues(const QVariantMap &proposed)
{
    // The proposed settings are the base and the inserts below replace entries with the same key.
    // Proposed keys that are not touched here pass through unchanged.
    QVariantMap settings = proposed;
    const QVariantMap node = photoBookDefaults();
    const qint64 type = node.value(QBKDefaultProductTypeKey).toLongLong();
    const qint64 format = node.value(QBKDefaultFormatTypeKey).toLongLong();
    const qulonglong pageCount = node.value(QBKDefaultPageCountKey).toULongLong();

    const bool hasCover = QBKProductTypeHasCover(type);
    const platform::Size pageSize = QBKPageSizeForProductAndFormat(type, format);
    const double bleed = QBKBleedWidthForProductAndFormat(type, format);

    // The values go through single precision before they are widened again, so a stored 0.1 comes
    // out as about 0.100000001, while 15.0 stays exact. Keep this in mind when comparing a setting
    // with its default.
    settings.insert(KPLDefaultDocBorderTop, double(node.value(QBKDefaultDocBorderTop).toFloat()));
    settings.insert(KPLDefaultDocBorderLeft, double(node.value(QBKDefaultDocBorderLeft).toFloat()));
    settings.insert(KPLDefaultDocBorderBottom,
                    double(node.value(QBKDefaultDocBorderBottom).toFloat()));
    settings.insert(KPLDefaultDocBorderRight,
                    double(node.value(QBKDefaultDocBorderRight).toFloat()));
    settings.insert(KPLDefaultDocColumns, node.value(QBKDefaultDocColumns).toULongLong());
    settings.insert(KPLDefaultDocColumnsDistance,
                    double(node.value(QBKDefaultDocColumnsDistance).toFloat()));
    // The products made from a photo application's PDF start with one page.
    settings.insert(KPLDefaultDocPageNumber,
                    type == 7 || type == 8 || type == 12 ? qulonglong(1) : pageCount);
    // Types 9 and 10 are in this list but not in the one for the page count: they get single pages
    // and still start with the chosen count. With a default count of 24, type 9 gives 24 single
    // pages, type 7 one single page and type 0 24 facing pages.
    settings.insert(KPLDefaultDocDoublePages,
                    !(type == 7 || type == 8 || type == 9 || type == 10 || type == 12));
    settings.insert(KPLDefaultDocRightFirstPage, true);
    settings.insert(KPLDefaultDocPageSizeWidth, pageSize.width);
    settings.insert(KPLDefaultDocPageSizeHeight, pageSize.height);

    // Starts from the shared print settings, so whatever is not set below comes from there.
    platform::PrintInfo printInfo = platform::PrintInfo::sharedPrintInfo();
    using namespace KPLDocExtensions;
    setPrintMarksVisible(printInfo, true);
    setPrintMarksMask(printInfo, QBKPrintMarksMask);
    setPrintMarksLineWidth(printInfo, QBKPrintMarksLineWidth);
    setPrintMarksLength(printInfo, QBKPrintMarksLength);
    // One bleed value sets the offset of the marks and the bleed on the four sides, so the marks
    // move outwards together with the bleed.
    setPrintMarksOffset(printInfo, bleed);
    setPrintBleedTopOffset(printInfo, bleed);
    setPrintBleedBottomOffset(printInfo, bleed);
    setPrintBleedLeftOffset(printInfo, bleed);
    setPrintBleedRightOffset(printInfo, bleed);

    // Written for products without a cover too, so that a value in the proposed settings cannot
    // claim one.
    settings.insert(KPLDefaultDocHasCover, hasCover);
    if (hasCover) {
        const platform::Size coverSize = QBKCoverPageSizeForProductAndFormat(type, format);
        const double coverBleed = QBKCoverBleedWidthForProductAndFormat(type, format);
        // The left and right edges of a cover have a bleed of their own; top, bottom and the
        // marks' offset share the other value. coverPrintMarksInfo makes the same split, and the
        // two must agree.
        const double sideBleed = QBKCoverSideBleedWidthForProductAndFormat(type, format);
        settings.insert(KPLDefaultCoverPageNumber,
                        qulonglong(QBKNumberOfCoverPagesForProductType(type)));
        // Cover pages are set up singly even when the inner pages of the product face each other.
        settings.insert(KPLDefaultCoverDoublePages, false);
        settings.insert(KPLDefaultCoverPageSizeWidth, coverSize.width);
        settings.insert(KPLDefaultCoverPageSizeHeight, coverSize.height);
        setPrintCoverMarksLineWidth(printInfo, QBKPrintMarksLineWidth);
        setPrintCoverMarksLength(printInfo, QBKPrintMarksLength);
        setPrintCoverMarksOffset(printInfo, coverBleed);
        setPrintCoverBleedTopOffset(printInfo, coverBleed);
        setPrintCoverBleedBottomOffset(printInfo, coverBleed);
        setPrintCoverBleedLeftOffset(printInfo, sideBleed);
        setPrintCoverBleedRightOffset(printInfo, sideBleed);
    }
    // Has to come after the last setter on printInfo, including those of the cover branch, because
    // the settings carry the archived data and not the object.
    settings.insert(KPLDefaultPrintInfoData, VRNArchivedPrintInfo::archivedData(printInfo));
    return settings;
}

QVariantMap QBKDocumentDomain::applicationDocumentSettings()
{
    return applicationDocumentDefaults();
}

// Opens the helper in the unnamed namespace to callers outside this source file.
void QBKDocumentDomain::usePhotoBookPrintImposingFor(VRNDocument &document)
{
    usePhotoBookPrintImposing(document);
}

QString QBKDocumentDomain::docDomainName() const
{
    return QBKLocalizedString(QStringLiteral("QBKDocumentDomainName"));
}

// Gives an empty icon when the plug-in bundle or the image in it cannot be found.
QIcon QBKDocumentDomain::docDomainIcon() const
{
    const platform::BundlePtr bundle = QBKPlugInBundle();
    const QString path =
        bundle ? bundle->pathForResource(QStringLiteral("albarindImage"), QStringLiteral("svg"))
               : QString();
    return path.isEmpty() ? QIcon() : QIcon(path);
}

// Makes just the model, from the same settings as makeUntitledDocumentOfType. No print imposing
// controller is set here and prepareCreatedDocument is not called.
std::shared_ptr<KPLDoc> QBKDocumentDomain::defaultDocument(platform::Error *error)
{
    return KPLDoc::createForDocumentDomain(
        identifier(), documentDefaultsWithProposedValues(applicationDocumentDefaults()), error);
}

// The type name passed in is ignored: the controller's default type is used, and the domain
// identifier is what makes the result a photo book.
std::shared_ptr<platform::Document>
QBKDocumentDomain::makeUntitledDocumentOfType(const QString &, platform::Error *error)
{
    // The shared controller may be of another class, which could not take a domain and settings.
    // The cast turns that case into an error for the caller.
    const auto controller = std::dynamic_pointer_cast<VRNSorvinaDocumentController>(
        platform::DocumentController::sharedDocumentController());
    if (!controller) {
        platform::setError(error, platform::Error::withDescription(
                                      VRNSorvinaAppKitErrorDomain, 1,
                                      QStringLiteral("No document controller of the application "
                                                     "framework makes documents")));
        return nullptr;
    }
    const std::shared_ptr<VRNDocument> document = controller->makeUntitledDocumentOfType(
        controller->defaultType(), identifier(),
        documentDefaultsWithProposedValues(applicationDocumentDefaults()), error);
    if (!document || !document->model())
        return nullptr;
    usePhotoBookPrintImposing(*document);
    // Preparing the model is part of making it, so it must not show up as a step the user can
    // undo. The result is kept in a variable so that registration is switched on again after a
    // failure as well as after a success.
    const platform::UndoManagerPtr undo = document->undoManager();
    if (undo)
        undo->disableUndoRegistration();
    const bool prepared = prepareCreatedDocument(*document->model(), error);
    if (undo)
        undo->enableUndoRegistration();
    return prepared ? document : nullptr;
}

// Reads the defaults again instead of taking the settings already built from them. The attributes
// match the page size and page count of the document only while the defaults stay the same between
// the two reads.
bool QBKDocumentDomain::prepareDocument(KPLDoc &model, platform::Error *)
{
    const QVariantMap node = photoBookDefaults();
    model.setAttribute(QBKKPLPhotoBookNameKey, node.value(QBKDefaultProductNameKey).toString());
    model.setAttribute(QBKKPLPhotoBookTypeKey, node.value(QBKDefaultProductTypeKey).toLongLong());
    model.setAttribute(QBKKPLPhotoBookFormatKey, node.value(QBKDefaultFormatTypeKey).toLongLong());
    model.setAttribute(QBKKPLPhotoBookNumberOfPagesToCreate,
                       node.value(QBKDefaultPageCountKey).toLongLong());
    return true;
}

platform::ObjectPtr
QBKDocumentDomain::createDocumentViewForPrintingDocument(KPLDoc &model,
                                                         const platform::PrintInfo &printInfo)
{
    // A model without a VRNDocument behind it cannot be printed this way and yields null.
    const auto document = std::dynamic_pointer_cast<VRNDocument>(model.baseDocument());
    if (!document)
        return nullptr;
    // makeUntitledDocumentOfType sets the controller for new documents only; one that was opened
    // from a file gets it here at the latest, before the view for printing is made.
    usePhotoBookPrintImposing(*document);
    return VRNSorvinaDocumentViewPrinting::createViewForPrinting(*document, printInfo);
}

bool QBKDocumentDomain::didReadDocumentModel(KPLDoc &model,
                                             const std::shared_ptr<platform::FileWrapper> &,
                                             const QString &, platform::Error *)
{
    // The search goes by hint because the colour's name is localised and differs between
    // languages. A document without a lacquer is normal and is left alone.
    const auto colors = model.colorManager();
    const auto lacquer =
        colors
            ? std::dynamic_pointer_cast<KPLSpotColor>(colors->colorWithHint(QBKLacquerColorHintKey))
            : nullptr;
    if (lacquer) {
        lacquer->setDisplayPattern(lacquerDisplayPattern(10));
        // Fills in a missing plate name only; a name the document already has is kept.
        if (lacquer->planeName().isEmpty())
            lacquer->setPlaneName(QBKLacquerPlaneName);
        // Lacquer lies over the print: it never covers what is below.
        if (lacquer->isPhysicallyOpaque())
            lacquer->setIsPhysicallyOpaque(false);
    }
    return true;
}

// Does not look for an existing lacquer: each successful call adds another. A caller that wants
// just one has to look under QBKLacquerColorHintKey first.
void QBKDocumentDomain::addLacquerSpotColorToDocument(KPLDoc &document)
{
    const auto colors = document.colorManager();
    const auto space = VRNSpotColorSpace::colorSpaceWithName(
        QBKLocalizedString(QStringLiteral("QBKLacquerColorName")), lacquerAlternativeColor(),
        false);
    // Without a colour manager or a colour space nothing is added, and the caller is not told.
    if (!colors || !space)
        return;
    // Plate name and opacity are set on the colour space before the spot colour is made from it.
    space->setPlaneName(QBKLacquerPlaneName);
    space->setIsOpaque(false);
    const auto lacquer = KPLSpotColor::spotColorWithSpotColorSpace(
        space, 1.0, 1.0, std::dynamic_pointer_cast<KPLObject>(document.self()));
    if (!lacquer)
        return;
    lacquer->setDisplayPattern(lacquerDisplayPattern(5));
    lacquer->setProtected(true);
    // Without this hint didReadDocumentModel would not find the colour when the document is opened
    // again.
    lacquer->setHint(QBKLacquerColorHintKey);
    colors->addStyle(lacquer);
}

VRNPrintMarksInfo QBKDocumentDomain::coverPrintMarksInfo(const platform::PrintInfo &printInfo,
                                                         qint64 type, qint64 format)
{
    const double bleed = QBKCoverBleedWidthForProductAndFormat(type, format);
    const double sideBleed = QBKCoverSideBleedWidthForProductAndFormat(type, format);
    // Built from the print settings first and then overwritten, so only the values set below are
    // tied to the cover. With a cover bleed of 10 and a side bleed of 12, the offset, top and
    // bottom become 10, and left and right 12.
    VRNPrintMarksInfo marks(printInfo);
    marks.setMarksLineWidth(QBKPrintMarksLineWidth);
    marks.setMarksOffset(bleed);
    marks.setMarksLength(QBKPrintMarksLength);
    marks.setTopBleed(bleed);
    marks.setBottomBleed(bleed);
    marks.setLeftBleed(sideBleed);
    marks.setRightBleed(sideBleed);
    return marks;
}

// The model's cover decides, not the product type.
QString
QBKDocumentDomain::identifierOfPreferredEditorViewControllerForDocument(VRNDocument &document)
{
    const auto model = document.model();
    if (model && model->hasCover())
        return QStringLiteral("org.vrn.sorvina.CoverLayoutPageEditorView");
    // With no default editor registered the result is an empty string.
    const platform::Class *editor = VRNEditorViewControllerRegistry::defaultViewControllerClass();
    return editor ? VRNEditorViewController::classSide(*editor).identifier() : QString();
}

// Created on first use and then kept, so each later call returns the same controller with whatever
// was last entered in it.
platform::ViewControllerPtr QBKDocumentDomain::docDomainCreationParameterViewController()
{
    if (!m_creationParameters)
        m_creationParameters = platform::create<QBKNewDocumentViewController>();
    return m_creationParameters;
}

void QBKDocumentDomain::docDomainPrepareCreationParameterViewController()
{
    // Since the controller is reused, its values are set from the defaults again before it is
    // shown. Before the first request for the controller there is nothing to reset, and the call
    // does nothing.
    if (m_creationParameters)
        m_creationParameters->prepareWithDefaults();
}

// Type and format are fetched only to learn whether the document has them; the values themselves
// are dropped.
bool QBKDocumentDomain::allowEditingDocumentParametersOfDocument(VRNDocument &document)
{
    qint64 type = QBKNotFound, format = QBKNotFound;
    const auto model = document.model();
    return model && QBKGetProductAndFormatTypeFromDocument(*model, &type, &format);
}

bool QBKDocumentDomain::editParametersOfDocument(VRNDocument &document, platform::Object *)
{
    return QBKDocumentParameterDialog::showForDocument(
        std::static_pointer_cast<VRNDocument>(document.self()));
}

bool QBKDocumentDomain::addPagesToDocument(VRNDocument &document, quint64 pageIndex,
                                           platform::Object *)
{
    // Asked again here, so a full document, or one without a product, gets no dialog even if the
    // caller did not check.
    if (!allowAddingPagesToDocument(document))
        return false;
    return QBKAddPagesDialog::showForDocument(
        std::static_pointer_cast<VRNDocument>(document.self()), pageIndex);
}

// No page limit is tested, as master pages are not part of the product's page count.
bool QBKDocumentDomain::addNewMasterPageToDocument(VRNDocument &document, platform::Object *)
{
    return QBKAddMasterPageDialog::showForDocument(
        std::static_pointer_cast<VRNDocument>(document.self()));
}

bool QBKDocumentDomain::editPages(const QList<platform::ObjectPtr> &pages, VRNDocument &document,
                                  platform::Object *)
{
    // Objects that are not page representations are skipped. Only when none remain does the method
    // return false.
    QList<KPLPageRepresentationPtr> edited;
    for (const platform::ObjectPtr &page : pages)
        if (auto representation = std::dynamic_pointer_cast<KPLPageRepresentation>(page))
            edited.append(representation);
    if (edited.isEmpty())
        return false;
    platform::Error error;
    // An error is shown to the user here and the method still returns true: the result says that
    // the request was dealt with, not that pages changed.
    if (!QBKEditPagesDialog::editPages(std::static_pointer_cast<VRNDocument>(document.self()),
                                       edited, &error))
        document.presentError(error);
    return true;
}

bool QBKDocumentDomain::editMasterPageContainerViewModels(
    const QList<platform::ObjectPtr> &spreadViewModels, VRNDocument &document, platform::Object *)
{
    const auto model = document.model();
    const auto masters =
        model ? std::dynamic_pointer_cast<KPLPageLayoutManager>(model->masterPageManager())
              : nullptr;
    // Checked before the dialog call, which needs a master page manager to get its view model
    // from.
    if (!masters || spreadViewModels.isEmpty())
        return false;
    platform::Error error;
    if (!QBKEditMasterPageDialog::editMasterPageContainerViewModels(
            spreadViewModels,
            VRNKPLPageLayoutManagerViewModel::viewModelForPageLayoutManager(masters), &error))
        document.presentError(error);
    return true;
}

bool QBKDocumentDomain::allowAddingPagesToDocument(VRNDocument &document)
{
    const auto model = document.model();
    const qint64 count = pageCountOf(document);
    qint64 type = QBKNotFound, format = QBKNotFound;
    if (!model || count < 0 || !QBKGetProductAndFormatTypeFromDocument(*model, &type, &format))
        return false;
    // Room for one more page is enough. With a maximum of 100, a document of 99 pages passes and
    // one of 100 does not. The count is known not to be negative here, so the cast keeps its
    // value.
    return quint64(count) < quint64(QBKGetNumberOfMaximumPages(type, format));
}

// The pages to remove must leave at least the product's minimum and be a multiple of its step.
// With 30 pages, a minimum of 24 and a step of 2, removing 4 is allowed, removing 3 breaks the
// step, and removing 8 would leave 22, too few.
bool QBKDocumentDomain::allowRemovingPages(const QList<platform::ObjectPtr> &pages,
                                           VRNDocument &document)
{
    const auto model = document.model();
    const qint64 count = pageCountOf(document);
    qint64 type = QBKNotFound, format = QBKNotFound;
    if (!model || count < 0 || !QBKGetProductAndFormatTypeFromDocument(*model, &type, &format))
        return false;
    // Each page counts once, however often it is named.
    QSet<platform::Object *> distinct;
    // Null entries do not count. Plain pointers are enough for comparing, since the list holds the
    // objects for the length of the call.
    for (const platform::ObjectPtr &page : pages)
        if (page)
            distinct.insert(page.get());
    const qint64 removed = distinct.size();
    // A document keeps at least one page whatever the product says. This also makes the difference
    // below positive, so its cast to unsigned cannot wrap round to a huge number.
    if (removed == 0 || removed >= count)
        return false;
    if (quint64(count - removed) < quint64(QBKGetNumberOfMiniumPages(type, format)))
        return false;
    // A step of zero is ruled out before the remainder is taken, which would otherwise divide by
    // zero.
    const qint64 step = QBKGetNumberOfMinimumPagesChange(type, format);
    // Pages go in the product's steps; a product without a step keeps its
    // pages.
    return step > 0 && step != QBKNotFound && removed % step == 0;
}

// Ask allowRemovingPages first: the product's minimum and step are tested there, not here.
bool QBKDocumentDomain::removePages(const QList<platform::ObjectPtr> &pages, VRNDocument &document,
                                    platform::Object *)
{
    KPLPageLayoutManagerPtr layout;
    if (pageCountOf(document, &layout) < 0 || !layout || pages.isEmpty())
        return false;
    // Each page goes to the command once, however often it was passed in, and other kinds of
    // objects are left out.
    QList<KPLPageRepresentationPtr> removed;
    for (const platform::ObjectPtr &page : pages)
        if (auto representation = std::dynamic_pointer_cast<KPLPageRepresentation>(page))
            if (!removed.contains(representation))
                removed.append(representation);
    if (removed.isEmpty())
        return false;

    platform::Alert alert;
    alert.setAlertStyle(platform::AlertStyle::Warning);
    alert.setMessageText(QBKLocalizedString(QStringLiteral("QBKRemovePageATitle")));
    alert.setInformativeText(QBKLocalizedString(QStringLiteral("QBKRemovePageAText")));
    // The order of the buttons matters: the answer is compared with FirstButtonReturn, so the
    // button that agrees to the removal has to be added first.
    alert.addButtonWithTitle(QBKLocalizedString(QStringLiteral("YES")));
    alert.addButtonWithTitle(QBKLocalizedString(QStringLiteral("NO")));
    // Declining also returns true, because the question was asked and answered; false is kept for
    // requests with nothing to remove.
    if (alert.runModal() != platform::FirstButtonReturn)
        return true;

    // Callers may pass pages in any order, such as that of a selection; the layout manager puts
    // them in its own order for the command.
    const QList<KPLPageRepresentationPtr> sorted = layout->sortedPageRepresentations(removed);
    platform::Error error;
    const bool done = VRNAppKit::createAndProcessCommandOfClass(
        VRNDeletePageCmd::staticClass(),
        [&](const VRNCommandPtr &command, platform::Error *preparationError) {
            // The static cast is valid because the class passed above is the one the command is
            // created from.
            const auto deletion = std::static_pointer_cast<VRNDeletePageCmd>(command);
            deletion->setName(QBKLocalizedString(QStringLiteral("QBKRemovePageUndo")));
            return deletion->prepareWithPageLayoutManager(layout, sorted, preparationError);
        },
        &error);
    // A failed deletion is reported here, so the caller has no error to show.
    if (!done)
        document.presentError(error);
    return true;
}

std::optional<QStringList>
QBKDocumentDomain::toolbarDefaultItemIdentifiers(const platform::ObjectPtr &)
{
    return QStringList{VRNGUIElementOrderDocument};
}

void QBKDocumentDomain::setModelAttributeMarkingDocumentChanged(VRNDocument &document,
                                                                const QString &key,
                                                                const QVariant &value)
{
    const auto model = document.model();
    // Without a model there is nothing to store, and the document is not marked as changed.
    if (!model)
        return;
    // The new value is not compared with the old one: setting the same value again also marks the
    // document as changed.
    model->setAttribute(key, value);
    // Not undoable, yet part of the document: it is saved with it.
    document.updateChangeCount(platform::DocumentChangeType::Done);
}

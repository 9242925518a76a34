/*
 * Builds a new document model, links it to its parts and gives access to them. A factory creates
 * the object, then the initialiser fills in attributes, content types, style managers, layers,
 * print info, metadata and the page sequences, before the document domain has the last word. The
 * parts hang on the model as linked objects under string keys, and the getters look them up again
 * and cast them. Later changes to the published properties are mostly bracketed by will/did change
 * calls, and setBaseDocument moves the whole object tree in or out of an open document.
 */
#include "KPLDoc.h"

#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLContentType/KPLContentTypeRegistry.h"
#include "DocumentModel/KPLDocumentLayerManager/KPLDocumentLayerManager.h"
#include "DocumentModel/KPLFillStyle/KPLFillStyle.h"
#include "DocumentModel/KPLFrameStyle/KPLFrameStyle.h"
#include "DocumentModel/KPLIndexManager/KPLIndexManager.h"
#include "DocumentModel/KPLLayerManager/KPLLayerManager.h"
#include "DocumentModel/KPLLineStyle/KPLLineStyle.h"
#include "DocumentModel/KPLList/KPLList.h"
#include "DocumentModel/KPLNumberingStyle/KPLNumberingStyle.h"
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLShadow/KPLShadow.h"
#include "DocumentModel/KPLStyleManager/KPLStyleManagerRegistry.h"
#include "DocumentModel/KPLTextAttachmentStyle/KPLTextAttachmentStyle.h"
#include "DocumentModel/KPLTextAttachmentStyle/KPLTextReplacementStyle.h"
#include "DocumentModel/KPLTextAttachmentStyle/KPLTextReplacementStyleManager.h"
#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyle.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyle.h"
#include "DocumentModel/KPLWordBookManager/KPLWordBookManager.h"
#include "DocumentSystem/VRNArchivedPrintInfo/VRNArchivedPrintInfo.h"
#include "DocumentSystem/VRNDocument/VRNSorvinaDocument.h"
#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainServer.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"
#include "KPLDocAttributeTable.h"
#include "TextSystem/VRNTextChecker/VRNTextChecker.h"
#include "VRNSorvinaCore.h"

#include "Commands/ApplicationCommands.h"

#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include <QSet>

#include <atomic>
#include <pwd.h>
#include <unistd.h>

namespace {

// Publishes the model's properties by name for key-value access. A property given without a setter
// is read-only through this table. Values computed from another property are tied to it by
// addKeyPathsAffecting, so observers of the computed key hear of changes to its source.
void setUpKPLDocClass(platform::Class &c)
{
    c.setVersion(2);
    c.addProperty(QStringLiteral("attributes"), &KPLDoc::documentAttributes,
                  &KPLDoc::setDocumentAttributes);
    c.addProperty(QStringLiteral("printInfo"), &KPLDoc::printInfo, &KPLDoc::setPrintInfo);
    c.addProperty(QStringLiteral("documentMetadataAttributes"), &KPLDoc::documentMetadataAttributes,
                  &KPLDoc::setDocumentMetadataAttributes);
    c.addProperty(QStringLiteral("metadataTitle"), &KPLDoc::metadataTitle,
                  &KPLDoc::setMetadataTitle);
    c.addProperty(QStringLiteral("metadataAuthor"), &KPLDoc::metadataAuthor,
                  &KPLDoc::setMetadataAuthor);
    c.addProperty(QStringLiteral("metadataComment"), &KPLDoc::metadataComment,
                  &KPLDoc::setMetadataComment);
    c.addProperty(QStringLiteral("metadataCreationDate"), &KPLDoc::metadataCreationDate);
    c.addProperty(QStringLiteral("metadataModificationDate"), &KPLDoc::metadataModificationDate);
    // The metadata accessors read from the one metadata map, and its setters announce
    // documentMetadataAttributes alone. Without this dependency an observer of metadataTitle, for
    // instance, would miss setMetadataTitle().
    for (const char *key : {"metadataTitle", "metadataAuthor", "metadataComment",
                            "metadataCreationDate", "metadataModificationDate"})
        c.addKeyPathsAffecting(QLatin1String(key), {QStringLiteral("documentMetadataAttributes")});
    c.addProperty(QStringLiteral("documentDomainIdentifier"), &KPLDoc::documentDomainIdentifier);
    // The domain identifier is stored as an entry of the attributes, so
    // setDocumentDomainIdentifier() announces "attributes" and relies on this line to reach
    // observers of the identifier.
    c.addKeyPathsAffecting(QStringLiteral("documentDomainIdentifier"),
                           {QStringLiteral("attributes")});
    c.addProperty(QStringLiteral("hasCover"), &KPLDoc::hasCover);
    // Set by commands that give a document a cover or take it away.
    c.addProperty(QStringLiteral("coverPageManager"), &KPLDoc::coverPageManager,
                  &KPLDoc::setCoverPageManager);
    c.addProperty(QStringLiteral("documentTag"), &KPLDoc::documentTag);
    c.addProperty(QStringLiteral("layerManager"), &KPLDoc::layerManager);
    c.addProperty(QStringLiteral("styleManagerRegistry"), &KPLDoc::styleManagerRegistry);
    // The calls below pick the names by index, so the order of this list has to match the getters:
    // 0 colour, 1 text style, 2 paragraph style, 3 numbering style.
    const QStringList managers = {
        QStringLiteral("colorManager"), QStringLiteral("textStyleManager"),
        QStringLiteral("textParagraphStyleManager"), QStringLiteral("numberingStyleManager")};
    c.addProperty(managers[0], &KPLDoc::colorManager);
    c.addProperty(managers[1], &KPLDoc::textStyleManager);
    c.addProperty(managers[2], &KPLDoc::textParagraphStyleManager);
    c.addProperty(managers[3], &KPLDoc::numberingStyleManager);
    // These getters ask the registry on each call and hold nothing themselves. Registering or
    // removing a manager can therefore change their result without any setter of this class
    // running.
    for (const QString &key : managers)
        c.addKeyPathsAffecting(key,
                               {QStringLiteral("styleManagerRegistry.registeredStyleManagers")});
}

} // namespace

PLATFORM_DEFINE_CLASS(KPLDoc, setUpKPLDocClass)

const QString KPLDocLinkLayoutPageManager = QStringLiteral("KPLDocLinkLayoutPageManager");
// These keys connect a setter or the initialiser with the matching getter. Linking an object under
// one key and reading it under another yields null from the getter, not an error.
const QString KPLDocLinkMasterPageManager = QStringLiteral("KPLDocLinkMasterPageManager");
const QString KPLDocLinkCoverPageManager = QStringLiteral("KPLDocLinkCoverPageManager");
const QString KPLDocLinkContentTypeRegistry = QStringLiteral("KPLDocLinkContentTypeRegistry");
const QString KPLDocLinkLayerManager = QStringLiteral("KPLDocLinkLayerManager");
const QString KPLDocStyleManagerRegistry = QStringLiteral("KPLDocStyleManagerRegistry");
const QString KPLDocLinkCollections = QStringLiteral("Collections");

// The metadata map is keyed by the attribute names that Spotlight uses on macOS. Although the
// authors key is plural, the author accessors here read and write a single string under it.
const QString KPLMetadataTitleKey = QStringLiteral("kMDItemTitle");
const QString KPLMetadataAuthorsKey = QStringLiteral("kMDItemAuthors");
const QString KPLMetadataCommentKey = QStringLiteral("kMDItemComment");
const QString KPLMetadataCreationDateKey = QStringLiteral("kMDItemContentCreationDate");
const QString KPLMetadataModificationDateKey = QStringLiteral("kMDItemContentModificationDate");
const QString KPLMetadataCreatorKey = QStringLiteral("kMDItemCreator");

// Raised when a new document names no domain or an unregistered one. A page count out of range or
// a domain that declines the document is reported through the error argument and a false result
// instead.
const QString KPLDocCannotCreateDocumentException = QStringLiteral("Cannot create document.");
const QString KPLDocUnknownDomainException = QStringLiteral("Unknown document domain");

namespace {

// The spell checker's tags: one per model, never reused.
std::atomic<qint64> nextDocumentTag{1};

// The user's full name from the password database, else the login name.
QString fullUserName()
{
    // sysconf returns -1 when the system states no size, and the buffer then gets 16384 bytes. The
    // strings of the passwd entry point into this buffer, so it has to live until they have been
    // copied into a QString.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    QByteArray buffer(size > 0 ? size : 16384, Qt::Uninitialized);
    passwd entry{};
    passwd *found = nullptr;
    // getpwuid_r also returns 0 when the user has no entry, and leaves found null in that case.
    // Both conditions are needed before found may be read.
    if (getpwuid_r(getuid(), &entry, buffer.data(), size_t(buffer.size()), &found) == 0 && found) {
        // The first field of the comment is the full name.
        const QString gecos =
            QString::fromLocal8Bit(found->pw_gecos).section(QLatin1Char(','), 0, 0);
        // A comment field of "Full Name,Room 4,555" gives "Full Name". A field that is empty or
        // blank up to its first comma falls through to the login name.
        if (!gecos.trimmed().isEmpty())
            return gecos.trimmed();
        return QString::fromLocal8Bit(found->pw_name);
    }
    // Reached when the password database has no entry for the user or the lookup fails. The result
    // is an empty string if USER is not set either.
    return qEnvironmentVariable("USER");
}

// Looks up the manager registered for the named style class and casts it to T. The result is null
// when there is no registry or no such manager, so callers have to test it.
template <typename T> std::shared_ptr<T> typedManager(const KPLDoc &doc, const char *className)
{
    return platform::cachedPointerCast<T>(doc.styleManagerForUsedClass(QLatin1String(className)));
}

} // namespace

KPLDoc::KPLDoc() = default;

// Tag 0 stands for "no tag": the counter starts at 1, so a tag drawn from it is not 0.
KPLDoc::~KPLDoc()
{
    // The spell checker forgets the words ignored in this document. A copy
    // made without initialisation has no tag of its own.
    if (m_documentTag != 0)
        VRNTextChecker::closeSpellDocumentWithTag(m_documentTag);
}

// ---- Creation

std::shared_ptr<KPLDoc>
KPLDoc::createForDocumentDomain(const QString &domainIdentifier, quint64 pageCount,
                                const std::shared_ptr<KPLPageFormat> &pageFormat,
                                const QVariantMap &attributes, platform::Error *error)
{
    // The model is handed out only after its initialisation succeeded. On failure the half-built
    // model is dropped here, and its destructor closes the spell checker tag if one was already
    // taken.
    auto model = platform::create<KPLDoc>();
    if (!model->initForDocumentDomain(domainIdentifier, pageCount, pageFormat, attributes, error))
        return nullptr;
    return model;
}

// Creates a document from a settings map in four steps: check and split the settings, create the
// model with its master and layout pages, put the archived print info in place, and add the cover.
// The latter two need a finished model, since initialisation fills in default print info and the
// cover's page count is put to the domain with the model as argument.
std::shared_ptr<KPLDoc> KPLDoc::createForDocumentDomain(const QString &domainIdentifier,
                                                        const QVariantMap &settings,
                                                        platform::Error *error)
{
    QVariantMap attributes;
    quint64 pageCount = 0;
    platform::Size pageSize;
    // Nothing is created when the settings are refused; the error has been passed along for the
    // callee to fill in.
    if (!attributesFromDocumentSettings(settings, &attributes, &pageCount, &pageSize, error))
        return nullptr;
    auto model =
        createForDocumentDomain(domainIdentifier, pageCount,
                                KPLPageFormat::pageFormatWithSize(pageSize), attributes, error);
    if (!model)
        return nullptr;
    // Replaces the default print info that the initialiser has just stored. m_hasPrintInfo is
    // already true by then, so the member is assigned directly. Without this entry in the settings
    // the defaults stay.
    if (const QVariant data = settings.value(KPLDefaultPrintInfoData); data.isValid()) {
        // Checked above: it reads.
        if (auto printInfo = VRNArchivedPrintInfo::printInfoFromData(data.toByteArray(), nullptr))
            model->m_printInfo = *printInfo;
    }
    if (settings.value(KPLDefaultDocHasCover).toBool()) {
        // The cover is a page sequence of its own; its page count is as the
        // domain allows, like that of the layout pages.
        const VRNDocumentDomainPtr domain =
            VRNDocumentDomainServer::sharedDocumentDomainServer().domainWithIdentifier(
                domainIdentifier);
        // A missing page number reads as 0, and it is the domain that turns the request into a
        // usable count. The domain pointer needs no test here, because the initialiser raises for
        // an identifier that has no domain.
        const quint64 requested = settings.value(KPLDefaultCoverPageNumber).toULongLong();
        const quint64 allowed = domain->docDomainConstrainNumberOfPages(requested, *model, nullptr);
        // The domain's answer is checked, not the request: a request of 0 that the domain raises
        // to 4 passes, while an answer of 0 fails. Returning null here discards the whole model,
        // although its other pages are already complete.
        if (allowed < 1 || allowed > KPLDocMaximumPageCount) {
            platform::setError(error,
                               platform::Error::withDescription(
                                   VRNSorvinaCoreErrorDomain, KPLDocInvalidPageCountError,
                                   QStringLiteral("The document domain “%1” allows %2 cover pages.")
                                       .arg(domainIdentifier)
                                       .arg(allowed)));
            return nullptr;
        }
        model->m_initialCoverPageCount = allowed;
        // The cover has a format of its own (a book's cover spans both
        // covers and the spine), no borders and a single column.
        const double coverWidth = settings.value(KPLDefaultCoverPageSizeWidth).toFloat();
        const double coverHeight = settings.value(KPLDefaultCoverPageSizeHeight).toFloat();
        const bool coverDoublePages = settings.value(KPLDefaultCoverDoublePages).toBool();
        // Compared with the layout pages, the cover gets no master spread (the null argument),
        // zero insets, one column and a column distance of 0. The double-page flag comes from the
        // cover's own setting and not from the document attribute.
        model->setCoverPageManager(KPLPageLayoutManager::pageLayoutManagerWithPageCount(
            allowed, KPLPageFormat::pageFormatWithSize(platform::Size(coverWidth, coverHeight)),
            coverDoublePages ? quint64(KPLPageLayoutDoublePages) : 0, nullptr, model,
            KPLPageBorderInsets{0, 0, 0, 0}, 1, 0));
    }
    return model;
}

// Fills an empty model, in an order that matters: attributes come first because the page counts,
// borders and columns are read back from them, the style registry comes before the managers
// registered in it, and the page sequences exist before the domain prepares the document. A false
// result leaves the model partly built, so it should be discarded.
bool KPLDoc::initForDocumentDomain(const QString &domainIdentifier, quint64 pageCount,
                                   const std::shared_ptr<KPLPageFormat> &pageFormat,
                                   const QVariantMap &attributes, platform::Error *error)
{
    // The format is read for the default page size below and kept for createPageSequences(), so it
    // is required even if the attributes bring a page size of their own.
    PLATFORM_PARAMETER_ASSERT(pageFormat != nullptr);
    if (domainIdentifier.isEmpty())
        platform::raise(KPLDocCannotCreateDocumentException,
                        QStringLiteral("No document domain attribute specified!"));
    const VRNDocumentDomainPtr domain =
        VRNDocumentDomainServer::sharedDocumentDomainServer().domainWithIdentifier(
            domainIdentifier);
    if (!domain)
        platform::raise(
            KPLDocCannotCreateDocumentException,
            QStringLiteral("Document domain for specified document domain identifier not found!"));

    // Attributes: the defaults, the given ones over them, the domain last.
    QVariantMap defaults;
    for (const KPLDocAttributes::AttributeRow &row : KPLDocAttributes::table())
        if (row.defaultValue.isValid())
            defaults.insert(row.attribute, row.defaultValue);
    // Inserted after the table's defaults, so the size of the given format replaces any default
    // size there. The caller's attributes are added later and can still override it.
    const platform::Size pageFormatSize = pageFormat->pageFormatSize();
    defaults.insert(KPLDocPreferredPageWidthAttributeName, pageFormatSize.width);
    defaults.insert(KPLDocPreferredPageHeightAttributeName, pageFormatSize.height);
    setAttributesDictionary(defaults);
    addAttributesFromDictionary(attributes);
    // Set after the caller's attributes so that a domain identifier among them cannot disagree
    // with the domain that was looked up above.
    setAttribute(KPLDocDomainIdentifierAttributeName, domainIdentifier);
    m_initialPageFormat = pageFormat;

    m_baseDocument.reset();
    m_attached = false;
    m_ignoredWords.clear();
    // An object that is initialised again gives back its old tag before it takes a new one;
    // otherwise the spell checker would keep the old tag's ignored words with nobody left to close
    // it.
    if (m_documentTag != 0)
        VRNTextChecker::closeSpellDocumentWithTag(m_documentTag);
    m_documentTag = nextDocumentTag.fetch_add(1);

    registerContentTypes();

    // The registry has to be linked before anything is registered, because registerStyleManager()
    // uses styleManagerRegistry() without testing it for null.
    linkObject(platform::create<KPLStyleManagerRegistry>(), KPLDocStyleManagerRegistry);
    if (!setupStyleManagers(error))
        return false;
    const KPLObjectPtr self = selfObject();
    // The class name given here is the lookup key of the matching getter:
    // textReplacementStyleManager() asks for exactly "KPLTextReplacementStyle". The two strings
    // must be changed together.
    registerStyleManager(KPLObject::createForDocument<KPLTextReplacementStyleManager>(self),
                         QStringLiteral("KPLTextReplacementStyle"));
    registerStyleManager(KPLObject::createForDocument<KPLWordBookManager>(self),
                         QStringLiteral("KPLWordBook"));
    registerStyleManager(KPLObject::createForDocument<KPLIndexManager>(self),
                         QStringLiteral("KPLIndex"));
    linkObject(platform::create<KPLList>(), KPLDocLinkCollections);
    linkObject(platform::create<KPLLayerManager>(), KPLDocLinkLayerManager);

    // Print info that was set beforehand through setPrintInfo() is kept; only a model without any
    // takes the shared one with the document defaults applied.
    if (!m_hasPrintInfo) {
        m_printInfo = platform::PrintInfo::sharedPrintInfo();
        applyDefaultsToPrintInfo(m_printInfo);
        m_hasPrintInfo = true;
    }

    // Read once, so that a new document's creation and modification dates are equal to the last
    // digit.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    {
        std::lock_guard guard(m_metadataLock);
        m_metadata = {{KPLMetadataTitleKey, QString(QLatin1String(""))},
                      {KPLMetadataAuthorsKey, fullUserName()},
                      {KPLMetadataCommentKey, QString(QLatin1String(""))},
                      {KPLMetadataCreationDateKey, now},
                      {KPLMetadataModificationDateKey, now},
                      {KPLMetadataCreatorKey, QStringLiteral("Sorvina")}};
    }

    // The page counts of the sequences: the master spread has two pages for
    // double pages; the layout pages are as many as the domain allows.
    const bool doublePages = attribute(KPLDoublePageAttributeName).toBool();
    // Gives 1 page for single pages and 2 for double pages. createPageSequences() reads this
    // member for the master sequence, so it must be set before that call.
    m_initialMasterPageCount = doublePages ? 2 : 1;
    // The model is passed along with its attributes already in place, so the domain can take them
    // into account when it adjusts the count.
    const quint64 allowed = domain->docDomainConstrainNumberOfPages(pageCount, *this, nullptr);
    // Both ends are inclusive: 1 and KPLDocMaximumPageCount are accepted, 0 and one more than the
    // maximum are not. The check comes before any page is created, so an excessive answer costs no
    // page building.
    if (allowed < 1 || allowed > KPLDocMaximumPageCount) {
        platform::setError(error, platform::Error::withDescription(
                                      VRNSorvinaCoreErrorDomain, KPLDocInvalidPageCountError,
                                      QStringLiteral("The document domain “%1” allows %2 pages.")
                                          .arg(domainIdentifier)
                                          .arg(allowed)));
        return false;
    }
    m_initialLayoutPageCount = allowed;
    createPageSequences(allowed);

    platform::Error domainError;
    // The domain runs last and finds the attributes, managers and page sequences complete. If it
    // refuses without giving a reason, a general error is made up, so that the caller and the user
    // get a description in either case.
    if (!domain->prepareDocument(*this, &domainError)) {
        if (domainError.isNull())
            domainError = platform::Error::withDescription(
                VRNSorvinaCoreErrorDomain, KPLDocInvalidDocumentSettingError,
                QStringLiteral("The document domain “%1” could not prepare the document.")
                    .arg(domainIdentifier));
        // Shown to the user at once, through the application.
        if (const auto &present = VRNAppKit::commandEntryHooks().presentError)
            present(domainError);
        else
            platform::log(domainError.localizedDescription());
        // The caller receives the same error that was just presented or logged, so showing it
        // again would repeat the message.
        platform::setError(error, domainError);
        return false;
    }
    return true;
}

// Fills a registry and links it to the model. The built-in types are registered through the class
// name of their handler, while the three layer types are registered by identifier alone.
void KPLDoc::registerContentTypes()
{
    auto registry = KPLContentTypeRegistry::contentTypeRegistry();
    // A handler class that is not loaded leaves its type unknown until a
    // plug-in brings it; that is no failure of the new document.
    for (const KPLBuiltInContentType &builtIn : KPLBuiltInContentTypes())
        registry->registerContentType(KPLContentType::contentTypeWithHandlerClassName(
            builtIn.handlerClassName, builtIn.typeIdentifier));
    for (const QString &layerType :
         {KPLPageLayerContentType, KPLGuideLayerContentType, KPLDocumentLayerContentType})
        registry->registerContentType(KPLContentType::contentTypeWithTypeIdentifier(layerType));
    linkObject(registry, KPLDocLinkContentTypeRegistry);
}

// ---- Document

VRNSorvinaDocument *KPLDoc::sorvinaDocument() const
{
    // The returned pointer does not keep the document alive. It is null when the model is in no
    // document, when that document is gone, or when it is of another class.
    return platform::cachedCast<VRNSorvinaDocument>(m_baseDocument.lock().get());
}

// Moves the model out of its present document and into the given one; null only takes it out. A
// direct change from one document to another runs both halves, so the objects lose their model
// first and then get it back.
void KPLDoc::setBaseDocument(const platform::ObjectPtr &document)
{
    const KPLObjectPtr self = selfObject();
    // The archived objects of this model, not entering objects of another
    // layer or another model.
    const auto collect = [&](bool joining) {
        // The model itself is put in front, so it is told of the move before the objects below it.
        KPLObjectList collected{self};
        QSet<const platform::Object *> seen;
        seen.reserve(1000);
        enumerateObjectsInSubtree([&](const platform::ObjectPtr &value, bool &skip, bool &) {
            auto object = platform::cachedPointerCast<KPLObject>(value);
            // An object can be reached by several links, and links can form cycles. Remembering
            // what was seen keeps an object from being listed twice and from being entered again.
            if (!object || seen.contains(object.get())) {
                skip = true;
                return;
            }
            seen.insert(object.get());
            if (object->classLayer() != KPLObjectModelClassLayer) {
                skip = true;
                return;
            }
            const KPLObjectPtr model = object->documentModel();
            // When leaving, only objects that belong to this model are taken. When joining, those
            // without a model are taken as well, which includes the ones that the leaving half has
            // just released. Objects of another model are skipped in both cases.
            if (model.get() != this && !(joining && !model)) {
                skip = true;
                return;
            }
            collected.append(object);
        });
        return collected;
    };
    // m_attached is asked instead of the document pointer, because that pointer is weak: if the
    // document has already been destroyed it is empty, yet the objects still have to be told that
    // they leave.
    if (m_attached) {
        // The list is made before anything changes. Once setDocumentModel(nullptr) has run, an
        // object no longer passes the model test in collect() and would miss its final notice.
        const KPLObjectList leaving = collect(false);
        m_leavingDocument = true;
        // Each of the three steps covers the whole list before the next begins. An object that
        // looks at another listed one in its "will" call finds the old model there, and in its
        // "did" call the new state, not a mixture.
        for (const KPLObjectPtr &object : leaving)
            object->objectWillMoveToDocumentModel(nullptr);
        for (const KPLObjectPtr &object : leaving)
            object->setDocumentModel(nullptr);
        for (const KPLObjectPtr &object : leaving)
            object->objectDidMoveToDocumentModel(nullptr);
        m_leavingDocument = false;
    }
    // Assigned between the two halves: during the leaving calls sorvinaDocument() still refers to
    // the old document if it exists, and during the joining calls it refers to the new one.
    m_baseDocument = document;
    m_attached = document != nullptr;
    if (document) {
        const KPLObjectList joining = collect(true);
        for (const KPLObjectPtr &object : joining)
            object->objectWillMoveToDocumentModel(self);
        for (const KPLObjectPtr &object : joining)
            object->setDocumentModel(self);
        for (const KPLObjectPtr &object : joining)
            object->objectDidMoveToDocumentModel(self);
    }
}

// Returns the model itself, but only while it belongs to a living document; a detached model gives
// null.
std::shared_ptr<KPLDoc> KPLDoc::document() const
{
    if (!m_baseDocument.lock())
        return nullptr;
    return std::static_pointer_cast<KPLDoc>(const_cast<KPLDoc *>(this)->selfObject());
}

// Falls back to the server's default domain when the attributes hold no identifier. The fallback
// is only returned and is not written into the attributes.
QString KPLDoc::documentDomainIdentifier() const
{
    const QVariant identifier = attribute(KPLDocDomainIdentifierAttributeName);
    if (identifier.isValid())
        return identifier.toString();
    return VRNDocumentDomainServer::sharedDocumentDomainServer().defaultDomainIdentifier();
}

void KPLDoc::setDocumentDomainIdentifier(const QString &identifier)
{
    // Tested before anything is changed, so after the exception the document still has its former
    // domain.
    if (!VRNDocumentDomainServer::sharedDocumentDomainServer().domainWithIdentifier(identifier))
        platform::raise(KPLDocUnknownDomainException,
                        QStringLiteral("Cannot set document domain identifier as domain has not "
                                       "been registered."));
    // Works on a copy of the attributes and sets it as a whole, because setDocumentAttributes()
    // sends the notifications that a bare setAttribute() here would leave out.
    QVariantMap attributes = this->attributes();
    attributes.insert(KPLDocDomainIdentifierAttributeName, identifier);
    setDocumentAttributes(attributes);
}

// Replaces the complete dictionary. To change one entry, start from attributes() as
// setDocumentDomainIdentifier() does, or the other entries are lost.
void KPLDoc::setDocumentAttributes(const QVariantMap &attributes)
{
    willChangeValueForKey(QStringLiteral("attributes"));
    setAttributesDictionary(attributes);
    didChangeValueForKey(QStringLiteral("attributes"));
}

KPLDoc::BorderInsets KPLDoc::borderInsets() const
{
    // The order is top, left, bottom, right. createPageSequences() takes the values by member
    // name, but this initialiser goes by position. A border that is not set counts as 0.
    return {attribute(KPLDocTopBorderAttributeName).toDouble(),
            attribute(KPLDocLeftBorderAttributeName).toDouble(),
            attribute(KPLDocBottomBorderAttributeName).toDouble(),
            attribute(KPLDocRightBorderAttributeName).toDouble()};
}

void KPLDoc::setPrintInfo(const platform::PrintInfo &printInfo)
{
    willChangeValueForKey(QStringLiteral("printInfo"));
    m_printInfo = printInfo;
    // Marks the print info as chosen, so that a later initialisation does not replace it with the
    // shared defaults.
    m_hasPrintInfo = true;
    didChangeValueForKey(QStringLiteral("printInfo"));
}

// ---- Search metadata

QVariantMap KPLDoc::documentMetadataAttributes() const
{
    // The map is copied while the lock is held, so the caller can go through its copy while
    // another thread changes the metadata.
    std::lock_guard guard(m_metadataLock);
    return m_metadata;
}

void KPLDoc::setDocumentMetadataAttributes(const QVariantMap &attributes)
{
    // The change calls stay outside the locked block here and in setMetadataValue(). Observers may
    // read the metadata in response, and that takes the same lock; calling them with it held could
    // block the thread on itself.
    willChangeValueForKey(QStringLiteral("documentMetadataAttributes"));
    {
        std::lock_guard guard(m_metadataLock);
        m_metadata = attributes;
    }
    didChangeValueForKey(QStringLiteral("documentMetadataAttributes"));
}

QVariant KPLDoc::metadataValue(const QString &key) const
{
    std::lock_guard guard(m_metadataLock);
    return m_metadata.value(key);
}

void KPLDoc::setMetadataValue(const QString &key, const QVariant &value)
{
    willChangeValueForKey(QStringLiteral("documentMetadataAttributes"));
    {
        std::lock_guard guard(m_metadataLock);
        // An invalid QVariant removes the key, so a missing value and a stored empty one remain
        // different things in the map.
        if (value.isValid())
            m_metadata.insert(key, value);
        else
            m_metadata.remove(key);
    }
    didChangeValueForKey(QStringLiteral("documentMetadataAttributes"));
}

QString KPLDoc::metadataTitle() const
{
    return metadataValue(KPLMetadataTitleKey).toString();
}

void KPLDoc::setMetadataTitle(const QString &title)
{
    // A null string removes the title, while an empty but non-null one is stored as an empty
    // title. The test is needed because a QVariant made from a null QString still counts as valid.
    // The author and comment setters follow the same rule.
    setMetadataValue(KPLMetadataTitleKey, title.isNull() ? QVariant() : QVariant(title));
}

QString KPLDoc::metadataAuthor() const
{
    return metadataValue(KPLMetadataAuthorsKey).toString();
}

void KPLDoc::setMetadataAuthor(const QString &author)
{
    setMetadataValue(KPLMetadataAuthorsKey, author.isNull() ? QVariant() : QVariant(author));
}

QString KPLDoc::metadataComment() const
{
    return metadataValue(KPLMetadataCommentKey).toString();
}

void KPLDoc::setMetadataComment(const QString &comment)
{
    setMetadataValue(KPLMetadataCommentKey, comment.isNull() ? QVariant() : QVariant(comment));
}

QDateTime KPLDoc::metadataCreationDate() const
{
    // A missing or unreadable date gives an invalid QDateTime, so callers should check isValid().
    // The modification date behaves alike.
    return metadataValue(KPLMetadataCreationDateKey).toDateTime();
}

QDateTime KPLDoc::metadataModificationDate() const
{
    return metadataValue(KPLMetadataModificationDateKey).toDateTime();
}

// ---- Named links

KPLObjectPtr KPLDoc::layoutPageManager() const
{
    return platform::cachedPointerCast<KPLObject>(linkedObjectForKey(KPLDocLinkLayoutPageManager));
}

// Linking alone is not enough: adoptPageSequence() makes this model the sequence's delegate and
// model root. The master and cover setters do the same.
void KPLDoc::setLayoutPageManager(const KPLObjectPtr &manager)
{
    linkObject(manager, KPLDocLinkLayoutPageManager);
    adoptPageSequence(manager);
}

std::shared_ptr<KPLDocumentLayerManager> KPLDoc::documentLayerManager() const
{
    // Made at first use and then kept for the life of the model. The model must already be owned
    // by a shared_ptr, since shared_from_this() throws std::bad_weak_ptr otherwise, so this cannot
    // be called from the constructor.
    if (!m_documentLayerManager)
        m_documentLayerManager = KPLDocumentLayerManager::documentLayerManagerForDocument(
            std::const_pointer_cast<KPLDoc>(std::static_pointer_cast<const KPLDoc>(
                std::static_pointer_cast<const platform::Object>(shared_from_this()))));
    return m_documentLayerManager;
}

void KPLDoc::adoptPageSequence(const KPLObjectPtr &manager)
{
    // Null or an object of another class is passed over silently, which lets setCoverPageManager()
    // call this after removing a cover.
    if (auto sequence = platform::cachedPointerCast<KPLPageLayoutManager>(manager)) {
        sequence->setDelegate(selfObject());
        sequence->setModelRoot(selfObject());
    }
}

// Builds the master sequence first, because the layout pages are created with its first spread as
// their master. Both share one format and one set of borders and columns, taken from the
// attributes as they are at this moment.
void KPLDoc::createPageSequences(quint64 layoutPageCount)
{
    const std::shared_ptr<KPLPageFormat> format = m_initialPageFormat;
    const BorderInsets b = borderInsets();
    const KPLPageBorderInsets insets{b.top, b.left, b.bottom, b.right};
    const quint64 columns = attribute(KPLDocColumnsAttributeName).toULongLong();
    const double columnDistance = attribute(KPLDocColumnsDistanceAttributeName).toDouble();
    const bool doublePages = attribute(KPLDoublePageAttributeName).toBool();
    const KPLObjectPtr self = selfObject();

    // The master pages carry the no-page-flow flag, unlike the layout pages. With double pages the
    // count is 2 and the double-page flag is added, so the two settings agree.
    auto master = KPLPageLayoutManager::pageLayoutManagerWithPageCount(
        m_initialMasterPageCount, format,
        KPLPageLayoutNoPageFlow | (doublePages ? quint64(KPLPageLayoutDoublePages) : 0), nullptr,
        self, insets, columns, columnDistance);
    setMasterPageManager(master);
    // An empty master sequence leaves firstMaster null: the naming is skipped and the layout pages
    // are created with a null master.
    const KPLPageContainerPtr firstMaster =
        master->count() > 0 ? master->pageContainerRepresentationAtIndex(0)->pageContainer()
                            : nullptr;
    if (firstMaster)
        firstMaster->setName(VRNSorvinaCore::localizedString(
            QStringLiteral("KPLDocDefaultMasterPageName"), QStringLiteral("KPLDoc")));

    quint64 flags = doublePages ? quint64(KPLPageLayoutDoublePages) : 0;
    // Applied to the layout sequence alone and independently of double pages; the master sequence
    // does not get this flag.
    if (attribute(KPLRightFirstPageAttributeName).toBool())
        flags |= KPLPageLayoutRightFirstPage;
    auto layout = KPLPageLayoutManager::pageLayoutManagerWithPageCount(
        layoutPageCount, format, flags, firstMaster, self, insets, columns, columnDistance);
    setLayoutPageManager(layout);
    // The page numbers start with the current numbering style. Without a numbering style manager
    // the sequence keeps whatever style it was created with.
    if (const auto numbering = numberingStyleManager())
        layout->setPageIndexNumberingStyle(
            platform::cachedPointerCast<KPLNumberingStyle>(numbering->currentStyle()));
}

// Draws from the same atomic counter as the initialiser, so tags handed out here and there do not
// coincide, even across threads.
qint64 KPLDoc::takeDocumentTag()
{
    return nextDocumentTag.fetch_add(1);
}

KPLObjectPtr KPLDoc::masterPageManager() const
{
    return platform::cachedPointerCast<KPLObject>(linkedObjectForKey(KPLDocLinkMasterPageManager));
}

void KPLDoc::setMasterPageManager(const KPLObjectPtr &manager)
{
    linkObject(manager, KPLDocLinkMasterPageManager);
    adoptPageSequence(manager);
}

KPLObjectPtr KPLDoc::coverPageManager() const
{
    return platform::cachedPointerCast<KPLObject>(linkedObjectForKey(KPLDocLinkCoverPageManager));
}

void KPLDoc::setCoverPageManager(const KPLObjectPtr &manager)
{
    // Taking away a cover that does not exist changes nothing, so observers of hasCover are not
    // bothered.
    if (!manager && !coverPageManager())
        return;
    // Has to come before the link changes, so that observers who ask for the old value still get
    // it. The matching call comes after the sequence has been adopted, when the new cover is ready
    // to use.
    willChangeValueForKey(QStringLiteral("hasCover"));
    if (manager)
        overlinkObjectForKey(KPLDocLinkCoverPageManager, manager);
    else
        unlinkObjectForKey(KPLDocLinkCoverPageManager);
    adoptPageSequence(manager);
    didChangeValueForKey(QStringLiteral("hasCover"));
}

std::shared_ptr<KPLLayerManager> KPLDoc::layerManager() const
{
    return platform::cachedPointerCast<KPLLayerManager>(linkedObjectForKey(KPLDocLinkLayerManager));
}

void KPLDoc::setLayerManager(const std::shared_ptr<KPLLayerManager> &manager)
{
    overlinkObjectForKey(KPLDocLinkLayerManager, manager);
}

std::shared_ptr<KPLContentTypeRegistry> KPLDoc::contentTypeRegistry() const
{
    return platform::cachedPointerCast<KPLContentTypeRegistry>(
        linkedObjectForKey(KPLDocLinkContentTypeRegistry));
}

void KPLDoc::setContentTypeRegistry(const std::shared_ptr<KPLContentTypeRegistry> &registry)
{
    overlinkObjectForKey(KPLDocLinkContentTypeRegistry, registry);
}

KPLContentTypePtr KPLDoc::contentTypeForKey(const QString &typeIdentifier) const
{
    const auto registry = contentTypeRegistry();
    // Without a linked registry a type is simply unknown, and the caller gets null as it would for
    // an absent registry in styleManagerForUsedClass().
    return registry ? registry->contentTypeForTypeIdentifier(typeIdentifier) : nullptr;
}

QList<KPLContentTypePtr> KPLDoc::registeredContentTypes() const
{
    const auto registry = contentTypeRegistry();
    return registry ? registry->registeredContentTypes() : QList<KPLContentTypePtr>();
}

std::shared_ptr<KPLStyleManagerRegistry> KPLDoc::styleManagerRegistry() const
{
    return platform::cachedPointerCast<KPLStyleManagerRegistry>(
        linkedObjectForKey(KPLDocStyleManagerRegistry));
}

void KPLDoc::setStyleManagerRegistry(const std::shared_ptr<KPLStyleManagerRegistry> &registry)
{
    // Refuses null before any notification is sent. registerStyleManager() and its counterpart use
    // the registry without a test, so a model must not lose it once it has one.
    if (!registry)
        platform::raise(KPLOBJInvalArgException, KPLOBJInvalArgException_F);
    willChangeValueForKey(QStringLiteral("styleManagerRegistry"));
    overlinkObjectForKey(KPLDocStyleManagerRegistry, registry);
    didChangeValueForKey(QStringLiteral("styleManagerRegistry"));
}

KPLObjectPtr KPLDoc::collections() const
{
    return platform::cachedPointerCast<KPLObject>(linkedObjectForKey(KPLDocLinkCollections));
}

// ---- Style managers

void KPLDoc::registerStyleManager(const std::shared_ptr<KPLGenericStyleManager> &manager,
                                  const QString &className)
{
    // Requires a linked registry, unlike the lookup in styleManagerForUsedClass(), which answers
    // null without one.
    styleManagerRegistry()->registerStyleManager(manager, className);
}

void KPLDoc::unregisterStyleManagerForUsedClass(const QString &className)
{
    styleManagerRegistry()->unregisterStyleManagerForUsedClass(className);
}

std::shared_ptr<KPLGenericStyleManager>
KPLDoc::styleManagerForUsedClass(const QString &className) const
{
    const auto registry = styleManagerRegistry();
    return registry ? registry->styleManagerForUsedClass(className) : nullptr;
}

std::shared_ptr<KPLColorManager> KPLDoc::colorManager() const
{
    // The key is the class of the styles, not of the manager. The getters that follow work in the
    // same way.
    return typedManager<KPLColorManager>(*this, "KPLColor");
}

std::shared_ptr<KPLTextStyleManager> KPLDoc::textStyleManager() const
{
    return typedManager<KPLTextStyleManager>(*this, "KPLTextStyle");
}

std::shared_ptr<KPLTextParagraphStyleManager> KPLDoc::textParagraphStyleManager() const
{
    return typedManager<KPLTextParagraphStyleManager>(*this, "KPLTextParagraphStyle");
}

std::shared_ptr<KPLShadowStyleManager> KPLDoc::shadowStyleManager() const
{
    return typedManager<KPLShadowStyleManager>(*this, "KPLShadow");
}

std::shared_ptr<KPLFillStyleManager> KPLDoc::fillStyleManager() const
{
    return typedManager<KPLFillStyleManager>(*this, "KPLFillStyle");
}

std::shared_ptr<KPLLineStyleManager> KPLDoc::lineStyleManager() const
{
    return typedManager<KPLLineStyleManager>(*this, "KPLLineStyle");
}

std::shared_ptr<KPLFrameStyleManager> KPLDoc::frameStyleManager() const
{
    return typedManager<KPLFrameStyleManager>(*this, "KPLFrameStyle");
}

std::shared_ptr<KPLTextReplacementStyleManager> KPLDoc::textReplacementStyleManager() const
{
    return typedManager<KPLTextReplacementStyleManager>(*this, "KPLTextReplacementStyle");
}

std::shared_ptr<KPLWordBookManager> KPLDoc::wordBookManager() const
{
    return typedManager<KPLWordBookManager>(*this, "KPLWordBook");
}

std::shared_ptr<KPLNumberingStyleManager> KPLDoc::numberingStyleManager() const
{
    return typedManager<KPLNumberingStyleManager>(*this, "KPLNumberingStyle");
}

// ---- Page sequences

void KPLDoc::announceToReceivers(const std::function<void(KPLDocChangeReceiver &)> &send)
{
    // The propagation reaches receivers of a general kind; those that do not implement
    // KPLDocChangeReceiver are passed over. The function is called before this method's capture
    // goes out of scope, so it must not be kept for later.
    propagate([&](KPLObjectChangePropagation &receiver) {
        if (auto *docReceiver = platform::cachedCast<KPLDocChangeReceiver>(&receiver))
            send(*docReceiver);
    });
}

void KPLDoc::pageLayoutManagerWillStartPageTransaction(KPLObject *manager)
{
    announceToReceivers([&](KPLDocChangeReceiver &receiver) {
        receiver.documentModelWillStartPageTransaction(this, manager);
    });
}

void KPLDoc::pageLayoutManagerDidChange(KPLObject *manager)
{
    // The edit flags are kept per class, so the class is looked up by name to ask for those of the
    // page layout manager. If the manager or the class is missing the flags count as 0 and nothing
    // is announced.
    const platform::Class *managerClass =
        platform::Class::named(QStringLiteral("KPLPageLayoutManager"));
    const quint64 flags = manager && managerClass ? manager->editFlagsForClass(*managerClass) : 0;
    // A page transaction and changed page formats each ask once.
    for (const quint64 flag : {quint64(1), quint64(2)}) {
        // With flags 1 or 2 the receivers are asked once, with 3 twice, and with 4 not at all, as
        // other bits are ignored.
        if (flags & flag)
            announceToReceivers([&](KPLDocChangeReceiver &receiver) {
                receiver.documentModelNeedsReimposing(this, manager);
            });
    }
}

QString KPLDoc::defaultModelChangeNotificationName() const
{
    return QStringLiteral("KPLDocDidChangeNotification");
}

QSet<QString> KPLDoc::observableKeyPaths() const
{
    // Extends the inherited set, so that changes of the print info are observed along with what
    // the base class already lists.
    QSet<QString> paths = Super::observableKeyPaths();
    paths.insert(QStringLiteral("printInfo"));
    return paths;
}

QString KPLDoc::presentablePropertyNameForKey(const QString &key) const
{
    const QString name = VRNSorvinaCore::localizedString(key, QStringLiteral("KPLDoc"));
    // A result equal to the key is taken to mean that there is no translation, and the base class
    // is asked next. A null answer from there becomes an empty string, so the result is not null.
    if (!name.isEmpty() && name != key)
        return name;
    const QString inherited = Super::presentablePropertyNameForKey(key);
    return inherited.isNull() ? QString(QLatin1String("")) : inherited;
}

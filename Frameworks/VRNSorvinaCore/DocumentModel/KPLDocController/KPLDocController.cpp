/*
 * Presents a KPLDoc to the views as observable properties and turns changes into commands. Reads
 * pass through to the model; writes from the setters run through processSetProperty, which builds
 * a set-property command aimed at the document holding the model. In the other direction, the
 * controller observes the model's print settings and asks its weakly held delegate to redraw or to
 * lay out the sheets again. View models of the style managers are built by a shared factory in a
 * later main-thread turn and cached by kind. Observation must be ended before the controlled
 * document is exchanged and begun again afterwards.
 */
#include "KPLDocController.h"

#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLContentType/KPLContentTypeRegistry.h"
#include "DocumentModel/KPLNumberingStyle/KPLNumberingStyle.h"
#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyle.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyle.h"
#include "DocumentModelCommands/Generic/VRNSetPropertyCmd.h"

#include "Categories/ObjectExtensions.h"
#include "Commands/ApplicationCommands.h"
#include "Commands/VRNCommandProcessor/VRNCommandManager.h"

#include "Runtime/CachedCast.h"
#include "Runtime/Log.h"

namespace {

// Tags the controller's observation of the model's print settings.
char modelPrintInfoObservationContext;

const QString DocumentKey = QStringLiteral("document");
const QString AttributesKey = QStringLiteral("attributes");

KPLDocController::ViewModelFactory &viewModelFactory()
{
    // Made on first use, so a factory can be set while other globals are still being initialised.
    // It is shared by the controllers, and while it is empty rebuilt view models are null.
    static KPLDocController::ViewModelFactory factory;
    return factory;
}

struct ViewModelProperty
{
    KPLDocStyleManagerViewModelKind kind;
    const char *property;
};

// Used twice: to register the properties and to find the name announced when a view model is
// rebuilt. A new kind needs an entry here and a case in managerOfKind.
const ViewModelProperty viewModelProperties[] = {
    {KPLDocStyleManagerViewModelKind::Colors, "colorManagerViewModel"},
    {KPLDocStyleManagerViewModelKind::TextStyles, "textStyleManagerViewModel"},
    {KPLDocStyleManagerViewModelKind::TextParagraphStyles, "textParagraphStyleManagerViewModel"},
    {KPLDocStyleManagerViewModelKind::NumberingStyles, "numberingStyleManagerViewModel"},
};

std::shared_ptr<KPLGenericStyleManager> managerOfKind(const KPLDoc &document,
                                                      KPLDocStyleManagerViewModelKind kind)
{
    switch (kind) {
    case KPLDocStyleManagerViewModelKind::Colors:
        return document.colorManager();
    case KPLDocStyleManagerViewModelKind::TextStyles:
        return document.textStyleManager();
    case KPLDocStyleManagerViewModelKind::TextParagraphStyles:
        return document.textParagraphStyleManager();
    case KPLDocStyleManagerViewModelKind::NumberingStyles:
        return document.numberingStyleManager();
    }
    return nullptr;
}

// A print-settings key whose change needs a redraw only.
bool redrawsOnly(const QString &key)
{
    return key == VRNPrintMarksLineWidthAttributeName ||
           key == VRNPrintCoverMarksLineWidthAttributeName;
}

} // namespace

namespace {

void setUpKPLDocControllerClass(platform::Class &c)
{
    c.addProperty(DocumentKey, &KPLDocController::document, &KPLDocController::setDocument);
    // Ties a property to a key path through the document: hasCover depends on document.hasCover.
    // Observers therefore hear of a change in the model as well as of an exchange of the document.
    const auto depends = [&c](const QString &key, const QString &modelKey) {
        c.addKeyPathsAffecting(key, {DocumentKey + QLatin1Char('.') + modelKey});
    };
    c.addProperty(QStringLiteral("printInfo"), &KPLDocController::printInfo,
                  &KPLDocController::setPrintInfo);
    depends(QStringLiteral("printInfo"), QStringLiteral("printInfo"));
    c.addProperty(QStringLiteral("documentAttributes"), &KPLDocController::documentAttributes,
                  &KPLDocController::setDocumentAttributes);
    depends(QStringLiteral("documentAttributes"), AttributesKey);
    c.addProperty(QStringLiteral("documentDomainIdentifier"),
                  &KPLDocController::documentDomainIdentifier);
    depends(QStringLiteral("documentDomainIdentifier"), QStringLiteral("documentDomainIdentifier"));
    c.addProperty(QStringLiteral("hasCover"), &KPLDocController::hasCover);
    depends(QStringLiteral("hasCover"), QStringLiteral("hasCover"));
    c.addProperty(QStringLiteral("documentTag"), &KPLDocController::documentTag);
    depends(QStringLiteral("documentTag"), QStringLiteral("documentTag"));
    for (const char *key : {"metadataTitle", "metadataAuthor", "metadataComment"})
        depends(QLatin1String(key), QLatin1String(key));
    c.addProperty(QStringLiteral("metadataTitle"), &KPLDocController::metadataTitle,
                  &KPLDocController::setMetadataTitle);
    c.addProperty(QStringLiteral("metadataAuthor"), &KPLDocController::metadataAuthor,
                  &KPLDocController::setMetadataAuthor);
    c.addProperty(QStringLiteral("metadataComment"), &KPLDocController::metadataComment,
                  &KPLDocController::setMetadataComment);
    c.addProperty(QStringLiteral("metadataCreationDate"), &KPLDocController::metadataCreationDate);
    c.addProperty(QStringLiteral("metadataModificationDate"),
                  &KPLDocController::metadataModificationDate);
    depends(QStringLiteral("metadataCreationDate"), QStringLiteral("metadataCreationDate"));
    depends(QStringLiteral("metadataModificationDate"), QStringLiteral("metadataModificationDate"));
    // The settings in the attributes, read and written by attribute name.
    struct Setting
    {
        const char *property;
        const QString *attribute;
        int kind; // 0 bool, 1 unsigned, 2 double (single precision), 3 read-only
    };
    // Entries of kind 3 get no setter, so the page layout settings, such as columns and borders,
    // can be read but not changed through these properties.
    const Setting settings[] = {
        {"hasDoublePages", &KPLDoublePageAttributeName, 3},
        {"hasRightFirstPage", &KPLRightFirstPageAttributeName, 3},
        {"numberOfDocumentColumns", &KPLDocColumnsAttributeName, 3},
        {"documentColumnSpacing", &KPLDocColumnsDistanceAttributeName, 3},
        {"documentTopBorder", &KPLDocTopBorderAttributeName, 3},
        {"documentLeftBorder", &KPLDocLeftBorderAttributeName, 3},
        {"documentRightBorder", &KPLDocRightBorderAttributeName, 3},
        {"documentBottomBorder", &KPLDocBottomBorderAttributeName, 3},
        {"displayOverprint", &KPLDisplayOverprintAttributeName, 0},
        {"displayDocumentGrid", &KPLDisplayGridAttributeName, 0},
        {"documentGridGUIColorType", &KPLGridGUIColorTypeAttributeName, 1},
        {"displayDocumentGridInFront", &KPLDisplayGridInFrontAttributeName, 0},
        {"documentGridRectWidth", &KPLGridRectWidthAttributeName, 2},
        {"documentGridRectHeight", &KPLGridRectHeightAttributeName, 2},
        {"documentGridHorSubRects", &KPLGridHorSubRectsAttributeName, 1},
        {"documentGridVerSubRects", &KPLGridVerSubRectsAttributeName, 1},
        {"snapToDocumentGrid", &KPLSnapToGridAttributeName, 0},
        {"displayHelplines", &KPLDisplayHelplinesAttributeName, 0},
        {"displayHelplinesInFront", &KPLDisplayHelplinesInFrontAttributeName, 0},
        {"snapToHelplines", &KPLSnapToHelplinesAttributeName, 0},
        {"helplineGUIColorType", &KPLHelplineGUIColorTypeAttributeName, 1},
        {"protectHelplines", &KPLProtectHelplinesAttributeName, 0},
        {"pageHelplinesGUIColorType", &KPLPageHelplinesGUIColorTypeAttributeName, 1},
        {"columnHelplinesGUIColorType", &KPLColumnHelplinesGUIColorTypeAttributeName, 1},
        {"displayFrameHelplines", &KPLDisplayFrameHelplinesAttributeName, 0},
        {"displaySmartGuides", &KPLShowSmartGuidesAttributeName, 0},
        {"smartGuidesGUIColorType", &KPLSmartGuidesGUIColorTypeAttributeName, 1},
        {"smartGuidesOptions", &KPLSmartGuidesOptionsAttributeName, 1},
    };
    for (const Setting &setting : settings) {
        // Read when the property is used: the names are globals of another
        // file, which may not be made yet while classes register at load.
        const QString *attribute = setting.attribute;
        // Copied out of the local table, because the accessors outlive this function and must not
        // refer to its entries.
        const int kind = setting.kind;
        platform::PropertyAccessor accessor;
        accessor.get = [attribute, kind](const platform::Object &object) -> QVariant {
            const auto &controller = static_cast<const KPLDocController &>(object);
            const auto document = controller.document();
            // Without a document the property reads as an invalid value, not as false or 0, so a
            // caller can tell the two apart.
            if (!document)
                return {};
            const QVariant value = document->attribute(*attribute);
            // Rounds the reading to single precision whatever the attribute holds: a stored 0.1
            // reads as about 0.100000001.
            if (kind == 2)
                return double(float(value.toDouble()));
            return value;
        };
        // The setters convert to the kind's type first and then go through a command, so a change
        // made by property name takes the same route as one made in code.
        if (kind != 3)
            accessor.set = [attribute, kind](platform::Object &object, const QVariant &value) {
                auto &controller = static_cast<KPLDocController &>(object);
                if (kind == 0)
                    controller.setBoolSetting(*attribute, value.toBool());
                else if (kind == 1)
                    controller.setUnsignedSetting(*attribute, value.toULongLong());
                else
                    controller.setDoubleSetting(*attribute, value.toDouble());
            };
        c.addProperty(QLatin1String(setting.property), std::move(accessor));
        // An observation does not pass into the dictionary: it hears the
        // attributes as a whole.
        depends(QLatin1String(setting.property), AttributesKey);
    }
    // These have no setter and no dependency on a document key. styleManagerViewModel announces
    // their changes itself once a rebuilt view model is in place.
    for (const ViewModelProperty &property : viewModelProperties) {
        const KPLDocStyleManagerViewModelKind kind = property.kind;
        platform::PropertyAccessor accessor;
        accessor.get = [kind](const platform::Object &object) {
            // The getter receives a const object, yet reading may schedule a rebuild and mark it
            // as pending, which changes the controller.
            auto &controller =
                const_cast<KPLDocController &>(static_cast<const KPLDocController &>(object));
            return platform::toVariant(controller.styleManagerViewModel(kind));
        };
        c.addProperty(QLatin1String(property.property), std::move(accessor));
    }
}

} // namespace

PLATFORM_DEFINE_CLASS(KPLDocController, setUpKPLDocControllerClass)

KPLDocController::~KPLDocController()
{
    // Let go first, so that nothing set off while the observation ends can reach the delegate.
    m_delegate.reset();
    // The model is registered with a plain pointer to this controller, so the observation has to
    // end before the controller is gone.
    endModelObservation();
}

void KPLDocController::initWithControlledObject(const KPLObjectPtr &object)
{
    KPLController::initWithControlledObject(object);
    // View models and pending marks belong to the former object, so the first read afterwards
    // starts from an empty cache.
    m_viewModels.clear();
    m_scheduledViewModelUpdates = 0;
    m_delegate.reset();
    // Comes last because it reads the document through the controlled object set above.
    beginModelObservation();
}

std::shared_ptr<KPLDoc> KPLDocController::document() const
{
    // Null when nothing is controlled or when the controlled object is not a KPLDoc, so callers
    // have to check the result.
    return platform::cachedPointerCast<KPLDoc>(controlledObject());
}

void KPLDocController::setDocument(const std::shared_ptr<KPLDoc> &document)
{
    // Setting the same document again causes no notification and leaves the observation as it is.
    if (document == this->document())
        return;
    willChangeValueForKey(DocumentKey);
    // The old document is released from observation before the exchange, and the new one is
    // observed after it, since beginModelObservation looks up the current document. The two
    // notifications enclose the exchange so that dependent properties are announced too. Cached
    // view models stay; styleManagerViewModel finds on the next read that their manager is a
    // different one.
    endModelObservation();
    setControlledObject(document);
    beginModelObservation();
    didChangeValueForKey(DocumentKey);
}

void KPLDocController::beginModelObservation()
{
    const auto document = this->document();
    if (!document)
        return;
    // The print settings are one value: a change of any of them is a change
    // of "printInfo", told apart by comparing the old and new settings.
    document->addObserver(this, QStringLiteral("printInfo"),
                          platform::KeyValueObservingOptionNew |
                              platform::KeyValueObservingOptionOld,
                          &modelPrintInfoObservationContext);
    // Remembered separately from the controlled object, so that the observation is later removed
    // from the very document it was added to. It does not keep the document alive.
    m_observedDocument = document.get();
}

void KPLDocController::endModelObservation()
{
    // Makes a second call harmless, for instance in the destructor of a controller that had no
    // document.
    if (!m_observedDocument)
        return;
    m_observedDocument->removeObserver(this, QStringLiteral("printInfo"),
                                       &modelPrintInfoObservationContext);
    m_observedDocument = nullptr;
}

QSet<QString> KPLDocController::printInfoKeyPaths()
{
    // Holds the settings as a whole and one path for each named setting, such as
    // printInfo.printMarksOffset: 17 paths altogether. A setting added to the print info
    // extensions needs its name in the list to be included.
    QSet<QString> paths{QStringLiteral("printInfo")};
    for (const char *key :
         {"printMarksVisible", "printMarksMask", "printMarksLineWidth", "printMarksOffset",
          "printMarksLength", "printBleedTopOffset", "printBleedBottomOffset",
          "printBleedLeftOffset", "printBleedRightOffset", "printCoverMarksLineWidth",
          "printCoverMarksOffset", "printCoverMarksLength", "printCoverBleedTopOffset",
          "printCoverBleedBottomOffset", "printCoverBleedLeftOffset", "printCoverBleedRightOffset"})
        paths.insert(QStringLiteral("printInfo.") + QLatin1String(key));
    return paths;
}

void KPLDocController::observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                              const platform::KeyValueChange &change, void *context)
{
    // The context's address tells this observation from those of the base class, which may use the
    // same key path and must still be passed on.
    if (context != &modelPrintInfoObservationContext) {
        KPLController::observeValueForKeyPath(keyPath, object, change, context);
        return;
    }
    // A notification sent before the change has no new settings to compare, so only the one after
    // it is handled.
    const auto delegate = m_delegate.lock();
    if (!delegate || change.isPrior)
        return;
    const QVariantMap before = change.oldValue.value<platform::PrintInfo>().dictionary();
    const QVariantMap after = change.newValue.value<platform::PrintInfo>().dictionary();
    QSet<QString> changed;
    // This pass finds added and altered keys, as a key missing before yields an invalid value that
    // differs from the new one. Removed keys do not occur in the new settings and need the second
    // pass.
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (before.value(it.key()) != it.value())
            changed.insert(it.key());
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (!after.contains(it.key()))
            changed.insert(it.key());
    // Only a mark line width: a redraw. Anything else, or the settings
    // replaced as they were: the sheets are laid out again.
    const bool redraw =
        !changed.isEmpty() && std::all_of(changed.cbegin(), changed.cend(), redrawsOnly);
    // Changing only the line width from 0.25 to 0.5 asks for a redraw; changing the mark offset
    // along with it asks for a new layout. The emptiness check is needed because all_of is true
    // for an empty set.
    if (redraw)
        delegate->documentViewModelNeedsDisplay(this);
    else
        delegate->documentViewModelNeedsReimposing(this);
}

// ---- Changes

bool KPLDocController::processSetProperty(const QVariant &value, const QString &key, bool keyPath,
                                          platform::Error *error)
{
    const auto document = this->document();
    // Having no document counts as success. The setters rely on this: after a false return they
    // describe the document in the log without checking it for null.
    if (!document)
        return true;
    // An equal value makes no command, so it leaves no undo step behind. Values set by key path
    // skip this comparison and go on to a command.
    if (!keyPath && VRNSameValue(document->valueForKey(key), value))
        return true;
    const auto command = VRNAppKit::createCommand<VRNSetPropertyCmd>();
    if (keyPath)
        command->prepareWithValueForKeyPath(value, key, document, error);
    else
        command->prepareWithValue(value, key, document, error);
    // The command goes to the document that holds this model, whichever
    // document is current.
    if (const platform::ObjectPtr owner = document->baseDocument();
        owner && platform::cachedCast<VRNCommandManager>(owner.get()))
        command->setTarget(owner);
    // Checked after the target has been chosen, because without a command manager there is nothing
    // to carry out the command. If the base document is not one, the command keeps the target it
    // already had, and that is tested here.
    if (!platform::cachedCast<VRNCommandManager>(command->target().get())) {
        platform::setError(error, command->stepFailedError(QStringLiteral("do")));
        return false;
    }
    return VRNAppKit::processCommand(command, error);
}

void KPLDocController::setDocumentValue(const QVariant &value, const QString &key)
{
    // The setters return nothing, so a failure ends in the log. Code that must know the outcome
    // has to call processSetProperty.
    platform::Error error;
    if (!processSetProperty(value, key, false, &error))
        platform::log(QStringLiteral("Could not set property %1 of %2. Error:%3")
                          .arg(key, document()->description(), error.localizedDescription()));
}

void KPLDocController::setDocumentValueForKeyPath(const QVariant &value, const QString &keyPath)
{
    platform::Error error;
    if (!processSetProperty(value, keyPath, true, &error))
        platform::log(QStringLiteral("Could not set property %1 of %2. Error:%3")
                          .arg(keyPath, document()->description(), error.localizedDescription()));
}

void KPLDocController::setBoolSetting(const QString &attribute, bool value)
{
    // The path names one entry, attributes followed by a dot and the attribute's name, so the
    // command concerns that setting and not the whole dictionary as in setDocumentAttributes.
    setDocumentValueForKeyPath(value, AttributesKey + QLatin1Char('.') + attribute);
}

void KPLDocController::setUnsignedSetting(const QString &attribute, quint64 value)
{
    setDocumentValueForKeyPath(value, AttributesKey + QLatin1Char('.') + attribute);
}

void KPLDocController::setDoubleSetting(const QString &attribute, double value)
{
    // Passed on at full precision; the rounding to single precision happens in the registered
    // getter when the property is read.
    setDocumentValueForKeyPath(value, AttributesKey + QLatin1Char('.') + attribute);
}

QVariant KPLDocController::attributeValue(const QString &attribute) const
{
    return fromDocument([&attribute](KPLDoc &document) { return document.attribute(attribute); });
}

// ---- Pass-through properties

platform::PrintInfo KPLDocController::printInfo() const
{
    return fromDocument([](KPLDoc &document) { return document.printInfo(); });
}

void KPLDocController::setPrintInfo(const platform::PrintInfo &printInfo)
{
    // The settings are replaced as one value, and an equal value is dropped by the comparison in
    // processSetProperty. The model's change notice then comes back through
    // observeValueForKeyPath, where the difference decides between redraw and layout.
    setDocumentValue(QVariant::fromValue(printInfo), QStringLiteral("printInfo"));
}

VRNPrintMarksInfo KPLDocController::printMarksInfo() const
{
    return fromDocument([](KPLDoc &document) { return document.printMarks(); });
}

std::shared_ptr<KPLTextParagraphStyleManager> KPLDocController::textParagraphStyleManager() const
{
    return fromDocument([](KPLDoc &document) { return document.textParagraphStyleManager(); });
}

QString KPLDocController::documentDomainIdentifier() const
{
    return fromDocument([](KPLDoc &document) { return document.documentDomainIdentifier(); });
}

std::shared_ptr<KPLContentTypeRegistry> KPLDocController::contentTypeRegistry() const
{
    return fromDocument([](KPLDoc &document) { return document.contentTypeRegistry(); });
}

KPLContentTypePtr KPLDocController::contentTypeForKey(const QString &typeIdentifier) const
{
    return fromDocument(
        [&typeIdentifier](KPLDoc &document) { return document.contentTypeForKey(typeIdentifier); });
}

KPLObjectPtr KPLDocController::layoutPageManager() const
{
    return fromDocument([](KPLDoc &document) { return document.layoutPageManager(); });
}

KPLObjectPtr KPLDocController::masterPageManager() const
{
    return fromDocument([](KPLDoc &document) { return document.masterPageManager(); });
}

KPLObjectPtr KPLDocController::coverPageManager() const
{
    return fromDocument([](KPLDoc &document) { return document.coverPageManager(); });
}

bool KPLDocController::hasCover() const
{
    return fromDocument([](KPLDoc &document) { return document.hasCover(); });
}

qint64 KPLDocController::documentTag() const
{
    return fromDocument([](KPLDoc &document) { return document.documentTag(); });
}

QVariantMap KPLDocController::documentAttributes() const
{
    return fromDocument([](KPLDoc &document) { return document.attributes(); });
}

void KPLDocController::setDocumentAttributes(const QVariantMap &attributes)
{
    // Replaces the whole dictionary in one command, so the caller has to include the entries that
    // should stay.
    setDocumentValue(attributes, AttributesKey);
}

QString KPLDocController::metadataTitle() const
{
    return fromDocument([](KPLDoc &document) { return document.metadataTitle(); });
}

void KPLDocController::setMetadataTitle(const QString &title)
{
    setDocumentValue(title, QStringLiteral("metadataTitle"));
}

QString KPLDocController::metadataAuthor() const
{
    return fromDocument([](KPLDoc &document) { return document.metadataAuthor(); });
}

void KPLDocController::setMetadataAuthor(const QString &author)
{
    setDocumentValue(author, QStringLiteral("metadataAuthor"));
}

QString KPLDocController::metadataComment() const
{
    return fromDocument([](KPLDoc &document) { return document.metadataComment(); });
}

void KPLDocController::setMetadataComment(const QString &comment)
{
    setDocumentValue(comment, QStringLiteral("metadataComment"));
}

QDateTime KPLDocController::metadataCreationDate() const
{
    return fromDocument([](KPLDoc &document) { return document.metadataCreationDate(); });
}

QDateTime KPLDocController::metadataModificationDate() const
{
    return fromDocument([](KPLDoc &document) { return document.metadataModificationDate(); });
}

std::shared_ptr<KPLColor> KPLDocController::registrationColor() const
{
    const auto document = this->document();
    // Two steps can be missing here, the document and its colour manager; in both cases the result
    // is null, as it is when findRegistrationColor finds nothing.
    const auto colors = document ? document->colorManager() : nullptr;
    return colors ? colors->findRegistrationColor() : nullptr;
}

// ---- Page sequences

void KPLDocController::documentModelWillStartPageTransaction(KPLObject *, KPLObject *)
{
    // Both arguments are left aside: the delegate is told which controller speaks, not which
    // object began the transaction. Locking keeps the delegate alive during the call.
    if (const auto delegate = m_delegate.lock())
        delegate->documentViewModelPreparesForPageTransaction(this);
}

void KPLDocController::documentModelNeedsReimposing(KPLObject *, KPLObject *)
{
    // Ends in the same delegate call as a change of print settings that affects the layout, so the
    // delegate needs one way of handling both.
    if (const auto delegate = m_delegate.lock())
        delegate->documentViewModelNeedsReimposing(this);
}

// ---- Style-manager view models

void KPLDocController::setStyleManagerViewModelFactory(ViewModelFactory factory)
{
    // Applies to view models built from now on; those already cached stay until their manager
    // changes.
    viewModelFactory() = std::move(factory);
}

platform::ObjectPtr KPLDocController::colorManagerViewModel()
{
    return styleManagerViewModel(KPLDocStyleManagerViewModelKind::Colors);
}

platform::ObjectPtr KPLDocController::textStyleManagerViewModel()
{
    return styleManagerViewModel(KPLDocStyleManagerViewModelKind::TextStyles);
}

platform::ObjectPtr KPLDocController::textParagraphStyleManagerViewModel()
{
    return styleManagerViewModel(KPLDocStyleManagerViewModelKind::TextParagraphStyles);
}

platform::ObjectPtr KPLDocController::numberingStyleManagerViewModel()
{
    return styleManagerViewModel(KPLDocStyleManagerViewModelKind::NumberingStyles);
}

platform::ObjectPtr KPLDocController::styleManagerViewModel(KPLDocStyleManagerViewModelKind kind)
{
    // The kind's value serves both as a bit in the mask of pending rebuilds and as the key of the
    // cache, so the kinds need distinct single bits.
    const unsigned flag = unsigned(kind);
    const CachedViewModel cached = m_viewModels.value(int(kind));
    // While a rebuild is pending, further reads get the previous view model and do not schedule a
    // second one.
    if (m_scheduledViewModelUpdates & flag)
        return cached.viewModel;
    const auto document = this->document();
    if (!document)
        return cached.viewModel;
    const auto manager = managerOfKind(*document, kind);
    // The manager is held weakly, so one that is gone locks to null and does not match a live
    // manager. An entry without a view model does not count as current either, and the read
    // schedules a rebuild.
    if (cached.viewModel && cached.manager.lock() == manager)
        return cached.viewModel;
    // Marked before the block is handed over, so that reads made in the meantime stop at the check
    // above.
    m_scheduledViewModelUpdates |= flag;
    QString property;
    for (const ViewModelProperty &entry : viewModelProperties)
        if (entry.kind == kind)
            property = QLatin1String(entry.property);
    // Rebuilt in a later turn; the block keeps the controller alive.
    QORFoundation::performBlockOnMainThread(
        shared_from_this(),
        [kind, flag, property](const platform::ObjectPtr &target) {
            // Works on the target passed in, and looks up document and manager anew, so the result
            // fits the document present when the block runs, even if it was exchanged after
            // scheduling.
            auto &controller = static_cast<KPLDocController &>(*target);
            controller.willChangeValueForKey(property);
            CachedViewModel rebuilt;
            const auto document = controller.document();
            // If document or manager is missing by now, the empty entry still replaces the old
            // one, so a view model of a former document is not handed out any longer.
            if (const auto manager = document ? managerOfKind(*document, kind) : nullptr) {
                rebuilt.manager = manager;
                if (viewModelFactory())
                    rebuilt.viewModel = viewModelFactory()(kind, manager);
            }
            // Cache and mark are updated before the change is announced: an observer that reads
            // the property in response gets the new view model and does not start another rebuild.
            controller.m_viewModels.insert(int(kind), rebuilt);
            controller.m_scheduledViewModelUpdates &= ~flag;
            controller.didChangeValueForKey(property);
        },
        false);
    // The first read therefore returns null. When the block has run and the property has been
    // announced, the next read returns the built view model, so users of it should observe the
    // property and not rely on a single read.
    return cached.viewModel;
}

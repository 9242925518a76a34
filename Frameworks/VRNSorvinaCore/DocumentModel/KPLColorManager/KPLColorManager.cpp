/*
 * Keeps a document's list of colours and finds entries by value, hint, kind or standard index. A
 * new manager fills its list in initForDocument, while a decoded one takes it from the base class
 * and has it checked and completed in initWithCoder. Look-ups that may add a colour first build a
 * candidate and pass it to findOrAdd, which prefers an equal colour already listed. Registration
 * for the colour classes happens either directly through registerAsDefaultInRegistry or, for an
 * archive, in finishDecodingWithCoder once the document model can be reached.
 */
#include "KPLColorManager.h"

#include "DocumentModel/KPLSpotColor/KPLRegistrationColor.h"
#include "DocumentModel/KPLSpotColor/KPLSpotColor.h"

#include "AppKit/Colors/VRNSpotColor/VRNSpotColor.h"
#include "AppKit/Colors/VRNSpotColorSpace/VRNSpotColorSpace.h"

#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/CachedCast.h"

PLATFORM_DEFINE_CLASS(KPLColorManager, [](platform::Class &c) { c.setVersion(1); })

namespace {
const QString RegColorSpaceKey = QStringLiteral("regColorSpace");

} // namespace

void KPLColorManager::initForDocument(const KPLObjectPtr &document)
{
    KPLGenericStyleManager::initForDocument(document);
    // The space is stored before registrationColorForColorManager receives this manager, here as
    // in initWithCoder, so that it can be found there.
    createRegistrationColorSpace();
    KPLColorPtr transparent = KPLColor::createStandardColor(0, document);
    transparent->setProtected(true);
    addStyle(transparent);
    addStyle(KPLColor::createStandardColor(2, document));
    KPLColorPtr black = KPLColor::createStandardColor(1, document);
    black->setProtected(true);
    addStyle(black);
    if (auto registration = KPLRegistrationColor::registrationColorForColorManager(this)) {
        registration->setProtected(true);
        addStyle(registration);
    }
    for (int index : {3, 4, 5})
        addStyle(KPLColor::createStandardColor(index, document));
    // Selection goes by identity because the list may hold equal colours; the current one is the
    // very object added above.
    setCurrentStyleIdenticalTo(black.get());
}

void KPLColorManager::createRegistrationColorSpace()
{
    setRegistrationColorSpace(VRNSpotColorSpace::registrationColorSpaceWithName(
        localized(QStringLiteral("KPLColorStandardRegistration"), QStringLiteral("KPLColor"))));
}

QString KPLColorManager::managedStyleTypeName() const
{
    return localized(QStringLiteral("ColorStyleTypeName"), QStringLiteral("KPLStyle"));
}

// The result is null when the attribute is missing or holds an object of another class.
// initWithCoder relies on this to recognise archives that need a registration colour.
std::shared_ptr<VRNSpotColorSpace> KPLColorManager::registrationColorSpace() const
{
    return platform::cachedPointerCast<VRNSpotColorSpace>(
        platform::objectFromVariant(attribute(RegColorSpaceKey)));
}

void KPLColorManager::setRegistrationColorSpace(const std::shared_ptr<VRNSpotColorSpace> &space)
{
    setAttribute(RegColorSpaceKey, space ? platform::toVariant(space) : QVariant());
}

KPLColorPtr KPLColorManager::findColorEqualTo(const KPLColor &color) const
{
    for (const KPLGenericStylePtr &style : styles()) {
        auto listed = std::static_pointer_cast<KPLColor>(style);
        // Both tests must hold: the ordering can answer 0 for two colours with different values,
        // and comparing the wrapped values drops those.
        if (listed->valueCompareWith(&color) == 0 && listed->matchesColorValue(color.colorValue()))
            return listed;
    }
    return nullptr;
}

// The argument is discarded when an equal colour is listed, so callers must go on with the
// returned pointer. It must not be null.
KPLColorPtr KPLColorManager::findOrAdd(const KPLColorPtr &color)
{
    if (KPLColorPtr found = findColorEqualTo(*color))
        return found;
    addStyle(color);
    return color;
}

KPLColorPtr KPLColorManager::standardColor(int index)
{
    return findOrAdd(KPLColor::createStandardColor(index, styleDocument()));
}

KPLColorPtr KPLColorManager::colorWithColorSpace(const platform::ColorSpacePtr &space,
                                                 const KPLColorComponents &components)
{
    return findOrAdd(KPLColor::createColor(space, components, styleDocument()));
}

KPLColorPtr KPLColorManager::colorWithNSColor(const platform::Color &value)
{
    KPLColorPtr color = KPLColor::createColorForDocument(styleDocument());
    // Flag 1 says that the name is defined by the colour (colorNameDefinedByColor), so the caller
    // need not supply one.
    color->setColorFlags(1);
    // An invalid colour throws here, before the list has been touched.
    color->setNSColorObject(value);
    color->setStyleType(0);
    return findOrAdd(color);
}

KPLColorPtr KPLColorManager::findColorWithNSColor(const platform::Color &value) const
{
    const KPLColorValue wanted{value, nullptr};
    for (const KPLGenericStylePtr &style : styles()) {
        auto listed = std::static_pointer_cast<KPLColor>(style);
        // Only the wrapped value is compared, without the ordering test of findColorEqualTo, and
        // nothing is added on a miss.
        if (listed->matchesColorValue(wanted))
            return listed;
    }
    return nullptr;
}

KPLColorPtr KPLColorManager::findRegistrationColor() const
{
    for (const KPLGenericStylePtr &style : styles()) {
        // Subclasses of KPLRegistrationColor count here too, unlike in colorMatchesListType, which
        // wants the exact class.
        if (style->isKindOf(KPLRegistrationColor::staticClass()))
            return std::static_pointer_cast<KPLColor>(style);
    }
    return nullptr;
}

KPLColorPtr KPLColorManager::colorWithHint(const QString &hint) const
{
    for (const KPLGenericStylePtr &style : styles()) {
        auto listed = std::static_pointer_cast<KPLColor>(style);
        // Qt treats a null and an empty string as equal, so without the second test a search for
        // an empty hint would find the first colour that has no hint.
        if (listed->hint() == hint && !listed->hint().isNull())
            return listed;
    }
    return nullptr;
}

bool KPLColorManager::colorMatchesListType(const KPLColor &color, unsigned listType)
{
    // The value 30 is 2 + 4 + 8 + 16, but it admits more than the four kinds together: colours of
    // any other class pass here and would fail the tests below.
    if (listType == KPLColorListAll)
        return true;
    const platform::Class &cls = color.objectClass();
    // The class is looked up by name and may be null, in which case the gradation bit matches
    // nothing.
    const platform::Class *gradation = platform::Class::named("KPLGradationColor");
    // Class objects are compared by address, so a subclass of KPLColor is no process colour. Mask
    // 0x12, for example, takes plain and spot colours and leaves out gradations and registration
    // colours.
    return ((listType & KPLColorListProcessColors) && &cls == &KPLColor::staticClass()) ||
           ((listType & KPLColorListGradations) && gradation && &cls == gradation) ||
           ((listType & KPLColorListRegistrationColors) &&
            &cls == &KPLRegistrationColor::staticClass()) ||
           ((listType & KPLColorListSpotColors) && &cls == &KPLSpotColor::staticClass());
}

QList<KPLColorPtr> KPLColorManager::colorArrayOfListType(unsigned listType) const
{
    QList<KPLColorPtr> result;
    for (const KPLGenericStylePtr &style : styles()) {
        auto color = std::static_pointer_cast<KPLColor>(style);
        if (colorMatchesListType(*color, listType))
            result.append(color);
    }
    return result;
}

std::function<bool(const KPLColor &)>
KPLColorManager::filterPredicateForListType(unsigned listType) const
{
    // Callers must test the result before using it, since calling an empty std::function throws.
    if (listType == KPLColorListAll)
        return {};
    // Only the mask is captured, by value, so the predicate may outlive the manager.
    return [listType](const KPLColor &color) { return colorMatchesListType(color, listType); };
}

void KPLColorManager::registerColorClassesForStyleManager(const KPLGenericStyleManagerPtr &manager,
                                                          KPLStyleManagerRegistry &registry)
{
    for (const char *name : {"KPLColor", "KPLRegistrationColor", "KPLSpotColor"}) {
        const QString className = QString::fromLatin1(name);
        // A name already taken keeps its manager, so repeated registration changes nothing and the
        // first manager to register wins.
        if (!registry.isStyleManagerRegisteredForClass(className))
            registry.registerStyleManager(manager, className);
    }
}

void KPLColorManager::registerAsDefaultInRegistry(KPLStyleManagerRegistry &registry)
{
    registerColorClassesForStyleManager(
        std::static_pointer_cast<KPLGenericStyleManager>(shared_from_this()), registry);
}

bool KPLColorManager::initWithCoder(platform::KeyedUnarchiver &coder)
{
    if (!KPLGenericStyleManager::initWithCoder(coder))
        return false;
    for (const KPLGenericStylePtr &style : styles()) {
        // The look-ups cast list entries with static_pointer_cast, which checks nothing, so a
        // style of another class must make decoding fail here.
        if (!platform::cachedCast<KPLColor>(style.get())) {
            coder.failWithReason(QStringLiteral("KPLColorManager: a listed style is no colour"));
            return false;
        }
    }
    const QVariant stored = attribute(RegColorSpaceKey);
    if (auto space =
            platform::cachedPointerCast<VRNSpotColorSpace>(platform::objectFromVariant(stored))) {
        space->setIsOpaque(true);
    } else {
        // Written before documents had a registration colour: one is put
        // just before CMYK black.
        removeAttribute(RegColorSpaceKey);
        createRegistrationColorSpace();
        // standardColor adds black if no equal colour is listed, so there is normally an entry to
        // insert before.
        KPLColorPtr black = standardColor(1);
        if (auto registration = KPLRegistrationColor::registrationColorForColorManager(this)) {
            registration->setProtected(true);
            const qint64 index = indexOfObjectIdenticalTo(black.get());
            // The current index is read before the insertion, because it refers to the list as
            // archived.
            const qint64 current = indexOfCurrentStyle();
            insertObject(registration, index == KPLStyleNotFound ? count() : index);
            registration->setStyleType(1);
            // An insertion at or before the current style moves that style up by one. With black
            // at 2 and current 2, registration takes 2, black moves to 3 and the current index
            // becomes 3; a current index of 1 stays.
            if (current != KPLStyleNotFound && index != KPLStyleNotFound && current >= index)
                setIndexOfCurrentStyle(current + 1);
        }
    }
    // The registry is reached through the document model, so registration waits for the
    // unarchiver's finish message. Other coders get no such call.
    if (auto *unarchiver = platform::cachedCast<VRNKeyedUnarchiver>(&coder))
        unarchiver->registerForFinishDecodingMessage(shared_from_this());
    return !coder.hasFailed();
}

void KPLColorManager::finishDecodingWithCoder(VRNKeyedUnarchiver &coder)
{
    const platform::ObjectPtr model = coder.decodedDocumentModel();
    // The property is looked up first, so that a model root without a registry is skipped and not
    // asked for a key it lacks.
    if (!model || !model->objectClass().findProperty(QStringLiteral("styleManagerRegistry")))
        return;
    // The model root answers its registry as a property.
    const QVariant value = model->valueForKey(QStringLiteral("styleManagerRegistry"));
    if (auto registry = platform::cachedPointerCast<KPLStyleManagerRegistry>(
            platform::objectFromVariant(value)))
        registerColorClassesForStyleManager(
            std::static_pointer_cast<KPLGenericStyleManager>(shared_from_this()), *registry);
}

/*
 * Implements the shared behaviour of styles: attribute edits, named links to sub-styles, change
 * notices, matching, archiving and copying. An attribute edit passes through changeAttributes,
 * which records an edit flag, brackets the change with key-value notices and lets processEditing
 * close the edit unless processing is held back. addEditFlag takes the snapshot behind
 * oldAttributes() and processEditing drops it, so the two must stay paired. Sub-objects are
 * observed from observableWasAdded until observableWillBeRemoved or the destructor, with
 * m_observed as the record of open observations. A change heard from an observed style is passed
 * on as a change of this style's needsDisplay.
 */
#include "KPLGenericStyle.h"

#include "VRNSorvinaCore.h"

#include "AppKit/Colors/VRNColorLabels/VRNColorLabels.h"
#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include <QCollator>
#include <QLocale>

const QString KPLGenericStyleBasedOnLinkName = QStringLiteral("KPLGenericStyleBasedOn");

namespace {
const QString AttributesKey = QStringLiteral("attributes");
const QString NeedsDisplayKey = QStringLiteral("needsDisplay");
// Used by the coder methods alone: the name is archived as "styleName" although its property is
// "name". Changing the text would make existing archives decode without their names.
const QString StyleNameKey = QStringLiteral("styleName");
// Serves both as the observed property name and as the archive key, so a rename would affect
// observers and stored documents alike.
const QString ColorLabelTypeKey = QStringLiteral("colorLabelType");
const QString ProtectedKey = QStringLiteral("protected");
const QString StyleTypeKey = QStringLiteral("styleType");
const QString ShortcutDescriptorKey = QStringLiteral("shortcutDescriptor");
} // namespace

PLATFORM_DEFINE_CLASS(KPLGenericStyle, [](platform::Class &c) {
    c.setVersion(1);
    c.addProperty(QStringLiteral("name"), &KPLGenericStyle::name, &KPLGenericStyle::setName);
    c.addProperty(QStringLiteral("colorLabelType"), &KPLGenericStyle::colorLabelType,
                  &KPLGenericStyle::setColorLabelType);
    // Registered with a getter only, as is "attributes" below. Attribute values are changed
    // through the style attribute methods, which also record the edit.
    c.addProperty(QStringLiteral("needsDisplay"), &KPLGenericStyle::needsDisplay);
    c.addProperty(QStringLiteral("attributes"), &KPLGenericStyle::styleAttributesAsDictionary);
    c.addProperty(QStringLiteral("shortcutDescriptor"), &KPLGenericStyle::shortcutDescriptor,
                  &KPLGenericStyle::setShortcutDescriptor);
    // Set through key-value coding (property commands), these two are
    // announced; the plain setters store quietly for the style's own use.
    c.addProperty(QStringLiteral("styleType"),
                  platform::PropertyAccessor{
                      [](const platform::Object &object) {
                          return QVariant::fromValue(
                              static_cast<const KPLGenericStyle &>(object).styleType());
                      },
                      [](platform::Object &object, const QVariant &value) {
                          auto &style = static_cast<KPLGenericStyle &>(object);
                          style.willChangeValueForKey(QStringLiteral("styleType"));
                          // QVariant gives 0 for a value it cannot convert to a number, so such
                          // input turns the style into a free one.
                          style.setStyleType(value.toULongLong());
                          style.didChangeValueForKey(QStringLiteral("styleType"));
                      }});
    c.addProperty(QStringLiteral("protected"),
                  platform::PropertyAccessor{
                      [](const platform::Object &object) {
                          return QVariant(
                              static_cast<const KPLGenericStyle &>(object).isProtected());
                      },
                      [](platform::Object &object, const QVariant &value) {
                          auto &style = static_cast<KPLGenericStyle &>(object);
                          style.willChangeValueForKey(QStringLiteral("protected"));
                          style.setProtected(value.toBool());
                          style.didChangeValueForKey(QStringLiteral("protected"));
                      }});
    // The colour of the label type (none for 0).
    c.addProperty(
        QStringLiteral("labelColor"),
        platform::PropertyAccessor{
            [](const platform::Object &object) {
                return QVariant::fromValue(VRNColorLabelColors::getLabelColorForLabelType(
                    qint64(static_cast<const KPLGenericStyle &>(object).colorLabelType())));
            },
            {}});
    // Makes setColorLabelType announce labelColor too; the colour has no setter that could
    // announce it.
    c.addKeyPathsAffecting(QStringLiteral("labelColor"), {QStringLiteral("colorLabelType")});
})

KPLGenericStyle::~KPLGenericStyle()
{
    // The base part, which holds the sub-object list, still exists here. The observer passed must
    // be the same one that observableWasAdded registered.
    tearDownSubObjectObservation(*this, this, m_observed);
}

void KPLGenericStyle::tearDownSubObjectObservation(KPLObject &owner,
                                                   platform::KeyValueObserver *observer,
                                                   QSet<const KPLObject *> &observed)
{
    for (const platform::ObjectPtr &value : owner.subobjects()) {
        auto *child = platform::cachedCast<KPLObject>(value.get());
        // Removing the child from the set is also the test for an open observation. A child that
        // appears twice among the sub-objects is therefore torn down once: the second removal
        // finds nothing.
        if (!child || !observed.remove(child))
            continue;
        // Every observation begun is still open here (sub-objects leaving
        // end theirs and leave the set). A destructor must not throw: an
        // inconsistency is logged.
        try {
            child->tearDownKVOForObserver(observer);
        } catch (const platform::Exception &exception) {
            platform::log(QStringLiteral("A style could not stop observing %1: %2")
                              .arg(child->description(), QString::fromUtf8(exception.what())));
        }
    }
    // Leftover entries are forgotten without being dereferenced, as the set holds plain pointers
    // and does not keep its objects alive.
    observed.clear();
}

void KPLGenericStyle::init()
{
    PLATFORM_ASSERT(
        false, QStringLiteral("Do not invoke -init:. Designated initializer is -initForDocument:"));
}

// Puts the members into the state of a new free style: type 0, no label, unprotected, no shortcut
// and no edit in progress. Subclasses that override this need to call it before they link their
// own sub-styles.
void KPLGenericStyle::initForDocument(const KPLObjectPtr &)
{
    KPLData::init();
    m_name = QStringLiteral("");
    m_colorLabelType = 0;
    m_styleType = 0;
    m_protected = false;
    m_shortcutDescriptor.reset();
    m_oldAttributes.reset();
    m_changedAttributeKeys.reset();
}

KPLGenericStylePtr KPLGenericStyle::createStyleOfClassNamed(const QString &className,
                                                            const KPLObjectPtr &document)
{
    const platform::Class *cls = platform::Class::named(className);
    // The base class itself is refused along with unknown and unrelated names, because its
    // matchesObject raises and only subclasses can be matched.
    if (!cls || !cls->isSubclassOf(staticClass()) || cls == &staticClass())
        return nullptr;
    auto style = platform::cachedPointerCast<KPLGenericStyle>(cls->allocInstance());
    if (!style)
        return nullptr;
    style->initForDocument(document);
    return style;
}

QString KPLGenericStyle::localized(const QString &key, const QString &table)
{
    return VRNSorvinaCore::localizedString(key, table);
}

// ---- Attributes

void KPLGenericStyle::changeAttributes(const QStringList &keys, const std::function<void()> &change)
{
    // Must run before the change, since recording the first flag copies the attributes as they are
    // now. It also creates the key list that the next step appends to.
    addEditFlag(1, staticClass());
    // Keys are appended without removing duplicates: setting a, b and then a again within one open
    // edit gives a, b, a.
    if (m_changedAttributeKeys)
        m_changedAttributeKeys->append(keys);
    willChangeValueForKey(AttributesKey);
    change();
    // Processing comes before the closing notice, so an observer told that the attributes changed
    // already finds the edit closed and oldAttributes() equal to the current values. While
    // processing is held back, the flag and the snapshot stay and gather further changes.
    if (shouldProcessEditing())
        processEditing();
    didChangeValueForKey(AttributesKey);
}

void KPLGenericStyle::setStyleAttribute(const QString &key, const QVariant &value)
{
    changeAttributes({key}, [&] { setAttribute(key, value); });
}

void KPLGenericStyle::addStyleAttributesFromDictionary(const QVariantMap &attributes)
{
    changeAttributes(attributes.keys(), [&] { addAttributesFromDictionary(attributes); });
}

void KPLGenericStyle::removeStyleAttribute(const QString &key)
{
    changeAttributes({key}, [&] { removeAttribute(key); });
}

void KPLGenericStyle::removeAllStyleAttributes()
{
    // The names are collected before the removal runs; afterwards there would be none left to
    // report as edited.
    changeAttributes(allAttributeNames(), [&] { removeAllAttributes(); });
}

bool KPLGenericStyle::attributeIsEqualToAttributeOfStyle(const QString &key,
                                                         const KPLGenericStyle &other) const
{
    const QVariant mine = attribute(key);
    // An attribute missing here is never equal, even when the other style lacks it too.
    if (!mine.isValid())
        return false;
    return mine == other.attribute(key);
}

QVariantMap KPLGenericStyle::oldAttributes() const
{
    // The flag is tested as well as the snapshot because a sub-style edit (flag 2) also takes one.
    // With flag 2 alone no attribute has changed, and the current values are the right answer.
    if ((editFlagsForClass(staticClass()) & 1) && m_oldAttributes)
        return *m_oldAttributes;
    return attributes();
}

QStringList KPLGenericStyle::keysOfEditedAttributes() const
{
    if ((editFlagsForClass(staticClass()) & 1) && m_changedAttributeKeys)
        return *m_changedAttributeKeys;
    return {};
}

// ---- Identity

QString KPLGenericStyle::name() const
{
    std::lock_guard guard(objectLock());
    return m_name;
}

void KPLGenericStyle::setName(const QString &name)
{
    // Qt treats a null and an empty string as equal, so nullness is compared separately: going
    // from "" to null still counts as a change.
    if (name == this->name() && name.isNull() == m_name.isNull())
        return;
    // Both notices are sent outside the lock, so observers that call name() in response do not run
    // while this thread holds it.
    willChangeValueForKey(QStringLiteral("name"));
    {
        std::lock_guard guard(objectLock());
        m_name = name;
    }
    didChangeValueForKey(QStringLiteral("name"));
}

// Does not compare with the old value: setting the same label again still records an edit and
// notifies. Copies and decoders can use assignColorLabelType to avoid both.
void KPLGenericStyle::setColorLabelType(quint64 type)
{
    willChangeValueForKey(ColorLabelTypeKey);
    addEditFlag(1, staticClass());
    m_colorLabelType = type;
    processEditingIfAllowed();
    didChangeValueForKey(ColorLabelTypeKey);
}

QVariantMap KPLGenericStyle::shortcutDescriptor() const
{
    std::lock_guard guard(objectLock());
    return m_shortcutDescriptor.value_or(QVariantMap());
}

void KPLGenericStyle::setShortcutDescriptor(const QVariantMap &descriptor)
{
    willChangeValueForKey(QStringLiteral("shortcutDescriptor"));
    {
        std::lock_guard guard(objectLock());
        // An empty descriptor is stored as no descriptor. Readers get an empty map in either case,
        // but the archive then holds an empty value rather than a dictionary.
        if (descriptor.isEmpty())
            m_shortcutDescriptor.reset();
        else
            m_shortcutDescriptor = descriptor;
    }
    didChangeValueForKey(QStringLiteral("shortcutDescriptor"));
}

QString KPLGenericStyle::description() const
{
    return QStringLiteral("%1 %2 %3").arg(className()).arg(quintptr(this), 0, 16).arg(name());
}

QString KPLGenericStyle::stringTableForClass(const platform::Class &cls) const
{
    return cls.name();
}

QString KPLGenericStyle::presentablePropertyNameForKey(const QString &key) const
{
    // Walks from the object's own class up to this one, so a subclass's text wins over an
    // inherited one. This class's table is still searched before the loop stops; those of its
    // superclasses are not.
    for (const platform::Class *cls = &objectClass(); cls; cls = cls->superclass()) {
        const QString table = stringTableForClass(*cls);
        if (!table.isEmpty()) {
            const QString hit = localized(key, table);
            // A result equal to the key counts as a miss, so the search goes on instead of showing
            // a raw key to the user.
            if (!hit.isEmpty() && hit != key)
                return hit;
        }
        if (cls == &staticClass())
            break;
    }
    return QStringLiteral("");
}

// ---- Relations

KPLObjectPtr KPLGenericStyle::styleManager() const
{
    const platform::Class *managerClass = platform::Class::named("KPLGenericStyleManager");
    // Null when the manager class is not registered, just as for a style that no manager lists.
    return managerClass ? singleOwnerOfClass(*managerClass) : nullptr;
}

KPLObjectList KPLGenericStyle::styleRepresentations() const
{
    const platform::Class *cls = platform::Class::named("KPLGenericStyleRepresentation");
    return cls ? ownersOfKind(*cls) : KPLObjectList();
}

// ---- Sub-styles

KPLGenericStylePtr KPLGenericStyle::subStyleForKey(const QString &key) const
{
    // The cast gives null when the object linked under the key is not a style, so callers cannot
    // tell that from a missing link.
    return platform::cachedPointerCast<KPLGenericStyle>(linkedObjectForKey(key));
}

void KPLGenericStyle::setSubStyle(const KPLGenericStylePtr &style, const QString &key)
{
    const platform::ObjectPtr current = linkedObjectForKey(key);
    // Linking the same style again is no edit: nothing is flagged and the link stays in place.
    if (style && current == style)
        return;
    // Recorded before the links change, so the edit is already open when they do.
    addEditFlag(2, staticClass());
    if (style) {
        // The old link is released first, so the key never carries two objects.
        if (current)
            unlinkObjectForKey(key);
        linkObject(style, key);
    } else if (current) {
        unlinkObjectForKey(key);
    }
    processEditingIfAllowed();
}

// Records no edit and announces no property, which suits setting up a new style. Use
// replaceHeldSubStyle to change a sub-style that others may be observing.
void KPLGenericStyle::linkNewSubStyleOfClassNamed(const QString &className, const QString &linkKey,
                                                  const KPLObjectPtr &document)
{
    if (KPLGenericStylePtr style = createStyleOfClassNamed(className, document))
        linkObject(style, linkKey);
}

// Unlike setSubStyle, this relinks even an identical style, records no flag itself and processes
// at once without asking shouldProcessEditing. Callers that need an edit flag must add it
// beforehand.
void KPLGenericStyle::replaceHeldSubStyle(const KPLGenericStylePtr &style, const QString &linkKey,
                                          const QString &propertyKey)
{
    willChangeValueForKey(propertyKey);
    if (linkedObjectForKey(linkKey))
        unlinkObjectForKey(linkKey);
    if (style)
        linkObject(style, linkKey);
    processEditing();
    didChangeValueForKey(propertyKey);
}

bool KPLGenericStyle::heldSubStyleDidChange(const platform::KeyValueChange &change, void *context,
                                            const platform::Class &cls)
{
    if (context != observationContext())
        return false;
    // One change arrives twice, before and after it happens. The first call opens the needsDisplay
    // notice and the second closes it, so both must reach this method or the notices become
    // unbalanced.
    if (change.isPrior) {
        addEditFlag(1, cls);
        willChangeValueForKey(NeedsDisplayKey);
    } else {
        didChangeValueForKey(NeedsDisplayKey);
        // Follows the closing notice, the reverse of changeAttributes, so observers of
        // needsDisplay are told while the edit is still recorded.
        processEditing();
    }
    return true;
}

QList<KPLGenericStylePtr> KPLGenericStyle::allSubstyles() const
{
    QList<KPLGenericStylePtr> result;
    const auto links = namedLinks();
    for (const platform::ObjectPtr &value : links) {
        if (auto style = platform::cachedPointerCast<KPLGenericStyle>(value)) {
            // The same style linked under two keys is returned once; two separate styles with
            // equal values both stay.
            if (!result.contains(style))
                result.append(style);
        }
    }
    return result;
}

// ---- Matching

bool KPLGenericStyle::matchesObject(const platform::Object *) const
{
    platform::raise(platform::InvalidArgumentException,
                    QStringLiteral("-[%1 matchesObject:]: unrecognized selector").arg(className()));
}

bool KPLGenericStyle::matchesAttributesAndSubstyles(const KPLGenericStyle &other) const
{
    // Compares the exact class, so a subclass instance does not match even when its values are
    // identical.
    if (&other.objectClass() != &objectClass())
        return false;
    if (attributes() != other.attributes())
        return false;
    const auto mine = allSubstyles();
    // Link keys play no part: a sub-style is satisfied by a matching one under whatever key the
    // other style holds it.
    for (const KPLGenericStylePtr &sub : mine) {
        if (!other.containsSubstyleMatching(*sub))
            return false;
    }
    return true;
}

bool KPLGenericStyle::containsSubstyleMatching(const KPLGenericStyle &style) const
{
    const auto mine = allSubstyles();
    for (const KPLGenericStylePtr &sub : mine) {
        // Identity is tested first, which spares a shared sub-style the comparison by value.
        // Otherwise the call recurses through the sub-style's own sub-styles.
        if (sub.get() == &style || sub->matchesObject(&style))
            return true;
    }
    return false;
}

int KPLGenericStyle::nameCompareWith(const KPLGenericStyle *style) const
{
    PLATFORM_ASSERT(style != nullptr, QStringLiteral("aStyle != nil"));
    // Names are words of the user's language; without one, English rules
    // (not code points) order them.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English);
    QCollator collator(locale);
    const int result = collator.compare(name(), style->name());
    // The collator promises only the sign of its result, so it is reduced to exactly -1, 0 or 1.
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

// The base class knows no order of values, so all styles tie until a subclass overrides this.
int KPLGenericStyle::valueCompareWith(const KPLGenericStyle *style) const
{
    PLATFORM_ASSERT(style != nullptr, QStringLiteral("aStyle != nil"));
    return 0;
}

// One refusing owner is enough to block the replacement. Owners that do not implement the usage
// protocol have no say, and a style without owners may be replaced.
bool KPLGenericStyle::allowSilentReplacement() const
{
    const KPLObjectList users = owners();
    for (const KPLObjectPtr &owner : users) {
        if (auto *user = platform::cachedCast<KPLGenericStyleUsageProtocol>(owner.get())) {
            if (!user->allowSilentReplacementOfStyle(const_cast<KPLGenericStyle *>(this)))
                return false;
        }
    }
    return true;
}

// ---- Change propagation

void KPLGenericStyle::kplDataDidChange(KPLObject *)
{
    addEditFlag(2, staticClass());
    processEditingIfAllowed();
}

void KPLGenericStyle::performLiveUpdate()
{
    // Owners are told before the base class does its own live update.
    informOwnersAboutChange();
    KPLData::performLiveUpdate();
}

// needsDisplay is constantly true, so the pair of notices is itself the message; no value changes
// between them.
void KPLGenericStyle::postNeedsDisplay()
{
    willChangeValueForKey(NeedsDisplayKey);
    didChangeValueForKey(NeedsDisplayKey);
}

QSet<QString> KPLGenericStyle::observableKeyPaths() const
{
    QSet<QString> paths = KPLData::observableKeyPaths();
    paths << QStringLiteral("name") << ColorLabelTypeKey << NeedsDisplayKey;
    return paths;
}

void KPLGenericStyle::observableWasAdded(KPLObject *observable)
{
    PLATFORM_ASSERT(observable != nullptr, QStringLiteral("observable object was nil"));
    // A sub-object listed and linked at once is observed once.
    if (m_observed.contains(observable))
        return;
    // Only a successful setup is recorded, so that no teardown is attempted later for an
    // observation that never began.
    if (observable->setUpKVOForObserver(this))
        m_observed.insert(observable);
}

void KPLGenericStyle::observableWillBeRemoved(KPLObject *observable)
{
    PLATFORM_ASSERT(observable != nullptr, QStringLiteral("observable object was nil"));
    // An object that was never observed has nothing to end.
    if (!m_observed.remove(observable))
        return;
    // Still owned another way (listed and linked): keep observing it.
    if (observable->isSubObjectOf(this) && subobjects().size() > 0) {
        int uses = 0;
        for (const platform::ObjectPtr &value : subobjects())
            uses += value.get() == observable ? 1 : 0;
        // The use now ending is still counted. With a count of 2 (listed and linked) the
        // observation is kept and recorded again; with 1 this was the last use and it ends below.
        if (uses > 1) {
            m_observed.insert(observable);
            return;
        }
    }
    observable->tearDownKVOForObserver(this);
}

void KPLGenericStyle::observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                             const platform::KeyValueChange &change, void *context)
{
    if (context == observationContext()) {
        // Changes of observed objects that are not styles are consumed without effect. Notices
        // with another context belong to the base class and are passed on.
        if (platform::cachedCast<KPLGenericStyle>(object)) {
            if (change.isPrior)
                willChangeValueForKey(NeedsDisplayKey);
            else
                didChangeValueForKey(NeedsDisplayKey);
        }
        return;
    }
    KPLData::observeValueForKeyPath(keyPath, object, change, context);
}

// ---- Editing

void KPLGenericStyle::addEditFlag(quint64 flags, const platform::Class &cls)
{
    // Flags of other classes use their own bits and must not touch the snapshot, which belongs to
    // this class's edits.
    if (&cls != &staticClass()) {
        KPLData::addEditFlag(flags, cls);
        return;
    }
    const quint64 recorded = editFlagsForClass(cls);
    if (recorded == 0) {
        m_oldAttributes = attributes();
        m_changedAttributeKeys = QStringList();
    }
    // A repeated flag leaves the snapshot alone, so it keeps the values from before the first
    // change. The test looks for any shared bit, so pass one flag at a time, as the callers here
    // do.
    if (recorded & flags)
        return;
    // Refreshes a snapshot that an earlier flag 2 may have taken. With 2 recorded and 1 arriving,
    // the old values are those from just before the first attribute change, not from the sub-style
    // edit.
    if (flags == 1)
        m_oldAttributes = attributes();
    KPLData::addEditFlag(flags, cls);
}

void KPLGenericStyle::processEditing()
{
    // The base class runs first, so whatever it calls can still read oldAttributes() and the
    // edited keys before they are dropped.
    KPLData::processEditing();
    m_oldAttributes.reset();
    m_changedAttributeKeys.reset();
}

void KPLGenericStyle::processEditingIfAllowed()
{
    if (shouldProcessEditing())
        processEditing();
}

// ---- Coding and copying

void KPLGenericStyle::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    PLATFORM_ASSERT(coder.allowsKeyedCoding() == true,
                    QStringLiteral("[coder allowsKeyedCoding] == YES"));
    KPLData::encodeWithCoder(coder);
    coder.encodeString(name(), StyleNameKey);
    // The cast to signed and back keeps all 64 bits: a label of 2^64 - 1 is stored as -1 and
    // decodes to the same label.
    coder.encodeInt64(qint64(m_colorLabelType), ColorLabelTypeKey);
    coder.encodeBool(m_protected, ProtectedKey);
    coder.encodeInt64(qint64(m_styleType), StyleTypeKey);
    if (m_shortcutDescriptor)
        coder.encodeDictionary(*m_shortcutDescriptor, ShortcutDescriptorKey);
    else
        coder.encodeValue(QVariant(), ShortcutDescriptorKey);
}

bool KPLGenericStyle::initWithCoder(platform::KeyedUnarchiver &coder)
{
    PLATFORM_ASSERT(coder.allowsKeyedCoding() == true,
                    QStringLiteral("[coder allowsKeyedCoding] == YES"));
    if (!KPLData::initWithCoder(coder))
        return false;
    m_name = coder.decodeString(StyleNameKey);
    // A missing name becomes "", the same start value initForDocument gives, so decoded styles do
    // not carry a null name.
    if (m_name.isNull())
        m_name = QStringLiteral("");
    m_colorLabelType = quint64(coder.decodeInt64(ColorLabelTypeKey));
    m_protected = coder.decodeBool(ProtectedKey);
    m_styleType = quint64(coder.decodeInt64(StyleTypeKey));
    m_shortcutDescriptor.reset();
    // A value that is missing, of another type or not claimable leaves the style without a
    // shortcut instead of making the load fail here.
    if (coder.containsValueForKey(ShortcutDescriptorKey)) {
        const QVariant value = coder.decodeValue(ShortcutDescriptorKey);
        // Kept strongly: objects a damaged archive puts in it are claimed.
        if (value.userType() == QMetaType::QVariantMap && coder.claimOwnershipOfValue(value))
            m_shortcutDescriptor = value.toMap();
    }
    return !coder.hasFailed();
}

platform::ObjectPtr KPLGenericStyle::copyWithZone(void *zone, QORReferenceTable &refTable,
                                                  QORCopySpec copySpec, QORCopySpec subCopySpec)
{
    platform::ObjectPtr result = KPLData::copyWithZone(zone, refTable, copySpec, subCopySpec);
    // A shared result must not be written to: it may be this very style, or the specification (1
    // or 4) may ask for a reference. The static cast relies on the base class returning an object
    // of this class otherwise.
    if (result.get() != this && !isReferenceSpec(copySpec)) {
        auto *copied = static_cast<KPLGenericStyle *>(result.get());
        copied->m_name = name();
    }
    return result;
}

// Adds no edit flag, unlike heldSubStyleDidChange, and leaves checking the observation context to
// the caller.
void KPLGenericStyle::linkedObjectChangeNeedsDisplay(const platform::KeyValueChange &change)
{
    if (change.isPrior) {
        willChangeValueForKey(QStringLiteral("needsDisplay"));
    } else {
        didChangeValueForKey(QStringLiteral("needsDisplay"));
        processEditing();
    }
}

void KPLGenericStyle::shareLinkedObjectsWithCopy(KPLGenericStyle &copy,
                                                 const QStringList &keys) const
{
    for (const QString &key : keys) {
        const platform::ObjectPtr mine = linkedObjectForKey(key);
        // A key with no link here leaves the copy's own link untouched, and an object already
        // shared is not linked again.
        if (!mine || copy.linkedObjectForKey(key) == mine)
            continue;
        // Releases the copy's own object first, so the shared one takes over the key alone.
        if (copy.linkedObjectForKey(key))
            copy.unlinkObjectForKey(key);
        copy.linkObject(mine, key);
    }
}

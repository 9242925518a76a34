/*
 * Keeps the state a representation has of its own, namely flags, blend mode, alpha and transform
 * prefix, and reports its changes to observers and owners. A flag change first goes through
 * addEditFlag, which saves the values from before the edit in m_editing, then alters the value,
 * and is processed at once unless an edit is open. Processing passes the edit to the children
 * where content needs it, runs the base class and drops the saved values; aborting puts them back
 * instead. Blend mode, alpha and shadow style bypass that record and tell the owners directly.
 * Cached values live in one map under the object lock and are emptied when the data changes or an
 * edit is finished.
 */
#include "KPLRepresentation.h"

#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLData/KPLData.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameContentFacts.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLGenericStyle/KPLGenericStyle.h"
#include "DocumentModel/KPLRepresentation/KPLBlendModeNumbers.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"

#include "AppKit/VRNContext/VRNContext.h"
#include "Categories/GeometryExtensions.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Graphics/GraphicsContext.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

#include <QScopedValueRollback>
#include <mutex>

const QString KPLRepresentationLinkShadowStyle = QStringLiteral("KPLRepresentationLinkShadowStyle");
const QString KPLSubRepresentationsKey = QStringLiteral("subRepresentations");

PLATFORM_DEFINE_CLASS(KPLRepresentation, [](platform::Class &c) {
    c.setVersion(3);
    c.addProperty(QStringLiteral("representationFlags"), &KPLRepresentation::representationFlags,
                  &KPLRepresentation::setRepresentationFlags);
    platform::PropertyAccessor blendMode;
    // The blend mode is optional, so it crosses the property system as a plain number, and both
    // directions go through the same pair of conversions that archiving uses.
    blendMode.get = [](const platform::Object &object) {
        return QVariant(
            KPLNumberOfBlendMode(static_cast<const KPLRepresentation &>(object).blendMode()));
    };
    blendMode.set = [](platform::Object &object, const QVariant &value) {
        static_cast<KPLRepresentation &>(object).setBlendMode(
            KPLOptionalBlendModeFromNumber(value.toLongLong()));
    };
    c.addProperty(QStringLiteral("blendMode"), std::move(blendMode));
    c.addProperty(QStringLiteral("alpha"), &KPLRepresentation::alpha, &KPLRepresentation::setAlpha);
    c.addProperty(QStringLiteral("selectable"), &KPLRepresentation::isSelectable,
                  &KPLRepresentation::setSelectable);
    c.addProperty(QStringLiteral("nonprinting"), &KPLRepresentation::nonprinting,
                  &KPLRepresentation::setNonprinting);
    c.addProperty(QStringLiteral("isProtected"), &KPLRepresentation::isProtected,
                  &KPLRepresentation::setIsProtected);
    c.addProperty(QStringLiteral("proportional"), &KPLRepresentation::proportional,
                  &KPLRepresentation::setProportional);
    c.addProperty(QStringLiteral("hidden"), &KPLRepresentation::isHidden,
                  &KPLRepresentation::setHidden);
    c.addProperty(QStringLiteral("shadowVisiblyState"), &KPLRepresentation::shadowVisiblyState,
                  &KPLRepresentation::setShadowVisiblyState);
    c.addProperty(QStringLiteral("outlineVisiblyState"), &KPLRepresentation::outlineVisiblyState,
                  &KPLRepresentation::setOutlineVisiblyState);
    c.addProperty(QStringLiteral("interiorVisiblyState"), &KPLRepresentation::interiorVisiblyState,
                  &KPLRepresentation::setInteriorVisiblyState);
    c.addProperty(QStringLiteral("outlineIsClippingPathState"),
                  &KPLRepresentation::outlineIsClippingPathState,
                  &KPLRepresentation::setOutlineIsClippingPathState);
    c.addProperty(QStringLiteral("shadowStyle"), &KPLRepresentation::shadowStyle,
                  &KPLRepresentation::setShadowStyle);
    // Setting the prefix by key goes through the carrying setter, so it takes no transform mode
    // from the caller.
    c.addProperty(QStringLiteral("transformPrefix"), &KPLRepresentation::transformPrefix,
                  &KPLRepresentation::setTransformPrefixCarrying);
    // Only a getter is given. The list handed out is built anew at each call, so altering it does
    // not alter the tree.
    platform::PropertyAccessor subRepresentations;
    subRepresentations.get = [](const platform::Object &object) {
        QVariantList list;
        for (const KPLRepresentationPtr &sub :
             static_cast<const KPLRepresentation &>(object).subRepresentations())
            list.append(platform::toVariant(sub));
        return QVariant(list);
    };
    // Not the exported constant: subclasses in other sources may register
    // (and so run this) before this file's constants are made.
    c.addProperty(QStringLiteral("subRepresentations"), std::move(subRepresentations));
    // These properties are affected by representationFlags. Declaring the dependency lets the flag
    // setters announce that single key and still reach observers of, say, hidden.
    for (const char *key : {"nonprinting", "isProtected", "proportional", "selectable", "hidden",
                            "shadowVisiblyState", "outlineVisiblyState", "interiorVisiblyState",
                            "outlineIsClippingPathState"})
        c.addKeyPathsAffecting(QString::fromLatin1(key), {QStringLiteral("representationFlags")});
    // Hands this class to KPLData when the class is set up, so the data side gets it by
    // registration.
    KPLData::setRepresentationClass(&c);
})

namespace {

// A local static is made at the first call, so the factory can be set or asked for even while
// other sources are still initialising their globals.
KPLRepresentation::ShadowStyleFactory &shadowStyleFactory()
{
    static KPLRepresentation::ShadowStyleFactory factory;
    return factory;
}

} // namespace

void KPLRepresentation::setShadowStyleFactory(ShadowStyleFactory factory)
{
    // Replaces the factory for the whole program. With an empty one, createStylesIfNeeded makes no
    // style and leaves the flag as it is.
    shadowStyleFactory() = std::move(factory);
}

// The prefix must never be null, as the code below uses it without a check; the constructor sees
// to that before any init has run.
KPLRepresentation::KPLRepresentation() : m_transformPrefix(VRNTransformPrefix::prefix()) {}

void KPLRepresentation::init()
{
    Super::init();
    initWithTransformPrefix(nullptr);
}

void KPLRepresentation::initWithTransformPrefix(const VRNTransformPrefixPtr &prefix)
{
    // A new representation starts with this one flag set and the others off, no blend mode of its
    // own and full alpha.
    m_flags = KPLRepresentationOutlineIsClippingPath;
    // The caller's prefix is copied, so moving this representation does not move whatever else
    // uses that prefix; null gives a new one.
    m_transformPrefix = prefix ? prefix->copy() : VRNTransformPrefix::prefix();
    m_blendMode.reset();
    m_alpha = 1.0;
}

QString KPLRepresentation::defaultModelChangeNotificationName() const
{
    return QStringLiteral("KPLRepresentationDidChangeNotification");
}

void KPLRepresentation::processUnlessEditing()
{
    // Inside an open edit the processing is left for later, so several changes can be handled
    // together; outside one, each change is processed straight away.
    if (!isEditing())
        processEditing();
}

// ---- Flags and appearance

void KPLRepresentation::setRepresentationFlags(quint64 flags)
{
    // Setting the same value does nothing at all: no edit flag, no notice, no processing.
    if (flags == m_flags)
        return;
    // Must come before the assignment: it saves the old flags and the old area from the current
    // members, and afterwards the new values would be saved as the old ones.
    addEditFlag(KPLRepresentationEditFlags, KPLRepresentation::staticClass());
    willChangeValueForKey(QStringLiteral("representationFlags"));
    m_flags = flags;
    didChangeValueForKey(QStringLiteral("representationFlags"));
    // Needs the new flags in place, since it asks whether the shadow is now visible, and has to
    // precede the processing, so that the style exists by then.
    createStylesIfNeeded();
    processUnlessEditing();
}

void KPLRepresentation::changeRepresentationFlag(quint64 mask, bool state)
{
    // An empty mask names no flag, and a flag already in the wanted state needs no edit.
    if (mask == 0 || checkRepresentationFlag(mask) == state)
        return;
    addEditFlag(KPLRepresentationEditFlags, KPLRepresentation::staticClass());
    willChangeValueForKey(QStringLiteral("representationFlags"));
    // The other bits stay as they are: flags of 6 with mask 4 switched off become 6 & ~4, which is
    // 2.
    if (state)
        m_flags |= mask;
    else
        m_flags &= ~mask;
    didChangeValueForKey(QStringLiteral("representationFlags"));
    createStylesIfNeeded();
    processUnlessEditing();
}

void KPLRepresentation::setBlendMode(std::optional<platform::BlendMode> mode)
{
    if (mode == m_blendMode)
        return;
    // No edit flag is added here, so this change leaves no old value in m_editing; the owners hear
    // of it directly.
    setValueNotifying(m_blendMode, mode, QStringLiteral("blendMode"));
    informOwnersAboutChange();
}

void KPLRepresentation::setAlpha(double alpha)
{
    if (alpha == m_alpha)
        return;
    setValueNotifying(m_alpha, alpha, QStringLiteral("alpha"));
    informOwnersAboutChange();
}

platform::ObjectPtr KPLRepresentation::shadowStyle() const
{
    // The style is not a member but an object linked under this key, so reading, replacing and
    // clearing it all go through the link.
    return linkedObjectForKey(KPLRepresentationLinkShadowStyle);
}

void KPLRepresentation::setShadowStyle(const platform::ObjectPtr &style)
{
    if (style == shadowStyle())
        return;
    overlinkObjectForKey(KPLRepresentationLinkShadowStyle, style);
    informOwnersAboutChange();
}

bool KPLRepresentation::shouldReplaceStyle(KPLGenericStyle *style, KPLGenericStyle *replacement)
{
    // The class is looked up by name, and null comes back when none of that name is registered;
    // the answer is then false, as it is when either style is missing.
    const platform::Class *shadowClass = platform::Class::named(QStringLiteral("KPLShadow"));
    return style && replacement && shadowClass && style->self() == shadowStyle() &&
           replacement->isKindOf(*shadowClass);
}

void KPLRepresentation::replaceStyle(KPLGenericStyle *style, const KPLGenericStylePtr &replacement)
{
    // Acts only when the style is the one in use as shadow; any other style is ignored. The kind
    // of the replacement is tested in shouldReplaceStyle, not here.
    if (style && style->self() == shadowStyle())
        setShadowStyle(replacement);
}

void KPLRepresentation::createStylesIfNeeded()
{
    // Does work only when the shadow is switched on and no style is linked yet, so repeated calls
    // do not replace an existing style.
    if (!shadowVisiblyState() || shadowStyle())
        return;
    const KPLObjectPtr model = documentModel();
    // A caller that switches the shadow on outside a document therefore finds it off again when
    // the setter returns.
    if (!model) {
        // Outside a document there is no style to make: no shadow either.
        m_flags &= ~quint64(KPLRepresentationShadowVisible);
        return;
    }
    if (const ShadowStyleFactory &factory = shadowStyleFactory()) {
        // Without a factory, or when it answers null, the flag stays on without a style, and the
        // next flag change tries again.
        if (platform::ObjectPtr style = factory(model))
            setShadowStyle(style);
    }
}

// ---- Change messages

void KPLRepresentation::informOwnersAboutChange()
{
    // Sends the message to whatever propagate reaches; an owner that is itself a representation
    // receives it in kplRepresentationDidChange below.
    propagate([this](KPLObjectChangePropagation &receiver) {
        receiver.kplRepresentationDidChange(this);
    });
}

void KPLRepresentation::informOwnersAboutChangeInRect(const platform::Rect &rect)
{
    propagate([&](KPLObjectChangePropagation &receiver) {
        receiver.kplRepresentationDidChangeInRect(this, rect);
    });
}

void KPLRepresentation::kplObjectChanged(KPLObject *)
{
    // The caches go first, so that a redraw cannot pick up values worked out before the change.
    invalidateAllCaches();
    setNeedsDisplay();
}

void KPLRepresentation::kplDataDidChange(KPLObject *data)
{
    // Cleared before the message goes out, because a receiver may ask this representation for
    // values straight away.
    invalidateAllCaches();
    propagate([&](KPLObjectChangePropagation &receiver) {
        receiver.kplRepresentationDataChanged(this, data);
    });
}

void KPLRepresentation::kplRepresentationDidChange(KPLObject *subRepresentation)
{
    // Turns a child's message about itself into one about this representation and that child, so
    // receivers learn both where the change happened and whose child it was.
    propagate([&](KPLObjectChangePropagation &receiver) {
        receiver.kplRepresentationSubRepresentationChanged(this, subRepresentation);
    });
}

void KPLRepresentation::kplRepresentationDidChangeInRect(KPLObject *subRepresentation,
                                                         const platform::Rect &)
{
    // The rectangle is dropped on the way up: the message about a changed child has no place for
    // one, so the child counts as changed as a whole.
    kplRepresentationDidChange(subRepresentation);
}

void KPLRepresentation::didInsertSubObject(KPLObject *object, qint64 index)
{
    // An object that is not a representation has no message of its own and is reported as a
    // general change of this one. A representation is passed on with the index as it came, without
    // conversion to a relative index.
    if (!platform::cachedCast<KPLRepresentation>(object)) {
        informOwnersAboutChange();
        return;
    }
    propagate([&](KPLObjectChangePropagation &receiver) {
        receiver.kplRepresentationDidInsertSubRepresentation(this, object, index);
    });
}

void KPLRepresentation::didRemoveSubObject(KPLObject *object)
{
    // Makes the same distinction as the insertion, so that each kind of object is reported alike
    // when it comes and when it goes.
    if (!platform::cachedCast<KPLRepresentation>(object)) {
        informOwnersAboutChange();
        return;
    }
    propagate([&](KPLObjectChangePropagation &receiver) {
        receiver.kplRepresentationDidRemoveSubRepresentation(this, object);
    });
}

// ---- Caches

QVariant KPLRepresentation::cachedObjectForKey(const QString &key) const
{
    // The lock covers only the map access. Two threads that both miss may both work out the value,
    // and the later insert wins. A missing key gives an invalid QVariant.
    std::lock_guard guard(objectLock());
    return m_caches.value(key);
}

void KPLRepresentation::setCachedObject(const QVariant &object, const QString &key)
{
    std::lock_guard guard(objectLock());
    m_caches.insert(key, object);
}

void KPLRepresentation::invalidateCachedObjectForKey(const QString &key)
{
    std::lock_guard guard(objectLock());
    m_caches.remove(key);
}

void KPLRepresentation::invalidateAllCaches()
{
    // Empties the map under the same lock as the single-key methods, so a reader finds either the
    // old entry or none.
    std::lock_guard guard(objectLock());
    m_caches.clear();
}

// ---- Edits

void KPLRepresentation::addEditFlag(quint64 flags, const platform::Class &cls)
{
    // The old values kept here belong to the flags of this class alone; flags recorded for another
    // class go straight to the base.
    if (&cls != &KPLRepresentation::staticClass()) {
        Super::addEditFlag(flags, cls);
        return;
    }
    const quint64 recorded = editFlagsForClass(cls);
    // Has to stand before the early return below. If a move was recorded and a call now brings the
    // translation bit together with other transform bits, the call ends there, and the saved
    // translation alone could no longer give back the old prefix once more than the translation
    // has changed.
    if (flags & KPLRepresentationEditTransform & ~quint64(KPLRepresentationEditTranslation))
        keepOldTransformPrefix();
    // A flag any bit of which is recorded already records nothing.
    if (recorded & flags)
        return;
    // The area before the edit is asked for by the text wrap only: a
    // representation in no tree, such as one being set up before it is
    // placed, records none and answers its current area.
    if (recorded == 0 && (countOwners() > 0 || !controllers().isEmpty()))
        recordPreviousArea();
    // Saved only at the first transform edit. Later ones find the bits recorded and leave the
    // oldest value alone, which is the one an abort has to return to.
    if ((flags & KPLRepresentationEditTransform) && !(recorded & KPLRepresentationEditTransform)) {
        // Re-pairing spreads translates every page after an inserted one:
        // a translation keeps the old translation only.
        if ((flags & KPLRepresentationEditTransform) == KPLRepresentationEditTranslation)
            editingState().oldTranslation = m_transformPrefix->translation();
        else
            editingState().oldTransformPrefix = m_transformPrefix->copy();
    }
    if ((flags & KPLRepresentationEditPathBounds) && !(recorded & KPLRepresentationEditPathBounds))
        editingState().oldPathBounds = bounds();
    if ((flags & KPLRepresentationEditFlags) && !(recorded & KPLRepresentationEditFlags))
        editingState().oldRepFlags = m_flags;
    // Recorded last, once the old values are in place: the accessors for old values take these
    // flags as the sign that a saved value is valid.
    Super::addEditFlag(flags, cls);
}

namespace {

// The prefix as it was before an edit that only translated it.
VRNTransformPrefixPtr translatedBack(const VRNTransformPrefix &current,
                                     const platform::Point &oldTranslation)
{
    // With an old translation of (10, 20) and a current one of (15, 20), the copy is moved back to
    // (10, 20) and keeps the rest of the current prefix. The live prefix is left untouched.
    VRNTransformPrefixPtr old = current.copy();
    old->translateTo(oldTranslation);
    return old;
}

} // namespace

void KPLRepresentation::keepOldTransformPrefix()
{
    // There is something to do only when a translation was saved without a full prefix. A full
    // prefix already kept is older and must stay.
    if (!m_editing || m_editing->oldTransformPrefix || !m_editing->oldTranslation)
        return;
    m_editing->oldTransformPrefix = translatedBack(*m_transformPrefix, *m_editing->oldTranslation);
}

KPLRepresentation::EditingState &KPLRepresentation::editingState()
{
    // Made at first need, so a representation that is not being edited carries no record. That it
    // exists does not tell which of its values were filled in; the edit flags do.
    if (!m_editing)
        m_editing = std::make_unique<EditingState>();
    return *m_editing;
}

namespace {

// Whether the text wrap may ask the frame for the area it stood in before an
// edit: a frame that text flows around, one that holds flowable text, one
// that holds frames of its own, or one whose wrap settings changed in this
// edit (switched off before it moved, it still stood in the text). A frame
// that joins the wrap during the edit stood where no text took notice of it:
// its current area serves.
bool takesPartInTextWrap(const KPLFrameRepresentation &frame)
{
    // The two direct questions come first, so the facts about the frame's content are gathered
    // only when they decide the answer.
    if (frame.contentFlowMode() != KPLContentFlowNone ||
        frame.editFlagsForClass(KPLFrameRepresentation::staticClass()) != 0)
        return true;
    const KPLFrameContentFacts facts = kplFrameContentFacts(frame);
    return facts.flowable || facts.nested;
}

} // namespace

void KPLRepresentation::recordPreviousArea()
{
    // Frames of the text wrap alone ask for the area they stood in before an
    // edit: other representations record none, which spares them working
    // out their place on the spread at every edit (re-pairing spreads moves
    // a thousand frames).
    const auto *frame = platform::cachedCast<KPLFrameRepresentation>(this);
    if (!frame)
        return;
    // Decided afresh at each call, because the frame can enter or leave the wrap while the same
    // edit goes on.
    if (!takesPartInTextWrap(*frame)) {
        // An area recorded at an earlier live step is out of date.
        if (m_editing) {
            m_editing->previousPathBounds = {};
            m_editing->previousBoundsOversize = {};
            m_editing->previousToPageContainerTransform.reset();
        }
        return;
    }
    // Bounds, oversize and transform are taken together: the old place on the page comes out right
    // only when all three belong to the same moment.
    EditingState &state = editingState();
    state.previousPathBounds = bounds();
    state.previousBoundsOversize = boundsOversize();
    state.previousToPageContainerTransform = toPageContainerTransform();
}

void KPLRepresentation::beginEditingWithoutNeedingDisplay(bool withoutDisplay)
{
    // The edit has to be open before the flag is added, so that the flag belongs to this edit.
    beginEditing();
    if (withoutDisplay)
        addEditFlag(KPLRepresentationEditWithoutDisplay, KPLRepresentation::staticClass());
}

bool KPLRepresentation::shouldProcessEditing()
{
    const bool should = Super::shouldProcessEditing();
    // Dropped whatever the base class answers, so the next request works out the place in the page
    // container anew.
    invalidateToPageContainerTransform();
    return should;
}

quint64 KPLRepresentation::oldRepresentationFlags() const
{
    // Both tests are needed: the record may exist because of another kind of edit, and its flags
    // would then never have been filled in.
    return m_editing && (editFlagsForClass(staticClass()) & KPLRepresentationEditFlags)
               ? m_editing->oldRepFlags
               : m_flags;
}

platform::Rect KPLRepresentation::oldPathBounds() const
{
    return m_editing && (editFlagsForClass(staticClass()) & KPLRepresentationEditPathBounds)
               ? m_editing->oldPathBounds
               : bounds();
}

VRNTransformPrefixPtr KPLRepresentation::oldTransformPrefix() const
{
    // Without a recorded transform edit the answer is the live prefix itself, not a copy, so
    // changing the result would move this representation.
    if (!m_editing || !(editFlagsForClass(staticClass()) & KPLRepresentationEditTransform))
        return m_transformPrefix;
    // The full prefix has priority. The translation alone serves while the edit has done nothing
    // but move the representation.
    if (m_editing->oldTransformPrefix)
        return m_editing->oldTransformPrefix;
    if (m_editing->oldTranslation)
        return translatedBack(*m_transformPrefix, *m_editing->oldTranslation);
    return m_transformPrefix;
}

platform::Rect KPLRepresentation::previousPathBounds() const
{
    // An empty rectangle means that no area was recorded, as for a representation outside the text
    // wrap; the current bounds then answer.
    return m_editing && !m_editing->previousPathBounds.isEmpty() ? m_editing->previousPathBounds
                                                                 : bounds();
}

platform::Rect KPLRepresentation::previousBoundsOversize() const
{
    // Tested apart from the path bounds, so each falls back to its current value by itself.
    return m_editing && !m_editing->previousBoundsOversize.isEmpty()
               ? m_editing->previousBoundsOversize
               : boundsOversize();
}

platform::AffineTransform KPLRepresentation::previousToPageContainerTransform()
{
    return m_editing && m_editing->previousToPageContainerTransform
               ? *m_editing->previousToPageContainerTransform
               : toPageContainerTransform();
}

// ---- Sub-representations

QList<KPLRepresentationPtr> KPLRepresentation::subRepresentations() const
{
    // Answers a new list in list order, with other objects left out. Callers may loop over it
    // while the tree changes, as processEditing does when it calls into the children.
    QList<KPLRepresentationPtr> result;
    if (const KPLObjectList *listed = downlinks()) {
        for (const KPLObjectPtr &object : *listed) {
            if (auto representation = platform::cachedPointerCast<KPLRepresentation>(object))
                result.append(representation);
        }
    }
    return result;
}

namespace {

bool hasContentSubRepresentations(const KPLRepresentation &representation)
{
    // Stops at the first match and builds no list, which keeps the question cheap for the check
    // made at each processed edit.
    if (const KPLObjectList *listed = representation.downlinks())
        for (const KPLObjectPtr &object : *listed)
            if (platform::cachedCast<KPLContentRepresentation>(object.get()))
                return true;
    return false;
}

} // namespace

bool KPLRepresentation::hasSubRepresentationsWithParentDependentGeometry() const
{
    // Asks the direct children only and stops at the first that depends on its parent.
    for (const KPLRepresentationPtr &sub : subRepresentations()) {
        if (sub->hasParentDependentGeometry())
            return true;
    }
    return false;
}

// ---- Primitives

platform::Rect KPLRepresentation::bounds() const
{
    // Subclasses have to supply this. The base version raises, which description() below reckons
    // with.
    PLATFORM_ASSERT(false,
                    QStringLiteral("Must implement a complete subclass of KPLRepresentation!"));
    return {};
}

void KPLRepresentation::setBounds(const platform::Rect &, KPLTransformMode)
{
    PLATFORM_ASSERT(false,
                    QStringLiteral("Must implement a complete subclass of KPLRepresentation!"));
}

platform::Rect KPLRepresentation::boundsOversize() const
{
    PLATFORM_ASSERT(false,
                    QStringLiteral("Must implement a complete subclass of KPLRepresentation!"));
    return {};
}

// ---- Coding and copying

void KPLRepresentation::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    // The base class writes first, and initWithCoder reads in the same order. The key names must
    // stay the same in both methods, or existing archives lose the value.
    Super::encodeWithCoder(coder);
    coder.encodeObject(m_transformPrefix, QStringLiteral("transform"));
    // Stored as a signed number; the cast back in initWithCoder restores the same 64 bits, even
    // with the top one set.
    coder.encodeInt64(qint64(m_flags), QStringLiteral("Flags"));
    coder.encodeInt64(KPLNumberOfBlendMode(m_blendMode), QStringLiteral("_blendMode"));
    coder.encodeDouble(m_alpha, QStringLiteral("_alpha"));
}

bool KPLRepresentation::initWithCoder(platform::KeyedUnarchiver &coder)
{
    if (!Super::initWithCoder(coder))
        return false;
    auto prefix = coder.decodeObjectOfClass<VRNTransformPrefix>(QStringLiteral("transform"));
    // An archive without a prefix gets a new one, which keeps the member from being null.
    m_transformPrefix = prefix ? prefix : VRNTransformPrefix::prefix();
    m_flags = quint64(coder.decodeInt64(QStringLiteral("Flags")));
    // An archive without this key reads as -1, so the conversion and not the archive decides what
    // a missing mode means.
    m_blendMode =
        KPLOptionalBlendModeFromNumber(coder.decodeInt64(QStringLiteral("_blendMode"), -1));
    // Missing alpha reads as 1.0, the value a new representation starts with.
    m_alpha = coder.decodeDouble(QStringLiteral("_alpha"), 1.0);
    // Values worked out before decoding belong to the earlier state and must not outlive it.
    m_caches.clear();
    m_toPageContainerTransform.reset();
    // Asked at the very end, so that a failure in any of the reads above makes the whole decoding
    // fail.
    return !coder.hasFailed();
}

platform::ObjectPtr KPLRepresentation::copyWithZone(void *zone, QORReferenceTable &refTable,
                                                    QORCopySpec copySpec, QORCopySpec subCopySpec)
{
    platform::ObjectPtr result = Super::copyWithZone(zone, refTable, copySpec, subCopySpec);
    // The base class may answer this very object instead of a copy, and there is then nothing to
    // carry over.
    if (result.get() != this) {
        auto *copied = static_cast<KPLRepresentation *>(result.get());
        copied->setTransformPrefix(m_transformPrefix->copy(), KPLTransformMode::Carry);
        // Assigned directly and not through the setters, so the copy sends no notices and opens no
        // processing while it is still being made.
        copied->m_flags = m_flags;
        copied->m_blendMode = m_blendMode;
        copied->m_alpha = m_alpha;
    }
    return result;
}

QString KPLRepresentation::description() const
{
    // Stays a default rectangle when bounds() raises, so even an incomplete subclass can be
    // described.
    platform::Rect b;
    try {
        b = bounds();
    } catch (const platform::Exception &) {
        // The base class has no bounds of its own.
    }
    return QStringLiteral("%1 pathBounds:{{%2, %3}, {%4, %5}}\n")
        .arg(Super::description())
        .arg(b.minX())
        .arg(b.minY())
        .arg(b.width())
        .arg(b.height());
}

void KPLRepresentation::processEditing()
{
    // Editing stays locked while the children react, and is unlocked before the base class
    // finishes the edit.
    lockEditing();
    // Only content representations act on an edit of their owner: a page
    // whose sub-representations are its guides hands them no list and no
    // share of each.
    if (hasContentSubRepresentations(*this))
        for (const KPLRepresentationPtr &sub : subRepresentations())
            sub->processEditingOfSuperRepresentation(this);
    unlockEditing();
    // The last step of an edit records no state for a next live step: it is
    // cleared below.
    {
        // Tells processEditingLiveUpdate that this is the final step. The rollback resets the mark
        // even when the base class throws; left on, it would stop later live steps from recording
        // their area.
        const QScopedValueRollback finishing(m_finishingEdit, true);
        KPLObject::processEditing();
    }
    // Dropped only after the base class is done, because receivers of its messages may still ask
    // for the old values. From here on the accessors for old values answer the current ones.
    m_editing.reset();
    invalidateAllCaches();
}

void KPLRepresentation::performLiveUpdate()
{
    // The message goes out only when flags of this class or of the object's own class are
    // recorded; the base class step runs either way.
    if (editFlagsForClass(KPLRepresentation::staticClass()) || editFlagsForClass(objectClass()))
        propagate([this](KPLObjectChangePropagation &receiver) {
            receiver.kplRepresentationEdited(this);
        });
    Super::performLiveUpdate();
}

void KPLRepresentation::processEditingLiveUpdate()
{
    KPLObject::processEditingLiveUpdate();
    if (m_finishingEdit)
        return;
    // After each live step the current area becomes the previous one, so the next step is compared
    // with where this one ended and not with the start of the edit.
    recordPreviousArea();
}

void KPLRepresentation::abortEditing()
{
    // Without an open edit there is nothing to put back.
    if (editCounter() == 0)
        return;
    const quint64 f = editFlagsForClass(KPLRepresentation::staticClass());
    // The old values are put back in the same mode in which the edit was made, so
    // sub-representations carried along by the edit are carried back too.
    const KPLTransformMode mode = (f & KPLRepresentationEditCarriedSubRepresentations)
                                      ? KPLTransformMode::Carry
                                      : KPLTransformMode::Keep;
    // A copy, because the setters below run through the edit bookkeeping again and must not change
    // the values still to be restored.
    const EditingState old = m_editing ? *m_editing : EditingState();
    const quint64 oldFlags = old.oldRepFlags;
    const platform::Rect oldBounds = old.oldPathBounds;
    VRNTransformPrefixPtr oldPrefix = old.oldTransformPrefix;
    // Worked out before anything is restored, while the current prefix still differs from the old
    // one by the translation alone.
    if (!oldPrefix && old.oldTranslation)
        oldPrefix = translatedBack(*m_transformPrefix, *old.oldTranslation);
    // The recorded flags decide what is put back: a value whose flag is missing was never saved,
    // and the copy holds just a default for it.
    if (f & KPLRepresentationEditFlags)
        setRepresentationFlags(oldFlags);
    if (f & KPLRepresentationEditPathBounds)
        setPathBounds(oldBounds, mode);
    // Comes after the bounds, so the old prefix has the last word on the placement.
    if ((f & KPLRepresentationEditTransform) && oldPrefix)
        setTransformPrefix(oldPrefix, mode);
    // Ends the edit in the base class only after the old values are back, so the restoring still
    // takes place within it.
    KPLObject::abortEditing();
}

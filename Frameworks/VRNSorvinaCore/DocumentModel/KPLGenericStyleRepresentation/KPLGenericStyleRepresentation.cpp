/*
 * Ties one style to one user of it. The style is held as a linked object under a fixed key, the
 * user as a plain pointer and the override hints as an attribute, so the link and the hints are
 * kept by the base object. A change of style raises edit flag 1, which saves the style before the
 * change until processEditing() has run. Change and live-update callbacks are passed on to the
 * user, if there is one.
 */
#include "KPLGenericStyleRepresentation.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

const QString KPLGenericStyleRepresentationLinkedStyle =
    QStringLiteral("KPLGenericStyleRepresentationLinkedStyle");
const QString KPLGenericStyleRepresentationChangedNotificationName =
    QStringLiteral("KPLGenericStyleRepresentationChangedNotification");

namespace {
const QString OverrideHintsKey = QStringLiteral("OverrideHints");
}

PLATFORM_DEFINE_CLASS(KPLGenericStyleRepresentation, [](platform::Class &c) { c.setVersion(1); })

std::shared_ptr<KPLGenericStyleRepresentation>
KPLGenericStyleRepresentation::representationWithStyle(const KPLGenericStylePtr &style,
                                                       KPLStyleRepresentationUser *user)
{
    auto representation = std::make_shared<KPLGenericStyleRepresentation>();
    representation->initWithStyle(style, user);
    return representation;
}

void KPLGenericStyleRepresentation::initWithStyle(const KPLGenericStylePtr &style,
                                                  KPLStyleRepresentationUser *user)
{
    init();
    // The user is set after the style, so on a fresh object nothing raised by the linking reaches
    // a user that is still being set up.
    setStyle(style);
    setUser(user);
}

KPLGenericStylePtr KPLGenericStyleRepresentation::style() const
{
    return platform::cachedPointerCast<KPLGenericStyle>(
        linkedObjectForKey(KPLGenericStyleRepresentationLinkedStyle));
}

void KPLGenericStyleRepresentation::setStyle(const KPLGenericStylePtr &style)
{
    // The flag has to go up before the link changes, because addEditFlag() reads style() at that
    // moment to save the old one.
    addEditFlag(1, staticClass());
    const bool linked = bool(linkedObjectForKey(KPLGenericStyleRepresentationLinkedStyle));
    if (style) {
        // The key holds one style at a time, so the former link is dropped before the new one is
        // made. A null style just unlinks.
        if (linked)
            unlinkObjectForKey(KPLGenericStyleRepresentationLinkedStyle);
        linkObject(style, KPLGenericStyleRepresentationLinkedStyle);
    } else if (linked) {
        unlinkObjectForKey(KPLGenericStyleRepresentationLinkedStyle);
    }
    // While editing is held back the flag stays up, and a second change keeps the first saved
    // style: going from A to B to C, oldStyle() still answers A.
    if (shouldProcessEditing())
        processEditing();
}

KPLGenericStylePtr KPLGenericStyleRepresentation::oldStyle() const
{
    // Without a pending change of style the old and the current style are the same.
    if (editFlagsForClass(staticClass()) & 1)
        return m_oldStyle;
    return style();
}

void KPLGenericStyleRepresentation::addOverrideHint(const QString &key)
{
    QStringList hints = overrideHints();
    // A hint is stored once; adding it again leaves the attribute untouched.
    if (hints.contains(key))
        return;
    hints.append(key);
    setAttribute(OverrideHintsKey, hints);
}

void KPLGenericStyleRepresentation::setOverrideHints(const QStringList &hints)
{
    // An empty list removes the attribute, so that hasOverrideHints() turns false.
    if (hints.isEmpty())
        removeAttribute(OverrideHintsKey);
    else
        setAttribute(OverrideHintsKey, hints);
}

void KPLGenericStyleRepresentation::removeOverrideHint(const QString &key)
{
    if (!hasOverrideHints())
        return;
    QStringList hints = overrideHints();
    hints.removeAll(key);
    setAttribute(OverrideHintsKey, hints);
}

void KPLGenericStyleRepresentation::removeOverrideHints(const QStringList &keys)
{
    for (const QString &key : keys)
        removeOverrideHint(key);
}

void KPLGenericStyleRepresentation::removeAllOverrideHints()
{
    removeAttribute(OverrideHintsKey);
}

QStringList KPLGenericStyleRepresentation::overrideHints() const
{
    return attribute(OverrideHintsKey).toStringList();
}

bool KPLGenericStyleRepresentation::hasOverrideHints() const
{
    // Tests for the attribute itself, not for its contents: a stored empty list counts as having
    // hints.
    return attribute(OverrideHintsKey).isValid();
}

bool KPLGenericStyleRepresentation::shouldOverrideForHint(const QString &key) const
{
    return overrideHints().contains(key);
}

bool KPLGenericStyleRepresentation::belongsToDocumentOrUser() const
{
    return belongsToDocument() || m_user != nullptr;
}

bool KPLGenericStyleRepresentation::isEqual(const KPLGenericStyleRepresentation &other) const
{
    // Both must be of exactly the same class and share the same user and the same style object;
    // two styles with equal contents are not enough.
    if (&other.objectClass() != &objectClass() || other.m_user != m_user ||
        other.style() != style())
        return false;
    // Tells a stored empty list from no list, which overrideHints() returns alike.
    if (hasOverrideHints() != other.hasOverrideHints())
        return false;
    return overrideHints() == other.overrideHints();
}

QString KPLGenericStyleRepresentation::description() const
{
    const KPLGenericStylePtr style = this->style();
    return QStringLiteral("%1 style:%2 user:%3")
        .arg(KPLObject::description(), style ? style->description() : QStringLiteral("(null)"))
        .arg(quintptr(m_user), 0, 16);
}

bool KPLGenericStyleRepresentation::shouldReplaceStyle(KPLGenericStyle *style,
                                                       KPLGenericStyle *replacement)
{
    // The replacement must have exactly the class of the style now linked, so a subclass is
    // refused too.
    return style && style == this->style().get() && replacement &&
           &replacement->objectClass() == &style->objectClass();
}

void KPLGenericStyleRepresentation::replaceStyle(KPLGenericStyle *style,
                                                 const KPLGenericStylePtr &replacement)
{
    // A style that is not the linked one is ignored, so the call can go to users that have already
    // moved on.
    if (style && style == this->style().get())
        setStyle(replacement);
}

void KPLGenericStyleRepresentation::tellUser()
{
    if (m_user)
        m_user->styleRepresentationChanged(this);
}

void KPLGenericStyleRepresentation::kplObjectChanged(KPLObject *)
{
    tellUser();
}

void KPLGenericStyleRepresentation::kplDataDidChange(KPLObject *)
{
    tellUser();
}

void KPLGenericStyleRepresentation::performLiveUpdate()
{
    tellUser();
    KPLObject::performLiveUpdate();
}

void KPLGenericStyleRepresentation::addEditFlag(quint64 flags, const platform::Class &cls)
{
    if (&cls == &staticClass()) {
        // A flag already pending returns early, which protects the saved style from being
        // overwritten by a later change in the same round of editing. Flags of other classes go
        // straight to the base.
        if (editFlagsForClass(cls) & flags)
            return;
        if (flags == 1)
            m_oldStyle = style();
    }
    KPLObject::addEditFlag(flags, cls);
}

void KPLGenericStyleRepresentation::processEditing()
{
    KPLObject::processEditing();
    // Released after the base has done its work, so the former style is not kept alive longer than
    // the edit.
    m_oldStyle.reset();
}

void KPLGenericStyleRepresentation::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    PLATFORM_ASSERT(coder.allowsKeyedCoding() == true,
                    QStringLiteral("[coder allowsKeyedCoding] == YES"));
    KPLObject::encodeWithCoder(coder);
}

bool KPLGenericStyleRepresentation::initWithCoder(platform::KeyedUnarchiver &coder)
{
    PLATFORM_ASSERT(coder.allowsKeyedCoding() == true,
                    QStringLiteral("[coder allowsKeyedCoding] == YES"));
    if (!KPLObject::initWithCoder(coder))
        return false;
    // The user is not archived, so a decoded record starts without one.
    m_user = nullptr;
    return true;
}

platform::ObjectPtr KPLGenericStyleRepresentation::copyWithZone(void *zone,
                                                                QORReferenceTable &refTable,
                                                                QORCopySpec copySpec,
                                                                QORCopySpec subCopySpec)
{
    platform::ObjectPtr result = KPLObject::copyWithZone(zone, refTable, copySpec, subCopySpec);
    // With specs 1 and 4, or when the result is this very object, the user must stay as it is.
    // Otherwise the copy starts without a user, since the original's user knows nothing of it.
    if (result.get() != this && copySpec != 1 && copySpec != 4) {
        auto *copied = static_cast<KPLGenericStyleRepresentation *>(result.get());
        copied->m_user = nullptr;
        const KPLGenericStylePtr mine = style();
        // Style type 1 is carried over to the style that the copy links.
        if (mine && mine->styleType() == 1) {
            if (const KPLGenericStylePtr theirs = copied->style())
                theirs->setStyleType(1);
        }
    }
    return result;
}

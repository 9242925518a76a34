/*
 * Keeps a style's rasterizer group as a named link rather than a member, and beside it a small
 * creator record. Every read of the group goes through the link, so the setter, the bounds methods
 * and the header's rasterizer helpers all see the same object. Changes inside the group come back
 * through observation and are passed on as a need to redraw. Coding and copying let the generic
 * style do its part first and then add the creator record.
 */
#include "KPLRasterizerGroupStyle.h"

#include "DocumentModel/KPLRepresentation/KPLRepresentation.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

const QString KPLLineStrokeStyleRasterizerGroup = QStringLiteral("RasterizerGroup");

// Assigning an empty record clears the name and puts the identifier back to its default,
// 9223372036854775807. The link is set directly, so none of the setter's change notices or edit
// processing run here.
void KPLRasterizerGroupStyle::resetCreatorAndLinkGroup(const KPLRasterizerGroupPtr &group)
{
    m_creator = {};
    overlinkObjectForKey(KPLLineStrokeStyleRasterizerGroup, group);
}

KPLRasterizerGroupPtr KPLRasterizerGroupStyle::rasterizerGroup() const
{
    return platform::cachedPointerCast<KPLRasterizerGroup>(
        linkedObjectForKey(KPLLineStrokeStyleRasterizerGroup));
}

void KPLRasterizerGroupStyle::setRasterizerGroup(const KPLRasterizerGroupPtr &group)
{
    // Setting the group already linked, or null when there is none, sends no notices and starts no
    // edit.
    if (group == rasterizerGroup())
        return;
    willChangeValueForKey(QStringLiteral("rasterizerGroup"));
    if (group)
        overlinkObjectForKey(KPLLineStrokeStyleRasterizerGroup, group);
    else
        unlinkObjectForKey(KPLLineStrokeStyleRasterizerGroup);
    // The link has already changed when the edit is processed, and the closing notice goes out
    // only after that. Keep this order, so that whatever runs in processEditing reads the new
    // group.
    addEditFlag(2, KPLGenericStyle::staticClass());
    processEditing();
    didChangeValueForKey(QStringLiteral("rasterizerGroup"));
}

QString KPLRasterizerGroupStyle::creatorClassName() const
{
    std::lock_guard lock(objectLock());
    return m_creator.creatorClassName;
}

void KPLRasterizerGroupStyle::setCreatorClassName(const QString &name)
{
    std::lock_guard lock(objectLock());
    m_creator.creatorClassName = name;
}

platform::Rect KPLRasterizerGroupStyle::boundsOversize(KPLRepresentation *representation,
                                                       const platform::Rect &proposal,
                                                       bool ignoringMitreLimit)
{
    KPLRasterizerGroupPtr group = rasterizerGroup();
    return group ? group->boundsOversize(representation, proposal, ignoringMitreLimit) : proposal;
}

platform::Rect KPLRasterizerGroupStyle::boundsOversizeWhenShown(KPLRasterizerGroupStyle *style,
                                                                quint64 shownFlag,
                                                                KPLRepresentation *representation,
                                                                const platform::Rect &proposal,
                                                                bool ignoringMitreLimit)
{
    // The null checks come first because the flag is read through the representation.
    if (!style || !representation || !representation->checkRepresentationFlag(shownFlag))
        return proposal;
    return style->boundsOversize(representation, proposal, ignoringMitreLimit);
}

QSet<QString> KPLRasterizerGroupStyle::observableKeyPaths() const
{
    return KPLGenericStyle::observableKeyPaths() << QStringLiteral("rasterizerGroup");
}

void KPLRasterizerGroupStyle::observeValueForKeyPath(const QString &keyPath,
                                                     platform::Object *object,
                                                     const platform::KeyValueChange &change,
                                                     void *context)
{
    // A change in the group is announced again as one of this style's "needsDisplay": the prior
    // notice opens the pair and the later one closes it. Both the context and the object's class
    // must match; anything else is left to the generic style.
    if (context == observationContext() && platform::cachedCast<KPLRasterizerGroup>(object)) {
        if (change.isPrior)
            willChangeValueForKey(QStringLiteral("needsDisplay"));
        else
            didChangeValueForKey(QStringLiteral("needsDisplay"));
        return;
    }
    KPLGenericStyle::observeValueForKeyPath(keyPath, object, change, context);
}

void KPLRasterizerGroupStyle::encodeCreator(const KPLStyleCreatorInfo &info,
                                            platform::KeyedArchiver &coder)
{
    // The test is for null, not empty: an empty name that is not null is still written.
    if (!info.creatorClassName.isNull())
        coder.encodeString(info.creatorClassName, QStringLiteral("creatorClassName"));
    // The cast keeps all 64 bits: 18446744073709551615 is stored as -1, and decodeCreator's cast
    // turns it back.
    coder.encodeInt64(qint64(info.styleIdentifier), QStringLiteral("styleIdentifier"));
}

KPLStyleCreatorInfo KPLRasterizerGroupStyle::decodeCreator(platform::KeyedUnarchiver &coder)
{
    KPLStyleCreatorInfo info;
    const QVariant name = coder.decodeValue(QStringLiteral("creatorClassName"));
    // A missing name, or a value of another type, leaves the name null, so the style counts as not
    // managed by a creator.
    if (name.userType() == QMetaType::QString)
        info.creatorClassName = name.toString();
    // Without the key the identifier keeps the default of the record.
    if (coder.containsValueForKey(QStringLiteral("styleIdentifier")))
        info.styleIdentifier = quint64(coder.decodeInt64(QStringLiteral("styleIdentifier")));
    return info;
}

void KPLRasterizerGroupStyle::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    PLATFORM_PARAMETER_ASSERT(coder.allowsKeyedCoding());
    KPLGenericStyle::encodeWithCoder(coder);
    // Taken after the generic style has encoded, so the lock is held for the creator record alone.
    std::lock_guard lock(objectLock());
    encodeCreator(m_creator, coder);
}

bool KPLRasterizerGroupStyle::initWithCoder(platform::KeyedUnarchiver &coder)
{
    if (!KPLGenericStyle::initWithCoder(coder))
        return false;
    m_creator = decodeCreator(coder);
    // Asked after the creator is read, so a failure there also rejects the style.
    return !coder.hasFailed();
}

platform::ObjectPtr KPLRasterizerGroupStyle::copyWithZone(void *zone, QORReferenceTable &refTable,
                                                          QORCopySpec copySpec,
                                                          QORCopySpec subCopySpec)
{
    platform::ObjectPtr result =
        KPLGenericStyle::copyWithZone(zone, refTable, copySpec, subCopySpec);
    // When the copy is this very style there is nothing to carry over, and under a reference spec
    // the result's creator is left as it is.
    if (result.get() != this && !isReferenceSpec(copySpec))
        static_cast<KPLRasterizerGroupStyle *>(result.get())->m_creator = m_creator;
    return result;
}

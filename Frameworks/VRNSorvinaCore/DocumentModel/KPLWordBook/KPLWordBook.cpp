/*
 * Ties a style to the single root entry under which its tree of words hangs. Initialisation names
 * the style and links a new group as root; later the root can be exchanged or removed, so counting
 * allows for a null root.
 */
#include "KPLWordBook.h"
#include "Runtime/CachedCast.h"

PLATFORM_DEFINE_CLASS(KPLWordBook, [](platform::Class &c) { c.setVersion(1); })

namespace {

const QString RootEntryLink = QStringLiteral("rootEntry");

} // namespace

void KPLWordBook::initForDocument(const KPLObjectPtr &document)
{
    KPLGenericStyle::initForDocument(document);
    setName(localized(QStringLiteral("DefaultWordBookName"), QStringLiteral("KPLStyle")));
    linkObject(KPLWordBookEntry::wordBookGroupEntry(), RootEntryLink);
}

KPLWordBookPtr KPLWordBook::createStyleForDocument(const KPLObjectPtr &document)
{
    return KPLObject::createForDocument<KPLWordBook>(document);
}

KPLWordBookEntryPtr KPLWordBook::rootEntry() const
{
    return platform::cachedPointerCast<KPLWordBookEntry>(linkedObjectForKey(RootEntryLink));
}

void KPLWordBook::setRootEntry(const KPLWordBookEntryPtr &entry)
{
    if (entry == rootEntry())
        return;
    // The flag is raised before the link changes and processing follows once the new root is a
    // group. Setting the current root again returns earlier and leaves no edit.
    addEditFlag(1, staticClass());
    if (entry) {
        overlinkObjectForKey(RootEntryLink, entry);
        entry->setGroupState(true);
    } else {
        unlinkObjectForKey(RootEntryLink);
    }
    processEditingIfAllowed();
}

qint64 KPLWordBook::countEntries() const
{
    const auto root = rootEntry();
    return root ? root->countTotalEntries() : 0;
}

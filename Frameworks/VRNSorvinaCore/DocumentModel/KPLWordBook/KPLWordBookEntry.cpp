/*
 * Keeps a tree of words whose values are object attributes and whose sub-words are listed
 * sub-objects. Adding an entry looks for its place by comparing words without case, and renaming
 * one makes the group that holds it sort again. Insertion through insertObject admits this class
 * only, and the unchecked casts of sub-objects in the other methods rely on that. Counting and
 * equality descend the tree recursively.
 */
#include "KPLWordBookEntry.h"

#include "DocumentModel/KPLObject/KPLObjectReasons.h"

PLATFORM_DEFINE_CLASS(KPLWordBookEntry, [](platform::Class &c) { c.setVersion(1); })

namespace {

const QString WordKey = QStringLiteral("word");
const QString CompareOptionKey = QStringLiteral("cmpOpt");
const QString GroupKey = QStringLiteral("group");
const QString SearchKey = QStringLiteral("search");
const QString AddOutsideKey = QStringLiteral("addOutside");

[[noreturn]] void raiseInvalidWordBookArgument()
{
    KPLObjectReasons::raise(KPLOBJInvalArgException, KPLOBJInvalArgException_F);
}

// The getters need no default for a missing flag, since an invalid QVariant converts to false.
void setWordBookFlag(KPLObject &entry, const QString &key, bool value)
{
    // A flag that is off is stored as missing.
    entry.setAttribute(key, value ? QVariant(true) : QVariant());
}

} // namespace

void KPLWordBookEntry::init()
{
    KPLObject::init();
    setAttribute(WordKey, QStringLiteral(""));
    setAttribute(CompareOptionKey, quint64(1));
}

KPLWordBookEntryPtr KPLWordBookEntry::wordBookEntry()
{
    return platform::create<KPLWordBookEntry>();
}

KPLWordBookEntryPtr KPLWordBookEntry::wordBookEntryWithWord(const QString &word)
{
    auto entry = wordBookEntry();
    entry->setWord(word);
    return entry;
}

KPLWordBookEntryPtr KPLWordBookEntry::wordBookGroupEntry()
{
    auto entry = wordBookEntry();
    entry->setGroupState(true);
    return entry;
}

KPLWordBookEntryPtr KPLWordBookEntry::wordBookGroupEntryWithWord(const QString &word)
{
    auto entry = wordBookGroupEntry();
    entry->setWord(word);
    return entry;
}

QString KPLWordBookEntry::word() const
{
    return attribute(WordKey).toString();
}

void KPLWordBookEntry::setWord(const QString &word)
{
    // Only a null string is refused; an empty one that is not null is a valid word.
    if (word.isNull())
        raiseInvalidWordBookArgument();
    // This comparison is exact, so changing "apple" to "Apple" is stored although compare calls
    // the two equal.
    if (word == this->word())
        return;
    setAttribute(WordKey, word);
    // The new word may belong elsewhere among its siblings, and addEntry finds its position by
    // assuming they are in order. An entry outside a group has nothing to re-sort.
    if (auto group = groupEntry())
        group->sortEntries();
}

quint64 KPLWordBookEntry::compareOption() const
{
    return attribute(CompareOptionKey).toULongLong();
}

void KPLWordBookEntry::setCompareOption(quint64 option)
{
    setAttribute(CompareOptionKey, option);
}

bool KPLWordBookEntry::isGroup() const
{
    return attribute(GroupKey).toBool();
}

void KPLWordBookEntry::setGroupState(bool group)
{
    setWordBookFlag(*this, GroupKey, group);
}

bool KPLWordBookEntry::searchForWord() const
{
    return attribute(SearchKey).toBool();
}

void KPLWordBookEntry::setSearchForWord(bool search)
{
    setWordBookFlag(*this, SearchKey, search);
}

bool KPLWordBookEntry::addOutside() const
{
    return attribute(AddOutsideKey).toBool();
}

void KPLWordBookEntry::setAddOutside(bool addOutside)
{
    setWordBookFlag(*this, AddOutsideKey, addOutside);
}

void KPLWordBookEntry::addEntry(const KPLWordBookEntryPtr &entry)
{
    if (!entry)
        raiseInvalidWordBookArgument();
    // Appending is the default and stays in force when no listed word is greater. Adding "Banana"
    // to "Apple", "cherry" stops at "cherry" and inserts at index 1.
    qint64 index = count();
    if (!entry->word().isEmpty()) {
        for (qint64 i = 0; i < count(); ++i) {
            const auto *other = static_cast<const KPLWordBookEntry *>(objectAtIndex(i).get());
            // Strictly greater, so an entry goes behind those with an equal word: "apple" added to
            // "Apple", "Banana" gets index 1.
            if (other->compare(*entry) > 0) {
                index = i;
                break;
            }
        }
    }
    insertObject(entry, index);
}

void KPLWordBookEntry::removeEntry(const KPLWordBookEntryPtr &entry)
{
    if (!entry)
        raiseInvalidWordBookArgument();
    // Removal goes by identity: a different entry with the same word stays in the list.
    removeObjectIdenticalTo(entry.get());
}

void KPLWordBookEntry::insertObject(const KPLObjectPtr &object, qint64 index)
{
    // Checked before the base class is called, so a refused object never reaches the list.
    // Subclasses are refused too.
    if (!object || !object->isMemberOf(staticClass()))
        raiseInvalidWordBookArgument();
    KPLObject::insertObject(object, index);
    // countTotalEntries looks below a sub-entry only when its group flag is set, so without this
    // line the inserted object could be missing from totals.
    setGroupState(true);
}

// A group counts as an entry itself besides its contents: a word and a group of two words give 1 +
// 1 + 2 = 4.
qint64 KPLWordBookEntry::countTotalEntries() const
{
    qint64 total = 0;
    for (const auto &entry : entries()) {
        ++total;
        if (entry->isGroup())
            total += entry->countTotalEntries();
    }
    return total;
}

KPLWordBookEntryPtr KPLWordBookEntry::entryAtIndex(qint64 index) const
{
    return std::static_pointer_cast<KPLWordBookEntry>(objectAtIndex(index));
}

QList<KPLWordBookEntryPtr> KPLWordBookEntry::entries() const
{
    QList<KPLWordBookEntryPtr> result;
    for (const auto &object : objects())
        result.append(std::static_pointer_cast<KPLWordBookEntry>(object));
    return result;
}

KPLWordBookEntryPtr KPLWordBookEntry::entryForWord(const QString &word) const
{
    if (word.isEmpty())
        return nullptr;
    // Case matters here, unlike in compare: with only "Apple" listed, "apple" is not found.
    for (const auto &entry : entries())
        if (entry->word() == word)
            return entry;
    return nullptr;
}

KPLWordBookEntryPtr KPLWordBookEntry::groupEntry() const
{
    const KPLObjectList groups = ownersOfKind(staticClass());
    return groups.isEmpty() ? nullptr : std::static_pointer_cast<KPLWordBookEntry>(groups.first());
}

int KPLWordBookEntry::compare(const KPLWordBookEntry &other) const
{
    return word().compare(other.word(), Qt::CaseInsensitive);
}

bool KPLWordBookEntry::isEqual(const platform::Object *object) const
{
    if (object == this)
        return true;
    if (!object || !object->isMemberOf(staticClass()))
        return false;
    return isEqualToWordBookEntry(*static_cast<const KPLWordBookEntry *>(object));
}

bool KPLWordBookEntry::isEqualToWordBookEntry(const KPLWordBookEntry &other) const
{
    if (compare(other) != 0)
        return false;
    if (!isGroup())
        return true;
    // Equal counts are needed before the loop, which uses the same index on both sides.
    if (count() != other.count())
        return false;
    for (qint64 i = 0; i < count(); ++i)
        if (!entryAtIndex(i)->isEqualToWordBookEntry(*other.entryAtIndex(i)))
            return false;
    return true;
}

void KPLWordBookEntry::sortEntries()
{
    sortUsingComparator([](KPLObject *a, KPLObject *b) {
        return static_cast<KPLWordBookEntry *>(a)->compare(*static_cast<KPLWordBookEntry *>(b)) < 0;
    });
    // Done after the sort, so that whatever is cached next reflects the new order.
    invalidateListedLinksCaches();
}

/*
 * Tests word books, which are trees of entries where an entry holding others is a group. Groups
 * keep their entries sorted without regard to case and move an entry when its word changes; lookup
 * goes by the exact word, while equality ignores case. Refused insertions and words throw and must
 * leave the entry as it was. The last test builds a book in a document, counts its tree, sends it
 * through the keyed archiver and then gives it a new root.
 */
#include "DocumentTestSupport.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLWordBook/KPLWordBook.h"
#include "DocumentModel/KPLWordBookManager/KPLWordBookManager.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

#include "Runtime/Exception.h"

#include <gtest/gtest.h>

namespace {

// Used to show that insertObject refuses even a subclass of KPLWordBookEntry; being derived from
// the entry class is not enough.
class DerivedWordBookEntry : public KPLWordBookEntry
{
    PLATFORM_OBJECT(DerivedWordBookEntry, KPLWordBookEntry)
};

// Lists the words in the group's own order and does not go into nested groups, so it shows the
// sorting directly.
QStringList wordsOf(const KPLWordBookEntryPtr &group)
{
    QStringList words;
    for (const auto &entry : group->entries())
        words << entry->word();
    return words;
}

} // namespace

PLATFORM_DEFINE_CLASS(DerivedWordBookEntry, [](platform::Class &) {})

TEST(WordBook, EntriesStandInCaseInsensitiveOrder)
{
    struct Case
    {
        QStringList added;
        QStringList expected;
    };
    // Words that differ just in case keep the order in which they were added, so "apple" stays
    // before "Apple". An empty word goes behind the others instead of first.
    const QList<Case> cases = {
        {{"banana", "Apple", "cherry"}, {"Apple", "banana", "cherry"}},
        {{"apple", "Apple"}, {"apple", "Apple"}},
        {{"b", "", "a"}, {"a", "b", ""}},
    };
    for (const Case &c : cases) {
        auto group = KPLWordBookEntry::wordBookGroupEntry();
        for (const QString &word : c.added)
            group->addEntry(KPLWordBookEntry::wordBookEntryWithWord(word));
        EXPECT_EQ(wordsOf(group), c.expected) << c.added.join(',').toStdString();
    }

    // A renamed entry moves to its new place in its group.
    auto group = KPLWordBookEntry::wordBookGroupEntry();
    for (const char *word : {"alpha", "beta", "gamma"})
        group->addEntry(KPLWordBookEntry::wordBookEntryWithWord(QString::fromLatin1(word)));
    // Setting the word of an entry that is in a group re-sorts the group: the entry at index 0 is
    // found at index 2 afterwards and still names the same group.
    group->entryAtIndex(0)->setWord(QStringLiteral("Zeta"));
    EXPECT_EQ(wordsOf(group), QStringList({"beta", "gamma", "Zeta"}));
    EXPECT_EQ(group->entryAtIndex(2)->groupEntry(), group);
    EXPECT_FALSE(group->isMemberOfAGroup());
}

TEST(WordBook, LookupIsExactWhileEqualityIgnoresCase)
{
    auto group = KPLWordBookEntry::wordBookGroupEntry();
    auto apple = KPLWordBookEntry::wordBookEntryWithWord(QStringLiteral("Apple"));
    group->addEntry(apple);
    EXPECT_EQ(group->entryForWord(QStringLiteral("Apple")), apple);
    EXPECT_FALSE(group->containsWord(QStringLiteral("apple")));
    // A null word finds nothing, not an entry with an empty word.
    EXPECT_FALSE(group->entryForWord(QString()));
    auto lower = KPLWordBookEntry::wordBookEntryWithWord(QStringLiteral("apple"));
    EXPECT_TRUE(apple->isEqualToWordBookEntry(*lower));
    EXPECT_TRUE(apple->isEqual(lower.get()));
    EXPECT_EQ(apple->compareOption(), 1u);

    // Groups are equal only with pairwise equal entries.
    auto first = KPLWordBookEntry::wordBookGroupEntryWithWord(QStringLiteral("Fruit"));
    auto second = KPLWordBookEntry::wordBookGroupEntryWithWord(QStringLiteral("fruit"));
    first->addEntry(KPLWordBookEntry::wordBookEntryWithWord(QStringLiteral("pear")));
    // The words Fruit and fruit match, but one group has an entry and the other has none.
    EXPECT_FALSE(first->isEqualToWordBookEntry(*second));
    second->addEntry(KPLWordBookEntry::wordBookEntryWithWord(QStringLiteral("PEAR")));
    EXPECT_TRUE(first->isEqualToWordBookEntry(*second));
}

TEST(WordBook, RefusedInsertionsLeaveTheTreeUnchanged)
{
    // An entry without entries is no group. The refused calls cover a wrong class, a null entry
    // and a null word.
    auto leaf = KPLWordBookEntry::wordBookEntryWithWord(QStringLiteral("leaf"));
    EXPECT_FALSE(leaf->isGroup());
    EXPECT_THROW(leaf->insertObject(platform::create<DerivedWordBookEntry>(), 0),
                 platform::Exception);
    EXPECT_THROW(leaf->insertObject(platform::create<KPLObject>(), 0), platform::Exception);
    EXPECT_THROW(leaf->addEntry(nullptr), platform::Exception);
    EXPECT_THROW(leaf->setWord(QString()), platform::Exception);
    // None of the refused calls may leave a trace: the count, the kind of the entry and its word
    // are as before.
    EXPECT_EQ(leaf->countEntries(), 0);
    EXPECT_FALSE(leaf->isGroup());
    EXPECT_EQ(leaf->word(), QStringLiteral("leaf"));

    // The first entry accepted turns the leaf into a group.
    leaf->insertObject(KPLWordBookEntry::wordBookEntryWithWord(QStringLiteral("sub")), 0);
    EXPECT_TRUE(leaf->isGroup());
    // Keeps the entry alive after its removal, so that its link to the group can be checked.
    auto sub = leaf->entryAtIndex(0);
    leaf->removeEntry(sub);
    EXPECT_EQ(leaf->countEntries(), 0);
    EXPECT_FALSE(sub->isMemberOfAGroup());
}

TEST(WordBook, CountsTheWholeTreeAndSurvivesTheDocumentArchive)
{
    coretests::TestDomainScope scope;
    auto document = scope.makeDocument();
    auto model = document->model();
    auto book = KPLWordBook::createStyleForDocument(model);
    ASSERT_TRUE(book->rootEntry());
    EXPECT_TRUE(book->rootEntry()->isGroup());
    // The root is a group without a word; it stands for the book itself.
    EXPECT_TRUE(book->rootEntry()->word().isEmpty());
    EXPECT_EQ(book->name(), QStringLiteral("Word Book"));

    auto root = book->rootEntry();
    root->addEntry(KPLWordBookEntry::wordBookEntryWithWord(QStringLiteral("kerning")));
    root->addEntry(KPLWordBookEntry::wordBookEntryWithWord(QStringLiteral("leading*")));
    auto group = KPLWordBookEntry::wordBookGroupEntryWithWord(QStringLiteral("Colour"));
    // This flag and the one set on "magenta" below differ from the neighbouring entries, so the
    // archive check can tell that they were kept.
    group->setSearchForWord(true);
    for (const char *word : {"cyan", "magenta", "yellow"})
        group->addEntry(KPLWordBookEntry::wordBookEntryWithWord(QString::fromLatin1(word)));
    group->entryAtIndex(1)->setAddOutside(true);
    root->addEntry(group);
    // Two words, the group Colour and its three words make 6. The root is not counted, the nested
    // group is.
    EXPECT_EQ(book->countEntries(), 6);

    auto manager = std::static_pointer_cast<KPLDoc>(model)->wordBookManager();
    ASSERT_TRUE(manager);
    // The typed getter and the lookup by the name of the managed class must lead to the same
    // manager.
    EXPECT_EQ(manager, std::static_pointer_cast<KPLDoc>(model)->styleManagerForUsedClass(
                           QStringLiteral("KPLWordBook")));
    EXPECT_EQ(manager->managedStyleTypeName(), QStringLiteral("Word Books"));

    VRNKeyedArchiver archiver;
    archiver.encodeDefaultRootObject(book);
    platform::Error error;
    auto decoded = std::dynamic_pointer_cast<KPLWordBook>(
        VRNKeyedUnarchiver::unarchiveObjectWithData(archiver.encodedData(), model, &error));
    ASSERT_TRUE(decoded) << error.localizedDescription().toStdString();
    ASSERT_TRUE(decoded->rootEntry());
    EXPECT_EQ(decoded->countEntries(), 6);
    // This comparison ignores case, so the lookups below, which need the exact spelling, check
    // more than it does.
    EXPECT_TRUE(decoded->rootEntry()->isEqualToWordBookEntry(*root));
    auto decodedGroup = decoded->rootEntry()->entryForWord(QStringLiteral("Colour"));
    ASSERT_TRUE(decodedGroup);
    EXPECT_TRUE(decodedGroup->searchForWord());
    EXPECT_TRUE(decodedGroup->entryForWord(QStringLiteral("magenta"))->addOutside());
    // The link from an entry up to its group must be there again after reading.
    EXPECT_EQ(decodedGroup->groupEntry(), decoded->rootEntry());

    auto replacement = KPLWordBookEntry::wordBookEntry();
    // Being made the root makes the plain entry a group. The old tree is dropped with the old
    // root, so the count falls from 6 to 0.
    decoded->setRootEntry(replacement);
    EXPECT_EQ(decoded->rootEntry(), replacement);
    EXPECT_TRUE(replacement->isGroup());
    EXPECT_EQ(decoded->countEntries(), 0);
}

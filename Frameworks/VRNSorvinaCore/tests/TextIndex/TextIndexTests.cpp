// Indexes of a real document: generation from a word book over texts laid
// out in frames on pages, index markers switched into the texts undoably,
// index fields written from the tree, and the table of contents.

#include "DocumentTestSupport.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLIndex/KPLIndex.h"
#include "DocumentModel/KPLIndexManager/KPLIndexManager.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModel/KPLTableOfContents/KPLTableOfContentsGenerator.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModel/KPLWordBook/KPLWordBook.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"
#include "TextSystem/AttributedStringAdditions/TextStorageAdditions.h"
#include "TextSystem/KPLTextFrameTypeHandler/KPLTextFrameTypeHandler.h"
#include "TextSystem/VRNIndexMarkerTextGenerator/VRNIndexMarkerTextGenerator.h"
#include "TextSystem/VRNIndexTextGenerator/VRNIndexTextGenerator.h"
#include "TextSystem/VRNTextFieldAttachment/VRNTextFieldAttachment.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"
#include "TextSystem/VRNTextStorageUndoables/VRNTextStorageUndoables.h"

#include "Foundation/UndoManager.h"
#include "Runtime/Exception.h"
#include "Text/Font.h"
#include "Text/TextAttributes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace platform;

namespace {

// A document of three pages with one text frame on each.
struct IndexScene
{
    // Takes one text per page, starting at page 0. The document has three pages, so a list of more
    // than three texts would ask for a page that does not exist. The initializers depend on one
    // another: the document comes from the scope, the model from the document and the layout from
    // the model, so the members must stay declared in that order.
    explicit IndexScene(const QStringList &texts)
        : document(scope.makeDocument(coretests::defaultDocumentSettings(3))),
          model(document->model()),
          layout(std::static_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager()))
    {
        // This runs before any frame is made, because textOfNewFrame looks pages up by their
        // position in the layout's list.
        layout->ensureGlobalPageIndices();
        const auto font = Font::withPostScriptName(QStringLiteral("NimbusRoman-Regular"), 12);
        for (int page = 0; page < texts.size(); ++page) {
            // An empty string in the list still gets its frame and storage, so storages[n] is the
            // text on page n and tests can pass QString() for a blank page.
            const auto storage = textOfNewFrame(page);
            storage->replaceCharactersInRange(
                Range(0, 0),
                AttributedString(texts[page], {{FontAttributeName, QVariant::fromValue(*font)}}));
            storages << storage;
        }
        // The index and the word book are tied to each other here but not handed to the index
        // manager. Tests that go through the manager's styles add the index themselves.
        index = KPLIndex::createStyleForDocument(model);
        book = KPLWordBook::createStyleForDocument(model);
        index->setWordBook(book);
    }

    // Puts a new text frame on the given page and returns the storage behind its content. The
    // frame has to go into a layer of the container that holds the page, so that container is
    // searched for first; the page must belong to one, since the result is used without a check.
    std::shared_ptr<VRNTextStorage> textOfNewFrame(int pageIndex)
    {
        const auto page = layout->pageRepresentations().at(pageIndex);
        KPLPageContainerPtr spread;
        for (const auto &candidate : layout->pageContainerRepresentations())
            if (candidate->pageContainer()->pageRepresentations().contains(page))
                spread = candidate->pageContainer();
        const Rect bounds = page->transformedBounds();
        // The shape is a square from -150 to 150 around its own origin, and the prefix moves that
        // origin 200 units in from the page's lower bounds. The frame thus covers 50 to 350 on
        // both axes, measured from the page's corner.
        auto prefix = VRNTransformPrefix::prefix();
        prefix->translateRelativeBy({bounds.minX() + 200, bounds.minY() + 200});
        auto frame = KPLFrameRepresentation::unstyledFrameRepresentationOfShape(
            KPLVectorShape::shapeWithBezierPath(BezierPath::withRect(Rect(-150, -150, 300, 300))),
            prefix, model);
        auto content =
            KPLContent::contentOfContentType(model->contentTypeForKey(KPLTextContentType));
        // The content is joined to the frame before the frame enters the layer, and the same
        // content object is later asked for its storage. The caller therefore edits the text that
        // is laid out on the page.
        frame->setContentRepresentation(
            KPLContentRepresentation::contentRepresentationOfContent(content, frame.get()));
        spread->containerLayerRepresentationForLayerIndex(0)
            ->pageContainerLayer()
            ->addSubRepresentation(frame);
        return KPLTextFrameTypeHandler::sharedHandler()->textStorageOfContent(content.get());
    }

    // Uses addEntry, which finds the place of the word by itself, so the words may be passed in
    // any order.
    void addWords(const KPLWordBookEntryPtr &group, const QStringList &words)
    {
        for (const QString &word : words)
            group->addEntry(KPLWordBookEntry::wordBookEntryWithWord(word));
    }

    // Returns copies of the strings in page order, so a list taken before an operation can be
    // compared with one taken after it.
    QStringList texts() const
    {
        QStringList list;
        for (const auto &storage : storages)
            list << storage->string();
        return list;
    }

    // Declared first and therefore destroyed last: the scope outlives the document and all the
    // objects made from it.
    coretests::TestDomainScope scope;
    VRNDocumentPtr document;
    KPLDocPtr model;
    KPLPageLayoutManagerPtr layout;
    QList<std::shared_ptr<VRNTextStorage>> storages;
    KPLIndexPtr index;
    KPLWordBookPtr book;
};

// Keeps the order of the entries, so comparing the result with a list checks the sorting as well
// as the content.
QStringList expressionsOf(const QList<KPLIndexEntryPtr> &entries)
{
    QStringList list;
    for (const auto &entry : entries)
        list << entry->expression();
    return list;
}

// A field's attachment occupies one U+FFFC character in the string, so counting that character
// counts the fields. The text a field holds follows the character and adds nothing to the count.
qint64 fieldCount(const VRNTextStorage &storage)
{
    return storage.string().count(QChar(0xFFFC));
}

// Only the attachment characters are dropped. A marker field keeps the word it marks as its text,
// so a marked text reduces to the original: U+FFFC followed by "apple tree" becomes "apple tree".
QString plainText(const QString &text)
{
    QString plain = text;
    plain.remove(QChar(0xFFFC));
    return plain;
}

} // namespace

TEST(TextIndex, GenerationBuildsTheTreeFromTheWordBookWithoutTouchingTheText)
{
    IndexScene scene({QStringLiteral("Apple pie with banana."),
                      QStringLiteral("An apple, a Fruit and a color."),
                      QStringLiteral("Colorado apples, pineapple and banana.")});
    const auto root = scene.book->rootEntry();
    // The lone star and the empty word must yield no entries: neither shows up in the list of root
    // entries expected below.
    scene.addWords(root, {QStringLiteral("apple"), QStringLiteral("*"), QStringLiteral("")});
    const auto fruit = KPLWordBookEntry::wordBookGroupEntryWithWord(QStringLiteral("Fruit"));
    const auto banana = KPLWordBookEntry::wordBookEntryWithWord(QStringLiteral("banana"));
    // With this flag the entry is listed in its own group and also one level above it, here in
    // Fruit and at the root.
    banana->setAddOutside(true);
    fruit->addEntry(banana);
    root->addEntry(fruit);
    // A group whose word ends in a star collects the different words that match it as its
    // children, so "color" and "Colorado" end up under "colo*" as separate entries.
    root->addEntry(KPLWordBookEntry::wordBookGroupEntryWithWord(QStringLiteral("colo*")));
    const QStringList before = scene.texts();

    scene.index->updateIndexTreeForDocument(scene.model);

    EXPECT_EQ(scene.texts(), before);
    const auto tree = scene.index->rootEntry();
    ASSERT_TRUE(tree && tree->isGroup());
    // Case ignored in the order; banana stands a second time one level out.
    EXPECT_EQ(expressionsOf(tree->entries()), (QStringList{"Apple", "banana", "colo*", "Fruit"}));
    // The lookup ignores case: the entry stands in the tree as "Apple", spelled as in the first
    // text, yet the path with "apple" finds it.
    const auto apple = scene.index->entryForIndexPath(QStringLiteral("////apple"));
    ASSERT_TRUE(apple);
    // Page indices count from zero. The pages are 0 and 1; the third text has only "apples" and
    // "pineapple", and a word without a star matches whole words.
    EXPECT_EQ(apple->pageIndices().indexes(), (QList<qint64>{0, 1}));
    EXPECT_EQ(apple->indexMarkerAttachments().size(), 2); // not apples, not pineapple
    const auto fruitEntry = scene.index->entryForIndexPath(QStringLiteral("////Fruit"));
    ASSERT_TRUE(fruitEntry);
    // A group without a star is a heading and is not searched for. The second text contains
    // "Fruit", but the entry still has no page.
    EXPECT_EQ(fruitEntry->pageIndices().count(), 0);
    ASSERT_EQ(fruitEntry->countEntries(), 1);
    // The comparison is between pointers: both places hold the same entry object, not two entries
    // with equal content.
    EXPECT_EQ(fruitEntry->entryAtIndex(0), tree->entryForExpression(QStringLiteral("banana")));
    EXPECT_EQ(fruitEntry->entryAtIndex(0)->pageIndices().indexes(), (QList<qint64>{0, 2}));
    const auto colo = tree->entryForExpression(QStringLiteral("colo*"));
    // The expression keeps the star, while the string value, the form without the wildcard, drops
    // it.
    EXPECT_EQ(colo->stringValue(), QStringLiteral("colo"));
    EXPECT_EQ(expressionsOf(colo->entries()), (QStringList{"color", "Colorado"}));
    // A path without the leading slashes finds nothing, whereas the empty path stands for the root
    // entry.
    EXPECT_EQ(scene.index->entryForIndexPath(QStringLiteral("apple")), nullptr);
    EXPECT_EQ(scene.index->entryForIndexPath(QString()), tree);
    // banana's marker is listed once although its entry stands twice.
    EXPECT_EQ(scene.index->indexMarkerAttachmentsWithTextStorageCollector().size(), 6);
    // The six markers are two for apple, two for banana and one each for color and Colorado. They
    // count as new because generating the tree makes markers without putting them into the texts.
    for (const auto &marker : scene.index->indexMarkerAttachmentsWithTextStorageCollector())
        EXPECT_TRUE(VRNIndexMarkerTextGenerator::isNew(*marker));

    // The apple of the second page is gone: the entry reused from the
    // earlier tree keeps none of its earlier pages.
    scene.storages[1]->replaceCharactersInRange(Range(0, scene.storages[1]->length()),
                                                QStringLiteral("A pear."));
    scene.index->updateIndexTreeForDocument(scene.model);
    const auto reused = scene.index->entryForIndexPath(QStringLiteral("////apple"));
    ASSERT_TRUE(reused);
    EXPECT_EQ(reused->pageIndices().indexes(), (QList<qint64>{0}));
    EXPECT_EQ(reused->indexMarkerAttachments().size(), 1);
}

TEST(TextIndex, TheWordsOfAnIndexFieldAreNotIndexed)
{
    IndexScene scene({QStringLiteral("apple"), QString(), QString()});
    scene.addWords(scene.book->rootEntry(), {QStringLiteral("apple")});
    const auto manager = KPLIndexManager::indexManagerOfDocument(*scene.model);
    // The index must be the manager's current style before the field is created, since the field's
    // style picks up the current index at that moment.
    manager->addStyle(scene.index);
    manager->setCurrentStyle(scene.index);
    // The tree has to exist before the field is made, because the field's text is written from it.
    scene.index->updateIndexTreeForDocument(scene.model);
    // The field's style links the document's current index.
    const auto storage = scene.storages[0];
    const qint64 at = storage->length();
    // Returns an attributed string that holds the attachment character and the generated text, to
    // be inserted at the end of the story, position 5. The result is null if no field can be made.
    const auto field = VRNTextFieldAttachment::textFieldWithCurrentReplacementStyleOfGenerator(
        QStringLiteral("VRNIndexTextGenerator"), 0, storage.get(), at, scene.model, {});
    ASSERT_TRUE(field);
    storage->insertAttributedString(*field, at);
    storage->fixReferencesInRange(Range(at, field->length()));
    // The index text: the entry, the default separator, its page.
    EXPECT_EQ(storage->string(), QStringLiteral("apple") + QChar(0xFFFC) + QStringLiteral("apple") +
                                     VRNIndexTextGeneratorDefaultSeparator() +
                                     QStringLiteral("1\n"));
    // The text now contains "apple" twice, once as a word of the story and once inside the index
    // field. The count must stay at one; otherwise an index would list its own page whenever it
    // was regenerated.
    scene.index->updateIndexTreeForDocument(scene.model);
    EXPECT_EQ(scene.index->indexMarkerAttachmentsWithTextStorageCollector().size(), 1);
}

TEST(TextIndex, UpdatingSwitchesMarkersIntoTheTextAndUndoRestoresTheExactText)
{
    IndexScene scene(
        {QStringLiteral("apple and pear"), QStringLiteral("pear pie"), QStringLiteral("apple")});
    // Both words match "apple", so the same occurrence is found twice during a single generation.
    scene.addWords(scene.book->rootEntry(), {QStringLiteral("apple"), QStringLiteral("ap*")});
    const auto undo = scene.document->undoManager();
    // Wraps an action in an undo group of its own, so that one call of undo() takes back exactly
    // one step.
    const auto step = [&](const std::function<void()> &action) {
        undo->beginUndoGrouping();
        action();
        undo->endUndoGrouping();
    };
    const QStringList original = scene.texts();
    step([&] { KPLIndexManager::updateIndex(scene.model, undo, scene.index); });
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Update Index"));
    const QStringList marked = scene.texts();
    // One field per occurrence, although two words of the book find it.
    EXPECT_EQ(fieldCount(*scene.storages[0]), 1);
    EXPECT_EQ(fieldCount(*scene.storages[2]), 1);
    EXPECT_EQ(fieldCount(*scene.storages[1]), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(plainText(marked[i]), original[i]);
    // The markers are kept to be compared by identity with those found by the next generation.
    const auto markers = scene.index->indexMarkerAttachmentsWithTextStorageCollector();
    ASSERT_EQ(markers.size(), 2);
    // Index 1 lies inside the field, on the first letter of the word. The field reaches from the
    // attachment character at 0 over the five letters of "apple", which gives a length of 6.
    EXPECT_EQ(VRNSorvinaCore::rangeForTextFieldAtIndex(scene.storages[0]->contents(), 1),
              Range(0, 6));

    // Generating again over the marked texts finds the same markers.
    step([&] { KPLIndexManager::updateIndex(scene.model, undo, scene.index); });
    EXPECT_EQ(scene.texts(), marked);
    EXPECT_EQ(scene.index->indexMarkerAttachmentsWithTextStorageCollector(), markers);

    // A new occurrence of another word, then undo and redo.
    scene.addWords(scene.book->rootEntry(), {QStringLiteral("pear")});
    // This marks "pear" in the first two texts. It is the third undo step: the second generation
    // changed no text but still counts as a step of its own.
    step([&] { KPLIndexManager::updateIndex(scene.model, undo, scene.index); });
    const QStringList withPear = scene.texts();
    EXPECT_EQ(fieldCount(*scene.storages[1]), 1);
    undo->undo();
    EXPECT_EQ(scene.texts(), marked);
    undo->redo();
    EXPECT_EQ(scene.texts(), withPear);
    // Three steps are on the stack after the redo: the one for pear, the repeated generation and
    // the first generation. Undoing all of them also brings back the empty tree from before the
    // first one.
    undo->undo();
    undo->undo();
    undo->undo();
    EXPECT_EQ(scene.texts(), original);
    EXPECT_EQ(scene.index->entries().size(), 0);
}

// Undone and redone, the steps of the index keep their own names, the first
// of a sequence too, and a main appearance comes back with its redo.
TEST(TextIndex, UndoneAndRedoneIndexStepsKeepTheirNames)
{
    IndexScene scene({QStringLiteral("apple and pear"), QStringLiteral("pear pie"), QString()});
    scene.addWords(scene.book->rootEntry(), {QStringLiteral("apple"), QStringLiteral("pear")});
    const auto undo = scene.document->undoManager();
    const auto step = [&](const std::function<void()> &action) {
        undo->beginUndoGrouping();
        action();
        undo->endUndoGrouping();
    };
    step([&] { KPLIndexManager::updateIndex(scene.model, undo, scene.index); });
    // The name is read from the undo manager and not spelled out, since the test is about names
    // surviving undo and redo, not about their wording.
    const QString update = undo->undoActionName();
    ASSERT_FALSE(update.isEmpty());
    const auto marker = scene.index->indexMarkerAttachmentsWithTextStorageCollector().first();
    step([&] { KPLIndexManager::setIsMainAppearance(scene.model, undo, marker, true); });
    const QString main = undo->undoActionName();
    ASSERT_FALSE(main.isEmpty());
    ASSERT_NE(main, update);

    // The stack held the update and then the main appearance. After one undo the update is next to
    // undo and the main appearance is next to redo, and the flag on the marker is off again.
    undo->undo();
    EXPECT_EQ(undo->redoActionName(), main);
    EXPECT_EQ(undo->undoActionName(), update);
    EXPECT_FALSE(VRNIndexMarkerTextGenerator::isMainAppearance(*marker));
    undo->undo();
    EXPECT_EQ(undo->redoActionName(), update);
    // Redoing the update must leave the main appearance on the redo stack. If the redo registered
    // as a fresh action, the remaining redo would be lost.
    undo->redo();
    EXPECT_EQ(undo->undoActionName(), update);
    EXPECT_EQ(undo->redoActionName(), main);
    undo->redo();
    EXPECT_EQ(undo->undoActionName(), main);
    EXPECT_TRUE(VRNIndexMarkerTextGenerator::isMainAppearance(*marker));
    undo->undo();
    EXPECT_EQ(undo->redoActionName(), main);
}

// A text edit over a main index field, undone, puts back the very marker
// the index holds: undoing and redoing the index steps then acts on the
// field in the text, which keeps its main appearance.
TEST(TextIndex, AnIndexFieldPutBackByUndoStaysTheIndexMarker)
{
    IndexScene scene({QStringLiteral("apple and pear"), QString(), QString()});
    scene.addWords(scene.book->rootEntry(), {QStringLiteral("apple")});
    const auto undo = scene.document->undoManager();
    const auto step = [&](const std::function<void()> &action) {
        undo->beginUndoGrouping();
        action();
        undo->endUndoGrouping();
    };
    const auto storage = scene.storages[0];
    step([&] { KPLIndexManager::updateIndex(scene.model, undo, scene.index); });
    const auto marker = scene.index->indexMarkerAttachmentsWithTextStorageCollector().first();
    step([&] { KPLIndexManager::setIsMainAppearance(scene.model, undo, marker, true); });
    const QString marked = storage->string();
    // The marked text starts with the attachment character and "apple", six characters, so nine
    // characters take in the whole field and " an" after it. The text becomes "ad pear" and the
    // marker is no longer in it.
    step([&] {
        VRNTextStorageUndoables::replaceCharacters(*scene.document, storage, Range(0, 9),
                                                   QStringLiteral("a"));
    });
    // Undoes the edit, then the main appearance, then the update, which removes the field that the
    // first undo had put back.
    for (int i = 0; i < 3; ++i)
        undo->undo();
    EXPECT_EQ(storage->string(), QStringLiteral("apple and pear"));
    // Two redos repeat the update and the main appearance but not the edit, so the text is the
    // marked one again.
    undo->redo();
    undo->redo();
    EXPECT_EQ(storage->string(), marked);
    const auto field = VRNSorvinaCore::handledAttachmentAtIndex(storage->contents(), 0);
    ASSERT_TRUE(field);
    // Equal pointers are what matters here. A copy put back by the undo would look the same in the
    // text, but the index would go on changing a marker that stands nowhere.
    EXPECT_EQ(field, marker);
    EXPECT_TRUE(VRNIndexMarkerTextGenerator::isMainAppearance(*field));
}

TEST(TextIndex, AMarkerSharedByTwoIndexesStaysUntilBothAreRemoved)
{
    IndexScene scene({QStringLiteral("apple tree"), QString(), QString()});
    scene.addWords(scene.book->rootEntry(), {QStringLiteral("apple")});
    const auto undo = scene.document->undoManager();
    const auto manager = KPLIndexManager::indexManagerOfDocument(*scene.model);
    ASSERT_TRUE(manager);
    const auto second = KPLIndex::createStyleForDocument(scene.model);
    second->setWordBook(scene.book);
    // Adding and generating both indexes forms one group. The second generation meets the field
    // put in by the first and shares it, which raises the marker's count of indexes to 2.
    undo->beginUndoGrouping();
    KPLIndexManager::addIndex(scene.model, undo, scene.index);
    KPLIndexManager::addIndex(scene.model, undo, second);
    KPLIndexManager::updateIndex(scene.model, undo, scene.index);
    KPLIndexManager::updateIndex(scene.model, undo, second);
    undo->endUndoGrouping();
    EXPECT_EQ(fieldCount(*scene.storages[0]), 1);
    const auto marker = scene.index->indexMarkerAttachmentsWithTextStorageCollector().first();
    EXPECT_EQ(second->indexMarkerAttachmentsWithTextStorageCollector().first(), marker);
    EXPECT_EQ(VRNIndexMarkerTextGenerator::countOfIndexes(*marker), 2);

    const auto remove = [&](const KPLIndexPtr &index) {
        undo->beginUndoGrouping();
        KPLIndexManager::removeIndex(scene.model, undo, index);
        undo->endUndoGrouping();
    };
    // Removing the first index gives up its share in the marker, and the field stays because the
    // second index still uses it. Removing the second one takes the field out of the text.
    remove(scene.index);
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Remove Index"));
    EXPECT_EQ(fieldCount(*scene.storages[0]), 1);
    remove(second);
    EXPECT_EQ(scene.storages[0]->string(), QStringLiteral("apple tree"));
    // Undoes only the second removal, so that index returns together with its field while the
    // first index stays removed.
    undo->undo();
    EXPECT_EQ(fieldCount(*scene.storages[0]), 1);
    EXPECT_EQ(VRNSorvinaCore::rangeForTextFieldAtIndex(scene.storages[0]->contents(), 0),
              Range(0, 6));
    // A protected index is not removed.
    second->setProtected(true);
    remove(second);
    // The one remaining style is the second index, which the protected flag kept in place.
    EXPECT_EQ(manager->countOfStyles(), 1);
}

TEST(TextIndex, IndexTextWritesPageRunsAndMainAppearances)
{
    IndexScene scene({QStringLiteral("apple"), QString(), QString()});
    auto style = VRNIndexTextGenerator::sharedHandler()->createStyleForDocument(scene.model);
    VRNIndexTextGenerator::setSeparator(*style, QStringLiteral(" "));
    VRNIndexTextGenerator::setPageNumberSeparator(*style, QStringLiteral(", "));
    VRNIndexTextGenerator::setMainMarkerPrefix(*style, QStringLiteral("["));
    VRNIndexTextGenerator::setMainMarkerPostfix(*style, QStringLiteral("]"));
    // A missing result is turned into "(none)", so that a null text cannot pass for an empty one
    // in the comparisons.
    const auto textOf = [&] {
        const auto text = VRNIndexTextGenerator::sharedHandler()->generateTextWithStyle(
            nullptr, style.get(), scene.storages[0].get(), 0, scene.model);
        return text ? text->string() : QStringLiteral("(none)");
    };
    // Without an index: the no-index text.
    EXPECT_EQ(textOf(), VRNIndexTextGeneratorNoIndexText());
    VRNIndexTextGenerator::setIndexSource(*style, scene.index);
    EXPECT_EQ(textOf(), QString()); // never generated

    auto root = KPLIndexEntry::indexGroupEntry();
    auto group = KPLIndexEntry::indexGroupEntryWithExpression(QStringLiteral("Fruit"));
    auto apple = KPLIndexEntry::indexEntryWithExpression(QStringLiteral("apple"));
    // Pages 0, 1 and 2 are written as "1-3", page 6 as "7" and pages 9 and 10 as "10-11". The
    // numbers are one higher than the indices, and a run of two pages already gets a dash.
    for (const qint64 page : {0, 1, 2, 6, 9, 10})
        apple->addPageIndex(page);
    auto pear = KPLIndexEntry::indexEntryWithExpression(QStringLiteral("pear"));
    for (const qint64 page : {1, 2, 3})
        pear->addPageIndex(page);
    auto marker = VRNTextFieldAttachment::attachmentWithCurrentReplacementStyleOfGenerator(
        QStringLiteral("VRNIndexMarkerTextGenerator"), 0, scene.storages[0].get(), 0, scene.model);
    ASSERT_TRUE(marker);
    VRNIndexMarkerTextGenerator::setIsMainAppearance(*marker, true);
    // The marker stands on page index 2, in the middle of pear's run of 1 to 3. The brackets go
    // around the whole run, "[2-4]", without splitting it at the main page.
    VRNIndexMarkerTextGenerator::setPageIndices(*marker, IndexSet(2));
    pear->addIndexMarkerAttachment(marker);
    // Pear is added before apple, yet apple is written first, because a group keeps its entries in
    // order.
    group->addEntry(pear);
    group->addEntry(apple);
    root->addEntry(group);
    scene.index->setRootEntry(root);
    EXPECT_EQ(textOf(), QStringLiteral("Fruit ") + QChar(0x2029) +
                            QStringLiteral("apple 1-3, 7, 10-11\npear [2-4]\n"));

    // An unknown generator class makes no field.
    EXPECT_FALSE(VRNTextFieldAttachment::textFieldWithCurrentReplacementStyleOfGenerator(
        QStringLiteral("NoSuchGenerator"), 0, scene.storages[0].get(), 0, scene.model, {}));
}

TEST(TextIndex, TableOfContentsIsWrittenInPageOrderThroughItsFormatter)
{
    auto generator = platform::create<KPLTableOfContentsGenerator>();
    // The entries are added out of order, with pages 12, 3 and 7, and come out sorted by page.
    // These numbers are written as given, with nothing added as for the page indices of an index.
    generator->addObject(
        KPLTableOfContentsDataEntry::entryWithContent(QStringLiteral("Later"), 12));
    generator->addObject(KPLTableOfContentsDataEntry::entryWithContent(QStringLiteral("First"), 3));
    generator->addObject(
        KPLTableOfContentsDataEntry::entryWithContent(QStringLiteral("Middle"), 7));
    const auto text = generator->tableOfContentsTextStorage();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->string(), QStringLiteral("First 3\nMiddle 7\nLater 12\n"));
    EXPECT_THROW(generator->buildTableOfContentsFromStorage(nullptr), platform::Exception);
    // The rejected null storage must leave the earlier entries as they were. Building from a new,
    // empty storage replaces them, and none remain.
    EXPECT_EQ(generator->entries().size(), 3);
    generator->buildTableOfContentsFromStorage(VRNTextStorage::textStorage());
    EXPECT_EQ(generator->entries().size(), 0);
}

TEST(TextIndex, MarkedTextsAndIndexesReadBackFromTheArchive)
{
    IndexScene scene({QStringLiteral("apple tree"), QStringLiteral("an apple"), QString()});
    scene.addWords(scene.book->rootEntry(), {QStringLiteral("apple")});
    const auto undo = scene.document->undoManager();
    undo->beginUndoGrouping();
    // The index must be among the manager's styles here, as the test looks for it in the manager
    // of the document read back.
    KPLIndexManager::addIndex(scene.model, undo, scene.index);
    KPLIndexManager::updateIndex(scene.model, undo, scene.index);
    undo->endUndoGrouping();
    const QStringList marked = scene.texts();

    const QByteArray data =
        VRNKeyedArchiver::archivedDataWithRootObject(scene.model, scene.document);
    Error error;
    // The cast gives null both when reading fails and when the root is of another type, so the
    // assertion prints the error that was filled in.
    const auto read = std::dynamic_pointer_cast<KPLDoc>(
        VRNKeyedUnarchiver::unarchiveObjectWithData(data, scene.document, &error));
    ASSERT_TRUE(read) << error.localizedDescription().toStdString();
    const auto manager = KPLIndexManager::indexManagerOfDocument(*read);
    ASSERT_TRUE(manager);
    ASSERT_EQ(manager->countOfStyles(), 1);
    const auto index = std::dynamic_pointer_cast<KPLIndex>(manager->styles().first());
    ASSERT_TRUE(index);
    const auto apple = index->entryForIndexPath(QStringLiteral("////apple"));
    ASSERT_TRUE(apple);
    EXPECT_EQ(apple->pageIndices().indexes(), (QList<qint64>{0, 1}));
    // Both lists are sorted before they are compared, so the test does not depend on the order in
    // which the storages are collected.
    QStringList readTexts;
    for (const auto &storage : KPLTextFrameTypeHandler::textStoragesOfDocument(*read))
        readTexts << storage->string();
    readTexts.sort();
    QStringList expected = marked;
    expected.sort();
    EXPECT_EQ(readTexts, expected);

    ASSERT_TRUE(index->wordBook());
    ASSERT_EQ(index->wordBook()->countEntries(), 1);

    // The entry knows its markers at once: they are the fields of the read
    // texts, not copies of them.
    const auto readStorages = KPLTextFrameTypeHandler::textStoragesOfDocument(*read);
    ASSERT_EQ(apple->indexMarkerAttachments().size(), 2);
    for (const auto &marker : apple->indexMarkerAttachments()) {
        ASSERT_TRUE(marker->textStorage());
        EXPECT_TRUE(std::any_of(readStorages.begin(), readStorages.end(),
                                [&](const auto &s) { return s.get() == marker->textStorage(); }));
        // Each of these texts has one field, so the first U+FFFC is the marker's place: 0 in the
        // text "apple tree" and 3 in "an apple".
        EXPECT_EQ(VRNSorvinaCore::characterIndexOfHandledAttachment(
                      marker->textStorage()->contents(), marker.get()),
                  marker->textStorage()->string().indexOf(QChar(0xFFFC)));
    }

    // Generated again, the read index finds the markers of the read texts.
    const auto readUndo = platform::create<UndoManager>();
    // The read model gets an undo manager of its own, separate from the one that holds the steps
    // of the original document.
    readUndo->beginUndoGrouping();
    KPLIndexManager::updateIndex(read, readUndo, index);
    readUndo->endUndoGrouping();
    QStringList again;
    for (const auto &storage : KPLTextFrameTypeHandler::textStoragesOfDocument(*read))
        again << storage->string();
    again.sort();
    // Unchanged texts show that the fields read back were recognized; otherwise each "apple" would
    // have received a second field.
    EXPECT_EQ(again, expected);
    EXPECT_EQ(index->indexMarkerAttachmentsWithTextStorageCollector().size(), 2)
        << index->description().toStdString();
}

TEST(TextIndex, AWordBookOfAHundredThousandWordsIndexesWhatTheTextHolds)
{
    IndexScene scene({QStringLiteral("w000007 and W099999."), QString(), QString()});
    const auto root = scene.book->rootEntry();
    // In word order already: appended without a search for the place.
    for (int i = 0; i < 100000; ++i)
        root->insertObject(KPLWordBookEntry::wordBookEntryWithWord(
                               QStringLiteral("w%1").arg(i, 6, 10, QLatin1Char('0'))),
                           root->countEntries());
    const QStringList before = scene.texts();
    scene.index->updateIndexTreeForDocument(scene.model);
    EXPECT_EQ(scene.texts(), before);
    // Words that do not occur get no entry, so two out of the hundred thousand remain. The second
    // matches despite its capital and keeps the spelling of the text.
    EXPECT_EQ(expressionsOf(scene.index->entries()), (QStringList{"w000007", "W099999"}));
}

TEST(TextIndex, ThousandsOfMarkersGoIntoATextAtOnceAndComeOutAgain)
{
    // 3,000 words, one in three of them indexed; a word once marked stays
    // marked when the index is generated after an edit.
    QString text;
    for (int i = 0; i < 1000; ++i)
        text += QStringLiteral("alpha beta gamma ");
    IndexScene scene({text, QString(), QString()});
    scene.addWords(scene.book->rootEntry(), {QStringLiteral("beta")});
    const auto undo = scene.document->undoManager();
    undo->beginUndoGrouping();
    KPLIndexManager::updateIndex(scene.model, undo, scene.index);
    undo->endUndoGrouping();
    const VRNTextStorage &storage = *scene.storages[0];
    EXPECT_EQ(fieldCount(storage), 1000);
    EXPECT_EQ(plainText(storage.string()), text);
    const auto markers = scene.index->indexMarkerAttachmentsWithTextStorageCollector();
    ASSERT_EQ(markers.size(), 1000);
    // Each marker knows where it stands and holds its word.
    for (const auto &marker : {markers.first(), markers.at(500), markers.last()}) {
        // A repetition has 17 characters and gains one with its marker, so the marker of
        // repetition n, counted from zero, stands at 18n + 6: the first at 6, the last at 17988.
        // The cached position must include the shift caused by the markers inserted before it.
        const qint64 at = marker->cachedCharIndex();
        ASSERT_NE(at, Range::NotFound);
        EXPECT_EQ(VRNSorvinaCore::handledAttachmentAtIndex(storage.contents(), at), marker);
        EXPECT_EQ(VRNSorvinaCore::rangeForTextFieldAtIndex(storage.contents(), at + 1),
                  Range(at, 5));
        EXPECT_EQ(storage.string().mid(at + 1, 4), QStringLiteral("beta"));
    }

    // An edit before the markers, then generation again: the same markers.
    scene.storages[0]->replaceCharactersInRange(Range(0, 0), QStringLiteral("beta "));
    // The new "beta " moves all the existing markers five places on, so generation must find them
    // at their new positions and add a single field for the new word.
    undo->beginUndoGrouping();
    KPLIndexManager::updateIndex(scene.model, undo, scene.index);
    undo->endUndoGrouping();
    EXPECT_EQ(fieldCount(storage), 1001);
    const auto again = scene.index->indexMarkerAttachmentsWithTextStorageCollector();
    EXPECT_EQ(again.size(), 1001);
    EXPECT_TRUE(again.contains(markers.at(500))) << "markers already in the text are reused";

    // Undone, the markers come out and the text is as before.
    undo->undo();
    // The edit went straight to the storage and is not an undo step, so the two undos take back
    // both generations and "beta " stays. The first generation is undone in a text that is five
    // characters longer at the front than when it ran.
    undo->undo();
    EXPECT_EQ(storage.string(), QStringLiteral("beta ") + text);
}

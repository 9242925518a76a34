/*
 * Builds the tree of index entries from a word book by searching the texts of a document. A
 * generation takes a snapshot of the texts, walks the groups of the word book recursively and
 * turns the hits into entries with page indices and markers. The word list and the page layout of
 * a text are worked out at the first need and kept for the rest of the run. The old tree stays
 * linked until the new one is complete, because earlier entries are looked up in it by path and
 * reused. The marks on the markers then tell those found again from those newly made.
 */
#include "KPLIndex.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "TextSystem/AttributedStringAdditions/TextStorageAdditions.h"
#include "TextSystem/KPLTextContainerRepresentation/KPLTextContainerRepresentation.h"
#include "TextSystem/KPLTextFrameTypeHandler/KPLTextFrameTypeHandler.h"
#include "TextSystem/VRNIndexMarkerTextGenerator/VRNIndexMarkerTextGenerator.h"
#include "TextSystem/VRNIndexTextGenerator/VRNIndexTextGenerator.h"
#include "TextSystem/VRNLayoutManager/VRNLayoutManager.h"
#include "TextSystem/VRNTextContainer/VRNTextContainer.h"

#include "Categories/CharacterSetExtensions.h"
#include "Categories/StringExtensions.h"
#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"
#include "Runtime/CachedCast.h"

#include <unicode/unistr.h>

#include <algorithm>
#include <map>

PLATFORM_DEFINE_CLASS(KPLIndex, [](platform::Class &c) { c.setVersion(1); })

const QString KPLIndexGenerationOperation = QStringLiteral("KPLIndexGenerationOperation");

using platform::Range;

namespace {

const QString RootEntryLink = QStringLiteral("rootEntry");
const QString WordBookLink = QStringLiteral("wordBook");
// Joins the steps of an entry path and splits them again, so indexPath and entryForIndexPath have
// to use the same string.
const QString PathSeparator = QStringLiteral("////");

// Gives the key under which words and entries are compared. Full case folding can change the
// length ("Straße" and "STRASSE" both become "strasse"), so the result serves as a key while
// ranges refer to the unfolded text.
QString foldedCase(const QString &text)
{
    icu::UnicodeString unicode(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
    unicode.foldCase();
    return QString(reinterpret_cast<const QChar *>(unicode.getBuffer()), unicode.length());
}

// One text of the document as generation searches it: its words by folded
// case (built on first use) and the pages its characters are laid out on.
struct SearchedText
{
    std::shared_ptr<VRNTextStorage> storage;
    // Copy of the storage's string. Ranges found in it are applied to the storage itself, so the
    // two must stay equal for the whole generation.
    QString text;
    // The text contents that hold the storage (their pipes lay it out).
    QList<KPLContent *> contents;
    bool wordsBuilt = false;
    // Ordered by key, so that a search for word beginnings can start at a lower bound and stop at
    // the first key that no longer fits.
    std::map<QString, std::vector<Range>> words;
    bool pagesBuilt = false;
    // For each layout manager, the character ranges of its laid-out
    // containers in text order and their page (NotFound for a frame on no
    // page of the sequence).
    std::vector<std::vector<std::pair<Range, qint64>>> containerPages;
    // Layout managers made by buildPages for a text that had none; they are held here because the
    // local list there ends with the call.
    std::vector<std::shared_ptr<VRNLayoutManager>> ownManagers;

    // Cuts the text into runs of non-boundary characters in one pass. With the space as a
    // boundary, "Red fox red" gives "red" the ranges (0,3) and (8,3) and "fox" the range (4,3).
    // The ranges under one key are therefore in text order.
    void buildWords()
    {
        wordsBuilt = true;
        const auto &boundaries = QORFoundation::wordBoundariesCharacterSet();
        const qint64 length = text.size();
        qint64 i = 0;
        while (i < length) {
            while (i < length && boundaries.contains(text.at(i)))
                ++i;
            const qint64 start = i;
            while (i < length && !boundaries.contains(text.at(i)))
                ++i;
            if (i > start)
                words[foldedCase(text.mid(start, i - start))].push_back(Range(start, i - start));
        }
    }

    // Lays the text out and records which characters stand on which page. This is the costly step
    // of a generation, so search calls it for a text only after a match in it. Global page indices
    // must have been set up before.
    void buildPages(const KPLPageLayoutManager *pages)
    {
        pagesBuilt = true;
        std::vector<std::shared_ptr<VRNLayoutManager>> managers;
        for (const auto &manager : storage->layoutManagers())
            if (auto own = platform::cachedPointerCast<VRNLayoutManager>(manager))
                managers.push_back(own);
        if (managers.empty()) {
            // No view shows the text: lay it out through its pipes' frames.
            for (KPLContent *content : contents)
                for (const auto &object : content->contentPipes())
                    if (auto *pipe = platform::cachedCast<KPLContentPipe>(object.get()))
                        if (auto made =
                                KPLTextFrameTypeHandler::makeLayoutManagerForContentPipe(*pipe))
                            ownManagers.push_back(made);
            managers = ownManagers;
        }
        for (const auto &manager : managers) {
            // The container ranges read below come from the layout, so the whole text is laid out
            // first; otherwise later containers could report too few characters and their hits
            // would lose their pages.
            manager->ensureLayoutForCharacterRange(Range(0, storage->length()));
            auto &ranges = containerPages.emplace_back();
            for (const auto &container : manager->textContainers()) {
                const Range chars = manager->characterRangeForGlyphRange(
                    manager->glyphRangeForTextContainer(container.get()));
                // A container without characters cannot hold a match.
                if (chars.length == 0)
                    continue;
                // Stays NotFound as well when the container leads to no frame representation or
                // when there is no page layout manager.
                qint64 pageIndex = Range::NotFound;
                auto *textContainer = platform::cachedCast<VRNTextContainer>(container.get());
                auto *representation = textContainer
                                           ? platform::cachedCast<KPLTextContainerRepresentation>(
                                                 textContainer->flowAroundShapeSource().get())
                                           : nullptr;
                const auto frame = representation ? representation->frameRepresentation() : nullptr;
                if (frame && pages) {
                    KPLPageRepresentationPtr page;
                    pages->pageInfosForRepresentation(*frame, nullptr, nullptr, &page);
                    if (page)
                        pageIndex = page->globalPageIndex();
                }
                ranges.emplace_back(chars, pageIndex);
            }
        }
        // Takes off just the managers made here, leaving the storage with those it had before. The
        // ranges are already copied into containerPages, so pagesOf does not need the managers.
        for (const auto &manager : ownManagers)
            storage->removeLayoutManager(manager.get());
    }

    // Collects the pages of one character over all layout managers, so a text laid out several
    // times can give several pages. With ranges (0,100) on page 0 and (100,50) on page 1, index
    // 120 finds no later start, steps back to the second range and gives page 1.
    platform::IndexSet pagesOf(qint64 index) const
    {
        platform::IndexSet set;
        for (const auto &ranges : containerPages) {
            // The last container starting at or before the index.
            auto it = std::upper_bound(ranges.begin(), ranges.end(), index,
                                       [](qint64 value, const std::pair<Range, qint64> &entry) {
                                           return value < entry.first.location;
                                       });
            // The index lies before the first container of this layout, so there is nothing to
            // step back to.
            if (it == ranges.begin())
                continue;
            --it;
            // The range has to be checked too: characters after the last container's end also step
            // back to it but are laid out nowhere.
            if (it->second != Range::NotFound && it->first.contains(index))
                set.add(it->second);
        }
        return set;
    }
};

} // namespace

// What one generation works with.
struct KPLIndexGeneration
{
    KPLIndex *index = nullptr;
    KPLObjectPtr documentModel;
    // Root at the start of the generation. Holding it keeps the old tree alive while copies are
    // taken from it.
    KPLIndexEntryPtr oldRoot;
    std::shared_ptr<KPLPageLayoutManager> pages;
    std::vector<SearchedText> texts;
    KPLGenericStylePtr markerStyle;
    // Entries of each level by folded expression.
    QHash<const KPLIndexEntry *, QHash<QString, KPLIndexEntryPtr>> levels;
    // Markers made in this generation, by text and location: one per range.
    QHash<QPair<const VRNTextStorage *, qint64>, KPLIndex::Marker> madeMarkers;

    // The lookup goes through the index's current root, which is the old tree only as long as
    // setRootEntry has not been called. The new root may therefore be set only after the last
    // group is processed.
    KPLIndexEntryPtr previousEntry(const QString &path) const
    {
        return oldRoot ? index->entryForIndexPath(path) : nullptr;
    }

    // Adds to the tree and to the lookup table together. search finds existing entries through the
    // table alone, so an entry added to a level directly would be missed and made a second time.
    void addToLevel(KPLIndexEntry &level, const KPLIndexEntryPtr &entry)
    {
        level.addEntry(entry);
        levels[&level].insert(foldedCase(entry->expression()), entry);
    }

    // Finds the marker for an occurrence in three steps: a marker field already in the text, a
    // marker made earlier in this generation, or a new one. Null means none could be made, and the
    // caller then passes over the occurrence.
    KPLIndex::Marker markerFor(SearchedText &searched, const Range &range)
    {
        VRNTextStorage &storage = *searched.storage;
        const Range field =
            VRNSorvinaCore::rangeForTextFieldAtIndex(storage.contents(), range.location);
        if (field.location != Range::NotFound) {
            auto attachment = platform::cachedPointerCast<VRNTextFieldAttachment>(
                VRNSorvinaCore::handledAttachmentAtIndex(storage.contents(), field.location));
            if (VRNIndexMarkerTextGenerator::isIndexMarker(attachment.get())) {
                // The marks of the old tree were cleared before the search, so Used now singles
                // out markers that this generation found again.
                VRNIndexMarkerTextGenerator::setMark(*attachment,
                                                     VRNIndexMarkerTextGenerator::Used);
                return attachment;
            }
        }
        // Locations can serve as keys because generation does not edit the texts.
        const auto key = qMakePair(static_cast<const VRNTextStorage *>(&storage), range.location);
        if (auto made = madeMarkers.value(key))
            return made;
        // Made at the first new marker and then shared by the later ones, so a run that needs no
        // new marker creates no style.
        if (!markerStyle)
            markerStyle =
                VRNIndexMarkerTextGenerator::sharedHandler()->createStyleForDocument(documentModel);
        auto marker = VRNTextFieldAttachment::attachmentWithReplacementStyle(
            markerStyle, 0, &storage, range.location, documentModel);
        if (!marker)
            return nullptr;
        marker->setLength(range.length);
        marker->setUser(&storage);
        marker->setCachedCharIndex(range.location);
        VRNIndexMarkerTextGenerator::setMark(*marker, VRNIndexMarkerTextGenerator::New);
        madeMarkers.insert(key, marker);
        return marker;
    }

    // Tells whether a match belongs to the text of a generated index. Such matches are skipped,
    // since the index would otherwise list its own entries. The range must not be empty, because
    // its last character is read at max() - 1; matchesOf returns no empty ranges.
    bool liesInIndexText(const SearchedText &searched, const Range &range) const
    {
        const auto &storage = *searched.storage;
        qint64 at = Range::NotFound;
        if (storage.realAttribute(VRNTextFieldAttributeName, range.location).isValid())
            at = range.location;
        else if (storage.realAttribute(VRNTextFieldAttributeName, range.max() - 1).isValid())
            at = range.max() - 1;
        if (at == Range::NotFound)
            return false;
        const Range field = VRNSorvinaCore::rangeForTextFieldAtIndex(storage.contents(), at);
        const auto attachment =
            field.location == Range::NotFound
                ? nullptr
                : VRNSorvinaCore::handledAttachmentAtIndex(storage.contents(), field.location);
        return attachment &&
               platform::cachedCast<VRNIndexTextGenerator>(attachment->attachmentHandler());
    }

    // Returns the occurrences in text order. A word without boundary characters is looked up in
    // the word table; one with them, such as "red fox" with the space as a boundary, can never be
    // a key there and is searched for in the text.
    std::vector<Range> matchesOf(SearchedText &searched, const QString &word, bool prefix)
    {
        std::vector<Range> found;
        const auto &boundaries = QORFoundation::wordBoundariesCharacterSet();
        const bool plainWord =
            std::none_of(word.begin(), word.end(), [&](QChar c) { return boundaries.contains(c); });
        if (!plainWord) {
            // Words of several parts: searched in the text itself.
            const qint64 length = searched.text.size();
            qint64 from = 0;
            while (from < length) {
                const Range match = QORFoundation::findStringSearchRange(
                    searched.text, word, Range(from, length - from),
                    QORCaseInsensitiveSearch | QORLiteralSearch,
                    prefix ? QORWordCompareWordStart : QORWordCompareWholeWord);
                // An empty match would leave the start where it is and repeat the loop forever.
                if (match.location == Range::NotFound || match.length == 0)
                    break;
                found.push_back(match);
                // Going on after the match means that matches do not overlap.
                from = match.max();
            }
            return found;
        }
        if (!searched.wordsBuilt)
            searched.buildWords();
        const QString folded = foldedCase(word);
        if (!prefix) {
            const auto it = searched.words.find(folded);
            if (it != searched.words.end())
                found = it->second;
            return found;
        }
        // Keys with a common beginning are neighbours in the ordered map: for "ind" the walk
        // starts at the first key not below it, takes "index" and "indices" and ends at the first
        // key that begins otherwise.
        for (auto it = searched.words.lower_bound(folded);
             it != searched.words.end() && it->first.startsWith(folded); ++it)
            found.insert(found.end(), it->second.begin(), it->second.end());
        // The ranges were gathered key by key, so they are sorted back into text order. The order
        // matters to search, where the first occurrence on a page gives a new entry its spelling.
        std::sort(found.begin(), found.end(),
                  [](const Range &a, const Range &b) { return a.location < b.location; });
        return found;
    }

    // Searches all texts for one word and files the occurrences under the level by the text found,
    // ignoring case. "Index" and "index" share one entry, while "ind*" gives separate entries for
    // "index" and "indices". New entries are also listed in outside when the word asks for it.
    void search(const KPLWordBookEntry &wordEntry, const QString &path, KPLIndexEntry &level,
                QList<KPLIndexEntryPtr> *outside)
    {
        QString word = wordEntry.word();
        const bool prefix = word.endsWith(u'*');
        // A trailing star asks for word beginnings. A star alone is refused, since the empty
        // beginning left after the chop would fit every word.
        if (prefix) {
            if (word.size() < 2)
                return;
            word.chop(1);
        }
        if (word.isEmpty())
            return;
        for (auto &searched : texts) {
            for (const Range &range : matchesOf(searched, word, prefix)) {
                if (liesInIndexText(searched, range))
                    continue;
                const QString found = searched.text.mid(range.location, range.length);
                if (!searched.pagesBuilt)
                    searched.buildPages(pages.get());
                // The first character decides the page, even if the match runs on into the next
                // container.
                const platform::IndexSet pageSet = searched.pagesOf(range.location);
                KPLIndexEntryPtr entry = levels[&level].value(foldedCase(found));
                if (!entry) {
                    // An occurrence on no page starts no entry, though its marker still joins an
                    // entry that exists. Without a page layout manager no page is ever found, so
                    // new word entries do not come about.
                    if (pageSet.count() == 0)
                        continue;
                    // An entry at the same path in the old tree is carried over as a copy. A group
                    // there is not taken, because a plain entry is wanted here.
                    const auto previous = previousEntry(KPLIndex::indexPath(path, found));
                    entry = previous && !previous->isGroup()
                                ? previous->reusableCopy()
                                : KPLIndexEntry::indexEntryWithExpression(found);
                    addToLevel(level, entry);
                    if (wordEntry.addOutside() && outside && !outside->contains(entry))
                        outside->append(entry);
                }
                const auto marker = markerFor(searched, range);
                if (!marker)
                    continue;
                VRNIndexMarkerTextGenerator::setPageIndices(*marker, pageSet);
                // Two words can find the same range, as "index" and "ind*" do; they then meet in
                // the same entry and marker, which must not be listed twice.
                if (!entry->indexMarkerAttachments().contains(marker))
                    entry->addIndexMarkerAttachment(marker);
                entry->addPageIndices(pageSet);
            }
        }
    }

    // Builds the entries below one group of the word book and returns them for the caller to
    // attach. The path names the group's place in the tree and is used for lookups in the old one.
    // Entries meant to appear outside go into the caller's list.
    QList<KPLIndexEntryPtr> processGroup(const KPLWordBookEntry &group, const QString &path,
                                         QList<KPLIndexEntryPtr> *outside)
    {
        // A temporary holder: it gives addToLevel and search a level to work on, and its entries
        // are handed over at the end.
        auto level = KPLIndexEntry::indexGroupEntry();
        if (!group.isGroup())
            return {};
        // For a starred group the words found become entries inside the group, so the search is
        // made here, on the group's own level, and not beside its heading.
        if (group.word().endsWith(u'*'))
            search(group, path, *level, outside);
        for (const auto &sub : group.entries()) {
            if (!sub->isGroup()) {
                search(*sub, path, *level, outside);
                continue;
            }
            const QString word = sub->word();
            // The path keeps the star, as does the expression of a new heading, so that the next
            // generation can find the heading again.
            const QString subPath = KPLIndex::indexPath(path, word);
            const auto previous = previousEntry(subPath);
            KPLIndexEntryPtr heading;
            if (previous && previous->isGroup()) {
                heading = previous->reusableCopy();
            } else {
                heading = KPLIndexEntry::indexGroupEntryWithExpression(word);
                // The star belongs to the search and is not shown: the heading for "ind*" reads
                // "ind".
                if (word.endsWith(u'*'))
                    heading->setStringValue(word.left(word.lastIndexOf(u'*')));
            }
            // Must come before the search below. The occurrences of the group's own word then find
            // the heading in the level's table and hang their markers on it instead of starting a
            // second entry beside it.
            addToLevel(*level, heading);
            if (!word.endsWith(u'*') && sub->searchForWord())
                search(*sub, path, *level, outside);
            // Entries of the subgroup that are to stand beside its heading as well as below it.
            // They rise by this one level and are not passed on to outside.
            QList<KPLIndexEntryPtr> furtherOut;
            for (const auto &entry : processGroup(*sub, subPath, &furtherOut))
                addToLevel(*heading, entry);
            for (const auto &entry : furtherOut)
                if (level->indexOfObjectIdenticalTo(entry.get()) == Range::NotFound)
                    addToLevel(*level, entry);
        }
        return level->entries();
    }
};

void KPLIndex::initForDocument(const KPLObjectPtr &document)
{
    KPLGenericStyle::initForDocument(document);
    setName(localized(QStringLiteral("DefaultIndexName"), QStringLiteral("KPLStyle")));
    // Gives a new index an empty tree, so that its readers have a root before the first
    // generation.
    linkObject(KPLIndexEntry::indexEntry(), RootEntryLink);
}

KPLIndexPtr KPLIndex::createStyleForDocument(const KPLObjectPtr &document)
{
    return KPLObject::createForDocument<KPLIndex>(document);
}

KPLWordBookPtr KPLIndex::wordBook() const
{
    return platform::cachedPointerCast<KPLWordBook>(linkedObjectForKey(WordBookLink));
}

void KPLIndex::setWordBook(const KPLWordBookPtr &wordBook)
{
    if (wordBook == this->wordBook())
        return;
    setSubStyle(wordBook, WordBookLink);
}

KPLIndexEntryPtr KPLIndex::rootEntry() const
{
    return platform::cachedPointerCast<KPLIndexEntry>(linkedObjectForKey(RootEntryLink));
}

void KPLIndex::setRootEntry(const KPLIndexEntryPtr &entry)
{
    if (entry == rootEntry())
        return;
    // The flag is set before the link changes and processed after it, so the change counts as one
    // edit.
    addEditFlag(1, staticClass());
    if (entry)
        overlinkObjectForKey(RootEntryLink, entry);
    else
        unlinkObjectForKey(RootEntryLink);
    processEditingIfAllowed();
}

QList<KPLIndexEntryPtr> KPLIndex::entries() const
{
    const auto root = rootEntry();
    return root ? root->entries() : QList<KPLIndexEntryPtr>();
}

// Starting from an empty parent path, "Birds" gives "////Birds" and "Owl" below it
// "////Birds////Owl". The leading separator yields the empty first component that stands for the
// root.
QString KPLIndex::indexPath(const QString &parentPath, const QString &expression)
{
    return parentPath + PathSeparator + expression;
}

// Walks down from the root one component at a time and gives null at the first that is not found.
// "////Birds" splits into "" and "Birds"; a path without the leading separator has no root to
// start from and gives null.
KPLIndexEntryPtr KPLIndex::entryForIndexPath(const QString &path) const
{
    KPLIndexEntryPtr current;
    for (const QString &component : path.split(PathSeparator)) {
        if (component.isEmpty() && !current)
            current = rootEntry();
        else
            current = current ? current->entryForExpression(component) : nullptr;
        if (!current)
            return nullptr;
    }
    return current;
}

void KPLIndex::updateIndexTreeForDocument(const KPLObjectPtr &documentModel)
{
    // Boxed as platform::ObjectPtr because the receiver reads exactly that type; a differently
    // typed pointer would come back null and the update would do nothing.
    updateIndexTreeWithParameters(
        {{QStringLiteral("document"), QVariant::fromValue<platform::ObjectPtr>(documentModel)}});
}

// Runs one generation: gather the texts and their contents, clear the old marks, build the new
// tree, then swap the root. Without a document or a word book root it returns before touching
// anything.
KPLIndex &KPLIndex::updateIndexTreeWithParameters(const QVariantMap &parameters)
{
    const auto document = platform::cachedPointerCast<KPLObject>(
        parameters.value(QStringLiteral("document")).value<platform::ObjectPtr>());
    const auto book = wordBook();
    const auto bookRoot = book ? book->rootEntry() : nullptr;
    if (!document || !bookRoot)
        return *this;
    KPLIndexGeneration generation;
    generation.index = this;
    generation.documentModel = document;
    generation.oldRoot = rootEntry();
    if (auto *doc = platform::cachedCast<KPLDoc>(document.get()))
        generation.pages =
            platform::cachedPointerCast<KPLPageLayoutManager>(doc->layoutPageManager());
    // buildPages reads the global index of pages, so the indices have to be in place before the
    // search.
    if (generation.pages)
        generation.pages->ensureGlobalPageIndices();
    for (const auto &storage : KPLTextFrameTypeHandler::textStoragesOfDocument(*document))
        generation.texts.push_back({storage, storage->string(), {}, false, {}, false, {}, {}});
    // Notes which contents hold which storage, matched by identity. buildPages needs them to lay
    // out a text that has no layout manager yet.
    if (auto *doc = platform::cachedCast<KPLDoc>(document.get()))
        if (const auto type = doc->contentTypeForKey(KPLTextContentType))
            for (const KPLObjectPtr &object : type->allObjects())
                if (auto *content = platform::cachedCast<KPLContent>(object.get()))
                    for (auto &searched : generation.texts)
                        if (searched.storage ==
                            KPLTextFrameTypeHandler::sharedHandler()->textStorageOfContent(content))
                            searched.contents << content;
    // Clears Used on the markers of the old tree before the search sets it anew. Otherwise markers
    // whose words are no longer found would still look used.
    markIndexMarkerAttachments(indexMarkerAttachmentsMarked(VRNIndexMarkerTextGenerator::Used), 0);
    try {
        auto root = KPLIndexEntry::indexGroupEntry();
        // The top level has no list for outside entries, as there is no level above it.
        for (const auto &entry : generation.processGroup(*bookRoot, QString(), nullptr))
            root->addEntry(entry);
        // Reached only when the whole tree is built, so a failure on the way leaves the old root
        // linked.
        setRootEntry(root);
    } catch (...) {
        VRN_REPORT_ERROR(selfObject(), &staticClass(),
                         QStringLiteral("error while updating index tree"));
        throw;
    }
    return *this;
}

// Overwrites the mark of each marker given; the list must not hold null pointers.
void KPLIndex::markIndexMarkerAttachments(const QList<Marker> &markers, quint64 mark)
{
    for (const auto &marker : markers)
        VRNIndexMarkerTextGenerator::setMark(*marker, mark);
}

QList<KPLIndex::Marker> KPLIndex::attachmentsWithMark(quint64 mark) const
{
    return indexMarkerAttachmentsMarked(mark);
}

QList<KPLIndex::Marker>
KPLIndex::indexMarkerAttachmentsWithTextStorageCollector(QSet<platform::Object *> *collector) const
{
    const auto root = rootEntry();
    return root ? root->indexMarkerAttachmentsWithTextStorageCollector(collector) : QList<Marker>();
}

// Asks the linked tree, so the result follows the current root: before a generation ends it covers
// the old markers, afterwards those of the new tree. Without a root the list is empty.
QList<KPLIndex::Marker>
KPLIndex::indexMarkerAttachmentsMarked(quint64 mark, QSet<platform::Object *> *collector) const
{
    const auto root = rootEntry();
    return root ? root->indexMarkerAttachmentsMarked(mark, collector) : QList<Marker>();
}

QString KPLIndex::description() const
{
    const auto root = rootEntry();
    return QStringLiteral("KPLIndex: %1").arg(root ? root->description() : QString());
}

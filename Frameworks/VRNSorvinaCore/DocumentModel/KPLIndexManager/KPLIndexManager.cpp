/*
 * Keeps a document's indexes and makes changes to them undoable. An undoable operation registers
 * its inverse, carries out the change and names the step. The inverse is itself such an operation
 * and registers its own inverse when it runs, so undo and redo share the same code. Inserting and
 * removing are each other's inverse, setRootEntry and setIsMainAppearance are their own, and
 * updateIndex is undone by setRootEntry. The member functions insertIndex and removeIndexAtIndex
 * change the style list and the texts on behalf of the static ones.
 */
#include "KPLIndexManager.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"
#include "Runtime/CachedCast.h"
#include "TextSystem/VRNIndexMarkerTextGenerator/VRNIndexMarkerTextGenerator.h"
#include "VRNSorvinaCore.h"

PLATFORM_DEFINE_CLASS(KPLIndexManager, [](platform::Class &c) { c.setVersion(1); })

namespace {

// Only the side effect of the initializer matters: it registers the three classes with the
// unarchiver during static initialization. Nothing reads the value.
[[maybe_unused]] const bool indexClassesRegistered = [] {
    for (const platform::Class *cls :
         {&KPLIndex::staticClass(), &KPLIndexEntry::staticClass(), &KPLIndexManager::staticClass()})
        VRNKeyedUnarchiver::registerDocumentModelClass(*cls);
    return true;
}();

// Registers the inverse; the action holds the undo manager and the document
// weakly (the manager owns its actions).
void registerInverse(const std::shared_ptr<KPLDoc> &document, const platform::UndoManagerPtr &undo,
                     const std::function<void(const std::shared_ptr<KPLDoc> &,
                                              const platform::UndoManagerPtr &)> &inverse)
{
    std::weak_ptr<KPLDoc> weakDocument = document;
    std::weak_ptr<platform::UndoManager> weakUndo = undo;
    // The inverse is copied into the action together with the shared pointers it captured, so a
    // removed index or a replaced tree lives at least as long as the action. If the document or
    // the undo manager is gone, the action does nothing.
    undo->registerUndo(document.get(), [weakDocument, weakUndo, inverse] {
        const auto document = weakDocument.lock();
        const auto undo = weakUndo.lock();
        if (document && undo)
            inverse(document, undo);
    });
}

// Done first, a step is named after the operation. Undone and redone, it
// keeps the name the undo manager carries over from the step it runs: while
// that runs, the names the manager answers are those of the steps next to
// it, which the step must not take.
void nameStep(const platform::UndoManagerPtr &undo, const char *key)
{
    if (undo->isUndoing() || undo->isRedoing())
        return;
    undo->setActionName(
        VRNSorvinaCore::localizedString(QLatin1String(key), QStringLiteral("KPLDocCMDs")));
}

} // namespace

QString KPLIndexManager::managedStyleTypeName() const
{
    return localized(QStringLiteral("IndexStyleTypeName"), QStringLiteral("KPLStyle"));
}

KPLIndexManagerPtr KPLIndexManager::indexManagerOfDocument(const KPLDoc &document)
{
    // The result can be null, and the callers here test for that.
    return platform::cachedPointerCast<KPLIndexManager>(
        document.styleManagerForUsedClass(QStringLiteral("KPLIndex")));
}

void KPLIndexManager::insertIndex(const KPLIndexPtr &index, qint64 position)
{
    // The index joins the list before its markers enter the texts; removeIndexAtIndex goes the
    // opposite way.
    insertObjectInStylesAtIndex(index, position);
    index->insertIndexMarkerAttachmentsToDocument();
}

void KPLIndexManager::removeIndexAtIndex(qint64 position)
{
    const auto styles = this->styles();
    if (position < 0 || position >= styles.size())
        return;
    // The markers are taken out while the index is still listed. A style that is not an index
    // skips this step but is removed all the same.
    if (auto index = platform::cachedPointerCast<KPLIndex>(styles.at(position)))
        index->removeIndexMarkerAttachmentsFromDocument();
    removeObjectFromStylesAtIndex(position);
}

void KPLIndexManager::updateIndex(const std::shared_ptr<KPLDoc> &document,
                                  const platform::UndoManagerPtr &undo, const KPLIndexPtr &index)
{
    // Read before the generation replaces the root, because both the inverse and the marker switch
    // need the old tree.
    const auto previous = index->rootEntry();
    index->updateIndexTreeForDocument(document);
    registerInverse(document, undo,
                    [index, previous](const std::shared_ptr<KPLDoc> &document,
                                      const platform::UndoManagerPtr &undo) {
                        // Undo puts the old tree itself back and does not generate again, so the
                        // result does not depend on what the texts contain by then.
                        setRootEntry(document, undo, index, previous);
                    });
    index->updateIndexMarkerAttachmentsWithOldRoot(previous, index->rootEntry(), document);
    nameStep(undo, "UpdateIndex");
}

void KPLIndexManager::setRootEntry(const std::shared_ptr<KPLDoc> &document,
                                   const platform::UndoManagerPtr &undo, const KPLIndexPtr &index,
                                   const KPLIndexEntryPtr &root)
{
    // Swaps in a finished tree. When undo calls this with the old root, the current root becomes
    // the previous one here, and the inverse registered next leads back to it as the redo.
    const auto previous = index->rootEntry();
    registerInverse(document, undo,
                    [index, previous](const std::shared_ptr<KPLDoc> &document,
                                      const platform::UndoManagerPtr &undo) {
                        setRootEntry(document, undo, index, previous);
                    });
    index->setRootEntry(root);
    index->updateIndexMarkerAttachmentsWithOldRoot(previous, root, document);
    nameStep(undo, "UpdateIndex");
}

void KPLIndexManager::setIsMainAppearance(const std::shared_ptr<KPLDoc> &document,
                                          const platform::UndoManagerPtr &undo,
                                          const KPLIndex::Marker &marker, bool main)
{
    // Read before the change, so that setting an ordinary marker to main registers an inverse
    // carrying false. Setting the value it already has still registers a step.
    const bool previous = VRNIndexMarkerTextGenerator::isMainAppearance(*marker);
    registerInverse(document, undo,
                    [marker, previous](const std::shared_ptr<KPLDoc> &document,
                                       const platform::UndoManagerPtr &undo) {
                        setIsMainAppearance(document, undo, marker, previous);
                    });
    VRNIndexMarkerTextGenerator::setIsMainAppearance(*marker, main);
    nameStep(undo, "MainIndexEntry");
}

void KPLIndexManager::addIndex(const std::shared_ptr<KPLDoc> &document,
                               const platform::UndoManagerPtr &undo, const KPLIndexPtr &index)
{
    const auto manager = indexManagerOfDocument(*document);
    // The count is the position behind the last style: with three styles the index goes to
    // position 3. Without a manager the 0 has no effect, as insertIndex then returns.
    insertIndex(document, undo, index, manager ? manager->countOfStyles() : 0);
}

void KPLIndexManager::insertIndex(const std::shared_ptr<KPLDoc> &document,
                                  const platform::UndoManagerPtr &undo, const KPLIndexPtr &index,
                                  qint64 position)
{
    const auto manager = indexManagerOfDocument(*document);
    // Tested before anything is registered, so a call that cannot insert leaves no empty undo
    // step.
    if (!manager)
        return;
    registerInverse(
        document, undo,
        [index](const std::shared_ptr<KPLDoc> &document, const platform::UndoManagerPtr &undo) {
            // Undo passes no position, because removeIndex looks up where the index stands at that
            // time.
            removeIndex(document, undo, index);
        });
    manager->insertIndex(index, position);
    nameStep(undo, "AddIndex");
}

void KPLIndexManager::removeIndex(const std::shared_ptr<KPLDoc> &document,
                                  const platform::UndoManagerPtr &undo, const KPLIndexPtr &index)
{
    const auto manager = indexManagerOfDocument(*document);
    if (!manager || index->isProtected())
        return;
    // Found by pointer identity, and before the removal, so that undo can restore the place: an
    // index taken from position 2 is inserted at 2 again. An index that is not listed changes and
    // registers nothing.
    const qint64 position =
        manager->styles().indexOf(std::static_pointer_cast<KPLGenericStyle>(index));
    if (position < 0)
        return;
    registerInverse(document, undo,
                    [index, position](const std::shared_ptr<KPLDoc> &document,
                                      const platform::UndoManagerPtr &undo) {
                        insertIndex(document, undo, index, position);
                    });
    manager->removeIndexAtIndex(position);
    nameStep(undo, "RemoveIndex");
}

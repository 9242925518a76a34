/*
 * Ties one laid-out text to its containers, its hosting views and its attachment fields. Position
 * lookups run from character index to glyph, from glyph to container and from the container's text
 * view to the client. Field updates all end in one walk over the storage's attachment characters,
 * which changes the text as it goes. Containers must be of one class to get in or out through the
 * overrides here, and copying goes through a reference table that decides which text storage the
 * new layout manager joins.
 */
#include "VRNLayoutManager.h"

#include "TextSystem/VRNATSTypesetter/VRNATSTypesetter.h"
#include "TextSystem/VRNGlyphGenerator/VRNGlyphGenerator.h"
#include "TextSystem/VRNTextContainer/VRNTextContainer.h"

#include "TextSystem/AttributedStringAdditions/TextStorageAdditions.h"
#include "TextSystem/VRNTextAttachment/VRNTextAttachment.h"
#include "TextSystem/VRNTextContainerViewClient/VRNHostedTextView.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"
#include "TextSystem/VRNTextStorageUndoables/VRNTextStorageUndoables.h"

#include "DocumentModel/KPLTextAttachmentStyle/KPLTextAttachmentStyle.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"

#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"

#include "Categories/MapTableExtensions.h"

#include "Text/TextAttributes.h"
#include "Text/TextStorage.h"
#include "Text/TextView.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNLayoutManager, [](Class &c) { c.setVersion(2); })

void VRNLayoutManager::init()
{
    Super::init();
    setTypesetter(std::make_shared<VRNATSTypesetter>());
    setGlyphGenerator(create<VRNGlyphGenerator>());
    setHyphenationFactor(0.9f);
    // With no application object, or on a thread other than the application's, background layout
    // stays off.
    const QCoreApplication *application = QCoreApplication::instance();
    setBackgroundLayoutEnabled(application && QThread::currentThread() == application->thread());
}

void VRNLayoutManager::insertTextContainer(const TextContainerPtr &container, qint64 index)
{
    // A null container fails this cast too, so it is reported and never reaches the base class.
    if (!std::dynamic_pointer_cast<VRNTextContainer>(container)) {
        VRN_REPORT_ERROR(container, &staticClass(),
                         QStringLiteral("text container to insert into layout manager is not of "
                                        "class VRNTextContainer"));
        return;
    }
    Super::insertTextContainer(container, index);
}

void VRNLayoutManager::removeTextContainerAtIndex(qint64 index)
{
    const auto &containers = textContainers();
    // An index out of range is ignored without a report, and must be caught before the element
    // access below.
    if (index < 0 || index >= qint64(containers.size()))
        return;
    if (!std::dynamic_pointer_cast<VRNTextContainer>(containers[std::size_t(index)])) {
        VRN_REPORT_ERROR(containers[std::size_t(index)], &staticClass(),
                         QStringLiteral("text container to remove from layout manager is not of "
                                        "class VRNTextContainer"));
        return;
    }
    Super::removeTextContainerAtIndex(index);
}

unsigned VRNLayoutManager::layoutOptions() const
{
    // Clears bits 0 and 1 and keeps the rest: base options of 7 come out as 4.
    return Super::layoutOptions() & ~3u;
}

TextContainer *VRNLayoutManager::textContainerAtCharacterIndex(qint64 index, bool upstream,
                                                               bool avoidAdditionalLayout)
{
    const auto &containers = textContainers();
    if (!textStorage() || containers.empty())
        return nullptr;
    // The length itself is a legal position here: it is the insertion point behind the last
    // character.
    index = std::clamp<qint64>(index, 0, textStorage()->length());
    auto containerOf = [&](qint64 glyph) -> TextContainer * {
        if (!isValidGlyphIndex(glyph))
            return nullptr;
        // Asking for a glyph's container can trigger layout, so when that is unwanted, glyphs from
        // the first unlaid one onwards answer null instead.
        if (avoidAdditionalLayout && glyph >= firstUnlaidGlyphIndex())
            return nullptr;
        return textContainerForGlyphAtIndex(glyph);
    };
    // Upstream at index 5 looks at character 4, as Range(4, 1); downstream uses the empty range at
    // 5. Index 0 has no character before it, so both affinities use the empty range there.
    const Range characters = upstream && index > 0 ? Range(index - 1, 1) : Range(index, 0);
    const qint64 g = glyphRangeForCharacterRange(characters).location;
    TextContainer *container = nullptr;
    // An invalid glyph means the position lies behind the last glyph, where the extra line may
    // hold it. That line is consulted only if layout is allowed or has already reached the end of
    // the text.
    if (isValidGlyphIndex(g))
        container = containerOf(g);
    else if (!avoidAdditionalLayout || firstUnlaidCharacterIndex() >= textStorage()->length())
        container = extraLineFragmentTextContainer();
    // Downstream without an answer so far: glyph 0 takes the first container with no layout
    // needed, and other positions take the container of the character before. In a text of three
    // characters without an extra line, index 3 thus resolves through character 2.
    if (!upstream && !container) {
        if (g == 0)
            container = containers.front().get();
        else if (index > 0)
            container = containerOf(glyphRangeForCharacterRange(Range(index - 1, 1)).location);
    }
    if (!container)
        container = g != 0 ? containerOf(g) : containers.back().get();
    return container;
}

VRNTextContainerViewClient *
VRNLayoutManager::textContainerViewAtCharacterIndex(qint64 characterIndex, bool upstream,
                                                    bool avoidAdditionalLayout)
{
    TextContainer *container =
        textContainerAtCharacterIndex(characterIndex, upstream, avoidAdditionalLayout);
    // The cast gives null both for a container without a text view and for a text view of another
    // class.
    auto *view = container ? dynamic_cast<VRNHostedTextView *>(container->textView()) : nullptr;
    return view ? view->client() : nullptr;
}

platform::TextView *VRNLayoutManager::firstTextView() const
{
    const auto &containers = textContainers();
    return containers.empty() ? nullptr : containers.front()->textView();
}

VRNTextContainerViewClient *VRNLayoutManager::firstTextContainerView() const
{
    auto *view = dynamic_cast<VRNHostedTextView *>(firstTextView());
    return view ? view->client() : nullptr;
}

void VRNLayoutManager::invalidateAttachmentsOfHandler(const Object *handler, qint64 subType,
                                                      bool undoable)
{
    // A storage of another class leaves the model null too, so the walk ends before anything is
    // touched.
    auto *storage = dynamic_cast<VRNTextStorage *>(textStorage());
    const KPLObjectPtr model = storage ? storage->documentModel() : nullptr;
    if (!model)
        return;
    // Also keeps the storage alive while the fields are being rewritten.
    const auto storagePtr = std::static_pointer_cast<VRNTextStorage>(storage->self());
    std::shared_ptr<VRNDocument> document;
    // Stays null if the model has no such base document; the changes are then made directly, even
    // when undoable was asked for.
    if (undoable)
        document = std::dynamic_pointer_cast<VRNDocument>(model->baseDocumentOfModel());
    const UndoManagerPtr undoManager = document ? document->undoManager() : nullptr;
    // Opened before the walk and closed after it. The loop must be left only by its break, or the
    // group would stay open.
    if (undoManager)
        undoManager->beginUndoGrouping();
    const QString handlerName = handler ? handler->objectClass().name() : QString();
    // The string is fetched anew on each pass because an update can change its length. With
    // attachments at 2 and 7, the search resumes at 3 after the first; if that update added two
    // characters behind it, the second is found at 9.
    for (qint64 index = 0;; ++index) {
        index = storage->string().indexOf(QChar(AttachmentCharacter), index);
        if (index < 0)
            break;
        const auto attachment = VRNSorvinaCore::handledAttachmentAtIndex(*storage, index);
        if (!attachment)
            continue;
        // A null handler skips both comparisons, so the subtype has no effect then.
        if (handler && (attachment->attachmentHandlerClassName() != handlerName ||
                        attachment->attachmentHandlerSubType() != subType))
            continue;
        // A fresh map for each field, so that changes reported for one never carry over to the
        // next.
        QVariantMap change;
        if (!attachment->needsUpdateForTextStorage(storage, index, &change))
            continue;
        if (document)
            VRNTextStorageUndoables::updateTextField(*document, storagePtr, index, change);
        else
            storage->updateTextFieldAt(index, change, model);
    }
    if (undoManager)
        undoManager->endUndoGrouping();
}

void VRNLayoutManager::invalidateTextFieldsOfTextReplacementGenerator(const Object *generator,
                                                                      qint64 subType, bool undoable)
{
    // Null passes on purpose: it stands for all handlers in the walk.
    if (generator && !dynamic_cast<const KPLTextReplacementGeneratorProtocol *>(generator)) {
        VRN_REPORT_ERROR(nullptr, &staticClass(),
                         QStringLiteral("Specified generator does not conform to "
                                        "KPLTextReplacementGeneratorProtocol"));
        return;
    }
    invalidateAttachmentsOfHandler(generator, subType, undoable);
}

void VRNLayoutManager::invalidateAllTextFields()
{
    invalidateTextFieldsOfTextReplacementGenerator(nullptr, 0, false);
}

QList<qint64>
VRNLayoutManager::pageIndicesForCharIndex(TextStorage &storage, qint64 index,
                                          const KPLPageLayoutManager &pageLayoutManager)
{
    QList<qint64> pages;
    // The text's length is refused here, unlike in the container lookup, because a page is sought
    // for an actual character.
    if (index < 0 || index >= storage.length())
        return pages;
    for (const auto &manager : storage.layoutManagers()) {
        const qint64 glyph = manager->glyphRangeForCharacterRange(Range(index, 1)).location;
        if (!manager->isValidGlyphIndex(glyph))
            continue;
        const auto *container =
            dynamic_cast<const VRNTextContainer *>(manager->textContainerForGlyphAtIndex(glyph));
        // A container that is null or of another class adds no page.
        const qint64 page =
            container ? container->pageIndexForManager(pageLayoutManager) : Range::NotFound;
        // Three layout managers answering 4, 2 and 4 leave 4 and 2 here, sorted to 2 and 4 below.
        if (page != Range::NotFound && !pages.contains(page))
            pages.append(page);
    }
    std::sort(pages.begin(), pages.end());
    return pages;
}

// Of the receiver's own state only the hyphenation factor is carried over; containers and the
// editing flag are not.
ObjectPtr VRNLayoutManager::copyWithZone(void *, QORReferenceTable &refTable, QORCopySpec copySpec,
                                         QORCopySpec subCopySpec)
{
    const ObjectPtr me = self();
    // Checked first, so an object reached twice through the same table yields one copy.
    if (const auto found = refTable.find(me); found != refTable.end())
        return found->second;
    if (copySpec == 1 || copySpec == 4) {
        QORFoundation::setObjectIfAbsent(refTable, me, me);
        return me;
    }
    // Created from the runtime class, so a subclass is copied as itself.
    auto copy = std::dynamic_pointer_cast<VRNLayoutManager>(objectClass().createInstance());
    copy->setHyphenationFactor(hyphenationFactor());
    QORFoundation::setObjectIfAbsent(refTable, ObjectPtr(copy), me);
    TextStorage *storage = textStorage();
    if (!storage)
        return copy;
    const ObjectPtr original = storage->self();
    std::shared_ptr<TextStorage> storageCopy;
    // Layout managers that share a storage share its copy as well when they are copied with the
    // same table.
    if (const auto found = refTable.find(original); found != refTable.end()) {
        storageCopy = std::dynamic_pointer_cast<TextStorage>(found->second);
    } else if (subCopySpec != 1 && subCopySpec != 4) {
        storageCopy =
            std::dynamic_pointer_cast<TextStorage>(storage->objectClass().createInstance());
        if (storageCopy) {
            // The text is filled in before the new layout manager is attached below.
            storageCopy->setAttributedString(*storage);
            QORFoundation::setObjectIfAbsent(refTable, ObjectPtr(storageCopy), original);
        }
    }
    // Without a storage copy, the original storage gains the new layout manager beside its
    // existing ones.
    if (storageCopy)
        storageCopy->addLayoutManager(copy);
    else
        storage->addLayoutManager(copy);
    return copy;
}

QORCopySpec VRNLayoutManager::copySpec(QORCopySpec)
{
    // Neither 1 nor 4, so passing this value to copyWithZone makes a new object unless the table
    // already holds one.
    return 3;
}

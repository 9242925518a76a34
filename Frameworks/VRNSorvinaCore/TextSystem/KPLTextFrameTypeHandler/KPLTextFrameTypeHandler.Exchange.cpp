// Text in and out of a text content (data, files, the pasteboard, merges
// into other documents), the piping of text through chains of frames and the
// flow of text around other frames.

#include "KPLTextFrameTypeHandler.h"

#include "TextSystem/AttributedStringAdditions/TextStorageAdditions.h"
#include "TextSystem/KPLTextContainerController/KPLTextContainerViewProtocol.h"
#include "TextSystem/VRNLayoutManager/VRNLayoutManager.h"
#include "TextSystem/VRNTextAttachment/VRNTextAttachment.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentRepresentationController/KPLContentRepresentationView.h"
#include "DocumentModel/KPLDoc/KPLDocUndoables.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLGenericStyleRepresentation/KPLGenericStyleRepresentation.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"
#include "TextSystem/VRNTextContainer/VRNTextContainer.h"

#include "Foundation/FileWrapper.h"
#include "Foundation/TypeIdentifier.h"
#include "Foundation/UserDefaults.h"
#include "Runtime/Exception.h"
#include "Text/Font.h"
#include "Text/FontCache.h"
#include "Text/LayoutManager.h"
#include "Text/ParagraphStyle.h"
#include "Text/RTFReader.h"
#include "Text/RTFWriter.h"
#include "Text/TextTab.h"

#include <QStringDecoder>

#include <hb.h>

#include <algorithm>

using namespace platform;

namespace {

// RTFD text arrives either as a file wrapper folder or as flat bytes; setContentData takes both
// identifiers through one branch.
const QString TypeRTFD = QStringLiteral("com.apple.rtfd");
const QString TypeFlatRTFD = QStringLiteral("com.apple.flat-rtfd");
const QString TypeUTF8PlainText = QStringLiteral("public.utf8-plain-text");
const QString TypeUTF16PlainText = QStringLiteral("public.utf16-plain-text");

// The text types the handler exchanges, declared once.
void declareTextTypes()
{
    // A function-local static, so the declarations run on the first call only and later calls cost
    // just a check. The conformance tests in this file rely on the parents given here, so each
    // method that tests or hands out types calls this function first.
    static const bool declared = [] {
        // The parent is TypeText, so an RTFD type also passes a test against TypeText. Code that
        // tests for both has to ask for RTFD first, as pasteboardPropertyListForType does.
        TypeIdentifier::declare({TypeRTFD, {TypeText}, {QStringLiteral("rtfd")}, {}, {}});
        TypeIdentifier::declare({TypeFlatRTFD, {TypeData}, {}, {}, {}});
        TypeIdentifier::declare({TypeUTF8PlainText, {TypePlainText}, {}, {}, {}});
        TypeIdentifier::declare({TypeUTF16PlainText, {TypePlainText}, {}, {}, {}});
        return true;
    }();
    Q_UNUSED(declared);
}

bool conforms(const QString &type, const QString &parent)
{
    return TypeIdentifier::conformsTo(type, parent);
}

// Every error made here has the same domain and code 1, so only the description tells one failure
// from another.
Error exchangeError(const QString &description)
{
    return Error::withDescription(QStringLiteral("KPLTextFrameTypeHandlerErrorDomain"), 1,
                                  description);
}

// A storage made from data that is a text storage or an attributed string;
// null for anything else.
std::shared_ptr<VRNTextStorage> storageFromTextObject(const QVariant &data)
{
    // A variant that holds no object gives a null pointer; both casts then fail and the result is
    // null. An existing storage is handed on itself, so the content shares it with the caller,
    // while an attributed string is first turned into a new storage.
    const auto object = data.value<ObjectPtr>();
    if (auto storage = std::dynamic_pointer_cast<VRNTextStorage>(object))
        return storage;
    if (auto text = std::dynamic_pointer_cast<AttributedString>(object))
        return VRNTextStorage::textStorageWithAttributedString(*text);
    return nullptr;
}

// The representation a content representation view shows.
KPLContentRepresentation *textTableOfView(const KPXAbstractView *view)
{
    // A null view, a controller of another kind and a representation of another kind all end in
    // null. The result is a plain pointer that owns nothing, so it may be used only while the
    // controller keeps its representation.
    auto *controller =
        view ? dynamic_cast<KPLRepresentationController *>(view->controller()) : nullptr;
    return controller ? dynamic_cast<KPLContentRepresentation *>(controller->representation().get())
                      : nullptr;
}

// The text container views of the text cells of a frame's table view, in
// column order.
QList<KPLTextContainerViewProtocol *> textViewsOfTableView(KPLTextFrameTypeHandler &handler,
                                                           KPXAbstractView *tableView)
{
    QList<KPLTextContainerViewProtocol *> views;
    KPLContentRepresentation *table = textTableOfView(tableView);
    if (!table)
        return views;
    auto shared = std::dynamic_pointer_cast<KPXAbstractView>(tableView->selfObject());
    auto cells = handler.cellViewEnumeratorForTableView(
        shared, KPLTextFrameTextCell, handler.textCellRectOfContentRepresentation(*table));
    // The loop ends at the first null cell view. A cell whose content is not a text container view
    // is left out, so the list can be shorter than the number of columns.
    while (const auto cellView = cells.nextObject())
        if (auto *textView = KPLTextContainerViewProtocol::ofView(
                handler.viewOfContentOfCellView(*cellView).get()))
            views << textView;
    return views;
}

// The fixed-pitch face of plain text at the default size.
Font userFixedPitchFont()
{
    const double size = LayoutManager::defaultFont().pointSize();
    // The families are tried in this order and the first match wins. With none installed the
    // default font is returned, which need not have a fixed pitch.
    for (const QString &family : {QStringLiteral("DejaVu Sans Mono"),
                                  QStringLiteral("Nimbus Mono PS"), QStringLiteral("Monospace")})
        if (const auto font = Font::matchingFamily(family, size))
            return *font;
    return LayoutManager::defaultFont();
}

// The advance of a space in the face; the widest advance of the face when
// the space has none.
double widthOfSpace(const Font &font)
{
    hb_font_t *hb = FontCache::shared().hbFont(font);
    const int unitsPerEm = FontCache::shared().unitsPerEm(font);
    // Without a HarfBuzz font or a usable em size no advance can be scaled, and the division below
    // must not see zero. Half the point size serves instead: 6 for a 12 point font.
    if (!hb || unitsPerEm <= 0)
        return font.pointSize() / 2;
    // Turns font units into points. With 2048 units per em at 12 points, an advance of 1229 units
    // becomes 1229 * 12 / 2048, about 7.2 points.
    const double scale = font.pointSize() / unitsPerEm;
    hb_codepoint_t glyph = 0;
    if (hb_font_get_nominal_glyph(hb, ' ', &glyph)) {
        const double width = hb_font_get_glyph_h_advance(hb, glyph) * scale;
        if (width > 0)
            return width;
    }
    // Reached when the face has no glyph for the space or gives it no width. The face is borrowed
    // from the HarfBuzz font and must not be destroyed here. The loop visits every glyph, which
    // takes time in a large face; a face without glyphs gives 0.
    hb_face_t *face = hb_font_get_face(hb);
    double widest = 0;
    const unsigned glyphs = hb_face_get_glyph_count(face);
    for (unsigned g = 0; g < glyphs; ++g)
        widest = std::max(widest, hb_font_get_glyph_h_advance(hb, g) * scale);
    return widest;
}

// Where the characters of the glyphs begin (cut before the frame) or end (cut
// after it).
qint64 cutIndexOfGlyphs(LayoutManager &manager, const Range &glyphs, unsigned cutMode)
{
    // Glyph and character counts can differ, for instance with ligatures, so the range is
    // converted before an end is taken. For characters starting at 10 with length 25, a cut before
    // gives 10 and a cut after gives 35. Another mode gives Range::NotFound, which
    // splitContentPipe takes as a request to move the whole text to one side.
    const Range characters = manager.characterRangeForGlyphRange(glyphs);
    if (cutMode == KPLContentCutBefore)
        return characters.location;
    if (cutMode == KPLContentCutAfter)
        return characters.location + characters.length;
    return Range::NotFound;
}

} // namespace

// ---- Content data

QStringList KPLTextFrameTypeHandler::supportedUTIsForImport() const
{
    declareTextTypes();
    return {TypeRTF, TypeRTFD, TypeFlatRTFD, TypePlainText, TypeUTF8PlainText, TypeUTF16PlainText};
}

// Each branch only builds a storage, and setTextStorage at the end is the one place that installs
// it, so a failed read leaves the content as it was. An empty type means that the data is a text
// object; otherwise the type picks the reader. Null content and an unknown type return false
// without filling the error, so callers must go by the result.
bool KPLTextFrameTypeHandler::setContentData(const QVariant &data, const QString &type,
                                             const QUrl &, KPLContent *content, Error *error)
{
    if (!content)
        return false;
    declareTextTypes();
    // An invalid variant is not a failure: it puts the content back to its initial state.
    if (!data.isValid()) {
        initContent(content);
        return true;
    }
    std::shared_ptr<VRNTextStorage> storage;
    if (type.isEmpty()) {
        storage = storageFromTextObject(data);
        if (!storage) {
            const QString message = QStringLiteral(
                "Content data has to be a kind of VRNTextStorage or NSAttributedString");
            VRN_REPORT_ERROR(content->selfObject(), &staticClass(), message);
            setError(error, exchangeError(message));
            return false;
        }
    } else if (conforms(type, TypeRTFD) || conforms(type, TypeFlatRTFD)) {
        Error readError;
        MutableAttributedStringPtr text;
        // The variant decides here, not the type: a file wrapper is read as a folder, anything
        // else as flat bytes.
        if (auto folder = data.value<FileWrapperPtr>())
            text = RTFReader::readRTFD(folder, &readError);
        else
            text = RTFReader::read(data.toByteArray(), &readError);
        if (!text) {
            setError(error, readError);
            return false;
        }
        storage = VRNTextStorage::textStorageWithAttributedString(*text);
    } else if (conforms(type, TypeRTF)) {
        Error readError;
        const MutableAttributedStringPtr text = RTFReader::read(data.toByteArray(), &readError);
        if (!text) {
            setError(error, readError);
            return false;
        }
        storage = VRNTextStorage::textStorageWithAttributedString(*text);
    } else if (conforms(type, TypeUTF8PlainText) || conforms(type, TypeUTF16PlainText)) {
        const QByteArray bytes = data.toByteArray();
        QString string;
        if (conforms(type, TypeUTF8PlainText)) {
            string = QString::fromUtf8(bytes);
        } else {
            // The decoder takes the byte order from a leading byte order mark and falls back to
            // that of the machine when there is none.
            QStringDecoder decoder(QStringConverter::Utf16);
            string = decoder.decode(bytes);
        }
        storage = VRNTextStorage::textStorage();
        // Plain text brings no attributes of its own, so it gets the rich defaults (default font
        // and the measured tab stops), not the fixed-pitch ones.
        storage->replaceCharactersInRange(Range(0, 0),
                                          AttributedString(string, defaultTextAttributes(true)));
    } else {
        return false;
    }
    setTextStorage(storage, content);
    return true;
}

// Takes text objects only, with no type to choose a reader by. splitContentPipe hands its cut-off
// text to KPLContent::subContentOfContent as a storage, which is a form accepted here. The parent
// content is not used.
bool KPLTextFrameTypeHandler::setContentDataAsSubContent(const QVariant &data, KPLContent *,
                                                         KPLContent *content, Error *error)
{
    const auto storage = storageFromTextObject(data);
    if (!storage) {
        // Data of another kind would leave the sub-content without its text.
        setError(error, exchangeError(QStringLiteral(
                            "The text of a sub-content has to be a text storage or an "
                            "attributed string.")));
        return false;
    }
    setTextStorage(storage, content);
    return true;
}

// Reads at once: the completion, if there is one, has run by the time this returns. Both the URL
// and the content must be given.
void KPLTextFrameTypeHandler::contentReadDataAtURL(KPLContent *content, const QUrl &url,
                                                   const QVariantMap &importOptions,
                                                   const ReadCompletion &completion)
{
    PLATFORM_ASSERT(!url.isEmpty(), QStringLiteral("aURL != nil"));
    PLATFORM_ASSERT(content != nullptr, QStringLiteral("aContent != nil"));
    // An option that is absent would convert to 0 and look like a given encoding of 0, so its
    // presence is tested first and a separate value is passed without it.
    const quint64 encoding = importOptions.contains(kKPLImportOptionEncoding)
                                 ? importOptions.value(kKPLImportOptionEncoding).toULongLong()
                                 : 0xFFFFFFFFull;
    const bool ignoreRichText = importOptions.value(kKPLImportOptionIgnoreRichText).toBool();
    Error error;
    const auto storage =
        VRNTextStorage::textStorageWithContentsOfURL(url, encoding, ignoreRichText, &error);
    // The old text is replaced only after a successful read. On success the completion gets a
    // fresh Error, whatever the reader may have left in the local one.
    if (storage)
        setTextStorage(storage, content);
    if (completion)
        completion(storage != nullptr, storage ? Error() : error);
}

AttributeDictionary KPLTextFrameTypeHandler::defaultTextAttributes(bool rich)
{
    if (rich) {
        // Built once and kept for the life of the process, so a later change of the measurement
        // unit does not move the tab stops.
        static const ParagraphStyle richStyle = [] {
            const bool centimeters =
                UserDefaults::standardUserDefaults()->stringForKey(
                    QStringLiteral("AppleMeasurementUnits")) == QStringLiteral("Centimeters");
            // The tab step in points: one centimeter (72 / 2.54) or half an inch. The twelve stops
            // thus run from 28.35 to about 340.2 points, or from 36 to 432.
            const double step = centimeters ? 28.346456692913385 : 36.0;
            ParagraphStyle style;
            style.tabStops.clear();
            for (int k = 1; k <= 12; ++k)
                style.tabStops.append(TextTab(TextTabType::LeftTab, k * step));
            return style;
        }();
        return {{FontAttributeName, QVariant::fromValue(LayoutManager::defaultFont())},
                {ParagraphStyleAttributeName, QVariant::fromValue(richStyle)}};
    }
    const Font font = userFixedPitchFont();
    ParagraphStyle style;
    style.tabStops.clear();
    // With the explicit stops cleared, tabs fall on multiples of eight spaces, as in a terminal. A
    // space of 7.2 points gives an interval of 57.6 points.
    style.defaultTabInterval = 8 * widthOfSpace(font);
    return {{FontAttributeName, QVariant::fromValue(font)},
            {ParagraphStyleAttributeName, QVariant::fromValue(style)}};
}

// ---- Pasteboard

QStringList KPLTextFrameTypeHandler::readableTypesForPasteboard(const Pasteboard &) const
{
    return supportedUTIsForImport();
}

QStringList KPLTextFrameTypeHandler::writableTypesForPasteboard(const Pasteboard &,
                                                                KPLContent *content) const
{
    // Content without a text storage offers no types. Flat RTFD and UTF-16 are accepted on import
    // but not offered here.
    declareTextTypes();
    if (!textStorageOfContent(content))
        return {};
    return {TypeRTF, TypeRTFD, TypeUTF8PlainText, TypePlainText};
}

QVariant KPLTextFrameTypeHandler::pasteboardPropertyListForType(const QString &type,
                                                                KPLContent *content) const
{
    declareTextTypes();
    const auto storage = textStorageOfContent(content);
    if (!storage)
        return {};
    const Range whole(0, storage->length());
    // The order of the tests matters: RTFD is declared as a kind of TypeText, so the last test
    // would otherwise catch it and return bare characters without attributes or attachments.
    if (conforms(type, TypeRTFD))
        return QVariant::fromValue(RTFWriter::writeRTFD(*storage, whole));
    if (conforms(type, TypeRTF))
        return RTFWriter::write(*storage, whole);
    if (conforms(type, TypePlainText) || conforms(type, TypeText))
        return storage->string().toUtf8();
    return {};
}

// Merges the styles that the text uses into the target document; the text itself is not moved.
// Without a storage or a KPLDoc as target there is nothing to merge, which counts as success.
bool KPLTextFrameTypeHandler::undoableMergeOfContent(KPLContent *content,
                                                     KPLObject *targetDocumentModel,
                                                     QSet<const Object *> &, Error *error)
{
    const auto storage = textStorageOfContent(content);
    auto *model = dynamic_cast<KPLDoc *>(targetDocumentModel);
    if (!storage || !model)
        return true;
    const Range whole(0, storage->length());
    QList<KPLGenericStyleRepresentationPtr> representations =
        storage->styleRepresentationsInRange(whole);
    // Attachments can use styles that no text run refers to, so theirs are collected as well.
    for (const auto &attachment : VRNSorvinaCore::handledAttachmentsInRange(*storage, whole, false))
        representations << attachment->usedStyleRepresentations();
    for (const auto &representation : representations) {
        if (!representation || !representation->style())
            continue;
        // The first failure ends the merge. Styles merged before it stay in the target, and the
        // attributes are not fixed.
        if (!KPLDocUndoables::mergeObject(*model, representation->style(), error))
            return false;
    }
    storage->fixAttributesInRange(whole);
    return true;
}

// ---- Piping

KPLContentFlowState
KPLTextFrameTypeHandler::flowStateOfPipeableContentRepresentationView(KPXAbstractView *view)
{
    // The last column that shows content or overflows decides; other states are passed over.
    // Columns that show content, overflow and are empty, in this order, give overflow.
    KPLContentFlowState state = KPLContentFlowStateEmpty;
    for (KPLTextContainerViewProtocol *textView : textViewsOfTableView(*this, view)) {
        const KPLContentFlowState own = textView->flowState();
        if (own == KPLContentFlowStateShowsContent || own == KPLContentFlowStateOverflow)
            state = own;
    }
    return state;
}

unsigned
KPLTextFrameTypeHandler::flagsOfPipeableContentRepresentation(KPLContentRepresentation *table)
{
    if (!table)
        return 0;
    // A table alone in its pipe is both first and last and gets 0; one in the middle of a chain
    // gets both flags.
    return (table->isFirstInPipe() ? 0 : KPLPipeableHasPredecessor) |
           (table->isLastInPipe() ? 0 : KPLPipeableHasSuccessor);
}

// Joins by appending the second text to the first storage. The first pipe is returned and carries
// the whole text; the second pipe and its storage are left as they are.
std::shared_ptr<KPLContentPipe>
KPLTextFrameTypeHandler::mergeContentPipe(const std::shared_ptr<KPLContentPipe> &first,
                                          const std::shared_ptr<KPLContentPipe> &second,
                                          qint64 *contentCutIndex, Error *error)
{
    const auto firstStorage = first ? textStorageOfContent(first->content().get()) : nullptr;
    const auto secondStorage = second ? textStorageOfContent(second->content().get()) : nullptr;
    if (!firstStorage || !secondStorage) {
        setError(error, exchangeError(QStringLiteral("Only two text pipes can be joined.")));
        return nullptr;
    }
    // Must be read before the append, while the length still marks the seam. With 120 and 30
    // characters the index is 120 and the joined length 150; splitContentPipe at 120 parts them
    // again.
    if (contentCutIndex)
        *contentCutIndex = firstStorage->length();
    // Two pipes over the same storage are already joined; appending would double the text.
    if (secondStorage != firstStorage && secondStorage->length() > 0)
        firstStorage->appendAttributedString(*secondStorage);
    return first;
}

// Cuts the text at an index, or, given Range::NotFound, leaves it whole and pairs the pipe with a
// new empty one of the same content type. In the first case the given pipe stays on the left and
// keeps the text before the cut. The split takes place even when a caller passes no pointer for
// one of the results.
bool KPLTextFrameTypeHandler::splitContentPipe(const std::shared_ptr<KPLContentPipe> &pipe,
                                               qint64 contentIndex,
                                               std::shared_ptr<KPLContentPipe> *leftPipe,
                                               std::shared_ptr<KPLContentPipe> *rightPipe,
                                               unsigned preferredContentPart, Error *error)
{
    const auto content = pipe ? pipe->content() : nullptr;
    if (!content)
        return false;
    std::shared_ptr<KPLContentPipe> left, right;
    if (contentIndex == Range::NotFound) {
        auto empty = KPLContentPipe::emptyPipeOfType(content->contentType());
        // Part 0 keeps the text on the left; any other value keeps it on the right.
        left = preferredContentPart == 0 ? pipe : empty;
        right = preferredContentPart == 0 ? empty : pipe;
    } else {
        const auto storage = textStorageOfContent(content.get());
        // An index equal to the length is allowed and gives a right side without text.
        if (!storage || contentIndex < 0 || contentIndex > storage->length()) {
            setError(error, exchangeError(QStringLiteral("The cut lies outside the text.")));
            return false;
        }
        // For 150 characters cut at 120 this is location 120, length 30. The range is copied into
        // a storage of its own before anything is deleted.
        const Range rest(contentIndex, storage->length() - contentIndex);
        auto restStorage = VRNTextStorage::textStorageWithAttributedString(
            *storage->attributedSubstringFromRange(rest));
        auto restContent = KPLContent::subContentOfContent(
            content.get(), toVariant(std::static_pointer_cast<Object>(restStorage)), error);
        if (!restContent)
            return false;
        // Deleted only now, because making the sub-content can fail, and the original text must
        // then still be complete.
        storage->replaceCharactersInRange(rest, QString());
        left = pipe;
        right = KPLContentPipe::contentPipeForContent(restContent);
    }
    if (leftPipe)
        *leftPipe = left;
    if (rightPipe)
        *rightPipe = right;
    return true;
}

qint64 KPLTextFrameTypeHandler::contentCutIndexForContentRepresentation(
    const KPLRepresentation &table, VRNLayoutManager &layoutManager, unsigned cutMode)
{
    const auto containers = textContainerRepresentationsOfContentRepresentation(table);
    Range glyphs;
    bool found = false;
    // A container representation can have text containers in several layout managers, whose glyph
    // numbers are unrelated. Only those of the given manager count.
    for (const auto &container : containers)
        for (VRNTextContainer *textContainer : container->textContainers())
            if (textContainer->layoutManager() == &layoutManager) {
                const Range range = layoutManager.glyphRangeForTextContainer(textContainer);
                // The first range is taken as it is, since a union with the initial default range
                // could pull in glyphs that do not belong to the table.
                glyphs = found ? glyphs.unionWith(range) : range;
                found = true;
            }
    if (!found)
        return Range::NotFound;
    return cutIndexOfGlyphs(layoutManager, glyphs, cutMode);
}

qint64 KPLTextFrameTypeHandler::contentCutIndexForContentRepresentationView(KPXAbstractView *view,
                                                                            unsigned cutMode)
{
    const QList<KPLTextContainerViewProtocol *> views = textViewsOfTableView(*this, view);
    if (views.isEmpty())
        return Range::NotFound;
    VRNLayoutManager *manager = views.front()->textLayoutManager();
    VRNTextContainer *first = views.front()->textContainer();
    VRNTextContainer *last = views.back()->textContainer();
    if (!manager || !first || !last)
        return Range::NotFound;
    // Text flows through the columns in order, so the union of the first and last ranges also
    // covers those between. Glyphs 0 to 39 in the first column and 90 to 119 in the last give
    // location 0, length 120.
    const Range glyphs = manager->glyphRangeForTextContainer(first).unionWith(
        manager->glyphRangeForTextContainer(last));
    return cutIndexOfGlyphs(*manager, glyphs, cutMode);
}

// Carries the hyphenation factor of a version 1 archive over to the pipe. It was stored in an
// archived layout manager, so it has to be read before that attribute is dropped. The attribute
// goes even if it holds no layout manager.
void KPLTextFrameTypeHandler::contentPipeHasBeenInitedWithCoder(KPLContentPipe *pipe,
                                                                KeyedUnarchiver &coder)
{
    if (!pipe || coder.decodeInt64(QStringLiteral("version")) != 1)
        return;
    const QVariant legacy = pipe->attribute(KPLTextFrameLegacyLayoutManagerAttribute);
    if (!legacy.isValid())
        return;
    if (const auto manager = objectFromVariant<LayoutManager>(legacy))
        setHyphenationFactor(manager->hyphenationFactor(), *pipe);
    pipe->removeAttribute(KPLTextFrameLegacyLayoutManagerAttribute);
}

// Must run while the pipe still lists its members, because the indexes refer to the list before
// the removal. Indexes outside it are skipped. Each column of a member is told separately.
void KPLTextFrameTypeHandler::willRemovePipedContentRepresentations(KPLContentPipe *pipe,
                                                                    const QList<qint64> &indexes)
{
    if (!pipe)
        return;
    const auto shared = std::static_pointer_cast<KPLContentPipe>(pipe->selfObject());
    const auto members = pipe->pipedContentRepresentations();
    for (const qint64 index : indexes)
        if (index >= 0 && index < members.size())
            for (const auto &container :
                 textContainerRepresentationsOfContentRepresentation(*members[index]))
                container->willBeRemovedFromContentPipe(shared);
}

// The counterpart of willRemovePipedContentRepresentations. It gets the representations
// themselves, so the positions are not needed; null entries are skipped.
void KPLTextFrameTypeHandler::didInsertPipedContentRepresentations(
    const QList<std::shared_ptr<KPLContentRepresentation>> &representations, KPLContentPipe *pipe,
    const QList<qint64> &)
{
    if (!pipe)
        return;
    const auto shared = std::static_pointer_cast<KPLContentPipe>(pipe->selfObject());
    for (const auto &representation : representations)
        if (representation)
            for (const auto &container :
                 textContainerRepresentationsOfContentRepresentation(*representation))
                container->hasBeenAddedToContentPipe(shared);
}

// ---- Text flow

bool KPLTextFrameTypeHandler::hasFlowableContent(KPLShapeRepresentation *shape)
{
    // Shapes that are not frames, and frames without content, count as flowable; only the flag on
    // a frame's content representation can rule it out.
    auto *frame = dynamic_cast<KPLFrameRepresentation *>(shape);
    if (!frame)
        return true;
    const auto table = frame->contentRepresentation();
    return !table || !(flagsOfTextContentRepresentation(*table) & KPLTextFrameDoNotFlowAround);
}

void KPLTextFrameTypeHandler::updateContentFlowOfShapeRepresentation(
    KPLShapeRepresentation *shape, const QList<KPLShapeRepresentation *> &flowAround,
    const QList<KPLShapeRepresentation *> &invalidFlowAround)
{
    auto *frame = dynamic_cast<KPLFrameRepresentation *>(shape);
    const auto table = frame ? frame->contentRepresentation() : nullptr;
    if (!table)
        return;
    const auto textFrame = std::static_pointer_cast<KPLFrameRepresentation>(frame->selfObject());
    // Each column gets the full list of frames and keeps its own descriptors. The text frame goes
    // along because its outline also bounds the text.
    for (const auto &container : textContainerRepresentationsOfContentRepresentation(*table))
        container->updateFlowAroundFrameRepresentations(flowAround, textFrame, invalidFlowAround);
    frame->setNeedsDisplay();
}

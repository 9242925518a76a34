/*
 * Carries text between the view and the pasteboard, runs the find and replace commands, and opens
 * the image dialog for a selected attachment. Copying makes each form of the range first and then
 * writes them together. Reading branches on the pasteboard type, and the branches for the view's
 * own formats meet in insertPastedText, which keeps a paste apart from other edits for undo. Find
 * and replace work through the shared VRNTextFinder, which holds the strings, and replacements go
 * through userReplace. The find highlight is shared by the views of a flow and is cleared by a
 * timer that compares a generation number.
 */
#include "VRNTextContainerView.h"

#include "Graphics/PDFImageRep.h"
#include "TextSystem/AttributedStringAdditions/TextStorageAdditions.h"
#include "TextSystem/VRNATSTypesetter/VRNATSTypesetter.h"
#include "TextSystem/VRNImageAttachmentDialog/VRNImageAttachmentDialog.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include "AppKit/TextAttachments/VRNLinkBackTextAttachment/VRNLinkBackTextAttachment.h"
#include "AppKit/VRNFindPanel/VRNFindPanel.h"
#include "AppKit/VRNTextFinder/VRNTextFinder.h"
#include "Commands/ApplicationCommands.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDoc/KPLDocUndoables.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"
#include "LiveLink/LiveLink.h"

#include "Documents/DocumentController.h"
#include "Foundation/FileWrapper.h"
#include "Foundation/PropertyList.h"
#include "Foundation/TypeIdentifier.h"
#include "Graphics/ImageRep.h"
#include "Interface/Alert.h"
#include "Interface/Pasteboard.h"
#include "Interface/View.h"
#include "Runtime/Log.h"
#include "Text/LayoutManager.h"
#include "Text/MutableAttributedString.h"
#include "Text/RTFReader.h"
#include "Text/RTFWriter.h"
#include "Text/TextAttachment.h"
#include "Text/TextAttributes.h"

#include <QTimer>

#include <algorithm>
#include <mutex>

using platform::AttributedString;
using platform::Pasteboard;
using platform::Range;

// Reading and writing name the format by this string, so a changed value would leave data copied
// under the former name unreadable.
const QString VRNSorvinaAttributedStringPboardType =
    QStringLiteral("org.vrn.VRNSorvinaAttributedStringPboardType");
const QString VRNFlatRTFDPboardType = QStringLiteral("org.vrn.flat-rtfd");
// The live link's own type, spelled out: a copy of another library's global
// made while libraries are still starting could read it before it exists.
const QString VRNLinkBackPboardType = QStringLiteral("org.vrn.linkback");

namespace {

// The text of a range as the page shows it, for other programs (plain text
// and RTF): text fields without their attachment character, and page-number
// fields with the number the layout shows for them rather than their
// placeholder.
std::shared_ptr<platform::MutableAttributedString>
shownText(VRNTextStorage &storage, const Range &range, platform::LayoutManager *layoutManager)
{
    // A copy is edited, so the storage keeps its fields. Its positions count from range.location,
    // while the indexes gathered below are positions in the storage.
    auto text = platform::create<platform::MutableAttributedString>(
        *storage.attributedSubstringFromRange(range));
    const QString string = storage.string();
    QList<qint64> fields;
    // Collects the attachment characters at which a text field begins. Other attachments, such as
    // images, fail the comparison and stay in the copy.
    for (qint64 i = string.indexOf(QChar(platform::AttachmentCharacter), range.location);
         i >= 0 && i < range.max(); i = string.indexOf(QChar(platform::AttachmentCharacter), i + 1))
        if (VRNSorvinaCore::rangeForTextFieldAtIndex(storage, i).location == i)
            fields.append(i);
    // From the end, so that each change leaves the places before it.
    for (qsizetype f = fields.size() - 1; f >= 0; --f) {
        const qint64 at = fields[f];
        const auto attachment = VRNSorvinaCore::handledAttachmentAtIndex(storage, at);
        const Range contents = VRNSorvinaCore::rangeForTextFieldContentsAtIndex(storage, at);
        // A range may end inside a field; then just the part of the contents within the range is
        // replaced.
        const Range shown = contents.intersection(range);
        if (attachment && layoutManager && shown.length > 0 &&
            attachment->attachmentHandlerClassName() ==
                QLatin1String("VRNPageNumberTextGenerator")) {
            // The number is asked for by the field's place in the storage, which the layout
            // manager knows, not by its place in the copy. Without a layout manager the
            // placeholder text stays.
            const QString number = VRNATSTypesetter::pageNumberingStringForTextFieldAttachment(
                attachment, at, *layoutManager);
            // Contents are replaced before the attachment character in front of them is deleted,
            // since the deletion would shift them by one. For range (8, 10) and a field at 10 with
            // contents (11, 2), characters (3, 2) of the copy become the number, then character 2
            // goes.
            text->replaceCharactersInRange(Range(shown.location - range.location, shown.length),
                                           number);
        }
        text->deleteCharactersInRange(Range(at - range.location, 1));
    }
    return text;
}

// Pasted data is outside input: these bound what it may make.
constexpr qsizetype MaximumPastedFiles = 1000;
// 512 MiB, or 536,870,912 bytes. The same limit holds for flat RTFD, the own archive, images and
// the plain text read here.
constexpr qint64 MaximumPastedBytes = qint64(512) * 1024 * 1024;

// The image types a paste turns into an attachment, with the extension of
// the file made from the data.
QString extensionForImageType(const QString &type)
{
    if (type == platform::TypeTIFF)
        return QStringLiteral("tiff");
    if (type == platform::TypePDF)
        return QStringLiteral("pdf");
    if (type == platform::TypePNG)
        return QStringLiteral("png");
    // Empty means the type is not handled as an image; readSelectionFromPasteboard uses this as
    // its test.
    return {};
}

// The RTFD folder as one piece of data: its files by name.
QByteArray flattenRTFD(const platform::FileWrapperPtr &folder)
{
    QVariantMap files;
    if (!folder || !folder->isDirectory())
        return {};
    // Takes just the regular files directly in the folder; nested folders are left out.
    // unflattenRTFD expects this flat form of name and bytes.
    for (auto it = folder->fileWrappers().cbegin(); it != folder->fileWrappers().cend(); ++it)
        if (it.value() && it.value()->isRegularFile())
            files.insert(it.key(), it.value()->regularFileContents());
    return platform::PropertyList::write(files, platform::PropertyListFormat::Binary);
}

// Null for data that is no such folder: not a dictionary, too many or too
// large files, a value that is no data, or a name that is no plain file name.
platform::FileWrapperPtr unflattenRTFD(const QByteArray &data)
{
    // The size is checked before parsing, so oversized data never reaches the property list
    // reader.
    if (data.isEmpty() || data.size() > MaximumPastedBytes)
        return nullptr;
    const QVariant value = platform::PropertyList::read(data);
    if (value.typeId() != QMetaType::QVariantMap)
        return nullptr;
    const QVariantMap files = value.toMap();
    // TXT.rtf is the file that holds the text of an RTFD folder; without it there is nothing to
    // paste.
    if (files.isEmpty() || files.size() > MaximumPastedFiles ||
        !files.contains(QStringLiteral("TXT.rtf")))
        return nullptr;
    QMap<QString, platform::FileWrapperPtr> children;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QString &name = it.key();
        // One bad entry refuses the whole folder instead of being skipped. Names such as "a/b" or
        // ".." would point to a place other than a file directly in the folder.
        if (name.isEmpty() || name.contains(u'/') || name == QLatin1String(".") ||
            name == QLatin1String("..") || it.value().typeId() != QMetaType::QByteArray)
            return nullptr;
        children.insert(name, platform::FileWrapper::regularFile(it.value().toByteArray(), name));
    }
    return platform::FileWrapper::directory(children);
}

// Menu items and controls are asked through the interface item type first, then plain views. A
// null sender or another object gives 0, which performFindPanelAction ignores.
long senderTag(platform::Object *sender)
{
    if (auto *item = dynamic_cast<platform::UserInterfaceItem *>(sender))
        return item->tag();
    if (auto *view = dynamic_cast<platform::View *>(sender))
        return view->tag();
    return 0;
}

// Shows the error through the hook the application has set; without a hook the description goes to
// the log, so the reason is not lost.
void presentPasteError(const platform::Error &error)
{
    const auto &hooks = VRNAppKit::commandEntryHooks();
    if (hooks.presentError)
        hooks.presentError(error);
    else
        platform::log(error.localizedDescription());
}

// The document whose text the view edits; else the current document.
platform::ObjectPtr documentForPaste(VRNTextStorage *storage)
{
    // The storage's own model comes first, because the current document may be a different one
    // from the document being edited. The result can be null, which callers have to check.
    auto model = storage ? std::dynamic_pointer_cast<KPLDoc>(storage->documentModel()) : nullptr;
    if (model && model->baseDocument())
        return model->baseDocument();
    if (auto controller = platform::DocumentController::sharedDocumentController())
        return controller->currentDocument();
    return nullptr;
}

// The casts pass null along, so a null document, one of another class or a model of another class
// all give null.
std::shared_ptr<KPLDoc> modelOfDocument(const platform::ObjectPtr &document)
{
    if (auto vrnDocument = std::dynamic_pointer_cast<VRNDocument>(document))
        return std::dynamic_pointer_cast<KPLDoc>(vrnDocument->model());
    return nullptr;
}

void registerPasteboardTextClasses()
{
    // Registers the classes once per process, even with calls from several threads. readOwnType
    // calls this before it decodes, since the archive has a text as its root.
    static std::once_flag once;
    std::call_once(once, [] {
        VRNKeyedUnarchiver::registerPasteboardClass(platform::AttributedString::staticClass());
        VRNKeyedUnarchiver::registerPasteboardClass(platform::TextAttachment::staticClass());
    });
}

} // namespace

// --- pasteboard

QString VRNTextContainerView::pastedImageFileName(qint64 changeCount, const QString &extension)
{
    // Uses the low 32 bits of the change count as eight hexadecimal digits with leading zeros:
    // count 255 and "png" give "_000000ff.png". The cast to unsigned keeps a negative count from
    // adding a sign.
    return QStringLiteral("_%1.%2")
        .arg(quint64(changeCount) & 0xffffffffu, 8, 16, QLatin1Char('0'))
        .arg(extension);
}

QStringList VRNTextContainerView::writablePasteboardTypes() const
{
    // Matches the types copyTextToPasteboard writes; a format added in one place belongs in the
    // other too.
    return {platform::PasteboardTypeString, platform::PasteboardTypeRTF, VRNFlatRTFDPboardType,
            VRNSorvinaAttributedStringPboardType};
}

QStringList VRNTextContainerView::readablePasteboardTypes() const
{
    // The own type leads, as it is the archive of the text itself. Image types are offered just
    // when the view takes graphics, and the base class's types follow without duplicates.
    QStringList types{VRNSorvinaAttributedStringPboardType, VRNFlatRTFDPboardType};
    if (importsGraphics())
        types << platform::TypeTIFF << platform::TypePDF << platform::TypePNG;
    for (const QString &type : platform::TextView::readablePasteboardTypes())
        if (!types.contains(type))
            types.append(type);
    return types;
}

QString VRNTextContainerView::preferredPasteboardType(const QStringList &available,
                                                      const QStringList &allowed) const
{
    // The own type wins when it is both on the pasteboard and allowed by the caller, whatever its
    // place in the lists. Otherwise the base class decides.
    if (available.contains(VRNSorvinaAttributedStringPboardType) &&
        allowed.contains(VRNSorvinaAttributedStringPboardType))
        return VRNSorvinaAttributedStringPboardType;
    return platform::TextView::preferredPasteboardType(available, allowed);
}

// The list of requested types is not consulted: each form that can be made is written.
bool VRNTextContainerView::writeSelectionToPasteboard(Pasteboard &pasteboard, const QStringList &)
{
    VRNTextStorage *storage = vrnTextStorage();
    const Range range = selectedRange();
    if (!storage || range.length == 0)
        return false;
    return copyTextToPasteboard(range, *storage, pasteboard);
}

bool VRNTextContainerView::copyTextToPasteboard(const Range &range, VRNTextStorage &storage,
                                                Pasteboard &pasteboard)
{
    // Clips the range to the text: with 10 characters, (8, 5) becomes (8, 2). A range wholly
    // outside leaves the pasteboard as it was.
    const Range limited = range.intersection(Range(0, storage.length()));
    if (limited.length <= 0)
        return false;
    // Everything is made first, then written at once.
    const auto shown = shownText(storage, limited, layoutManager());
    const QString plain = shown->string();
    const QByteArray rtf = platform::RTFWriter::write(*shown, Range(0, shown->length()));
    // Written from the storage and not from the shown text, so fields keep their attachments here,
    // unlike in the plain text and the RTF.
    const QByteArray rtfd = flattenRTFD(platform::RTFWriter::writeRTFD(storage, limited));
    QByteArray own;
    const auto copied = storage.attributedSubstringFromRange(limited);
    // The archiver needs a document to encode against. Without one, own stays empty and the other
    // three forms are still offered.
    if (const platform::ObjectPtr document = documentForPaste(&storage)) {
        VRNKeyedArchiver archiver;
        archiver.encodeRootObject(copied, document, Pasteboard::generalPasteboard());
        archiver.finishEncoding();
        own = archiver.encodedData();
    }
    pasteboard.clearContents();
    bool wrote = pasteboard.setData(plain.toUtf8(), platform::PasteboardTypeString);
    // The |= evaluates its right side each time, where || would skip the later writes after a
    // first success. The result is true when at least one form was taken.
    wrote |= pasteboard.setData(rtf, platform::PasteboardTypeRTF);
    if (!rtfd.isEmpty())
        wrote |= pasteboard.setData(rtfd, VRNFlatRTFDPboardType);
    if (!own.isEmpty())
        wrote |= pasteboard.setData(own, VRNSorvinaAttributedStringPboardType);
    return wrote;
}

void VRNTextContainerView::copy(platform::Object *)
{
    VRNTextStorage *storage = vrnTextStorage();
    const Range range = selectedRange();
    // With nothing selected it beeps and leaves the pasteboard alone, so an earlier copy survives.
    if (!storage || range.length == 0) {
        platform::beep();
        return;
    }
    copyTextToPasteboard(range, *storage, *Pasteboard::generalPasteboard());
}

void VRNTextContainerView::cut(platform::Object *sender)
{
    platform::TextView::cut(sender);
    // Runs after the base class has removed the text, so the fields are worked out from the
    // changed text. The same order holds in paste.
    invalidateAllTextFields();
}

void VRNTextContainerView::paste(platform::Object *sender)
{
    platform::TextView::paste(sender);
    invalidateAllTextFields();
}

void VRNTextContainerView::invalidateAllTextFields()
{
    VRNTextStorage *storage = vrnTextStorage();
    if (!storage || storage->length() == 0)
        return;
    // Covers the whole text and not just the edited place, because an edit can shift fields far
    // from it to another page.
    VRNSorvinaCore::updateTextFieldsInRange(*storage, Range(0, storage->length()),
                                            storage->documentModel());
}

// The common end of the paste branches. Returns false when there is no range to change or when
// userReplace refuses the edit.
bool VRNTextContainerView::insertPastedText(const AttributedString &text)
{
    const Range range = rangeForUserTextChange();
    if (range.isNotFound())
        return false;
    // Ends the running undo group before the edit, and the second call ends it after, so typing on
    // either side is undone separately from the paste.
    breakUndoCoalescing();
    const bool done =
        userReplace(range, *smartInsertText(text, range), EditKind::Other, QStringLiteral("Paste"));
    breakUndoCoalescing();
    return done;
}

bool VRNTextContainerView::readSelectionFromPasteboard(Pasteboard &pasteboard, const QString &type)
{
    if (!isEditable())
        return false;
    if (type == VRNSorvinaAttributedStringPboardType)
        return readOwnType(pasteboard);
    // Link data that names no partner is no link: the content is pasted
    // as it is.
    const QVariant linkBackData = platform::LiveLink::linkBackDataFromPasteboard(pasteboard);
    // The link reader is tried first. If it leaves handled false, it has inserted nothing and the
    // data is read again as ordinary RTFD; once handled is true, a second read would paste twice.
    if (type == VRNFlatRTFDPboardType) {
        if (linkBackData.isValid()) {
            bool handled = false;
            const bool read = readLinkBackRTFD(pasteboard, linkBackData, &handled);
            if (handled)
                return read;
        }
        return readRTFD(pasteboard);
    }
    if (!extensionForImageType(type).isEmpty())
        return readImage(pasteboard, type, linkBackData);
    // Handled here just when smart insertion is on; otherwise plain text falls through to the base
    // class below.
    if (type == platform::PasteboardTypeString && isTextCheckingEnabled(SmartInsertDelete)) {
        // Plain text takes the spaces smart insertion adds.
        const QByteArray data = pasteboard.dataForType(type);
        if (data.isEmpty() || data.size() > MaximumPastedBytes)
            return false;
        return insertPastedText(*attributedStringForInsertion(QString::fromUtf8(data)));
    }
    return platform::TextView::readSelectionFromPasteboard(pasteboard, type);
}

// Works in a fixed order: decode, ask whether the text may change, merge what the text brings into
// the document model, then insert. Each step that fails returns false before the next one begins.
bool VRNTextContainerView::readOwnType(Pasteboard &pasteboard)
{
    registerPasteboardTextClasses();
    VRNTextStorage *storage = vrnTextStorage();
    const platform::ObjectPtr document = documentForPaste(storage);
    const auto model = modelOfDocument(document);
    const QByteArray data = pasteboard.dataForType(VRNSorvinaAttributedStringPboardType);
    // Both the document, for decoding, and its model, for merging, are needed. Without either the
    // paste is refused before decoding starts.
    if (!storage || !document || !model || data.isEmpty() || data.size() > MaximumPastedBytes)
        return false;
    // Decoded with the classes a document may hold (and the pasteboard's
    // own), bounded by the archive's size; anything else fails the archive.
    platform::Error error;
    const platform::ObjectPtr root = VRNKeyedUnarchiver::unarchiveObjectWithData(
        data, document, std::static_pointer_cast<Pasteboard>(Pasteboard::generalPasteboard()),
        &error);
    // The cast gives null both for a failed archive and for a root of another class; the log
    // message below tells the two apart.
    const auto text = std::dynamic_pointer_cast<AttributedString>(root);
    if (!text) {
        platform::log(QStringLiteral("Pasted text could not be read: %1")
                          .arg(root ? QStringLiteral("not a text") : error.localizedDescription()));
        return false;
    }
    const Range range = rangeForUserTextChange();
    // Asked before the merge, so that a refused paste does not leave its objects behind in the
    // model.
    if (range.isNotFound() || !shouldChangeTextInRange(range, text->string()))
        return false;
    platform::Error mergeError;
    // The merge comes before the insertion, and its failure is shown to the user with the text
    // unchanged.
    if (!KPLDocUndoables::mergeObject(*model, text, &mergeError)) {
        presentPasteError(mergeError);
        return false;
    }
    return insertPastedText(*text);
}

bool VRNTextContainerView::readRTFD(Pasteboard &pasteboard)
{
    const auto folder = unflattenRTFD(pasteboard.dataForType(VRNFlatRTFDPboardType));
    const auto text = folder ? platform::RTFReader::readRTFD(folder) : nullptr;
    if (!text)
        return false;
    // A view without graphics gets the text without its attachments. Going from the end keeps the
    // lower indexes valid: with attachments at 1 and 2, index 2 is deleted first and 1 still
    // points at the other.
    if (!importsGraphics())
        for (qint64 i = text->length() - 1; i >= 0; --i)
            if (text->string().at(i) == QChar(platform::AttachmentCharacter))
                text->deleteCharactersInRange(Range(i, 1));
    return insertPastedText(*text);
}

// Uses two answers: handled says whether the data was a linked attachment at all, the result
// whether it was read. With handled false nothing has been inserted and the caller may try another
// reader.
bool VRNTextContainerView::readLinkBackRTFD(Pasteboard &pasteboard, const QVariant &linkBackData,
                                            bool *handled)
{
    *handled = false;
    const auto folder = unflattenRTFD(pasteboard.dataForType(VRNFlatRTFDPboardType));
    const auto text = folder ? platform::RTFReader::readRTFD(folder) : nullptr;
    if (!text || text->length() == 0)
        return false;
    Range run;
    // run receives the stretch over which the attribute at 0 keeps the same attachment, searched
    // over the whole text. If it ends early, other content follows.
    const auto old = platform::objectFromVariant<platform::TextAttachment>(
        text->attribute(platform::AttachmentAttributeName, 0, &run, Range(0, text->length())));
    // Only text that is exactly one attachment is the partner's content.
    if (!old || !(run == Range(0, text->length())))
        return false;
    *handled = true;
    // A linked attachment takes over the file of the old one and replaces it on the same
    // character, so the content looks the same but carries its link data.
    auto attachment = platform::create<VRNLinkBackTextAttachment>(old->fileWrapper());
    attachment->setLinkBackData(linkBackData);
    text->addAttribute(platform::AttachmentAttributeName, platform::toVariant(attachment), run);
    // The result is not passed on: the data was recognised, so even a refused insertion counts as
    // read.
    insertPastedText(*text);
    return true;
}

bool VRNTextContainerView::readImage(Pasteboard &pasteboard, const QString &type,
                                     const QVariant &linkBackData)
{
    const QByteArray data = pasteboard.dataForType(type);
    if (data.isEmpty() || data.size() > MaximumPastedBytes)
        return false;
    // The data must be an image this program can show: a bitmap, or a PDF
    // document whose first page the attachment shows. What cannot be read
    // is refused with the reason.
    platform::Error imageError;
    // The type decides the decoder. Each result serves only as a test, since the attachment keeps
    // the original bytes and not the decoded picture.
    const bool readable = type == platform::TypePDF
                              ? platform::PDFImageRep::fromData(data, 0, &imageError) != nullptr
                              : !platform::Image::fromData(data, &imageError).isNull();
    if (!readable) {
        presentPasteError(platform::Error(
            platform::PlatformErrorDomain, platform::FileReadCorruptFileError,
            {{platform::LocalizedDescriptionKey,
              type == platform::TypePDF
                  ? QStringLiteral("The pasted PDF document could not be read.")
                  : QStringLiteral("The pasted picture could not be read.")},
             {platform::LocalizedFailureReasonKey, imageError.localizedDescription()}}));
        return false;
    }
    // The pasteboard data brings no file name here, so one is made from the change count; pastes
    // after different copies get different names.
    auto wrapper = platform::FileWrapper::regularFile(
        data, pastedImageFileName(pasteboard.changeCount(), extensionForImageType(type)));
    std::shared_ptr<platform::TextAttachment> attachment;
    // Content with link data gets the attachment class that can hold that data; other images get
    // the plain one.
    if (linkBackData.isValid()) {
        auto linked = platform::create<VRNLinkBackTextAttachment>(wrapper);
        linked->setLinkBackData(linkBackData);
        attachment = linked;
    } else {
        attachment = platform::create<platform::TextAttachment>(wrapper);
    }
    const AttributedString character(
        QString(QChar(platform::AttachmentCharacter)),
        {{platform::AttachmentAttributeName, platform::toVariant(attachment)}});
    // Read before the insertion, which can move the selection; afterwards the place would have to
    // be searched for.
    const qint64 location = rangeForUserTextChange().location;
    // A refused insertion counts as read, but no dialog follows it.
    if (!insertPastedText(character) || linkBackData.isValid())
        return true;
    // Reached just for an image that was inserted and has no link data; a linked one opens no
    // dialog.
    VRNImageAttachmentDialog::editImageAttachmentAtIndex(
        location, std::static_pointer_cast<VRNTextContainerView>(shared_from_this()));
    return true;
}

// --- find and replace

void VRNTextContainerView::performFindPanelAction(platform::Object *sender)
{
    // The numbers are the tags set on the menu items or buttons, so they must agree with those.
    // Tag 0, which senderTag gives for an unknown sender, falls to the default and does nothing.
    switch (senderTag(sender)) {
    case 1:
        VRNFindPanel::sharedPanel()->orderFrontFindPanel(sender);
        break;
    case 2:
        findNext(sender);
        break;
    case 3:
        findPrevious(sender);
        break;
    case 4:
        replaceAll(sender);
        break;
    case 5:
        replace(sender);
        break;
    case 6:
        replaceAndFind(sender);
        break;
    case 7:
        takeFindStringFromSelection(sender);
        break;
    case 8:
        replaceAllInSelection(sender);
        break;
    default:
        break;
    }
}

// Searches from the current selection and selects the match, so repeated calls move from match to
// match. When nothing is found, the selection and the scroll position stay.
void VRNTextContainerView::findInDirection(bool forward)
{
    VRNTextStorage *storage = vrnTextStorage();
    if (!storage)
        return;
    const Range found = VRNTextFinder::sharedTextFinder()->findInString(storage->string(),
                                                                        selectedRange(), forward);
    if (found.isNotFound())
        return;
    setSelectedRange(found, platform::SelectionAffinity::Downstream, false);
    scrollRangeToVisible(found);
    showFindIndicatorForRange(found);
}

void VRNTextContainerView::showFindIndicatorForRange(const Range &range)
{
    // Every indicator has a number of its own: the end of an earlier one
    // leaves a later one showing.
    static quint64 indicators = 0;
    // The counter is shared by all views, so no two indicators have the same number, even when
    // they start in different views.
    const quint64 generation = ++indicators;
    forEachViewOfFlow([&range, generation](VRNTextContainerView &view) {
        view.setFindIndicatorRange(range, generation);
    });
    // The timer holds the view weakly: it does not keep a closed view alive, and if the view is
    // gone when it fires, it does nothing.
    const std::weak_ptr<platform::Object> weak = self();
    QTimer::singleShot(FindIndicatorDuration, [weak, generation] {
        const auto view = std::static_pointer_cast<VRNTextContainerView>(weak.lock());
        if (!view)
            return;
        view->forEachViewOfFlow([generation](VRNTextContainerView &shown) {
            // Clears the highlight just where it is still the one this timer was started for. If a
            // second find sets number 2 before timer 1 fires, timer 1 sees 2 and leaves it, and
            // timer 2 clears it later.
            if (shown.m_findIndicatorGeneration == generation)
                shown.setFindIndicatorRange(Range(Range::NotFound, 0), generation);
        });
    });
}

void VRNTextContainerView::setFindIndicatorRange(const Range &range, quint64 generation)
{
    // The old highlight and the new one are drawn again.
    const auto redraw = [this](const Range &shown) {
        platform::LayoutManager *manager = layoutManager();
        // A cleared range has nothing to draw, and without a layout manager or container there are
        // no rectangles to ask for.
        if (shown.isNotFound() || shown.length <= 0 || !manager || !textContainer())
            return;
        const platform::Point origin = textContainerOrigin();
        // The rectangles are in container coordinates, so the origin is added to reach view
        // coordinates, and the area grows by 2 on each side for the edge of the highlight. With
        // origin (5, 5), a rectangle at (10, 10) of 50 by 12 is redrawn at (13, 13) as 54 by 16.
        for (const platform::Rect &rect :
             manager->selectionRectsForCharacterRange(shown, textContainer()))
            setNeedsDisplayInRect(rect.offsetBy(origin.x, origin.y).insetBy(-2, -2));
    };
    // The old range must be redrawn before the member is overwritten, or its highlight would stay
    // on screen.
    redraw(m_findIndicatorRange);
    m_findIndicatorRange = range;
    m_findIndicatorGeneration = generation;
    redraw(range);
}

void VRNTextContainerView::findNext(platform::Object *)
{
    findInDirection(true);
}

void VRNTextContainerView::findPrevious(platform::Object *)
{
    findInDirection(false);
}

void VRNTextContainerView::replace(platform::Object *)
{
    VRNTextStorage *storage = vrnTextStorage();
    if (!storage)
        return;
    const auto finder = VRNTextFinder::sharedTextFinder();
    // The finder decides from the text and the selection what is to be replaced. A missing or
    // empty match ends the command with no change.
    const Range match = finder->replaceInString(storage->string(), selectedRange(), true);
    if (match.isNotFound() || match.length == 0)
        return;
    const QString replacement = finder->replaceString();
    // The replacement takes the attributes of what it replaces.
    const AttributedString text(replacement, storage->attributesAtIndex(match.location, nullptr));
    breakUndoCoalescing();
    if (!userReplace(match, text, EditKind::Other, QStringLiteral("Replace")))
        return;
    breakUndoCoalescing();
    // Selects the replacement: a match at (4, 3) replaced by five characters gives (4, 5).
    // replaceAndFind then searches on from there.
    setSelectedRange(Range(match.location, replacement.size()));
}

void VRNTextContainerView::replaceAll(platform::Object *)
{
    VRNTextStorage *storage = vrnTextStorage();
    if (!storage)
        return;
    Range span(Range::NotFound, 0);
    // The finder does not change the storage; it returns the new text for one span, which span
    // reports. The callback lets the storage adjust a proposed range.
    const auto answer = VRNTextFinder::sharedTextFinder()->replaceAllInString(
        *storage, selectedRange(),
        [storage](const Range &range, const Range &selection) {
            return storage->selectionRangeForProposedRange(range, selection);
        },
        &span);
    if (!answer || span.isNotFound())
        return;
    breakUndoCoalescing();
    // All replacements go in as one edit over the span, so a single undo takes them back. The
    // selection moves to the new text just when the edit was accepted.
    if (userReplace(span, *answer, EditKind::Other, QStringLiteral("Replace All")))
        setSelectedRange(Range(span.location, answer->length()));
    breakUndoCoalescing();
}

void VRNTextContainerView::replaceAllInSelection(platform::Object *sender)
{
    replaceAll(sender);
}

void VRNTextContainerView::replaceAndFind(platform::Object *sender)
{
    // The order matters: replace leaves its replacement selected, and the search starts from that
    // selection. The search runs even when nothing was replaced.
    replace(sender);
    findNext(sender);
}

void VRNTextContainerView::takeFindStringFromSelection(platform::Object *)
{
    VRNTextStorage *storage = vrnTextStorage();
    if (!storage)
        return;
    // The selection is clipped to the text before it is read, so a stale range does not reach past
    // the end.
    const Range selection = selectedRange().intersection(Range(0, storage->length()));
    VRNTextFinder::sharedTextFinder()->setFindString(storage->stringFromRange(selection));
}

// --- image attachment dialog

void VRNTextContainerView::orderFrontImagePanel(platform::Object *)
{
    // Works on the first image found in the selected ranges. The list holds attachments and no
    // positions, so the character index the dialog needs is searched for below.
    VRNTextStorage *storage = vrnTextStorage();
    const auto images = imageTextAttachmentsInRanges(selectedRanges());
    if (!storage || images.isEmpty())
        return;
    // Each range takes in the character at its location, as the attachment
    // search does.
    qint64 index = Range::NotFound;
    for (const Range &range : selectedRanges()) {
        // An empty selection still looks at one character: (7, 0) is searched as (7, 1), so an
        // image just after the insertion point is found. At the end of the text the intersection
        // is empty and the range is skipped.
        const Range searched = Range(range.location, std::max<qint64>(range.length, 1))
                                   .intersection(Range(0, storage->length()));
        // The test on index stops at the first match and also keeps later ranges from replacing
        // it. Attachments are compared as objects, so another image with the same content does not
        // match.
        for (qint64 i = searched.location; i < searched.max() && index == Range::NotFound; ++i)
            if (platform::objectFromVariant<platform::TextAttachment>(
                    storage->attribute(platform::AttachmentAttributeName, i)) == images.first())
                index = i;
    }
    if (index == Range::NotFound)
        return;
    VRNImageAttachmentDialog::editImageAttachmentAtIndex(
        index, std::static_pointer_cast<VRNTextContainerView>(shared_from_this()));
}

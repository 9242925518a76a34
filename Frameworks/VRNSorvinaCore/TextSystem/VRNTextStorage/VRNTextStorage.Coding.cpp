// Archiving, copying and importing a storage, and the repairs that older
// archives need.
#include "VRNTextStorage.h"

#include "TextSystem/AttributedStringAdditions/TextStorageAdditions.h"
#include "TextSystem/VRNTextFieldAttachment/VRNTextFieldAttachment.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLTextAttachmentStyle/KPLTextReplacementStyleManager.h"
#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyle.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyle.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "VRNSorvinaCore.h"

#include "Foundation/FileWrapper.h"
#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"
#include "Text/RTFReader.h"
#include "Text/StringEncodings.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

using platform::AttributeDictionary;
using platform::Range;

namespace {

// Compared with the handler class name an attachment carries, so the spelling has to match the one
// in archives.
const QString PageNumberGeneratorClassName = QStringLiteral("VRNPageNumberTextGenerator");
// Encoding numbers below this limit are looked up as character sets; from the limit up,
// textStorageWithContentsOfURL works out the encoding from the bytes.
constexpr quint64 PlainTextEncodingLimit = 0xFFFFFFF0u;
// Unicode (UTF-16) and UTF-8 in the platform's numbering.
constexpr quint64 UTF8Encoding = 4;
constexpr quint64 UTF16Encoding = 10;
constexpr quint64 Latin1Encoding = 5;

} // namespace

// ---- Coding

void VRNTextStorage::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    PLATFORM_ASSERT(coder.allowsKeyedCoding() == true,
                    QStringLiteral("[coder allowsKeyedCoding] == YES"));
    // The stored runs: what display reads put in place of them is not text.
    m_contents->encodeWithCoder(coder);
    // initWithCoder chooses its repairs by this number, so a new format needs both sides changed
    // together. The assertion catches a class version that was raised without a change here.
    PLATFORM_ASSERT(staticClass().version() == 5, QStringLiteral("invalid class version!"));
    coder.encodeInt64(staticClass().version(), QStringLiteral("version"));
    if (!m_localeIdentifier.isEmpty())
        coder.encodeString(m_localeIdentifier, QStringLiteral("TextLocalString"));
    coder.encodeInt64(qint64(m_encoding), QStringLiteral("Encoding"));
}

// Reads into locals first and sets the members only once the coder reports no failure, so a false
// return leaves the storage as it was. The object must already be owned by a shared_ptr, because
// older archives make it call shared_from_this.
bool VRNTextStorage::initWithCoder(platform::KeyedUnarchiver &coder)
{
    PLATFORM_ASSERT(coder.allowsKeyedCoding() == true,
                    QStringLiteral("[coder allowsKeyedCoding] == YES"));
    auto contents = platform::create<platform::MutableAttributedString>();
    if (!contents->initWithCoder(coder))
        return false;
    const QString locale = coder.decodeString(QStringLiteral("TextLocalString"));
    const bool hasEncoding = coder.containsValueForKey(QStringLiteral("Encoding"));
    const qint64 encoding = hasEncoding ? coder.decodeInt64(QStringLiteral("Encoding")) : 0;
    const bool hasVersion = coder.containsValueForKey(QStringLiteral("version"));
    // A missing version counts as 0, so such an archive goes through both repairs below.
    const qint64 version = hasVersion ? coder.decodeInt64(QStringLiteral("version")) : 0;
    if (coder.hasFailed())
        return false;
    m_contents = contents;
    m_owner.reset();
    m_localeIdentifier = locale;
    // The number was written as a signed 64-bit value, and the mask brings it back to 32 bits: -1
    // is read as 0xFFFFFFFF. An archive without the key gets VRNTextStorageNoEncoding and not the
    // 0 used above.
    m_encoding = hasEncoding ? quint64(encoding) & 0xFFFFFFFFu : VRNTextStorageNoEncoding;
    if (version <= 3)
        convertStyleSystem();
    // The page number repair may need the document model to create a style, so it is put off until
    // finishDecodingWithCoder is called. With another kind of unarchiver it is not registered.
    if (version <= 4) {
        if (auto *unarchiver = dynamic_cast<VRNKeyedUnarchiver *>(&coder))
            unarchiver->registerForFinishDecodingMessage(shared_from_this());
    }
    // This comes after the style conversion, so that the attachments and style representations in
    // the new contents name this storage as their user.
    const Range all(0, m_contents->length());
    VRNSorvinaCore::fixUsersOfHandledAttachmentsInRange(*m_contents, all, this);
    VRNSorvinaCore::fixUsersOfStyleRepresentationsInRange(*m_contents, all, this);
    return true;
}

// Rebuilds runs from the style they name: the stored character or paragraph values are dropped and
// the style's present ones put in. It writes to m_contents without reporting edits.
void VRNTextStorage::convertStyleSystem()
{
    const qint64 total = m_contents->length();
    if (total == 0)
        return;
    for (const QString &name : {KPLTextStyleAttributeName, KPLTextParagraphStyleAttributeName}) {
        std::vector<std::pair<Range, KPLGenericStyleRepresentationPtr>> runs;
        m_contents->enumerateAttribute(
            name, Range(0, total), 0, [&](const QVariant &value, const Range &run, bool *) {
                // Runs are only collected here, since the writes below would change the attributes
                // being enumerated.
                if (auto representation =
                        platform::objectFromVariant<KPLGenericStyleRepresentation>(value))
                    runs.emplace_back(run, representation);
            });
        for (const auto &[run, representation] : runs) {
            // Without a style there is nothing to rebuild from, so the stored values stay.
            const KPLGenericStylePtr style = representation->style();
            if (!style)
                continue;
            if (name == KPLTextStyleAttributeName) {
                for (const QString &key : KPLTextStyle::supportedTextAttributeNames())
                    m_contents->removeAttribute(key, run);
                if (const auto *text = dynamic_cast<const KPLTextStyle *>(style.get()))
                    m_contents->addAttributes(text->textAttributes(), run);
            } else {
                // The stored value goes even when the style has none, and the run is then left
                // without one. The character style that a paragraph style may name is not applied
                // here.
                m_contents->removeAttribute(platform::ParagraphStyleAttributeName, run);
                if (const auto *paragraph =
                        dynamic_cast<const KPLTextParagraphStyle *>(style.get()))
                    if (const auto value = paragraph->paragraphStyle())
                        m_contents->addAttribute(platform::ParagraphStyleAttributeName,
                                                 QVariant::fromValue(*value), run);
            }
        }
    }
}

void VRNTextStorage::finishDecodingWithCoder(VRNKeyedUnarchiver &coder)
{
    // The model is sought in order: that of this storage, the one the coder decoded, then that of
    // the document the coder reads for. It may still be null; fixPageNumbering then removes fields
    // that lack a handler, as it cannot give them a style.
    KPLObjectPtr model = documentModel();
    if (!model)
        model = std::dynamic_pointer_cast<KPLObject>(coder.decodedDocumentModel());
    if (!model) {
        // Text read for a document (pasted, say) takes that document's styles.
        const platform::ObjectPtr document = coder.document();
        if (const auto base = std::dynamic_pointer_cast<VRNDocument>(document))
            model = base->model();
        else
            model = std::dynamic_pointer_cast<KPLDoc>(document);
    }
    fixPageNumbering(model);
}

// Repairs page number fields in three steps. Shared attachments have to be separated first,
// because the later steps change length, handler and style on the attachment object, and a shared
// one would change in two places at once.
void VRNTextStorage::fixPageNumbering(const KPLObjectPtr &model)
{
    auto deleteCharacters = [&](const Range &range) {
        // Clipped because the length kept by an attachment can reach past the end of the text.
        const Range limit = range.intersection(Range(0, length()));
        if (limit.length <= 0)
            return;
        m_contents->replaceCharactersInRange(limit, QString());
        edited(platform::TextStorageEditedCharacters, limit, -limit.length);
    };
    auto markPlaceholder = [&](qint64 index, const QString &message) {
        // The presence of the attribute is what counts, which is why a null value serves as the
        // mark. A character that already has it is left alone and causes no log entry.
        if (realAttribute(VRNTextFieldAttributeName, index).isValid())
            return;
        platform::log(message);
        m_contents->addAttribute(VRNTextFieldAttributeName, VRNNullValue(), Range(index, 1));
        edited(platform::TextStorageEditedAttributes, Range(index, 1), 0);
        platform::log(QStringLiteral("   ...corrected."));
    };
    const QChar question(u'?');

    // 1. One attachment object on two characters becomes two objects.
    QSet<const VRNTextAttachment *> seen;
    // One copy of the text serves the whole first step, because that step changes attributes and
    // no characters.
    const QString text = string();
    for (qint64 index = text.indexOf(QChar(platform::AttachmentCharacter)); index >= 0;
         index = text.indexOf(QChar(platform::AttachmentCharacter), index + 1)) {
        const VRNTextAttachmentPtr attachment =
            VRNSorvinaCore::handledAttachmentAtIndex(*m_contents, index);
        if (!attachment)
            continue;
        // The first place keeps the original, so the raw pointers in seen stay valid: the text
        // still holds those objects. A later place gets a copy of its own with this storage as
        // user.
        if (seen.contains(attachment.get())) {
            auto copy = attachment->copyAttachment();
            copy->setUser(this);
            m_contents->addAttribute(VRNAttachmentAttributeName, platform::toVariant(copy),
                                     Range(index, 1));
            edited(platform::TextStorageEditedAttributes, Range(index, 1), 0);
        } else {
            seen.insert(attachment.get());
        }
    }

    // 2. Page-number fields: placeholder "?" after the attachment character.
    qint64 index = 0;
    while (index < length()) {
        // The text is read anew on each turn because the repairs delete and insert characters.
        // After a deletion index stays put, as the following character has moved into its place.
        const qint64 hit = string().indexOf(QChar(platform::AttachmentCharacter), index);
        if (hit < 0)
            break;
        index = hit;
        VRNTextAttachmentPtr attachment =
            VRNSorvinaCore::handledAttachmentAtIndex(*m_contents, index);
        if (!attachment) {
            ++index;
            continue;
        }
        const QString handler = attachment->attachmentHandlerClassName();
        const bool placeholder = index + 1 < length() && string().at(index + 1) == question;
        if (handler == PageNumberGeneratorClassName) {
            if (!placeholder) {
                platform::log(QStringLiteral("-->Single attachment char without meaning!"));
                attachment->invalidateCachedCharIndex();
                deleteCharacters(Range(index, 1));
                platform::log(QStringLiteral("   ...Removed"));
                continue;
            }
            markPlaceholder(index + 1, QStringLiteral("-->Attachment placeholder is missing "
                                                      "attribute VRNTextFieldAttributeName"));
        } else if (handler.isEmpty()) {
            platform::log(QStringLiteral("Note: text field is missing attachment handler."));
            if (!placeholder) {
                attachment->invalidateCachedCharIndex();
                deleteCharacters(Range(index, 1));
                platform::log(QStringLiteral("   ...Removed"));
                continue;
            }
            platform::log(QStringLiteral("--> Placeholder found. Should be a page number!"));
            markPlaceholder(index + 1, QStringLiteral("    Attachment placeholder is missing "
                                                      "attribute VRNTextFieldAttributeName"));
            // The placeholder is every "?" after the attachment character.
            qint64 placeholderLength = 0;
            while (index + 1 + placeholderLength < length() && placeholderLength < 4 &&
                   string().at(index + 1 + placeholderLength) == question)
                ++placeholderLength;
            attachment->setLength(std::max<qint64>(attachment->length(), 1 + placeholderLength));
            KPLGenericStylePtr style;
            // A style can be made only with a KPLDoc that has a replacement style manager.
            // Otherwise the field is deleted together with its placeholder, by the length just
            // set.
            if (const auto doc = std::dynamic_pointer_cast<KPLDoc>(model);
                doc && doc->textReplacementStyleManager())
                style = KPLTextReplacementStyleManager::createStyleOfGenerator(
                    PageNumberGeneratorClassName, model);
            if (!style) {
                platform::log(QStringLiteral(
                    "    !!! could not find attachment style. Removing text field now."));
                deleteCharacters(Range(index, attachment->length()));
                continue;
            }
            // A page number is a text field, whatever class the old archive
            // gave its attachment.
            if (!std::dynamic_pointer_cast<VRNTextFieldAttachment>(attachment)) {
                // The new object takes over dictionary, length and handler subtype, and the user
                // moves from the old one to it. The local variable must then point to the new
                // object, because handler, style and length are set through it below.
                auto field = platform::create<VRNTextFieldAttachment>();
                field->attributeDictionary() = attachment->attributeDictionary();
                field->setLength(attachment->length());
                field->setAttachmentHandlerSubType(attachment->attachmentHandlerSubType());
                field->setUser(this);
                attachment->setUser(nullptr);
                m_contents->addAttribute(VRNAttachmentAttributeName, platform::toVariant(field),
                                         Range(index, 1));
                attachment = field;
            }
            attachment->setAttachmentHandlerClassName(PageNumberGeneratorClassName);
            attachment->setStyle(style);
            platform::log(
                QStringLiteral("    ...attachment handler and text attachment style set"));
        }
        // 3. A page number is "????" after its attachment character.
        if (attachment->attachmentHandlerClassName() == PageNumberGeneratorClassName &&
            attachment->length() != 5) {
            // Length 5 is the attachment character plus four placeholders. With index 10 and
            // length 3, the two characters at 11 and 12 are replaced by four, the edit is reported
            // as a change of +2, and the length becomes 5.
            const Range old = Range(index + 1, std::max<qint64>(0, attachment->length() - 1))
                                  .intersection(Range(0, length()));
            const Range replaced(index + 1, std::max<qint64>(0, old.max() - (index + 1)));
            const AttributeDictionary attributes = realAttributesAtIndex(index, nullptr);
            AttributeDictionary marked = attributes;
            // The placeholders take the formatting of the attachment character but not the
            // attachment, which belongs to that one character.
            marked.remove(VRNAttachmentAttributeName);
            marked.insert(VRNTextFieldAttributeName, VRNNullValue());
            m_contents->replaceCharactersInRange(
                replaced, platform::AttributedString(QStringLiteral("????"), marked));
            edited(platform::TextStorageEditedCharacters | platform::TextStorageEditedAttributes,
                   replaced, 4 - replaced.length);
            attachment->setLength(5);
        }
        // Steps over the field together with its placeholder, and by at least 1, so that a length
        // of 0 cannot stall the loop.
        index += std::max<qint64>(1, attachment->length());
    }
}

// ---- Copying

std::shared_ptr<VRNTextStorage> VRNTextStorage::copyStorage() const
{
    // Locale and encoding are members and not part of the attributed string, so they are carried
    // over by hand; another member of that kind would have to be added here too.
    auto copy = textStorageWithAttributedString(*m_contents);
    copy->m_localeIdentifier = m_localeIdentifier;
    copy->m_encoding = m_encoding;
    return copy;
}

// ---- Import

std::shared_ptr<VRNTextStorage> VRNTextStorage::textStorageWithContentsOfURL(const QUrl &url,
                                                                             quint64 encoding,
                                                                             bool ignoreRichText,
                                                                             platform::Error *error)
{
    // A folder is read as RTFD, data that begins with the RTF mark as RTF, and the rest as plain
    // text. With ignoreRichText a folder is refused, while RTF source is read as plain text. The
    // variable reported records which way was taken and becomes the encoding of the storage.
    const QString path = QFileInfo(url.toLocalFile()).absoluteFilePath();
    auto fail = [&](const QString &description) -> std::shared_ptr<VRNTextStorage> {
        if (error)
            *error = platform::Error::withDescription(VRNSorvinaCoreErrorDomain, 1, description);
        return nullptr;
    };
    platform::MutableAttributedStringPtr text;
    quint64 reported = VRNTextStorageNoEncoding;
    platform::Error readError;
    if (QFileInfo(path).isDir()) {
        if (ignoreRichText)
            return fail(QStringLiteral("\"%1\" is a folder, not a text file.").arg(path));
        const platform::FileWrapperPtr folder =
            platform::FileWrapper::readFromPath(path, &readError);
        if (folder)
            text = platform::RTFReader::readRTFD(folder, &readError);
        reported = VRNTextStorageRTFDEncoding;
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return fail(
                QStringLiteral("\"%1\" could not be read: %2").arg(path, file.errorString()));
        const QByteArray data = file.readAll();
        if (!ignoreRichText && data.startsWith("{\\rtf")) {
            text = platform::RTFReader::read(data, &readError);
            reported = VRNTextStorageRTFEncoding;
        } else {
            QString decoded;
            // An encoding the caller chose is binding: a missing converter or bytes that do not
            // decode are an error, and no other encoding is tried. Being below the limit, the
            // number fits into quint32.
            if (encoding < PlainTextEncodingLimit) {
                const QString name = platform::StringEncodings::converterName(quint32(encoding));
                QStringDecoder decoder(name.toLatin1().constData());
                if (name.isEmpty() || !decoder.isValid())
                    return fail(
                        QStringLiteral("The text encoding %1 is not available.").arg(encoding));
                decoded = decoder.decode(data);
                if (decoder.hasError())
                    return fail(
                        QStringLiteral("\"%1\" is not text in the chosen encoding.").arg(path));
                reported = encoding;
            } else if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
                // The byte order mark identifies UTF-16, and the decoder takes the byte order from
                // it.
                QStringDecoder decoder(QStringDecoder::Utf16);
                decoded = decoder.decode(data);
                reported = UTF16Encoding;
            } else {
                QStringDecoder decoder(QStringDecoder::Utf8);
                decoded = decoder.decode(data);
                reported = UTF8Encoding;
                // Bytes that are not valid UTF-8 are read as Latin-1, which has a character for
                // any byte, so this path cannot fail. A lone 0xE9 before a space, for instance, is
                // broken UTF-8 but a plain accented e in Latin-1.
                if (decoder.hasError()) {
                    decoded = QString::fromLatin1(data);
                    reported = Latin1Encoding;
                }
            }
            // A byte order mark still in front after decoding would otherwise become the first
            // character of the text.
            if (decoded.startsWith(QChar(0xFEFF)))
                decoded.remove(0, 1);
            text = platform::create<platform::MutableAttributedString>(
                decoded, AttributeDictionary{{platform::ParagraphStyleAttributeName,
                                              QVariant::fromValue(platform::ParagraphStyle())}});
        }
    }
    // A reader that returned text but also set an error counts as failed. Its own error is passed
    // on; the general message is for a missing text without one.
    if (!text || !readError.isNull()) {
        if (error)
            *error = readError.isNull() ? platform::Error::withDescription(
                                              VRNSorvinaCoreErrorDomain, 1,
                                              QStringLiteral("\"%1\" could not be read.").arg(path))
                                        : readError;
        return nullptr;
    }
    auto storage = textStorageWithAttributedString(*text);
    storage->m_encoding = reported;
    return storage;
}

/*
 * Inserts typographic characters, quotation marks, generated text fields and the contents of files
 * at the selection. The single-character commands end in insertCharacters; the quotation commands
 * first turn the locale of the text at the selection into a mark. Text fields and files are built
 * as attributed text and go in through insertAttributedText, with a range taken from the selection
 * beforehand. Where a field or file cannot be made, the text stays as it was and the result is
 * false.
 */
#include "VRNTextContainerView.h"

#include "TextSystem/VRNImageAttachmentDialog/VRNImageAttachmentDialog.h"
#include "TextSystem/VRNTextFieldAttachment/VRNTextFieldAttachment.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"
#include "VRNSorvinaCore.h"

#include "Categories/LocaleExtensions.h"

#include "Foundation/FileWrapper.h"
#include "Foundation/TypeIdentifier.h"
#include "Interface/Alert.h"
#include "Runtime/Error.h"
#include "Text/TextAttachment.h"
#include "Text/TextAttributes.h"

#include <QFile>
#include <QFileInfo>

using platform::Range;

// Calls the base class by its qualified name, with the selection as the range to replace, so
// selected text gives way to the characters and an insertText of this class is not reached.
void VRNTextContainerView::insertCharacters(const QString &characters)
{
    // Typographic characters go in as they are, past the substitutions.
    platform::TextView::insertText(characters, selectedRange());
}

void VRNTextContainerView::insertSpaceEM(platform::Object *)
{
    // U+2003 is as wide as the font size: 12 points in 12-point text.
    insertCharacters(QString(QChar(0x2003)));
}
void VRNTextContainerView::insertSpaceEN(platform::Object *)
{
    insertCharacters(QString(QChar(0x2002)));
}
void VRNTextContainerView::insertVariableSpace(platform::Object *)
{
    // U+200B has no width of its own; it marks a place where a line may break.
    insertCharacters(QString(QChar(0x200B)));
}
void VRNTextContainerView::insertSpaceSixPerEM(platform::Object *)
{
    // U+2006 is a sixth of an em, so about 2 points in 12-point text.
    insertCharacters(QString(QChar(0x2006)));
}
void VRNTextContainerView::insertSpaceNoBreak(platform::Object *)
{
    // U+00A0 keeps the words on both sides of it on one line.
    insertCharacters(QString(QChar(0x00A0)));
}
void VRNTextContainerView::insertSpaceFourPerEM(platform::Object *)
{
    insertCharacters(QString(QChar(0x2005)));
}
void VRNTextContainerView::insertSpaceNumber(platform::Object *)
{
    // U+2007 is the figure space, as wide as a digit in fonts whose digits share one width, which
    // keeps columns of numbers aligned.
    insertCharacters(QString(QChar(0x2007)));
}
void VRNTextContainerView::insertSpacePunctuation(platform::Object *)
{
    insertCharacters(QString(QChar(0x2008)));
}

void VRNTextContainerView::insertSpaceZeroWidthNoBreak(platform::Object *)
{
    insertCharacters(QStringLiteral(" ") + QChar(0xFEFF));
}

void VRNTextContainerView::insertMDash(platform::Object *)
{
    insertCharacters(QString(QChar(0x2014)));
}
void VRNTextContainerView::insertNDash(platform::Object *)
{
    insertCharacters(QString(QChar(0x2013)));
}
void VRNTextContainerView::insertSoftHyphen(platform::Object *)
{
    // U+00AD stays invisible until a line breaks at it; then a hyphen shows at the end of that
    // line.
    insertCharacters(QString(QChar(0x00AD)));
}
void VRNTextContainerView::insertNonBreakableHyphen(platform::Object *)
{
    // U+2011 looks like a hyphen but gives the line no place to break.
    insertCharacters(QString(QChar(0x2011)));
}
void VRNTextContainerView::insertBullet(platform::Object *)
{
    insertCharacters(QString(QChar(0x2022)));
}
void VRNTextContainerView::insertCopyrightSign(platform::Object *)
{
    insertCharacters(QString(QChar(0x00A9)));
}
void VRNTextContainerView::insertHorizontalEllipsis(platform::Object *)
{
    insertCharacters(QString(QChar(0x2026)));
}
void VRNTextContainerView::insertPilcrowSign(platform::Object *)
{
    insertCharacters(QString(QChar(0x00B6)));
}
void VRNTextContainerView::insertRegisteredSign(platform::Object *)
{
    insertCharacters(QString(QChar(0x00AE)));
}
void VRNTextContainerView::insertSectionSign(platform::Object *)
{
    insertCharacters(QString(QChar(0x00A7)));
}
void VRNTextContainerView::insertTradeMarkSign(platform::Object *)
{
    insertCharacters(QString(QChar(0x2122)));
}

// The eight quotation and guillemet commands differ just in the function they pass here. It gets a
// locale identifier and returns the one character to insert.
void VRNTextContainerView::insertQuotationMark(QChar (*markForLocale)(const QString &))
{
    VRNTextStorage *storage = vrnTextStorage();
    const qint64 at = selectedRange().location;
    // The locale is that of the text at the start of the selection, so a document in several
    // languages gets the mark that fits the place. Without a storage the function receives an
    // empty identifier and still has to return a mark.
    const QString locale = storage ? storage->localeIdentifierAtCharIndex(at) : QString();
    insertCharacters(QString(markForLocale(locale)));
}

void VRNTextContainerView::insertLeftDoubleQuotationMark(platform::Object *)
{
    insertQuotationMark(&QORFoundation::openingDoubleQuotationForLocaleIdentifier);
}

void VRNTextContainerView::insertRightDoubleQuotationMark(platform::Object *)
{
    insertQuotationMark(&QORFoundation::closingDoubleQuotationForLocaleIdentifier);
}

void VRNTextContainerView::insertLeftSingleQuotationMark(platform::Object *)
{
    insertQuotationMark(&QORFoundation::openingSingleQuotationForLocaleIdentifier);
}

void VRNTextContainerView::insertRightSingleQuotationMark(platform::Object *)
{
    insertQuotationMark(&QORFoundation::closingSingleQuotationForLocaleIdentifier);
}

void VRNTextContainerView::insertLeftDoubleGuillemets(platform::Object *)
{
    insertQuotationMark(&QORFoundation::openingDoubleGuillemetForLocaleIdentifier);
}

void VRNTextContainerView::insertRightDoubleGuillemets(platform::Object *)
{
    insertQuotationMark(&QORFoundation::closingDoubleGuillemetForLocaleIdentifier);
}

void VRNTextContainerView::insertLeftSingleGuillemets(platform::Object *)
{
    insertQuotationMark(&QORFoundation::openingSingleGuillemetForLocaleIdentifier);
}

void VRNTextContainerView::insertRightSingleGuillemets(platform::Object *)
{
    insertQuotationMark(&QORFoundation::closingSingleGuillemetForLocaleIdentifier);
}

// Generator name and subtype together choose the field: the two page commands share one generator
// with subtypes 1 and 2, the four date commands another with 1 to 4. A missing storage gives false
// without touching error; a field that cannot be made gives false after the factory has had the
// error pointer.
bool VRNTextContainerView::insertTextFieldOfGenerator(const QString &generatorClassName,
                                                      qint64 subType, platform::Error *error)
{
    VRNTextStorage *storage = vrnTextStorage();
    if (!storage)
        return false;
    const Range selection = selectedRange();
    // The field is made for the start of the selection and with the typing attributes, so it can
    // match the text typed there.
    const auto field = VRNTextFieldAttachment::textFieldWithCurrentReplacementStyleOfGenerator(
        generatorClassName, subType, storage, selection.location, storage->documentModel(),
        typingAttributes(), error);
    if (!field)
        return false;
    // The field replaces the whole selection that was read before it was made.
    insertAttributedText(*field, selection);
    return true;
}

void VRNTextContainerView::insertPageNumber(platform::Object *)
{
    insertTextFieldOfGenerator(QStringLiteral("VRNPageNumberTextGenerator"), 1);
}

void VRNTextContainerView::insertTotalPagesNumber(platform::Object *)
{
    insertTextFieldOfGenerator(QStringLiteral("VRNPageNumberTextGenerator"), 2);
}

void VRNTextContainerView::insertCurrentDate(platform::Object *)
{
    insertTextFieldOfGenerator(QStringLiteral("VRNDateTextGenerator"), 1);
}

void VRNTextContainerView::insertTimeStampDate(platform::Object *)
{
    insertTextFieldOfGenerator(QStringLiteral("VRNDateTextGenerator"), 2);
}

void VRNTextContainerView::insertCreationDate(platform::Object *)
{
    insertTextFieldOfGenerator(QStringLiteral("VRNDateTextGenerator"), 3);
}

void VRNTextContainerView::insertSaveDate(platform::Object *)
{
    insertTextFieldOfGenerator(QStringLiteral("VRNDateTextGenerator"), 4);
}

void VRNTextContainerView::insertBlindText(platform::Object *)
{
    // The sample text comes from the localized string table, so it follows the language of the
    // program and not that of the document.
    insertCharacters(VRNSorvinaCore::localizedString(QStringLiteral("VRNTextInsertBlindText"),
                                                     QStringLiteral("VRNTextInsertCommands")));
}

// Images become attachments in front of the selection, while text replaces the selection. A file
// of another known type changes nothing and still gives true, so true does not prove that
// something was inserted.
bool VRNTextContainerView::insertTextFromURLs(const QList<QUrl> &urls, quint64 encoding,
                                              bool ignoreRichText, platform::Error *error)
{
    if (urls.isEmpty())
        return true;
    // Of several URLs just the last is read: for a, b and c that is c.
    const QUrl url = urls.last();
    const QString path = url.toLocalFile();
    const QString type = platform::TypeIdentifier::identifierForPath(path);
    if (type.isEmpty()) {
        if (error)
            *error = platform::Error::withDescription(
                QStringLiteral("NSCocoaErrorDomain"), 260,
                QStringLiteral("The file \"%1\" could not be found.").arg(path));
        return false;
    }
    // Read before any insertion, because the insertion can move the selection and the later steps
    // count from the old one.
    const Range selection = selectedRange();
    if (platform::TypeIdentifier::conformsTo(type, platform::TypeImage)) {
        QFile file(path);
        // A file that cannot be opened and a file without bytes both end as an empty array, and so
        // share one error.
        const QByteArray data = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        if (data.isEmpty()) {
            if (error)
                *error = platform::Error::withDescription(
                    QStringLiteral("NSCocoaErrorDomain"), 256,
                    QStringLiteral("The image file \"%1\" is empty or cannot be read.").arg(path));
            return false;
        }
        auto wrapper = platform::FileWrapper::regularFile(data, QFileInfo(url.path()).fileName());
        auto attachment = platform::create<platform::TextAttachment>(wrapper);
        // An attachment takes up exactly one character in the text, with the attachment itself as
        // an attribute on it. The +1 below relies on this.
        platform::AttributedString character(
            QString(QChar(platform::AttachmentCharacter)),
            {{platform::AttachmentAttributeName, platform::toVariant(attachment)}});
        // The image goes in front of the selection, which stays.
        const Range at(selection.location, 0);
        // The view is asked before the text changes. A refusal skips the insertion, yet the method
        // still returns true.
        if (shouldChangeTextInRange(at, character.string())) {
            insertAttributedText(character, at);
            // Moves the selection past the new character so that it covers the same text as
            // before: (5, 3) becomes (6, 3), with the image at 5, the index the dialog receives.
            setSelectedRange(Range(selection.location + 1, selection.length));
            // The user sizes the inserted image; a refused insertion shows
            // no dialog.
            VRNImageAttachmentDialog::editImageAttachmentAtIndex(
                selection.location,
                std::static_pointer_cast<VRNTextContainerView>(shared_from_this()));
        }
        return true;
    }
    if (platform::TypeIdentifier::conformsTo(type, platform::TypeText)) {
        platform::Error readError;
        // The reader gets a local error, so it has a valid place to report to even when the caller
        // passed null.
        const auto text =
            VRNTextStorage::textStorageWithContentsOfURL(url, encoding, ignoreRichText, &readError);
        if (!text) {
            if (error)
                *error = readError;
            return false;
        }
        insertAttributedText(*text, selection);
        // The insertion point goes to the start of the new text, not its end: a selection of (5,
        // 3) ends as (5, 0). NotFound is no usable position, so 0 stands in for it.
        setSelectedRange(Range(selection.location == Range::NotFound ? 0 : selection.location, 0));
        return true;
    }
    return true;
}

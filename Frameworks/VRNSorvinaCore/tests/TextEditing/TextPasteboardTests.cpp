// Copy, cut and paste of the text of a frame through the X clipboard, pasted
// data from outside that is damaged, and find and replace over the linked
// frames of a chain.

#include "TextEditingScene.h"

#include "DocumentModel/KPLTextStyle/KPLTextStyle.h"
#include "TextSystem/AttributedStringAdditions/TextStorageAdditions.h"
#include "TextSystem/VRNImageAttachmentDialog/VRNImageAttachmentDialog.h"
#include "TextSystem/VRNLayoutManager/VRNLayoutManager.h"
#include "TextSystem/VRNTextContainerView/VRNTextContainerView.h"

#include "AppKit/VRNFindPanel/VRNFindPanel.h"
#include "AppKit/VRNTextFinder/VRNTextFinder.h"
#include "Commands/ApplicationCommands.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/PropertyList.h"
#include "Foundation/TypeIdentifier.h"
#include "Foundation/UndoManager.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/Pasteboard.h"
#include "LiveLink/LiveLink.h"
#include "Text/Font.h"
#include "Text/TextAttachment.h"
#include "Text/TextAttributes.h"

#include "TestPictures.h"
#include "TestSupport.h"

#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QScopeGuard>
#include <QTimer>

#include <gtest/gtest.h>

using namespace texteditingtests;
using platform::Pasteboard;
using platform::Range;

namespace {

// Moves the selection through frame 0's container view and hands back that view's text view. The
// local pointer ends here, so the reference stays good only while the scene keeps its view tree; a
// caller must not use it after the scene has gone.
VRNTextContainerView &pasteboardEditAt(TextScene &scene, const Range &selection)
{
    const auto view = scene.viewOfFrame(0);
    view->setSelectedRange(selection);
    return *view->textView();
}

// Five lines of filler before the tail, so that the tail lands in a later
// frame of the chain; the text goes in, and editing starts at its start.
QString fillChainEndingWith(TextScene &scene, const QString &tail)
{
    // The filler is 32 characters repeated five times, so the tail starts at index 160. The filler
    // holds no "cat", which lets callers take the first "cat" of the returned text as the first
    // one of their tail.
    QString text;
    for (int i = 0; i < 5; ++i)
        text += QStringLiteral("filler words to fill the frames ");
    text += tail;
    scene.setText(text);
    // Waits longer than the default 30 ms, so that the text is spread over the frames before a
    // caller asks which frame shows what.
    scene.settle(50);
    return text;
}

qint64 handledAttachmentCount(const VRNTextStorage &storage)
{
    // Covers the whole storage, from 0 to its length, so fields that a paste adds anywhere in the
    // text are counted too.
    return VRNSorvinaCore::handledAttachmentsInRange(storage.contents(), Range(0, storage.length()),
                                                     false)
        .size();
}

} // namespace

TEST(TextPasteboard, CopyWritesFourTypesAndPastingKeepsFieldsAsOneUndoStep)
{
    // The text has two spaces after "Page", at indexes 4 and 5. The field goes in at 5, between
    // them, and the result reads as "Page ", the field and " of the book".
    TextScene scene(1);
    scene.setText(QStringLiteral("Page  of the book"));
    VRNTextContainerView &textView = pasteboardEditAt(scene, Range(5, 0));
    textView.insertPageNumber(nullptr);
    const qint64 fieldsBefore = handledAttachmentCount(*scene.storage());
    ASSERT_EQ(fieldsBefore, 1);
    // Kept as the reference for the paste, undo and cut checks below. It contains the attachment
    // character of the field, so its size is one more than that of the text typed in.
    const QString withField = scene.storage()->string();

    // Copy through the menu action, on the X clipboard.
    textView.setSelectedRange(Range(0, withField.size()));
    // Performing the action by its name takes the path of a menu command; the result is false when
    // nothing handles it, which would make the clipboard checks below meaningless.
    ASSERT_TRUE(textView.tryToPerform(QStringLiteral("copy:"), nullptr));
    const auto general = Pasteboard::generalPasteboard();
    const QStringList types = general->types();
    for (const QString &type : {platform::PasteboardTypeString, platform::PasteboardTypeRTF,
                                VRNFlatRTFDPboardType, VRNSorvinaAttributedStringPboardType})
        EXPECT_TRUE(types.contains(type)) << type.toStdString();
    // The text view's name for the live link's type is that type.
    EXPECT_EQ(VRNLinkBackPboardType.toStdString(), platform::LiveLinkPboardType.toStdString());
    // Compares only the part before the field; the number shown by the field has a test of its
    // own.
    EXPECT_TRUE(QString::fromUtf8(general->dataForType(platform::PasteboardTypeString))
                    .startsWith(QStringLiteral("Page ")));

    // The RTF reads in another program.
    const QString rtfPath = QDir(testsupport::temporaryFolder()).filePath(QStringLiteral("c.rtf"));
    testsupport::writeFile(rtfPath, general->dataForType(platform::PasteboardTypeRTF));
    QProcess unrtf;
    // Needs the unrtf program on the machine. If it can't be started or takes over ten seconds,
    // waitForFinished returns false and the test ends here.
    unrtf.start(QStringLiteral("unrtf"), {QStringLiteral("--text"), rtfPath});
    ASSERT_TRUE(unrtf.waitForFinished(10000));
    EXPECT_TRUE(QString::fromUtf8(unrtf.readAllStandardOutput()).contains(QStringLiteral("book")));

    // The own type wins: pasted at the end, the field comes along.
    const auto undo = scene.document->undoManager();
    // The selection is empty and at the very end, so the paste replaces nothing and the text must
    // come out exactly doubled.
    textView.setSelectedRange(Range(withField.size(), 0));
    scene.settle(10);
    ASSERT_TRUE(textView.tryToPerform(QStringLiteral("paste:"), nullptr));
    EXPECT_EQ(handledAttachmentCount(*scene.storage()), 2);
    EXPECT_EQ(scene.storage()->string(), withField + withField);
    ASSERT_TRUE(undo->canUndo());
    // Letting events run before and after the paste keeps it apart from its neighbouring edits, so
    // that a single undo has to take back the paste and nothing else.
    scene.settle(10);
    undo->undo();
    EXPECT_EQ(scene.storage()->string(), withField);

    // Cut takes the text out and leaves it on the clipboard.
    textView.setSelectedRange(Range(withField.size() - 4, 4));
    // The undo restored the first text, so the last four characters are "book" again, and both the
    // remaining text and the clipboard can be predicted.
    ASSERT_TRUE(textView.tryToPerform(QStringLiteral("cut:"), nullptr));
    EXPECT_EQ(scene.storage()->string(), withField.left(withField.size() - 4));
    EXPECT_EQ(QString::fromUtf8(general->dataForType(platform::PasteboardTypeString)),
              QStringLiteral("book"));
}

// Other programs get the text the page shows: a page-number field gives
// its number, with neither the attachment character nor the placeholder.
TEST(TextPasteboard, CopiedPageFieldsGiveTheShownNumberToOtherPrograms)
{
    TextScene scene(3);
    scene.setText(QStringLiteral("Page  of the book"));
    // The third frame lies on the second page.
    const auto view = scene.viewOfFrame(2);
    ASSERT_TRUE(view);
    // Puts 225 characters in front to push the sentence into the last frame. "Page " then starts
    // at 225 and the field goes in at 230, between the two spaces.
    scene.storage()->replaceCharactersInRange(Range(0, 0), QStringLiteral("word ").repeated(45));
    const qint64 at = scene.storage()->string().indexOf(QStringLiteral("Page ")) + 5;
    view->setSelectedRange(Range(at, 0));
    // All frames share one text, so the insertion must act through the view the selection was made
    // in. This makes sure that the third frame's view has become the current one.
    ASSERT_EQ(scene.sharing()->currentTextContainerView(), view.get());
    ASSERT_TRUE(view->textView()->tryToPerform(QStringLiteral("insertPageNumber:"), nullptr));
    const auto manager = scene.sharing()->layoutManager();
    // The glyph and container lookups below depend on finished layout; without this the field
    // could still be missing from the last frame.
    manager->ensureLayoutForAll();
    const qint64 start = at - 5;
    // Read after the field went in, so the range from start to end includes its character. It
    // leaves out the 225 characters of filler, which is why the copied text can be compared as a
    // whole.
    const qint64 end = scene.storage()->length();
    ASSERT_EQ(manager->textContainerForGlyphAtIndex(manager->glyphIndexForCharacterAtIndex(at)),
              manager->textContainers().back().get())
        << "the field should lie in the frame on the second page";
    // The second page has index 1, and the shown number adds the layout's offset to it: with an
    // offset of 1 the text reads "Page 2 of the book".
    const QString expected =
        QStringLiteral("Page %1 of the book").arg(1 + scene.layout->pageIndexOffset());

    VRNTextContainerView &textView = *view->textView();
    textView.setSelectedRange(Range(start, end - start));
    ASSERT_TRUE(textView.tryToPerform(QStringLiteral("copy:"), nullptr));
    scene.settle(10);
    // Asks Qt directly instead of the pasteboard class, which gives the view another program would
    // have. The clipboard owns the object, so the pointer must not be used once the clipboard
    // changes.
    const QMimeData *onClipboard = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(onClipboard);
    EXPECT_EQ(onClipboard->text(), expected);
    const QString rtfPath =
        QDir(testsupport::temporaryFolder()).filePath(QStringLiteral("field.rtf"));
    testsupport::writeFile(
        rtfPath, Pasteboard::generalPasteboard()->dataForType(platform::PasteboardTypeRTF));
    QProcess unrtf;
    unrtf.start(QStringLiteral("unrtf"), {QStringLiteral("--text"), rtfPath});
    ASSERT_TRUE(unrtf.waitForFinished(10000));
    const QString rtfText = QString::fromUtf8(unrtf.readAllStandardOutput());
    EXPECT_TRUE(rtfText.contains(expected)) << rtfText.toStdString();
    // The sentence itself has no question mark, so one in the output would be a substitute
    // character left beside the number.
    EXPECT_FALSE(rtfText.contains(QStringLiteral("?"))) << rtfText.toStdString();
    // The document's own type keeps the field.
    textView.setSelectedRange(Range(end, 0));
    ASSERT_TRUE(textView.tryToPerform(QStringLiteral("paste:"), nullptr));
    EXPECT_EQ(handledAttachmentCount(*scene.storage()), 2);
}

TEST(TextPasteboard, OwnTypePastedIntoAnotherDocumentBringsItsStyle)
{
    // Declared outside the block because both documents need it: the source gives its style this
    // name and the target is searched for it.
    const QString styleName = QStringLiteral("Pasted Heading");
    {
        // The source document lives only in this block. By the time of the paste it is gone, so
        // the style has to come out of the pasteboard data and can't be picked up from the live
        // source.
        TextScene source(1);
        source.setText(QStringLiteral("Title and body"));
        const auto bold = platform::Font::withPostScriptName(QStringLiteral("NimbusSans-Bold"), 18);
        // Stops when the font isn't installed, since the style is built from the dereferenced font
        // just below.
        ASSERT_TRUE(bold);
        auto style = KPLTextStyle::textStyleWithAttributesFromDictionary(
            {{platform::FontAttributeName, QVariant::fromValue(*bold)}}, source.model);
        ASSERT_TRUE(style);
        style->setName(styleName);
        source.model->textStyleManager()->addStyle(style);
        VRNTextContainerView &textView = pasteboardEditAt(source, Range(0, 5));
        // Styles exactly the selected "Title", five characters, so the copy that follows carries
        // the style over its full length.
        textView.applyDocumentTextStyle(style, {Range(0, 5)});
        textView.copy(nullptr);
    }
    TextScene target(1);
    target.setText(QStringLiteral("Here: "));
    const auto manager = target.model->textStyleManager();
    // Searches the target's styles by name at the time of each call, so the same lambda shows that
    // the style is absent before the paste and present after it. It gives a null pointer when no
    // name matches.
    const auto named = [&] {
        for (const auto &style : manager->styles())
            if (style->name() == styleName)
                return style;
        return KPLGenericStylePtr();
    };
    ASSERT_FALSE(named());
    VRNTextContainerView &textView = pasteboardEditAt(target, Range(6, 0));
    // No type is named, so the text view chooses among the types on the clipboard itself.
    ASSERT_TRUE(textView.readSelectionFromPasteboard(*Pasteboard::generalPasteboard()));
    EXPECT_EQ(target.storage()->string(), QStringLiteral("Here: Title"));
    const auto merged = named();
    ASSERT_TRUE(merged) << "the style of the pasted text joins the document";
    // "Here: " fills indexes 0 to 5 and the pasted "Title" 6 to 10, so index 7 lies inside the
    // pasted text. Its representation must point to the very style object that the document now
    // lists, not to a second one of the same name.
    const auto representation = platform::objectFromVariant<KPLGenericStyleRepresentation>(
        target.storage()->attribute(KPLTextStyleAttributeName, 7));
    ASSERT_TRUE(representation);
    EXPECT_EQ(representation->style(), merged);
}

TEST(TextPasteboard, DamagedDataFromOutsideLeavesTheTextUnchanged)
{
    TextScene scene(1);
    scene.setText(QStringLiteral("unchanged"));
    // Selects "ha", not just an insertion point. A paste that removed the selection before finding
    // its data unusable would leave "uncnged" and fail the comparison.
    VRNTextContainerView &textView = pasteboardEditAt(scene, Range(3, 2));
    // An archive of another class than text.
    auto notText = platform::create<platform::TextAttachment>();
    // This archive decodes properly but holds an attachment, so it tests the check on the class of
    // the decoded object rather than the reading of the archive.
    const QByteArray attachmentArchive = platform::KeyedArchiver::archivedData(notText);
    // The first entry is good RTF, so the refusal can only come from the second name, which would
    // lead out of the folder of the package.
    QVariantMap escaping{{QStringLiteral("TXT.rtf"), QByteArray("{\\rtf1 x}")},
                         {QStringLiteral("../evil"), QByteArray("x")}};
    // Has the expected file name but a string as its value, so a well-formed property list with a
    // wrong value type is covered as well.
    QVariantMap notData{{QStringLiteral("TXT.rtf"), QStringLiteral("a string, not data")}};
    struct Case
    {
        const char *what;
        QString type;
        QByteArray data;
    };
    const QList<Case> cases = {
        {"garbage own type", VRNSorvinaAttributedStringPboardType, QByteArray("bplist00\x01\x02")},
        {"own type holding no text", VRNSorvinaAttributedStringPboardType, attachmentArchive},
        {"truncated own type", VRNSorvinaAttributedStringPboardType, QByteArray(64, 'x')},
        {"RTFD naming a path outside", VRNFlatRTFDPboardType,
         platform::PropertyList::write(escaping, platform::PropertyListFormat::Binary)},
        {"RTFD with a file that is no data", VRNFlatRTFDPboardType,
         platform::PropertyList::write(notData, platform::PropertyListFormat::Binary)},
        {"RTFD that is no property list", VRNFlatRTFDPboardType, QByteArray("{\\rtf1")},
        {"an image that is none", platform::TypePNG, QByteArray("\x89PNG\r\n\x1a\n broken")},
    };
    // A pasteboard with its own name keeps these cases off the X clipboard, which other programs
    // can change during the loop.
    const auto local = Pasteboard::pasteboardWithName(QStringLiteral("damaged-input"));
    for (const Case &c : cases) {
        local->clearContents();
        local->setData(c.data, c.type);
        // Naming the type ties the read to the one format under test, so the refusal can't come
        // from another type being tried.
        EXPECT_FALSE(textView.readSelectionFromPasteboard(*local, c.type)) << c.what;
        EXPECT_EQ(scene.storage()->string(), QStringLiteral("unchanged")) << c.what;
    }
    // Damaged own data on the X clipboard: a paste reads nothing.
    const auto general = Pasteboard::generalPasteboard();
    // After clearing, the damaged data is the only content. Without a plain text type beside it
    // there is nothing to fall back on, and the read must report false.
    general->clearContents();
    general->setData(QByteArray("not an archive"), VRNSorvinaAttributedStringPboardType);
    EXPECT_FALSE(textView.readSelectionFromPasteboard(*general));
    EXPECT_EQ(scene.storage()->string(), QStringLiteral("unchanged"));
}

TEST(TextPasteboard, PastedImagesAreNamedByTheChangeCountAndOpenTheSizeDialog)
{
    // The change count is written as eight hexadecimal digits: 42 is 2a, padded to 0000002a, after
    // an underscore and before the extension.
    EXPECT_EQ(VRNTextContainerView::pastedImageFileName(42, QStringLiteral("tiff")),
              QStringLiteral("_0000002a.tiff"));
    TextScene scene(1);
    scene.setText(QStringLiteral("image:"));
    VRNTextContainerView &textView = pasteboardEditAt(scene, Range(6, 0));
    const auto general = Pasteboard::generalPasteboard();
    general->clearContents();
    ASSERT_TRUE(general->setData(testsupport::pngOfColor(40, 30, Qt::darkCyan), platform::TypePNG));

    // The size dialog opens modally on the pasted image; cancel it.
    bool sawDialog = false;
    QObject timerScope; // the timer ends with this scope, never after its locals
    // Must be set before the paste, because the paste doesn't return while the dialog is open. The
    // timer fires inside the dialog's own event loop and presses cancel there, which lets the
    // paste go on.
    QTimer::singleShot(250, &timerScope, [&] {
        const auto dialog = runningImageDialog();
        if (!dialog)
            return;
        // The image goes in after the six characters of "image:", so the dialog must refer to
        // index 6.
        sawDialog = dialog->characterIndex() == 6;
        dialog->cancelButton()->performClick(nullptr);
    });
    // Cancelling the dialog gives up the resizing, not the paste: the read still succeeds and the
    // text grows from 6 to 7 characters, the new one being the attachment.
    ASSERT_TRUE(textView.readSelectionFromPasteboard(*general, platform::TypePNG));
    EXPECT_TRUE(sawDialog);
    ASSERT_EQ(scene.storage()->length(), 7);
    const auto attachment = platform::objectFromVariant<platform::TextAttachment>(
        scene.storage()->attribute(platform::AttachmentAttributeName, 6));
    ASSERT_TRUE(attachment);
    // The change count differs from run to run, so only the leading underscore and the extension
    // are compared.
    EXPECT_TRUE(attachment->fileWrapper()->preferredFilename().startsWith(u'_'));
    EXPECT_TRUE(attachment->fileWrapper()->preferredFilename().endsWith(QStringLiteral(".png")));
}

// Pasted PDF data becomes an attachment that shows the document's first
// page at its size, with the size dialog as for a picture; data that cannot
// be read is refused with a reason the user sees.
TEST(TextPasteboard, PastedPDFDataBecomesAnAttachmentAndUnreadableDataIsRefusedAloud)
{
    const QByteArray content = "0 0 1 rg 0 0 200 100 re f\n";
    // The references count on the order of the strings: "2 0 R" is the second one, the page tree.
    // The stream length comes from the content, 26 bytes, and the media box of 200 by 100 is the
    // size expected of the attachment's cell below.
    const QByteArray page = testsupport::pdfWithObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R /Resources << >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
            "endstream",
    });
    TextScene scene(1);
    scene.setText(QStringLiteral("pdf:"));
    VRNTextContainerView &textView = pasteboardEditAt(scene, Range(4, 0));
    const auto general = Pasteboard::generalPasteboard();
    general->clearContents();
    ASSERT_TRUE(general->setData(page, platform::TypePDF));
    bool sawDialog = false;
    QObject timerScope2; // the timer ends with this scope, never after its locals
    // Cancels the modal dialog from inside its event loop, as in the picture test; here the
    // attachment follows the four characters of "pdf:" and so has index 4.
    QTimer::singleShot(250, &timerScope2, [&] {
        const auto dialog = runningImageDialog();
        if (!dialog)
            return;
        sawDialog = dialog->characterIndex() == 4;
        dialog->cancelButton()->performClick(nullptr);
    });
    ASSERT_TRUE(textView.readSelectionFromPasteboard(*general, platform::TypePDF));
    EXPECT_TRUE(sawDialog);
    ASSERT_EQ(scene.storage()->length(), 5);
    const auto attachment = platform::objectFromVariant<platform::TextAttachment>(
        scene.storage()->attribute(platform::AttachmentAttributeName, 4));
    ASSERT_TRUE(attachment);
    EXPECT_TRUE(attachment->fileWrapper()->preferredFilename().endsWith(QStringLiteral(".pdf")));
    // The file in the attachment must be the pasted bytes themselves, not a picture made from the
    // page.
    EXPECT_EQ(attachment->fileWrapper()->regularFileContents(), page);
    EXPECT_EQ(attachment->attachmentCell()->cellSize(), platform::Size(200, 100));

    QList<platform::Error> presented;
    // The hooks outlive this test, and the replacement refers to the local list of errors. The
    // guard puts the old ones back on every way out, also when an ASSERT returns early; it is
    // declared after the list and so runs before the list is destroyed.
    const auto previousHooks = VRNAppKit::commandEntryHooks();
    auto hooks = previousHooks;
    hooks.presentError = [&](const platform::Error &error) { presented.append(error); };
    VRNAppKit::setCommandEntryHooks(hooks);
    const auto restoreHooks =
        qScopeGuard([&previousHooks] { VRNAppKit::setCommandEntryHooks(previousHooks); });
    struct Case
    {
        const char *what;
        QString type;
        QByteArray data;
        QString description;
    };
    const QList<Case> cases = {
        {"a truncated PDF", platform::TypePDF, page.left(page.size() / 3),
         QStringLiteral("The pasted PDF document could not be read.")},
        {"a PDF that is none", platform::TypePDF, QByteArray(300, 'x'),
         QStringLiteral("The pasted PDF document could not be read.")},
        {"a PNG that is none", platform::TypePNG, QByteArray("\x89PNG\r\n\x1a\n broken"),
         QStringLiteral("The pasted picture could not be read.")},
    };
    const auto local = Pasteboard::pasteboardWithName(QStringLiteral("unreadable-pictures"));
    for (const Case &c : cases) {
        // Emptied for each case, so that the count of one below means one message per refused
        // paste.
        presented.clear();
        local->clearContents();
        local->setData(c.data, c.type);
        EXPECT_FALSE(textView.readSelectionFromPasteboard(*local, c.type)) << c.what;
        // Still the four characters of "pdf:" and the one attachment from the good paste.
        EXPECT_EQ(scene.storage()->length(), 5) << c.what;
        // An ASSERT, since the next lines read the first element.
        ASSERT_EQ(presented.size(), 1) << c.what;
        EXPECT_EQ(presented[0].localizedDescription(), c.description) << c.what;
        EXPECT_FALSE(presented[0].localizedFailureReason().isEmpty()) << c.what;
    }
}

TEST(TextPasteboard, FindAndReplaceWorkOverTheWholeChain)
{
    TextScene scene(3);
    // The tail starts at 160, which puts the two matches at 164 and 180.
    const QString text = fillChainEndingWith(scene, QStringLiteral("the cat sat and the cat ran"));
    VRNTextContainerView &textView = pasteboardEditAt(scene, Range(0, 0));
    // Panel and finder are shared objects that can still hold strings from earlier use, so both
    // the find and the replace string are set before any action.
    const auto panel = VRNFindPanel::sharedPanel();
    const auto finder = VRNTextFinder::sharedTextFinder();
    finder->setFindString(QStringLiteral("cat"), false);
    panel->setReplaceFieldText(QStringLiteral("dog"));
    const qint64 first = text.indexOf(QStringLiteral("cat"));

    // Tag 2 only finds: the match in a later frame is selected.
    auto nextItem = platform::create<platform::Button>(platform::Rect(0, 0, 10, 10), QString());
    nextItem->setTag(2);
    // The action is chosen by the tag of the sender, so a bare button stands for the menu item.
    textView.performFindPanelAction(nextItem.get());
    // The selection belongs to the whole chain: the first frame's text view reports the match
    // although another frame shows it.
    EXPECT_EQ(textView.selectedRange(), Range(first, 3));
    EXPECT_EQ(scene.storage()->string(), text);
    scene.settle(20);
    const auto current = scene.sharing()->currentTextContainerView();
    ASSERT_TRUE(current);
    EXPECT_NE(current, scene.viewOfFrame(0).get()) << "the match lies in a later frame";

    // Replace with a longer string selects the replacement.
    textView.replace(nullptr);
    EXPECT_EQ(textView.selectedRange(), Range(first, 3));
    EXPECT_EQ(scene.storage()->string().mid(first, 3), QStringLiteral("dog"));
    panel->setReplaceFieldText(QStringLiteral("ox"));
    // With nothing selected, replace first has to look for a match. The one at 164 is now "dog",
    // so it reaches the second "cat" and leaves "ox" selected.
    textView.setSelectedRange(Range(0, 0));
    textView.replace(nullptr);
    // The index from the first text, 180, still holds because "dog" is as long as "cat". A
    // replacement of another length before it would shift this position.
    const qint64 second = text.indexOf(QStringLiteral("cat"), first + 1);
    EXPECT_EQ(textView.selectedRange(), Range(second, 2)) << "it ends at the replacement's end";

    // Replace all is one undo step.
    scene.setText(text);
    // Puts both matches back and starts from the beginning; the pause that follows separates this
    // preparation from the replacement for undo.
    textView.setSelectedRange(Range(0, 0));
    panel->setReplaceFieldText(QStringLiteral("cow"));
    scene.settle(10);
    const auto undo = scene.document->undoManager();
    textView.replaceAll(nullptr);
    EXPECT_EQ(scene.storage()->string().count(QStringLiteral("cow")), 2);
    EXPECT_EQ(scene.storage()->string().count(QStringLiteral("cat")), 0);
    scene.settle(10);
    // One undo has to bring back both matches; with a step for each, one "cow" would remain.
    undo->undo();
    EXPECT_EQ(scene.storage()->string(), text);

    // The selection becomes the find string.
    textView.setSelectedRange(Range(0, 6));
    textView.takeFindStringFromSelection(nullptr);
    EXPECT_EQ(finder->findString(), QStringLiteral("filler"));
}

// A found match is highlighted for a moment in the frame that shows it, also
// when that is a later frame of the chain, and the highlight goes again.
TEST(TextPasteboard, TheFoundTextIsHighlightedForAMoment)
{
    TextScene scene(3);
    const QString text = fillChainEndingWith(scene, QStringLiteral("the cat sat"));
    VRNTextContainerView &textView = pasteboardEditAt(scene, Range(0, 0));
    VRNTextFinder::sharedTextFinder()->setFindString(QStringLiteral("cat"), false);
    // Counts strongly red and green pixels with little blue: (255, 230, 60) counts, while white
    // fails on its blue and black on its red.
    const auto yellowPixels = [](const QImage &shot) {
        int count = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QRgb pixel = shot.pixel(x, y);
                count += qRed(pixel) > 200 && qGreen(pixel) > 170 && qBlue(pixel) < 110 ? 1 : 0;
            }
        return count;
    };
    // Taken before the search, so that yellow already in the window doesn't count as highlight.
    const int before = yellowPixels(scene.grab());

    QElapsedTimer clock;
    // Started before the search, so the measured time includes the full life of the highlight and
    // can't fall short of its duration because of a late start.
    clock.start();
    textView.findNext(nullptr);
    const Range found(text.indexOf(QStringLiteral("cat")), 3);
    ASSERT_EQ(textView.selectedRange(), found);
    scene.settle(20);
    // Every view of the chain knows the range; the frame showing it draws it.
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(scene.viewOfFrame(frame)->textView()->findIndicatorRange(), found) << frame;
    const QImage shot = scene.grab();
    // The margin of 30 pixels keeps a few stray edge pixels from passing for a highlight.
    EXPECT_GT(yellowPixels(shot), before + 30);
    EXPECT_TRUE(
        shot.save(testsupport::screenshotPath(QStringLiteral("TextEditing-FindIndicator.png"))));

    // It goes by itself, and not at once.
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return textView.findIndicatorRange().isNotFound(); }, 5000));
    EXPECT_GE(clock.elapsed(), VRNTextContainerView::FindIndicatorDuration);
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_TRUE(scene.viewOfFrame(frame)->textView()->findIndicatorRange().isNotFound())
            << frame;
    scene.settle(20);
    // Grabbed after a short pause for redrawing; two pixels of difference from the first picture
    // are allowed.
    EXPECT_LE(yellowPixels(scene.grab()), before + 2);
    EXPECT_EQ(textView.selectedRange(), found) << "the selection stays";
}

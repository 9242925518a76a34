// The system text view of a frame in a real window: insert commands,
// quotation marks by language, files, document styles and run proxies as
// undoable edits, the context menu and the ruler overlay's geometry.

#include "TextEditingScene.h"

#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyle.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyle.h"
#include "TextSystem/VRNImageAttachmentDialog/VRNImageAttachmentDialog.h"
#include "TextSystem/VRNTextAttributeRunProxy/VRNTextAttributeRunProxy.h"
#include "TextSystem/VRNTextRulerOverlayViewController/VRNTextRulerOverlayViewController.h"

#include "Foundation/VRNAttributeRunDescriptor/VRNAttributeRunDescriptor.h"

#include "Foundation/UndoManager.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/Menu.h"
#include "Runtime/Exception.h"
#include "Text/Font.h"
#include "Text/TextAttachment.h"
#include "Text/TextAttributes.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace texteditingtests;
using platform::Range;

namespace {

// The frame's text view, editing with the insertion point at the index.
VRNTextContainerView &editAt(TextScene &scene, qint64 index)
{
    // The selection is set on the frame's view, and the text view inside it is returned. The
    // reference is good only while the scene lives.
    const auto view = scene.viewOfFrame(0);
    view->setSelectedRange(Range(index, 0));
    return *view->textView();
}

// A missing font fails the test under its name, and the test goes on with a default font instead
// of reading an empty result.
platform::Font sansFont(const char *name, double size)
{
    const auto font = platform::Font::withPostScriptName(QString::fromLatin1(name), size);
    EXPECT_TRUE(font) << name;
    return font ? *font : platform::Font();
}

} // namespace

// Every command gets a scene of its own, so no insertion moves the insertion point or changes the
// text of the next case.
TEST(SystemTextView, InsertCommandsPutTheirCharactersAtTheInsertionPoint)
{
    struct Case
    {
        const char *action;
        QString inserted;
    };
    // Most commands insert one character. The zero width no-break space comes as two, a plain
    // space and U+FEFF, which is why the checks below count with the size of the string.
    const QList<Case> cases = {
        {"insertSpaceEM:", QString(QChar(0x2003))},
        {"insertVariableSpace:", QString(QChar(0x200B))},
        {"insertSpaceNoBreak:", QString(QChar(0x00A0))},
        {"insertSpaceZeroWidthNoBreak:", QStringLiteral(" ") + QChar(0xFEFF)},
        {"insertMDash:", QString(QChar(0x2014))},
        {"insertNonBreakableHyphen:", QString(QChar(0x2011))},
        {"insertHorizontalEllipsis:", QString(QChar(0x2026))},
        {"insertTradeMarkSign:", QString(QChar(0x2122))},
        {"insertContainerBreak:", QStringLiteral("\f")},
    };
    for (const Case &c : cases) {
        TextScene scene(1);
        scene.setText(QStringLiteral("ab"));
        VRNTextContainerView &textView = editAt(scene, 1);
        // Asks with a menu item that carries the action, the way a menu finds out whether to
        // enable its entry.
        ASSERT_TRUE(textView.validateUserInterfaceItem(
            platform::MenuItem(QStringLiteral("x"), QString::fromLatin1(c.action))))
            << c.action;
        // The command goes by name to the frame's view, not straight to the text view, so the
        // check also covers the way from one to the other.
        ASSERT_TRUE(scene.viewOfFrame(0)->tryToPerform(QString::fromLatin1(c.action), nullptr))
            << c.action;
        EXPECT_EQ(scene.storage()->string(), QStringLiteral("a") + c.inserted + QStringLiteral("b"))
            << c.action;
        // The insertion point moves behind the inserted text: from 1 to 2 for one character, to 3
        // for the pair.
        EXPECT_EQ(textView.selectedRange(), Range(1 + c.inserted.size(), 0)) << c.action;
    }
    // The placeholder text is words, not its string key.
    TextScene scene(1);
    scene.setText(QStringLiteral("ab"));
    editAt(scene, 1);
    ASSERT_TRUE(scene.viewOfFrame(0)->tryToPerform(QStringLiteral("insertBlindText:"), nullptr));
    EXPECT_TRUE(scene.storage()->string().startsWith(QStringLiteral("aLorem ipsum ")))
        << scene.storage()->string().toStdString();
}

TEST(SystemTextView, QuotationMarksFollowTheLanguageOfTheText)
{
    QStringList marks;
    for (const char *locale : {"de_DE", "fr_FR", "de_CH"}) {
        TextScene scene(1);
        scene.setText(QStringLiteral("x"));
        // The language belongs to the text storage and must be set before the commands run, as
        // they choose their marks by it.
        scene.storage()->setLocaleIdentifier(QString::fromLatin1(locale));
        editAt(scene, 1);
        scene.viewOfFrame(0)->tryToPerform(QStringLiteral("insertLeftDoubleQuotationMark:"),
                                           nullptr);
        // Follows without a new selection: the left mark has moved the insertion point behind
        // itself, so the right mark lands after it.
        scene.viewOfFrame(0)->tryToPerform(QStringLiteral("insertRightDoubleQuotationMark:"),
                                           nullptr);
        // Drops the "x" at index 0 and keeps just the two marks.
        marks.append(scene.storage()->string().mid(1));
    }
    EXPECT_EQ(marks.at(0), QString(QChar(0x201E)) + QChar(0x201C));
    EXPECT_EQ(marks.at(1), QString(QChar(0x00AB)) + QChar(0x00BB));
    // Both locales have the language German, so a choice by language alone, without the region,
    // would fail here.
    EXPECT_NE(marks.at(2), marks.at(0)) << "Swiss German quotes as the Swiss do";
}

// One scene is carried through all the steps, so each expected string and range builds on the step
// before.
TEST(SystemTextView, FilesGoInAsTextOrImagesAndOtherFilesChangeNothing)
{
    TextScene scene(1);
    scene.setText(QStringLiteral("0123456789"));
    VRNTextContainerView &textView = editAt(scene, 2);
    const QString folder = testsupport::temporaryFolder();
    const QString first = QDir(folder).filePath(QStringLiteral("first.txt"));
    const QString last = QDir(folder).filePath(QStringLiteral("last.txt"));
    testsupport::writeFile(first, "FIRST");
    testsupport::writeFile(last, "LAST");

    // Only the last file of several goes in; the insertion point stands
    // before it.
    platform::Error error;
    // Selects "234", which the file's text replaces: "01" + "LAST" + "56789".
    textView.setSelectedRange(Range(2, 3));
    ASSERT_TRUE(textView.insertTextFromURLs({QUrl::fromLocalFile(first), QUrl::fromLocalFile(last)},
                                            0xFFFFFFFF, true, &error));
    EXPECT_EQ(scene.storage()->string(), QStringLiteral("01LAST56789"));
    EXPECT_EQ(textView.selectedRange(), Range(2, 0));

    // An image goes in front of the selection, which stays selected.
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    const QString picture = QDir(folder).filePath(QStringLiteral("dot.png"));
    ASSERT_TRUE(image.save(picture));
    // Covers the word LAST that was just inserted.
    textView.setSelectedRange(Range(2, 4));
    // The image's size dialog opens on it; cancelled.
    bool dialogSeen = false;
    // Set up before the insertion, which blocks in the dialog's modal run; the timer fires inside
    // that run and cancels it, so that insertTextFromURLs() can return.
    QTimer::singleShot(250, [&dialogSeen] {
        auto window = platform::Application::sharedApplication()->modalWindow();
        // Goes from the modal window to its controller; another kind of window gives null here and
        // leaves `dialogSeen` false.
        auto dialog =
            window ? std::dynamic_pointer_cast<VRNImageAttachmentDialog>(window->windowController())
                   : nullptr;
        if (!dialog)
            return;
        // The dialog must be on the image at index 2, where the selection began.
        dialogSeen = dialog->characterIndex() == 2;
        dialog->cancelButton()->performClick(nullptr);
    });
    ASSERT_TRUE(
        textView.insertTextFromURLs({QUrl::fromLocalFile(picture)}, 0xFFFFFFFF, true, &error));
    EXPECT_TRUE(dialogSeen);
    // Cancelling the dialog gives up the resizing and not the insertion: the image stays, and LAST
    // with its selection moves one place on, from 2 to 3.
    EXPECT_EQ(scene.storage()->string().at(2), QChar(platform::AttachmentCharacter));
    EXPECT_EQ(scene.storage()->string().mid(3, 4), QStringLiteral("LAST"));
    EXPECT_EQ(textView.selectedRange(), Range(3, 4));
    EXPECT_EQ(textView.imageTextAttachmentsInRanges({Range(2, 0)}).size(), 1)
        << "an insertion point right before an image holds it";

    // A file of another kind: true, nothing changes. A missing one: false
    // with an error.
    const QString before = scene.storage()->string();
    const QString other = QDir(folder).filePath(QStringLiteral("data.bin"));
    // The length is given because the bytes are data and not a text to be measured.
    testsupport::writeFile(other, QByteArray("\x01\x02", 2));
    EXPECT_TRUE(
        textView.insertTextFromURLs({QUrl::fromLocalFile(other)}, 0xFFFFFFFF, true, &error));
    EXPECT_EQ(scene.storage()->string(), before);
    // A new error object, so the description checked below can only come from this call and not
    // from an earlier one.
    platform::Error missing;
    EXPECT_FALSE(textView.insertTextFromURLs(
        {QUrl::fromLocalFile(QDir(folder).filePath(QStringLiteral("gone.txt")))}, 0xFFFFFFFF, true,
        &missing));
    EXPECT_FALSE(missing.localizedDescription().isEmpty());
    EXPECT_EQ(scene.storage()->string(), before);
}

TEST(SystemTextView, DocumentStylesApplyAsOneUndoableStepOrToTypingOnly)
{
    TextScene scene(1);
    scene.setText(QStringLiteral("one two three"));
    VRNTextContainerView &textView = editAt(scene, 4);
    // The manager's current style serves as a ready document style; the test needs it to exist but
    // does not depend on which it is.
    const auto style = scene.model->textStyleManager()->currentStyle();
    ASSERT_TRUE(style);
    const auto undo = scene.document->undoManager();

    // With an insertion point only what is typed next changes.
    textView.applyDocumentTextStyle(style, {Range(4, 0)});
    EXPECT_TRUE(textView.typingAttributes().contains(KPLTextStyleAttributeName));
    // Index 4 is the first character after the insertion point; it keeps its attributes, as an
    // empty range has no text to change.
    EXPECT_FALSE(scene.storage()->attribute(KPLTextStyleAttributeName, 4).isValid());

    // Over a range the text changes, as one named undo step.
    scene.settle(10);
    // The range 4 to 6 is the word "two": index 5 lies in it and must carry the style, index 0
    // lies outside and must not.
    textView.applyDocumentTextStyle(style, {Range(4, 3)});
    EXPECT_TRUE(scene.storage()->attribute(KPLTextStyleAttributeName, 5).isValid());
    EXPECT_FALSE(scene.storage()->attribute(KPLTextStyleAttributeName, 0).isValid());
    ASSERT_TRUE(undo->canUndo());
    // The expected name comes from the same function that names attributes elsewhere, so the check
    // does not hang on the wording.
    EXPECT_EQ(undo->undoActionName(), VRNTextStorage::humanReadableAttributeNameForName(
                                          KPLTextStyleAttributeName, QString()));
    // Settles before the undo, as before the change, so that the style stands as a step of its own
    // and one undo() takes it back.
    scene.settle(10);
    undo->undo();
    EXPECT_FALSE(scene.storage()->attribute(KPLTextStyleAttributeName, 5).isValid());

    // A null paragraph style leaves the typing attributes without one.
    textView.applyDocumentParagraphStyle(scene.model->textParagraphStyleManager()->currentStyle(),
                                         {Range(4, 0)});
    EXPECT_TRUE(textView.typingAttributes().contains(KPLTextParagraphStyleAttributeName));
    textView.applyDocumentParagraphStyle(nullptr, {Range(4, 0)});
    EXPECT_FALSE(textView.typingAttributes().contains(KPLTextParagraphStyleAttributeName));
    // Unlike the paragraph style, a text style may not be null: the call asserts instead of
    // clearing the attribute.
    EXPECT_THROW(textView.applyDocumentTextStyle(nullptr, {Range(4, 0)}),
                 platform::AssertionFailure);
}

TEST(SystemTextView, RunProxyChangesOnlyItsRunAndNamesTheUndoStep)
{
    TextScene scene(1);
    const platform::Font plain = sansFont("NimbusSans-Regular", 12);
    const platform::Font bold = sansFont("NimbusSans-Bold", 12);
    scene.setText(QStringLiteral("plain bold plain"));
    // The bold font on 6 to 9 splits the 16 characters into three runs: 0 to 5, 6 to 9 and 10 to
    // 15. The second proxy stands for the bold one.
    scene.storage()->addAttribute(platform::FontAttributeName, QVariant::fromValue(bold),
                                  Range(6, 4));
    const auto view = scene.viewOfFrame(0);
    view->setSelectedRange(Range(0, 16));
    const auto sharing = scene.sharing();
    // Called directly so that the proxies are there at once, without waiting for the selection
    // change to bring them.
    sharing->updateAttributeRunProxiesForSelectedRanges({Range(0, 16)});
    const auto proxies = sharing->attributeRunProxies();
    ASSERT_EQ(proxies.size(), 3);
    EXPECT_EQ(proxies[1]->range(), Range(6, 4));

    scene.settle(10);
    proxies[1]->setFontPointSize(20);
    // Reads the font from the storage at each call, so the same helper serves before and after the
    // undo.
    const auto fontAt = [&](qint64 index) {
        return scene.storage()
            ->attribute(platform::FontAttributeName, index)
            .value<platform::Font>();
    };
    // Index 7 is in the bold run, while 2 and 12 are in its neighbours, whose size must not move.
    EXPECT_DOUBLE_EQ(fontAt(7).pointSize(), 20);
    EXPECT_DOUBLE_EQ(fontAt(2).pointSize(), 12);
    EXPECT_DOUBLE_EQ(fontAt(12).pointSize(), 12);
    const auto undo = scene.document->undoManager();
    ASSERT_TRUE(undo->canUndo());
    // The step is named after the size and not after the font as a whole, so the sub-attribute is
    // part of the expected name.
    EXPECT_EQ(undo->undoActionName(),
              VRNTextStorage::humanReadableAttributeNameForName(platform::FontAttributeName,
                                                                VRNFontSizeSubAttributeName));
    scene.settle(10);
    undo->undo();
    EXPECT_DOUBLE_EQ(fontAt(7).pointSize(), 12);

    // With an insertion point, the one proxy is the typing attributes'.
    view->textView()->setSelectedRange(Range(3, 0));
    sharing->updateAttributeRunProxiesForSelectedRanges({Range(3, 0)});
    ASSERT_EQ(sharing->attributeRunProxies().size(), 1);
    // No characters belong to the typing attributes, so the proxy's range has no location.
    EXPECT_EQ(sharing->attributeRunProxies().first()->range().location, Range::NotFound);

    EXPECT_THROW(VRNTextAttributeRunProxy::proxyWithAttributes({}, Range(0, 1), nullptr),
                 platform::AssertionFailure);
}

TEST(SystemTextView, ContextMenuPutsTheInsertEntriesAfterPaste)
{
    const auto menu = VRNTextContainerView::defaultMenu();
    ASSERT_TRUE(menu);
    // Stays -1 when no entry has the action, which the assertion after the loop catches before the
    // index is used.
    int paste = -1;
    for (int i = 0; i < menu->numberOfItems(); ++i)
        if (menu->itemAtIndex(i)->action() == QLatin1String("paste:"))
            paste = i;
    ASSERT_GE(paste, 0);
    // Makes sure that both entries after Paste exist before they are read.
    ASSERT_LT(paste + 2, menu->numberOfItems());
    EXPECT_TRUE(menu->itemAtIndex(paste + 1)->isSeparatorItem());
    EXPECT_TRUE(menu->itemAtIndex(paste + 2)->hasSubmenu());
    // The same object comes back at the second call, so a change made to this menu would show
    // wherever it is used.
    EXPECT_EQ(VRNTextContainerView::defaultMenu(), menu) << "built once";

    // Every entry is titled in words, never with its string key.
    const QRegularExpression key(QStringLiteral("^[A-Z][a-z]+[A-Z][A-Za-z]*$"));
    // Held in a std::function because the block calls itself for submenus, at whatever depth they
    // lie.
    std::function<void(const platform::Menu &)> check = [&](const platform::Menu &submenu) {
        for (const platform::MenuItemPtr &item : submenu.itemArray()) {
            // Separators have no title and would fail the check for an empty one.
            if (item->isSeparatorItem())
                continue;
            EXPECT_FALSE(item->title().isEmpty());
            // The pattern matches a single word with a capital inside, such as InsertBlindText. A
            // title with a space, or one plain word such as Paste, does not match.
            EXPECT_FALSE(key.match(item->title()).hasMatch()) << item->title().toStdString();
            if (item->hasSubmenu())
                check(*item->submenu());
        }
    };
    check(*menu);
}

TEST(SystemTextView, RulerOverlayStandsOutBesideTheFrameAtTheMagnification)
{
    // A container 5 units right of its frame at magnification 2: the zero
    // point 5 x 2 + 10 points in, the width doubled.
    const auto [origin, width] = VRNTextRulerOverlayViewController::rulerOriginAndWidth(
        platform::Rect(105, 0, 80, 40), platform::Rect(100, 0, 90, 40), 2);
    // Container first, frame second: (105 - 100) x 2 + 10 = 20. The width is the container's, 80 x
    // 2 = 160; the frame's 90 does not enter.
    EXPECT_DOUBLE_EQ(origin, 20);
    EXPECT_DOUBLE_EQ(width, 160);

    // The geometry needs no sharing, so the controller is set up with null.
    auto controller = platform::create<VRNTextRulerOverlayViewController>();
    controller->initForTextContainerViewSharing(nullptr);
    // Taken from the view itself, so the check holds for whatever height the ruler has.
    const double height = controller->view()->frame().size.height;
    const platform::Rect placed =
        controller->overlayRectForProposedRect(platform::Rect(100, 200, 300, 50));
    // The overlay reaches 10 points past each side, so x is 100 - 10 = 90 and the width 300 + 20 =
    // 320. It keeps its own height and not the proposed 50, and ends one point before y = 200: a
    // height of 30 would start at 169 and end at 199.
    EXPECT_EQ(placed, platform::Rect(90, 200 - (height + 1), 320, height));
}

// The image size dialog worked with mouse and keyboard in a real window, and
// the sharing's services around the selection: clicks on attachments and
// links, typing attributes.

#include "TextEditingScene.h"

#include "TextSystem/VRNImageAttachmentDialog/VRNImageAttachmentDialog.h"
#include "TextSystem/VRNTextContainerView/VRNTextContainerView.h"

#include "AppKit/Controls/VRNNumberField.h"

#include "Foundation/NotificationCenter.h"
#include "Foundation/UndoManager.h"
#include "Foundation/UserDefaults.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Text/Font.h"
#include "Text/TextAttachment.h"
#include "Text/TextAttributes.h"

#include "TestSupport.h"

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <functional>

#include <gtest/gtest.h>

using namespace texteditingtests;
using platform::Range;
using platform::Size;

namespace {

// A PNG file of the size in points (72 dots per inch).
QString imageFileOfSize(int width, int height)
{
    // Every call writes to the same file name, so a second picture in the same folder replaces the
    // first.
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::darkMagenta);
    for (int y = 0; y < height; y += 20)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, Qt::yellow);
    // 2835 dots per metre x 0.0254 is 72.009 dots per inch, so 400 pixels come to about 399.95
    // points. The checks on the opening size therefore allow half a point.
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
    const QString path = QDir(testsupport::temporaryFolder()).filePath(QStringLiteral("wide.png"));
    image.save(path);
    return path;
}

// Runs the action on the dialog once it runs modally and its window has the
// keyboard: a field takes its typed value as the focus leaves it, which a
// window that is not yet active never has happen. Past the limit the action
// runs anyway, and the caller's checks fail.
void onDialog(const std::function<void(VRNImageAttachmentDialog &)> &action, bool *seen)
{
    *seen = false;
    // Call before the step that opens the dialog: that step blocks in the modal run, and the timer
    // fires inside it. Timer and clock outlive this function, so the timer is on the heap and the
    // closure shares the clock. What `seen` and the action refer to belongs to the caller and must
    // live until the polling ends.
    auto *poll = new QTimer;
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    QObject::connect(poll, &QTimer::timeout, [poll, since, action, seen] {
        const auto dialog = runningImageDialog();
        if (!dialog) {
            // With no dialog after 20 seconds the polling gives up and `*seen` stays false, which
            // the callers assert on. Until then a tick without a dialog just waits for the next.
            if (since->elapsed() > 20000) {
                poll->stop();
                poll->deleteLater();
            }
            return;
        }
        QWidget *widget = dialog->window()->widget();
        if (!(widget && widget->isActiveWindow()) && since->elapsed() < 20000)
            return;
        // Stopped before the action, because the action handles events itself and another tick
        // would run it a second time. The timer goes by deleteLater(), as deleting it here would
        // destroy the closure that is running.
        poll->stop();
        poll->deleteLater();
        *seen = true;
        action(*dialog);
        // Whatever the action did, the modal run ends.
        if (dialog->window()->isVisible())
            dialog->cancelButton()->performClick(nullptr);
    });
    poll->start(20);
}

// Looks the attachment up in the storage anew each time, so comparing two results as pointers
// tells whether an edit has put another object in the text or left the old one.
std::shared_ptr<platform::TextAttachment> attachmentAt(TextScene &scene, qint64 index)
{
    return platform::objectFromVariant<platform::TextAttachment>(
        scene.storage()->attribute(platform::AttachmentAttributeName, index));
}

// Enters a value as a user would, by focus and key presses. The line edit is either the field's
// own widget or a child of it.
void typeInto(VRNNumberField &field, const QString &text)
{
    QWidget *host = field.widget();
    auto *edit = qobject_cast<QLineEdit *>(host);
    if (!edit && host)
        edit = host->findChild<QLineEdit *>();
    // A failed assertion returns from this helper only; the test that called it goes on and its
    // later checks run on the unchanged value.
    ASSERT_TRUE(edit);
    edit->setFocus();
    // With everything selected the first key replaces the old value; otherwise the digits would be
    // added to it.
    edit->selectAll();
    QTest::keyClicks(edit, text);
    // Tab takes the value and leaves the dialog open; Return would also
    // press its OK button.
    QTest::keyClick(edit, Qt::Key_Tab);
}

// Sends a real mouse click to the middle of the button, unlike the performClick() that ends a
// leftover dialog in onDialog().
void clickButton(platform::Button &button)
{
    QWidget *widget = button.widget();
    if (widget && !qobject_cast<QAbstractButton *>(widget))
        widget = widget->findChild<QAbstractButton *>();
    ASSERT_TRUE(widget);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

} // namespace

// The insertion runs the dialog and returns after it has closed. The action notes the sizes at
// each stage while the dialog is open, and the checks compare them afterwards.
TEST(ImageAttachmentDialog, InsertedWideImageIsShrunkThenResizedAndCancelPutsItBack)
{
    // The option lives in the user defaults, which outlast a single scene, so each dialog test
    // sets it before it inserts an image.
    platform::UserDefaults::standardUserDefaults()->setBool(true,
                                                            VRNImageAttachmentDialogSizeDownKey);
    TextScene scene(1);
    scene.setText(QStringLiteral("abc"));
    const auto view = scene.viewOfFrame(0);
    view->setSelectedRange(Range(0, 0));
    VRNTextContainerView &textView = *view->textView();

    bool seen = false;
    std::shared_ptr<platform::TextAttachment> inserted;
    Size container, opening, shrunk, shownAfterShrink, half, shownAfterHalf;
    double widthPercent = 0;
    onDialog(
        [&](VRNImageAttachmentDialog &dialog) {
            inserted = dialog.attachment();
            container = dialog.containerSize();
            opening = dialog.openingImageSize();
            shrunk = Size(dialog.widthField()->doubleValue(), dialog.heightField()->doubleValue());
            widthPercent = dialog.widthPercentField()->doubleValue();
            // Read from the text while the dialog is still open: a size reaches the text at once
            // and does not wait for OK.
            shownAfterShrink = attachmentAt(scene, 0)->attachmentCell()->imageSize();
            // 50 % of the height, with proportions kept, by keyboard.
            typeInto(*dialog.heightPercentField(), QStringLiteral("50"));
            half = dialog.currentImageSize();
            shownAfterHalf = attachmentAt(scene, 0)->attachmentCell()->imageSize();
            const QString path =
                testsupport::screenshotPath(QStringLiteral("image-attachment-dialog.png"));
            dialog.window()->widget()->grab().save(path);
            std::printf("screenshot: %s\n", qPrintable(path));
            clickButton(*dialog.cancelButton());
        },
        &seen);
    platform::Error error;
    ASSERT_TRUE(textView.insertTextFromURLs({QUrl::fromLocalFile(imageFileOfSize(400, 300))},
                                            0xFFFFFFFF, true, &error));
    ASSERT_TRUE(seen) << "inserting an image opens the size dialog";
    ASSERT_GT(container.width, 20);
    // 400 x 300 pixels at (nearly) 72 dots per inch.
    EXPECT_NEAR(opening.width, 400, 0.5);
    EXPECT_NEAR(opening.height, 300, 0.5);
    // The shrunk image is 3 points narrower than the container. A container 200 points wide gives
    // 197 x 147.75 at the ratio 0.75; the dialog keeps the fraction, while the text shows 197 x
    // 147.
    const double fitted = container.width - 3;
    const double ratio = opening.height / opening.width;
    EXPECT_DOUBLE_EQ(shrunk.width, fitted);
    EXPECT_DOUBLE_EQ(shrunk.height, fitted * ratio);
    // The percent field's value is a fraction, 0.5 for half, although the user types 50.
    EXPECT_DOUBLE_EQ(widthPercent, fitted / opening.width);
    EXPECT_EQ(shownAfterShrink, Size(std::floor(fitted), std::floor(fitted * ratio)))
        << "the text shows whole points";
    // The 50 % counts from the opening size and not from the shrunk one, and setting the height
    // alone has changed the width with it.
    EXPECT_NEAR(half.width, opening.width / 2, 1e-9);
    EXPECT_NEAR(half.height, opening.height / 2, 1e-9);
    EXPECT_EQ(shownAfterHalf, Size(std::floor(half.width), std::floor(half.height)));
    // Compared as pointers: the very object the dialog opened on is back, at its full opening
    // size, so cancelling also takes back the automatic shrinking.
    EXPECT_EQ(attachmentAt(scene, 0), inserted) << "cancel puts the opened attachment back";
    EXPECT_EQ(attachmentAt(scene, 0)->attachmentCell()->imageSize(), opening);

    // Undo goes back through the shown sizes to no image at all.
    const auto undo = scene.document->undoManager();
    // Undoes until nothing is left, so the check does not depend on how many steps the insertion
    // and the resizing made.
    while (undo->canUndo())
        undo->undo();
    EXPECT_EQ(scene.storage()->string(), QStringLiteral("abc"));
}

// Three dialogs in turn: one from the insertion, one from a double click that switches the option
// on, and one prepared directly and closed without a change.
TEST(ImageAttachmentDialog, DoubleClickOpensItAndOkWithoutChangeLeavesTheText)
{
    platform::UserDefaults::standardUserDefaults()->setBool(false,
                                                            VRNImageAttachmentDialogSizeDownKey);
    TextScene scene(1);
    scene.setText(QStringLiteral("x"));
    const auto view = scene.viewOfFrame(0);
    view->setSelectedRange(Range(0, 0));
    bool seen = false;
    onDialog([](VRNImageAttachmentDialog &dialog) { clickButton(*dialog.okButton()); }, &seen);
    platform::Error error;
    ASSERT_TRUE(view->textView()->insertTextFromURLs(
        {QUrl::fromLocalFile(imageFileOfSize(400, 300))}, 0xFFFFFFFF, true, &error));
    ASSERT_TRUE(seen);
    // Kept to compare with what the text holds after the resize below.
    const auto inserted = attachmentAt(scene, 0);
    ASSERT_TRUE(inserted);
    EXPECT_EQ(inserted->attachmentCell()->imageSize(),
              inserted->attachmentCell()->naturalImageSize())
        << "nothing shrunk";

    // A double click on the image, through the sharing, opens the dialog;
    // the option switched on there shrinks the image and is remembered.
    const auto sharing = scene.sharing();
    ASSERT_TRUE(sharing);
    ASSERT_TRUE(sharing->isEditing());
    // A double click selects the image first.
    view->setSelectedRange(Range(0, 1));
    Size afterOption;
    // Starts at a value that differs from the expected 0, so an end handler that is not called
    // fails the check.
    int returnCode = -1;
    onDialog(
        [&](VRNImageAttachmentDialog &dialog) {
            dialog.setEndHandler([&](int code) { returnCode = code; });
            // Switching the option on resizes at once, so the new size can be read before OK is
            // clicked.
            clickButton(*dialog.downSizeButton());
            afterOption = dialog.currentImageSize();
            clickButton(*dialog.okButton());
        },
        &seen);
    // Returns after the dialog has closed, so the locals the action and the end handler refer to
    // are still alive when they run.
    sharing->doubleClickedOnCell(*inserted->attachmentCell(), platform::Rect(), 0);
    ASSERT_TRUE(seen);
    EXPECT_TRUE(platform::UserDefaults::standardUserDefaults()->boolForKey(
        VRNImageAttachmentDialogSizeDownKey));
    EXPECT_LT(afterOption.width, 400);
    EXPECT_EQ(returnCode, 0);
    // A resize puts another attachment object in the text instead of changing the one that was
    // there.
    EXPECT_NE(attachmentAt(scene, 0), inserted);

    // With the option off and no change, OK leaves the very same attachment.
    platform::UserDefaults::standardUserDefaults()->setBool(false,
                                                            VRNImageAttachmentDialogSizeDownKey);
    const auto kept = attachmentAt(scene, 0);
    onDialog([](VRNImageAttachmentDialog &dialog) { clickButton(*dialog.okButton()); }, &seen);
    // prepare() has to succeed before runModal(): it ties the dialog to the image at a character
    // index and returns false when there is none.
    auto dialog = platform::create<VRNImageAttachmentDialog>();
    ASSERT_TRUE(dialog->prepare(0, view->textView()));
    EXPECT_EQ(dialog->runModal(), 1);
    EXPECT_EQ(attachmentAt(scene, 0), kept);
    // No image at the index: no dialog.
    EXPECT_FALSE(platform::create<VRNImageAttachmentDialog>()->prepare(1, view->textView()));
}

// Each case gives a link as a URL, a string or some other value, with the action expected and the
// address it resolves to.
TEST(TextSharingServices, LinksOpenOnlyWebAndMailAddressesAndRevealFiles)
{
    using Action = KPLTextContainerViewSharing::LinkAction;
    // Relative links resolve against the folder of this file: the last part, book.sorvina, is
    // dropped, so pictures/cover.png becomes /tmp/docs/pictures/cover.png.
    const QUrl base = QUrl::fromLocalFile(QStringLiteral("/tmp/docs/book.sorvina"));
    struct Case
    {
        QVariant link;
        Action action;
        // A refused address is still reported here; only a value that is no link at all leaves it
        // empty.
        QString resolved;
    };
    const QList<Case> cases = {
        {QUrl(QStringLiteral("https://example.org/a")), Action::Open,
         QStringLiteral("https://example.org/a")},
        {QStringLiteral("http://example.org/"), Action::Open,
         QStringLiteral("http://example.org/")},
        {QStringLiteral("mailto:someone@example.org"), Action::Open,
         QStringLiteral("mailto:someone@example.org")},
        {QStringLiteral("pictures/cover.png"), Action::Reveal,
         QStringLiteral("file:///tmp/docs/pictures/cover.png")},
        {QUrl::fromLocalFile(QStringLiteral("/usr/bin/xterm")), Action::Reveal,
         QStringLiteral("file:///usr/bin/xterm")},
        {QStringLiteral("javascript:alert(1)"), Action::Refuse,
         QStringLiteral("javascript:alert(1)")},
        {QUrl(QStringLiteral("ftp://example.org/x")), Action::Refuse,
         QStringLiteral("ftp://example.org/x")},
        {QVariant(42), Action::Refuse, QString()},
        {QVariant(), Action::Refuse, QString()},
    };
    for (const Case &c : cases) {
        // Fresh for each case, so an address left over from the case before cannot pass for a
        // result.
        QUrl resolved;
        EXPECT_EQ(KPLTextContainerViewSharing::actionForLink(c.link, base, &resolved), c.action)
            << c.link.toString().toStdString();
        EXPECT_EQ(resolved.toString(), c.resolved) << c.link.toString().toStdString();
    }
}

TEST(TextSharingServices, TypingAttributeChangesRebuildTheProxiesOncePerPass)
{
    TextScene scene(1);
    scene.setText(QStringLiteral("some text"));
    const auto view = scene.viewOfFrame(0);
    const auto sharing = scene.sharing();
    ASSERT_TRUE(sharing);
    view->setSelectedRange(Range(4, 0));
    ASSERT_TRUE(sharing->isEditing());
    // Lets the rebuild caused by the new selection finish first, or it would be counted with those
    // of the typing attributes.
    scene.settle(20);
    int rebuilds = 0;
    const auto observer = platform::NotificationCenter::defaultCenter()->addObserver(
        KPLTextContainerViewDidChangeAttributeRunProxiesNotification, sharing,
        [&](const platform::NotificationPtr &) { ++rebuilds; });
    // Three changes of what is typed next in one pass: one rebuild.
    auto typing = view->textView()->typingAttributes();
    for (double size : {13.0, 14.0, 15.0}) {
        const auto font =
            platform::Font::withPostScriptName(QStringLiteral("NimbusSans-Regular"), size);
        ASSERT_TRUE(font);
        typing.insert(platform::FontAttributeName, QVariant::fromValue(*font));
        view->textView()->setTypingAttributes(typing);
    }
    // Setting the attributes does not rebuild within the call; the rebuild waits for the next
    // pass.
    EXPECT_EQ(rebuilds, 0);
    scene.settle(20);
    // One rebuild may post twice, for the emptied list and for the new one. A rebuild for each of
    // the three changes would post at least three times.
    EXPECT_GE(rebuilds, 1);
    EXPECT_LE(rebuilds, 2) << "emptied and rebuilt once";
    ASSERT_EQ(sharing->attributeRunProxies().size(), 1);
    // The observer's block counts in a local variable, so it must be gone before the test returns.
    platform::NotificationCenter::defaultCenter()->removeObserver(observer);
}

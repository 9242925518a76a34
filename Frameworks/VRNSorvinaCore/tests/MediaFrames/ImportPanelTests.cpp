// The import open panel: its accessory of import options, what it remembers
// in the user defaults and what it hands back. The panel runs modally in a
// real window; the answers come from a timer inside its event loop.

#include "TestSupport.h"

#include "AppKit/Encodings/VRNEncodingManager.h"
#include "AppKit/Encodings/VRNEncodingPopUpButtonCell.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "MediaSystem/VRNKPLImport/VRNKPLImport.h"
#include "VRNSorvinaCore.h"

#include "Foundation/UserDefaults.h"
#include "Interface/Button.h"
#include "Interface/Menu.h"
#include "Interface/PopUpButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// What the panel showed when the timer found it.
struct PanelSeen
{
    // Stays false when the timer finds no open panel, which tells "never looked" from "looked and
    // everything was disabled". The tests check it before the other fields.
    bool found = false;
    bool adjustEnabled = false;
    bool encodingEnabled = false;
    bool richTextEnabled = false;
    // Stays -1 when the pop-up has no selected item; otherwise it holds the tag that the tests
    // compare with an adjust rule.
    long adjustTag = -1;
    bool accessoryInPanel = false;
};

// Once the panel is up: records its state, lets `work` act on the accessory
// as a user would, then chooses the path (or cancels with an empty one).
void answerImportPanel(const QString &path, PanelSeen *seen,
                       std::function<void(VRNKPLImport &)> work = {})
{
    // The timer has to be armed before the panel is opened, since the call that shows the panel
    // blocks until it closes and only the panel's own event loop can fire the timer. The path and
    // work are copied into the lambda, but seen is a plain pointer, so the caller's PanelSeen must
    // outlive the timer.
    QTimer::singleShot(300, [path, seen, work] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        const auto import = VRNKPLImport::sharedImportObject();
        if (!dialog || !import)
            return;
        seen->found = true;
        seen->adjustEnabled = import->importAdjustPopup()->isEnabled();
        seen->encodingEnabled = import->encodingPopupButton()->isEnabled();
        seen->richTextEnabled = import->noRichTextCheckBox()->isEnabled();
        const auto selected = import->importAdjustPopup()->selectedItem();
        seen->adjustTag = selected ? selected->tag() : -1;
        seen->accessoryInPanel =
            dialog->isAncestorOf(import->accessoryViewController()->view()->widget());
        // Runs after the state was recorded, so seen describes the panel as it opened, not as the
        // user left it.
        if (work)
            work(*import);
        // Comes last, because answering the dialog ends the modal loop and lets the blocked call
        // in the test return.
        testsupport::answerFileDialog(dialog, path);
    });
}

class ImportPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        pngPath = folder.filePath(QStringLiteral("picture.png"));
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(pngPath));
        defaults = platform::UserDefaults::standardUserDefaults();
        // Known starting values: the rule "fits in frame", rich text ignored, and neither a folder
        // nor an encoding stored. By these the tests can tell whether a result came from the
        // defaults, the caller or the user.
        defaults->setInteger(KPLAdjustContentFitsInFrame, VRNSVImportDefaultAdjustRule);
        defaults->setBool(true, VRNSVImportDefaultIgnoreRichText);
        defaults->removeObjectForKey(VRNSVImportDefaultLastUsedDirectory);
        defaults->removeObjectForKey(VRNSVImportDefaultPlainTextEncodingForRead);
    }

    QTemporaryDir folder;
    QString pngPath;
    platform::UserDefaultsPtr defaults;
};

} // namespace

TEST_F(ImportPanel, AnAdjustRuleOfZeroLeavesThePopUpDisabledButHandsBackTheStoredRule)
{
    PanelSeen seen;
    answerImportPanel(pngPath, &seen);
    // Zero goes in and KPLAdjustContentFitsInFrame, the value SetUp stored, comes out, although
    // the user could not touch the pop-up.
    unsigned rule = 0;
    const QList<QUrl> urls = VRNKPLImport::selectFilesToImportWithTypes(
        VRNKPLImport::UTIsForImportType(VRNKPLImportTypeImage), false, QStringLiteral("Import"),
        &rule, nullptr, nullptr);
    ASSERT_TRUE(seen.found);
    EXPECT_TRUE(seen.accessoryInPanel);
    EXPECT_FALSE(seen.adjustEnabled);
    EXPECT_EQ(seen.adjustTag, long(KPLAdjustContentFitsInFrame));
    // Without the encoding and flag pointers the text options are off.
    EXPECT_FALSE(seen.encodingEnabled);
    EXPECT_FALSE(seen.richTextEnabled);
    // Must stop the test on an empty list, because first() below needs an element.
    ASSERT_EQ(urls.size(), 1);
    EXPECT_EQ(urls.first().toLocalFile(), pngPath);
    EXPECT_EQ(rule, unsigned(KPLAdjustContentFitsInFrame));
    // The folder of the chosen file is where the next import starts.
    EXPECT_EQ(QUrl(defaults->stringForKey(VRNSVImportDefaultLastUsedDirectory)).toLocalFile(),
              folder.path());
}

TEST_F(ImportPanel, TheUsersChoicesComeBackAndTheAdjustRuleIsRemembered)
{
    PanelSeen seen;
    answerImportPanel(pngPath, &seen, [](VRNKPLImport &import) {
        // The user picks "fit frame to content" with the keyboard and
        // clicks the rich-text box off.
        auto *combo = qobject_cast<QComboBox *>(import.importAdjustPopup()->controlWidget());
        // A failed ASSERT leaves only this lambda. The dialog is still answered afterwards, so the
        // modal panel does not stay open.
        ASSERT_NE(combo, nullptr);
        combo->setFocus();
        // Key presses take the way of real input, one entry at a time; setting the index in code
        // would not emit the combo box's activated signal. Which of the two loops does the walking
        // depends on the side of the target where the current entry lies.
        const int target = import.importAdjustPopup()->indexOfItemWithTag(KPLAdjustFrameToContent);
        while (combo->currentIndex() > target)
            QTest::keyClick(combo, Qt::Key_Up);
        while (combo->currentIndex() < target)
            QTest::keyClick(combo, Qt::Key_Down);
        auto *box = qobject_cast<QAbstractButton *>(import.noRichTextCheckBox()->controlWidget());
        ASSERT_NE(box, nullptr);
        // Clicks 6 pixels in from the left edge at half height, where a check box draws its
        // indicator in a left-to-right layout. The middle of a wide control may lie beside its
        // label.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    });
    // A non-zero rule and all three pointers enable the whole accessory. The rule passed in, the
    // stored one and the picked one are three different values, so the result can only be the
    // user's choice.
    unsigned rule = KPLAdjustContentCoversFrame;
    std::uint32_t encoding = 0;
    // Starts true, like the stored default, so false afterwards shows that the click was taken.
    bool ignoreRichText = true;
    const QList<QUrl> urls = VRNKPLImport::selectFilesToImportWithTypes(
        VRNKPLImport::UTIsForImportType(7), true, QStringLiteral("Import"), &rule, &encoding,
        &ignoreRichText);
    ASSERT_TRUE(seen.found);
    EXPECT_TRUE(seen.adjustEnabled);
    EXPECT_TRUE(seen.encodingEnabled);
    EXPECT_TRUE(seen.richTextEnabled);
    ASSERT_EQ(urls.size(), 1);
    EXPECT_EQ(rule, unsigned(KPLAdjustFrameToContent));
    EXPECT_EQ(defaults->integerForKey(VRNSVImportDefaultAdjustRule),
              qint64(KPLAdjustFrameToContent));
    EXPECT_FALSE(ignoreRichText);
    // No encoding was stored: the "automatic" entry.
    EXPECT_EQ(encoding, VRNEncodingManager::NoEncoding);
}

TEST_F(ImportPanel, CancellingHandsBackNothingAndChangesNothing)
{
    PanelSeen seen;
    answerImportPanel(QString(), &seen);
    // These three values differ from what the defaults would give (fits in frame, rich text
    // ignored, no encoding stored), so a write on cancelling would show.
    unsigned rule = KPLAdjustContentCoversFrame;
    bool ignoreRichText = false;
    std::uint32_t encoding = 12;
    EXPECT_TRUE(VRNKPLImport::selectFilesToImportWithTypes({}, false, QStringLiteral("Import"),
                                                           &rule, &encoding, &ignoreRichText)
                    .isEmpty());
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(rule, unsigned(KPLAdjustContentCoversFrame));
    EXPECT_FALSE(ignoreRichText);
    EXPECT_EQ(encoding, 12u);
    EXPECT_EQ(defaults->integerForKey(VRNSVImportDefaultAdjustRule),
              qint64(KPLAdjustContentFitsInFrame));
    // SetUp removed this key, so a null value means that the cancelled panel stored no folder.
    EXPECT_TRUE(defaults->objectForKey(VRNSVImportDefaultLastUsedDirectory).isNull());
}

TEST(ImportPanelTypes, TheMaskPicksTheHandlersTypesInOrder)
{
    const QStringList images = VRNKPLImport::UTIsForImportType(VRNKPLImportTypeImage);
    const QStringList text = VRNKPLImport::UTIsForImportType(VRNKPLImportTypeText);
    const QStringList pdf = VRNKPLImport::UTIsForImportType(VRNKPLImportTypePDF);
    EXPECT_TRUE(images.contains(QStringLiteral("public.png")));
    EXPECT_FALSE(images.contains(QStringLiteral("com.adobe.pdf")));
    EXPECT_TRUE(text.contains(QStringLiteral("public.plain-text")));
    EXPECT_TRUE(pdf.contains(QStringLiteral("com.adobe.pdf")));
    const QStringList all = VRNKPLImport::UTIsForImportType(7);
    ASSERT_FALSE(all.isEmpty());
    // Order is checked by position: the list for mask 7 begins with the first image type, and the
    // first text type stands before the first PDF type.
    EXPECT_EQ(all.first(), images.first());
    EXPECT_LT(all.indexOf(text.first()), all.indexOf(pdf.first()));
    // A mask without bits gives an empty list, not a fallback to every type.
    EXPECT_TRUE(VRNKPLImport::UTIsForImportType(0).isEmpty());
}

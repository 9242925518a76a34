/*
 * Drives the print accessory, its info-line editor and the print and export panels with Qt input
 * events, then checks the stored print info and the files that come out. The panel tests share one
 * shape: the call that opens a panel blocks in a modal loop, so a 300 ms single-shot timer is
 * started first, and its callback finds the active modal widget, works it and closes it. The
 * assertions after the call then read what the callback left in captured locals. The export
 * accessory is one shared object, so settings made in one test carry into the next unless set
 * again.
 */
#include "Dialogs/VRNKPLPrintAccessoryController/VRNKPLPrintAccessoryController.h"
#include "Dialogs/VRNKPLPrintAccessoryController/VRNPrintInfoEditorViewController.h"
#include "DocumentDomains/VRNDefaultDocumentDomain/VRNDefaultDocumentDomain.h"
#include "DocumentSystem/VRNSorvinaAppDocument/VRNSorvinaAppDocument.h"
#include "Views/Export/VRNSorvinaDocumentViewExport.h"
#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.Printing.h"
#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"

#include "AppKit/Export/VRNExportAccessoryViewController.h"
#include "DocumentSystem/VRNSorvinaDocumentController/VRNSorvinaDocumentController.h"
#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLDoc/PrintInfoDocExtensions.h"
#include "DocumentModel/KPLDocView/VRNPrintMarksInfo.h"
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNPrintInfoAttributes/VRNPrintInfoAttributes.h"
#include "VRNSorvinaCore.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/UserDefaults.h"
#include "Interface/SavePanel.h"
#include "Interface/View.h"

#include "AppKitTestDocuments.h"
#include "PDFPageBoxes.h"
#include "TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

std::shared_ptr<VRNDocument> accessoryDocument()
{
    return appkittests::untitledDocument(1);
}

// Gets the accessory through the document domain instead of constructing it, so the domain's
// choice of controller is tested too. gtest's ASSERT macros need a function returning void, so a
// wrong count is only recorded here; a null list or a controller of another class comes back as
// nullptr.
std::shared_ptr<VRNKPLPrintAccessoryController>
domainAccessory(const std::shared_ptr<VRNDocument> &document)
{
    const auto controllers =
        VRNDefaultDocumentDomain::sharedDomain()->printPanelAccessoryControllersForDocument(
            *document);
    EXPECT_TRUE(controllers && controllers->size() == 1);
    return controllers
               ? std::dynamic_pointer_cast<VRNKPLPrintAccessoryController>(controllers->first())
               : nullptr;
}

// Answers 99 for a part that is no token, so a wrong part fails the caller's comparison with a
// readable number instead of dereferencing null.
quint64 tokenTypeOf(const QVariant &part)
{
    const auto token = platform::objectFromVariant<VRNPrintInfoLineToken>(part);
    return token ? token->tokenType() : 99;
}

} // namespace

// Takes the controller through two states: before it has a print info, where its setters have
// nothing to write to, and after, where they change the print info handed over.
TEST(PrintAccessory, MarksTurnCentringOffAndAZeroLineWidthShowsTheFirstOffered)
{
    const auto document = accessoryDocument();
    ASSERT_NE(document, nullptr);
    const auto accessory = domainAccessory(document);
    ASSERT_NE(accessory, nullptr);
    EXPECT_TRUE(accessory->allowsPrintMarksEditing());

    // Without a print info: off and 0, and changes go nowhere.
    accessory->setPrintMarksVisible(true);
    accessory->setPrintBleedTopOffset(9);
    EXPECT_FALSE(accessory->printMarksVisible());
    EXPECT_EQ(accessory->printBleedTopOffset(), 0);
    EXPECT_EQ(accessory->printMarksLineWidth(), 0);

    auto printInfo = std::make_shared<platform::PrintInfo>();
    // The 0 is stored before the controller receives the print info. It must then answer 0.125,
    // the first width offered, whereas the 0 read above meant that there was no print info at all.
    KPLDocExtensions::setPrintMarksLineWidth(*printInfo, 0);
    accessory->setPrintInfo(printInfo);
    accessory->view();
    EXPECT_EQ(accessory->printMarksLineWidth(), 0.125);
    EXPECT_EQ(accessory->lineWidthPopUp()->currentText(), "0.125pt");

    // Both centrings are switched on first, so that the next two calls have something to clear:
    // turning marks off must leave them, turning marks on must clear both.
    accessory->setPrintHorizontallyCentered(true);
    accessory->setPrintVerticallyCentered(true);
    accessory->setPrintMarksVisible(false); // leaves centring alone
    EXPECT_TRUE(printInfo->isHorizontallyCentered() && printInfo->isVerticallyCentered());
    accessory->setPrintMarksVisible(true);
    EXPECT_TRUE(KPLDocExtensions::printMarksVisible(*printInfo));
    EXPECT_FALSE(printInfo->isHorizontallyCentered() || printInfo->isVerticallyCentered());
    // The check box is read as well as the print info, since the setter has to bring the view
    // along.
    EXPECT_FALSE(accessory->horizontallyCenteredCheckBox()->isChecked());

    // Turning marks on clears centring once but does not lock it: it can be set again while the
    // marks are on. One Off and one On in the summary also show that each item reads its own flag.
    accessory->setPrintVerticallyCentered(true);
    const auto summary = accessory->localizedSummaryItems();
    ASSERT_EQ(summary.size(), 2);
    EXPECT_EQ(summary[0].name, "Center Horizontally");
    EXPECT_EQ(summary[0].description, "Off");
    EXPECT_EQ(summary[1].name, "Center Vertically");
    EXPECT_EQ(summary[1].description, "On");
    // Pins the number of observed key paths. A setting added to or taken from the preview's
    // dependencies changes this count.
    EXPECT_EQ(VRNKPLPrintAccessoryController::keyPathsForValuesAffectingPreview().size(), 16);
}

TEST(PrintAccessory, TokensTravelWithTheirTypesAndPlainTextAsStrings)
{
    QMimeData data;
    // A string stands between two different tokens, so the round trip has to keep the order and
    // the kind of each part, not just the number of parts.
    const QVariantList parts{
        platform::toVariant(std::static_pointer_cast<platform::Object>(
            VRNPrintInfoLineToken::tokenWithType(VRNPrintInfoLinePageNumber))),
        QStringLiteral(" / "),
        platform::toVariant(std::static_pointer_cast<platform::Object>(
            VRNPrintInfoLineToken::tokenWithType(VRNPrintInfoLineNumberOfPages)))};
    ASSERT_TRUE(VRNPrintInfoEditorViewController::writeObjects(parts, data));
    const QVariantList read = VRNPrintInfoEditorViewController::readObjects(data);
    ASSERT_EQ(read.size(), 3);
    EXPECT_EQ(tokenTypeOf(read[0]), VRNPrintInfoLinePageNumber);
    EXPECT_EQ(read[1].toString(), " / ");
    EXPECT_TRUE(VRNPrintInfoEditorViewController::isPlainText(read[1]));
    EXPECT_FALSE(VRNPrintInfoEditorViewController::isPlainText(read[2]));
    EXPECT_EQ(tokenTypeOf(read[2]), VRNPrintInfoLineNumberOfPages);

    // With no archived parts on offer, plain text is read as a list of one string; with neither,
    // the list is empty.
    QMimeData text;
    text.setText("Proof");
    EXPECT_EQ(VRNPrintInfoEditorViewController::readObjects(text), QVariantList{"Proof"});
    EXPECT_TRUE(VRNPrintInfoEditorViewController::readObjects(QMimeData()).isEmpty());
}

// Parts dragged or pasted into the info line are outside input: only an
// archived array of tokens and strings is taken. Another class in the
// array or as its root, a number, a cut or foreign archive is refused
// (nothing is read, the drop is ignored), and the line stays as it was.
TEST(PrintAccessory, ForeignOrDamagedLinePartsAreRefused)
{
    const auto token = platform::toVariant(std::static_pointer_cast<platform::Object>(
        VRNPrintInfoLineToken::tokenWithType(VRNPrintInfoLinePageNumber)));
    // Encodes an array by hand under the archive's root key, so the payload is a well-formed
    // archive and only its contents can be the reason for refusal. The encoding has to be finished
    // before the data is taken.
    const auto archived = [](const QVariantList &array) {
        VRNKeyedArchiver archiver;
        archiver.encodeArray(array, platform::KeyedArchiveRootObjectKey);
        archiver.finishEncoding();
        return archiver.encodedData();
    };
    QMimeData good;
    ASSERT_TRUE(
        VRNPrintInfoEditorViewController::writeObjects({token, QStringLiteral(" p")}, good));
    // Taken from the editor's own writer, so that the half cut from it below is damaged only by
    // its missing end.
    const QByteArray goodData = good.data(KPLDefaultPrintInfoLineDescriptorArrayPBType);
    const auto format = platform::toVariant(std::static_pointer_cast<platform::Object>(
        KPLPageFormat::pageFormatWithSize(platform::Size(595, 842))));
    // The first two arrays begin with a valid token and go wrong at the second element, so a
    // reader that checks only the first one, or keeps what it could read so far, fails here.
    const QByteArray refused[] = {
        archived({token, format}),
        archived({token, QVariant(qint64(7))}),
        platform::KeyedArchiver::archivedData(
            VRNPrintInfoLineToken::tokenWithType(VRNPrintInfoLinePageNumber)),
        goodData.left(goodData.size() / 2),
        QByteArray("not an archive"),
    };

    auto printInfo = std::make_shared<platform::PrintInfo>();
    // A single known string makes an unwanted change visible both ways: the widget must still show
    // one row and the print info must still hold exactly this array.
    KPLDocExtensions::setPrintInfoLineTokenArray(*printInfo, {QStringLiteral("kept")});
    const auto editor = platform::create<VRNPrintInfoEditorViewController>();
    editor->editPrintInfo(printInfo, nullptr);
    ASSERT_TRUE(testsupport::spinUntil([&] { return editor->isPopoverShown(); }));
    QListWidget *line = editor->lineField();
    // A drop reaches the widget that took the drag when it entered.
    const auto drop = [&](QMimeData &data) {
        QDragEnterEvent enter(QPoint(4, 4), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(line->viewport(), &enter);
        QDropEvent event(QPointF(4, 4), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(line->viewport(), &event);
        // True only if both events were accepted, so a refusal at either stage counts as a refused
        // drop.
        return enter.isAccepted() && event.isAccepted();
    };
    for (const QByteArray &payload : refused) {
        // Some payloads are binary, so a failure is labelled with the first 40 bytes in hex.
        SCOPED_TRACE(payload.left(40).toHex().toStdString());
        QMimeData data;
        data.setData(KPLDefaultPrintInfoLineDescriptorArrayPBType, payload);
        // Text on its own would be read as one string. Putting it beside a bad archive shows that
        // a refused payload does not fall back to the text.
        data.setText(QStringLiteral("text beside the parts"));
        EXPECT_TRUE(VRNPrintInfoEditorViewController::readObjects(data).isEmpty());
        EXPECT_FALSE(drop(data));
        EXPECT_EQ(line->count(), 1);
        EXPECT_EQ(KPLDocExtensions::printInfoLineTokenArray(*printInfo),
                  QVariantList{QStringLiteral("kept")});
    }
    // The same road takes a sound payload.
    EXPECT_TRUE(drop(good));
    // The string already in the line plus the token and the string dropped make 1 + 2 = 3, so a
    // drop adds to the line and does not replace it.
    EXPECT_EQ(KPLDocExtensions::printInfoLineTokenArray(*printInfo).size(), 3);
    editor->done();
}

// Works the accessory's widgets in a shown window in the order a user would: marks, a bleed, then
// the info line in its popover. Each step is checked in the print info, which the controller
// shares with the test.
TEST(PrintAccessory, WorkedInAWindowWithTheInfoLinePopover)
{
    const auto document = accessoryDocument();
    const auto accessory = domainAccessory(document);
    auto printInfo = std::make_shared<platform::PrintInfo>();
    // Starts from an empty line, so the two parts found later can only be the ones entered here.
    KPLDocExtensions::setPrintInfoLineTokenArray(*printInfo, {});
    accessory->setPrintInfo(printInfo);
    int changes = 0;
    // Counts notifications in a captured local. Only more than zero is expected further down,
    // because how many a single edit sends is not part of the test.
    accessory->setChangeHandler([&] { ++changes; });
    QWidget *panel = accessory->view()->widget();
    panel->setWindowTitle("Print");
    panel->resize(460, 420);
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));

    QCheckBox *marks = accessory->marksVisibleCheckBox();
    // Clicks 8 pixels from the left edge, on the indicator. The middle of a check box stretched by
    // its layout can lie beyond its label, where a click does not toggle it.
    QTest::mouseClick(marks, Qt::LeftButton, {}, QPoint(8, marks->height() / 2));
    EXPECT_TRUE(KPLDocExtensions::printMarksVisible(*printInfo));
    EXPECT_FALSE(printInfo->isHorizontallyCentered());
    QDoubleSpinBox *top = accessory->bleedField(0);
    // Selecting the old value first lets the typed digits replace it; Return then commits the
    // number to the print info.
    top->selectAll();
    QTest::keyClicks(top, "8.5");
    QTest::keyClick(top, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(KPLDocExtensions::printBleedTopOffset(*printInfo), 8.5);
    EXPECT_GT(changes, 0);

    QTest::mouseClick(accessory->editPrintInfoLineButton(), Qt::LeftButton);
    const auto editor = accessory->printInfoEditorViewController();
    // The popover is waited for with the event loop running, because its fields are used next.
    ASSERT_TRUE(testsupport::spinUntil([&] { return editor->isPopoverShown(); }));
    QListWidget *palette = editor->paletteField();
    ASSERT_EQ(palette->count(), 7);
    // The page-number token into the line, then typed text.
    testsupport::spinEventLoop(50); // the token rows are laid out
    // Palette rows are indexed by token type, so the enum value doubles as the row number; the
    // check on currentRow() after the click confirms that the right row was hit.
    const QRect tokenRect = palette->visualItemRect(palette->item(VRNPrintInfoLinePageNumber));
    QTest::mouseClick(palette->viewport(), Qt::LeftButton, {}, tokenRect.center());
    EXPECT_EQ(palette->currentRow(), int(VRNPrintInfoLinePageNumber));
    // The click only selects the token; Return in the palette puts it into the line. Text typed in
    // the field is added by Return in the same way, as a string part with its leading space kept.
    QTest::keyClick(palette, Qt::Key_Return);
    QTest::keyClicks(editor->textField(), " proof");
    QTest::keyClick(editor->textField(), Qt::Key_Return);
    const QVariantList line = KPLDocExtensions::printInfoLineTokenArray(*printInfo);
    // On a wrong size the message names the type of the first part, if there is one, which tells a
    // token from a string.
    ASSERT_EQ(line.size(), 2) << (line.isEmpty() ? "" : line[0].typeName());
    EXPECT_EQ(tokenTypeOf(line[0]), VRNPrintInfoLinePageNumber);
    EXPECT_EQ(line[1].toString(), " proof");
    testsupport::spinEventLoop(100);
    QScreen *screen = panel->screen();
    // Grabs the screen rather than the panel, since a widget's own grab() paints only that widget
    // and its children and could leave the popover out.
    screen->grabWindow(0).save(testsupport::screenshotPath("PrintAccessoryInfoLineEditor.png"));

    // A click outside closes the popover and keeps the edits.
    QTest::mouseClick(panel->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(testsupport::spinUntil([&] { return !editor->isPopoverShown(); }));
    EXPECT_EQ(KPLDocExtensions::printInfoLineTokenArray(*printInfo).size(), 2);
    // The label in the accessory has to follow the edits made in the popover, so it is read after
    // the popover has closed.
    EXPECT_TRUE(accessory->infoLineLabel()->text().endsWith(" proof"));
    panel->grab().save(testsupport::screenshotPath("PrintAccessory.png"));
    panel->hide();
}

// Runs the same document through the panel twice, since a cancelled run must leave nothing behind
// for the printed one.
TEST(PrintAccessory, ThePrintPanelCarriesTheAccessoryAndACancelKeepsThePrintInfo)
{
    const auto document = std::dynamic_pointer_cast<VRNSorvinaAppDocument>(
        appkittests::untitledDocument(2, 500, 300));
    ASSERT_NE(document, nullptr);
    // A copy by value, taken before any panel opens, to compare with the document's print info
    // afterwards.
    const platform::PrintInfo before = document->printInfo();
    const QString path = QDir(testsupport::temporaryFolder()).filePath("panel.pdf");
    bool sawAccessory = false;
    // Cancelled first, then printed to a PDF file with marks turned on.
    for (const bool print : {false, true}) {
        // Queued before printDocument() blocks, so it fires inside the dialog's own event loop.
        // The loop variable is captured by copy and the locals by reference.
        QTimer::singleShot(300, [&, print] {
            auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            const auto tabs = dialog->findChildren<QCheckBox *>();
            for (QCheckBox *box : tabs)
                if (box->text() == "Print marks") {
                    // Noted in either run. Without it, a panel lacking the accessory would still
                    // pass the cancelled run.
                    sawAccessory = true;
                    if (print)
                        box->click();
                }
            // The cancelled run also turns the dialog to the tab that holds check boxes, for the
            // screenshot, before rejecting it.
            if (!print) {
                // The options open on the accessory's tab.
                for (QPushButton *button : dialog->findChildren<QPushButton *>())
                    if (button->text().contains("Options"))
                        button->click();
                for (QTabWidget *tabs : dialog->findChildren<QTabWidget *>())
                    for (int i = 0; i < tabs->count(); ++i)
                        if (tabs->widget(i)->findChild<QCheckBox *>())
                            tabs->setCurrentIndex(i);
                testsupport::spinEventLoop(100);
                dialog->grab().save(testsupport::screenshotPath("PrintPanel.png"));
                dialog->reject();
                return;
            }
            // Format and path are set straight on the dialog's printer, and done() closes the
            // dialog without its accept(), so its own file name field plays no part.
            dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
            dialog->printer()->setOutputFileName(path);
            dialog->done(QDialog::Accepted);
        });
        // The result tells the two runs apart: false when the panel was cancelled, true when the
        // job was printed.
        EXPECT_EQ(document->printDocument(nullptr), print);
        if (!print) {
            EXPECT_EQ(document->printInfo(), before);
        }
    }
    EXPECT_TRUE(sawAccessory);
    QString report;
    EXPECT_TRUE(testsupport::qpdfCheck(path, &report)) << report.toStdString();
    // The document keeps the panel's settings on its own paper.
    EXPECT_TRUE(KPLDocExtensions::printMarksVisible(document->printInfo()));
    EXPECT_EQ(document->printInfo().paperSize(), before.paperSize());
}

// The print panel's info line shows the first sheet of the job as it will
// print: page 1 of the document's 6, not of 1.
TEST(PrintAccessory, ThePanelsInfoLineCountsTheSheetsOfThePrint)
{
    const auto document = std::dynamic_pointer_cast<VRNSorvinaAppDocument>(
        appkittests::untitledDocument(6, 300, 200));
    ASSERT_NE(document, nullptr);
    platform::PrintInfo printInfo = document->printInfo();
    // Page number, text and page count are separate parts, so the line for the first sheet of six
    // must be put together as "1 of 6".
    KPLDocExtensions::setPrintInfoLineTokenArray(
        printInfo, {platform::toVariant(std::static_pointer_cast<platform::Object>(
                        VRNPrintInfoLineToken::tokenWithType(VRNPrintInfoLinePageNumber))),
                    QStringLiteral(" of "),
                    platform::toVariant(std::static_pointer_cast<platform::Object>(
                        VRNPrintInfoLineToken::tokenWithType(VRNPrintInfoLineNumberOfPages)))});
    document->setPrintInfo(printInfo);
    QStringList lines;
    QObject timerScope; // the timer ends with this scope, never after its locals
    QTimer::singleShot(300, &timerScope, [&] {
        auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // Gathers the text of every label containing " of ". Comparing the whole list afterwards
        // proves that there is exactly one such label, not merely that the right one is among
        // them.
        for (QLabel *label : dialog->findChildren<QLabel *>())
            if (label->text().contains(" of "))
                lines << label->text();
        dialog->reject();
    });
    EXPECT_FALSE(document->printDocument(nullptr));
    EXPECT_EQ(lines, QStringList({QStringLiteral("1 of 6")}));
}

// The document was last printed with 8.5 points of bleed and no marks; the
// panel's tab turns marks on and every bleed to 0, and that very print
// carries them: no bleed beyond the trim, the paper grown by the marks.
TEST(PrintAccessory, ThePanelsMarksAndBleedsGoIntoThatVeryPrint)
{
    const auto document = std::dynamic_pointer_cast<VRNSorvinaAppDocument>(
        appkittests::untitledDocument(1, 400, 300));
    ASSERT_NE(document, nullptr);
    // The copy is changed and handed back with setPrintInfo(), so the panel opens with these as
    // the document's settings.
    platform::PrintInfo before = document->printInfo();
    KPLDocExtensions::setPrintMarksVisible(before, false);
    KPLDocExtensions::setPrintMarksMask(before, VRNPrintCutMarks | VRNPrintCropMarks);
    KPLDocExtensions::setPrintMarksLength(before, 10);
    KPLDocExtensions::setPrintMarksOffset(before, 4);
    // The four bleed setters share one signature, so they can be called through a list of function
    // pointers.
    for (auto set :
         {&KPLDocExtensions::setPrintBleedTopOffset, &KPLDocExtensions::setPrintBleedBottomOffset,
          &KPLDocExtensions::setPrintBleedLeftOffset, &KPLDocExtensions::setPrintBleedRightOffset})
        set(before, 8.5);
    document->setPrintInfo(before);
    const QString path = QDir(testsupport::temporaryFolder()).filePath("settings.pdf");
    bool sawFields = false;
    QObject timerScope; // the timer ends with this scope, never after its locals
    QTimer::singleShot(300, &timerScope, [&] {
        auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        for (QCheckBox *box : dialog->findChildren<QCheckBox *>())
            if (box->text() == "Print marks")
                box->click();
        int fields = 0;
        // The bleed fields are found as a user finds them, by their labels: each "Bleed" label's
        // row in its form layout leads to the spin box in the field column. Labels that start
        // otherwise or lie outside a form are passed over.
        for (QLabel *label : dialog->findChildren<QLabel *>()) {
            auto *form = label->parentWidget()
                             ? qobject_cast<QFormLayout *>(label->parentWidget()->layout())
                             : nullptr;
            if (!label->text().startsWith("Bleed") || !form)
                continue;
            int row = -1;
            QFormLayout::ItemRole role;
            form->getWidgetPosition(label, &row, &role);
            auto *field =
                qobject_cast<QDoubleSpinBox *>(form->itemAt(row, QFormLayout::FieldRole)->widget());
            ASSERT_NE(field, nullptr);
            // The accessory may stand on a page of the dialog that is not
            // shown: turn to it, as the user does, so the field takes the
            // keyboard and leaving it commits the value.
            for (QWidget *child = field; child->parentWidget(); child = child->parentWidget())
                if (auto *pages = qobject_cast<QStackedWidget *>(child->parentWidget()))
                    pages->setCurrentWidget(child);
            // The field takes the keyboard once its dialog is the active
            // window, which a busy machine can be slow to make it.
            EXPECT_TRUE(QTest::qWaitForWindowActive(field->window(), 30000));
            field->setFocus();
            EXPECT_TRUE(testsupport::spinUntil([&] { return field->hasFocus(); }, 30000));
            // The old 8.5 is selected so that "0" replaces it; without that the digit would be
            // added to the text. Tab then moves the focus on, which commits the value.
            field->selectAll();
            QTest::keyClicks(field, "0");
            QTest::keyClick(field, Qt::Key_Tab);
            ++fields;
        }
        // All four fields must have been found and edited. Fewer would leave an old bleed in place
        // and make the box checks below hard to read.
        sawFields = fields == 4;
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog->printer()->setOutputFileName(path);
        dialog->done(QDialog::Accepted);
    });
    ASSERT_TRUE(document->printDocument(nullptr));
    EXPECT_TRUE(sawFields);
    const auto pages = testsupport::pdfPageBoxes(path);
    ASSERT_EQ(pages.size(), 1);
    auto boxes = pages.first();
    // Each box holds its corners in the order x0, y0, x1, y1, so the trim's width is element 2
    // less element 0, here 400, and its height is element 3 less element 1, here 300.
    const QList<double> trim = boxes["TrimBox"], bleed = boxes["BleedBox"],
                        media = boxes["MediaBox"];
    // The trim is indexed directly and needs this check. The other boxes are read with value(),
    // which gives 0 for a missing number.
    ASSERT_EQ(trim.size(), 4);
    EXPECT_NEAR(trim[2] - trim[0], 400, 0.01);
    EXPECT_NEAR(trim[3] - trim[1], 300, 0.01);
    // With no bleed, the bleed box falls on the trim box. Had the stored 8.5 gone into this print,
    // each side would lie 8.5 points away.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(bleed.value(i), trim[i], 0.01) << "bleed box side " << i;
    // The marks stand outside the trim.
    EXPECT_GT(trim[0] - media.value(0), 8.5);
    // 8.5 is the old bleed, so a margin of just that size could come from stale settings. Anything
    // wider has to come from the marks, set above to length 10 at offset 4.
    EXPECT_GT(media.value(2) - trim[2], 8.5);
    EXPECT_TRUE(KPLDocExtensions::printMarksVisible(document->printInfo()));
    EXPECT_EQ(KPLDocExtensions::printBleedTopOffset(document->printInfo()), 0);
}

// Exports both pages as PDF through the view's export: action and checks the finished file with
// qpdf.
TEST(PrintAccessory, FileExportRunsFromThePanelWithTheExportAccessory)
{
    const auto document = appkittests::untitledDocument(2, 300, 200);
    const auto view = VRNSorvinaDocumentViewPrinting::createViewForPrinting(*document, {});
    ASSERT_NE(view, nullptr);
    const QString folder = testsupport::temporaryFolder();
    const QString path = QDir(folder).filePath("Pages.pdf");
    bool sawPanel = false;
    QObject timerScope2; // the timer ends with this scope, never after its locals
    QTimer::singleShot(300, &timerScope2, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        sawPanel = true;
        // The panel shows this same shared accessory, so it is set while the panel is open; a
        // range set earlier would be replaced by the whole document on opening. Page numbers count
        // from 0, so an end of 1 is the second page.
        const auto accessory = VRNSorvinaDocumentViewExport::sharedAccessory();
        accessory->setSelectedExportFormat(accessory->exportFormatWithIdentifier("PDF"));
        accessory->setEndPageNumber(1);
        dialog->setDirectory(folder);
        // Typed into the name field, as a user does.
        if (auto *name = dialog->findChild<QLineEdit *>("fileNameEdit"))
            name->setText("Pages.pdf");
        testsupport::spinEventLoop(100);
        dialog->grab().save(testsupport::screenshotPath("ExportPanel.png"));
        // QFileDialog::accept() is protected, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    // Checks that the class offers the action first. Otherwise the panel would not open and the
    // failure would show only in the timer's callback.
    ASSERT_TRUE(platform::Class::named("VRNSorvinaDocumentView")->findAction("export:"));
    view->tryToPerform(QStringLiteral("export:"), nullptr);
    EXPECT_TRUE(sawPanel);
    // The file can exist before it is complete, so the wait for it is followed by one for the
    // processing window to go away; only then is the PDF checked.
    ASSERT_TRUE(testsupport::spinUntil([&] { return QFileInfo::exists(path); }, 20000));
    ASSERT_TRUE(testsupport::spinUntil(
        [] { return !VRNSorvinaDocumentViewExport::currentProcessingWindow(); }, 20000));
    QString report;
    EXPECT_TRUE(testsupport::qpdfCheck(path, &report)) << report.toStdString();
}

// Pages exported from the panel as a user does it: GIF chosen in the format
// list with the keyboard, "Flyer.gif" typed, Return. The panel is titled for
// the export and names the format; the pages go into the folder "Flyer.gif"
// it named, as GIF pictures, and the user's folder "Flyer" beside it stays
// as it was.
TEST(PrintAccessory, PagesExportedFromThePanelGoWhereItSaysAndLeaveANeighbourAlone)
{
    // The accessory keeps what earlier tests chose, so source, format and file splitting are set
    // here. Starting from JPEG makes choosing GIF in the panel a real change.
    const auto accessory = VRNSorvinaDocumentViewExport::sharedAccessory();
    accessory->setCurrentExportSourceType(VRNExportAccessoryViewController::SourceType::PageRange);
    accessory->setSelectedExportFormat(accessory->exportFormatWithIdentifier("JPEG"));
    accessory->setForceSeparateFiles(false);
    const auto document = appkittests::untitledDocument(2, 300, 200);
    const auto view = VRNSorvinaDocumentViewPrinting::createViewForPrinting(*document, {});
    ASSERT_NE(view, nullptr);
    const QDir folder(testsupport::temporaryFolder());
    // The neighbour bears the name that is left when ".gif" is taken off, so an export that drops
    // the extension to name its folder would write into it.
    testsupport::writeFile(folder.filePath("Flyer/mine.txt"), "mine");
    QString title, filter;
    QObject timerScope; // the timer ends with this scope, never after its locals
    QTimer::singleShot(300, &timerScope, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog->windowHandle(), 30000));
        dialog->setDirectory(folder.path());
        auto *format = accessory->formatPopUp();
        format->setFocus();
        // Each Key_Up moves one entry towards the top, so the loop relies on GIF standing above
        // JPEG in the list.
        while (format->currentText() != "GIF")
            QTest::keyClick(format, Qt::Key_Up);
        auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setFocus();
        // Clears the name the panel offers, so that the typed one stands alone.
        name->clear();
        QTest::keyClicks(name, "Flyer.gif");
        testsupport::spinEventLoop(100);
        // Title and filter are copied while the dialog is open and compared after the call has
        // returned.
        title = dialog->windowTitle();
        filter = dialog->selectedNameFilter();
        dialog->grab().save(testsupport::screenshotPath("ExportPanelGIF.png"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    view->tryToPerform(QStringLiteral("export:"), nullptr);
    // Puts the shared accessory back to JPEG for whatever uses it next.
    accessory->setSelectedExportFormat(accessory->exportFormatWithIdentifier("JPEG"));
    EXPECT_EQ(title, QStringLiteral("Export"));
    EXPECT_EQ(filter, QStringLiteral("GIF image (*.gif)"));
    ASSERT_TRUE(testsupport::spinUntil(
        [] { return !VRNSorvinaDocumentViewExport::currentProcessingWindow(); }, 60000));
    const QDir pages(folder.filePath("Flyer.gif"));
    // Two pages give two files: the first has the plain name, and numbering starts with the second
    // as "Flyer1.gif".
    EXPECT_EQ(pages.entryList(QDir::Files, QDir::Name), QStringList({"Flyer.gif", "Flyer1.gif"}));
    EXPECT_EQ(QDir(folder.filePath("Flyer")).entryList(QDir::Files), QStringList({"mine.txt"}));
    QString out;
    // ImageMagick's identify reads the format from the file's contents, so a picture of another
    // kind under a .gif name would be found out.
    testsupport::runProgram("identify", {"-format", "%m ", pages.filePath("Flyer1.gif")}, &out);
    EXPECT_EQ(out.trimmed(), QStringLiteral("GIF"));
}

// The export panel offers the whole document, first to last page, whatever
// range an earlier export took: a user who only confirms gets every page.
TEST(PrintAccessory, TheExportPanelOffersEveryPageOfTheDocument)
{
    const auto accessory = VRNSorvinaDocumentViewExport::sharedAccessory();
    accessory->setCurrentExportSourceType(VRNExportAccessoryViewController::SourceType::PageRange);
    accessory->setSelectedExportFormat(accessory->exportFormatWithIdentifier("PDF"));
    // Together with the end below, this leaves the narrowest range behind, page 0 to page 0, which
    // the panel has to widen when it opens.
    accessory->setStartPageNumber(0);
    accessory->setEndPageNumber(0); // one page, left from an earlier export
    const auto document = appkittests::untitledDocument(8, 300, 200);
    const auto view = VRNSorvinaDocumentViewPrinting::createViewForPrinting(*document, {});
    ASSERT_NE(view, nullptr);
    const QString folder = testsupport::temporaryFolder();
    const QString path = QDir(folder).filePath("Brochure.pdf");
    QList<int> offered;
    QObject timerScope; // the timer ends with this scope, never after its locals
    QTimer::singleShot(300, &timerScope, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // The outer loop goes over the labels, so the first page always comes before the last in
        // the result. Each label leads to its spin box as its buddy, and hidden labels are
        // skipped.
        for (const char *label : {"From page:", "To page:"})
            for (QLabel *found : dialog->findChildren<QLabel *>())
                if (found->text() == label && found->isVisible())
                    if (auto *box = qobject_cast<QSpinBox *>(found->buddy()))
                        offered.append(box->value());
        dialog->setDirectory(folder);
        if (auto *name = dialog->findChild<QLineEdit *>("fileNameEdit"))
            name->setText("Brochure.pdf");
        testsupport::spinEventLoop(100);
        dialog->grab().save(testsupport::screenshotPath("ExportPanelWholeDocument.png"));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    view->tryToPerform(QStringLiteral("export:"), nullptr);
    // The spin boxes count from 1 while the accessory's setters count from 0, so eight pages are
    // shown as 1 to 8.
    EXPECT_EQ(offered, QList<int>({1, 8}));
    ASSERT_TRUE(testsupport::spinUntil([&] { return QFileInfo::exists(path); }, 20000));
    ASSERT_TRUE(testsupport::spinUntil(
        [] { return !VRNSorvinaDocumentViewExport::currentProcessingWindow(); }, 20000));
    QString info;
    testsupport::runProgram("pdfinfo", {path}, &info);
    // The file is counted as well, since the panel could show the full range and still export
    // less. The line end in the pattern keeps a count such as 80 from matching.
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+8\\n"))) << info.toStdString();
}

// Printing to a file offers the document's name as a PDF: beside the saved
// document (its last extension alone replaced), else in the user's documents
// folder; never Qt's print.pdf in the working folder. Printed with the name
// offered, the file is written there.
TEST(PrintAccessory, PrintingToAFileOffersTheDocumentsNameBesideIt)
{
    const QString folder = QDir(testsupport::temporaryFolder()).filePath("print-name");
    ASSERT_TRUE(QDir().mkpath(folder));
    // An untitled document's panel does not open where an earlier export went.
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey(
        QStringLiteral("VRNLastExportFolder"));
    struct Case
    {
        const char *savedAs; // nullptr: untitled ("Untitled", or numbered)
        QString offered;     // empty: the untitled document's name
    };
    // The name with a dot of its own tells the rules apart: cutting at the last dot gives "Issue
    // 2.1.pdf", cutting at the first would give "Issue 2.pdf".
    const Case cases[] = {
        {nullptr, {}},
        {"Issue 2.1.sorvina", QDir(folder).filePath("Issue 2.1.pdf")},
    };
    for (const Case &c : cases) {
        const auto document = std::dynamic_pointer_cast<VRNSorvinaAppDocument>(
            appkittests::untitledDocument(1, 300, 200));
        ASSERT_NE(document, nullptr);
        // Only the URL is set and nothing is saved there, which is enough for the panel to derive
        // the folder and the name.
        if (c.savedAs)
            document->setFileURL(QUrl::fromLocalFile(QDir(folder).filePath(c.savedAs)));
        // Worked out per document, because an untitled one may carry a number in its display name.
        const QString offered = c.savedAs
                                    ? c.offered
                                    : QDir(platform::SavePanel::defaultDirectoryURL().toLocalFile())
                                          .filePath(document->displayName() + ".pdf");
        QString shown;
        QObject timerScope; // the timer ends with this scope, never after its locals
        QTimer::singleShot(300, &timerScope, [&] {
            auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            if (auto *name = dialog->findChild<QLineEdit *>("filename"))
                shown = name->text();
            // The untitled case ends here, so nothing is written to the user's default folder;
            // only the offered name is compared.
            if (!c.savedAs) {
                dialog->reject();
                return;
            }
            // The file chosen over any printer, its name left as offered.
            auto *printers = dialog->findChild<QComboBox *>("printers");
            ASSERT_NE(printers, nullptr);
            printers->setCurrentIndex(printers->count() - 1);
            dialog->grab().save(testsupport::screenshotPath("PrintPanelFileName.png"));
            // Accepts through the dialog itself, not with done() as in the tests that set the
            // printer directly, so the name in its field is the one that reaches the printer.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        EXPECT_EQ(document->printDocument(nullptr), c.savedAs != nullptr);
        EXPECT_EQ(shown, offered);
        if (c.savedAs) {
            QString report;
            EXPECT_TRUE(testsupport::qpdfCheck(offered, &report)) << report.toStdString();
        }
        document->setFileURL({});
    }
}

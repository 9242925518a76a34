// The text inspector of the layout view plug-in in a real inspector panel
// beside a document window whose text is being edited: its character pane
// follows the edited text, and what the user sets in it reaches the
// selected runs as one undo step each.

#include "TextInspectorFixture.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLGenericStyleRepresentation/KPLGenericStyleRepresentation.h"
#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyle.h"
#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyleManager.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyle.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyleManager.h"
#include "Managers/VRNShortcutManager/VRNShortcutRecorderControl.h"
#include "VRNSorvinaAppKit.h"
#include "ViewModels/VRNKPLTextParagraphStyleViewModel/VRNKPLTextParagraphStyleViewModel.h"
#include "ViewModels/VRNKPLTextStyleViewModel/VRNKPLTextStyleViewModel.h"

#include "AppKit/Inspectors/VRNInspectorController.h"
#include "AppKit/Inspectors/VRNInspectorPanelController.h"
#include "AppKit/Inspectors/VRNInspectorRegistry.h"
#include "AppKit/VRNMeasurement/VRNApplicationMeasurementCenter.h"
#include "AppKit/VRNMeasurement/VRNMeasurementLib.h"
#include "AppKit/VRNMeasurement/VRNMeasurementUnitSource.h"

#include "Documents/WindowController.h"
#include "FieldTyping.h"
#include "Foundation/UndoManager.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/Event.h"
#include "Interface/PopUpButton.h"
#include "Interface/SegmentedControl.h"
#include "Interface/TableView.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"
#include "Runtime/Error.h"
#include "TestSupport.h"
#include "Text/Font.h"
#include "Text/ParagraphStyle.h"
#include "Text/TextAttributes.h"
#include "Text/TextTab.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace platform;
using namespace texttooltests;

// The font pop-ups follow the edited text: disabled without it, the family
// and face of a selected run, and the typing attributes' font over a
// selection of mixed runs. A family chosen over mixed runs keeps each
// run's size, as one undo step.
TEST(TextInspector, TheFontPopupsFollowTheEditedTextAndAFamilyChangeKeepsSizes)
{
    const auto shown = openTextInspector();
    ASSERT_TRUE(shown);
    const auto family = shown->control<PopUpButton>("fontFamilyPopup");
    const auto face = shown->control<PopUpButton>("fontTraitPopup");
    ASSERT_TRUE(family && face);
    EXPECT_FALSE(family->isEnabled()) << "nothing is edited yet";
    EXPECT_FALSE(face->isEnabled());

    TextPane &pane = *shown->pane;
    const auto [frames, view] = typeIntoNewFrame(pane, QStringLiteral("one two"), 1, 0.5);
    ASSERT_TRUE(view);
    const auto storage = storageOf(frames.first());
    // "two" starts at index 4 and is 3 characters long, so the text now has two runs: 0 to 3 in
    // the font it was typed in and 4 to 6 in the 20 point bold serif. Indexes 1 and 5 stand for
    // these runs in the checks below.
    storage->addAttribute(FontAttributeName, QVariant::fromValue(fontNamed("DejaVuSerif-Bold", 20)),
                          Range(4, 3));
    const auto fontAt = [&](qint64 index) {
        return storage->attribute(FontAttributeName, index).value<Font>();
    };
    // fontNamed() falls back to a default font when the face is not installed. Stopping here tells
    // that case apart from a pop-up that shows the wrong family.
    ASSERT_EQ(fontAt(5).familyName(), QStringLiteral("DejaVu Serif"));

    editedView(pane)->setSelectedRange(Range(4, 3));
    // Setting the selection alone is not enough for the checks that follow: settle() makes the
    // registry rebuild its inspection set at once and gives the controls time to take the new
    // values.
    shown->settle();
    EXPECT_TRUE(family->isEnabled());
    EXPECT_EQ(family->titleOfSelectedItem(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(face->titleOfSelectedItem(), QStringLiteral("Bold"));
    EXPECT_EQ(shown->control<TextField>("fontPointSize")->doubleValue(), 20);

    // Over both runs the font of the typing attributes shows, not a blank.
    editedView(pane)->setSelectedRange(Range(0, 7));
    shown->settle();
    EXPECT_EQ(family->titleOfSelectedItem(), QStringLiteral("Nimbus Sans"));
    EXPECT_EQ(face->titleOfSelectedItem(), QStringLiteral("Regular"));
    // The two sizes differ: the size field shows no number.
    EXPECT_EQ(shown->control<TextField>("fontPointSize")->stringValue(), QString());
    shown->screenshot(QStringLiteral("text-inspector-mixed-runs.png"));

    // Typing the text and preparing its fonts may have left undo steps. With the stack emptied,
    // whatever can be undone further down comes from the family change alone.
    shown->undo()->removeAllActions();
    chooseByTyping(*family, QStringLiteral("DejaVu Sans Mono"));
    shown->settle();
    EXPECT_EQ(family->titleOfSelectedItem(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(fontAt(1).familyName(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(fontAt(5).familyName(), QStringLiteral("DejaVu Sans Mono"));
    // The family was set on both runs, but each keeps its own size: 12 points for "one " and 20
    // for "two". A change that wrote one whole font over the selection would make these two equal.
    EXPECT_DOUBLE_EQ(fontAt(1).pointSize(), 12);
    EXPECT_DOUBLE_EQ(fontAt(5).pointSize(), 20);
    ASSERT_TRUE(shown->undo()->canUndo());
    shown->undo()->undo();
    EXPECT_EQ(fontAt(1).familyName(), QStringLiteral("Nimbus Sans")) << "one undo step";
    EXPECT_EQ(fontAt(5).familyName(), QStringLiteral("DejaVu Serif"));
    // A single undo brought both runs back and emptied the stack, so the change was not recorded
    // once per run.
    EXPECT_FALSE(shown->undo()->canUndo());

    // A click outside the text ends editing: the pop-ups go disabled.
    QTest::keyClick(pane.handle(), Qt::Key_Escape);
    // The key press has ended the editing; the controls follow only when the inspection set is
    // brought up to date.
    shown->settle();
    EXPECT_FALSE(family->isEnabled());
}

// The size field, the underline switch and an indent field reach the
// selected run only, each as one undo step; the indent is typed in the
// text-ruler unit and stored in points.
TEST(TextInspector, CharacterAndParagraphControlsChangeTheSelectedTextAsOneStepEach)
{
    const auto shown = openTextInspector();
    ASSERT_TRUE(shown);
    TextPane &pane = *shown->pane;
    const auto [frames, view] = typeIntoNewFrame(pane, QStringLiteral("one two"), 1, 0.5);
    ASSERT_TRUE(view);
    const auto storage = storageOf(frames.first());
    // Selects "one". In the checks below index 1 lies inside the selection and index 5, in "two",
    // outside it, which shows whether an edit spilled over.
    editedView(pane)->setSelectedRange(Range(0, 3));
    shown->settle();
    // The three undo() calls at the end count on the stack holding nothing but the edits made from
    // here on.
    shown->undo()->removeAllActions();

    const auto size = shown->control<TextField>("fontPointSize");
    ASSERT_TRUE(size);
    EXPECT_EQ(size->doubleValue(), 12);
    testsupport::typeIntoTextField(*size, QStringLiteral("18"));
    const auto fontAt = [&](qint64 index) {
        return storage->attribute(FontAttributeName, index).value<Font>();
    };
    EXPECT_DOUBLE_EQ(fontAt(1).pointSize(), 18);
    EXPECT_DOUBLE_EQ(fontAt(5).pointSize(), 12);
    EXPECT_EQ(fontAt(1).familyName(), QStringLiteral("Nimbus Sans"));

    const auto underline = shown->control<Button>("hasUnderline");
    ASSERT_TRUE(underline);
    auto *box = qobject_cast<QAbstractButton *>(underline->controlWidget());
    ASSERT_NE(box, nullptr);
    // The click lands 8 pixels from the left edge at half the height, because a QCheckBox takes
    // clicks on its indicator and label only; the centre of a widget wider than its label could
    // miss both.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    testsupport::spinEventLoop(60);
    EXPECT_NE(storage->attribute(UnderlineStyleAttributeName, 1).toInt(), 0);
    EXPECT_EQ(storage->attribute(UnderlineStyleAttributeName, 5).toInt(), 0);

    // Only the text-ruler unit changes, so the indent is typed in millimetres while font sizes
    // stay in points. The setting is shared by the process and is put back to points below.
    VRNApplicationMeasurementCenter::sharedApplicationMeasurementCenter()->setMeasurementUnitType(
        VRNUnitMillimeterType, VRNAppTextRulerUnit);
    const auto indent = shown->control<TextField>("headIndent");
    ASSERT_TRUE(indent);
    testsupport::typeIntoTextField(*indent, QStringLiteral("10"));
    const auto style = storage->attribute(ParagraphStyleAttributeName, 1).value<ParagraphStyle>();
    // 10 mm are 10 * 72 / 25.4 = 28.35 points. The tolerance of 0.01 leaves room for rounding but
    // not for a value stored as 10, which is what a missing unit conversion would give.
    EXPECT_NEAR(style.headIndent, 10 * 72 / 25.4, 0.01);
    shown->screenshot(QStringLiteral("text-inspector-edited.png"));
    VRNApplicationMeasurementCenter::sharedApplicationMeasurementCenter()->setMeasurementUnitType(
        VRNUnitPointType, VRNAppTextRulerUnit);

    // Three edits, three steps, undone in order.
    shown->undo()->undo();
    EXPECT_EQ(storage->attribute(ParagraphStyleAttributeName, 1).value<ParagraphStyle>().headIndent,
              0);
    // The underline outlives the undo of the indent, and the 18 points outlive the undo of the
    // underline further down. These checks in between would fail if two neighbouring edits had
    // been joined into one step.
    EXPECT_NE(storage->attribute(UnderlineStyleAttributeName, 1).toInt(), 0);
    shown->undo()->undo();
    EXPECT_EQ(storage->attribute(UnderlineStyleAttributeName, 1).toInt(), 0);
    EXPECT_DOUBLE_EQ(fontAt(1).pointSize(), 18);
    shown->undo()->undo();
    EXPECT_DOUBLE_EQ(fontAt(1).pointSize(), 12);
}

// With the text destination, a click in the colour list gives the selected
// run that colour, as one undo step; the rest of the text keeps its own.
TEST(TextInspector, AColourClickedInTheColourListColoursTheSelectedText)
{
    const auto shown = openTextInspector();
    ASSERT_TRUE(shown);
    TextPane &pane = *shown->pane;
    const auto [frames, view] = typeIntoNewFrame(pane, QStringLiteral("one two"), 1, 0.5);
    ASSERT_TRUE(view);
    const auto storage = storageOf(frames.first());
    // Only "two" is selected, so index 5 is expected to take the colour and index 1 to keep its
    // own.
    editedView(pane)->setSelectedRange(Range(4, 3));
    const auto inspector = shown->panel->inspectorControllerForIdentifier("ColorInspector");
    ASSERT_TRUE(inspector);
    // The same panel switches from the text inspector to the colour inspector while the text stays
    // in editing. From here on the controls have to come from this inspector's pane, since
    // shown->control() still looks in the character pane.
    shown->panel->selectInspectorController(inspector);
    shown->settle();
    ASSERT_EQ(inspector->paneControllers().size(), 1);
    const auto colors = inspector->paneControllers().first();
    // Finds the Qt buttons inside a segmented control by the control's name. An unknown name or a
    // control of another kind gives an empty list, which the size check below turns into a clean
    // stop before at() is used on it.
    const auto segments = [&](const char *name) {
        const auto control = std::dynamic_pointer_cast<SegmentedControl>(
            colors->inspectorControls().value(QString::fromLatin1(name)));
        return control ? control->controlWidget()->findChildren<QAbstractButton *>()
                       : QList<QAbstractButton *>();
    };
    ASSERT_EQ(segments("destination").size(), 2);
    // The second destination segment stands for the text; the first, clicked again at the end of
    // the test, stands for frames.
    QTest::mouseClick(segments("destination").at(1), Qt::LeftButton);
    QTest::mouseClick(segments("hint").at(0), Qt::LeftButton);
    shown->settle();

    const auto table = std::dynamic_pointer_cast<TableView>(
        colors->inspectorControls().value(QStringLiteral("colorTable")));
    ASSERT_TRUE(table);
    auto *list = qobject_cast<QAbstractItemView *>(table->controlWidget());
    ASSERT_NE(list, nullptr);
    // The row is looked up by its title, so the test does not depend on the order of the list. -1
    // remains when no row is called "Cyan", and the assertion after the loop stops the test before
    // that is used as a row.
    int cyanRow = -1;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        if (list->model()->index(row, 0).data().toString() == QStringLiteral("Cyan"))
            cyanRow = row;
    ASSERT_GE(cyanRow, 0);
    // The expected colour comes from the document's own style of that name, so the text is
    // compared with what the document holds and not with a colour written into the test.
    KPLColorPtr cyan;
    for (const auto &style : shown->pane->shown->document->model()->colorManager()->styles())
        if (style->name() == QStringLiteral("Cyan"))
            cyan = std::dynamic_pointer_cast<KPLColor>(style);
    ASSERT_TRUE(cyan);
    // The stack is emptied after the destination was switched and right before the click on the
    // row, so that the undo below can only take back the colouring.
    shown->undo()->removeAllActions();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(cyanRow, 0)).center());
    shown->settle();
    const auto colorAt = [&](qint64 index) {
        return storage->attribute(ForegroundColorAttributeName, index).value<Color>();
    };
    EXPECT_EQ(colorAt(5), cyan->NSColorObject());
    // Checked before and not only after the undo: a click that coloured the whole text would pass
    // the line above and fail here.
    EXPECT_NE(colorAt(1), cyan->NSColorObject());
    shown->screenshot(QStringLiteral("color-inspector-text.png"));
    ASSERT_TRUE(shown->undo()->canUndo());
    shown->undo()->undo();
    EXPECT_NE(colorAt(5), cyan->NSColorObject()) << "one step";
    // The choice is kept for the next panel: back to frames.
    QTest::mouseClick(segments("destination").at(0), Qt::LeftButton);
}

// Each style's keyboard shortcut shows beside its name in the character
// and paragraph style lists and follows a change of the shortcut; a style
// without one shows none.
TEST(TextInspector, TheStyleListsShowEachStylesShortcut)
{
    const auto shown = openTextInspector();
    ASSERT_TRUE(shown);
    const auto model = shown->pane->shown->document->model();
    struct Case
    {
        // Index for styleListPaneAt(): 1 is the text style list, 2 the paragraph style list. It
        // also decides which kind of view model the loop asks for.
        int pane;
        KPLGenericStylePtr style;
        quint64 flags;
        QString key;
        // The text expected in the list's second column once the shortcut is set.
        QString shown;
    };
    ASSERT_FALSE(model->textStyleManager()->styles().isEmpty());
    ASSERT_FALSE(model->textParagraphStyleManager()->styles().isEmpty());
    // The two cases differ in modifiers and in key. Command is shown as Ctrl and Alternate as Alt,
    // and a key given as lower case "p" appears as "P".
    const Case cases[] = {
        {1, model->textStyleManager()->styles().first(), CommandKeyMask | AlternateKeyMask,
         QStringLiteral("1"), QStringLiteral("Ctrl+Alt+1")},
        {2, model->textParagraphStyleManager()->styles().first(), CommandKeyMask | ShiftKeyMask,
         QStringLiteral("p"), QStringLiteral("Ctrl+Shift+P")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pane);
        const auto table = styleListTableOf(styleListPaneAt(*shown, c.pane));
        ASSERT_TRUE(table);
        QTableView *rows = styleListQtTable(table);
        // indexOf() gives -1 for a name that is not in the list, which the next line rejects
        // before it can serve as a row.
        const int row = int(styleListRows(table).indexOf(c.style->name()));
        ASSERT_GE(row, 0);
        // Without a second column index(row, 1) would be invalid and its data empty, so the check
        // that no shortcut is shown yet would pass for the wrong reason.
        ASSERT_GE(rows->model()->columnCount(), 2);
        // Reads the model anew on each call, so the same lambda serves before the change, after it
        // and after the undo.
        const auto shortcutShown = [&] { return rows->model()->index(row, 1).data().toString(); };
        EXPECT_EQ(shortcutShown(), QString());

        // Each kind of style has its own view model class. The first branch is converted to the
        // shared base pointer so that both branches of the conditional have a common type.
        const auto viewModel =
            c.pane == 1
                ? std::shared_ptr<VRNKPLGenericStyleViewModel>(
                      VRNKPLGenericStyleViewModel::viewModelForStyle<VRNKPLTextStyleViewModel>(
                          c.style))
                : VRNKPLGenericStyleViewModel::viewModelForStyle<VRNKPLTextParagraphStyleViewModel>(
                      c.style);
        ASSERT_TRUE(viewModel);
        // The shortcut is set through the view model as one descriptor of modifiers, key code and
        // characters. Both cases pass the same key code, yet expect "1" and "P" at the end, so the
        // lists must take the key they show from the characters.
        viewModel->setValueForKey(QVariantMap{{VRNShortcutModifierFlagsKey, c.flags},
                                              {VRNShortcutKeyCodeKey, 18},
                                              {VRNShortcutRecorderControl::CharactersKey, c.key}},
                                  QStringLiteral("shortcutDescriptor"));
        shown->settle();
        EXPECT_EQ(shortcutShown(), c.shown);
        shown->screenshot(QStringLiteral("style-list-shortcut-%1.png").arg(c.pane));
        ASSERT_TRUE(shown->undo()->canUndo());
        // Undo empties the column again, which shows that the list also follows a shortcut that
        // goes away, not only one that is set.
        shown->undo()->undo();
        shown->settle();
        EXPECT_EQ(shortcutShown(), QString());
    }
}

// "Create and Apply Styles" gives the unstyled runs A, B, A' two new styles
// (A and A' share one) and a run equal to a style the document has that
// style; the whole change is one undo step.
TEST(TextInspector, CreateAndApplyGivesEqualRunsOneStyleAndReusesAnEqualStyle)
{
    const auto shown = openTextInspector();
    ASSERT_TRUE(shown);
    TextPane &pane = *shown->pane;
    const auto [frames, view] = typeIntoNewFrame(pane, QStringLiteral("one two six ten"), 1, 0.5);
    ASSERT_TRUE(view);
    const auto storage = storageOf(frames.first());
    // Runs of 11, 20, 11 and 16 points: sizes no style of a new document has.
    storage->addAttribute(FontAttributeName,
                          QVariant::fromValue(fontNamed("NimbusSans-Regular", 11)), Range(0, 12));
    // Laid over part of the 11 point range, this splits it. The 15 characters then hold four runs:
    // 0 to 3 at 11 points, 4 to 7 at 20, 8 to 11 at 11 again and, after the next call, 12 to 14 at
    // 16. The checks look at one index in each: 0, 5, 9 and 13.
    storage->addAttribute(FontAttributeName,
                          QVariant::fromValue(fontNamed("NimbusSans-Regular", 20)), Range(4, 4));
    storage->addAttribute(FontAttributeName,
                          QVariant::fromValue(fontNamed("NimbusSans-Regular", 16)), Range(12, 3));
    const auto model = pane.shown->document->model();
    const auto manager = model->textStyleManager();
    Range run;
    // Builds a style from the attributes the 16 point run really has and adds it to the document
    // without applying it. The run stays unstyled but equals a style that exists, which is the
    // case the button has to recognise.
    auto existing = KPLTextStyle::textStyleWithAttributesFromDictionary(
        storage->realAttributesAtIndex(12, &run), model);
    ASSERT_TRUE(existing);
    existing->setName(QStringLiteral("Existing"));
    manager->addStyle(existing);
    // Taken after "Existing" was added, so the count already includes it.
    const qint64 before = manager->countOfStyles();
    // An empty selection at the start of the text: the checks below expect styles on runs up to
    // index 13, so the command has to work on the whole text and not just on what is selected.
    editedView(pane)->setSelectedRange(Range(0, 0));
    shown->settle();
    shown->undo()->removeAllActions();

    const auto inspector = shown->panel->inspectorControllerForIdentifier("TextInspector");
    ASSERT_GE(inspector->paneControllers().size(), 2);
    const auto styles = inspector->paneControllers().at(1);
    const auto button = std::dynamic_pointer_cast<Button>(
        styles->inspectorControls().value(QStringLiteral("createAndApplyButton")));
    ASSERT_TRUE(button);
    // A click on a disabled button would do nothing, and the failure would then show up only in
    // the style count.
    ASSERT_TRUE(button->isEnabled());
    auto *widget = qobject_cast<QAbstractButton *>(button->controlWidget());
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton);
    shown->settle();

    // The text does not hold the style itself but a representation that leads to it. Null means
    // the character at that index carries no style of this kind.
    const auto styleAt = [&](qint64 index) -> KPLGenericStylePtr {
        const auto representation = objectFromVariant<KPLGenericStyleRepresentation>(
            storage->attribute(KPLTextStyleAttributeName, index));
        return representation ? representation->style() : nullptr;
    };
    // Two new styles for four runs: one for both 11 point runs and one for the 20 point run. A
    // third would mean that equal runs were not joined or that "Existing" was passed over.
    EXPECT_EQ(manager->countOfStyles(), before + 2);
    // All four have to be there before they are compared, because two missing styles would count
    // as equal in the next check.
    ASSERT_TRUE(styleAt(0) && styleAt(5) && styleAt(9) && styleAt(13));
    EXPECT_EQ(styleAt(0), styleAt(9)) << "A and A' share their style";
    EXPECT_NE(styleAt(0), styleAt(5));
    EXPECT_EQ(styleAt(13), existing) << "the equal style is reused";
    // The style pane itself, below the character pane in the panel.
    styles->view()->widget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("text-inspector-styles.png")));

    ASSERT_TRUE(shown->undo()->canUndo());
    shown->undo()->undo();
    // One undo takes away the two new styles and the style attribute on the runs together.
    // "Existing" stays, as it was added before the stack was emptied, but the run at 13 is
    // unstyled again.
    EXPECT_EQ(manager->countOfStyles(), before) << "one undo step";
    EXPECT_FALSE(styleAt(0));
    EXPECT_FALSE(styleAt(13));
}

// "+" in either style pane makes a style under a free name ("Name1", then
// "Name2"), puts it right behind the selected row, selects it and applies it
// to the edited text, as one undo step; Cancel in its dialog adds nothing.
TEST(TextInspector, NewStylesGoBehindTheSelectedRowUnderAFreeNameAndApply)
{
    const auto shown = openTextInspector();
    ASSERT_TRUE(shown);
    TextPane &pane = *shown->pane;
    const auto [frames, view] = typeIntoNewFrame(pane, QStringLiteral("one two"), 1, 0.5);
    ASSERT_TRUE(view);
    const auto storage = storageOf(frames.first());
    const auto model = pane.shown->document->model();
    struct Kind
    {
        // Index of the style list in the inspector, as styleListPaneAt() takes it.
        int pane;
        std::shared_ptr<KPLGenericStyleManager> manager;
        // Name of the text attribute under which an applied style of this kind is found in the
        // text storage.
        QString attribute;
        // The name "+" starts from. It is given to a style beforehand, so the new ones have to add
        // a number: "Text Style1", then "Text Style2".
        QString baseName;
    };
    const QList<Kind> kinds = {
        {1, model->textStyleManager(), KPLTextStyleAttributeName, QStringLiteral("Text Style")},
        {2, model->textParagraphStyleManager(), KPLTextParagraphStyleAttributeName,
         QStringLiteral("Paragraph Style")}};
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.baseName.toStdString());
        const auto stylePane = styleListPaneAt(*shown, kind.pane);
        ASSERT_TRUE(stylePane);
        const auto table = styleListTableOf(stylePane);
        ASSERT_TRUE(table);
        // The plain name is taken already.
        const KPLGenericStylePtr taken =
            kind.pane == 1
                ? KPLGenericStylePtr(KPLObject::createForDocument<KPLTextStyle>(model))
                : KPLGenericStylePtr(KPLObject::createForDocument<KPLTextParagraphStyle>(model));
        taken->setName(kind.baseName);
        // Inserted at index 0, the style with the plain name is also the row the test selects. New
        // styles are therefore expected at index 1.
        kind.manager->insertStyles({taken}, IndexSet(0));
        editedView(pane)->setSelectedRange(Range(0, 3));
        shown->settle();
        shown->undo()->removeAllActions();
        // With at least two styles, index 1 differs from the end of the list, so a style that was
        // merely appended would be noticed.
        ASSERT_GE(kind.manager->countOfStyles(), 2);
        const qint64 before = kind.manager->countOfStyles();

        bool seen = false;
        // Set up before the button is clicked: the dialog is modal, and the click may not return
        // until something has answered it.
        answerStyleDialog(false, &seen, QStringLiteral("style-new-cancel-%1.png").arg(kind.pane),
                          [](const ShownStyleDialog &) {});
        // This click has two effects the test needs: it selects the row behind which the new style
        // goes, and it gives the selected text the style with the plain name.
        clickStyleRow(table, 0);
        // The click applied the style to the text: that is a step of its own.
        shown->undo()->removeAllActions();
        clickStyleListButton(stylePane, QStringLiteral("+"));
        testsupport::spinUntil([&] { return seen; });
        // The flag is raised before Cancel is clicked, so the loop runs on a little for the dialog
        // to close before the styles are counted.
        testsupport::spinEventLoop(60);
        ASSERT_TRUE(seen);
        EXPECT_EQ(kind.manager->countOfStyles(), before) << "Cancel adds nothing";
        EXPECT_FALSE(shown->undo()->canUndo());

        // Each pass selects the first row again, so the second style also lands at index 1 and
        // pushes the first one to index 2. The count grows by one per pass, to before + 2 in the
        // end.
        for (int made = 1; made <= 2; ++made) {
            // answerStyleDialog() only ever raises the flag. Left standing from the last dialog,
            // it would end the wait below at once.
            seen = false;
            answerStyleDialog(true, &seen,
                              QStringLiteral("style-new-%1-%2.png").arg(kind.pane).arg(made),
                              [](const ShownStyleDialog &) {});
            clickStyleRow(table, 0);
            clickStyleListButton(stylePane, QStringLiteral("+"));
            testsupport::spinUntil([&] { return seen; });
            testsupport::spinEventLoop(60);
            ASSERT_TRUE(seen);
            ASSERT_EQ(kind.manager->countOfStyles(), before + made);
            const KPLGenericStylePtr added = kind.manager->styles().at(1);
            EXPECT_EQ(added->name(), kind.baseName + QString::number(made))
                << "right behind the selected first row, under a free name";
            EXPECT_EQ(table->selectedRowIndexes(), IndexSet(1));
            EXPECT_EQ(shown->undo()->undoActionName(), QStringLiteral("Style Added"));
            const auto representation = objectFromVariant<KPLGenericStyleRepresentation>(
                storage->attribute(kind.attribute, 1));
            // Tests for the representation first, as its style is read in the next line.
            ASSERT_TRUE(representation) << "applied to the selected text";
            EXPECT_EQ(representation->style(), added);
        }
        stylePane->view()->widget()->grab().save(
            testsupport::screenshotPath(QStringLiteral("style-pane-%1.png").arg(kind.pane)));
        // Takes back the second "+" only. One of the two new styles remains, hence before + 1, and
        // the text returns to the style with the plain name, which the click on the first row had
        // applied just before.
        shown->undo()->undo();
        EXPECT_EQ(kind.manager->countOfStyles(), before + 1) << "one step each";
        const auto back =
            objectFromVariant<KPLGenericStyleRepresentation>(storage->attribute(kind.attribute, 1));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->style(), taken) << "the text has the style it had before again";
    }
}

// A double click opens the style's dialog: what it changes reaches the style
// at once, Cancel puts every value back and leaves no undo step, OK leaves
// exactly one.
TEST(TextInspector, TheTextStyleDialogIsOneUndoStepAndCancelRestoresAll)
{
    const auto shown = openTextInspector();
    ASSERT_TRUE(shown);
    const auto model = shown->pane->shown->document->model();
    const auto manager = model->textStyleManager();
    const auto stylePane = styleListPaneAt(*shown, 1);
    ASSERT_TRUE(stylePane);
    const auto table = styleListTableOf(stylePane);
    ASSERT_TRUE(table && manager->countOfStyles() > 0);
    const auto style = std::static_pointer_cast<KPLTextStyle>(manager->styles().first());
    const double size = style->fontPointSize();
    const QString name = style->name();
    // If the style had 30 points already, typing 30 would change nothing and the checks for change
    // and restoration would prove nothing.
    ASSERT_NE(size, 30);
    shown->undo()->removeAllActions();

    bool seen = false;
    // Read while the dialog is still up, because after Cancel the style is expected to have its
    // old size and nothing would show that the typed value ever reached it.
    double whileOpen = 0;
    answerStyleDialog(
        false, &seen, QStringLiteral("text-style-dialog.png"), [&](const ShownStyleDialog &dialog) {
            typeIntoStyleDialogField(*dialog.control<TextField>("styleNameTextField"),
                                     QStringLiteral("Renamed"));
            typeIntoStyleDialogField(*dialog.control<TextField>("sizeField"), QStringLiteral("30"));
            whileOpen = style->fontPointSize();
        });
    // No text is being edited in this test, so the first of the two clicks has no text to apply
    // the style to, and the undo checks see the work of the dialog alone.
    doubleClickStyleRow(table, 0);
    testsupport::spinUntil([&] { return seen; });
    testsupport::spinEventLoop(100);
    ASSERT_TRUE(seen);
    EXPECT_EQ(whileOpen, 30) << "the size reached the style at once";
    // Both the size and the name were changed in the dialog, and both have to return, although
    // only OK or Cancel ends it.
    EXPECT_EQ(style->fontPointSize(), size);
    EXPECT_EQ(style->name(), name);
    EXPECT_FALSE(shown->undo()->canUndo()) << "Cancel leaves no undo step";

    // Lowered again before the second dialog, or the wait for it would be over before it appeared.
    seen = false;
    answerStyleDialog(true, &seen, QStringLiteral("text-style-dialog-ok.png"),
                      [&](const ShownStyleDialog &dialog) {
                          typeIntoStyleDialogField(*dialog.control<TextField>("styleNameTextField"),
                                                   QStringLiteral("Renamed"));
                          typeIntoStyleDialogField(*dialog.control<TextField>("sizeField"),
                                                   QStringLiteral("30"));
                      });
    doubleClickStyleRow(table, 0);
    testsupport::spinUntil([&] { return seen; });
    testsupport::spinEventLoop(100);
    ASSERT_TRUE(seen);
    EXPECT_EQ(style->fontPointSize(), 30);
    EXPECT_EQ(style->name(), QStringLiteral("Renamed"));
    // The list has to show the new name too, not only the style object.
    EXPECT_EQ(styleListRows(table).first(), QStringLiteral("Renamed"));
    ASSERT_TRUE(shown->undo()->canUndo());
    EXPECT_EQ(shown->undo()->undoActionName(), QStringLiteral("Style Changed"));
    // One undo reverts the name and the size together, although they were typed into two fields
    // and each field was left on its own.
    shown->undo()->undo();
    EXPECT_EQ(style->fontPointSize(), size);
    EXPECT_EQ(style->name(), name);
    EXPECT_FALSE(shown->undo()->canUndo()) << "one dialog, one step";
}

// In the paragraph style dialog a new tab stop is a left tab at 0 whose
// position opens for typing; a position typed in the text-ruler unit
// (centimetres here) is stored in points, and a new type keeps the
// position. Cancel takes the tab stops back.
TEST(TextInspector, TabStopsTypedInRulerUnitsAreStoredInPoints)
{
    const auto shown = openTextInspector();
    ASSERT_TRUE(shown);
    const auto center = VRNApplicationMeasurementCenter::sharedApplicationMeasurementCenter();
    // Set before the dialog opens, so that the position typed there is read as centimetres. The
    // last line of the test puts the shared setting back to points.
    center->setMeasurementUnitType(VRNUnitCentimeterType, VRNAppTextRulerUnit);
    const auto model = shown->pane->shown->document->model();
    const auto manager = model->textParagraphStyleManager();
    const auto stylePane = styleListPaneAt(*shown, 2);
    ASSERT_TRUE(stylePane);
    const auto table = styleListTableOf(stylePane);
    ASSERT_TRUE(table && manager->countOfStyles() > 0);
    const auto style = std::static_pointer_cast<KPLTextParagraphStyle>(manager->styles().first());
    // A copy of the list, which the later edits of the style do not touch; it serves for the count
    // and for the comparison after the undo.
    const QList<TextTab> before = style->tabStops();
    shown->undo()->removeAllActions();

    bool seen = false;
    QList<TextTab> whileOpen;
    answerStyleDialog(true, &seen, QStringLiteral("paragraph-style-dialog.png"),
                      [&](const ShownStyleDialog &dialog) {
                          for (QAbstractButton *push :
                               dialog.window->widget()->findChildren<QAbstractButton *>())
                              if (push->text() == QStringLiteral("+")) {
                                  // Presses the first button labelled "+" inside the dialog, and
                                  // no further one, so that exactly one tab stop is added.
                                  QTest::mouseClick(push, Qt::LeftButton);
                                  break;
                              }
                          testsupport::spinEventLoop(60);
                          // The new tab's position is open for typing.
                          auto *position = qobject_cast<QLineEdit *>(QApplication::focusWidget());
                          // The cast gives null when the focus is not in a line edit. The
                          // assertion then leaves only this lambda: the dialog is still answered
                          // with OK and the test goes on to its own checks.
                          ASSERT_TRUE(position);
                          QTest::keyClicks(position, QStringLiteral("2"));
                          QTest::keyClick(position, Qt::Key_Return);
                          testsupport::spinEventLoop(60);
                          // Kept for the check that the new tab stop was in the style while the
                          // dialog was still open, before OK.
                          whileOpen = style->tabStops();
                          // The type column of the tab, which stays selected where the
                          // list sorted it: "Right".
                          const auto table = dialog.control<TableView>("tabStopsTableView");
                          ASSERT_TRUE(table);
                          auto *tabs = qobject_cast<QTableView *>(table->controlWidget());
                          // The list sorts its tab stops, so the row of the new one is not known
                          // beforehand. It is taken from the selection, which must hold exactly
                          // one row.
                          const QModelIndexList chosen = tabs->selectionModel()->selectedRows();
                          ASSERT_EQ(chosen.size(), 1);
                          const QModelIndex type = tabs->model()->index(chosen.first().row(), 1);
                          tabs->setCurrentIndex(type);
                          // Opens the editor of the type cell from code. The event loop then runs
                          // so that the focus can move into it, as the next lines find the editor
                          // through the focus widget.
                          tabs->edit(type);
                          testsupport::spinEventLoop(30);
                          auto *typeEditor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
                          ASSERT_TRUE(typeEditor);
                          // Selects what the cell held, so that the typed word replaces it and is
                          // not added to it.
                          typeEditor->selectAll();
                          QTest::keyClicks(typeEditor, QStringLiteral("Right"));
                          QTest::keyClick(typeEditor, Qt::Key_Return);
                          testsupport::spinEventLoop(60);
                      });
    doubleClickStyleRow(table, 0);
    testsupport::spinUntil([&] { return seen; });
    testsupport::spinEventLoop(100);
    ASSERT_TRUE(seen);
    ASSERT_EQ(whileOpen.size(), before.size() + 1);
    // The ruler unit is centimetres and 2.54 cm make 72 points, so 2 cm give 144 / 2.54 = 56.69.
    const double twoCentimetres = 2 * 72 / 2.54;
    const QList<TextTab> after = style->tabStops();
    ASSERT_EQ(after.size(), before.size() + 1);
    // The loop checks the type only on a tab stop at the expected position. Without this flag a
    // list with no such tab would pass unnoticed.
    bool found = false;
    for (const TextTab &tab : after)
        if (std::abs(tab.location - twoCentimetres) < 0.01) {
            found = true;
            EXPECT_EQ(tab.type, TextTabType::RightTab) << "the type changed, the position stayed";
        }
    EXPECT_TRUE(found) << "2 cm are stored as 56.69 points";
    EXPECT_EQ(shown->undo()->undoActionName(), QStringLiteral("Style Changed"));
    shown->undo()->undo();
    // The position and the type were two edits in the dialog; one undo has to bring back the whole
    // list as it was.
    EXPECT_EQ(style->tabStops(), before);
    EXPECT_FALSE(shown->undo()->canUndo()) << "one dialog, one step";
    center->setMeasurementUnitType(VRNUnitPointType, VRNAppTextRulerUnit);
}

// "Create from Selection" in the style list's menu makes a style of the
// attributes at the start of the selection, set up in the dialog, adds it
// behind the chosen row and applies it; Cancel adds nothing.
TEST(TextInspector, AStyleFromTheSelectionTakesItsAttributesAndCancelAddsNothing)
{
    const auto shown = openTextInspector();
    ASSERT_TRUE(shown);
    TextPane &pane = *shown->pane;
    const auto [frames, view] = typeIntoNewFrame(pane, QStringLiteral("one two"), 1, 0.5);
    ASSERT_TRUE(view);
    const auto storage = storageOf(frames.first());
    // Gives "two" a face and a size of its own. The selection covers exactly this run, so a style
    // made from it can be told from one made from the rest of the text.
    storage->addAttribute(FontAttributeName, QVariant::fromValue(fontNamed("DejaVuSerif-Bold", 20)),
                          Range(4, 3));
    editedView(pane)->setSelectedRange(Range(4, 3));
    shown->settle();
    const auto manager = pane.shown->document->model()->textStyleManager();
    const auto stylePane = styleListPaneAt(*shown, 1);
    ASSERT_TRUE(stylePane);
    const auto table = styleListTableOf(stylePane);
    ASSERT_TRUE(table);
    const qint64 before = manager->countOfStyles();

    // Right-clicks the first row and picks the entry of the table's menu.
    const auto fromMenu = [&](const QString &entry) {
        // Answers whether the entry was found enabled and clicked. It has to be called after
        // answerStyleDialog(), since the entry opens a modal dialog.
        auto *grid = styleListQtTable(table);
        // The pane lies below the character pane: the panel grows to show it.
        const Rect frame = shown->panel->window()->frame();
        shown->panel->window()->setFrame(Rect(frame.minX(), 20, frame.width(), 900));
        testsupport::spinEventLoop(100);
        QWidget *top = shown->panel->window()->widget();
        // The row's centre is given in the coordinates of the table's viewport, but the mouse
        // events below go to the top window, so the point is converted.
        const QPoint at = grid->viewport()->mapTo(top, styleListRowCenter(table, 0));
        bool chosen = false;
        // The menu is worked from a timer because an open pop-up menu can hold the right click in
        // an event loop of its own; code placed after the click might then not run until the menu
        // had closed.
        auto *poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [poll, entry, &chosen] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            // The timer stops before the entry is clicked, so that no further tick can work the
            // menu again while the dialog is coming up.
            poll->stop();
            poll->deleteLater();
            for (QAction *action : menu->actions())
                if (action->text() == entry && action->isEnabled()) {
                    // Raised before the click, which opens a dialog and may return only when that
                    // has closed.
                    chosen = true;
                    QTest::mouseClick(menu, Qt::LeftButton, {},
                                      menu->actionGeometry(action).center());
                    return;
                }
            // The entry is absent or disabled. Closing the menu lets the test go on; the wait
            // below then runs out after 4 seconds and the lambda answers false.
            menu->close();
        });
        poll->start(20);
        // The events go to the native window and not to the viewport, because Qt turns a right
        // click that arrives there into the context menu event. A click sent straight to a widget
        // brings no menu.
        QTest::mouseMove(top->windowHandle(), at);
        QTest::mouseClick(top->windowHandle(), Qt::RightButton, {}, at);
        testsupport::spinUntil([&] { return chosen; }, 4000);
        testsupport::spinEventLoop(100);
        return chosen;
    };

    bool seen = false;
    answerStyleDialog(false, &seen, QStringLiteral("style-from-selection-cancel.png"),
                      [](const ShownStyleDialog &) {});
    ASSERT_TRUE(fromMenu(QStringLiteral("Create from Selection")));
    testsupport::spinUntil([&] { return seen; });
    // Gives Cancel time to take effect before the styles are counted.
    testsupport::spinEventLoop(60);
    ASSERT_TRUE(seen);
    EXPECT_EQ(manager->countOfStyles(), before) << "Cancel adds nothing";

    seen = false;
    // Here the work only looks: the dialog must already show the family of the selected text,
    // which proves that the style was filled from the selection before the user touched anything.
    answerStyleDialog(true, &seen, QStringLiteral("style-from-selection.png"),
                      [](const ShownStyleDialog &dialog) {
                          const auto family = dialog.control<PopUpButton>("familyPopup");
                          ASSERT_TRUE(family);
                          EXPECT_EQ(family->titleOfSelectedItem(), QStringLiteral("DejaVu Serif"));
                      });
    ASSERT_TRUE(fromMenu(QStringLiteral("Create from Selection")));
    testsupport::spinUntil([&] { return seen; });
    testsupport::spinEventLoop(60);
    ASSERT_TRUE(seen);
    ASSERT_EQ(manager->countOfStyles(), before + 1);
    // The right click was on row 0, so the new style is expected at index 1. The cast also makes
    // sure that it is a text style, whose font can be read.
    const auto made = std::dynamic_pointer_cast<KPLTextStyle>(manager->styles().at(1));
    ASSERT_TRUE(made) << "behind the right-clicked first row";
    // Face and size both come from the run that was set up at the start: bold serif, 20 points.
    EXPECT_EQ(made->nameOfFont(), QStringLiteral("DejaVuSerif-Bold"));
    EXPECT_EQ(made->fontPointSize(), 20);
    // Index 5 lies within "two", the selection from 4 to 6.
    const auto representation = objectFromVariant<KPLGenericStyleRepresentation>(
        storage->attribute(KPLTextStyleAttributeName, 5));
    ASSERT_TRUE(representation);
    EXPECT_EQ(representation->style(), made) << "applied to the selection";
}

// While text is edited, a double click on a style's row opens its dialog in
// either style pane: the first click applies the style to the selected text,
// and the list, brought up to date with the text's new runs, still takes the
// second click as the end of a double click.
TEST(TextInspector, ADoubleClickOnAStyleRowWhileTextIsEditedOpensItsDialog)
{
    const auto shown = openTextInspector();
    ASSERT_TRUE(shown);
    TextPane &pane = *shown->pane;
    const auto [frames, view] = typeIntoNewFrame(pane, QStringLiteral("one two"), 1, 0.5);
    ASSERT_TRUE(view);
    const auto model = pane.shown->document->model();
    // The values are pane indexes for styleListPaneAt(): first the text styles, then the paragraph
    // styles.
    for (int kind : {1, 2}) {
        SCOPED_TRACE(kind);
        const auto stylePane = styleListPaneAt(*shown, kind);
        ASSERT_TRUE(stylePane);
        const auto table = styleListTableOf(stylePane);
        ASSERT_TRUE(table);
        // A style the text does not have yet, in the last row.
        const auto manager =
            kind == 1 ? std::static_pointer_cast<KPLGenericStyleManager>(model->textStyleManager())
                      : std::static_pointer_cast<KPLGenericStyleManager>(
                            model->textParagraphStyleManager());
        const KPLGenericStylePtr style =
            kind == 1
                ? KPLGenericStylePtr(KPLObject::createForDocument<KPLTextStyle>(model))
                : KPLGenericStylePtr(KPLObject::createForDocument<KPLTextParagraphStyle>(model));
        style->setName(QStringLiteral("Unused"));
        // An index equal to the count is one past the last style, so the new style is appended and
        // its row is count - 1 afterwards.
        manager->insertStyles({style}, IndexSet(manager->countOfStyles()));
        editedView(pane)->setSelectedRange(Range(0, 3));
        // The list has to show the added row before its position can be asked for.
        shown->settle();
        bool seen = false;
        answerStyleDialog(false, &seen,
                          QStringLiteral("style-double-click-while-editing-%1.png").arg(kind),
                          [](const ShownStyleDialog &) {});
        // The clicks are made by hand here, because doubleClickStyleRow() leaves no time between
        // them. The wait keeps the first click from pairing with one of the previous pass.
        testsupport::spinEventLoop(QApplication::doubleClickInterval() + 50);
        QWidget *viewport = styleListQtTable(table)->viewport();
        // Worked out once and used for both clicks. The point must not be asked for again in
        // between, as that could scroll the list and move the row.
        const QPoint at = styleListRowCenter(table, int(manager->countOfStyles()) - 1);
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
        // The text's runs change between the two clicks, as they do when a
        // hand makes the double click.
        testsupport::spinEventLoop(30);
        // Sent to the viewport taken before the first click, so the same view has to be in place
        // after the list was refreshed, and it has to take this as the end of the double click.
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
        testsupport::spinUntil([&] { return seen; });
        testsupport::spinEventLoop(60);
        EXPECT_TRUE(seen) << "the double click opened no dialog";
    }
}

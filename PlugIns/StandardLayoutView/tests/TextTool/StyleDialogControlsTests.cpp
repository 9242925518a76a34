// The text and paragraph style dialogs' shortcut recorder, colour label,
// colours, expansion and skew, writing direction, line height, linked
// character style and language, worked with real clicks and keys in the
// dialogs the style list panes open: OK keeps every change as one undo step,
// a recorded shortcut applies its style while text is edited, and the
// recorder refuses combinations a menu item or another style has.

#include "TextInspectorFixture.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLGenericStyleRepresentation/KPLGenericStyleRepresentation.h"
#include "DocumentModel/KPLStyleManager/KPLGenericStyleManager.h"
#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyle.h"
#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyleManager.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyle.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyleManager.h"
#include "Managers/VRNShortcutManager/VRNShortcutRecorderControl.h"
#include "VRNSorvinaAppKit.h"

#include "AppKit/Colors/VRNColorLabels/VRNColorLabels.h"
#include "Application/VRNHyphenationLanguages/VRNHyphenationLanguages.h"
#include "Categories/QORLocaleEntity.h"

#include "Interface/Alert.h"
#include "Interface/ComboBox.h"
#include "Interface/Event.h"
#include "Interface/Menu.h"
#include "Interface/MenuItem.h"
#include "Interface/SegmentedControl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;
using namespace texttooltests;

namespace {

// A key as the X server sends it: its key code and the modifiers.
struct DialogControlsKey
{
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    quint32 scanCode;
    const char *text;
};

QKeyEvent dialogControlsKeyPress(const DialogControlsKey &key)
{
    return QKeyEvent(QEvent::KeyPress, key.key, key.modifiers, key.scanCode, 0, 0,
                     QString::fromLatin1(key.text));
}

// The descriptor the recorder stores for the key.
QVariantMap dialogControlsShortcutOf(const DialogControlsKey &key)
{
    QKeyEvent press = dialogControlsKeyPress(key);
    const Event probe = Event::fromQKeyEvent(press, Point(), nullptr);
    return {
        {VRNShortcutKeyCodeKey, quint64(key.scanCode)},
        {VRNShortcutModifierFlagsKey,
         quint64(probe.modifierFlags()) &
             (ShiftKeyMask | ControlKeyMask | AlternateKeyMask | CommandKeyMask)},
        {VRNShortcutRecorderControl::CharactersKey, probe.charactersIgnoringModifiers().toLower()}};
}

// Clicks into the recorder (which starts recording) and presses the key.
void recordDialogShortcut(VRNShortcutRecorderControl &recorder, const DialogControlsKey &key)
{
    QWidget *frame = recorder.controlWidget();
    ASSERT_NE(frame, nullptr);
    QTest::mouseClick(frame, Qt::LeftButton, {}, QPoint(20, frame->height() / 2));
    testsupport::spinEventLoop(30);
    ASSERT_TRUE(recorder.isRecording());
    ASSERT_EQ(QApplication::focusWidget(), frame);
    QKeyEvent press = dialogControlsKeyPress(key);
    QApplication::sendEvent(frame, &press);
    testsupport::spinEventLoop(30);
}

QString dialogRecorderText(VRNShortcutRecorderControl &recorder)
{
    auto *label = recorder.controlWidget()->findChild<QLabel *>(QStringLiteral("shortcutLabel"));
    return label ? label->text() : QString();
}

// Clicks the label slot of a colour label control (16 points each).
void clickDialogColorLabel(VRNColorLabelWidget &control, int labelType)
{
    QWidget *host = control.widget();
    ASSERT_NE(host, nullptr);
    QTest::mouseClick(host, Qt::LeftButton, {}, QPoint(16 * labelType + 8, 8));
    testsupport::spinEventLoop(20);
}

// Types a value into an editable combo box and takes it with Tab.
void typeIntoDialogCombo(ComboBox &combo, const QString &text)
{
    auto *box = qobject_cast<QComboBox *>(combo.controlWidget());
    ASSERT_TRUE(box && box->lineEdit());
    QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
    QTest::keyClick(box->lineEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box->lineEdit(), text);
    // Tab takes the typed value and goes on to the next control; Return
    // would take it and press the dialog's OK as well.
    QTest::keyClick(box->lineEdit(), Qt::Key_Tab);
    testsupport::spinEventLoop(30);
}

void clickDialogSwitch(const ShownStyleDialog &dialog, const char *name)
{
    const auto control = dialog.control<Control>(name);
    ASSERT_TRUE(control) << name;
    auto *box = qobject_cast<QAbstractButton *>(control->controlWidget());
    ASSERT_NE(box, nullptr) << name;
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    testsupport::spinEventLoop(20);
}

KPLColorPtr documentColorNamed(const KPLDoc &model, const QString &name)
{
    for (const auto &style : model.colorManager()->styles())
        if (style->name() == name)
            return std::dynamic_pointer_cast<KPLColor>(style);
    return nullptr;
}

// Opens the dialog of the first style of a style list pane with a double
// click, works it and closes it with OK.
bool workFirstStyleDialog(const TextInspectorWindow &shown, int paneIndex, const QString &shot,
                          const std::function<void(const ShownStyleDialog &)> &work)
{
    const auto stylePane = styleListPaneAt(shown, paneIndex);
    const auto table = stylePane ? styleListTableOf(stylePane) : nullptr;
    if (!table)
        return false;
    bool seen = false;
    answerStyleDialog(true, &seen, shot, work);
    doubleClickStyleRow(table, 0);
    testsupport::spinUntil([&] { return seen; });
    testsupport::spinEventLoop(100);
    return seen;
}

} // namespace

// Every further control of the text style dialog reaches the style: the
// shortcut typed into the recorder, the colour label, the underline,
// strikethrough, outline and shadow colours, expansion and skew. OK keeps
// them as one undo step, and the shortcut then applies the style to the
// selected text while it is edited.
TEST(StyleDialogControls, TheTextStyleDialogSetsItsFurtherControlsAndTheShortcutApplies)
{
    const auto shown = openTextInspector();
    ASSERT_TRUE(shown);
    TextPane &pane = *shown->pane;
    const auto [frames, view] = typeIntoNewFrame(pane, QStringLiteral("one two"), 1, 0.5);
    ASSERT_TRUE(view);
    const auto model = pane.shown->document->model();
    const auto style =
        std::static_pointer_cast<KPLTextStyle>(model->textStyleManager()->styles().first());
    struct ColorCase
    {
        const char *popup;
        std::function<KPLColorPtr()> stored;
    };
    const QList<ColorCase> colors = {
        {"underlineColorPopup", [&] { return style->underlineColor(); }},
        {"strikethroughColorPopup", [&] { return style->strikethroughColor(); }},
        {"outlineColorPopup", [&] { return style->strokeColor(); }},
        {"shadowColorPopup", [&] { return style->shadowColor(); }},
    };
    QStringList chosen;
    ASSERT_FALSE(style->expanded());
    ASSERT_FALSE(style->obliqued());
    ASSERT_EQ(style->colorLabelType(), 0u);
    ASSERT_TRUE(style->shortcutDescriptor().isEmpty());
    const DialogControlsKey key{Qt::Key_7, Qt::ControlModifier | Qt::AltModifier, 16, "7"};
    shown->undo()->removeAllActions();

    QString recorderShows;
    ASSERT_TRUE(workFirstStyleDialog(
        *shown, 1, QStringLiteral("text-style-dialog-controls.png"),
        [&](const ShownStyleDialog &dialog) {
            const auto recorder = dialog.control<VRNShortcutRecorderControl>("shortcutRecorder");
            ASSERT_TRUE(recorder);
            recordDialogShortcut(*recorder, key);
            recorderShows = dialogRecorderText(*recorder);
            const auto label = std::dynamic_pointer_cast<VRNColorLabelWidget>(objectFromVariant(
                dialog.controller->valueForKey(QStringLiteral("colorLabelControl"))));
            ASSERT_TRUE(label);
            clickDialogColorLabel(*label, 3);
            // The shadow's colour needs a shadow style to keep it.
            clickDialogSwitch(dialog, "hasShadowControl");
            // Each pop-up gets another colour of its list than it shows.
            for (qsizetype i = 0; i < colors.size(); ++i) {
                const auto popup = dialog.control<PopUpButton>(colors.at(i).popup);
                ASSERT_TRUE(popup) << colors.at(i).popup;
                const QStringList titles = popup->itemTitles();
                ASSERT_GE(titles.size(), 2);
                QString title;
                for (qsizetype j = 0; j < titles.size() && title.isEmpty(); ++j) {
                    const QString candidate = titles.at((i + 1 + j) % titles.size());
                    if (!candidate.isEmpty() && candidate != popup->titleOfSelectedItem())
                        title = candidate;
                }
                chooseByTyping(*popup, title);
                EXPECT_EQ(popup->titleOfSelectedItem(), title);
                chosen.append(title);
            }
            clickDialogSwitch(dialog, "expandedControl");
            typeIntoDialogCombo(*dialog.control<ComboBox>("expansionFactor"),
                                QStringLiteral("1.2"));
            clickDialogSwitch(dialog, "obliquedControl");
            typeIntoDialogCombo(*dialog.control<ComboBox>("skewFactor"), QStringLiteral("-7.5"));
        }));

    EXPECT_EQ(recorderShows, QStringLiteral("Ctrl+Alt+7"));
    EXPECT_EQ(style->shortcutDescriptor(), dialogControlsShortcutOf(key));
    EXPECT_EQ(style->colorLabelType(), 3u);
    ASSERT_EQ(chosen.size(), colors.size());
    for (qsizetype i = 0; i < colors.size(); ++i) {
        const KPLColorPtr stored = colors.at(i).stored();
        ASSERT_TRUE(stored) << colors.at(i).popup;
        EXPECT_EQ(stored, documentColorNamed(*model, chosen.at(i))) << colors.at(i).popup;
    }
    EXPECT_TRUE(style->expanded());
    EXPECT_NEAR(style->expansionFactor(), 1.2, 1e-6);
    EXPECT_TRUE(style->obliqued());
    EXPECT_NEAR(style->obliqueness(), -7.5, 1e-6);

    ASSERT_TRUE(shown->undo()->canUndo());
    EXPECT_EQ(shown->undo()->undoActionName(), QStringLiteral("Style Changed"));
    shown->undo()->undo();
    EXPECT_TRUE(style->shortcutDescriptor().isEmpty());
    EXPECT_EQ(style->colorLabelType(), 0u);
    EXPECT_FALSE(style->expanded());
    EXPECT_FALSE(style->obliqued());
    EXPECT_FALSE(shown->undo()->canUndo()) << "one dialog, one step";
    shown->undo()->redo();
    ASSERT_EQ(style->shortcutDescriptor(), dialogControlsShortcutOf(key));

    // The shortcut typed while text is edited applies the style.
    editedView(pane)->setSelectedRange(Range(4, 3));
    shown->pane->shown->window->makeKeyAndOrderFront(nullptr);
    QWidget *canvas = pane.canvas->widget();
    ASSERT_NE(canvas, nullptr);
    canvas->setFocus();
    testsupport::spinEventLoop(30);
    QKeyEvent press = dialogControlsKeyPress(key);
    QApplication::sendEvent(canvas, &press);
    testsupport::spinEventLoop(50);
    const auto storage = storageOf(frames.first());
    const auto applied = objectFromVariant<KPLGenericStyleRepresentation>(
        storage->attribute(KPLTextStyleAttributeName, 5));
    ASSERT_TRUE(applied) << "the shortcut applied a style";
    EXPECT_EQ(applied->style(), style);
    EXPECT_EQ(storage->string(), QStringLiteral("one two")) << "and typed nothing";
}

// The paragraph style dialog's further controls reach the style: shortcut,
// colour label, writing direction, the kind and value of the line height,
// the linked character style and a language of the hyphenation
// dictionaries, listed by name. OK keeps them as one undo step.
TEST(StyleDialogControls, TheParagraphStyleDialogSetsItsFurtherControls)
{
    ASSERT_TRUE(layoutviewtests::loadHyphenatorPlugIn());
    const QList<std::shared_ptr<QORLocaleEntity>> languages =
        VRNHyphenationLanguages::localeEntities();
    ASSERT_FALSE(languages.isEmpty()) << "the tree's dictionaries";
    const auto shown = openTextInspector();
    ASSERT_TRUE(shown);
    const auto model = shown->pane->shown->document->model();
    const auto style = std::static_pointer_cast<KPLTextParagraphStyle>(
        model->textParagraphStyleManager()->styles().first());
    const auto characters = model->textStyleManager()->styles();
    ASSERT_FALSE(characters.isEmpty());
    const auto linked = characters.last();
    ASSERT_NE(style->textStyle(), linked);
    const auto language = languages.last();
    ASSERT_NE(style->textLocaleString(), language->locale().name());
    ASSERT_NE(style->baseWritingDirection(), 1);
    ASSERT_EQ(style->lineHeightType(), 0);
    const DialogControlsKey key{Qt::Key_8, Qt::ControlModifier | Qt::AltModifier, 17, "8"};
    shown->undo()->removeAllActions();

    QStringList listed;
    bool heightEnabledBefore = true;
    ASSERT_TRUE(workFirstStyleDialog(
        *shown, 2, QStringLiteral("paragraph-style-dialog-controls.png"),
        [&](const ShownStyleDialog &dialog) {
            const auto recorder = dialog.control<VRNShortcutRecorderControl>("shortcutRecorder");
            ASSERT_TRUE(recorder);
            recordDialogShortcut(*recorder, key);
            const auto label = std::dynamic_pointer_cast<VRNColorLabelWidget>(objectFromVariant(
                dialog.controller->valueForKey(QStringLiteral("colorLabelControl"))));
            ASSERT_TRUE(label);
            clickDialogColorLabel(*label, 5);

            const auto direction = dialog.control<SegmentedControl>("baseWritingDirectionControl");
            ASSERT_TRUE(direction);
            const auto segments = direction->controlWidget()->findChildren<QAbstractButton *>();
            ASSERT_EQ(segments.size(), 2);
            QTest::mouseClick(segments.at(1), Qt::LeftButton);
            testsupport::spinEventLoop(20);

            const auto height = dialog.control<TextField>("lineHeightTextField");
            ASSERT_TRUE(height);
            heightEnabledBefore = height->isEnabled();
            chooseByTyping(*dialog.control<PopUpButton>("lineHeightTypePopup"),
                           QStringLiteral("Exactly"));
            ASSERT_TRUE(height->isEnabled());
            typeIntoStyleDialogField(*height, QStringLiteral("20"));

            chooseByTyping(*dialog.control<PopUpButton>("textStylePopup"), linked->name());
            const auto languagePopup = dialog.control<PopUpButton>("languagePopupButton");
            ASSERT_TRUE(languagePopup);
            listed = languagePopup->itemTitles();
            chooseByTyping(*languagePopup, language->displayName());
        }));

    // "None", a separator, then the dictionaries' languages by name: every
    // hyphenation language, and those only the spell checker knows.
    ASSERT_GE(listed.size(), 2);
    EXPECT_EQ(listed.mid(0, 2), QStringList({QStringLiteral("None"), QString()}));
    for (const auto &entity : languages)
        EXPECT_TRUE(listed.contains(entity->displayName())) << entity->displayName().toStdString();
    EXPECT_FALSE(heightEnabledBefore) << "an automatic line height has no value to type";
    EXPECT_EQ(style->shortcutDescriptor(), dialogControlsShortcutOf(key));
    EXPECT_EQ(style->colorLabelType(), 5u);
    EXPECT_EQ(style->baseWritingDirection(), 1);
    EXPECT_EQ(style->lineHeightType(), 1);
    EXPECT_DOUBLE_EQ(style->minimumLineHeight(), 20);
    EXPECT_DOUBLE_EQ(style->maximumLineHeight(), 20);
    EXPECT_EQ(style->textStyle(), linked);
    EXPECT_EQ(style->textLocaleString(), language->locale().name());

    ASSERT_TRUE(shown->undo()->canUndo());
    shown->undo()->undo();
    EXPECT_TRUE(style->shortcutDescriptor().isEmpty());
    EXPECT_EQ(style->colorLabelType(), 0u);
    EXPECT_EQ(style->lineHeightType(), 0);
    EXPECT_NE(style->textStyle(), linked);
    EXPECT_NE(style->textLocaleString(), language->locale().name());
    EXPECT_FALSE(shown->undo()->canUndo()) << "one dialog, one step";
}

// The recorder refuses a combination a menu item has, one another style
// has and the one its own style has already, each with a beep and a sheet
// that names who has it, and a letter without Control, Option or Command
// with a beep; the style keeps its shortcut. A function key alone is
// taken, and the clear button then takes the shortcut away.
TEST(StyleDialogControls, TheShortcutRecorderRefusesTakenCombinationsAndClears)
{
    const auto shown = openTextInspector();
    ASSERT_TRUE(shown);
    const auto model = shown->pane->shown->document->model();
    const auto manager = model->textStyleManager();
    const auto edited = manager->styles().first();
    const auto other = KPLObject::createForDocument<KPLTextStyle>(model);
    other->setName(QStringLiteral("Other Style"));
    manager->insertStyles({other}, IndexSet(1));
    const DialogControlsKey own{Qt::Key_5, Qt::ControlModifier | Qt::AltModifier, 14, "5"};
    const DialogControlsKey others{Qt::Key_6, Qt::ControlModifier | Qt::AltModifier, 15, "6"};
    edited->setShortcutDescriptor(dialogControlsShortcutOf(own));
    other->setShortcutDescriptor(dialogControlsShortcutOf(others));
    // A menu whose item has Ctrl+E.
    const auto app = Application::sharedApplication();
    const MenuPtr previousMenu = app->mainMenu();
    auto menu = create<Menu>();
    auto submenu = create<Menu>();
    submenu->addItemWithTitle(QStringLiteral("Export Everything"), QStringLiteral("exportAll:"),
                              QStringLiteral("e"));
    menu->addItemWithTitle(QStringLiteral("File"), QString())->setSubmenu(submenu);
    app->setMainMenu(menu);

    QStringList sheets;
    int beeps = 0;
    const auto previousAlerts = Alert::setModalHandler([&](const Alert &alert) {
        sheets.append(alert.informativeText());
        return FirstButtonReturn;
    });
    const auto previousBeep = setBeepHandler([&] { ++beeps; });
    shown->undo()->removeAllActions();

    struct Refusal
    {
        DialogControlsKey key;
        QString named; // empty: refused without a sheet
    };
    const QList<Refusal> refusals = {
        {{Qt::Key_E, Qt::ControlModifier, 26, "e"}, QStringLiteral("Export Everything")},
        {others, other->name()},
        {own, edited->name()},
        {{Qt::Key_Q, Qt::NoModifier, 24, "q"}, QString()},
    };
    QList<int> beepsAfter;
    QList<qsizetype> sheetsAfter;
    QStringList shownAfter;
    QVariantMap whileOpen;
    QString functionKeyShows;
    QString clearedShows;
    ASSERT_TRUE(workFirstStyleDialog(
        *shown, 1, QStringLiteral("text-style-dialog-shortcut-refused.png"),
        [&](const ShownStyleDialog &dialog) {
            const auto recorder = dialog.control<VRNShortcutRecorderControl>("shortcutRecorder");
            ASSERT_TRUE(recorder);
            for (const Refusal &refusal : refusals) {
                recordDialogShortcut(*recorder, refusal.key);
                beepsAfter.append(beeps);
                sheetsAfter.append(sheets.size());
                shownAfter.append(dialogRecorderText(*recorder));
                QTest::keyClick(recorder->controlWidget(), Qt::Key_Escape);
            }
            whileOpen = edited->shortcutDescriptor();
            // A function key needs no modifier.
            recordDialogShortcut(*recorder, {Qt::Key_F5, Qt::NoModifier, 71, ""});
            functionKeyShows = dialogRecorderText(*recorder);
            auto *clear = recorder->controlWidget()->findChild<QToolButton *>(
                QStringLiteral("clearShortcutButton"));
            ASSERT_NE(clear, nullptr);
            QTest::mouseClick(clear, Qt::LeftButton);
            testsupport::spinEventLoop(30);
            clearedShows = dialogRecorderText(*recorder);
        }));
    Alert::setModalHandler(previousAlerts);
    setBeepHandler(previousBeep);
    app->setMainMenu(previousMenu);

    ASSERT_EQ(beepsAfter.size(), refusals.size());
    for (qsizetype i = 0; i < refusals.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(beepsAfter.at(i), i + 1) << "a beep for each refusal";
        EXPECT_EQ(shownAfter.at(i), QStringLiteral("Ctrl+Alt+5")) << "the shortcut stays";
        if (refusals.at(i).named.isEmpty()) {
            EXPECT_EQ(sheetsAfter.at(i), i) << "no sheet for a key that needs a modifier";
            continue;
        }
        ASSERT_EQ(sheetsAfter.at(i), i + 1);
        EXPECT_TRUE(sheets.at(i).contains(refusals.at(i).named)) << sheets.at(i).toStdString();
    }
    EXPECT_EQ(whileOpen, dialogControlsShortcutOf(own)) << "no refusal changed the style";
    EXPECT_EQ(functionKeyShows, QStringLiteral("F5"));
    EXPECT_EQ(clearedShows, QStringLiteral("Click to record a shortcut"));
    EXPECT_TRUE(edited->shortcutDescriptor().isEmpty()) << "the clear button took it away";
    EXPECT_EQ(other->shortcutDescriptor(), dialogControlsShortcutOf(others));
    ASSERT_TRUE(shown->undo()->canUndo());
    shown->undo()->undo();
    EXPECT_EQ(edited->shortcutDescriptor(), dialogControlsShortcutOf(own));
}

// A shortcut applies one style: the text and the paragraph style dialogs
// opened on two styles at once (the second row shift-clicked, then double
// clicked) leave the recorder unavailable, so a click and a key record
// nothing, and after OK neither style has a shortcut. Before, every edited
// style took the same one.
TEST(StyleDialogControls, DialogsOfSeveralStylesRecordNoShortcut)
{
    const auto shown = openTextInspector();
    ASSERT_TRUE(shown);
    const auto model = shown->pane->shown->document->model();
    struct Kind
    {
        int pane;
        std::shared_ptr<KPLGenericStyleManager> manager;
        std::function<KPLGenericStylePtr()> make;
    };
    const QList<Kind> kinds = {
        {1, model->textStyleManager(),
         [&] { return KPLObject::createForDocument<KPLTextStyle>(model); }},
        {2, model->textParagraphStyleManager(),
         [&] { return KPLObject::createForDocument<KPLTextParagraphStyle>(model); }},
    };
    const DialogControlsKey key{Qt::Key_9, Qt::ControlModifier | Qt::AltModifier, 18, "9"};
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.pane);
        if (kind.manager->styles().size() < 2) {
            const auto second = kind.make();
            second->setName(QStringLiteral("Second Style"));
            kind.manager->insertStyles({second}, IndexSet(1));
        }
        const auto styles = kind.manager->styles().mid(0, 2);
        for (const auto &style : styles)
            ASSERT_TRUE(style->shortcutDescriptor().isEmpty());
        const auto stylePane = styleListPaneAt(*shown, kind.pane);
        const auto table = stylePane ? styleListTableOf(stylePane) : nullptr;
        ASSERT_TRUE(table);
        shown->settle();
        clickStyleRow(table, 0);
        testsupport::spinEventLoop(QApplication::doubleClickInterval() + 50);
        QWidget *viewport = styleListQtTable(table)->viewport();
        const QPoint second = styleListRowCenter(table, 1);
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, second);
        ASSERT_EQ(table->selectedRowIndexes().count(), 2);

        bool seen = false;
        bool nameEnabled = true;
        bool enabled = true;
        bool recording = true;
        answerStyleDialog(true, &seen, QStringLiteral("style-dialog-several-%1.png").arg(kind.pane),
                          [&](const ShownStyleDialog &dialog) {
                              const auto name = dialog.control<TextField>("styleNameTextField");
                              ASSERT_TRUE(name);
                              nameEnabled = name->isEnabled();
                              const auto recorder =
                                  dialog.control<VRNShortcutRecorderControl>("shortcutRecorder");
                              ASSERT_TRUE(recorder);
                              enabled = recorder->isEnabled();
                              QWidget *frame = recorder->controlWidget();
                              QTest::mouseClick(frame, Qt::LeftButton, {},
                                                QPoint(20, frame->height() / 2));
                              testsupport::spinEventLoop(30);
                              recording = recorder->isRecording();
                              QKeyEvent press = dialogControlsKeyPress(key);
                              QApplication::sendEvent(frame, &press);
                              testsupport::spinEventLoop(30);
                          });
        QTest::mouseDClick(viewport, Qt::LeftButton, Qt::ShiftModifier, second);
        testsupport::spinUntil([&] { return seen; });
        testsupport::spinEventLoop(100);
        ASSERT_TRUE(seen);
        EXPECT_FALSE(nameEnabled) << "the dialog edits both styles";
        EXPECT_FALSE(enabled);
        EXPECT_FALSE(recording);
        for (const auto &style : styles)
            EXPECT_TRUE(style->shortcutDescriptor().isEmpty()) << style->name().toStdString();
    }
}

/*
 * Drives the shared font panel both by direct calls and by clicks in its widgets, and checks the
 * fonts and ligatures that result. The first test only converts fonts; the other two build an
 * editor window, whose text view must be first responder of the key window while the panel works
 * on its selection. A change is then read back from the attributes of the text storage, inside and
 * just outside the selected range. The panel is one object for all tests, so its last choice and
 * its visibility carry over unless a test sets them.
 */
#include "Foundation/UndoManager.h"
#include "Interface/Application.h"
#include "Interface/FontPanel.h"
#include "Interface/Window.h"
#include "Text/LayoutManager.h"
#include "Text/TextAttributes.h"
#include "Text/TextStorage.h"
#include "Text/TextView.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QWidget>

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// The tests need the DejaVu fonts installed. A missing one is recorded as a failure and replaced
// by a default Font, because a fatal assertion cannot be used in a function that returns a value.
Font fontNamed(const char *postScriptName, double size)
{
    const std::optional<Font> font =
        Font::withPostScriptName(QString::fromLatin1(postScriptName), size);
    EXPECT_TRUE(font) << postScriptName;
    return font.value_or(Font());
}

// A key window whose first responder is a rich text view holding
// "alpha beta gamma" in DejaVu Sans 12.
struct FontPanelEditor
{
    std::shared_ptr<Window> window;
    TextViewPtr view;

    // The window is shown before the view is put in and made first responder. The text gets its
    // font explicitly, so that the expected names and sizes do not depend on the default font.
    FontPanelEditor()
    {
        Application::sharedApplication();
        window = create<Window>(Rect(0, 0, 400, 200), TitledWindowMask | ClosableWindowMask);
        window->makeKeyAndOrderFront(nullptr);
        (void)QTest::qWaitForWindowExposed(window->widget());
        view = create<TextView>(Rect(0, 0, 400, 200));
        window->setContentView(view);
        window->makeFirstResponder(view);
        QCoreApplication::processEvents();
        AttributeDictionary attributes;
        attributes.insert(FontAttributeName, QVariant::fromValue(fontNamed("DejaVuSans", 12)));
        view->textStorage()->setAttributedString(
            AttributedString(QStringLiteral("alpha beta gamma"), attributes));
        view->setTypingAttributes(attributes);
    }
    // The panel is shared and outlives this editor, so it is closed here rather than left open for
    // the next test.
    ~FontPanelEditor()
    {
        FontPanel::sharedFontPanel()->close();
        window->close();
    }

    // Gives a default Font where the character has no font attribute, since an empty QVariant
    // converts to one.
    Font fontAt(qint64 index) const
    {
        return view->textStorage()->attributesAtIndex(index).value(FontAttributeName).value<Font>();
    }
};

// Finds the list by its object name and the row by its whole text, so "DejaVu Serif" does not pick
// a longer family name that contains it. Returns null if either is missing, which clickItem
// reports.
QListWidgetItem *itemWithText(QWidget *panel, const char *listName, const QString &text)
{
    auto *list = panel->findChild<QListWidget *>(QString::fromLatin1(listName));
    if (!list)
        return nullptr;
    const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

// Scrolls first because the row's rectangle is in viewport coordinates, and a row out of sight
// would be clicked outside the viewport. The click goes to the viewport, which is the widget that
// takes mouse events in a Qt item view.
void clickItem(QListWidgetItem *item)
{
    ASSERT_TRUE(item);
    QListWidget *list = item->listWidget();
    list->scrollToItem(item);
    QCoreApplication::processEvents();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    QCoreApplication::processEvents();
}

} // namespace

// What a choice makes of each run: a family keeps the size and the nearest
// weight and slant; a face keeps the size; a size keeps the face. Choices
// the panel cannot carry out leave the font as it was.
TEST(FontPanel, ConvertsRunsByTheLastChoice)
{
    Application::sharedApplication();
    const auto panel = FontPanel::sharedFontPanel();
    panel->setPanelFont(fontNamed("DejaVuSans", 12), false);

    struct Case
    {
        const char *from;
        double size;
        std::function<void()> choose;
        const char *expected;
        double expectedSize;
    };
    // The order of the rows matters, as the panel remembers the last choice. The two final rows
    // turn 10 pt into 36 only because chooseSize(36) ran before them.
    const std::vector<Case> cases{
        {"DejaVuSans-Bold", 18, [&] { panel->chooseFamily(QStringLiteral("DejaVu Serif")); },
         "DejaVuSerif-Bold", 18},
        {"DejaVuSans-Oblique", 9, [&] { panel->chooseFamily(QStringLiteral("DejaVu Serif")); },
         "DejaVuSerif-Italic", 9},
        {"DejaVuSans", 10, [&] { panel->chooseFamily(QStringLiteral("DejaVu Serif")); },
         "DejaVuSerif", 10},
        {"DejaVuSans", 10, [&] { panel->chooseFace(QStringLiteral("DejaVuSans-BoldOblique")); },
         "DejaVuSans-BoldOblique", 10},
        {"DejaVuSerif-Bold", 10, [&] { panel->chooseSize(36); }, "DejaVuSerif-Bold", 36},
        // Ignored: the previous choice (36 pt) stays the one that converts.
        {"DejaVuSans", 10, [&] { panel->chooseSize(-4); }, "DejaVuSans", 36},
        {"DejaVuSans", 10, [&] { panel->chooseFamily(QStringLiteral("No Such Family")); },
         "DejaVuSans", 36},
    };
    for (const Case &c : cases) {
        c.choose();
        // The choice is applied to the font passed in, not to the panel's own: the first row gives
        // bold at 18 pt although the panel was set to plain 12 pt.
        const Font converted = panel->convertFont(fontNamed(c.from, c.size));
        EXPECT_EQ(converted.postScriptName(), QString::fromLatin1(c.expected)) << c.from;
        EXPECT_DOUBLE_EQ(converted.pointSize(), c.expectedSize) << c.from;
    }
    // An invalid font stays invalid even with a size choice in force.
    EXPECT_FALSE(panel->convertFont(Font()).isValid());
}

// Picking a family in the shown panel changes the selected word only, as one
// undo step that puts the old fonts back; the panel follows the selection.
TEST(FontPanel, ChoosingInThePanelChangesTheSelectionUndoably)
{
    FontPanelEditor editor;
    const auto panel = FontPanel::sharedFontPanel();
    Application::sharedApplication()->sendAction(QStringLiteral("orderFrontFontPanel:"), nullptr,
                                                 nullptr);
    QWidget *widget = panel->panelWidget();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
    // Makes the editor's window key again after the panel was shown; the assertions below confirm
    // this before anything is clicked.
    editor.window->makeKeyAndOrderFront(nullptr);
    QCoreApplication::processEvents();

    editor.view->setSelectedRange(Range(6, 4)); // "beta"
    ASSERT_EQ(editor.window->firstResponder(), editor.view);
    ASSERT_TRUE(editor.window->isKeyWindow());
    // No events are processed after the selection is set, so the panel has to follow it at once.
    EXPECT_EQ(panel->panelFont().postScriptName(), QStringLiteral("DejaVuSans"));
    EXPECT_FALSE(panel->isMultiple());

    clickItem(itemWithText(widget, "families", QStringLiteral("DejaVu Serif")));
    // "beta" covers 6 to 9. Both its ends must change, while the spaces at 5 and 10 must keep the
    // old font.
    EXPECT_EQ(editor.fontAt(6).postScriptName(), QStringLiteral("DejaVuSerif"));
    EXPECT_EQ(editor.fontAt(9).postScriptName(), QStringLiteral("DejaVuSerif"));
    EXPECT_EQ(editor.fontAt(5).postScriptName(), QStringLiteral("DejaVuSans"));
    EXPECT_EQ(editor.fontAt(10).postScriptName(), QStringLiteral("DejaVuSans"));
    EXPECT_DOUBLE_EQ(editor.fontAt(6).pointSize(), 12);

    // A second click makes a second undo step, and the size must leave the family just chosen in
    // place.
    clickItem(itemWithText(widget, "sizes", QStringLiteral("24")));
    EXPECT_DOUBLE_EQ(editor.fontAt(6).pointSize(), 24);
    EXPECT_EQ(editor.fontAt(6).postScriptName(), QStringLiteral("DejaVuSerif"));

    // Across two fonts the panel says so.
    editor.view->setSelectedRange(Range(0, 10));
    EXPECT_TRUE(panel->isMultiple());
    EXPECT_EQ(widget->findChild<QLabel *>(QStringLiteral("sample"))->text(),
              QObject::tr("Multiple fonts selected"));

    auto undo = editor.view->undoManager();
    ASSERT_TRUE(undo);
    // Steps come back in reverse order: the first undo takes only the size from 24 to 12 and
    // leaves the serif family, and the second restores the family.
    undo->undo();
    EXPECT_DOUBLE_EQ(editor.fontAt(6).pointSize(), 12);
    EXPECT_EQ(editor.fontAt(6).postScriptName(), QStringLiteral("DejaVuSerif"));
    undo->undo();
    for (qint64 i : {0, 6, 9, 15})
        EXPECT_EQ(editor.fontAt(i), fontNamed("DejaVuSans", 12)) << i;
    EXPECT_EQ(editor.view->string(), QStringLiteral("alpha beta gamma"));
}

// The application's action brings up the typography panel, which lists the
// face's OpenType features and sets the ligatures of the selection.
TEST(FontPanel, TypographyPanelShowsFeaturesAndSetsLigatures)
{
    FontPanelEditor editor;
    const auto panel = FontPanel::sharedFontPanel();
    const QStringList tags = FontPanel::featureTagsOfFont(fontNamed("DejaVuSans", 12));
    EXPECT_TRUE(tags.contains(QStringLiteral("liga")));
    EXPECT_TRUE(tags.contains(QStringLiteral("kern")));
    EXPECT_TRUE(FontPanel::featureTagsOfFont(Font()).isEmpty());
    EXPECT_EQ(FontPanel::featureName(QStringLiteral("smcp")), QObject::tr("Small Capitals"));
    // The number is read without its leading zero, so "ss03" becomes set 3.
    EXPECT_EQ(FontPanel::featureName(QStringLiteral("ss03")), QObject::tr("Stylistic Set 3"));

    EXPECT_TRUE(Application::sharedApplication()->sendAction(
        QStringLiteral("orderFrontTypographyPanel:"), nullptr, nullptr));
    QWidget *typography = panel->typographyWidget();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(typography));
    EXPECT_TRUE(panel->isTypographyPanelVisible());
    editor.window->makeKeyAndOrderFront(nullptr);
    QCoreApplication::processEvents();
    editor.view->setSelectedRange(Range(0, 5));
    auto *features = typography->findChild<QListWidget *>(QStringLiteral("features"));
    ASSERT_TRUE(features);
    // The list must match the tags of DejaVu Sans, which is the font of the selected "alpha".
    EXPECT_EQ(features->count(), tags.size());

    auto *none = typography->findChild<QAbstractButton *>(QStringLiteral("ligatures0"));
    ASSERT_TRUE(none);
    // A radio button takes clicks on its circle and label only.
    QTest::mouseClick(none, Qt::LeftButton, {}, QPoint(8, none->height() / 2));
    // Confirms that the click hit the button, so that a failure below points to the attribute and
    // not to the click.
    EXPECT_TRUE(none->isChecked());
    QCoreApplication::processEvents();
    const QVariant ligatures =
        editor.view->textStorage()->attributesAtIndex(0).value(LigatureAttributeName);
    // Validity is checked first because a missing attribute would also read as 0 through toInt().
    EXPECT_TRUE(ligatures.isValid());
    EXPECT_EQ(ligatures.toInt(), 0);
    // Index 6 is the "b" of "beta", outside the selected 0 to 4, so it must not have the attribute
    // at all.
    EXPECT_FALSE(editor.view->textStorage()->attributesAtIndex(6).contains(LigatureAttributeName));
    EXPECT_EQ(panel->ligatures(), 0);

    // Only the typography panel was opened above, so the font panel is shown here to have its
    // picture taken.
    panel->panelWidget()->show();
    QCoreApplication::processEvents();
    panel->panelWidget()->grab().save(
        testsupport::screenshotPath(QStringLiteral("font-panel.png")));
    typography->grab().save(testsupport::screenshotPath(QStringLiteral("typography-panel.png")));
    // The panel was visible, so one toggle has to hide it.
    panel->toggleTypographyPanel();
    EXPECT_FALSE(panel->isTypographyPanelVisible());
}

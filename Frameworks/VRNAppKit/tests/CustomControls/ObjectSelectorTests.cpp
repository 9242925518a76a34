/*
 * Drives a control that steps through numbered objects, using real mouse and key events on its
 * buttons and text field. A small fixture places the control in a shown window and connects it to
 * a recorder, so a test can compare the index, the field's text and the number of actions sent
 * after each step. Indexes count from 0 while the field counts from 1, so index 1 reads as "2".
 */
#include "ControlTestSupport.h"
#include "TestSupport.h"

#include "AppKit/VRNObjectSelector/VRNObjectSelector.h"
#include "Interface/TextField.h"
#include "Text/TextView.h"

#include <QLineEdit>

#include <gtest/gtest.h>

using namespace platform;
using namespace controltest;

namespace {

class OddPagesOnly : public VRNObjectSelectorDelegate
{
public:
    bool objectSelectorShouldChangeToIndex(VRNObjectSelector &, long index) override
    {
        // Indexes 0, 2 and 4 pass, which the field shows as 1, 3 and 5; a move to 1 or 3 is
        // refused.
        return index % 2 == 0;
    }
};

struct Navigator
{
    std::shared_ptr<Window> window = shownWindow(300, 60);
    std::shared_ptr<VRNObjectSelector> selector = create<VRNObjectSelector>(Rect(10, 20, 200, 22));
    std::shared_ptr<ActionRecorder> recorder = create<ActionRecorder>();

    Navigator()
    {
        window->contentView()->addSubview(selector);
        selector->setTarget(recorder);
        selector->setAction(QStringLiteral("act:"));
        // The maximum is an index and not a count: 4 allows five objects, typed as 1 to 5.
        selector->setMaxObjectIndex(4);
        QCoreApplication::processEvents();
    }
    ~Navigator() { window->close(); }
    void click(int button)
    {
        QTest::mouseClick(selector->button(button)->controlWidget(), Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    // Typed where the keyboard is while the field edits: its field editor
    // (a field may already edit, when a button that was pressed and then
    // disabled handed the keyboard on to it).
    void type(const QString &text)
    {
        const auto field = selector->textField();
        // Selecting the old text first makes the typed text replace it. The editor is looked up
        // only afterwards, so that one started by the selection is found.
        field->selectText(nullptr);
        QWidget *edit =
            field->currentEditor() ? field->currentEditor()->widget() : field->controlWidget();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
};

TEST(ObjectSelector, ButtonsAndTypedPositionsMoveWithinTheRange)
{
    Navigator n;
    EXPECT_FALSE(n.selector->button(0)->isEnabled()); // at the first object
    EXPECT_FALSE(n.selector->button(1)->isEnabled());
    n.click(2);
    EXPECT_EQ(n.selector->objectIndex(), 1);
    EXPECT_EQ(n.selector->textField()->stringValue(), QStringLiteral("2"));
    n.click(3);
    EXPECT_EQ(n.selector->objectIndex(), 4);
    EXPECT_FALSE(n.selector->button(2)->isEnabled());
    EXPECT_FALSE(n.selector->button(3)->isEnabled());
    n.selector->setToNextObject(nullptr); // nothing beyond the last
    // Only the two clicks have counted; the step past the end sent no action.
    EXPECT_EQ(n.recorder->count, 2);

    n.type(QStringLiteral("3"));
    EXPECT_EQ(n.selector->objectIndex(), 2);
    // 99 would be index 98, so it is held at the last index, 4. Each of the three typed entries
    // sends one action, which takes the count from 2 to 5.
    n.type(QStringLiteral("99"));
    EXPECT_EQ(n.selector->objectIndex(), 4);
    n.type(QStringLiteral("first"));
    EXPECT_EQ(n.selector->objectIndex(), 0);
    EXPECT_EQ(n.recorder->count, 5);

    // A programmatic change clamps at the maximum and sends nothing.
    n.selector->setObjectIndex(7);
    EXPECT_EQ(n.selector->objectIndex(), 4);
    EXPECT_EQ(n.recorder->count, 5);
}

TEST(ObjectSelector, TheDelegateCanRefuseAndNamesShowInTheField)
{
    Navigator n;
    OddPagesOnly delegate;
    n.selector->setDelegate(&delegate);
    n.click(2); // to 1: refused
    EXPECT_EQ(n.selector->objectIndex(), 0);
    EXPECT_EQ(n.recorder->count, 0);
    // The delegate is a local passed by address and is destroyed before n, so it is detached once
    // the refusal has been checked.
    n.selector->setDelegate(nullptr);

    n.selector->setUseDisplayObject(true);
    n.selector->setDisplayObject(QStringLiteral("A-3"));
    EXPECT_EQ(n.selector->textField()->stringValue(), QStringLiteral("A-3"));
    EXPECT_FALSE(n.selector->textField()->isEditable());
    EXPECT_EQ(n.selector->textField()->controlWidget()->toolTip(), QStringLiteral("A-3"));
    n.selector->setDisplayObject(QVariant::fromValue(Rect(0, 0, 1, 1))); // neither: none
    EXPECT_FALSE(n.selector->displayObject().isValid());
    EXPECT_EQ(n.selector->textField()->stringValue(), QString());

    n.selector->setControlSize(VRNObjectSelector::ControlSize::Small);
    // The small size overrides the height of 22 given at creation. Buttons become squares of 19,
    // so button 1 starts at 19 and the field at 4 * 19 = 76.
    EXPECT_EQ(n.selector->frame().height(), 19);
    EXPECT_EQ(n.selector->button(1)->frame(), Rect(19, 0, 19, 19));
    EXPECT_EQ(n.selector->textField()->frame().minX(), 76);
    grabView(*n.selector).save(testsupport::screenshotPath(QStringLiteral("object-selector.png")));
}

} // namespace

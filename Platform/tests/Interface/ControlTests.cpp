#include "InterfaceTestSupport.h"

#include "Graphics/Color.h"
#include "Graphics/GraphicsContext.h"
#include "Interface/Button.h"
#include "Interface/ColorWell.h"
#include "Interface/ComboBox.h"
#include "Interface/Control.h"
#include "Interface/Formatter.h"
#include "Interface/Menu.h"
#include "Interface/PopUpButton.h"
#include "Interface/SegmentedControl.h"
#include "Interface/Slider.h"
#include "Interface/TextField.h"

#include <QAbstractButton>
#include <QColor>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QSlider>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Records the actions it receives with the sender's value.
class ActionRecorder : public View
{
    PLATFORM_OBJECT(ActionRecorder, View)
    bool acceptsFirstResponder() const override { return true; }
    void changed(Object *sender)
    {
        auto *control = dynamic_cast<Control *>(sender);
        received.push_back(control ? control->objectValue() : QVariant());
    }
    std::vector<QVariant> received;
};
PLATFORM_DEFINE_CLASS(ActionRecorder,
                      [](Class &cls) { cls.addAction("changed:", &ActionRecorder::changed); })

struct Form
{
    std::shared_ptr<Window> window = interfacetest::shownWindow(400, 300);
    std::shared_ptr<ActionRecorder> recorder = create<ActionRecorder>();

    Form()
    {
        recorder->setFrame(Rect(0, 0, 400, 300));
        window->contentView()->addSubview(recorder);
        window->makeFirstResponder(recorder);
    }
    ~Form() { window->close(); }

    template <class T> std::shared_ptr<T> add(std::shared_ptr<T> control)
    {
        control->setAction("changed:");
        recorder->addSubview(control);
        QCoreApplication::processEvents();
        return control;
    }
};

// Controls without a target send their action along the chain: the first
// responder of the key window takes it.
TEST(Controls, ButtonsSendTheirActionThroughTheChain)
{
    Form form;
    auto push = form.add(create<Button>(Rect(10, 10, 100, 30), "Push"));
    auto check = form.add(create<Button>(Rect(10, 50, 100, 30), "Check", ButtonType::Switch));
    QTest::mouseClick(push->controlWidget(), Qt::LeftButton);
    QTest::mouseClick(check->controlWidget(), Qt::LeftButton);
    ASSERT_EQ(form.recorder->received.size(), 2u);
    EXPECT_EQ(check->state(), 1);
    EXPECT_EQ(form.recorder->received[1].toLongLong(), 1);

    // Set by code: shown, nothing sent.
    check->setState(0);
    EXPECT_FALSE(qobject_cast<QAbstractButton *>(check->controlWidget())->isChecked());
    EXPECT_EQ(form.recorder->received.size(), 2u);

    // A disabled button takes no clicks.
    push->setEnabled(false);
    QTest::mouseClick(push->controlWidget(), Qt::LeftButton);
    EXPECT_EQ(form.recorder->received.size(), 2u);
}

class UpperCaseFormatter : public Formatter
{
public:
    QString stringForObjectValue(const QVariant &value) const override
    {
        return value.toString().toUpper();
    }
    bool getObjectValue(QVariant *value, const QString &string, QString *) const override
    {
        if (string.contains('!'))
            return false;
        *value = string.toLower();
        return true;
    }
};

TEST(Controls, TextFieldSendsWhenEditingEndsThroughItsFormatter)
{
    Form form;
    auto field = form.add(create<TextField>(Rect(10, 10, 200, 24)));
    field->setFormatter(std::make_shared<UpperCaseFormatter>());
    auto *edit = qobject_cast<QLineEdit *>(field->controlWidget());
    edit->setFocus();
    QTest::keyClicks(edit, "Hello");
    EXPECT_TRUE(form.recorder->received.empty()); // not continuous
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_FALSE(form.recorder->received.empty());
    EXPECT_EQ(form.recorder->received.back().toString(), "hello");
    EXPECT_EQ(edit->text(), "HELLO");

    field->setContinuous(true);
    form.recorder->received.clear();
    QTest::keyClicks(edit, "ab");
    EXPECT_EQ(form.recorder->received.size(), 2u);
}

// A pop-up's items are menu items: tags and represented objects stay with
// their items while items come and go, and the user's pick gives the item.
TEST(Controls, PopUpItemsKeepTagsAndRepresentedObjectsAndTheSelectionFollowsItsItem)
{
    Form form;
    auto popUp = form.add(create<PopUpButton>(Rect(10, 10, 150, 26)));
    auto makeItem = [](const QString &title, long tag) {
        auto item = std::make_shared<MenuItem>(title, QString());
        item->setTag(tag);
        item->setRepresentedObject(QStringLiteral("object-%1").arg(tag));
        return item;
    };
    const auto cyan = makeItem("Cyan", 10);
    popUp->addItem(cyan);
    popUp->addItem(makeItem("Magenta", 20));
    popUp->addItem(makeItem("Yellow", 30));
    EXPECT_EQ(popUp->selectedItem(), cyan);
    EXPECT_EQ(popUp->itemTitles(), (QStringList{"Cyan", "Magenta", "Yellow"}));

    popUp->selectItemWithTag(20);
    EXPECT_EQ(popUp->titleOfSelectedItem(), "Magenta");
    popUp->insertItem(makeItem("Black", 0), 0); // before the selection
    EXPECT_EQ(popUp->titleOfSelectedItem(), "Magenta");
    EXPECT_EQ(popUp->indexOfItemWithTag(30), 3);
    EXPECT_EQ(popUp->indexOfItemWithRepresentedObject(QStringLiteral("object-30")), 3);
    EXPECT_EQ(popUp->indexOfItemWithTag(99), -1);
    EXPECT_EQ(popUp->indexOfItem(cyan.get()), 1);

    popUp->removeItemAtIndex(1); // before the selection
    EXPECT_EQ(popUp->titleOfSelectedItem(), "Magenta");
    popUp->removeItemAtIndex(1); // the selection itself: the next item
    EXPECT_EQ(popUp->titleOfSelectedItem(), "Yellow");
    popUp->removeItemAtIndex(1); // the last one: the one before
    EXPECT_EQ(popUp->titleOfSelectedItem(), "Black");
    popUp->removeItemAtIndex(5); // out of range: nothing happens
    EXPECT_EQ(popUp->numberOfItems(), 1);

    popUp->addItemWithTitle("Spot");
    popUp->itemAtIndex(1)->setTag(7);
    auto *combo = qobject_cast<QComboBox *>(popUp->controlWidget());
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->count(), 2);
    form.recorder->received.clear();
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    ASSERT_EQ(form.recorder->received.size(), 1u);
    ASSERT_TRUE(popUp->selectedItem());
    EXPECT_EQ(popUp->selectedItem()->tag(), 7);

    popUp->removeAllItems();
    EXPECT_EQ(popUp->selectedItem(), nullptr);
    EXPECT_EQ(combo->count(), 0);
}

// An item given a new title (a colour renamed elsewhere) shows it at once,
// in the list and on the button; an item the pop-up no longer holds
// changes nothing.
TEST(Controls, APopUpShowsAnItemsNewTitleAtOnce)
{
    Form form;
    auto popUp = form.add(create<PopUpButton>(Rect(10, 10, 150, 26)));
    const auto cyan = std::make_shared<MenuItem>("Cyan", QString());
    const auto magenta = std::make_shared<MenuItem>("Magenta", QString());
    popUp->addItem(cyan);
    popUp->addItem(magenta);
    auto *combo = qobject_cast<QComboBox *>(popUp->controlWidget());
    ASSERT_TRUE(combo);
    cyan->setTitle("Sky");
    QCoreApplication::processEvents();
    EXPECT_EQ(combo->itemText(0), "Sky");
    EXPECT_EQ(combo->currentText(), "Sky");
    EXPECT_EQ(popUp->titleOfSelectedItem(), "Sky");
    popUp->removeItemAtIndex(1);
    magenta->setTitle("Rose");
    QCoreApplication::processEvents();
    EXPECT_EQ(popUp->itemTitles(), QStringList{"Sky"});
    EXPECT_EQ(combo->count(), 1);
}

// A colour well shows its colour flat, as the page draws it: no shading of
// the button lightens or darkens it, enabled or not.
TEST(Controls, AColorWellShowsItsColourAsThePageDrawsIt)
{
    Form form;
    auto well = form.add(create<ColorWell>(Rect(10, 10, 70, 28)));
    for (const Color &color : {Color::deviceRGB(0xE3 / 255.0, 0x3D / 255.0, 0x33 / 255.0),
                               Color::deviceCMYK(0.0, 0.8, 0.8, 0.1)}) {
        well->setColor(color);
        const RGBA drawn = color.toRGBA();
        for (const bool enabled : {true, false}) {
            well->setEnabled(enabled);
            QCoreApplication::processEvents();
            const QImage image = well->controlWidget()->grab().toImage();
            const QColor middle = image.pixelColor(image.width() / 2, image.height() / 2);
            EXPECT_NEAR(middle.red(), drawn.red * 255, 2) << enabled;
            EXPECT_NEAR(middle.green(), drawn.green * 255, 2) << enabled;
            EXPECT_NEAR(middle.blue(), drawn.blue * 255, 2) << enabled;
        }
    }
}

TEST(Controls, PopUpSliderAndSegmentsReportTheUsersChoice)
{
    Form form;
    auto popUp = form.add(create<PopUpButton>(Rect(10, 10, 150, 26)));
    popUp->addItemsWithTitles({"Points", "Millimetres", "Inches"});
    EXPECT_EQ(popUp->indexOfSelectedItem(), 0);
    popUp->controlWidget()->setFocus();
    QTest::keyClick(popUp->controlWidget(), Qt::Key_Down);
    EXPECT_EQ(popUp->titleOfSelectedItem(), "Millimetres");
    ASSERT_EQ(form.recorder->received.size(), 1u);
    EXPECT_EQ(form.recorder->received[0].toLongLong(), 1);

    auto slider = form.add(create<Slider>(Rect(10, 50, 200, 24)));
    slider->setMinValue(0);
    slider->setMaxValue(2);
    slider->setDoubleValue(0.5);
    EXPECT_EQ(qobject_cast<QSlider *>(slider->controlWidget())->value(), 2500);
    form.recorder->received.clear();
    slider->controlWidget()->setFocus();
    QTest::keyClick(slider->controlWidget(), Qt::Key_End);
    ASSERT_FALSE(form.recorder->received.empty());
    EXPECT_DOUBLE_EQ(slider->doubleValue(), 2.0);

    auto segments = form.add(create<SegmentedControl>(Rect(10, 90, 180, 26)));
    segments->setSegmentCount(3);
    for (int i = 0; i < 3; ++i)
        segments->setLabel(QStringLiteral("S%1").arg(i), i);
    form.recorder->received.clear();
    auto buttons = segments->controlWidget()->findChildren<QAbstractButton *>();
    ASSERT_EQ(buttons.size(), 3);
    QTest::mouseClick(buttons[2], Qt::LeftButton);
    EXPECT_EQ(segments->selectedSegment(), 2);
    ASSERT_EQ(form.recorder->received.size(), 1u);
}

// An editable combo box sends picked items and typed numbers (typed text
// that is no number stays text), and shows numbers with two decimals at most.
TEST(Controls, ComboBoxSendsPickedItemsAndTypedValues)
{
    Form form;
    auto box = form.add(create<ComboBox>(Rect(10, 130, 120, 26)));
    box->addItemsWithObjectValues({0.25, 0.5, 1.0, 2.0});
    box->setNumberOfVisibleItems(4);
    auto *combo = qobject_cast<QComboBox *>(box->controlWidget());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->maxVisibleItems(), 4);
    EXPECT_EQ(combo->itemText(0), QLocale().toString(0.25));

    // The arrow key picks the next item of the list.
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    ASSERT_FALSE(form.recorder->received.empty());
    EXPECT_DOUBLE_EQ(form.recorder->received.back().toDouble(), 0.5);

    form.recorder->received.clear();
    QLineEdit *line = combo->lineEdit();
    QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(line, QStringLiteral("-30"));
    QTest::keyClick(line, Qt::Key_Return);
    ASSERT_EQ(form.recorder->received.size(), 1u);
    EXPECT_EQ(form.recorder->received[0].typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(box->doubleValue(), -30);
    // A typed value that begins a listed one is taken as typed, not
    // completed to the item ("0" is not 0.25).
    QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(line, QStringLiteral("0"));
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_EQ(line->text(), QLocale().toString(0.0));
    EXPECT_DOUBLE_EQ(box->doubleValue(), 0);

    box->takeText(QStringLiteral("wide"));
    EXPECT_EQ(box->objectValue().toString(), "wide");
    box->setObjectValue(1.0 / 3);
    EXPECT_EQ(line->text(), QLocale().toString(0.33));
    box->setObjectValue(QVariant());
    EXPECT_TRUE(line->text().isEmpty());
}

// A cell that draws itself replaces the style's drawing; clicks still work.
class RedCell : public Cell
{
    PLATFORM_OBJECT(RedCell, Cell)
    bool drawsItself() const override { return true; }
    void drawWithFrame(const Rect &frame, View &, GraphicsContext &context) override
    {
        context.setFillColor(Color::deviceRGB(1, 0, 0));
        context.beginPath();
        context.moveTo(frame.minX(), frame.minY());
        context.lineTo(frame.maxX(), frame.minY());
        context.lineTo(frame.maxX(), frame.maxY());
        context.lineTo(frame.minX(), frame.maxY());
        context.closePath();
        context.fillPath();
    }
};
PLATFORM_DEFINE_CLASS(RedCell, [](Class &) {})

TEST(Controls, ACellThatDrawsReplacesTheStylesDrawing)
{
    Form form;
    auto button = form.add(create<Button>(Rect(10, 10, 80, 30), "Styled"));
    button->setCell(create<RedCell>());
    EXPECT_EQ(button->action(), "changed:"); // the settings moved to the new cell
    const QImage image = button->controlWidget()->grab().toImage();
    EXPECT_EQ(image.size(), QSize(80, 30));
    for (QPoint p : {QPoint(2, 2), QPoint(40, 15), QPoint(77, 27)})
        EXPECT_EQ(image.pixelColor(p), QColor(255, 0, 0)) << p.x() << "," << p.y();
    QTest::mouseClick(button->controlWidget(), Qt::LeftButton);
    EXPECT_EQ(form.recorder->received.size(), 1u);
}

// Labels: neither editable nor selectable, without bezel or background, in
// a colour of their own. A field whose look was never set keeps what its
// widget was given.
TEST(Controls, TextFieldsAsLabels)
{
    auto window = interfacetest::shownWindow(300, 100);
    auto plain = create<TextField>(Rect(10, 10, 200, 24));
    auto label = create<TextField>(Rect(10, 50, 200, 24));
    window->contentView()->addSubview(plain);
    window->contentView()->addSubview(label);
    auto *plainEdit = qobject_cast<QLineEdit *>(plain->controlWidget());
    auto *labelEdit = qobject_cast<QLineEdit *>(label->controlWidget());
    plainEdit->setFrame(false);
    plain->setStringValue("refreshed");
    EXPECT_FALSE(plainEdit->hasFrame());
    EXPECT_EQ(plainEdit->focusPolicy(), Qt::StrongFocus);

    label->setEditable(false);
    label->setSelectable(false);
    label->setBezeled(false);
    label->setDrawsBackground(false);
    label->setTextColor(Color::deviceRGB(1, 0, 0));
    label->setStringValue("Caption");
    EXPECT_FALSE(labelEdit->hasFrame());
    EXPECT_EQ(labelEdit->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(labelEdit->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(labelEdit->palette().color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_EQ(labelEdit->palette().color(QPalette::Base).alpha(), 0);
    EXPECT_FALSE(label->acceptsFirstResponder());
    // Selectable again: it takes clicks and, by a click, the keyboard; Tab
    // passes it, as it passes every field that cannot be edited.
    label->setSelectable(true);
    EXPECT_FALSE(labelEdit->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(labelEdit->focusPolicy(), Qt::ClickFocus);
    label->setEditable(true);
    EXPECT_EQ(labelEdit->focusPolicy(), Qt::StrongFocus);
    window->close();
}

} // namespace

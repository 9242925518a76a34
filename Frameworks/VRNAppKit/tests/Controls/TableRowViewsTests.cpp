/*
 * Checks that a table builds its rows and cells from a small model and that a selection reaches
 * what they draw. The model serves as both data source and delegate, so the names, row views and
 * cells all come from one vector of shared objects. The test shows the table in a window, reads
 * the objects back through the views, then selects by mouse and by keyboard and compares text
 * colours and pixels. Its steps build on each other: the Down key starts from the row that the
 * click selected.
 */
#include "AppKit/Controls/VRNLabeledImageTextTableCellView.h"
#include "AppKit/Controls/VRNObjectTableRowView.h"
#include "AppKit/QORColorTagView/QORColorTagView.h"

#include "Interface/Control.h"
#include "Interface/ImageView.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// The fields are public and have no change notification, so they must be filled in before the
// table asks for its views; a later change would not reach a cell by itself.
class MasterPage : public Object
{
    PLATFORM_OBJECT(MasterPage, Object)
public:
    QString name;
    QString shortcut;
    Color tag;
};

} // namespace

// Stands outside the unnamed namespace, which closes before it and opens again after it. The
// string gives the class a name that differs from its C++ one.
PLATFORM_DEFINE_CLASS_NAMED(MasterPage, "TableRowViewsTestMasterPage", [](Class &) {})

namespace {

QImage disc(const QColor &colour)
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so without this fill the corners around the disc could
    // show anything.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(1, 1, 14, 14));
    return image;
}

// The master pages of a document in a table, as the application's master
// page table shows them: each row view carries its master page, each cell
// shows a colour tag, the name, the key shortcut and a status image.
class MasterTable : public TableViewDataSource, public TableViewDelegate
{
public:
    std::vector<std::shared_ptr<MasterPage>> masters;

    int numberOfRowsInTableView(TableView &) override { return int(masters.size()); }
    // Ignores the column, as the table has just one. The row is used as an index without a check,
    // so it must stay below what numberOfRowsInTableView returns.
    QVariant objectValueForTableColumn(TableView &, TableColumn *, int row) override
    {
        return masters[size_t(row)]->name;
    }
    std::shared_ptr<TableRowView> rowViewForRow(TableView &, int row) override
    {
        auto rowView = create<VRNObjectTableRowView>();
        // The cast to ObjectPtr decides the type stored in the QVariant. The test reads it back
        // with value<ObjectPtr>(), which would give a null pointer if the variant held a
        // std::shared_ptr<MasterPage>.
        rowView->setObjectValue(QVariant::fromValue(ObjectPtr(masters[size_t(row)])));
        return rowView;
    }
    ViewPtr viewForTableColumn(TableView &, TableColumn *, int row) override
    {
        const auto &master = masters[size_t(row)];
        auto cell = create<VRNLabeledImageTextTableCellView>(Rect(0, 0, 300, 24));
        auto tag = create<QORColorTagView>(Rect(4, 4, 16, 16));
        tag->setColor(master->tag);
        // The title gets no text here, unlike the shortcut. The test expects the name returned by
        // objectValueForTableColumn to arrive in it, which is why the field is handed to the cell
        // as its text field.
        auto title = label(Rect(24, 0, 150, 24));
        auto shortcut = label(Rect(180, 0, 60, 24));
        shortcut->setStringValue(master->shortcut);
        // The left margin takes up a change of width, so the views on the right keep their
        // distance from the right edge: in a cell 340 wide the shortcut would start at 220 instead
        // of 180.
        shortcut->setAutoresizingMask(ViewMinXMargin);
        auto status = create<ImageView>(Rect(250, 4, 16, 16));
        status->setImage(disc(QColor(0, 160, 0)));
        status->setAutoresizingMask(ViewMinXMargin);
        auto right = create<ImageView>(Rect(276, 4, 16, 16));
        right->setAutoresizingMask(ViewMinXMargin);
        // The views have different pointer types, so the list names ViewPtr explicitly. Adding
        // them as subviews puts them on screen; the setters below tell the cell which view plays
        // which part, and both are needed.
        for (const ViewPtr &view :
             std::initializer_list<ViewPtr>{tag, title, shortcut, status, right})
            cell->addSubview(view);
        cell->setColorTagView(tag);
        cell->setTextField(title);
        cell->setShortcutTextField(shortcut);
        cell->setStatusImageView(status);
        cell->setRightImageView(right);
        return cell;
    }

private:
    static std::shared_ptr<TextField> label(const Rect &frame)
    {
        auto field = create<TextField>(frame);
        field->setEditable(false);
        field->setSelectable(false);
        field->setBezeled(false);
        // Without a background of its own the field lets the row's selection colour show through,
        // which the highlight check in the test depends on.
        field->setDrawsBackground(false);
        return field;
    }
};

std::shared_ptr<MasterPage> master(const QString &name, const QString &shortcut, const Color &tag)
{
    auto page = create<MasterPage>();
    page->name = name;
    page->shortcut = shortcut;
    page->tag = tag;
    return page;
}

// Reads the colour the window shows at a point of a view. The point is mapped to the window in
// widget coordinates, counted from the top left, then multiplied by the pixel ratio of the grab:
// (12, 12) at a ratio of 2 reads pixel (24, 24).
QColor windowPixelAt(const QImage &shot, const View &view, const Point &local)
{
    const QPoint p =
        view.widget()->mapTo(view.widget()->window(), QPoint(int(local.x), int(local.y)));
    const double dpr = shot.devicePixelRatio();
    return shot.pixelColor(int(p.x() * dpr), int(p.y() * dpr));
}

TEST(TableRowViews, RowsCarryTheirObjectsAndCellsShowTheirOutlets)
{
    // Declared before the window and the table, which get its plain address, so that it is
    // destroyed after the test's own references to them are gone.
    MasterTable model;
    model.masters = {master("A-Master", "Ctrl+1", Color::deviceRGB(0.9, 0.1, 0.1)),
                     master("B-Master", "Ctrl+2", Color::deviceRGB(0.1, 0.2, 0.9)),
                     master("C-Cover", "Ctrl+3", Color::deviceRGB(0.95, 0.75, 0.1))};
    auto window = create<Window>(Rect(100, 100, 320, 160), TitledWindowMask);
    window->setContentSize({320, 160});
    auto table = create<TableView>(Rect(0, 0, 320, 160));
    auto column = create<TableColumn>(QStringLiteral("master"));
    column->setWidth(300);
    table->addTableColumn(column);
    table->setDataSource(&model);
    table->setDelegate(&model);
    window->contentView()->addSubview(table);
    window->makeKeyAndOrderFront(nullptr);
    (void)QTest::qWaitForWindowExposed(window->widget());
    // Gives the table time to lay out its rows before their views are read.
    testsupport::spinEventLoop(20);

    for (int row = 0; row < 3; ++row) {
        auto rowView =
            std::dynamic_pointer_cast<VRNObjectTableRowView>(table->rowViewAtRow(row, false));
        ASSERT_TRUE(rowView) << row;
        // Compares pointers, so the row view must carry the very object of the model and not an
        // equal one.
        EXPECT_EQ(rowView->objectValue().value<ObjectPtr>(), model.masters[size_t(row)]);
        auto cell = std::dynamic_pointer_cast<VRNLabeledImageTextTableCellView>(
            table->viewAtColumn(0, row, false));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->textField()->stringValue(), model.masters[size_t(row)]->name);
        EXPECT_EQ(cell->shortcutTextField()->stringValue(), model.masters[size_t(row)]->shortcut);
        EXPECT_EQ(cell->colorTagView()->color(), model.masters[size_t(row)]->tag);
        EXPECT_TRUE(cell->statusImageView());
        // The right image view is connected but was never given an image, so it must exist and
        // stay empty.
        EXPECT_TRUE(cell->rightImageView()->image().isNull());
    }

    // A click on a cell's colour tag selects its row; the row view draws the
    // selection and the cell's texts turn light on it.
    auto second = std::dynamic_pointer_cast<VRNLabeledImageTextTableCellView>(
        table->viewAtColumn(0, 1, false));
    QWidget *tag = second->colorTagView()->widget();
    // The click goes to the tag's own widget and not to the table, so the row is selected only if
    // the tag does not keep the click to itself.
    QTest::mouseClick(tag, Qt::LeftButton, {}, tag->rect().center());
    EXPECT_EQ(table->selectedRow(), 1);
    EXPECT_TRUE(table->rowViewAtRow(1, false)->isSelected());
    const RGBA light = TableCellView::textColorForBackgroundStyle(BackgroundStyle::Dark).toRGBA();
    EXPECT_EQ(second->shortcutTextField()->textColor().toRGBA(), light);
    EXPECT_EQ(second->textField()->textColor().toRGBA(), light);

    // Lets the repaint after the selection happen before the window is grabbed.
    testsupport::spinEventLoop(50);
    const QImage shot = window->widget()->grab().toImage();
    shot.save(testsupport::screenshotPath(QStringLiteral("master-table.png")));
    // The tag's dot and the status image show in their rows; the selection
    // lies behind the second row's views.
    auto first = std::dynamic_pointer_cast<VRNLabeledImageTextTableCellView>(
        table->viewAtColumn(0, 0, false));
    // The middle of the 16 by 16 tag. Its red of 0.9 is about 230 of 255 and its green of 0.1
    // about 26, so the limits of 180 and 80 leave room for small colour differences.
    const QColor red = windowPixelAt(shot, *first->colorTagView(), Point(8, 8));
    EXPECT_GT(red.red(), 180);
    EXPECT_LT(red.green(), 80);
    const QColor green = windowPixelAt(shot, *first->statusImageView(), Point(8, 8));
    EXPECT_GT(green.green(), 120);
    EXPECT_LT(green.red(), 60);
    const QColor highlight = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
    // The match is exact, so the point must be clear of text: x = 170 lies near the end of the
    // title's frame, past the short name, and y = 2 lies above the letters.
    EXPECT_EQ(windowPixelAt(shot, *table->rowViewAtRow(1, false), Point(170, 2)), highlight);

    // The keyboard moves on; the texts of the row left turn dark again.
    auto *qtable = qobject_cast<QTableView *>(table->controlWidget());
    // The key goes to the inner Qt table, which moves from row 1 to row 2, the last one. The cell
    // in second is still the one of row 1, so its colour shows whether deselecting restored it.
    QTest::keyClick(qtable, Qt::Key_Down);
    EXPECT_EQ(table->selectedRow(), 2);
    EXPECT_FALSE(table->rowViewAtRow(1, false)->isSelected());
    EXPECT_EQ(second->shortcutTextField()->textColor().toRGBA(),
              TableCellView::textColorForBackgroundStyle(BackgroundStyle::Light).toRGBA());
    window->close();
}

} // namespace

/*
 * Drives the dash editor through its sheet, partly by calling its actions and partly with real key
 * and mouse events, and checks the pattern, the phase, the delegate calls and the result codes.
 * EditorSheet opens the sheet and gathers what comes back: the delegate counts changes, and the
 * completion callback appends each code. Handle positions are computed by calcHandles, so the
 * tests call it before they read handles or the phase handle. The crowding test uses a bare view
 * without a sheet.
 */
#include "ControlTestSupport.h"
#include "TestSupport.h"

#include "AppKit/Dialogs/VRNDashEditor/VRNDashEditor.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <cmath>

#include <gtest/gtest.h>

using namespace platform;
using namespace controltest;

namespace {

class Owner : public VRNDashEditorDelegate
{
public:
    int changes = 0;
    void dashDidChange(VRNDashEditor &) override { ++changes; }
};

std::vector<double> patternOf(const VRNStrokeDashPtr &dash)
{
    return dash->dashPattern();
}

// The sheet's callback captures this and the editor is given the address of owner, so a fixture
// has to stay where it was built. The destructor's body runs before the members go, so a cancel
// there still finds results and owner alive.
struct EditorSheet
{
    std::shared_ptr<Window> parent = shownWindow(500, 400);
    std::shared_ptr<VRNDashEditor> editor = create<VRNDashEditor>();
    Owner owner;
    std::vector<long> results;

    explicit EditorSheet(std::initializer_list<double> pattern)
    {
        // The delegate is set before the sheet begins, because beginning already reports one
        // change, which the first test counts.
        editor->setDelegate(&owner);
        auto dash = VRNStrokeDash::dashWithPattern(pattern);
        dash->setScalesToLineWidth(false);
        editor->beginSheetWithDash(dash, parent, [this](long code) { results.push_back(code); });
        (void)QTest::qWaitForWindowExposed(editor->window()->widget());
        QCoreApplication::processEvents();
    }
    ~EditorSheet()
    {
        // A test that ended its sheet itself leaves no sheet parent, so it gets no second result
        // code here.
        if (editor->window()->sheetParent())
            editor->cancel(nullptr);
        parent->close();
    }
};

TEST(DashEditor, TheCountButtonsGrowAndShrinkThePattern)
{
    EditorSheet s({8, 2});
    EXPECT_EQ(s.owner.changes, 1); // once as the sheet begins
    EXPECT_EQ(s.editor->countButtons()->selectedSegment(), 0);
    // Segment n stands for 2 * (n + 1) lengths: segment 2 gives six, filled up with ones, and
    // segment 0 cuts the pattern back to the first two. Each change of count is reported once,
    // which takes the owner's counter from 1 to 3.
    s.editor->countButtons()->setSelectedSegment(2);
    s.editor->dashCountMatrixAction(nullptr);
    EXPECT_EQ(patternOf(s.editor->dash()), (std::vector<double>{8, 2, 1, 1, 1, 1}));
    // Fields beyond the pattern's six lengths are both disabled and emptied.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(s.editor->lengthField(i)->isEnabled(), i < 6) << i;
        EXPECT_EQ(s.editor->lengthField(i)->stringValue().isEmpty(), i >= 6) << i;
    }
    EXPECT_EQ(s.editor->lengthField(0)->stringValue(), QStringLiteral("8"));
    EXPECT_EQ(s.editor->countButtons()->selectedSegment(), 2);
    s.editor->countButtons()->setSelectedSegment(0);
    s.editor->dashCountMatrixAction(nullptr);
    EXPECT_EQ(patternOf(s.editor->dash()), (std::vector<double>{8, 2}));
    EXPECT_EQ(s.owner.changes, 3);

    // With the preview switch off the owner hears nothing.
    s.editor->previewCheckbox()->setState(0);
    s.editor->countButtons()->setSelectedSegment(1);
    s.editor->dashCountMatrixAction(nullptr);
    EXPECT_EQ(patternOf(s.editor->dash()), (std::vector<double>{8, 2, 1, 1}));
    EXPECT_EQ(s.owner.changes, 3);
}

TEST(DashEditor, TypedLengthsBecomeThePattern)
{
    EditorSheet s({4, 2});
    auto *edit = qobject_cast<QLineEdit *>(s.editor->lengthField(1)->controlWidget());
    ASSERT_TRUE(edit);
    edit->setFocus();
    // With the old text selected, the typed digits replace the "2" instead of being added to it.
    // Return then commits the field.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("6.5"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(patternOf(s.editor->dash()), (std::vector<double>{4, 6.5}));
    // Negative lengths are taken as positive; all zero makes the first 1.
    s.editor->lengthField(0)->setStringValue(QStringLiteral("0"));
    s.editor->lengthField(1)->setStringValue(QStringLiteral("0"));
    s.editor->dashValueAction(nullptr);
    EXPECT_EQ(patternOf(s.editor->dash()), (std::vector<double>{1, 0}));
}

TEST(DashEditor, HandlesStepDownWhenCrowded)
{
    // A handle's left edge is 4 plus the running sum of the lengths up to its own: 4 + 4 = 8, then
    // 8.5, 11.5 and 14.5. Being 8 wide, each is centred on the end of its length on a line that
    // starts at x = 8. The lower row lies 9 down, a handle's height and one point more.
    auto view = create<VRNDashEditView>(Rect(0, 0, 396, 146));
    view->setDash(VRNStrokeDash::dashWithPattern({4, 0.5, 3, 3}));
    view->dash()->setScalesToLineWidth(false);
    view->calcHandles();
    const auto &h = view->handles();
    ASSERT_EQ(h.size(), 4u);
    const double row = view->lineY() + 12;
    EXPECT_EQ(h[0], Rect(8, row, 8, 8));
    EXPECT_EQ(h[1], Rect(8.5, row + 9, 8, 8));
    EXPECT_EQ(h[2], Rect(11.5, row, 8, 8)); // clear of handle 1: back on the row
    EXPECT_EQ(h[3], Rect(14.5, row + 9, 8, 8));
    EXPECT_EQ(view->phaseHandle(), Rect(8, view->lineY() + 2, 5, 10));
}

// Real drags in the sheet's preview: a length handle follows the mouse, the
// phase stays within the pattern.
TEST(DashEditor, DraggingHandlesEditsLengthsAndPhase)
{
    EditorSheet s({4, 2});
    auto view = s.editor->editView();
    view->calcHandles();
    const Rect handle1 = view->handles().at(1);
    const Point grab(handle1.midX(), handle1.midY());
    const int before = s.owner.changes;
    // The line starts at x = 8 and the first length takes 4, so letting go at x = 20 leaves 20 - 8
    // - 4 = 8 for the second.
    drag(*view, {grab, Point(16, grab.y), Point(20, grab.y)});
    EXPECT_EQ(patternOf(s.editor->dash()), (std::vector<double>{4, 8}));
    EXPECT_GT(s.owner.changes, before);
    EXPECT_EQ(s.editor->lengthField(1)->stringValue(), QStringLiteral("8"));
    EXPECT_EQ(view->selection(), -1);

    const QImage image = grabView(*view);
    image.save(testsupport::screenshotPath(QStringLiteral("dash-editor-preview.png")));

    view->calcHandles();
    const Rect phase = view->phaseHandle();
    const Point phaseGrab(phase.minX() + 1, phase.midY());
    // Dragging left of the line's start stops the phase at 0. The handle is then back where it
    // was, so the next drag can grab the same point. Going far to the right stops at 4 + 8 = 12.
    drag(*view, {phaseGrab, Point(2, phaseGrab.y)});
    EXPECT_EQ(s.editor->dash()->phase(), 0);
    drag(*view, {phaseGrab, Point(300, phaseGrab.y)});
    EXPECT_EQ(s.editor->dash()->phase(), 12); // the pattern's length
}

// A pattern scaled to the width of a zero-width line: the handles stand at
// the pattern's own lengths and a drag gives finite lengths.
TEST(DashEditor, AZeroWidthLineScaledToItsWidthStaysEditable)
{
    EditorSheet s({4, 2});
    s.editor->dash()->setScalesToLineWidth(true);
    auto view = s.editor->editView();
    // Multiplying by a width of 0 would put the handles on top of each other, and dividing a
    // dragged distance by it would give infinity. The expected edges, 4 + 4 = 8 and 4 + 6 = 10,
    // are those of the unscaled lengths.
    view->setLineWidth(0);
    view->calcHandles();
    ASSERT_EQ(view->handles().size(), 2u);
    EXPECT_EQ(view->handles()[0].minX(), 8);
    EXPECT_EQ(view->handles()[1].minX(), 10);
    const Rect handle1 = view->handles()[1];
    drag(*view, {Point(handle1.midX(), handle1.midY()), Point(20, handle1.midY())});
    EXPECT_EQ(patternOf(s.editor->dash()), (std::vector<double>{4, 8}));
    view->calcHandles();
    const Rect phase = view->phaseHandle();
    // The phase is measured from the line's start at x = 8, so x = 12 gives about 4.
    drag(*view, {Point(phase.minX() + 1, phase.midY()), Point(12, phase.midY())});
    EXPECT_NEAR(s.editor->dash()->phase(), 4, 0.5);
    EXPECT_TRUE(std::isfinite(s.editor->dash()->phase()));
    (void)grabView(*view); // the preview draws a solid hairline
}

TEST(DashEditor, OkAndCancelEndTheSheetWithTheirCodes)
{
    EditorSheet s({3, 1});
    s.editor->ok(nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(s.results, std::vector<long>{1});
    EXPECT_FALSE(s.editor->window()->isVisible());

    // The next sheet starts from the owner's dash again; a cancel keeps the
    // editor's changes for the owner to ignore.
    s.editor->beginSheetWithDash(VRNStrokeDash::dashWithPattern({5, 5}), s.parent,
                                 [&](long code) { s.results.push_back(code); });
    s.editor->countButtons()->setSelectedSegment(1);
    s.editor->dashCountMatrixAction(nullptr);
    s.editor->cancel(nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(s.results, (std::vector<long>{1, 0}));
    EXPECT_EQ(patternOf(s.editor->dash()), (std::vector<double>{5, 5, 1, 1}));

    // Escape, where the keyboard is, ends the sheet as Cancel does.
    s.editor->beginSheetWithDash(VRNStrokeDash::dashWithPattern({5, 5}), s.parent,
                                 [&](long code) { s.results.push_back(code); });
    QWidget *sheet = s.editor->window()->widget();
    (void)QTest::qWaitForWindowExposed(sheet);
    QCoreApplication::processEvents();
    QWidget *focus = QApplication::focusWidget();
    // The key goes to the focus widget only if that belongs to the sheet; focus may be elsewhere
    // or nowhere, and then the sheet's own widget gets it.
    QTest::keyClick(focus && focus->window() == sheet ? focus : sheet, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(s.results, (std::vector<long>{1, 0, 0}));
    EXPECT_FALSE(s.editor->window()->isVisible());

    EXPECT_THROW(s.editor->beginSheetWithDash(nullptr, nullptr, {}), AssertionFailure);
}

} // namespace

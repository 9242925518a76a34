// Table frames: a table whose rows run through a chain of frames, the part
// each frame shows, the cell selection shared by the frames' views, and the
// grid drawn as help lines.

#include "TestSupport.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentRepresentationController/KPLContentRepresentationView.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLTableFrameTypeHandler/KPLTableFrameTypeHandler.h"
#include "DocumentModel/KPLTableFrameTypeHandler/VRNTableCellRectDescriptor.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

#include "Graphics/CairoContext.h"
#include "Runtime/Exception.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

using platform::Rect;

// A table content shown by a chain of frames of 100 x 60 points.
struct TableChain
{
    // The first frame gives the chain its pipe and the later frames are inserted into it. The
    // constructor checks nothing itself, so a test that wants a clear failure asserts handler and
    // pipe before using them.
    explicit TableChain(qsizetype frames)
    {
        const auto type = std::static_pointer_cast<KPLContentType>(
            KPLObjectTypeHandler::createType(KPLTableFrameTypeHandler::staticClass()));
        content = KPLContent::contentOfContentType(type);
        handler = dynamic_cast<KPLTableFrameTypeHandler *>(content->contentTypeHandler());
        for (qsizetype i = 0; i < frames; ++i) {
            // The path is centred on the origin, running from -50 to 50 across and from -30 to 30
            // down, which gives the 100 x 60 points.
            auto shape = KPLShapeRepresentation::shapeRepresentationOfShape(
                KPLVectorShape::shapeWithBezierPath(
                    platform::BezierPath::withRect({-50, -30, 100, 60})));
            // Frame 0 shows the table content itself. A later frame starts with a fresh content of
            // the same type and becomes part of the table by joining the pipe.
            auto member = KPLContentRepresentation::contentRepresentationOfContent(
                i == 0 ? content : KPLContent::contentOfContentType(type), shape.get());
            shape->setContentRepresentation(member);
            // The pipe has to be taken from the first member before a second one is inserted, or
            // the else branch would go through a null pointer.
            if (i == 0)
                pipe = member->contentPipe();
            else
                pipe->insertContentRepresentation(member, i);
            // The members were handed a bare pointer to their shape and the loop's own pointer
            // ends with the pass, so the list holds the shapes for as long as the chain lives.
            shapes.append(shape);
        }
    }
    // The table's size, given to the chain as a new content's size is.
    void setSize(quint64 rows, quint64 columns)
    {
        // Both counts are written to the content before the pipe is given its values, so the chain
        // is handed rows and columns together.
        handler->setNumberOfRows(rows, *content);
        handler->setNumberOfColumns(columns, *content);
        handler->setTypeDependentValuesToContentPipe(pipe.get());
    }
    std::shared_ptr<KPLContentRepresentation> member(qsizetype i) const
    {
        // The index must be below the number of frames, since at() does not accept one out of
        // range.
        return pipe->pipedContentRepresentations().at(i);
    }
    std::shared_ptr<KPLContentRepresentationView> viewOf(qsizetype i) const
    {
        // The tree is made without a document view. The cast gives null if its root is of another
        // class, so callers assert the result before using it.
        return std::dynamic_pointer_cast<KPLContentRepresentationView>(
            member(i)->createViewTreeForDocumentView(nullptr, {}));
    }

    KPLContentPtr content;
    // Not owned here. It is null if the content's type handler turns out to be of another class.
    KPLTableFrameTypeHandler *handler = nullptr;
    std::shared_ptr<KPLContentPipe> pipe;
    QList<KPLShapeRepresentationPtr> shapes;
};

} // namespace

TEST(TableFrames, ANewTableIsOneCellShownWhole)
{
    TableChain chain(1);
    ASSERT_TRUE(chain.handler);
    ASSERT_TRUE(chain.pipe);
    EXPECT_EQ(chain.content->attribute(KPLTableRowCountAttribute).toULongLong(), 1u);
    EXPECT_EQ(chain.content->attribute(KPLTableColumnCountAttribute).toULongLong(), 1u);
    // Cell rectangles count in cells, not points: x and width are columns, y and height are rows.
    EXPECT_EQ(chain.handler->cellRectOfContentRepresentation(*chain.member(0)), (Rect{0, 0, 1, 1}));
    EXPECT_EQ(chain.handler->countOfRowsOfTableRepresentation(*chain.member(0)), 1);
    EXPECT_TRUE(chain.handler->isContentValid(chain.content.get()));
    EXPECT_FALSE(chain.handler->allowsEditingOfContentRepresentation(chain.member(0).get()));

    chain.setSize(5, 4);
    // Five rows and four columns give width 4 and height 5, so swapped arguments would show here.
    EXPECT_EQ(chain.handler->cellRectOfContentPipe(*chain.pipe), (Rect{0, 0, 4, 5}));
    EXPECT_TRUE(chain.handler->layoutHolesOfPipe(*chain.pipe).isEmpty());
    // Table chains are neither split nor merged.
    platform::Error error;
    std::shared_ptr<KPLContentPipe> left, right;
    qint64 cut = 0;
    // A refused merge answers with a null pipe, a refused split with false, and the cut index with
    // NotFound.
    EXPECT_EQ(chain.handler->mergeContentPipe(chain.pipe, chain.pipe, &cut, &error), nullptr);
    EXPECT_FALSE(chain.handler->splitContentPipe(chain.pipe, 1, &left, &right, 0, &error));
    EXPECT_EQ(chain.handler->contentCutIndexForContentRepresentationView(nullptr, 0),
              platform::Range::NotFound);
}

TEST(TableFrames, FlowStatesAndChainFlags)
{
    struct Case
    {
        qsizetype frames;
        Rect shown; // by the first frame
        KPLContentFlowState state;
        // Expected of the first frame: 2 when another frame follows it, 0 when it stands alone.
        unsigned flags;
    };
    // The table has 5 rows and 4 columns. A lone frame showing 3 rows leaves two over and
    // overflows, while the same rectangle with a second frame behind it counts as showing content.
    // A rectangle without width, or with NotFound as its origin, is empty.
    const QList<Case> cases{
        {1, {0, 0, 4, 3}, KPLContentFlowStateOverflow, 0},
        {2, {0, 0, 4, 3}, KPLContentFlowStateShowsContent, 2},
        {1, {0, 0, 4, 5}, KPLContentFlowStateShowsContent, 0},
        {1, {0, 0, 0, 3}, KPLContentFlowStateEmpty, 0},
        {1, {double(platform::Range::NotFound), 0, 4, 3}, KPLContentFlowStateEmpty, 0},
    };
    for (const Case &c : cases) {
        // A new chain for each case keeps the rectangle set in one from reaching the next.
        TableChain chain(c.frames);
        chain.setSize(5, 4);
        chain.handler->setCellRect(c.shown, *chain.member(0));
        const auto view = chain.viewOf(0);
        ASSERT_TRUE(view);
        EXPECT_EQ(chain.handler->flowStateOfPipeableContentRepresentationView(view.get()), c.state)
            << c.frames << " " << platform::stringFromRect(c.shown).toStdString();
        EXPECT_EQ(chain.handler->flagsOfPipeableContentRepresentation(chain.member(0).get()),
                  c.flags);
        if (c.frames == 2) {
            // Asked just for the chain of two, because member(1) is out of range in a chain of
            // one. The last frame answers 1 where the first answers 2.
            EXPECT_EQ(chain.handler->flagsOfPipeableContentRepresentation(chain.member(1).get()),
                      1u);
        }
    }
}

TEST(TableFrames, SelectionsOfRowsColumnsAndCells)
{
    TableChain chain(2);
    chain.setSize(5, 4);
    // The selection is reached through the sharing made for the pipe, so this test needs no view
    // of a single frame. The steps below work on the same sharing, and a new select call replaces
    // what was selected before.
    const auto sharing = KPLContentRepresentationViewSharing::sharingForContentPipe(chain.pipe);
    auto *h = chain.handler;
    EXPECT_TRUE(h->selectedRectsOfSharing(sharing.get()).isEmpty());

    // A selected row spans the whole width: row 2 of four columns is {0, 2, 4, 1}. Extending it to
    // row 3 keeps the origin and makes the height 2.
    h->selectRow(2, sharing.get());
    EXPECT_EQ(h->selectedRectsOfSharing(sharing.get()), (QList<Rect>{{0, 2, 4, 1}}));
    h->extendRowSelectionToIndex(3, sharing.get());
    EXPECT_EQ(h->selectedRectsOfSharing(sharing.get()), (QList<Rect>{{0, 2, 4, 2}}));

    // Two rows apart: extending does nothing; none selected: nothing either.
    platform::IndexSet rows;
    // Rows 0 and 3 do not touch, so they come back as two rectangles instead of one that would
    // take in rows 1 and 2.
    rows.add(0);
    rows.add(3);
    h->selectRows(rows, sharing.get());
    EXPECT_EQ(h->selectedRectsOfSharing(sharing.get()), (QList<Rect>{{0, 0, 4, 1}, {0, 3, 4, 1}}));
    h->extendRowSelectionToIndex(4, sharing.get());
    EXPECT_EQ(h->selectedRectsOfSharing(sharing.get()).size(), 2);
    h->deselectAllOfSharing(sharing.get());
    h->extendColumnSelectionToIndex(2, sharing.get());
    EXPECT_TRUE(h->selectedRectsOfSharing(sharing.get()).isEmpty());

    // Columns 1 and 2 over all five rows are {1, 0, 2, 5}, and the two separate rows selected
    // earlier play no part in it.
    h->selectColumn(1, sharing.get());
    h->extendColumnSelectionToIndex(2, sharing.get());
    EXPECT_EQ(h->selectedRectsOfSharing(sharing.get()), (QList<Rect>{{1, 0, 2, 5}}));
    // The selection covers columns 1 and 2. Column 2 is inside, while column 3 is its right edge,
    // which no longer belongs to it.
    EXPECT_EQ(h->indexOfSelectedRectAtPoint({2, 4}, sharing.get()), 0);
    EXPECT_EQ(h->indexOfSelectedRectAtPoint({3, 4}, sharing.get()), platform::Range::NotFound);

    // The point selects the single cell {3, 1, 1, 1}. The rectangle added next covers columns 2
    // and 3 of the same row, so the merged result equals the added one.
    h->selectPoint({3, 1}, sharing.get());
    h->addSelectedRect({2, 1, 2, 1}, sharing.get()); // overlaps: merged
    EXPECT_EQ(h->selectedRectsOfSharing(sharing.get()), (QList<Rect>{{2, 1, 2, 1}}));
    h->selectAllOfSharing(sharing.get());
    EXPECT_EQ(h->selectedRectsOfSharing(sharing.get()), (QList<Rect>{{0, 0, 4, 5}}));
    // The sharing carries the selection to every frame of the chain.
    EXPECT_EQ(sharing->selectedRects(), (QList<Rect>{{0, 0, 4, 5}}));
    // One rectangle is selected, so index 3 is out of range. That raises an assertion, unlike
    // extending rows or columns with nothing selected, which is ignored.
    EXPECT_THROW(h->extendSelectedRectAtIndex(3, {1, 1}, sharing.get()),
                 platform::AssertionFailure);
}

TEST(TableFrames, RectanglesRelativeToEachFrame)
{
    TableChain chain(2);
    chain.setSize(5, 4);
    // The first frame shows rows 0 and 1, the second rows 2 to 4, both across all four columns.
    chain.handler->setCellRect({0, 0, 4, 2}, *chain.member(0));
    chain.handler->setCellRect({0, 2, 4, 3}, *chain.member(1));
    const auto rects = VRNRectArray::integerRectArray();
    // Rows 3 and 4 lie wholly in the second frame. Its first row is 2, so relative to the frame
    // the rectangle begins at row 3 - 2 = 1, and the first frame gets nothing.
    rects->addRect({1, 3, 2, 2});
    EXPECT_EQ(chain.handler->makeCellRectArray(*rects, *chain.member(1))->rects(),
              (QList<Rect>{{1, 1, 2, 2}}));
    EXPECT_TRUE(chain.handler->makeCellRectArray(*rects, *chain.member(0))->rects().isEmpty());

    rects->addRect({0, 1, 1, 2}); // spans both frames
    const auto descriptor =
        VRNTableCellRectDescriptor::descriptorWithCellRectArray(*rects, chain.pipe);
    EXPECT_EQ(descriptor->contentPipe(), chain.pipe);
    EXPECT_EQ(descriptor->typeHandler().get(), chain.handler);
    const auto perFrame = descriptor->coreTableCellRectDescriptors();
    // Asserted because the lines below index both entries.
    ASSERT_EQ(perFrame.size(), 2);
    EXPECT_EQ(perFrame.at(0)->tableContentRepresentation(), chain.member(0));
    EXPECT_EQ(perFrame.at(0)->arrayOfCellMatrices().size(), 1); // {0, 1, 1, 1}
    // The second frame has {1, 1, 2, 2} from the first rectangle and {0, 0, 1, 1} from the second,
    // whose row 2 is the frame's row 0.
    EXPECT_EQ(perFrame.at(1)->arrayOfCellMatrices().size(), 2);
}

TEST(TableFrames, InsertedColumnsReachEveryFrameAndMarkLayoutHoles)
{
    TableChain chain(3);
    chain.setSize(3, 1);
    for (qsizetype i = 0; i < 3; ++i)
        EXPECT_EQ(chain.handler->countOfColumnsOfTableRepresentation(*chain.member(i)), 1);
    // The call names the content and no frame, yet the column count must rise from 1 to 2 in all
    // three frames.
    chain.handler->insertNumberOfColumns(1, 20, 0, *chain.content);
    for (qsizetype i = 0; i < 3; ++i)
        EXPECT_EQ(chain.handler->countOfColumnsOfTableRepresentation(*chain.member(i)), 2) << i;
    EXPECT_EQ(chain.handler->layoutHolesOfPipe(*chain.pipe).indexes(), (QList<qint64>{0, 1, 2}));

    // Emptied by hand, so that the holes found next come from the invalidation alone.
    chain.handler->setLayoutHolesOfPipe(*chain.pipe, {});
    // Invalidating from the middle frame marks that frame and the one after it. Frame 0 stands
    // before it and stays unmarked.
    chain.handler->invalidateTableContentRepresentationsOfPipe(*chain.pipe, *chain.member(1));
    EXPECT_EQ(chain.handler->layoutHolesOfPipe(*chain.pipe).indexes(), (QList<qint64>{1, 2}));
    // A new content for the chain empties them.
    chain.handler->setTypeDependentValuesToContentPipe(chain.pipe.get());
    EXPECT_TRUE(chain.handler->layoutHolesOfPipe(*chain.pipe).isEmpty());
}

TEST(TableFrames, CellsUnderThePointerAndTheGridDrawn)
{
    TableChain chain(1);
    // This overload sets the rows through the frame's representation, whereas setSize writes the
    // counts to the content. Both are brought to two rows before the second column goes in.
    chain.handler->setNumberOfRows(2, 1, *chain.member(0), KPLTransformMode::Carry);
    chain.setSize(2, 1);
    chain.handler->insertColumnToTableRepresentation(*chain.member(0), 1, 50,
                                                     KPLTransformMode::Carry);
    const auto view = chain.viewOf(0);
    ASSERT_TRUE(view);
    ASSERT_TRUE(chain.handler->cellViewAtRowIndex(1, 1, *view));
    const Rect table = view->pathBounds();

    // A point in the lower right cell: column 1, row 1.
    const Rect lowerRight = chain.handler->cooRectForSelectedRect({1, 1, 1, 1}, view.get());
    EXPECT_GT(lowerRight.width(), 0);
    // The middle of the cell keeps the point clear of the grid lines, where two cells meet.
    const platform::Point inside{lowerRight.minX() + lowerRight.width() / 2,
                                 lowerRight.minY() + lowerRight.height() / 2};
    EXPECT_EQ(chain.handler->pointForMouseLocation(inside, nullptr, view.get()),
              (platform::Point{1, 1}));
    // Two cells wide: from the first cell to the last.
    const Rect both = chain.handler->cooRectForSelectedRect({0, 1, 2, 1}, view.get());
    EXPECT_EQ(both,
              chain.handler->cooRectForSelectedRect({0, 1, 1, 1}, view.get()).united(lowerRight));

    // The grid as help lines: rows' top edges and the cells' left edges.
    QImage image(int(table.width()) + 20, int(table.height()) + 20,
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // The inner block ends the context and its scope before the image is saved and its pixels
        // are read.
        platform::CairoContext context(image, 1.0, true, true);
        platform::GraphicsContextScope scope(context);
        // Moves the table's corner to (10, 10). With the image 20 pixels larger than the table, a
        // margin of about 10 is left on all sides for lines on the outer edge.
        context.translateCTM(10 - table.minX(), 10 - table.minY());
        chain.handler->drawHelplinesRect({}, 0, 1, view.get(), chain.member(0).get());
    }
    image.save(testsupport::screenshotPath(QStringLiteral("table-frame-grid.png")));
    qsizetype inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != QColor(Qt::white))
                ++inked;
    // More ink than one line across and one line down would leave: a table of 100 x 60 would need
    // over 160 pixels that are not white.
    EXPECT_GT(inked, int(table.width() + table.height()));
}

// 10,000 model commands of mixed kinds (moves, rotations, flips, stacking
// order, guides, page formats, new texts) on a 500-page document with a frame
// on every page, each one undo step; then all of them undone, then all
// redone. Each pass must stay under 100 ms on one core.
// Also one live-update step of a drag that rotates 100 selected frames: under
// 1 ms. And the page commands at the front of 500 facing pages with a frame
// on every page (a page inserted and re-paired, the last page moved to the
// front, the first page deleted, the first page given another master), each
// done, undone and redone: under 5 ms a step.

#include "BenchmarkMain.h"
#include "DocumentTestSupport.h"
#include "SteadyFigure.h"

#include "DocumentModel/KPLHelplineShapeRepresentation/KPLHelplineShapeRepresentation.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayerRepresentation.h"
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModelCommands/Pages/VRNAddHelplineShapeRepresentationCmd.h"
#include "DocumentModelCommands/Pages/VRNDeletePageCmd.h"
#include "DocumentModelCommands/Pages/VRNMovePageCmd.h"
#include "DocumentModelCommands/Pages/VRNNewPageCmd.h"
#include "DocumentModelCommands/Pages/VRNSetMasterPageContainerCmd.h"
#include "DocumentModelCommands/Pages/VRNSetPageFormatCmd.h"
#include "DocumentModelCommands/RepresentationContainer/VRNBringToFrontCmd.h"
#include "DocumentModelCommands/Spreads/VRNNewMasterSpreadCmd.h"
#include "DocumentModelCommands/Transformations/VRNFlipItemCmd.h"
#include "DocumentModelCommands/Transformations/VRNMoveRelativeCmd.h"
#include "DocumentModelCommands/Transformations/VRNRotateItemCmd.h"

#include "Commands/ApplicationCommands.h"
#include "Foundation/UndoManager.h"
#include "Runtime/AllocatorSettings.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <random>

namespace {

constexpr int commandCount = 10000;
// Move, rotate, flip, bring to front, add guide, set page format.
constexpr int kindCount = 6;

// The document, its frames (one a page) and the spreads they stand in.
struct CommandedDocument
{
    explicit CommandedDocument(bool facing = false)
        : document(scope.makeDocument(settings(facing))),
          pages(std::dynamic_pointer_cast<KPLPageLayoutManager>(
              document->model()->layoutPageManager()))
    {
        for (const KPLPageRepresentationPtr &page : pages->pageRepresentations()) {
            const KPLPageContainerPtr spread = KPLPageContainer::pageContainerOfObject(*page);
            const auto layer = spread->containerLayerRepresentationsOfDocumentLayers()
                                   .first()
                                   ->pageContainerLayer();
            const platform::Rect bounds = page->transformedBounds();
            auto frame = platform::create<KPLShapeRepresentation>();
            frame->initWithBounds({-50, -30, 100, 60}, nullptr, document->model());
            frame->translateTo({bounds.midX(), bounds.midY()}, KPLTransformMode::Carry);
            layer->addSubRepresentation(frame);
            frames.append(frame);
            spreads.append(spread);
        }
        pageList = pages->pageRepresentations();
        document->undoManager()->removeAllActions();
    }

    static QVariantMap settings(bool facing)
    {
        QVariantMap values = coretests::defaultDocumentSettings(500);
        values.insert(KPLDefaultDocDoublePages, facing);
        return values;
    }

    template <typename T> bool run(const std::function<bool(T &)> &prepare)
    {
        document->undoManager()->beginUndoGrouping();
        auto command = VRNAppKit::createCommand<T>();
        const bool done = prepare(*command) && VRNAppKit::processCommand(command, nullptr);
        document->undoManager()->endUndoGrouping();
        return done;
    }

    // One command of the given kind, or of a kind chosen by the generator.
    void runOne(std::mt19937 &random, int kind = -1)
    {
        const auto pick = [&](int count) {
            return std::uniform_int_distribution<int>(0, count - 1)(random);
        };
        const KPLShapeRepresentationPtr frame = frames.at(pick(int(frames.size())));
        const int chosen = pick(kindCount);
        switch (kind < 0 ? chosen : kind) {
        case 0:
            return (void)run<VRNMoveRelativeCmd>([&](VRNMoveRelativeCmd &c) {
                return c.prepareWithItems({frame}, {double(pick(21) - 10), double(pick(21) - 10)},
                                          KPLTransformMode::Carry, nullptr);
            });
        case 1:
            return (void)run<VRNRotateItemCmd>([&](VRNRotateItemCmd &c) {
                c.setTransformMode(KPLTransformMode::Carry);
                return c.prepareWithItem(frame, double(pick(30) + 1), frame->currentPosition(),
                                         nullptr);
            });
        case 2:
            return (void)run<VRNFlipItemCmd>([&](VRNFlipItemCmd &c) {
                c.setTransformMode(KPLTransformMode::Carry);
                return c.prepareWithItem(frame, true, false, frame->currentPosition(), nullptr);
            });
        case 3:
            return (void)run<VRNBringToFrontCmd>([&](VRNBringToFrontCmd &c) {
                return c.prepareWithSubRepresentations({frame}, nullptr);
            });
        case 4: {
            const KPLPageContainerPtr spread = spreads.at(pick(int(spreads.size())));
            auto guide = KPLHelplineShapeRepresentation::helplineShapeWithShape(
                KPLVectorShape::shapeWithBezierPath(platform::BezierPath::withRect({0, 0, 100, 0})),
                KPLHelplineUserType, KPLHelplineHorizontalLineFlag, nullptr, document->model());
            return (void)run<VRNAddHelplineShapeRepresentationCmd>(
                [&](VRNAddHelplineShapeRepresentationCmd &c) {
                    return c.prepareWithPageContainer(spread, guide, nullptr);
                });
        }
        default: {
            const KPLPageRepresentationPtr page = pageList.at(pick(int(pageList.size())));
            return (void)run<VRNSetPageFormatCmd>([&](VRNSetPageFormatCmd &c) {
                return c.prepareWithPageLayoutManager(
                    pages, {page}, KPLPageFormat::pageFormatWithStandardFormat(pick(2) ? 4 : 5),
                    nullptr);
            });
        }
        }
    }

    coretests::TestDomainScope scope;
    VRNDocumentPtr document;
    KPLPageLayoutManagerPtr pages;
    QList<KPLShapeRepresentationPtr> frames;
    QList<KPLPageContainerPtr> spreads;
    QList<KPLPageRepresentationPtr> pageList; // the commands change formats, not pages
};

CommandedDocument &commandedDocument()
{
    static CommandedDocument document;
    return document;
}

enum Pass { Do = 0, UndoAll = 1, RedoAll = 2 };

void BM_TenThousandCommands(benchmark::State &state)
{
    CommandedDocument &commanded = commandedDocument();
    const platform::UndoManagerPtr undo = commanded.document->undoManager();
    const auto pass = Pass(state.range(0));
    std::mt19937 random(2026);
    const auto doAll = [&] {
        for (int i = 0; i < commandCount; ++i)
            commanded.runOne(random);
    };
    const auto undoAll = [&] {
        while (undo->canUndo())
            undo->undo();
    };
    // What the model and the undo stack hold more after the commands: the
    // guides they add and the records of what they changed, nothing that
    // grows with the document.
    const auto heapInUse = [] { return double(mallinfo2().uordblks); };
    double heapGrowth = 0;
    // Every iteration starts from and returns to the same document.
    for (auto _ : state) {
        state.PauseTiming();
        undo->removeAllActions();
        if (pass != Do)
            doAll();
        if (pass == RedoAll)
            undoAll();
        const double heapBefore = heapInUse();
        state.ResumeTiming();
        if (pass == Do)
            doAll();
        else if (pass == UndoAll)
            undoAll();
        else
            while (undo->canRedo())
                undo->redo();
        state.PauseTiming();
        heapGrowth = heapInUse() - heapBefore;
        if (pass != UndoAll)
            undoAll();
        state.ResumeTiming();
    }
    state.counters["commands"] = commandCount;
    if (pass == Do)
        state.counters["heapBytesPerCommand"] = heapGrowth / commandCount;
}
BENCHMARK(BM_TenThousandCommands)
    ->ArgName("pass")
    ->Arg(Do)
    ->Arg(UndoAll)
    ->Arg(RedoAll)
    ->Unit(benchmark::kMillisecond)
    ->Apply(steadyFigure);

// What the undo stack holds per command of one kind: the heap that 1,000
// commands of that kind leave in use, per command. A command on one frame
// keeps what it changed of that frame, never a copy of a page or of the
// document.
void BM_HeapPerCommandKind(benchmark::State &state)
{
    CommandedDocument &commanded = commandedDocument();
    const platform::UndoManagerPtr undo = commanded.document->undoManager();
    const int kind = int(state.range(0));
    constexpr int kindCommands = 1000;
    std::mt19937 random(2026);
    double heapGrowth = 0;
    for (auto _ : state) {
        undo->removeAllActions();
        const double heapBefore = double(mallinfo2().uordblks);
        for (int i = 0; i < kindCommands; ++i)
            commanded.runOne(random, kind);
        heapGrowth = double(mallinfo2().uordblks) - heapBefore;
        while (undo->canUndo())
            undo->undo();
    }
    undo->removeAllActions();
    state.counters["heapBytesPerCommand"] = heapGrowth / kindCommands;
}
BENCHMARK(BM_HeapPerCommandKind)
    ->ArgName("kind")
    ->DenseRange(0, kindCount - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// One step of a rotation drag of 100 selected frames: the tool gives every
// item its angle for this step, then the command updates them live.
void BM_LiveRotateHundredFrames(benchmark::State &state)
{
    CommandedDocument &commanded = commandedDocument();
    const QList<KPLShapeRepresentationPtr> selection = commanded.frames.mid(0, 100);
    const auto rotate = VRNAppKit::createCommand<VRNRotateItemCmd>();
    rotate->setTransformMode(KPLTransformMode::Carry);
    for (const KPLShapeRepresentationPtr &frame : selection)
        rotate->setValuesForItem(frame, 1, frame->currentPosition());
    for (auto _ : state) {
        for (const KPLShapeRepresentationPtr &frame : selection)
            rotate->setValuesForItem(frame, 1, frame->currentPosition());
        if (!VRNAppKit::executeCommandWithLiveUpdate(rotate, nullptr))
            state.SkipWithError("live update refused");
    }
    // The drag is called off: the frames go back to where they started.
    VRNAppKit::undoCommandWithLiveUpdate(rotate, nullptr);
    state.counters["frames"] = double(selection.size());
}
BENCHMARK(BM_LiveRotateHundredFrames)->Unit(benchmark::kMicrosecond)->Apply(steadyFigure);

CommandedDocument &facingDocument()
{
    static CommandedDocument document(true);
    return document;
}

enum PageCommand {
    NewPageAtFront = 0,
    MoveLastPageToFront = 1,
    DeleteFirstPage = 2,
    MasterOfFirstPage = 3
};

// One page command at the front of 500 facing pages; the pass says which
// step is timed: its do, its undo or its redo.
void BM_PageCommandAtFront(benchmark::State &state)
{
    CommandedDocument &commanded = facingDocument();
    const platform::UndoManagerPtr undo = commanded.document->undoManager();
    const KPLPageLayoutManagerPtr &pages = commanded.pages;
    const auto kind = PageCommand(state.range(0));
    const auto pass = Pass(state.range(1));
    const auto model = commanded.document->model();
    const auto masters =
        std::dynamic_pointer_cast<KPLPageLayoutManager>(model->masterPageManager());
    if (kind == MasterOfFirstPage && masters->countPageContainerRepresentations() < 2) {
        commanded.run<VRNNewMasterSpreadCmd>([&](VRNNewMasterSpreadCmd &c) {
            return c.prepareWithDocumentModel(model, 2, KPLPageFormat::defaultFormat(), 1, nullptr);
        });
        undo->removeAllActions();
    }
    const auto doIt = [&] {
        const QList<KPLPageRepresentationPtr> all = pages->pageRepresentations();
        switch (kind) {
        case NewPageAtFront:
            return commanded.run<VRNNewPageCmd>([&](VRNNewPageCmd &c) {
                c.setReformatPages(true);
                return c.prepareWithPageLayoutManager(pages, 1, 0, KPLPageFormat::defaultFormat(),
                                                      nullptr, nullptr);
            });
        case MoveLastPageToFront:
            return commanded.run<VRNMovePageCmd>([&](VRNMovePageCmd &c) {
                return c.prepareWithPageLayoutManager(pages, {all.last()}, 0, nullptr);
            });
        case DeleteFirstPage:
            return commanded.run<VRNDeletePageCmd>([&](VRNDeletePageCmd &c) {
                return c.prepareWithPageLayoutManager(pages, {all.first()}, nullptr);
            });
        default: {
            const auto master = masters->pageContainerRepresentationAtIndex(
                all.first()->masterPageContainer() ==
                        masters->pageContainerRepresentationAtIndex(0)->pageContainer()
                    ? 1
                    : 0);
            return commanded.run<VRNSetMasterPageContainerCmd>(
                [&](VRNSetMasterPageContainerCmd &c) {
                    return c.prepareWithPageLayoutManager(pages, {all.first()},
                                                          master->pageContainer(), nullptr);
                });
        }
        }
    };
    for (auto _ : state) {
        state.PauseTiming();
        undo->removeAllActions();
        bool done = true;
        if (pass != Do)
            done = doIt();
        if (pass == RedoAll)
            undo->undo();
        state.ResumeTiming();
        if (pass == Do)
            done = doIt();
        else if (pass == UndoAll)
            undo->undo();
        else
            undo->redo();
        state.PauseTiming();
        if (pass != UndoAll)
            undo->undo();
        undo->removeAllActions();
        if (!done)
            state.SkipWithError("the page command was refused");
        state.ResumeTiming();
    }
    state.counters["pages"] = double(pages->countOfPageRepresentations());
}
BENCHMARK(BM_PageCommandAtFront)
    ->ArgNames({"command", "pass"})
    ->ArgsProduct({{NewPageAtFront, MoveLastPageToFront, DeleteFirstPage, MasterOfFirstPage},
                   {Do, UndoAll, RedoAll}})
    ->Unit(benchmark::kMillisecond)
    ->Apply(steadyFigure);

} // namespace

int main(int argc, char **argv)
{
    // As the program sets its allocator up: the heap freed between the steps
    // of a command is kept, not handed back and faulted in anew at the next
    // step (a page command run first in the process took some sixty page
    // faults a step without it, none after other benchmarks had grown the
    // heap).
    platform::setUpAllocator();
    return runBenchmarks(argc, argv);
}

// The object model's speed where users wait: archiving and unarchiving a
// document of 100,000 tree nodes through the document archiver, deep-copying
// 10,000 nodes, and announcing 10,000 property changes made in one bracket.
// Figures to reach: 500,000 objects per second each way, 20 ms for the copy,
// 10 ms for the announcement.
#include "CommandTestDocument.h"

#include "BenchmarkMain.h"
#include "SteadyFigure.h"

#include "DocumentModel/KPLData/KPLData.h"
#include "DocumentModel/KPLList/KPLList.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

#include "Categories/ObjectCopying.h"
#include "Commands/VRNCommand/VRNCommand.h"
#include "Commands/VRNCommandProcessor/VRNCommandTargetDocument.h"
#include "Commands/VRNCommandProcessor/VRNStandardCommandManager.h"
#include "Commands/VRNModelChangeNotification/VRNModelChangeNotificationCenterProvider.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

using BenchDocument = testsupport::CommandTestDocument;

// The top of the benchmark tree and also its document model root. baseDocument() answers whatever
// was put in the document field, so makeModel fills that field before it adds the first child.
class BenchRoot : public KPLData, public KPLDocumentModelRoot
{
    PLATFORM_OBJECT(BenchRoot, KPLData)
    platform::ObjectPtr baseDocument() const override { return document; }
    platform::ObjectPtr document;
};

class BenchPage : public KPLList
{
    PLATFORM_OBJECT(BenchPage, KPLList)
};

// A frame with a property whose setter records an edit flag, as model
// setters do.
class BenchFrame : public KPLData
{
    PLATFORM_OBJECT(BenchFrame, KPLData)
    double x() const { return m_x; }
    // Stores the value first, then records the flag, so processing that runs at once already sees
    // the new x. Outside an editing bracket each call processes immediately; inside one it only
    // leaves the flag for endEditing() to act on.
    void setX(double x)
    {
        setValueNotifying(m_x, x, QStringLiteral("x"));
        addEditFlag(0x2, staticClass());
        if (!isEditing())
            processEditing();
    }
    // Also written directly by makeModel, which bypasses the flag and the processing of setX().
    double m_x = 0;
};

class BenchCommand : public VRNCommand
{
    PLATFORM_OBJECT(BenchCommand, VRNCommand)
};

PLATFORM_DEFINE_CLASS(BenchRoot, [](platform::Class &) {})
PLATFORM_DEFINE_CLASS(BenchPage, [](platform::Class &) {})
PLATFORM_DEFINE_CLASS(BenchFrame, [](platform::Class &c) {
    c.addProperty(QStringLiteral("x"), &BenchFrame::x, &BenchFrame::setX);
})
PLATFORM_DEFINE_CLASS(BenchCommand, [](platform::Class &) {})

// Pages of frames, each frame with an attribute dictionary; every tenth
// frame links a shared style. About objectCount tree nodes.
std::shared_ptr<BenchRoot> makeModel(int objectCount, const platform::ObjectPtr &document)
{
    // The count comes out exact, because both loops stop at objectCount. For 10,000 there are 199
    // full pages of 50 nodes (a page and its 49 frames), then a last page with 47 frames: 2 + 199
    // * 50 + 48 = 10,000.
    auto root = platform::create<BenchRoot>();
    root->document = document;
    auto style = platform::create<KPLData>();
    root->linkObject(style, QStringLiteral("style"));
    const int framesPerPage = 49;
    // The root and the shared style are already counted. Attribute dictionaries are not counted as
    // nodes.
    int made = 2;
    while (made < objectCount) {
        auto page = platform::create<BenchPage>();
        root->addObject(page);
        ++made;
        for (int f = 0; f < framesPerPage && made < objectCount; ++f, ++made) {
            auto frame = platform::create<BenchFrame>();
            // Set past the setter, so that building the model records no edit flags and processes
            // nothing.
            frame->m_x = f;
            // The width runs from 10 to 58 within a page, so neighbouring frames carry different
            // dictionaries.
            frame->setAttribute(
                QStringLiteral("bounds"),
                QVariantMap{{QStringLiteral("w"), 10.0 + f}, {QStringLiteral("h"), 20.0}});
            frame->setAttribute(QStringLiteral("name"), QStringLiteral("frame"));
            // Frames 0, 10, 20, 30 and 40 of a full page link the style, so thousands of links in
            // the large model lead to one object.
            if (f % 10 == 0)
                frame->linkObject(style, QStringLiteral("style"));
            page->addObject(frame);
        }
    }
    return root;
}

constexpr int ArchiveObjects = 100000;

void BM_ArchiveDocument(benchmark::State &state)
{
    auto document = platform::create<BenchDocument>();
    // Built once before the loop, so only the archiving is timed, along with freeing each archive,
    // a temporary that dies within the timed statement.
    const auto root = makeModel(ArchiveObjects, document);
    for (auto _ : state)
        benchmark::DoNotOptimize(VRNKeyedArchiver::archivedDataWithRootObject(root, document));
    // Turns the time into objects per second: 500,000 a second means 200 ms for one pass over the
    // 100,000 objects.
    state.SetItemsProcessed(state.iterations() * ArchiveObjects);
}
BENCHMARK(BM_ArchiveDocument)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);

void BM_UnarchiveDocument(benchmark::State &state)
{
    auto document = platform::create<BenchDocument>();
    VRNKeyedUnarchiver::registerDocumentModelClass(BenchRoot::staticClass());
    QByteArray data;
    {
        // Lives in a scope of its own, so this function lets go of the source tree before the
        // decoding starts and keeps just the bytes.
        const auto root = makeModel(ArchiveObjects, document);
        data = VRNKeyedArchiver::archivedDataWithRootObject(root, document);
    }
    for (auto _ : state) {
        platform::ObjectPtr decoded = VRNKeyedUnarchiver::unarchiveObjectWithData(data, document);
        if (!decoded)
            state.SkipWithError("the archive did not decode");
        benchmark::DoNotOptimize(decoded);
        // The decoded tree is released while the clock stands still. Left to the end of the loop
        // body, its destruction would count as decoding time.
        state.PauseTiming();
        decoded.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * ArchiveObjects);
}
BENCHMARK(BM_UnarchiveDocument)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);

void BM_DeepCopy(benchmark::State &state)
{
    auto document = platform::create<BenchDocument>();
    const auto root = makeModel(10000, document);
    for (auto _ : state) {
        platform::ObjectPtr copy = QORFoundation::copyWithZone(root, nullptr, 0);
        benchmark::DoNotOptimize(copy);
        // As in the unarchiving benchmark, freeing the copy must happen inside the pause to stay
        // out of the figure.
        state.PauseTiming();
        copy.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_DeepCopy)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);

// 10,000 frames changed inside one bracket of their page's command: each
// setter records its flag, each frame processes once when the bracket
// closes, and the command announces every frame's change on the document's
// centre and lazy queue.
void BM_AnnounceChangesInOneBracket(benchmark::State &state)
{
    auto document = platform::create<BenchDocument>();
    // Asks for more than 10,000 nodes because pages count too: 10,300 nodes give 206 pages and
    // 10,092 frames, of which the loop below takes the first 10,000. With 10,000 nodes there would
    // be just 9,798 frames.
    const auto root = makeModel(10300, document);
    QList<std::shared_ptr<BenchFrame>> frames;
    // The unchecked cast holds because makeModel adds nothing but BenchFrame objects to a page.
    for (const KPLObjectPtr &page : root->objects())
        for (const KPLObjectPtr &frame : page->objects())
            if (frames.size() < 10000)
                frames.append(std::static_pointer_cast<BenchFrame>(frame));
    int heard = 0;
    // The block refers to the local counter, so the observer has to be removed before this
    // function returns.
    auto token = document->notificationCenter()->addObserver(
        QString(), nullptr, [&heard](const platform::NotificationPtr &) { ++heard; });
    auto command = platform::create<BenchCommand>();
    // Argument 2 announces with a command still being done, argument 1 with one already done.
    // Argument 0 never uses the command.
    command->setCommandState(state.range(0) == 2 ? VRNCommandStateDoing : VRNCommandStateDone);
    double value = 0;
    for (auto _ : state) {
        // Each pass stores a value different from the one before, so the setters have a real
        // change to make.
        value += 1;
        // Three separate loops keep all frames open together: every setX() runs while its frame is
        // editing, and the processing waits for the third loop.
        for (const auto &frame : frames)
            frame->beginEditing();
        for (const auto &frame : frames)
            frame->setX(value);
        for (const auto &frame : frames)
            frame->endEditing();
        if (state.range(0))
            for (const auto &frame : frames)
                frame->change(command, {QStringLiteral("x")});
        // Delivery of what the pass queued is left out of the time, and the next pass does not
        // start with the notifications of this one.
        state.PauseTiming();
        QCoreApplication::processEvents(); // delivers the lazy queue
        state.ResumeTiming();
    }
    document->notificationCenter()->removeObserver(token);
    // The sum over all passes, not the count for one.
    state.counters["heard"] = heard;
    state.SetItemsProcessed(state.iterations() * frames.size());
}
// Argument 0 measures the bracket alone, 1 with the announcement.
BENCHMARK(BM_AnnounceChangesInOneBracket)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Apply(steadyFigure);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QCoreApplication>(argc, argv);
}

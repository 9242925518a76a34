// The headline text job: the text of HeadlineText.h (1,500,550 characters of
// English in 1,925 paragraphs) set justified and hyphenated in English at
// 14/16.8 points through a chain of 500 linked two-column text frames, one on
// each A4 page of a real document (1,000 text containers of 250 x 770 points,
// the columns of the frames' tables, each flowing inside its frame's
// outline), with the document's text storage, layout manager and typesetter
// and the hyphenation plug-in loaded from the build's plug-in tree. The
// document is made once; each measurement lays the chain out with a new
// layout manager. Beside it, a bare HarfBuzz shaping of the same paragraphs with the
// same face, so the cost of layout over shaping is known in the same run.
// Typing one character on the first page is measured until the first
// container is right again, and until the whole chain has settled. A second
// view of the laid-out chain takes its layout over.
// The same job with four times the text through 2,000 frames shows how the
// figures grow, for layout and for building the chain. Finding every
// occurrence of a word in the text goes as the find panel's "next" does.
// Counters: peak memory ("peakMiB"), characters laid out, hyphenated lines,
// pages filled.

#include "BenchmarkMain.h"
#include "HeadlineDocument.h"
#include "SteadyFigure.h"
#include "TextBenchmarkSupport.h"

#include "DocumentTestSupport.h"

#include "AppKit/VRNTextFinder/VRNTextFinder.h"
#include "TextSystem/KPLTextFrameTypeHandler/KPLTextFrameTypeHandler.h"
#include "TextSystem/VRNLayoutManager/VRNLayoutManager.h"
#include "TextSystem/VRNTextContainer/VRNTextContainer.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

#include "Text/FontCache.h"
#include "Text/Hyphenation.h"
#include "Text/ParagraphStyle.h"
#include "Text/TextAttributes.h"
#include "Text/TextStorage.h"

#include <QApplication>

#include <map>

#include <benchmark/benchmark.h>
#include <hb.h>

using namespace platform;

namespace {

using headlinedocument::ChainDocument;
using headlinedocument::chainText;
using headlinedocument::ColumnsPerFrame;
using headlinedocument::longChainText;

using textbenchmarks::loadHyphenator;
using textbenchmarks::peakMiB;

class ChainLayoutManager : public VRNLayoutManager
{
public:
    qint64 hyphenatedLines() const
    {
        qint64 count = 0;
        for (const LineEntry &line : m_lines)
            count += line.hyphenGlyph != 0;
        return count;
    }
};

// The document of each scale, made once.
ChainDocument &chainDocument(int scale)
{
    static std::map<int, ChainDocument> documents;
    auto found = documents.find(scale);
    if (found == documents.end())
        found = documents.emplace(scale, headlinedocument::makeChainDocument(scale)).first;
    return found->second;
}

struct Chain
{
    std::shared_ptr<VRNTextStorage> storage;
    std::shared_ptr<ChainLayoutManager> layoutManager;
    // Detaches the layout manager from the document's text.
    void release()
    {
        if (storage && layoutManager)
            storage->removeLayoutManager(layoutManager.get());
        layoutManager.reset();
    }
};

// scale 1: the headline text through 500 frames; 4: four times the text
// through 2,000 frames.
Chain makeChain(int scale = 1)
{
    ChainDocument &document = chainDocument(scale);
    Chain chain;
    chain.storage = document.storage;
    chain.layoutManager = create<ChainLayoutManager>();
    chain.layoutManager->setBackgroundLayoutEnabled(false);
    KPLTextFrameTypeHandler::attachLayoutManagerToContentPipe(chain.layoutManager, *document.pipe);
    return chain;
}

void BM_LayoutHeadlineChain(benchmark::State &state)
{
    if (!loadHyphenator()) {
        state.SkipWithError("the hyphenation plug-in cannot be loaded");
        return;
    }
    qint64 laidOut = 0, hyphenated = 0, pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Chain chain = makeChain(int(state.range(0)));
        state.ResumeTiming();
        chain.layoutManager->ensureLayoutForAll();
        state.PauseTiming();
        laidOut = chain.layoutManager->firstUnlaidCharacterIndex();
        hyphenated = chain.layoutManager->hyphenatedLines();
        TextContainer *last = chain.layoutManager->textContainerForGlyphAtIndex(
            chain.layoutManager->numberOfGlyphs() - 1);
        const auto &containers = chain.layoutManager->textContainers();
        for (std::size_t i = 0; i < containers.size(); ++i)
            if (containers[i].get() == last)
                pages = qint64(i) / ColumnsPerFrame + 1;
        chain.release();
        state.ResumeTiming();
    }
    state.counters["charactersLaidOut"] = double(laidOut);
    state.counters["hyphenatedLines"] = double(hyphenated);
    state.counters["pagesFilled"] = double(pages);
    state.counters["peakMiB"] = peakMiB();
}
// Argument 1: the headline job; 4: four times the text through 2,000 frames.
BENCHMARK(BM_LayoutHeadlineChain)
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->Apply(steadyFigure);

// Another view of the laid-out chain (an export, a print): its layout
// manager takes over the layout of the first one instead of laying out, and
// shares its glyphs and lines. The figure is the takeover's cost.
void BM_TakeOverHeadlineChainLayout(benchmark::State &state)
{
    if (!loadHyphenator()) {
        state.SkipWithError("the hyphenation plug-in cannot be loaded");
        return;
    }
    Chain first = makeChain();
    first.layoutManager->ensureLayoutForAll();
    qint64 laidOut = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Chain second = makeChain();
        state.ResumeTiming();
        second.layoutManager->ensureLayoutForAll();
        state.PauseTiming();
        laidOut = second.layoutManager->firstUnlaidCharacterIndex();
        second.release();
        state.ResumeTiming();
    }
    first.release();
    state.counters["charactersLaidOut"] = double(laidOut);
    state.counters["peakMiB"] = peakMiB();
}
BENCHMARK(BM_TakeOverHeadlineChainLayout)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);

// Building the chain: the linked two-column frames put on each page of a
// document made beforehand (not timed), their pipe joined and the text put
// in. Argument 1: the headline job's 500 frames; 4: 2,000 frames with four
// times the text.
void BM_BuildHeadlineChain(benchmark::State &state)
{
    const int scale = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto chain = std::make_unique<ChainDocument>();
        chain->document = headlinedocument::chainDomain().makeDocument(
            coretests::defaultDocumentSettings(scale * headlinedocument::FrameCount));
        state.ResumeTiming();
        headlinedocument::addChainToDocument(*chain, scale);
        state.PauseTiming();
        chain.reset();
        state.ResumeTiming();
    }
    state.counters["frames"] = double(scale * headlinedocument::FrameCount);
    state.counters["peakMiB"] = peakMiB();
}
BENCHMARK(BM_BuildHeadlineChain)
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->Apply(steadyFigure);

// Typing one character into the first paragraph of the laid-out chain. The
// first line measures until the first container is laid out again, the
// second until the whole chain has settled.
void typeIntoChain(benchmark::State &state, bool settleAll)
{
    if (!loadHyphenator()) {
        state.SkipWithError("the hyphenation plug-in cannot be loaded");
        return;
    }
    Chain chain = makeChain();
    chain.layoutManager->ensureLayoutForAll();
    TextContainer *first = chain.layoutManager->textContainers().front().get();
    bool insert = true;
    for (auto _ : state) {
        if (insert)
            chain.storage->replaceCharactersInRange(Range(10, 0), QStringLiteral("x"));
        else
            chain.storage->replaceCharactersInRange(Range(10, 1), QString());
        insert = !insert;
        if (settleAll)
            chain.layoutManager->ensureLayoutForAll();
        else
            chain.layoutManager->ensureLayoutForTextContainer(first);
    }
    // The text as it was, for the benchmarks after this one (a character
    // more can make the paragraph a line longer, and move the whole chain).
    if (!insert)
        chain.storage->replaceCharactersInRange(Range(10, 1), QString());
    chain.release();
    state.counters["peakMiB"] = peakMiB();
}
void BM_TypeOneCharacterFirstContainer(benchmark::State &state)
{
    typeIntoChain(state, false);
}
void BM_TypeOneCharacterWholeChainSettles(benchmark::State &state)
{
    typeIntoChain(state, true);
}
BENCHMARK(BM_TypeOneCharacterFirstContainer)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);
BENCHMARK(BM_TypeOneCharacterWholeChainSettles)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);

// Find, as the find panel's "next" goes through the text: every occurrence
// of a word in the headline text, from the start until the search wraps.
void BM_FindAllOccurrencesOfAWord(benchmark::State &state)
{
    const std::shared_ptr<VRNTextStorage> storage = chainDocument(1).storage;
    const auto finder = VRNTextFinder::sharedTextFinder();
    finder->setFindString(QStringLiteral("time"), false);
    qint64 found = 0;
    for (auto _ : state) {
        const QString text = storage->string();
        found = 0;
        Range selection(0, 0);
        while (true) {
            const Range match = finder->findInString(text, selection, true);
            if (match.isNotFound() || (found > 0 && match.location <= selection.location))
                break;
            ++found;
            selection = match;
        }
    }
    state.counters["occurrences"] = double(found);
}
BENCHMARK(BM_FindAllOccurrencesOfAWord)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);

void BM_BareHarfBuzzShapingOfHeadlineText(benchmark::State &state)
{
    textbenchmarks::measureBareShaping(state, chainText());
}
BENCHMARK(BM_BareHarfBuzzShapingOfHeadlineText)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}

// Generating the index of the headline text (HeadlineText.h, 1,500,550
// characters) from a word book of 1,000 entries. The text flows through a
// chain of 500 linked text frames, one on each page of a real document, and
// is laid out once before the measurements (as a document view would have
// it). The word book holds every word of the text's vocabulary, a word
// beginning for each of the longer ones, and words the text never uses.
// Measured: a generation in which every occurrence gets a new marker.
// Counters: entries, markers, peak memory.

#include "BenchmarkMain.h"
#include "HeadlineText.h"
#include "TextBenchmarkSupport.h"

#include "DocumentTestSupport.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLIndex/KPLIndex.h"
#include "DocumentModel/KPLIndexManager/KPLIndexManager.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerLayer/KPLPageContainerLayer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModel/KPLWordBook/KPLWordBook.h"
#include "TextSystem/KPLTextFrameTypeHandler/KPLTextFrameTypeHandler.h"
#include "TextSystem/VRNLayoutManager/VRNLayoutManager.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include "Foundation/UndoManager.h"
#include "Text/TextAttributes.h"

using namespace platform;

namespace {

constexpr int IndexPageCount = 500;
constexpr int WordBookSize = 1000;

struct IndexedDocument
{
    coretests::TestDomainScope scope;
    VRNDocumentPtr document;
    KPLDocPtr model;
    std::shared_ptr<VRNTextStorage> storage;
    std::shared_ptr<VRNLayoutManager> layoutManager;
    KPLWordBookPtr book;
};

KPLWordBookPtr headlineWordBook(const KPLDocPtr &model)
{
    auto book = KPLWordBook::createStyleForDocument(model);
    const auto root = book->rootEntry();
    QStringList words;
    for (const QString &word : headline::wordList())
        if (!words.contains(word))
            words << word;
    const qsizetype vocabulary = words.size();
    for (qsizetype i = 0; i < vocabulary && words.size() < WordBookSize; ++i)
        if (words[i].size() > 6)
            words << words[i].left(4) + u'*';
    for (int i = 0; words.size() < WordBookSize; ++i)
        words << QStringLiteral("zyx%1").arg(i);
    for (const QString &word : words)
        root->addEntry(KPLWordBookEntry::wordBookEntryWithWord(word));
    return book;
}

IndexedDocument &indexedDocument()
{
    // Made once and kept to the end of the process.
    static IndexedDocument *made = [] {
        auto &doc = *new IndexedDocument;
        doc.document = doc.scope.makeDocument(coretests::defaultDocumentSettings(IndexPageCount));
        doc.model = doc.document->model();
        const auto layout =
            std::static_pointer_cast<KPLPageLayoutManager>(doc.model->layoutPageManager());
        std::shared_ptr<KPLContentPipe> pipe;
        for (const auto &spread : layout->pageContainerRepresentations()) {
            const auto layer = spread->pageContainer()
                                   ->containerLayerRepresentationForLayerIndex(0)
                                   ->pageContainerLayer();
            for (const auto &page : spread->pageContainer()->pageRepresentations()) {
                const Rect bounds = page->transformedBounds();
                auto prefix = VRNTransformPrefix::prefix();
                prefix->translateRelativeBy({bounds.midX(), bounds.midY()});
                auto frame = KPLFrameRepresentation::unstyledFrameRepresentationOfShape(
                    KPLVectorShape::shapeWithBezierPath(
                        BezierPath::withRect({-256, -385, 512, 770})),
                    prefix, doc.model);
                auto content = KPLContent::contentOfContentType(
                    doc.model->contentTypeForKey(KPLTextContentType));
                auto table =
                    KPLContentRepresentation::contentRepresentationOfContent(content, frame.get());
                frame->setContentRepresentation(table);
                layer->addSubRepresentation(frame);
                if (!pipe)
                    pipe = table->contentPipe();
                else
                    pipe->insertContentRepresentation(table,
                                                      pipe->countOfPipedContentRepresentations());
            }
        }
        doc.storage =
            KPLTextFrameTypeHandler::sharedHandler()->textStorageOfContent(pipe->content().get());
        doc.storage->replaceCharactersInRange(
            Range(0, doc.storage->length()),
            AttributedString(
                headline::text(),
                {{FontAttributeName, QVariant::fromValue(textbenchmarks::bodyFont())}}));
        doc.layoutManager = KPLTextFrameTypeHandler::makeLayoutManagerForContentPipe(*pipe);
        doc.layoutManager->setBackgroundLayoutEnabled(false);
        doc.layoutManager->ensureLayoutForAll();
        doc.book = headlineWordBook(doc.model);
        return &doc;
    }();
    return *made;
}

qint64 markerCount(const KPLIndex &index)
{
    return index.indexMarkerAttachmentsWithTextStorageCollector().size();
}

void BM_GenerateIndexOfHeadlineText(benchmark::State &state)
{
    IndexedDocument &doc = indexedDocument();
    KPLIndexPtr index;
    for (auto _ : state) {
        state.PauseTiming();
        index = KPLIndex::createStyleForDocument(doc.model);
        index->setWordBook(doc.book);
        state.ResumeTiming();
        index->updateIndexTreeForDocument(doc.model);
    }
    state.counters["entries"] = double(index->entries().size());
    state.counters["markers"] = double(markerCount(*index));
    state.counters["peakMiB"] = textbenchmarks::peakMiB();
}
BENCHMARK(BM_GenerateIndexOfHeadlineText)->Unit(benchmark::kMillisecond)->Iterations(3);

// Putting the markers of a generated index into the headline text, all at
// once, and taking them out again (the undo of the update); the text is the
// same before each iteration.
void BM_SwitchIndexMarkersIntoHeadlineText(benchmark::State &state)
{
    IndexedDocument &doc = indexedDocument();
    const auto undo = platform::create<platform::UndoManager>();
    qint64 markers = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto index = KPLIndex::createStyleForDocument(doc.model);
        index->setWordBook(doc.book);
        state.ResumeTiming();
        undo->beginUndoGrouping();
        KPLIndexManager::updateIndex(doc.model, undo, index);
        undo->endUndoGrouping();
        markers = markerCount(*index);
        undo->undo();
    }
    state.counters["markers"] = double(markers);
    state.counters["peakMiB"] = textbenchmarks::peakMiB();
}
BENCHMARK(BM_SwitchIndexMarkersIntoHeadlineText)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}

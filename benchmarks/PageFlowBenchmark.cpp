// Re-pairing a double-sided page sequence after a page is inserted at the
// front: every spread after it gives its first page to the one before.
// Compare the 2,000-page figure with the 500-page one: it must stay within
// 4.2 times (linear, not quadratic, in the page count).

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainProtocol.h"
#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainServer.h"

#include <QApplication>
#include <QIcon>

#include <benchmark/benchmark.h>

namespace {

// The least document domain that lets a model root be made.
class BenchmarkDocumentDomain : public platform::Object, public VRNDocumentDomainProtocol
{
    PLATFORM_OBJECT(BenchmarkDocumentDomain, platform::Object)

public:
    QString docDomainIdentifier() const override
    {
        return QStringLiteral("org.vrn.Sorvina.PageFlowBenchmark");
    }
    QString docDomainName() const override { return QStringLiteral("Benchmark"); }
    QIcon docDomainIcon() const override { return {}; }
    std::shared_ptr<KPLDoc> defaultDocument(platform::Error *) override { return nullptr; }
    std::shared_ptr<platform::Document> makeUntitledDocumentOfType(const QString &,
                                                                   platform::Error *) override
    {
        return nullptr;
    }
    bool prepareDocument(KPLDoc &, platform::Error *) override { return true; }
    quint64 docDomainConstrainNumberOfPages(quint64 requested, KPLDoc &, platform::Error *) override
    {
        return requested;
    }
    double objectImagePrintOutputScaleFactor() const override { return 1; }
    platform::ObjectPtr createDocumentViewForPrintingDocument(KPLDoc &,
                                                              const platform::PrintInfo &) override
    {
        return nullptr;
    }
};

PLATFORM_DEFINE_CLASS(BenchmarkDocumentDomain, [](platform::Class &) {})

KPLDocPtr benchmarkModel()
{
    static const KPLDocPtr model = [] {
        auto domain = platform::create<BenchmarkDocumentDomain>();
        VRNDocumentDomainServer::sharedDocumentDomainServer().setDefaultDomain(domain);
        return KPLDoc::createForDocumentDomain(
            domain->docDomainIdentifier(), 1, KPLPageFormat::pageFormatWithStandardFormat(4),
            {{KPLDoublePageAttributeName, true}, {KPLRightFirstPageAttributeName, true}}, nullptr);
    }();
    return model;
}

void BM_InsertPageAtFront(benchmark::State &state)
{
    const KPLDocPtr model = benchmarkModel();
    const auto format = KPLPageFormat::pageFormatWithStandardFormat(4);
    const auto manager = KPLPageLayoutManager::pageLayoutManagerWithPageCount(
        quint64(state.range(0)), format, KPLPageLayoutDoublePages | KPLPageLayoutRightFirstPage,
        nullptr, model, {36, 36, 36, 36}, 2, 12);
    for (auto _ : state) {
        manager->beginPageTransaction();
        const auto spreads =
            manager->createNewPages(1, format, nullptr, {}, 0, {36, 36, 36, 36}, 2, 12);
        manager->insertPageContainerRepresentationsAtPageIndex(spreads, 0);
        manager->reformatPageContainers();
        manager->endPageTransaction();

        state.PauseTiming();
        manager->cutPageRepresentations({manager->pageRepresentations().first()}, true);
        manager->reformatPageContainers();
        state.ResumeTiming();
    }
    state.counters["pages"] = double(manager->countOfPageRepresentations());
}
BENCHMARK(BM_InsertPageAtFront)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

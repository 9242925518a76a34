// Saving and opening a document package of 500 A4 pages made from the
// user's defaults of the built-in domain: the package written by the
// program's own document (archive, metadata, package entries) and read back
// into a new document. Figures to reach (for the headline document, which
// adds 1.5 M characters of text): saving under 0.5 s, opening under 1.5 s.

#include "BenchmarkMain.h"
#include "SteadyFigure.h"

#include "DocumentSystem/DocumentController/SorvinaDocumentController.h"
#include "DocumentSystem/MyDocument/MyDocument.h"
#include "SorvinaApplication/SorvinaApplication.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "VRNSorvinaAppKit.h"
#include "VRNSorvinaCore.h"

#include "Foundation/UserDefaults.h"
#include "Interface/Application.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr quint64 PageCount = 500;

std::shared_ptr<SorvinaDocumentController> controller()
{
    static const auto shared = [] {
        SorvinaApplication::initialize();
        platform::Application::sharedApplication();
        return SorvinaDocumentController::makeShared();
    }();
    return shared;
}

std::shared_ptr<MyDocument> makeDocument()
{
    const auto documents = controller();
    const auto defaults = platform::UserDefaults::standardUserDefaults();
    QVariantMap documentDefaults = defaults->dictionaryForKey(VRNSVDocumentDefaults);
    documentDefaults.insert(KPLDefaultDocPageNumber, PageCount);
    defaults->setObject(documentDefaults, VRNSVDocumentDefaults);
    return std::dynamic_pointer_cast<MyDocument>(
        documents->makeUntitledDocumentOfType(SorvinaDocumentType, nullptr));
}

QString packagePath()
{
    static QTemporaryDir folder;
    return QDir(folder.path()).filePath(QStringLiteral("Book.sorvina"));
}

void BM_SaveDocumentPackage(benchmark::State &state)
{
    const auto document = makeDocument();
    if (!document) {
        state.SkipWithError("no document");
        return;
    }
    const QUrl url = QUrl::fromLocalFile(packagePath());
    for (auto _ : state) {
        platform::Error error;
        if (!document->saveToURL(url, SorvinaDocumentType, platform::SaveOperationType::SaveAs,
                                 &error)) {
            state.SkipWithError(error.localizedDescription().toStdString().c_str());
            return;
        }
    }
}
BENCHMARK(BM_SaveDocumentPackage)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);

void BM_OpenDocumentPackage(benchmark::State &state)
{
    const auto made = makeDocument();
    const QUrl url = QUrl::fromLocalFile(packagePath());
    if (!made ||
        !made->saveToURL(url, SorvinaDocumentType, platform::SaveOperationType::SaveAs, nullptr)) {
        state.SkipWithError("no package");
        return;
    }
    for (auto _ : state) {
        platform::Error error;
        const auto document =
            controller()->makeDocumentWithContentsOfURL(url, SorvinaDocumentType, &error);
        if (!document) {
            state.SkipWithError(error.localizedDescription().toStdString().c_str());
            return;
        }
        benchmark::DoNotOptimize(document.get());
    }
}
BENCHMARK(BM_OpenDocumentPackage)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}

// The main of a benchmark program: Qt's application object of the given
// kind, the build tree's bundles where the program is told where they are
// (SORVINA_TREE_DIR), then the benchmarks.
#pragma once

#include <QApplication>
#include <QCoreApplication>

#include <benchmark/benchmark.h>

template <typename Application = QApplication> int runBenchmarks(int argc, char **argv)
{
#ifdef SORVINA_TREE_DIR
    // The frameworks' bundles (their user defaults) in the build tree.
    if (!qEnvironmentVariableIsSet("SORVINA_TREE"))
        qputenv("SORVINA_TREE", SORVINA_TREE_DIR);
#endif
    Application application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

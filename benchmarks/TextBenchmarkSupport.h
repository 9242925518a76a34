// What the text layout benchmarks share: the body face, the process's peak
// memory and the hyphenation plug-in of the build tree. Programs that include
// this define SORVINA_TREE_DIR (benchmarks/CMakeLists.txt).
#pragma once

#include "Foundation/Bundle.h"
#include "Runtime/Error.h"
#include "Text/Font.h"
#include "Text/FontCache.h"
#include "Text/Hyphenation.h"

#include <QStringList>

#include <benchmark/benchmark.h>
#include <hb.h>

#include <sys/resource.h>

namespace textbenchmarks {

// Nimbus Roman at 14 points.
inline platform::Font bodyFont()
{
    static const platform::Font font =
        *platform::Font::withPostScriptName(QStringLiteral("NimbusRoman-Regular"), 14);
    return font;
}

inline double peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// The hyphenation plug-in of the build tree (SORVINA_TREE overrides), loaded
// once, its dictionaries read; false when it cannot be loaded.
inline bool loadHyphenator()
{
    static const bool loaded = [] {
        QString tree = qEnvironmentVariable("SORVINA_TREE");
        if (tree.isEmpty())
            tree = QStringLiteral(SORVINA_TREE_DIR);
        auto bundle = platform::Bundle::bundleWithPath(
            tree + QStringLiteral("/PlugIns/VRNHyphenator.plugin"));
        platform::Error error;
        if (!bundle || !bundle->load(&error) || !platform::hyphenatorPlugIn())
            return false;
        // The dictionaries load on the first call; that is not layout time.
        return !platform::hyphenatorPlugIn()
                    ->hyphenate(QStringLiteral("hyphenation"), QStringLiteral("en_US"), 2, 2, 4)
                    .isEmpty();
    }();
    return loaded;
}

// The benchmark of a bare HarfBuzz shaping of the text's paragraphs in the
// body face: what layout costs on top of shaping is measured against it.
inline void measureBareShaping(benchmark::State &state, const QString &text)
{
    hb_font_t *font = platform::FontCache::shared().hbFont(bodyFont());
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    hb_buffer_t *buffer = hb_buffer_create();
    for (auto _ : state) {
        unsigned glyphs = 0;
        for (const QString &paragraph : paragraphs) {
            hb_buffer_clear_contents(buffer);
            hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t *>(paragraph.utf16()),
                                int(paragraph.size()), 0, int(paragraph.size()));
            hb_buffer_guess_segment_properties(buffer);
            hb_shape(font, buffer, nullptr, 0);
            glyphs += hb_buffer_get_length(buffer);
        }
        benchmark::DoNotOptimize(glyphs);
    }
    hb_buffer_destroy(buffer);
}

} // namespace textbenchmarks

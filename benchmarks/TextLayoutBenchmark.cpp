// Laying out a long justified text through many linked containers: 1,500,000
// characters of English at 14/16.8 points, hyphenated through the hyphenation
// plug-in (loaded from the build's plug-in tree, as the program loads it),
// through 1,000 containers of one column of a two-column A4 page (250 x 770
// points). Beside it, a bare HarfBuzz shaping of the same paragraphs, so the
// cost of layout on top of shaping is known. Peak memory is reported as the
// counter "peakMiB", the hyphens made as "hyphenatedLines".
//
// The same pair runs on a second text that was not written for this program:
// prose drawn from a vocabulary of 10,000 English words taken with a fixed
// seed from the system's spelling dictionary (hunspell's en_US, or the file
// SORVINA_WORD_LIST names), with word frequencies falling off by rank as in
// real prose, and sentences with commas, semicolons, questions and full
// stops. Its many different words keep shaping caches honest.
//
// The "First" pair measures that text once, as a fresh process meets it (no
// glyph, shaping or hyphenation result cached yet beyond the dictionaries'
// loading): run each alone, e.g. --benchmark_filter=BM_FirstLayout, for its
// figure.

#include "BenchmarkMain.h"
#include "SteadyFigure.h"
#include "TextBenchmarkSupport.h"

#include "Text/FontCache.h"
#include "Text/Hyphenation.h"
#include "Text/LayoutManager.h"
#include "Text/ParagraphStyle.h"
#include "Text/TextAttributes.h"
#include "Text/TextContainer.h"
#include "Text/TextStorage.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <benchmark/benchmark.h>
#include <hb.h>

#include <algorithm>
#include <random>
#include <vector>

using namespace platform;

namespace {

constexpr qint64 TextLength = 1500000;
constexpr int ContainerCount = 1000;

QString englishText()
{
    static const QString text = [] {
        const QStringList words =
            QStringLiteral(
                "the of and to in a is that for it as was with be by on not he I this are or his "
                "from at "
                "which but have an they you were her she there would their we him been has when "
                "who will "
                "more no if out so said what up its about into than them can only other new some "
                "could "
                "time these two may then do first any my now such like our over man me even most "
                "made "
                "after also did many before must through back years where much your way well down "
                "should "
                "because each just those people how too little state good very make world still "
                "own see "
                "men work long get here between both life being under never day same another know "
                "while "
                "last might us great old year off come since against go came right used take three "
                "typography composition hyphenation justification paragraph publication magazine "
                "newspaper international responsibility characteristically environmental")
                .split(QLatin1Char(' '));
        std::mt19937 random(42);
        QString result;
        result.reserve(TextLength + 100);
        int inSentence = 0, inParagraph = 0;
        bool capital = true;
        while (result.size() < TextLength) {
            QString word = words[random() % words.size()];
            if (capital)
                word[0] = word[0].toUpper();
            capital = false;
            result += word;
            ++inSentence;
            ++inParagraph;
            if (inSentence > 8 && random() % 6 == 0) {
                result += QLatin1Char('.');
                inSentence = 0;
                capital = true;
            } else if (random() % 11 == 0) {
                result += QLatin1Char(',');
            }
            if (inParagraph > 90 && capital) {
                result += QLatin1Char('\n');
                inParagraph = 0;
            } else {
                result += QLatin1Char(' ');
            }
        }
        result.truncate(TextLength);
        return result;
    }();
    return text;
}

// The second text, 1,500,000 characters long; empty when no dictionary is
// found.
QString dictionaryText()
{
    static const QString text = [] {
        QString path = qEnvironmentVariable("SORVINA_WORD_LIST");
        if (path.isEmpty())
            path = QStringLiteral("/usr/share/hunspell/en_US.dic");
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        // Lower-case words of letters only: no names, abbreviations or
        // contractions. The first line of a dictionary is its word count.
        static const QRegularExpression plain(QStringLiteral("^[a-z]{2,16}$"));
        QStringList candidates;
        file.readLine();
        while (!file.atEnd()) {
            const QString word =
                QString::fromUtf8(file.readLine()).trimmed().section(QLatin1Char('/'), 0, 0);
            if (plain.match(word).hasMatch())
                candidates.append(word);
        }
        constexpr int VocabularySize = 10000;
        if (candidates.size() < VocabularySize)
            return QString();
        std::sort(candidates.begin(), candidates.end());
        std::mt19937 random(20261215);
        std::shuffle(candidates.begin(), candidates.end(), random);
        candidates = candidates.mid(0, VocabularySize);
        // Zipf's law: the word of rank r is drawn with weight 1 / r.
        std::vector<double> weights(VocabularySize);
        for (int rank = 0; rank < VocabularySize; ++rank)
            weights[std::size_t(rank)] = 1.0 / (rank + 1);
        std::discrete_distribution<int> pick(weights.begin(), weights.end());
        QString result;
        result.reserve(TextLength + 100);
        int inSentence = 0, inParagraph = 0;
        bool capital = true;
        while (result.size() < TextLength) {
            QString word = candidates[pick(random)];
            if (capital)
                word[0] = word[0].toUpper();
            capital = false;
            result += word;
            ++inSentence;
            ++inParagraph;
            const unsigned roll = random() % 100;
            if (inSentence > 5 && roll < 12) {
                result += roll < 2 ? QLatin1Char('?') : QLatin1Char('.');
                inSentence = 0;
                capital = true;
            } else if (roll < 20) {
                result += QLatin1Char(',');
            } else if (roll < 22) {
                result += QLatin1Char(';');
            }
            if (inParagraph > 60 && capital && random() % 3 == 0) {
                result += QLatin1Char('\n');
                inParagraph = 0;
            } else {
                result += QLatin1Char(' ');
            }
        }
        result.truncate(TextLength);
        return result;
    }();
    return text;
}

using textbenchmarks::bodyFont;
using textbenchmarks::loadHyphenator;
using textbenchmarks::peakMiB;

// Lines of the layout that end with a hyphen the typesetter added.
class CountingLayoutManager : public LayoutManager
{
public:
    qint64 hyphenatedLines()
    {
        qint64 count = 0;
        for (const LineEntry &line : m_lines)
            count += line.hyphenGlyph != 0;
        return count;
    }
};

void measureLayoutThroughLinkedContainers(benchmark::State &state, const QString &text)
{
    if (!loadHyphenator()) {
        state.SkipWithError("the hyphenation plug-in cannot be loaded");
        return;
    }
    if (text.isEmpty()) {
        state.SkipWithError("no spelling dictionary to draw words from");
        return;
    }
    ParagraphStyle style;
    style.alignment = TextAlignment::Justified;
    style.minimumLineHeight = 16.8;
    style.maximumLineHeight = 16.8;
    qint64 laidOut = 0;
    qint64 hyphenated = 0;
    for (auto _ : state) {
        auto storage = create<TextStorage>(
            text, AttributeDictionary{{FontAttributeName, QVariant::fromValue(bodyFont())},
                                      {ParagraphStyleAttributeName, QVariant::fromValue(style)},
                                      {LanguageAttributeName, QStringLiteral("en_US")}});
        auto layoutManager = create<CountingLayoutManager>();
        layoutManager->setBackgroundLayoutEnabled(false);
        layoutManager->setHyphenationFactor(0.9f);
        storage->addLayoutManager(layoutManager);
        for (int i = 0; i < ContainerCount; ++i) {
            auto container = create<TextContainer>(Size(250, 770));
            container->setLineFragmentPadding(0);
            layoutManager->addTextContainer(container);
        }
        layoutManager->ensureLayoutForAll();
        laidOut = layoutManager->firstUnlaidCharacterIndex();
        hyphenated = layoutManager->hyphenatedLines();
        benchmark::DoNotOptimize(laidOut);
    }
    state.counters["charactersLaidOut"] = double(laidOut);
    state.counters["hyphenatedLines"] = double(hyphenated);
    state.counters["peakMiB"] = peakMiB();
}

void BM_LayoutThroughLinkedContainers(benchmark::State &state)
{
    measureLayoutThroughLinkedContainers(state, englishText());
}
BENCHMARK(BM_LayoutThroughLinkedContainers)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);

void BM_BareHarfBuzzShaping(benchmark::State &state)
{
    textbenchmarks::measureBareShaping(state, englishText());
}
BENCHMARK(BM_BareHarfBuzzShaping)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);

void BM_LayoutOfDictionaryProse(benchmark::State &state)
{
    measureLayoutThroughLinkedContainers(state, dictionaryText());
}
BENCHMARK(BM_LayoutOfDictionaryProse)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);

void BM_BareShapingOfDictionaryProse(benchmark::State &state)
{
    const QString text = dictionaryText();
    if (text.isEmpty()) {
        state.SkipWithError("no spelling dictionary to draw words from");
        return;
    }
    textbenchmarks::measureBareShaping(state, text);
}
BENCHMARK(BM_BareShapingOfDictionaryProse)->Unit(benchmark::kMillisecond)->Apply(steadyFigure);

void BM_FirstLayoutOfDictionaryProse(benchmark::State &state)
{
    measureLayoutThroughLinkedContainers(state, dictionaryText());
}
BENCHMARK(BM_FirstLayoutOfDictionaryProse)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FirstShapingOfDictionaryProse(benchmark::State &state)
{
    const QString text = dictionaryText();
    if (text.isEmpty()) {
        state.SkipWithError("no spelling dictionary to draw words from");
        return;
    }
    textbenchmarks::measureBareShaping(state, text);
}
BENCHMARK(BM_FirstShapingOfDictionaryProse)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QCoreApplication>(argc, argv);
}

// The text of the headline layout measurement: English prose of exactly
// 1,500,550 characters, 222,298 words and 1,925 paragraphs, made from a word
// list with a fixed seed, so every run sets the same text. Words are
// separated by single spaces, sentences end with a full stop, some words are
// followed by a comma, and paragraphs end with a line feed (the last one
// too).
#pragma once

#include <QString>
#include <QStringList>

#include <algorithm>
#include <random>
#include <vector>

namespace headline {

constexpr qint64 CharacterCount = 1500550;
constexpr qint64 WordCount = 222298;
constexpr qint64 ParagraphCount = 1925;

inline const QStringList &wordList()
{
    static const QStringList words =
        QStringLiteral(
            "a an as at be by do go he if in is it me my no of on or so to up us we "
            "and are but can did for had has her him his how its may new not now off old one our "
            "out own say see she the two use was way who why yes you all any day few get man men "
            "also back been both came come each even find from give good have here into just know "
            "last life like long look made make many more most much must name next only over part "
            "same some such take than that them then they this time very want well were what when "
            "with word work year your about after again along being below could every first found "
            "great house large later light might never often order other place point right small "
            "sound still their there these thing think three under water where which while world "
            "would write always answer around before better change differ family follow letter "
            "mother number people picture should simple spelling through together another because "
            "between children different example important something sentence question country "
            "beginning government committee experience particular themselves development "
            "information production university knowledge understanding community management "
            "international environmental responsibility characteristically typography "
            "composition hyphenation justification paragraph publication magazine newspaper "
            "photograph architecture relationship opportunity performance temperature "
            "manufacturing organisation representative administration electricity "
            "extraordinary independent neighbourhood conversation significant professional "
            "particularly approximately traditional educational investigation transportation")
            .split(QLatin1Char(' '));
    return words;
}

// The text, made once per call.
inline QString text()
{
    const QStringList &list = wordList();
    std::mt19937 random(20261213);
    // Words per paragraph: around the mean, summing to WordCount.
    std::vector<qint64> paragraphWords(ParagraphCount, WordCount / ParagraphCount);
    for (qint64 i = 0; i < WordCount % ParagraphCount; ++i)
        ++paragraphWords[std::size_t(i)];
    for (int i = 0; i < 4000; ++i) {
        const std::size_t from = random() % ParagraphCount, to = random() % ParagraphCount;
        const qint64 shift = qint64(random() % 20);
        if (paragraphWords[from] > shift + 20) {
            paragraphWords[from] -= shift;
            paragraphWords[to] += shift;
        }
    }
    // Word choices and the mark after each word: 0 space, 1 comma, 2 full stop.
    std::vector<int> choice(WordCount);
    std::vector<quint8> mark(WordCount, 0);
    qint64 w = 0;
    for (qint64 p = 0; p < ParagraphCount; ++p) {
        int inSentence = 0;
        for (qint64 k = 0; k < paragraphWords[std::size_t(p)]; ++k, ++w) {
            choice[std::size_t(w)] = int(random() % list.size());
            ++inSentence;
            const bool last = k + 1 == paragraphWords[std::size_t(p)];
            if (last || (inSentence > 7 && random() % 9 == 0)) {
                mark[std::size_t(w)] = 2;
                inSentence = 0;
            } else if (random() % 12 == 0) {
                mark[std::size_t(w)] = 1;
            }
        }
    }
    // Every word is followed by one separator (space or line feed) and its
    // mark; the length is matched by trading words for longer or shorter
    // ones, spread over the text.
    qint64 length = 0;
    for (qint64 i = 0; i < WordCount; ++i)
        length += list[choice[std::size_t(i)]].size() + 1 + (mark[std::size_t(i)] ? 1 : 0);
    std::vector<std::vector<int>> byLength(64);
    for (int i = 0; i < list.size(); ++i)
        byLength[std::size_t(list[i].size())].push_back(i);
    qint64 difference = CharacterCount - length;
    for (qint64 i = 0; difference != 0; i = (i + 7919) % WordCount) {
        const int current = int(list[choice[std::size_t(i)]].size());
        int wanted = int(std::clamp<qint64>(current + difference, 1, 63));
        while (byLength[std::size_t(wanted)].empty())
            wanted += difference > 0 ? -1 : 1;
        const auto &candidates = byLength[std::size_t(wanted)];
        choice[std::size_t(i)] = candidates[random() % candidates.size()];
        difference -= wanted - current;
    }
    QString result;
    result.reserve(CharacterCount);
    w = 0;
    bool capital = true;
    for (qint64 p = 0; p < ParagraphCount; ++p) {
        for (qint64 k = 0; k < paragraphWords[std::size_t(p)]; ++k, ++w) {
            QString word = list[choice[std::size_t(w)]];
            if (capital)
                word[0] = word[0].toUpper();
            result += word;
            capital = mark[std::size_t(w)] == 2;
            if (mark[std::size_t(w)] == 1)
                result += QLatin1Char(',');
            else if (mark[std::size_t(w)] == 2)
                result += QLatin1Char('.');
            result +=
                k + 1 == paragraphWords[std::size_t(p)] ? QLatin1Char('\n') : QLatin1Char(' ');
        }
    }
    return result;
}

} // namespace headline

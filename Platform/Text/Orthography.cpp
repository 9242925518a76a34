/*
 * Guesses which script and language a stretch of text is written in, from its letters and a table
 * of common short words. checkString first counts letters by Unicode script; outside Latin the
 * winning script settles the language, refined by kana among Han and by a few Cyrillic letters.
 * Latin text gets a second pass that scores nine languages word by word and names one just when it
 * clearly leads. The language table, the word sets built from it and the score array are parallel:
 * one index means the same language in each.
 */
#include "Text/Orthography.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <array>

namespace platform {

namespace {

// The languages told apart in Latin script, each by its most common short
// words: a few of them settle the language of an ordinary sentence. A word
// several languages share counts for each.
struct LatinLanguage
{
    const char *code;
    // UTF-8, separated by spaces. The words have to be lower case, because checkString looks up
    // words of lowercased text.
    const char *words;
    // Letters hardly any of the other languages here uses.
    const char16_t *letters;
};

// The order matters: an entry's position is its index in latinWordSets() and in checkString's
// scores, and German has to stay second because the umlaut hint is added to scores[1]. Another
// language needs a larger array size both here and for the scores.
const std::array<LatinLanguage, 9> &latinLanguages()
{
    static const std::array<LatinLanguage, 9> languages = {{
        {"en",
         "the and of to in is that it was for on are with as his they be at have this from by "
         "but not what all were we when your can there which she do their if will would about "
         "been has who its into than them these our should could after where while because "
         "through",
         u""},
        {"de",
         "der die das und ist nicht ein eine einer eines einem einen zu den dem des von mit sich "
         "auf für auch als wird werden bei nach aus wie oder aber noch nur über wir sie ich es im "
         "sind war hat haben dass daß wenn durch unter zum zur kann diese dieser vom schon sehr "
         "mehr",
         u"ß"},
        {"fr",
         "le la les et est un une de des du en dans que qui pour pas sur avec au aux ce cette il "
         "elle "
         "ils nous vous sont par plus ou mais ne se son sa ses leur été être fait comme très "
         "aussi où à",
         u"œ"},
        {"es",
         "el la los las y es en un una de del a que por para con no se su sus al lo como más pero "
         "este esta está son fue ha muy también entre cuando hay sobre sin años ya todo",
         u"ñ¿¡"},
        {"it",
         "il lo la gli le e è di del della dei delle che per con non un una uno sono da in a nel "
         "nella al alla come più ma anche questo questa essere stato ha hanno molto tra sulla "
         "sul ci",
         u""},
        {"nl",
         "de het een en van in is dat niet op te zijn met voor die er aan ook als maar om bij nog "
         "door naar wordt werd heeft hebben wij ze zij ik dit deze uit of geen meer kan",
         u"ĳ"},
        {"pt",
         "o a os as e é de do da dos das em no na nos um uma que para com não por se mais como "
         "mas ao foi são ele ela seu sua também muito está isso quando já",
         u"ãõ"},
        {"sv",
         "och att det som en ett är av för på med till den inte har de om var men jag vi så "
         "från kan man sig eller när också efter bara hade finns",
         u""},
        {"da",
         "og at det som en et er af for på med til den ikke har de om var men jeg vi så fra kan "
         "man sig eller når også efter kun havde hvad blev være",
         u"æø"},
    }};
    return languages;
}

// Turns each word list into a hash set, so that a word is looked up once per language instead of
// scanning the lists. Set i belongs to latinLanguages()[i]. The lambda runs on the first call
// only; initialising a function-local static is thread-safe.
const QList<QSet<QString>> &latinWordSets()
{
    static const QList<QSet<QString>> sets = [] {
        QList<QSet<QString>> made;
        for (const LatinLanguage &language : latinLanguages()) {
            QSet<QString> words;
            for (const QString &word :
                 QString::fromUtf8(language.words).split(u' ', Qt::SkipEmptyParts))
                words.insert(word);
            made.append(words);
        }
        return made;
    }();
    return sets;
}

// The language of a text in a script that one language mostly stands for.
QString languageOfScript(QChar::Script script, const QString &letters)
{
    switch (script) {
    case QChar::Script_Cyrillic:
        // Letters of Ukrainian that Russian has not.
        for (const QChar c : letters)
            if (QStringView(u"іїєґ").contains(c))
                return QStringLiteral("uk");
        return QStringLiteral("ru");
    case QChar::Script_Greek:
        return QStringLiteral("el");
    case QChar::Script_Hebrew:
        return QStringLiteral("he");
    case QChar::Script_Arabic:
        return QStringLiteral("ar");
    case QChar::Script_Hangul:
        return QStringLiteral("ko");
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
        return QStringLiteral("ja");
    case QChar::Script_Han:
        return QStringLiteral("zh");
    case QChar::Script_Thai:
        return QStringLiteral("th");
    case QChar::Script_Devanagari:
        return QStringLiteral("hi");
    case QChar::Script_Armenian:
        return QStringLiteral("hy");
    case QChar::Script_Georgian:
        return QStringLiteral("ka");
    default:
        return QStringLiteral("und");
    }
}

// "Zzzz" stands for letters of a script not listed here, unlike the "Zyyy" that a result keeps
// when there are no letters at all.
QString scriptCode(QChar::Script script)
{
    switch (script) {
    case QChar::Script_Latin:
        return QStringLiteral("Latn");
    case QChar::Script_Cyrillic:
        return QStringLiteral("Cyrl");
    case QChar::Script_Greek:
        return QStringLiteral("Grek");
    case QChar::Script_Hebrew:
        return QStringLiteral("Hebr");
    case QChar::Script_Arabic:
        return QStringLiteral("Arab");
    case QChar::Script_Hangul:
        return QStringLiteral("Hang");
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
        return QStringLiteral("Jpan");
    case QChar::Script_Han:
        return QStringLiteral("Hani");
    case QChar::Script_Thai:
        return QStringLiteral("Thai");
    case QChar::Script_Devanagari:
        return QStringLiteral("Deva");
    case QChar::Script_Armenian:
        return QStringLiteral("Armn");
    case QChar::Script_Georgian:
        return QStringLiteral("Geor");
    default:
        return QStringLiteral("Zzzz");
    }
}

} // namespace

// A result starts as "Zyyy" and "und", and each return leaves in place whatever could not be
// settled: no letters keeps both, an undecided Latin text keeps "und".
Orthography Orthography::checkString(const QString &text, Range range)
{
    const qint64 length = text.size();
    if (range.location == Range::NotFound)
        range = Range(0, length);
    // The end is clamped against start, not 0, so it cannot fall before it. With 5 characters, a
    // range of 10 from 3 becomes 3..5, and one starting at 8 becomes the empty 5..5.
    const qint64 start = std::clamp<qint64>(range.location, 0, length);
    const qint64 end = std::clamp<qint64>(range.location + range.length, start, length);

    Orthography result;
    // Letters by script; Japanese text mixes kana with Han, and any kana
    // makes it Japanese.
    QHash<int, qint64> letterCounts;
    bool kana = false;
    QString letters;
    for (qint64 i = start; i < end; ++i) {
        // Letters beyond the BMP take two UTF-16 units and have to be joined before asking for
        // their script. The test against end keeps the read inside the range when it cuts a pair
        // in half.
        const char32_t code = text.at(i).isHighSurrogate() && i + 1 < end
                                  ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                                  : char32_t(text.at(i).unicode());
        if (code > 0xFFFF)
            ++i;
        if (!QChar::isLetter(code))
            continue;
        QChar::Script script = QChar::script(code);
        if (script == QChar::Script_Hiragana || script == QChar::Script_Katakana) {
            kana = true;
            // Both kana scripts are counted under one key, so that a text mixing them is not split
            // into two smaller counts that Han or Latin could beat.
            script = QChar::Script_Hiragana;
        }
        ++letterCounts[script];
        // The collected letters serve only the Cyrillic check in languageOfScript, whose letters
        // are all in the BMP, so longer codes are left out.
        if (code <= 0xFFFF)
            letters.append(QChar(char16_t(code)));
    }
    if (letterCounts.isEmpty())
        return result;
    // On equal counts the smaller script number wins. QHash has no fixed iteration order, so
    // without this rule a tie could come out differently from run to run.
    auto dominant = letterCounts.constBegin();
    for (auto it = letterCounts.constBegin(); it != letterCounts.constEnd(); ++it)
        if (it.value() > dominant.value() ||
            (it.value() == dominant.value() && it.key() < dominant.key()))
            dominant = it;
    QChar::Script script = QChar::Script(dominant.key());
    // In 日本語の three Han letters outnumber one kana, yet the kana shows that the text is Japanese:
    // it gets "Jpan" and "ja" rather than "Hani" and "zh".
    if (script == QChar::Script_Han && kana)
        script = QChar::Script_Hiragana;
    result.dominantScript = scriptCode(script);
    if (script != QChar::Script_Latin) {
        result.dominantLanguage = languageOfScript(script, letters);
        return result;
    }

    // Latin script: each word counts for the languages it is a common word
    // of; a word with a letter of one language alone counts half for it.
    const auto &languages = latinLanguages();
    const auto &wordSets = latinWordSets();
    std::array<double, 9> scores{};
    const QString lower = text.mid(start, end - start).toLower();
    qint64 i = 0;
    while (i < lower.size()) {
        while (i < lower.size() && !lower.at(i).isLetter())
            ++i;
        qint64 j = i;
        // A combining mark continues a word but does not start one. Anything else ends it, so
        // "don't" is looked up as "don" and "t".
        while (j < lower.size() && (lower.at(j).isLetter() || lower.at(j).isMark()))
            ++j;
        if (j > i) {
            const QString word = lower.mid(i, j - i);
            for (std::size_t l = 0; l < languages.size(); ++l) {
                if (wordSets.at(qsizetype(l)).contains(word))
                    scores[l] += 1;
                // The hint is given once per word, however many of the letters it holds, and adds
                // to the point for a listed word.
                const QStringView own(languages[l].letters);
                if (!own.isEmpty() && std::any_of(word.cbegin(), word.cend(),
                                                  [&](QChar c) { return own.contains(c); }))
                    scores[l] += 0.5;
            }
            // The umlauts are German unless a Nordic language's words say
            // otherwise.
            if (word.contains(u'ä') || word.contains(u'ö') || word.contains(u'ü'))
                scores[1] += 0.5;
        }
        i = j;
    }
    // "Das ist nicht" gives German 3 and Portuguese 1 (for "das"), so German wins. "de" alone
    // gives six languages 1 each and stays "und". The Swedish "är" scores 1 against the 0.5 that
    // its umlaut gives German.
    std::size_t best = 0;
    for (std::size_t l = 1; l < scores.size(); ++l)
        if (scores[l] > scores[best])
            best = l;
    double second = 0;
    for (std::size_t l = 0; l < scores.size(); ++l)
        if (l != best)
            second = std::max(second, scores[l]);
    // A single hint, or a tie, does not tell.
    if (scores[best] >= 1 && scores[best] > second)
        result.dominantLanguage = QString::fromLatin1(languages[best].code);
    return result;
}

} // namespace platform

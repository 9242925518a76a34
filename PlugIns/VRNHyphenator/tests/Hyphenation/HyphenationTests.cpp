// The hyphenation plug-in as the text system meets it: the module is loaded
// from a plug-in tree and called through the class found by name. The
// hyphenator loads its dictionaries once per process, so each scenario runs in
// a fresh process of this program: the outer test prepares a plug-in tree,
// system dictionary folders and a user folder, starts the program again with
// the scenario's filter, and the scenario makes its checks there.
//
// The truth for real dictionaries is libhyphen itself, called here on the
// same pattern files: its hyphenated-word output, read back character by
// character, with the text system's limits (2 before, 2 after, words longer
// than 4).

#include "Foundation/Bundle.h"
#include "Foundation/PropertyList.h"
#include "PlugInInterface/VRNPlugInInterface/VRNHyphenatorPlugInProtocol.h"
#include "PlugInInterface/VRNPlugInInterface/VRNPlugInProtocol.h"
#include "Runtime/Error.h"
#include "Runtime/Log.h"
#include "Text/Hyphenation.h"
#include "Text/LayoutManager.h"
#include "Text/TextAttributes.h"
#include "Text/TextContainer.h"
#include "Text/TextStorage.h"

#include "LogCapture.h"
#include "TestSupport.h"

#include <hyphen.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

const char *scenarioSwitch = "SORVINA_HYPHENATOR_SCENARIO";
const QString systemFolder = QStringLiteral("/usr/share/hyphen");

bool inScenario()
{
    return qEnvironmentVariableIsSet(scenarioSwitch);
}

struct ScenarioSetup
{
    QString tree = QStringLiteral(SORVINA_TREE_DIR);
    QString systemPath = systemFolder;
    QString dataHome;
    bool onDisplay = false;
};

void runScenario(const QString &scenario, const ScenarioSetup &setup)
{
    const QString home = testsupport::temporaryFolder();
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(scenarioSwitch, "1");
    env.insert("SORVINA_TREE", setup.tree);
    env.insert("SORVINA_HYPHENATION_PATH", setup.systemPath);
    env.insert("SORVINA_KEEP_XDG", "1");
    env.insert("XDG_DATA_HOME", setup.dataHome);
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_CACHE_HOME", home + "/cache");
    const QStringList filter = {QStringLiteral("--gtest_filter=HyphenatorScenario.") + scenario};
    if (setup.onDisplay) {
        env.insert("QT_QPA_PLATFORM", "xcb");
        process.setProcessEnvironment(env);
        process.start(QStringLiteral("xvfb-run"),
                      QStringList{"-a", "-s", "-screen 0 1600x1200x24",
                                  QCoreApplication::applicationFilePath()} +
                          filter);
    } else {
        process.setProcessEnvironment(env);
        process.start(QCoreApplication::applicationFilePath(), filter);
    }
    ASSERT_TRUE(process.waitForFinished(120000));
    const QString output =
        QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

void writeList(const QString &path, const QVariantMap &entries)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(
        platform::PropertyList::writeFile(entries, path, platform::PropertyListFormat::XML));
}

QVariantMap readList(const QString &path)
{
    return platform::PropertyList::readFile(path).toMap();
}

// The plug-in's module, loaded from the tree the scenario runs in, and its
// hyphenation interface found through the class name.
VRNHyphenatorPlugInProtocol *loadHyphenator()
{
    const QString path = qEnvironmentVariable("SORVINA_TREE") + "/PlugIns/VRNHyphenator.plugin";
    auto bundle = platform::Bundle::bundleWithPath(path);
    platform::Error error;
    if (!bundle || !bundle->load(&error)) {
        ADD_FAILURE() << "cannot load " << path.toStdString() << ": "
                      << error.localizedDescription().toStdString();
        return nullptr;
    }
    const platform::Class *cls = platform::Class::named("VRNHyphenatorPlugIn");
    return cls ? cls->classSide<VRNHyphenatorPlugInProtocol>() : nullptr;
}

VRNPlugInClassProtocol *plugInClassSide()
{
    const platform::Class *cls = platform::Class::named("VRNHyphenatorPlugIn");
    return cls ? cls->classSide<VRNPlugInClassProtocol>() : nullptr;
}

QList<qint64> positions(VRNHyphenatorPlugInProtocol *hyphenator, const QString &word,
                        const QString &locale = QString())
{
    return hyphenator->hyphenate(word, locale, 2, 2, 4).indexes();
}

using testsupport::LogCapture;

// libhyphen's own answer for a word on one pattern file.
class LibhyphenTruth
{
public:
    explicit LibhyphenTruth(const QString &path) : m_dict(hnj_hyphen_load(QFile::encodeName(path)))
    {
    }
    ~LibhyphenTruth()
    {
        if (m_dict)
            hnj_hyphen_free(m_dict);
    }
    bool isLoaded() const { return m_dict; }
    int replacementWords() const { return m_replacementWords; }

    // The break positions with the limits 2, 2 and 4.
    QList<qint64> positions(const QString &word, int minLeading = 2, int minTrailing = 2,
                            int minWordLength = 4)
    {
        if (word.size() <= minWordLength)
            return {};
        QString lower = word.toLower();
        while (lower.endsWith(u'.'))
            lower.chop(1);
        QByteArray bytes;
        if (m_dict->utf8) {
            bytes = lower.toUtf8();
        } else {
            EXPECT_STREQ(m_dict->cset, "ISO8859-1");
            bytes = lower.toLatin1();
            if (QString::fromLatin1(bytes) != lower)
                return {}; // not in the dictionary's character set
        }
        const int size = int(bytes.size());
        QByteArray marks(size + 5, '\0');
        QByteArray hyphenated(size * 2 + 16, '\0');
        char **rep = nullptr;
        int *pos = nullptr;
        int *cut = nullptr;
        EXPECT_EQ(hnj_hyphen_hyphenate2(m_dict, bytes.constData(), size, marks.data(),
                                        hyphenated.data(), &rep, &pos, &cut),
                  0);
        if (rep) {
            ++m_replacementWords;
            for (int i = 0; i < size; ++i)
                std::free(rep[i]);
            std::free(rep);
        }
        std::free(pos);
        std::free(cut);
        const QString text = m_dict->utf8 ? QString::fromUtf8(hyphenated.constData())
                                          : QString::fromLatin1(hyphenated.constData());
        QList<qint64> found;
        qint64 characters = 0;
        for (QChar c : text) {
            if (c == u'=')
                found.append(characters);
            else
                ++characters;
        }
        QList<qint64> limited;
        for (qint64 at : found)
            if (at >= minLeading && at <= lower.size() - minTrailing && !limited.contains(at))
                limited.append(at);
        return limited;
    }

private:
    HyphenDict *m_dict;
    int m_replacementWords = 0;
};

// Compares the plug-in with libhyphen over a word list and gives the
// differences, one a line; counts the words that have a break at all.
QString compareWords(VRNHyphenatorPlugInProtocol *hyphenator, LibhyphenTruth &truth,
                     const QStringList &words, int *wordsWithBreaks)
{
    QString differences;
    *wordsWithBreaks = 0;
    for (const QString &word : words) {
        const QList<qint64> expected = truth.positions(word);
        const QList<qint64> got = positions(hyphenator, word);
        if (!expected.isEmpty())
            ++*wordsWithBreaks;
        if (got != expected) {
            QStringList e, g;
            for (qint64 i : expected)
                e << QString::number(i);
            for (qint64 i : got)
                g << QString::number(i);
            differences +=
                QStringLiteral("%1: expected {%2} got {%3}\n").arg(word, e.join(','), g.join(','));
        }
    }
    return differences;
}

// Every 150th word of the system's English spelling dictionary, with its
// capitals, and words that need more than ASCII.
QStringList englishWords()
{
    QFile file(QStringLiteral("/usr/share/hunspell/en_US.dic"));
    QStringList words;
    if (file.open(QIODevice::ReadOnly)) {
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        static const QRegularExpression letters(QStringLiteral("^[A-Za-z]{5,}$"));
        int seen = 0;
        for (const QString &line : lines) {
            const QString word = line.section(u'/', 0, 0).trimmed();
            if (letters.match(word).hasMatch() && seen++ % 150 == 0)
                words << word;
        }
    }
    words << "hyphenation"
          << "Hyphenation"
          << "HYPHENATION"
          << "hyphenation."
          << "typesetting"
          << "naïveté"
          << "résumé"
          << "coöperation"
          << "Fiancée"
          << "hyphen😀ation"
          << "encyclopædia"
          << "Ångström"
          << "quotations...";
    return words;
}

QStringList germanWords()
{
    QFile file(
        QStringLiteral(SORVINA_SOURCE_DIR "/PlugIns/VRNHyphenator/tests/data/german-words.txt"));
    QStringList words;
    if (file.open(QIODevice::ReadOnly))
        for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n'))
            if (!line.trimmed().isEmpty() && !line.startsWith(u'#'))
                words << line.trimmed();
    // A sentence's last word, and one with a letter that Latin-1 lacks.
    words << "Silbentrennung."
          << "Straßenbahn."
          << "Łódź"
          << "Preis€wert";
    return words;
}

} // namespace

#define SCENARIO_ONLY()                                                                            \
    if (!inScenario())                                                                             \
    GTEST_SKIP() << "runs in its own process, started by the Hyphenator tests"

TEST(HyphenatorScenario, SystemDictionaries)
{
    SCENARIO_ONLY();
    LogCapture log;
    VRNHyphenatorPlugInProtocol *hyphenator = loadHyphenator();
    ASSERT_NE(hyphenator, nullptr);

    // The text system's first call loads every dictionary.
    hyphenator->setCurrentLocaleIdentifier("en_US");
    EXPECT_EQ(positions(hyphenator, "hyphenation"), QList<qint64>({2, 6}));

    auto instance = plugInClassSide()->sharedPlugInInstance();
    auto *locales = dynamic_cast<VRNHyphenatorPlugInInstanceProtocol *>(instance.get());
    ASSERT_NE(locales, nullptr);
    const QStringList available = locales->availableHyphenationLocaleIdentifiers();
    for (const char *identifier : {"en_US", "de_DE", "de_AT", "de_CH"})
        EXPECT_TRUE(available.contains(identifier)) << identifier;
    // The distribution's links under a bare language name add nothing, quietly.
    EXPECT_FALSE(available.contains("de"));
    EXPECT_FALSE(available.contains("en"));
    // Nor does the link under a name with the script (hyph_en_Latn_US.dic):
    // it is US English again, not a language of its own.
    EXPECT_FALSE(available.contains("en_Latn"));
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();

    int withBreaks = 0;
    LibhyphenTruth english(systemFolder + "/hyph_en_US.dic");
    ASSERT_TRUE(english.isLoaded());
    const QStringList englishList = englishWords();
    ASSERT_GT(englishList.size(), 250);
    hyphenator->setCurrentLocaleIdentifier("en_US");
    EXPECT_EQ(compareWords(hyphenator, english, englishList, &withBreaks).toStdString(), "");
    EXPECT_GT(withBreaks, englishList.size() / 2);

    LibhyphenTruth german(systemFolder + "/hyph_de_DE.dic");
    ASSERT_TRUE(german.isLoaded());
    const QStringList germanList = germanWords();
    ASSERT_GT(germanList.size(), 200);
    hyphenator->setCurrentLocaleIdentifier("de_DE");
    EXPECT_EQ(compareWords(hyphenator, german, germanList, &withBreaks).toStdString(), "");
    EXPECT_GT(withBreaks, germanList.size() / 2);
    EXPECT_EQ(english.replacementWords() + german.replacementWords(), 0)
        << "the hyphenated-word output is no truth for words with replacements";

    // Capitals outside ASCII are lower-cased before the patterns see them.
    EXPECT_EQ(positions(hyphenator, "Übersetzung"), positions(hyphenator, "übersetzung"));
    EXPECT_FALSE(positions(hyphenator, "Übersetzung").isEmpty());
    // A character the dictionary's set lacks: nothing, and nothing logged.
    EXPECT_TRUE(positions(hyphenator, "Preis€wert").isEmpty());
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();

    // Choosing the dictionary: the identifier itself, else its language's
    // standard region; a language without one, or none, chooses nothing.
    const QList<qint64> german_ = german.positions("Silbentrennung");
    const QList<qint64> english_ = english.positions("hyphenation");
    struct Choice
    {
        const char *identifier;
        const char *word;
        QList<qint64> expected;
    };
    const Choice choices[] = {
        {"de-DE", "Silbentrennung", german_},
        {"de", "Silbentrennung", german_},
        {"de_AT", "Silbentrennung", german_},
        {"en_GB", "hyphenation", english_},
        {"en", "hyphenation", english_},
        {"ja", "hyphenation", {}},
        {"", "hyphenation", {}},
    };
    for (const Choice &choice : choices) {
        hyphenator->setCurrentLocaleIdentifier(choice.identifier);
        EXPECT_EQ(positions(hyphenator, choice.word), choice.expected) << choice.identifier;
    }
    // A language without a dictionary is said once, however many of its
    // paragraphs and words come.
    for (int i = 0; i < 50; ++i) {
        hyphenator->setCurrentLocaleIdentifier(i % 2 ? "ja" : "ja_JP");
        EXPECT_TRUE(positions(hyphenator, "hyphenation", "ja-JP").isEmpty());
    }
    ASSERT_EQ(log.lines().size(), 1) << log.lines().join('\n').toStdString();
    EXPECT_TRUE(log.lines().front().startsWith("Warning:")) << log.lines().front().toStdString();
    EXPECT_TRUE(log.lines().front().contains("\"ja\"")) << log.lines().front().toStdString();
    log.clear();

    // A locale given with the word chooses it for the words that follow.
    EXPECT_EQ(positions(hyphenator, "hyphenation", "en"), english_);
    EXPECT_EQ(positions(hyphenator, "hyphenation"), english_);

    // Words no longer than the minimum get nothing, the next length is
    // considered; a five-letter word can only break after two or three.
    hyphenator->setCurrentLocaleIdentifier("de_DE");
    for (const char *word : {"Ende", "Rose", "Tage"}) {
        EXPECT_EQ(german.positions(word, 2, 2, 3), QList<qint64>({2})) << word;
        EXPECT_TRUE(positions(hyphenator, word).isEmpty()) << word;
        EXPECT_EQ(hyphenator->hyphenate(word, QString(), 2, 2, 3).indexes(), QList<qint64>({2}));
    }
    EXPECT_EQ(positions(hyphenator, "unter"), QList<qint64>({2}));
    hyphenator->setCurrentLocaleIdentifier("en_US");

    // The user's exception list (written before launch) wins over the
    // patterns, whatever the case, and its positions ignore the limits; the
    // lookup takes the whole word, so a full stop after it misses.
    EXPECT_EQ(positions(hyphenator, "project"), QList<qint64>({4}));
    EXPECT_EQ(positions(hyphenator, "Project"), QList<qint64>({4}));
    EXPECT_EQ(positions(hyphenator, "Table"), QList<qint64>({1}));
    EXPECT_EQ(positions(hyphenator, "project."), english.positions("project."));
    EXPECT_NE(english.positions("project."), QList<qint64>({4}));

    // The user folder now holds an exception list for every dictionary: the
    // user's own kept, the others made with the example entry, which is read
    // from the next launch on.
    const QString userFolder = qEnvironmentVariable("XDG_DATA_HOME") + "/Sorvina/Hyphenator";
    EXPECT_EQ(readList(userFolder + "/hyph_en_US.edict").value("Project").toString(), "proj=ect");
    EXPECT_EQ(readList(userFolder + "/hyph_de_DE.edict"),
              QVariantMap({{"example", QStringLiteral("ex=am=ple")}}));
    EXPECT_EQ(positions(hyphenator, "example", "de_DE"), german.positions("example"));

    // The text system's typesetter finds the plug-in by its class name and
    // breaks a line inside a word where the dictionary allows it.
    ASSERT_EQ(platform::hyphenatorPlugIn(),
              static_cast<platform::HyphenatorPlugInInterface *>(hyphenator));
    platform::hyphenatorPlugIn()->setCurrentLocaleIdentifier("en_US");
    const auto face = platform::Font::withPostScriptName("NimbusRoman-Regular", 12);
    ASSERT_TRUE(face);
    auto layOut = [&](const QString &text, double width) {
        auto storage = platform::create<platform::TextStorage>(
            text, platform::AttributeDictionary{
                      {platform::FontAttributeName, QVariant::fromValue(*face)},
                      {platform::LanguageAttributeName, QStringLiteral("en_US")}});
        auto layoutManager = platform::create<platform::LayoutManager>();
        layoutManager->setBackgroundLayoutEnabled(false);
        layoutManager->setHyphenationFactor(1.0);
        storage->addLayoutManager(layoutManager);
        auto container = platform::create<platform::TextContainer>(platform::Size(width, 500));
        container->setLineFragmentPadding(0);
        layoutManager->addTextContainer(container);
        platform::Range firstLine;
        const platform::Rect used = layoutManager->lineFragmentUsedRectForGlyphAtIndex(0);
        layoutManager->lineFragmentRectForGlyphAtIndex(0, &firstLine);
        return std::make_pair(layoutManager->characterRangeForGlyphRange(firstLine), used.width());
    };
    // Room for "the hyphen-" but not for the whole word.
    const double width = layOut("the hyphen-", 1000).second + 1;
    EXPECT_EQ(layOut("the hyphenation", width).first, platform::Range(0, 10));

    // The typesetter tells the hyphenator each paragraph's language: the
    // text's language attribute, else the user's locale.
    auto firstLineIn = [&](const QString &language) {
        auto storage = platform::create<platform::TextStorage>(
            QStringLiteral("the hyphenation"),
            platform::AttributeDictionary{
                {platform::FontAttributeName, QVariant::fromValue(*face)}});
        if (!language.isEmpty())
            storage->addAttribute(platform::LanguageAttributeName, language,
                                  platform::Range(0, storage->length()));
        auto layoutManager = platform::create<platform::LayoutManager>();
        layoutManager->setBackgroundLayoutEnabled(false);
        layoutManager->setHyphenationFactor(1.0);
        storage->addLayoutManager(layoutManager);
        auto container = platform::create<platform::TextContainer>(platform::Size(width, 500));
        container->setLineFragmentPadding(0);
        layoutManager->addTextContainer(container);
        platform::Range firstLine;
        layoutManager->lineFragmentRectForGlyphAtIndex(0, &firstLine);
        return layoutManager->characterRangeForGlyphRange(firstLine);
    };
    const QLocale userLocale;
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan)); // no dictionary
    EXPECT_EQ(firstLineIn(QString()), platform::Range(0, 4));
    EXPECT_EQ(firstLineIn("en_US"), platform::Range(0, 10));
    EXPECT_EQ(firstLineIn("ja_JP"), platform::Range(0, 4));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(firstLineIn(QString()), platform::Range(0, 10));
    QLocale::setDefault(userLocale);
}

TEST(Hyphenator, SystemDictionariesAgreeWithLibhyphen)
{
    if (!QFileInfo::exists(systemFolder + "/hyph_en_US.dic") ||
        !QFileInfo::exists(systemFolder + "/hyph_de_DE.dic"))
        GTEST_SKIP() << "the system's English and German pattern files are not installed";
    ScenarioSetup setup;
    setup.dataHome = testsupport::temporaryFolder();
    writeList(setup.dataHome + "/Sorvina/Hyphenator/hyph_en_US.edict",
              {{"Project", "proj=ect"}, {"table", "t=able"}});
    runScenario("SystemDictionaries", setup);
}

TEST(HyphenatorScenario, OwnDictionaries)
{
    SCENARIO_ONLY();
    LogCapture log;
    VRNHyphenatorPlugInProtocol *hyphenator = loadHyphenator();
    ASSERT_NE(hyphenator, nullptr);
    hyphenator->setCurrentLocaleIdentifier(QString());

    auto instance = plugInClassSide()->sharedPlugInInstance();
    QStringList available = dynamic_cast<VRNHyphenatorPlugInInstanceProtocol *>(instance.get())
                                ->availableHyphenationLocaleIdentifiers();
    available.sort();
    // Names with a script: the language's usual script is left out (US
    // English, Serbian in Cyrillic), another one is kept (Serbian in Latin).
    EXPECT_EQ(available, QStringList({"cs_CZ", "de_AT", "de_DE", "en_US", "fr_FR", "it_IT",
                                      "sr_Latn_RS", "sr_RS", "sv_SE"}));

    // Exactly the misnamed file and the unknown character set are reported;
    // the link under a bare language name is passed over; the rest loaded.
    const QString system = qEnvironmentVariable("SORVINA_HYPHENATION_PATH");
    EXPECT_EQ(log.lines().size(), 2) << log.lines().join('\n').toStdString();
    EXPECT_TRUE(log.lines().join('\n').contains(
        QStringLiteral("File %1/hyph_de.dic should be named hyph_xx_XX.dic ").arg(system)))
        << log.lines().join('\n').toStdString();
    EXPECT_TRUE(log.lines().contains(
        QStringLiteral("Unsupported hyphenation dictionary encoding in file:%1/hyph_xx_XX.dic "
                       "encoding:NOSUCHCHARSET")
            .arg(system)))
        << log.lines().join('\n').toStdString();
    log.clear();

    struct Case
    {
        const char *locale;
        const char *word;
        QList<qint64> expected;
    };
    const Case cases[] = {
        // Latin-1 patterns "a1"; the trailing limit drops the break before "s".
        {"de_DE", "bananas", {2, 4}},
        // Only de_DE is loaded for Switzerland: the language's standard region.
        {"de_CH", "bananas", {2, 4}},
        // The user's own dictionary for a region of its own ("n1").
        {"de_AT", "bananas", {3, 5}},
        // The user's file replaces the system's for the same locale.
        {"sv_SE", "bananas", {3, 5}},
        // Windows code page 1250, from a localized resource folder: "ř1".
        {"cs_CZ", "mořeno", {3}},
        {"cs_CZ", "MOŘENO", {3}},
        // "CHARSET ISO-8859-15": "é1".
        {"fr_FR", "abécédaire", {3, 5}},
        // UTF-8: "è1" and a letter outside the basic plane, "𝔞1".
        {"it_IT", "caffèlatte", {5}},
        {"it_IT", "CAFFÈLATTE", {5}},
        {"it_IT", "caffè𝔞latte", {5, 7}},
        // Not in Latin-1: no positions.
        {"de_DE", "bana€nas", {}},
        // Exception lists: the resources' list merged with the user's.
        {"de_DE", "hyphenated", {2, 6}},
        {"de_DE", "Hyphenated", {2, 6}},
        {"de_DE", "hyphenated.", {7}}, // missed by the lookup: patterns
        {"de_DE", "doubled", {2}},     // "do==ubled"
        {"de_DE", "leading", {}},      // "=leading": listed, without a break
        {"de_DE", "xylophone", {1}},   // listed positions ignore the limits
        {"de_DE", "bundleword", {3}},  // only in the resources' list
        {"de_DE", "shared", {4}},      // the user's "SHARED" replaces it
        {"de_DE", "banana", {2, 4}},   // listed with a number: ignored
        {"ja", "bananas", {}},
        // Each file named with a script hyphenates under its own locale.
        {"en_US", "bananas", {4}}, // "ana1"
        {"sr_Latn_RS", "bananas", {3, 5}},
        {"sr_RS", "bananas", {5}}, // "nan1"
    };
    for (const Case &c : cases) {
        hyphenator->setCurrentLocaleIdentifier(c.locale);
        EXPECT_EQ(positions(hyphenator, QString::fromUtf8(c.word)), c.expected)
            << c.locale << " " << c.word;
    }
    // Only that a language has no dictionary is said.
    ASSERT_EQ(log.lines().size(), 1) << log.lines().join('\n').toStdString();
    EXPECT_TRUE(log.lines().front().contains("\"ja\"")) << log.lines().front().toStdString();
    log.clear();

    // A word asked again is answered as the first time, whatever came in
    // between; the limits apply to each ask, also to a word asked before
    // under other limits.
    for (auto c = std::rbegin(cases); c != std::rend(cases); ++c) {
        hyphenator->setCurrentLocaleIdentifier(c->locale);
        EXPECT_EQ(positions(hyphenator, QString::fromUtf8(c->word)), c->expected)
            << c->locale << " " << c->word << " asked again";
    }
    struct Limits
    {
        const char *word;
        qint16 leading, trailing, shortest;
        QList<qint64> expected;
    };
    const Limits limits[] = {
        {"bananas", 3, 2, 4, {4}},    {"bananas", 2, 4, 4, {2}}, {"bananas", 2, 2, 7, {}},
        {"xylophone", 3, 3, 4, {1}}, // listed: the limits do not apply
        {"hyphenated", 3, 3, 10, {}},
    };
    hyphenator->setCurrentLocaleIdentifier("de_DE");
    for (const Limits &l : limits)
        EXPECT_EQ(
            hyphenator->hyphenate(l.word, QString(), l.leading, l.trailing, l.shortest).indexes(),
            l.expected)
            << l.word << " " << l.leading << " " << l.trailing << " " << l.shortest;
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();

    const QString userFolder = qEnvironmentVariable("XDG_DATA_HOME") + "/Sorvina/Hyphenator";
    EXPECT_EQ(readList(userFolder + "/hyph_de_DE.edict"),
              QVariantMap({{"SHARED", QStringLiteral("shar=ed")}}));
    EXPECT_EQ(readList(userFolder + "/hyph_cs_CZ.edict"),
              QVariantMap({{"example", QStringLiteral("ex=am=ple")}}));

    // Without a screen the information panel is not shown, and nothing waits.
    plugInClassSide()->info();
    EXPECT_TRUE(log.lines().join('\n').contains("no screen"))
        << log.lines().join('\n').toStdString();
}

TEST(Hyphenator, OwnDictionariesAndExceptionLists)
{
    // A plug-in tree of its own: the real module with pattern files and an
    // exception list among its resources.
    const QString tree = testsupport::temporaryFolder();
    const QString source = QStringLiteral(SORVINA_TREE_DIR "/PlugIns/VRNHyphenator.plugin");
    const QString plugIn = tree + "/PlugIns/VRNHyphenator.plugin";
    QDirIterator files(source, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString target = plugIn + file.mid(source.size());
        QDir().mkpath(QFileInfo(target).absolutePath());
        ASSERT_TRUE(QFile::copy(file, target)) << target.toStdString();
    }
    // The module finds the libraries it needs in its tree's lib folder.
    ASSERT_TRUE(QFile::link(QStringLiteral(SORVINA_TREE_DIR "/lib"), tree + "/lib"));
    const QString resources = plugIn + "/Resources";
    writeFile(resources + "/hyph_de_DE.dic", "ISO8859-1\na1\n");
    writeList(resources + "/hyph_de_DE.edict", {{"hyphenated", "hy=phen=ated"},
                                                {"doubled", "do==ubled"},
                                                {"leading", "=leading"},
                                                {"xylophone", "x=ylophone"},
                                                {"bundleword", "bun=dleword"},
                                                {"shared", "sh=ared"},
                                                {"banana", 5}});
    writeFile(resources + "/en.lproj/hyph_cs_CZ.dic", "cp1250\n\xf8"
                                                      "1\n");

    const QString system = testsupport::temporaryFolder();
    writeFile(system + "/hyph_fr_FR.dic", "CHARSET ISO-8859-15\n\xe9"
                                          "1\n");
    writeFile(system + "/hyph_xx_XX.dic", "NOSUCHCHARSET\na1\n");
    writeFile(system + "/hyph_de.dic", "ISO8859-1\na1\n");
    writeFile(system + "/hyph_it_IT_extra.dic", "UTF-8\n\xc3\xa8"
                                                "1\n\xf0\x9d\x94\x9e"
                                                "1\n");
    ASSERT_TRUE(QFile::link(system + "/hyph_it_IT_extra.dic", system + "/hyph_it.dic"));
    writeFile(system + "/hyph_sv_SE.dic", "ISO8859-1\na1\n");
    writeFile(system + "/hyph_en_Latn_US.dic", "ISO8859-1\nana1\n");
    writeFile(system + "/hyph_sr_Latn_RS.dic", "ISO8859-1\nn1\n");
    writeFile(system + "/hyph_sr_Cyrl_RS.dic", "ISO8859-1\nnan1\n");

    ScenarioSetup setup;
    setup.tree = tree;
    setup.systemPath = system;
    setup.dataHome = testsupport::temporaryFolder();
    const QString user = setup.dataHome + "/Sorvina/Hyphenator";
    writeList(user + "/hyph_de_DE.edict", {{"SHARED", "shar=ed"}});
    writeFile(user + "/hyph_de_AT.dic", "ISO8859-1\nn1\n");
    writeFile(user + "/hyph_sv_SE.dic", "ISO8859-1\nn1\n");
    runScenario("OwnDictionaries", setup);
}

TEST(HyphenatorScenario, InformationPanel)
{
    SCENARIO_ONLY();
    ASSERT_NE(loadHyphenator(), nullptr);
    VRNPlugInClassProtocol *side = plugInClassSide();
    ASSERT_TRUE(side->respondsToInfo());
    ASSERT_TRUE(side->sharedPlugInInstance());

    bool seen = false;
    QPointer<QDialog> panel;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            if (clock.elapsed() > 20000) {
                poll.stop();
                ADD_FAILURE() << "the information panel did not come up";
            }
            return;
        }
        poll.stop();
        seen = true;
        panel = dialog;
        EXPECT_EQ(dialog->objectName(), "VRNHyphenatorInfoPanel");
        auto *list = dialog->findChild<QListWidget *>("dictionaries");
        ASSERT_NE(list, nullptr);
        QStringList rows;
        for (int i = 0; i < list->count(); ++i)
            rows << list->item(i)->text();
        EXPECT_TRUE(rows.contains(QStringLiteral("German (Germany) \u2014 de_DE")))
            << rows.join('\n').toStdString();
        EXPECT_TRUE(rows.contains(QStringLiteral("English (United States) \u2014 en_US")));
        auto *folder = dialog->findChild<QLabel *>("userFolder");
        ASSERT_NE(folder, nullptr);
        EXPECT_EQ(folder->text(), qEnvironmentVariable("XDG_DATA_HOME") + "/Sorvina/Hyphenator");
        testsupport::spinEventLoop(200);
        dialog->grab().save(QStringLiteral(SORVINA_BINARY_DIR "/tests/hyphenator-info-panel.png"));

        // The close button, pressed with the mouse, ends the modal run.
        auto *close = dialog->findChild<QPushButton *>("close");
        ASSERT_NE(close, nullptr);
        const QPointF centre = QRectF(close->rect()).center();
        QMouseEvent press(QEvent::MouseButtonPress, centre, close->mapToGlobal(centre),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, centre, close->mapToGlobal(centre),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(close, &press);
        QApplication::sendEvent(close, &release);
    });
    poll.start(50);
    side->info(); // runs modally until closed
    EXPECT_TRUE(seen);
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->isVisible());

    // Shown again: the same window, filled again.
    QObject timerScope; // the timer ends with this scope, never after its locals
    QTimer::singleShot(300, &timerScope, [&] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->findChild<QPushButton *>("close")->click();
    });
    side->info();
    EXPECT_FALSE(panel->isVisible());
}

TEST(Hyphenator, InformationPanel)
{
    if (!testsupport::haveProgram("xvfb-run"))
        GTEST_SKIP() << "xvfb-run is needed to show the panel on a screen";
    ScenarioSetup setup;
    setup.dataHome = testsupport::temporaryFolder();
    setup.onDisplay = true;
    runScenario("InformationPanel", setup);
}

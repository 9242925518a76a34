/*
 * Checks the dominant script and language that Orthography::checkString reports. A table of texts
 * goes through it first, one call per row, and then one text in two languages is checked range by
 * range, so that the same string has to give different answers.
 */
#include "Text/Orthography.h"

#include <QString>

#include <gtest/gtest.h>

using namespace platform;

// The language of ordinary sentences, of a range of a longer text, and of
// texts that do not tell one.
TEST(Orthography, DominantLanguageOfATextIsFoundFromItsWords)
{
    struct Case
    {
        const char *text;
        const char *script;
        // "und" is the code for an undetermined language. The script can still be known then: the
        // lone German word expects "Latn" together with "und".
        const char *language;
    };
    const Case cases[] = {
        {"The layout of the page keeps its columns while the text flows around a picture.", "Latn",
         "en"},
        {"Die Entwicklung der Gesellschaft ist eine Aufgabe für uns alle und nicht nur für "
         "die Regierung.",
         "Latn", "de"},
        {"La mise en page de ce document est très simple et les colonnes sont au bon endroit.",
         "Latn", "fr"},
        {"El diseño de la página es muy claro y las columnas están en su sitio.", "Latn", "es"},
        {"Il testo della pagina è scritto in una colonna e non ha immagini.", "Latn", "it"},
        {"De tekst van het document is niet lang en de kolommen zijn smal.", "Latn", "nl"},
        {"O texto da página não é longo e as colunas são estreitas.", "Latn", "pt"},
        {"Texten på sidan är inte lång och det finns bara en kolumn.", "Latn", "sv"},
        {"Теперь текст на странице написан по-русски.", "Cyrl", "ru"},
        {"Το κείμενο της σελίδας είναι ελληνικό.", "Grek", "el"},
        {"この文章は日本語で書かれています。", "Jpan", "ja"},
        // One long word, numbers, a name: nothing tells the language.
        {"Silbentrennungsregeln", "Latn", "und"},
        {"2024 — 42 × 17", "Zyyy", "und"},
        {"Sorvina", "Latn", "und"},
        {"", "Zyyy", "und"},
    };
    for (const Case &c : cases) {
        // Puts the row's text into the message of a failed expectation; the rows after it still
        // run.
        SCOPED_TRACE(c.text);
        const Orthography found = Orthography::checkString(QString::fromUtf8(c.text));
        EXPECT_EQ(found.dominantScript, QString::fromLatin1(c.script));
        EXPECT_EQ(found.dominantLanguage, QString::fromLatin1(c.language));
    }

    // Only the range counts; a range beyond the text is cut to it.
    const QString mixed = QStringLiteral("The text is in English and it is short.\n"
                                         "Der Text ist auf Deutsch und nicht lang.");
    // The newline is at index 39, so the German sentence starts at 40 and the text ends at 80.
    // Range(40, 1000) is cut to 40 characters, while the last range starts at 85 and has nothing
    // left to judge.
    const qint64 second = mixed.indexOf(u'\n') + 1;
    EXPECT_EQ(Orthography::checkString(mixed, Range(0, second)).dominantLanguage, "en");
    EXPECT_EQ(Orthography::checkString(mixed, Range(second, 1000)).dominantLanguage, "de");
    EXPECT_EQ(Orthography::checkString(mixed, Range(mixed.size() + 5, 3)).dominantLanguage, "und");
}

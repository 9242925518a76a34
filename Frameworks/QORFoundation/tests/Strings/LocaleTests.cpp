/*
 * Checks which quotation marks belong to a locale identifier and how locale entities name and
 * order themselves. The mark tests join the eight marks of an identifier into one string and
 * compare it with a table, so a failure shows the whole set at once. The entity test depends on
 * the default QLocale of the process, which its fixture sets to US English before the test and
 * restores afterwards.
 */
#include "Categories/LocaleExtensions.h"
#include "Categories/QORLocaleEntity.h"

#include "../Printers.h"

#include <gtest/gtest.h>

using namespace QORFoundation;

namespace {

// All eight marks of an identifier, in the order: double, single, alternative
// double, alternative single (opening, closing each).
QString marks(const QString &id)
{
    const QChar chars[] = {openingDoubleQuotationForLocaleIdentifier(id),
                           closingDoubleQuotationForLocaleIdentifier(id),
                           openingSingleQuotationForLocaleIdentifier(id),
                           closingSingleQuotationForLocaleIdentifier(id),
                           openingDoubleGuillemetForLocaleIdentifier(id),
                           closingDoubleGuillemetForLocaleIdentifier(id),
                           openingSingleGuillemetForLocaleIdentifier(id),
                           closingSingleGuillemetForLocaleIdentifier(id)};
    // The length is given because the array has no terminating zero.
    return QString(chars, 8);
}

TEST(QuotationMarks, ByLanguageAndCountry)
{
    // Underscore and hyphen forms must give the same marks, as de_CH and de-CH do. An identifier
    // without an entry of its own for the country gives the marks of its language (de_AT as de),
    // and the empty identifier gives the same straight quotes as ja.
    const std::pair<QString, QString> cases[] = {
        {"de", u"\u201E\u201C\u201A\u2018\u00BB\u00AB\u203A\u2039"_qs},
        {"de_AT", u"\u201E\u201C\u201A\u2018\u00BB\u00AB\u203A\u2039"_qs},
        // Switzerland: guillemets for the main marks, the language's alternatives.
        {"de_CH", u"\u00AB\u00BB\u2039\u203A\u00BB\u00AB\u203A\u2039"_qs},
        {"de-CH", u"\u00AB\u00BB\u2039\u203A\u00BB\u00AB\u203A\u2039"_qs},
        {"fr_CH", u"\u00AB\u00BB\u2039\u203A\u201C\u201D\u2018\u2019"_qs},
        {"it_CH", u"\u00AB\u00BB\u2039\u203A\u201C\u201D\u2018\u2019"_qs},
        {"en", u"\u201C\u201D\u2018\u2019\u2018\u2019\u201C\u201D"_qs},
        {"en_US", u"\u201C\u201D\u2018\u2019\u2018\u2019\u201C\u201D"_qs},
        {"nl_BE", u"\u201E\u201D\u201A\u2019\u201C\u201D\u2019\u2019"_qs},
        {"ja", u"\"\"''\u00BB\u00AB\u203A\u2039"_qs},
        {"", u"\"\"''\u00BB\u00AB\u203A\u2039"_qs},
    };
    for (const auto &[id, expected] : cases)
        EXPECT_EQ(marks(id), expected) << id.toStdString();
}

class LocaleEntity : public testing::Test
{
protected:
    void SetUp() override
    {
        // A default-constructed QLocale is a copy of the current default, so this must come before
        // setDefault.
        m_saved = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

TEST_F(LocaleEntity, NamesAndOrder)
{
    // Four identifiers give three entities: the empty one is skipped and the rest keep their
    // order.
    const auto entities =
        QORLocaleEntity::entitiesForLocaleIdentifiers({"fr", "", "de_CH", "en_GB"});
    ASSERT_EQ(entities.size(), 3);
    EXPECT_EQ(entities[0]->localeIdentifier(), "fr");
    EXPECT_EQ(entities[1]->localeIdentifier(), "de_CH");
    EXPECT_EQ(entities[2]->localeIdentifier(), "en_GB");

    const auto &swiss = entities[1];
    EXPECT_EQ(swiss->languageIdentifier(), "de-CH");
    EXPECT_EQ(swiss->displayName(), "German (Switzerland)");
    EXPECT_EQ(swiss->languageDisplayName(), "German (Switzerland)");
    EXPECT_EQ(swiss->locale().territory(), QLocale::Switzerland);
    EXPECT_EQ(entities[0]->displayName(), "French");

    // Names follow the current locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The entity was made while English was the default, so a name stored at creation would fail
    // here.
    EXPECT_EQ(swiss->displayName(), "Deutsch (Schweiz)");

    const auto fromLocale =
        QORLocaleEntity::entityForLocale(QLocale(QLocale::Italian, QLocale::Italy));
    EXPECT_EQ(fromLocale->localeIdentifier(), "it_IT");
    EXPECT_EQ(fromLocale->languageIdentifier(), "it-IT");
}

} // namespace

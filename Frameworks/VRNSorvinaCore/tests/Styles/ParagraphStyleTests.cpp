/*
 * Exercises paragraph styles that belong to no document: how the setters keep related values in
 * step, what counts as a match, and how the values from before an edit are kept. The tests change
 * a style through its setters, then read back its getters and, where the two differ, the platform
 * paragraph style underneath. A round trip through the keyed archiver checks that a decoded style
 * still matches its source.
 */
#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyle.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyle.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

#include "Text/TextAttributes.h"

#include <gtest/gtest.h>

namespace {

// Gives a new style with default values; the null argument means it has no document.
std::shared_ptr<KPLTextParagraphStyle> newParagraphStyle()
{
    return KPLObject::createForDocument<KPLTextParagraphStyle>(nullptr);
}

TEST(ParagraphStyle, LineHeightTypesKeepTheirBoundsConsistent)
{
    auto style = newParagraphStyle();
    EXPECT_EQ(style->lineHeightType(), 0);
    EXPECT_EQ(style->paragraphAlignment(), int(platform::TextAlignment::Left));

    struct Case
    {
        int type;
        double minimum, maximum;
    };
    // Each type gets a new style, so no bounds carry over. Type 1 sets both bounds to 14, type 2
    // sets just the minimum, and type 0 has neither.
    for (const Case &c : QList<Case>{{1, 14, 14}, {2, 14, 0}, {0, 0, 0}}) {
        auto fresh = newParagraphStyle();
        fresh->setLineHeightType(c.type);
        EXPECT_EQ(fresh->minimumLineHeight(), c.minimum) << c.type;
        EXPECT_EQ(fresh->maximumLineHeight(), c.maximum) << c.type;
        EXPECT_EQ(fresh->lineHeightType(), c.type);
    }

    style->setLineHeightType(1);
    style->setMinimumLineHeight(12);
    EXPECT_EQ(style->maximumLineHeight(), 12);
    style->setMinimumLineHeight(14);
    EXPECT_EQ(style->maximumLineHeight(), 14) << "a fixed height moves as one";

    style->setLineHeightType(2);
    EXPECT_TRUE(style->canEditMaximumLineHeight());
    // Type 2 lets the bounds differ, but the minimum may not pass the maximum: a maximum of 16
    // after a minimum of 20 pulls the minimum down to 16.
    style->setMinimumLineHeight(20);
    style->setMaximumLineHeight(16);
    EXPECT_EQ(style->minimumLineHeight(), 16);

    // The style takes the tail indent as a positive distance and stores it negated, so 10 becomes
    // -10. A negative input counts as 0, so -5 is not stored as 5.
    style->setTailIndent(10);
    EXPECT_EQ(style->paragraphStyle()->tailIndent, -10);
    EXPECT_EQ(style->tailIndent(), 10);
    style->setTailIndent(-5);
    EXPECT_EQ(style->paragraphStyle()->tailIndent, 0);

    // Cleared first, so that the count of 2 covers just the tabs added here. They go in as 100 and
    // then 50, and must come back ordered by location.
    style->removeAllTabStops();
    style->addTabWithType(platform::TextTabType::RightTab, 100);
    style->addTabWithType(platform::TextTabType::LeftTab, 50);
    ASSERT_EQ(style->tabStops().size(), 2);
    EXPECT_EQ(style->tabStops().at(0).location, 50);
}

TEST(ParagraphStyle, MatchingHonoursTheLanguageAndReplacementLinksTextStyles)
{
    auto a = newParagraphStyle();
    auto b = newParagraphStyle();
    EXPECT_TRUE(a->matchesObject(b.get()));
    a->setTextLocaleString(QStringLiteral("de_DE"));
    EXPECT_FALSE(a->matchesObject(b.get()));
    b->setTextLocaleString(QStringLiteral("de-DE"));
    EXPECT_TRUE(a->matchesObject(b.get())) << "one language, two spellings";
    b->setHeadIndent(4);
    EXPECT_FALSE(a->matchesObject(b.get()));
    EXPECT_EQ(a->valueCompareWith(b.get()), -1);
    // A style of another class does not match, whatever its values.
    EXPECT_FALSE(a->matchesObject(KPLObject::createForDocument<KPLTextStyle>(nullptr).get()));

    auto text = KPLObject::createForDocument<KPLTextStyle>(nullptr);
    EXPECT_TRUE(a->shouldReplaceStyle(nullptr, text.get()));
    // The old style passed here is b, which is no text style, and the new text style is linked all
    // the same.
    a->replaceStyle(b.get(), text);
    EXPECT_EQ(a->textStyle(), text);

    platform::ParagraphStyle centred;
    centred.alignment = platform::TextAlignment::Center;
    const QString name = KPLTextParagraphStyle::styleNameForParagraphStyle(centred);
    // The generated name is ten fields parted by single spaces, the last two being numbers with
    // two decimals.
    EXPECT_EQ(name.split(QLatin1Char(' ')).size(), 10);
    EXPECT_TRUE(name.endsWith(QStringLiteral("0.00 0.00")));

    const QVariantMap attributes = {
        {platform::ParagraphStyleAttributeName, QVariant::fromValue(centred)}};
    auto free =
        KPLTextParagraphStyle::textParagraphStyleWithAttributesFromDictionary(attributes, nullptr);
    EXPECT_EQ(free->paragraphAlignment(), int(platform::TextAlignment::Center));
    EXPECT_EQ(free->styleType(), 0u);

    // Gives the archive a value other than the default to carry, next to the language set above.
    a->setParagraphSpacing(6);
    platform::Error error;
    auto decoded = std::dynamic_pointer_cast<KPLTextParagraphStyle>(
        VRNKeyedUnarchiver::unarchiveDefaultObjectWithData(
            VRNKeyedArchiver::archivedDefaultDataWithRootObject(a), &error));
    ASSERT_NE(decoded, nullptr) << error.localizedDescription().toStdString();
    EXPECT_TRUE(decoded->matchesObject(a.get()));
    EXPECT_EQ(decoded->paragraphSpacing(), 6);
    EXPECT_EQ(decoded->textLocaleString(), QStringLiteral("de_DE"));
}

// The setters record their own flags, so the old value is kept for the
// length of the edit.
TEST(ParagraphStyle, OldValueIsKeptWhileAPropertyFlagIsRecorded)
{
    auto style = newParagraphStyle();
    style->beginEditing();
    style->setHeadIndent(12);
    style->setParagraphSpacing(4);
    // The mask must hold exactly these two bits; a further one would mean that a setter had
    // recorded a property it was not asked to change.
    EXPECT_EQ(style->editFlagsForClass(KPLTextParagraphStyle::staticClass()),
              quint64(KPLTextParagraphStyle::HeadIndentFlag |
                      KPLTextParagraphStyle::ParagraphSpacingFlag));
    EXPECT_EQ(style->oldNSParagraphStyle().headIndent, 0);
    EXPECT_EQ(style->oldNSParagraphStyle().paragraphSpacing, 0);
    EXPECT_EQ(style->headIndent(), 12);
    style->endEditing();
    // Ending the edit lets go of the kept values, so the old style now reads the same as the
    // current one.
    EXPECT_EQ(style->oldNSParagraphStyle().headIndent, 12);
    EXPECT_EQ(style->oldNSParagraphStyle().paragraphSpacing, 4);
}

} // namespace

/*
 * Covers how numbering styles turn lists of numbers into text and how line-end styles size and
 * place their decorations. A numbering style joins one formatted number per level with a separator
 * and wraps the result in prefix and postfix. Line ends are computed by static functions from a
 * line width, a type or a path, and a style object adds its own type and scale to those results.
 * The remaining checks cover change notices, matching and which styles may replace a colour.
 */
#include "DocumentModel/KPLLineEndStyle/KPLLineEndStyle.h"
#include "DocumentModel/KPLNumberingStyle/KPLNumberingStyle.h"

#include "Runtime/Exception.h"

#include <gtest/gtest.h>

namespace {

TEST(NumberingStyle, FormatsLevelsInTheirTypes)
{
    auto style = KPLObject::createForDocument<KPLNumberingStyle>(nullptr);
    EXPECT_EQ(style->numberTypes(), (QList<qint64>{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(style->numberingStringForNumbers({1, 2, 3}), QStringLiteral("1.2.3"));
    EXPECT_EQ(style->numberingStringForNumbers({4}), QStringLiteral("4"));
    const QVariantList descriptors = style->numberTypeDescriptors();
    ASSERT_EQ(descriptors.size(), 6);
    // Row indexes count from 1, so the last of the six descriptors has 6.
    EXPECT_EQ(descriptors.last().toMap().value(QStringLiteral("rowIndex")).toLongLong(), 6);

    // Type 3 is upper-case Roman, 1 is letters and 0 is decimal. Letters go on after Z with two:
    // 28 = 26 + 2 gives AB.
    style->setNumberTypes({3, 1, 0});
    style->setPrefix(QStringLiteral("("));
    style->setPostfix(QStringLiteral(")"));
    style->setSeparator(QStringLiteral("."));
    struct Case
    {
        QVariantList numbers;
        QString expected;
    };
    // A null entry ends the text, while an entry that is not a number leaves its level empty but
    // keeps the separators, as in "IV..2". An empty list still gets prefix and postfix.
    const QList<Case> cases = {
        {{4, 28, 7}, QStringLiteral("(IV.AB.7)")},
        {{1, QVariant(), 3}, QStringLiteral("(I)")},           // stops at the null object
        {{4, 28, 7, 9, 12}, QStringLiteral("(IV.AB.7.9.12)")}, // beyond the types: decimal
        {{4, QStringLiteral("x"), 2}, QStringLiteral("(IV..2)")},
        {{}, QStringLiteral("()")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(style->numberingStringForNumbers(c.numbers), c.expected);

    // Type 4 is lower-case Roman: 1994 = 1000 + 900 + 90 + 4, so m, cm, xc, iv.
    style->setNumberTypes({4});
    EXPECT_EQ(style->numberingStringForNumber(1994), QStringLiteral("(mcmxciv)"));
    style->setPrefix(QString());
    style->setPostfix(QString());
    EXPECT_EQ(style->numberingStringForNumber(1994), QStringLiteral("mcmxciv"));
    // An empty type list is allowed; every level then falls back to decimal.
    style->setNumberTypes({});
    EXPECT_EQ(style->numberingStringForNumbers({5, 6}), QStringLiteral("5.6"));
}

TEST(NumberingStyle, SettingTheStoredValueChangesNothing)
{
    auto style = KPLObject::createForDocument<KPLNumberingStyle>(nullptr);
    struct Notices : platform::KeyValueObserver
    {
        int count = 0;
        void observeValueForKeyPath(const QString &, platform::Object *,
                                    const platform::KeyValueChange &, void *) override
        {
            ++count;
        }
    } notices;
    // The observer is a local registered by address, so it is removed below before it goes out of
    // scope.
    style->addObserver(&notices, QStringLiteral("prefix"));
    style->setPrefix(QStringLiteral(""));
    EXPECT_EQ(notices.count, 0);
    style->setPrefix(QStringLiteral("§"));
    EXPECT_EQ(notices.count, 1);
    style->removeObserver(&notices, QStringLiteral("prefix"));

    auto manager = KPLObject::createForDocument<KPLNumberingStyleManager>(nullptr);
    // A new manager is not empty: it starts with one style, which is also the current one.
    ASSERT_EQ(manager->countOfStyles(), 1);
    EXPECT_EQ(manager->indexOfCurrentStyle(), 0);
    EXPECT_EQ(style->defaultModelChangeNotificationName(),
              QStringLiteral("KPLNumberingStyleDidChangeNotification"));
}

TEST(LineEndStyle, SizesFollowTheLineWidthAndType)
{
    struct SizeCase
    {
        double lineWidth, width, length;
    };
    // The width grows in a straight line, 5.4 + 2.4 * line width: 1.5 gives 9 and -5 gives -6.6.
    // The length follows the same line but stops at 1, so a negative line width affects the two
    // differently.
    for (const SizeCase &c : QList<SizeCase>{{1.5, 9.0, 9.0}, {0, 5.4, 5.4}, {-5, -6.6, 1.0}}) {
        EXPECT_NEAR(KPLLineEndStyle::defaultArrowHeadWidthForLineWidth(c.lineWidth), c.width, 1e-9);
        EXPECT_NEAR(KPLLineEndStyle::defaultArrowHeadLengthForLineWidth(c.lineWidth), c.length,
                    1e-9);
    }
    struct TrimCase
    {
        quint64 type;
        double trim;
    };
    // The trim is a share of the length 10 that depends on the type, such as half for type 2. The
    // high type 40 gets the same 9 as type 8, while 0 and 3 trim nothing.
    for (const TrimCase &c :
         QList<TrimCase>{{2, 5}, {6, 6.7}, {9, 1}, {8, 9}, {3, 0}, {40, 9}, {0, 0}})
        EXPECT_NEAR(KPLLineEndStyle::defaultTrimLength(10, c.type), c.trim, 1e-9) << c.type;

    auto style = KPLObject::createForDocument<KPLLineEndStyle>(nullptr);
    style->setScaleFactor(2);
    EXPECT_EQ(style->expandValue(), 0) << "type 0 has no decoration";
    style->setLineEndType(5);
    EXPECT_EQ(style->expandValue(), 10);
    // The scale factor multiplies the default length: 9 for line width 1.5, times 2, is 18.
    EXPECT_NEAR(style->arrowHeadLengthForLineWidth(1.5), 18, 1e-9);
}

TEST(LineEndStyle, DecorationsSitAtTheEndsOfThePath)
{
    platform::BezierPath path;
    path.moveTo({0, 0});
    path.lineTo({100, 0});
    path.setLineWidth(1);
    // A filled square of width W centred on the start point.
    const platform::BezierPath square =
        KPLLineEndStyle::lineEndForBezierPath(&path, 3, 10, 6, true);
    // The last argument, true, selects the start of the path. The square takes its size from the 6
    // and not the 10, so it spans -3 to 3.
    const platform::Rect bounds = square.bounds();
    EXPECT_NEAR(bounds.origin.x, -3, 1e-6);
    EXPECT_NEAR(bounds.size.width, 6, 1e-6);
    EXPECT_NEAR(bounds.origin.y, -3, 1e-6);

    // Three feathers at the end, 0, 4.8 and 9.6 before it, each 8 long.
    const platform::BezierPath feathers =
        KPLLineEndStyle::lineEndForBezierPath(&path, 13, 10, 6, false);
    const platform::Rect featherBounds = feathers.bounds();
    // Each feather reaches 4 to either side of its own point. The first, at 100, ends at 104 and
    // the last, at 90.4, begins at 86.4.
    EXPECT_NEAR(featherBounds.origin.x + featherBounds.size.width, 100 + 4, 0.5);
    EXPECT_NEAR(featherBounds.origin.x, 100 - 9.6 - 4, 0.5);

    // The arrow-head rule closes the path's own head.
    const platform::BezierPath arrow =
        KPLLineEndStyle::lineEndForBezierPath(&path, 8, 10, 6, false);
    EXPECT_FALSE(arrow.isEmpty());
    EXPECT_LE(arrow.bounds().origin.x + arrow.bounds().size.width, 100.01);
    EXPECT_GE(arrow.bounds().origin.x, 100 - 12);

    EXPECT_TRUE(KPLLineEndStyle::lineEndForBezierPath(&path, 0, 10, 6, true).isEmpty());
    EXPECT_THROW(KPLLineEndStyle::lineEndForBezierPath(nullptr, 3, 10, 6, true),
                 platform::AssertionFailure);

    const QImage swatch = KPLLineEndStyle::imageForLineEndType(5, QSize(60, 20), true);
    ASSERT_FALSE(swatch.isNull());
    // Row 10 is the middle of the 20 pixel swatch, where the line runs. Row 2 lies above it and
    // must stay transparent.
    EXPECT_GT(qAlpha(swatch.pixel(6, 10)), 200) << "the dot at the line's start";
    EXPECT_EQ(qAlpha(swatch.pixel(30, 2)), 0);
}

TEST(LineEndStyle, MatchingComparesTypeAndScale)
{
    auto a = KPLObject::createForDocument<KPLLineEndStyle>(nullptr);
    auto b = KPLObject::createForDocument<KPLLineEndStyle>(nullptr);
    a->setLineEndType(6);
    b->setLineEndType(6);
    EXPECT_TRUE(a->matchesObject(b.get()));
    // NaN equals no number, and a tolerance test of the form "difference greater than limit" is
    // false for it. The comparison must still report a mismatch.
    b->setScaleFactor(std::nan(""));
    EXPECT_FALSE(a->matchesObject(b.get()));
    b->setScaleFactor(1);
    auto color = KPLColor::createColorWithNSColor(platform::Color::deviceRGB(1, 0, 0), nullptr);
    a->setColor(color);
    EXPECT_FALSE(a->matchesObject(b.get()));
    // The style accepts another colour in place of its own but refuses a style of a different
    // class. The temporary colour lives until the end of the full expression, so its raw pointer
    // is valid during the call.
    EXPECT_TRUE(
        a->shouldReplaceStyle(color.get(), KPLObject::createForDocument<KPLColor>(nullptr).get()));
    EXPECT_FALSE(a->shouldReplaceStyle(color.get(), b.get()));
}

} // namespace

#include "ContentFixtures.h"

#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"

#include "AppKit/Transformations/VRNTransformPrefix/VRNTransformPrefix.h"

#include <gtest/gtest.h>

using namespace coretests;

namespace {

KPLShapeRepresentationPtr adjustFrame(const platform::Rect &bounds,
                                      const KPLContentPtr &content = nullptr)
{
    auto shape = platform::create<KPLShapeRepresentation>();
    shape->initWithBounds(bounds, nullptr, nullptr);
    if (content)
        shape->setContentRepresentation(
            KPLContentRepresentation::contentRepresentationOfContent(content, shape.get()));
    return shape;
}

// A 100 by 50 pixel image at about 72 dpi.
KPLContentPtr wideImage()
{
    QImage image(100, 50, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
    return imageContent(image);
}

} // namespace

TEST(AdjustRules, ScaleTheContentOrFitTheFrame)
{
    struct Case
    {
        unsigned rule;
        double sx, sy;         // expected content scale, relative to C
        double frameW, frameH; // expected frame size, 0: unchanged
    };
    // Content C in a 200 by 200 frame: stretched, covering, fitting, fitting
    // and then the frame to the content.
    const QList<Case> cases = {{2, 200, 200, 0, 0},
                               {5, -1, -1, 0, 0},
                               {6, -1, -1, 0, 0},
                               {7, -2, -2, 0, 0},
                               {8, -2, -2, -2, -2}};
    for (const Case &c : cases) {
        auto frame = adjustFrame({0, 0, 200, 200}, wideImage());
        const platform::Rect content = frame->contentRepresentation()->pathBounds();
        ASSERT_GT(content.width(), 0);
        const double fx = 200 / content.width(), fy = 200 / content.height();
        // -1: the larger factor, -2: the smaller, else frame / C per axis.
        auto factor = [&](double v, double axis) {
            return v == -1 ? std::max(fx, fy) : v == -2 ? std::min(fx, fy) : axis;
        };
        frame->adjustWithAdjustRule(c.rule);
        const auto prefix = frame->contentRepresentation()->transformPrefix();
        ASSERT_TRUE(prefix) << c.rule;
        EXPECT_NEAR(prefix->xScale(), factor(c.sx, fx), 1e-9) << c.rule;
        EXPECT_NEAR(prefix->yScale(), factor(c.sy, fy), 1e-9) << c.rule;
        const platform::Rect after = frame->pathBounds();
        if (c.frameW == 0) {
            EXPECT_EQ(after.size, platform::Size(200, 200)) << c.rule;
        } else {
            const double s = std::min(fx, fy);
            EXPECT_NEAR(after.width(), content.width() * s, 1e-6) << c.rule;
            EXPECT_NEAR(after.height(), content.height() * s, 1e-6) << c.rule;
        }
    }
}

TEST(AdjustRules, OriginalSizeRulesNeedTheHandlersSize)
{
    // A string has no original size: rules 3 and 4 change nothing.
    for (unsigned rule : {3u, 4u, 0u, 9u}) {
        auto frame = adjustFrame({0, 0, 200, 200}, stringContent(QStringLiteral("abc")));
        const auto before = frame->contentRepresentation()->transformPrefix();
        const double xScale = before ? before->xScale() : 1;
        frame->adjustWithAdjustRule(rule);
        const auto after = frame->contentRepresentation()->transformPrefix();
        EXPECT_EQ(after ? after->xScale() : 1, xScale) << rule;
        EXPECT_EQ(frame->pathBounds(), platform::Rect(0, 0, 200, 200)) << rule;
    }
    // An image is shown at its original size by rule 4; rule 3 then fits
    // the frame to it.
    auto frame = adjustFrame({0, 0, 200, 200}, wideImage());
    frame->adjustWithAdjustRule(2);
    frame->adjustWithAdjustRule(3);
    EXPECT_NEAR(frame->contentRepresentation()->transformPrefix()->xScale(), 1, 1e-9);
    const platform::Rect original = frame->contentRepresentation()->pathBounds();
    EXPECT_NEAR(frame->pathBounds().width(), original.width(), 1e-6);
    EXPECT_NEAR(frame->pathBounds().height(), original.height(), 1e-6);
    // Nothing happens without content.
    auto empty = adjustFrame({0, 0, 30, 30});
    empty->adjustWithAdjustRule(1);
    EXPECT_EQ(empty->pathBounds(), platform::Rect(0, 0, 30, 30));
}

TEST(AdjustRules, AliasesAndReplacement)
{
    auto first = adjustFrame({0, 0, 100, 100}, stringContent(QStringLiteral("story")));
    auto second = adjustFrame({0, 0, 100, 100});
    EXPECT_EQ(second->allAliases(), QList<KPLShapeRepresentationPtr>{second});
    EXPECT_FALSE(second->isAlias());
    EXPECT_FALSE(second->canCreateAlias());
    EXPECT_TRUE(second->canReplaceContentWithContent(wideImage()));

    // Two frames of one pipe show one content.
    auto member =
        KPLContentRepresentation::contentRepresentationOfContent(stringContent({}), second.get());
    second->setContentRepresentation(member);
    first->contentRepresentation()->contentPipe()->insertContentRepresentation(member, 1);
    EXPECT_EQ(first->allAliases(), (QList<KPLShapeRepresentationPtr>{first, second}));
    EXPECT_TRUE(second->isAlias());
    EXPECT_FALSE(first->canReplaceContentWithContent(wideImage()));
    EXPECT_TRUE(first->canReplaceContentWithContent(stringContent(QStringLiteral("other"))));

    // A single frame with a pipeable content may take any content.
    auto alone = adjustFrame({0, 0, 100, 100}, stringContent(QStringLiteral("alone")));
    EXPECT_TRUE(alone->canReplaceContentWithContent(wideImage()));

    // An image shown by two frames changes in both, and both adjust.
    auto image = wideImage();
    auto left = adjustFrame({0, 0, 200, 200}, image);
    auto right = adjustFrame({0, 0, 400, 400}, image);
    EXPECT_EQ(left->allAliases().size(), 2);
    EXPECT_FALSE(left->canReplaceContentWithContent(stringContent(QStringLiteral("x"))));
    auto replacement = wideImage();
    left->replaceContentWithContent(replacement, 7);
    EXPECT_EQ(left->contentRepresentation()->content(), replacement);
    EXPECT_EQ(right->contentRepresentation()->content(), replacement);
    EXPECT_NEAR(right->contentRepresentation()->transformPrefix()->xScale(),
                400 / right->contentRepresentation()->pathBounds().width(), 1e-9);
    // Null removes the content representation of every alias.
    left->replaceContentWithContent(nullptr, 0);
    EXPECT_FALSE(left->contentRepresentation());
    EXPECT_FALSE(right->contentRepresentation());
    // A frame without content gets a new content representation.
    left->replaceContentWithContent(wideImage(), 1);
    ASSERT_TRUE(left->contentRepresentation());
    EXPECT_NEAR(left->pathBounds().width(), left->contentRepresentation()->pathBounds().width(),
                1e-6);
}

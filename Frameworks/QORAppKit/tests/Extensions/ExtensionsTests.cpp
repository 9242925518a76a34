/*
 * Checks three separate parts of the framework: the default values against the list of resettable
 * keys, the helpers that walk a view tree and place overlays in it, and the colour accessors over
 * the user defaults. Each view test builds its own small tree, while the colour test writes to the
 * shared standard defaults.
 */
#include "AppKit/QORAppKitExtensions/ViewExtensions.h"
#include "AppKit/QORTButton/QORTButton.h"
#include "QORAppKit.h"

#include "Foundation/UserDefaults.h"
#include "Interface/TableView.h"
#include "Runtime/Exception.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(FrameworkClass, DefaultsAndResettableKeys)
{
    const QVariantMap defaults = QORAppKit::defaultValues();
    for (const QString &key : QORAppKit::resetableUserDefaultsKeys())
        EXPECT_TRUE(defaults.contains(key)) << key.toStdString();
    // The loop above would also pass on an empty list, so the exact count is checked too. Adding
    // or dropping a resettable key means changing this number.
    EXPECT_EQ(QORAppKit::resetableUserDefaultsKeys().size(), 3);
}

TEST(ViewExtensions, DescendantsInDepthFirstOrder)
{
    auto root = create<View>(Rect(0, 0, 100, 100));
    auto a = create<View>(Rect(0, 0, 50, 50));
    auto a1 = create<QORTButton>(Rect(0, 0, 10, 10), QStringLiteral("a1"));
    auto b = create<QORTButton>(Rect(50, 0, 50, 50), QStringLiteral("b"));
    a->addSubview(a1);
    root->addSubview(a);
    root->addSubview(b);
    // A null class means no filter. The root itself is left out, and a1 comes before b because a's
    // subtree is finished first.
    const auto all = qor::descendantsKindOfClass(*root, nullptr);
    EXPECT_EQ(all, (std::vector<ViewPtr>{a, a1, b}));
    // The filter does not prune the walk: a is a plain View and drops out, yet its child a1 is
    // still found.
    const auto buttons = qor::descendantsKindOfClass(*root, &QORTButton::staticClass());
    EXPECT_EQ(buttons, (std::vector<ViewPtr>{a1, b}));
}

TEST(ViewExtensions, OverlaysSitBesideTheirView)
{
    auto root = create<View>(Rect(0, 0, 100, 100));
    auto view = create<View>(Rect(0, 0, 50, 50));
    auto other = create<View>(Rect(0, 0, 50, 50));
    root->addSubview(view);
    root->addSubview(other);
    auto above = create<QOROverlayView>(Rect(0, 0, 20, 20));
    auto below = create<QOROverlayView>(Rect(0, 0, 20, 20));
    qor::addOverlayView(*view, above, WindowOrderingMode::Above);
    qor::addOverlayView(*view, below, WindowOrderingMode::Below);
    // Overlays become siblings of the view, not children. Below goes directly before it and Above
    // directly after it, so above lands between view and other and not at the end.
    EXPECT_EQ(root->subviews(), (std::vector<ViewPtr>{below, view, above, other}));
    qor::removeOverlayView(above);
    EXPECT_FALSE(above->superview());
}

TEST(UserDefaultsColors, RoundTripAndWrongKinds)
{
    auto defaults = UserDefaults::standardUserDefaults();
    const Color colour = Color::deviceRGB(0.2, 0.4, 0.6, 0.5);
    qor::setColorForKey(*defaults, colour, QStringLiteral("TestColour"));
    EXPECT_EQ(qor::colorForKey(*defaults, QStringLiteral("TestColour")), colour);
    defaults->setObject(QStringLiteral("not a colour"), QStringLiteral("TestString"));
    // A value of another type and an absent key both read as an invalid colour, so callers must
    // test isValid() before using the result.
    EXPECT_FALSE(qor::colorForKey(*defaults, QStringLiteral("TestString")).isValid());
    EXPECT_FALSE(qor::colorForKey(*defaults, QStringLiteral("Missing")).isValid());
}

} // namespace

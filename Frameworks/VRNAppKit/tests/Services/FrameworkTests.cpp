/*
 * Checks three services of the framework: the switch that turns default clipping off, the
 * collected default values, and the register of named images. The clipping switch and the image
 * register are shared by the whole process, so the tests depend on the order of their own steps
 * and leave the switch off at the end. Clipping and artwork are judged by painted pixels, the
 * image register by returned paths and log lines.
 */
#include "VRNAppKit.h"

#include "AppKit/Colors/VRNColorProfile/VRNColorProfile.h"
#include "Foundation/Bundle.h"
#include "Graphics/CairoContext.h"
#include "Interface/InterfaceImage.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include "LogCapture.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Alpha of the pixel at (x, y) in the context's y-up space.
int alphaAt(const platform::CairoContext &context, int x, int y)
{
    // Image rows run downwards, so y is flipped: in a bitmap 40 high, y = 30 is row 9.
    const QImage image = context.image();
    return image.pixelColor(x, image.height() - 1 - y).alpha();
}

// Clips to a small rectangle and fills the whole bitmap.
std::unique_ptr<platform::CairoContext> drawClipped()
{
    // The point (30, 30) lies inside the fill but outside the clip, so its alpha tells whether the
    // clip was applied: 0 if it was, 255 if not.
    auto context = platform::CairoContext::forBitmap(40, 40);
    context->clipToRect(platform::Rect(0, 0, 10, 10));
    context->setFillColor(platform::Color::black());
    context->fillRect(platform::Rect(0, 0, 40, 40));
    return context;
}

TEST(FrameworkTest, LockedClippingLeavesTheClipAloneAndDoesNotNest)
{
    EXPECT_EQ(alphaAt(*drawClipped(), 30, 30), 0) << "unlocked clipping clips";

    VRNAppKit::lockDefaultClipping(true);
    VRNAppKit::lockDefaultClipping(true);
    // The drawing has to happen between lock and unlock. The pixels can be read later, since
    // unlocking does not change what was painted.
    const auto locked = drawClipped();
    VRNAppKit::lockDefaultClipping(false);
    EXPECT_EQ(alphaAt(*locked, 30, 30), 255) << "locked clipping was applied";
    EXPECT_EQ(alphaAt(*locked, 5, 5), 255);

    // The lock is a plain on/off state and not a counter, so code that locks inside another lock
    // ends the outer one when it unlocks.
    EXPECT_FALSE(VRNAppKit::isDefaultClippingLocked()) << "one unlock ends two locks";
    EXPECT_EQ(alphaAt(*drawClipped(), 30, 30), 0);
}

TEST(FrameworkTest, DefaultValuesComeFromTheResourceAndCoverTheResettableKeys)
{
    const QVariantMap defaults = VRNAppKit::defaultValues();
    ASSERT_FALSE(defaults.isEmpty());
    for (const QString &key : VRNAppKit::resetableUserDefaultsKeys())
        EXPECT_TRUE(defaults.contains(key)) << qPrintable(key);
    EXPECT_EQ(VRNAppKit::resetableUserDefaultsKeys().size(), 6);
    EXPECT_TRUE(defaults.contains("VRNPlugInList"));
    EXPECT_TRUE(defaults.value("VRNAppKitSuppressedAlertsIdentifierDictionary").toMap().isEmpty());
    // The colour profiles found on this system are registered as well.
    const QVariantMap profiles = VRNColorProfile::factoryDefaults();
    // The profiles depend on the machine, so they are compared with what the profile class reports
    // and not with fixed names.
    for (auto it = profiles.begin(); it != profiles.end(); ++it)
        EXPECT_EQ(defaults.value(it.key()), it.value()) << qPrintable(it.key());
}

using testsupport::LogCapture;

TEST(FrameworkTest, PublicImagesRegisterWhatIsThereAndWarnAboutTheRest)
{
    // A bundle holding two of the images; "FollowLink" is already known.
    const QString folder = testsupport::temporaryFolder() + "/Images.bundle";
    ASSERT_TRUE(QDir().mkpath(folder + "/Resources"));
    QFile info(folder + "/Info.plist");
    ASSERT_TRUE(info.open(QIODevice::WriteOnly));
    info.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>CFBundleIdentifier</key><string>org.vrn.tests.images</string></dict></plist>");
    // Closing writes out the buffered text, so the bundle opened below finds the complete property
    // list.
    info.close();
    for (const char *name : {"edit.pdf", "FollowLink.pdf"}) {
        QFile file(folder + "/Resources/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A header is enough here, because registering an image asks for the file and does not
        // draw it. Neither of these two files is rendered later.
        file.write("%PDF-1.4\n");
    }
    const auto bundle = platform::Bundle::bundleWithPath(folder);
    ASSERT_TRUE(bundle);
    // This path is taken although the test puts no file there. It marks the entry, so a later
    // registration that replaced it would be noticed.
    ASSERT_TRUE(VRNAppKit::registerImageNamed("FollowLink", "/elsewhere/FollowLink.pdf"));

    LogCapture capture;
    // Both files are in the bundle, but a name that is taken keeps its first path and is not
    // counted, which leaves "edit" as the one new image.
    EXPECT_EQ(VRNAppKit::registerNamedImagesFromBundle(bundle), 1);
    EXPECT_EQ(VRNAppKit::pathForImageNamed("edit"), bundle->pathForResource("edit.pdf", QString()));
    EXPECT_EQ(VRNAppKit::pathForImageNamed("FollowLink"), "/elsewhere/FollowLink.pdf");
    // One warning for each public image except two: "edit" was found and "FollowLink" was known
    // already.
    ASSERT_EQ(capture.lines().size(), VRNAppKit::publicImageNames().size() - 2);
    EXPECT_EQ(capture.lines().first(),
              "Warning: Could not load image:VRNGrayActionMenuImage.pdf from " +
                  bundle->bundlePath());

    // The framework ships every image as artwork: nothing is reported, each
    // is found by its full file name and draws, at 1x and 2x.
    capture.clear();
    VRNAppKit::loadNamedImages();
    EXPECT_TRUE(capture.lines().isEmpty()) << qPrintable(capture.lines().join('\n'));
    for (const QString &fileName : VRNAppKit::publicImageNames()) {
        // The lookup accepts the name with its extension as well as the bare "edit" used above.
        const QString path = VRNAppKit::pathForImageNamed(fileName);
        ASSERT_FALSE(path.isEmpty()) << qPrintable(fileName);
        if (fileName == "FollowLink.pdf" || fileName == "edit.pdf")
            continue; // registered from elsewhere above
        for (double scale : {1.0, 2.0}) {
            platform::Size points;
            const QImage image = platform::renderInterfaceImage(path, scale, &points);
            ASSERT_FALSE(image.isNull()) << qPrintable(fileName);
            EXPECT_GT(points.width, 0) << qPrintable(fileName);
            // The pixel width follows from the size in points: 16 points at scale 2 would be 32
            // pixels.
            EXPECT_EQ(image.width(), qRound(points.width * scale)) << qPrintable(fileName);
            // Some paint: not a fully transparent image.
            bool painted = false;
            // Both loops stop at the first pixel with any opacity.
            for (int y = 0; y < image.height() && !painted; ++y)
                for (int x = 0; x < image.width() && !painted; ++x)
                    painted = qAlpha(image.pixel(x, y)) > 0;
            EXPECT_TRUE(painted) << qPrintable(fileName);
        }
    }
    // Loading a second time must be silent too, so names that are already registered do not cause
    // warnings.
    capture.clear();
    VRNAppKit::loadNamedImages();
    EXPECT_TRUE(capture.lines().isEmpty());
}

} // namespace

/*
 * Checks the values the core framework hands out to the rest of the program: document defaults,
 * image settings, print settings and the public images. The document defaults are a map nested in
 * the map of all defaults, and several tests read them from there. Some of the state is shared by
 * the whole process, namely the user defaults, the shared print settings and the registered
 * images. Tests that change the first two therefore put them back, and the image test relies on
 * being the first to register.
 */
#include "DocumentSystem/VRNArchivedPrintInfo/VRNArchivedPrintInfo.h"
#include "VRNAppKit.h"
#include "VRNSorvinaCore.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"

#include "Foundation/UserDefaults.h"
#include "Interface/InterfaceImage.h"

#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

TEST(CoreFramework, DocumentDefaultsAlwaysNameA4ForPageAndCover)
{
    const QVariantMap defaults = VRNSorvinaCore::defaultValues();
    const QVariantMap document = defaults.value(VRNSVDocumentDefaults).toMap();
    // The resource names another size; the framework sets A4, 210 x 297 mm
    // exactly (whole points would be 209.903 x 297.039 mm).
    for (const QString &key : {KPLDefaultDocPageSizeWidth, KPLDefaultCoverPageSizeWidth})
        EXPECT_NEAR(document.value(key).toDouble() * 25.4 / 72, 210, 1e-9) << qPrintable(key);
    for (const QString &key : {KPLDefaultDocPageSizeHeight, KPLDefaultCoverPageSizeHeight})
        EXPECT_NEAR(document.value(key).toDouble() * 25.4 / 72, 297, 1e-9) << qPrintable(key);
    // A key that can be reset needs a default to fall back on.
    for (const QString &key : VRNSorvinaCore::resetableUserDefaultsKeys())
        EXPECT_TRUE(defaults.contains(key)) << qPrintable(key);
    EXPECT_EQ(VRNSorvinaCore::publicImageNames().size(), 10);
    // Just the ending is compared, which leaves the prefix of the domain open.
    EXPECT_TRUE(VRNSorvinaCoreErrorDomain.endsWith(".Sorvina.VRNSorvinaCoreErrorDomain"));
    // Comparing addresses shows that both calls answer with the same object, not with two equal
    // ones.
    EXPECT_EQ(&VRNInformationCenter::sharedInformationCenter(),
              &VRNInformationCenter::sharedInformationCenter());
}

TEST(CoreFramework, ShippedGridAndGuideColourTypesAreTheDocumentDefaults)
{
    // A white grid on white pages would change no pixel: the shipped colour
    // types are the documented ones.
    const QVariantMap document =
        VRNSorvinaCore::defaultValues().value(VRNSVDocumentDefaults).toMap();
    const std::pair<QString, int> expected[] = {{KPLDefaultDocGridGUIColorType, 3},
                                                {KPLDefaultDocHelplineGUIColorType, 3},
                                                {KPLDefaultDocPageHelplineGUIColorType, 11},
                                                {KPLDefaultDocColumnHelplineGUIColorType, 7},
                                                {KPLDefaultDocSmartGuidesGUIColorType, 10}};
    // A key without a value would read as 0, which is none of the expected types, so an absent
    // entry fails here as well.
    for (const auto &[key, type] : expected)
        EXPECT_EQ(document.value(key).toInt(), type) << qPrintable(key);
}

TEST(CoreFramework, ImageDefaultsAreKeptAtFloatPrecision)
{
    // 150.5 has an exact float form and comes back unchanged. 0.1 has none, so the getter must
    // return the nearest float widened to double, about 0.1000000015.
    VRNSorvinaCore::setImageResolutionThreshold(150.5);
    EXPECT_EQ(VRNSorvinaCore::imageResolutionThreshold(), 150.5);
    VRNSorvinaCore::setDefaultObjectImagePrintOutputScaleFactor(0.1);
    EXPECT_EQ(VRNSorvinaCore::defaultObjectImagePrintOutputScaleFactor(), double(0.1f));
    // Both settings live in the standard user defaults, so they are removed again before other
    // tests read them.
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey(
        VRNSVImageResolutionThreshold);
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey(
        VRNSVPrintObjectImageScaleFactor);
}

namespace {

// Puts back the shared print settings and the document model's own defaults
// applier however the test ends: the tests after it in the process make
// documents with them.
struct CoreFrameworkPrintDefaultsRestorer
{
    // Copied when the restorer is constructed, so the restorer has to be declared before a test
    // touches the shared settings.
    const platform::PrintInfo saved = platform::PrintInfo::sharedPrintInfo();
    ~CoreFrameworkPrintDefaultsRestorer()
    {
        VRNSorvinaCore::setPrintInfoDefaultsApplier(&KPLDoc::applyDefaultsToPrintInfo);
        platform::PrintInfo::setSharedPrintInfo(saved);
    }
};

} // namespace

TEST(CoreFramework, DefaultPrintSettingsTravelAsAKeyedArchive)
{
    // Comes first in the test so that its destructor also runs when an assertion below returns
    // early.
    const CoreFrameworkPrintDefaultsRestorer restorer;
    platform::PrintInfo shared;
    shared.setPaperName(QStringLiteral("Letter"));
    shared.setOrientation(platform::PaperOrientation::Landscape);
    shared.setLeftMargin(12);
    // A value under a key of the test's own shows that the archive carries more than the standard
    // settings.
    shared.setValue(QStringLiteral("kept"), QStringLiteral("VRNTestSetting"));
    platform::PrintInfo::setSharedPrintInfo(shared);
    // The document model's defaults are applied to a copy of the shared settings.
    VRNSorvinaCore::setPrintInfoDefaultsApplier(
        [](platform::PrintInfo &printInfo) { printInfo.setTopMargin(20); });

    // The defaults are asked for after the shared settings and the applier are in place, because
    // the archive is expected to reflect both.
    const QVariantMap document =
        VRNSorvinaCore::defaultValues().value(VRNSVDocumentDefaults).toMap();
    platform::Error error;
    const auto decoded = VRNArchivedPrintInfo::printInfoFromData(
        document.value(KPLDefaultPrintInfo).toByteArray(), &error);
    ASSERT_TRUE(decoded) << qPrintable(error.localizedDescription());
    platform::PrintInfo expected = shared;
    // The top margin is the applier's one change, so everything else must equal the shared
    // settings.
    expected.setTopMargin(20);
    EXPECT_EQ(*decoded, expected);
    EXPECT_EQ(decoded->paperSize().width, 792); // still landscape Letter
    // The applier's margin must not have reached the shared settings themselves.
    EXPECT_EQ(platform::PrintInfo::sharedPrintInfo(), shared);

    // Anything but such an archive fails with an error.
    EXPECT_FALSE(VRNArchivedPrintInfo::printInfoFromData(QByteArray("bplist00junk"), &error));
    EXPECT_FALSE(error.isNull());
}

TEST(CoreFramework, PublicImagesComeFromOurOwnArtwork)
{
    // The full count comes back just for the first registration in the process, since a repeat
    // returns 0.
    EXPECT_EQ(VRNSorvinaCore::registerPublicImages(), VRNSorvinaCore::publicImageNames().size());
    for (const QString &fileName : VRNSorvinaCore::publicImageNames()) {
        const QString path = VRNAppKit::pathForImageNamed(QFileInfo(fileName).completeBaseName());
        ASSERT_FALSE(path.isEmpty()) << qPrintable(fileName);
        platform::Size size;
        const QImage image = platform::renderInterfaceImage(path, 2, &size);
        EXPECT_FALSE(image.isNull()) << qPrintable(fileName);
        EXPECT_GT(size.width, 0) << qPrintable(fileName);
        // Something is drawn.
        bool inked = false;
        // Both loops stop at the first pixel that is not fully transparent. Testing alpha and not
        // colour lets white artwork pass while an empty image fails.
        for (int y = 0; y < image.height() && !inked; ++y)
            for (int x = 0; x < image.width() && !inked; ++x)
                inked = qAlpha(image.pixel(x, y)) > 0;
        EXPECT_TRUE(inked) << qPrintable(fileName);
    }
    // A second registration adds nothing.
    EXPECT_EQ(VRNSorvinaCore::registerPublicImages(), 0);
}

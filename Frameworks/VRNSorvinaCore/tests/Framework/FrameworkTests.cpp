#include "VRNSorvinaCore.h"

#include "Foundation/UserDefaults.h"

#include <gtest/gtest.h>

TEST(CoreFramework, DocumentDefaultsAlwaysNameA4ForPageAndCover)
{
    const QVariantMap defaults = VRNSorvinaCore::defaultValues();
    const QVariantMap document = defaults.value(VRNSVDocumentDefaults).toMap();
    // The resource names another size; the framework sets A4.
    EXPECT_EQ(document.value(KPLDefaultDocPageSizeWidth).toDouble(), 595);
    EXPECT_EQ(document.value(KPLDefaultDocPageSizeHeight).toDouble(), 842);
    EXPECT_EQ(document.value(KPLDefaultCoverPageSizeWidth).toDouble(), 595);
    EXPECT_EQ(document.value(KPLDefaultCoverPageSizeHeight).toDouble(), 842);
    for (const QString &key : VRNSorvinaCore::resetableUserDefaultsKeys())
        EXPECT_TRUE(defaults.contains(key)) << qPrintable(key);
    EXPECT_EQ(VRNSorvinaCore::publicImageNames().size(), 10);
    EXPECT_TRUE(VRNSorvinaCoreErrorDomain.endsWith(".Sorvina.VRNSorvinaCoreErrorDomain"));
    EXPECT_EQ(&VRNInformationCenter::sharedInformationCenter(),
              &VRNInformationCenter::sharedInformationCenter());
}

TEST(CoreFramework, ImageDefaultsAreKeptAtFloatPrecision)
{
    VRNSorvinaCore::setImageResolutionThreshold(150.5);
    EXPECT_EQ(VRNSorvinaCore::imageResolutionThreshold(), 150.5);
    VRNSorvinaCore::setDefaultObjectImagePrintOutputScaleFactor(0.1);
    EXPECT_EQ(VRNSorvinaCore::defaultObjectImagePrintOutputScaleFactor(), double(0.1f));
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey(
        VRNSVImageResolutionThreshold);
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey(
        VRNSVPrintObjectImageScaleFactor);
}

/*
 * Checks how colour profiles are found, compared, copied and chosen as defaults, using real ICC
 * data that Little CMS generates. The helpers build an sRGB profile of a given device class and
 * write it below XDG_DATA_HOME, where the profile lists are expected to find it. Installed files
 * are not removed again, so the list tests ask whether particular paths are present and do not
 * compare whole lists. The defaults test also goes through the shared user defaults and clears its
 * key when done.
 */
#include "AppKit/Colors/VRNColorProfile/VRNColorProfile.h"

#include "Foundation/UserDefaults.h"
#include "Graphics/Color.h"
#include "Graphics/ColorManagement.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <lcms2.h>

namespace {

// Returns the bytes of an sRGB profile relabelled with the given device class. The colour data
// stays sRGB, so profiles made here differ just in class and in whether they carry a description.
QByteArray sRGBWith(cmsProfileClassSignature deviceClass, bool withDescription)
{
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    cmsSetDeviceClass(profile, deviceClass);
    // Writing a null tag makes Little CMS delete it, which leaves a readable profile without a
    // description.
    if (!withDescription)
        cmsWriteTag(profile, cmsSigProfileDescriptionTag, nullptr);
    cmsUInt32Number size = 0;
    // The first call has no buffer and merely reports the size needed; the second fills a buffer
    // of exactly that size.
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray data(qsizetype(size), '\0');
    cmsSaveProfileToMem(profile, data.data(), &size);
    cmsCloseProfile(profile);
    return data;
}

// Profiles in the user's colour folder (the test main points XDG_DATA_HOME
// at a private folder).
QString installProfile(const QString &name, const QByteArray &data)
{
    // Opening for writing truncates, so installing the same name again replaces the file. The
    // QFile destructor flushes and closes it on return, before a caller reads the path.
    const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + "/icc/test";
    QDir().mkpath(folder);
    QFile file(folder + "/" + name);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    return file.fileName();
}

} // namespace

// The four readable profiles each probe one condition of the RGB list: display.icc meets them,
// scanner.icc and abstract.icc have the wrong class, and anonymous.icm has the right class but no
// description. The broken file holds 300 bytes, longer than the 128 byte ICC header, so its length
// alone does not rule it out.
TEST(VRNColorProfile, RGBListHoldsOnlyDescribedDisplayAndOutputProfiles)
{
    const QString display = installProfile("display.icc", sRGBWith(cmsSigDisplayClass, true));
    const QString scanner = installProfile("scanner.icc", sRGBWith(cmsSigInputClass, true));
    const QString abstract = installProfile("abstract.icc", sRGBWith(cmsSigAbstractClass, true));
    const QString anonymous = installProfile("anonymous.icm", sRGBWith(cmsSigDisplayClass, false));
    installProfile("broken.icc", QByteArray(300, 'x'));

    QStringList listed;
    for (const auto &profile : VRNColorProfile::RGBProfiles()) {
        EXPECT_EQ(profile->spaceType(), VRNColorProfile::RGBSpace);
        EXPECT_TRUE(profile->classType() == VRNColorProfile::DisplayClass ||
                    profile->classType() == VRNColorProfile::OutputClass);
        EXPECT_FALSE(profile->description().isEmpty());
        listed << profile->path();
    }
    EXPECT_TRUE(listed.contains(display));
    EXPECT_FALSE(listed.contains(scanner));
    EXPECT_FALSE(listed.contains(abstract));
    EXPECT_FALSE(listed.contains(anonymous));

    // Every installed profile that can be read is in the full list, the
    // unreadable one is not.
    QStringList all;
    for (const auto &profile : VRNColorProfile::arrayOfAllProfiles())
        all << profile->path();
    EXPECT_TRUE(all.contains(scanner));
    // The broken file's path is rebuilt from its neighbour's folder, as both were installed side
    // by side.
    EXPECT_FALSE(all.contains(QFileInfo(display).path() + "/broken.icc"));

    for (const auto &profile : VRNColorProfile::CMYKProfiles())
        EXPECT_EQ(profile->spaceType(), VRNColorProfile::CMYKSpace);
}

TEST(VRNColorProfile, EqualityIsByPath)
{
    const QString path = installProfile("same.icc", sRGBWith(cmsSigDisplayClass, true));
    auto a = VRNColorProfile::profileWithPath(path);
    auto b = VRNColorProfile::profileWithPath(path);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->isEqual(b.get()));
    // Profiles made from bare data have no path to compare, so two built from the same bytes are
    // unequal and each equals just itself.
    auto c = VRNColorProfile::profileWithData(a->ref());
    auto d = VRNColorProfile::profileWithData(a->ref());
    ASSERT_TRUE(c && d);
    EXPECT_FALSE(c->isEqual(d.get()));
    EXPECT_TRUE(c->isEqual(c.get()));

    auto copy = a->copy();
    EXPECT_EQ(copy->classType(), a->classType());
    EXPECT_EQ(copy->spaceType(), a->spaceType());
    EXPECT_EQ(copy->description(), a->description());
    EXPECT_EQ(copy->path(), path);
    EXPECT_TRUE(copy->isEqual(a.get()));

    // A missing file, a null path and unreadable data are all answered with null, not with an
    // exception.
    EXPECT_EQ(VRNColorProfile::profileWithPath(path + ".missing"), nullptr);
    EXPECT_EQ(VRNColorProfile::profileWithPath(QString()), nullptr);
    EXPECT_EQ(VRNColorProfile::profileWithData(QByteArray("junk")), nullptr);
}

TEST(VRNColorProfile, UndefinedKeysAnswerZero)
{
    auto profile = VRNColorProfile::profileWithSRGB();
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->valueForKey("whatever").toString(), "0");
    EXPECT_EQ(profile->classType(), VRNColorProfile::DisplayClass);
    // The built-in profile comes from no file, hence the null path.
    EXPECT_TRUE(profile->path().isNull());
}

TEST(VRNColorProfile, LinearRGBHasLinearCurves)
{
    auto linear = VRNColorProfile::profileWithLinearRGB();
    ASSERT_TRUE(linear);
    EXPECT_EQ(linear->classType(), VRNColorProfile::DisplayClass);
    EXPECT_EQ(linear->spaceType(), VRNColorProfile::RGBSpace);
    EXPECT_FALSE(linear->description().isEmpty());
    ASSERT_TRUE(linear->colorspace());
    // Linear 0.5 grey is sRGB 0.735; white stays white.
    const platform::RGBA mid = platform::Color(linear->colorspace(), {0.5, 0.5, 0.5}).toRGBA();
    // The sRGB curve gives 1.055 * 0.5^(1 / 2.4) - 0.055 = 0.735. Had the profile kept the sRGB
    // curve, the result would stay near 0.5, well outside the tolerance.
    EXPECT_NEAR(mid.red, 0.735, 0.02);
    EXPECT_NEAR(mid.green, 0.735, 0.02);
    EXPECT_NEAR(mid.blue, 0.735, 0.02);
    const platform::RGBA white = platform::Color(linear->colorspace(), {1, 1, 1}).toRGBA();
    EXPECT_NEAR(white.blue, 1.0, 0.01);
}

TEST(VRNColorProfile, DefaultProfilesComeFromTheUserDefaults)
{
    const QString path = installProfile("chosen.icc", sRGBWith(cmsSigDisplayClass, true));
    auto defaults = platform::UserDefaults::standardUserDefaults();
    defaults->setObject(path, "DefaultRGBProfile");
    auto profile = VRNColorProfile::profileDefaultRGB();
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->path(), path);
    // A stored path that no longer leads to a profile gives null; there is no fall back to a
    // factory value.
    defaults->setObject(path + ".gone", "DefaultRGBProfile");
    EXPECT_EQ(VRNColorProfile::profileDefaultRGB(), nullptr);
    // The defaults object is shared by the process, so the key must go, or later readers would
    // still get the missing path.
    defaults->removeObjectForKey("DefaultRGBProfile");

    // The factory values name profiles of the right spaces.
    const QVariantMap factory = VRNColorProfile::factoryDefaults();
    for (auto it = factory.begin(); it != factory.end(); ++it) {
        auto chosen = VRNColorProfile::profileWithPath(it.value().toString());
        ASSERT_TRUE(chosen) << it.key().toStdString();
        // Any factory key other than the RGB and grey ones is expected to name a CMYK profile, so
        // a new key for another space needs its own branch here.
        const quint32 expected = it.key() == "DefaultRGBProfile"    ? VRNColorProfile::RGBSpace
                                 : it.key() == "DefaultGrayProfile" ? VRNColorProfile::GraySpace
                                                                    : VRNColorProfile::CMYKSpace;
        EXPECT_EQ(chosen->spaceType(), expected) << it.key().toStdString();
    }
}

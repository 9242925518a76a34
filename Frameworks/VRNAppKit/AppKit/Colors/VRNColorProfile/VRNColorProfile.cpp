/*
 * Finds, loads, checks and describes ICC colour profiles. Bytes enter an object through setData,
 * which has Little CMS try to open them and then takes class and space from the header. A scan of
 * the profile folders goes another way: it checks the bytes of a file but keeps just its URL,
 * signatures and description, and ref reads the file again once the bytes are needed. Bytes, name
 * and colour space are mutable caches filled by const methods. The default profiles are paths in
 * the user defaults, loaded through profileWithPath.
 */
#include "VRNColorProfile.h"

#include "Foundation/UserDefaults.h"
#include "Graphics/ColorManagement.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <lcms2.h>

#include <cstdio>

PLATFORM_DEFINE_CLASS(VRNColorProfile, [](platform::Class &) {})

namespace {

// Reads four bytes with the first one most significant, as VRNProfileSignature does, so the
// results compare directly: "RGB " is 52 47 42 20 in hex and gives 0x52474220. The uchar casts
// keep bytes above 127 from being sign-extended. The caller must ensure that offset + 3 lies
// inside the data.
quint32 headerSignature(const QByteArray &data, int offset)
{
    return quint32(uchar(data[offset])) << 24 | quint32(uchar(data[offset + 1])) << 16 |
           quint32(uchar(data[offset + 2])) << 8 | quint32(uchar(data[offset + 3]));
}

bool isReadableProfile(const QByteArray &data)
{
    // An ICC header is 128 bytes long. The test also keeps the later signature reads at offsets 12
    // and 16 inside the array.
    if (data.size() < 128)
        return false;
    cmsHPROFILE profile = cmsOpenProfileFromMem(data.constData(), cmsUInt32Number(data.size()));
    if (!profile)
        return false;
    // The handle serves only to learn whether the data opens, so it is released at once.
    cmsCloseProfile(profile);
    return true;
}

// A file that cannot be opened and one that is too large both give empty data, which
// isReadableProfile then refuses; callers need no error path of their own.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Profiles are small; anything huge is not one.
    if (file.size() > 64 * 1024 * 1024)
        return {};
    return file.readAll();
}

QStringList profileFolders()
{
    QStringList folders;
    const QString dataHome =
        qEnvironmentVariable("XDG_DATA_HOME", QDir::homePath() + "/.local/share");
    folders << dataHome + "/icc" << QDir::homePath() + "/.color/icc";
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    // An empty variable counts like an unset one here.
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString &dir : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders << dir + "/color/icc";
    // Keeps the first occurrence of a folder, so the search order stays and a folder named twice
    // is not scanned twice.
    folders.removeDuplicates();
    return folders;
}

// Bradford adaptation from one white point to another (XYZ).
void bradford(const double from[3], const double to[3], double out[9])
{
    // Row by row, m turns XYZ into cone responses and inv turns them back; the two must be changed
    // together.
    static const double m[9] = {0.8951, 0.2664, -0.1614, -0.7502, 1.7135,
                                0.0367, 0.0389, -0.0685, 1.0296};
    static const double inv[9] = {0.9869929, -0.1470543, 0.1599627, 0.4323053, 0.5183603,
                                  0.0492912, -0.0085287, 0.0400428, 0.9684867};
    double coneFrom[3], coneTo[3];
    for (int i = 0; i < 3; ++i) {
        coneFrom[i] = m[3 * i] * from[0] + m[3 * i + 1] * from[1] + m[3 * i + 2] * from[2];
        coneTo[i] = m[3 * i] * to[0] + m[3 * i + 1] * to[1] + m[3 * i + 2] * to[2];
    }
    double scaled[9];
    // Scales each cone row by the ratio of the two whites, so that out becomes inv * diag(to /
    // from) * m. Equal whites give ratios of 1 and thus nearly the identity. No cone response of
    // the source white may be 0.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            scaled[3 * i + j] = coneTo[i] / coneFrom[i] * m[3 * i + j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += inv[3 * i + k] * scaled[3 * k + j];
            out[3 * i + j] = sum;
        }
}

} // namespace

QByteArray VRNColorProfile::linearRGBProfileData()
{
    // Built on the first call and kept for the life of the process, including an empty result when
    // saving fails.
    static const QByteArray data = [] {
        cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
        cmsSetProfileVersion(profile, 2.2);
        cmsSetDeviceClass(profile, cmsSigDisplayClass);
        cmsSetColorSpace(profile, cmsSigRgbData);
        cmsSetPCS(profile, cmsSigXYZData);
        cmsSetHeaderRenderingIntent(profile, INTENT_PERCEPTUAL);
        // The colorants are already relative to the D50 white: their X values add up to 0.4543 +
        // 0.3533 + 0.1566 = 0.9642, the X of d50 below. The media white point is the unadapted
        // D65, and the adaptation tag records how to get from one to the other.
        const cmsCIEXYZ red{0.4543, 0.2426, 0.0148};
        const cmsCIEXYZ green{0.3533, 0.6744, 0.0904};
        const cmsCIEXYZ blue{0.1566, 0.0834, 0.7195};
        const cmsCIEXYZ white{0.9505, 1.0, 1.0891};
        cmsWriteTag(profile, cmsSigRedColorantTag, &red);
        cmsWriteTag(profile, cmsSigGreenColorantTag, &green);
        cmsWriteTag(profile, cmsSigBlueColorantTag, &blue);
        cmsWriteTag(profile, cmsSigMediaWhitePointTag, &white);
        const double d65[3] = {0.9505, 1.0, 1.0891};
        const double d50[3] = {0.9642, 1.0, 0.8249};
        double chad[9];
        bradford(d65, d50, chad);
        cmsWriteTag(profile, cmsSigChromaticAdaptationTag, chad);
        // Gamma 1.0 is the identity curve. One curve serves the three channels, and it can be
        // freed after writing because cmsWriteTag stores a duplicate.
        cmsToneCurve *linear = cmsBuildGamma(nullptr, 1.0);
        cmsWriteTag(profile, cmsSigRedTRCTag, linear);
        cmsWriteTag(profile, cmsSigGreenTRCTag, linear);
        cmsWriteTag(profile, cmsSigBlueTRCTag, linear);
        cmsFreeToneCurve(linear);
        cmsMLU *description = cmsMLUalloc(nullptr, 1);
        cmsMLUsetASCII(description, "en", "US", "Linear RGB Profile");
        cmsWriteTag(profile, cmsSigProfileDescriptionTag, description);
        cmsMLUfree(description);
        QByteArray bytes;
        cmsUInt32Number size = 0;
        // The first call, without a buffer, only reports the size needed; the second fills the
        // buffer. If that fails, the half-written bytes are dropped.
        if (cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
            bytes.resize(qsizetype(size));
            if (!cmsSaveProfileToMem(profile, bytes.data(), &size))
                bytes.clear();
        }
        cmsCloseProfile(profile);
        return bytes;
    }();
    return data;
}

// Checks before it assigns, so refused data leaves the object as it was. In an ICC header the
// device class stands at offset 12 and the colour space of the data at offset 16.
bool VRNColorProfile::setData(const QByteArray &data)
{
    if (!isReadableProfile(data))
        return false;
    m_data = data;
    m_class = headerSignature(data, 12);
    m_space = headerSignature(data, 16);
    return true;
}

QList<VRNColorProfile::Ptr> VRNColorProfile::arrayOfAllProfiles()
{
    QList<Ptr> result;
    for (const QString &folder : profileFolders()) {
        QStringList files;
        QDirIterator it(folder, {"*.icc", "*.icm", "*.ICC", "*.ICM"}, QDir::Files,
                        QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        while (it.hasNext())
            files << it.next();
        // The directory iterator promises no order; sorting makes the result repeatable.
        files.sort();
        for (const QString &file : files) {
            const QByteArray data = readFile(file);
            if (!isReadableProfile(data))
                continue;
            // The bytes are in memory at this point but are not handed on, so that a long list of
            // profiles does not hold the contents of its files.
            QVariantMap info;
            info.insert("url", QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
            info.insert("class", headerSignature(data, 12));
            info.insert("space", headerSignature(data, 16));
            info.insert("description", platform::colormanagement::descriptionOfProfile(data));
            if (Ptr profile = profileWithIterateData(info))
                result.append(profile);
        }
    }
    return result;
}

// Scans the folders anew on each call, so callers that need the list often should keep it. A
// scanner profile ("scnr"), for example, is dropped even when its space matches.
QList<VRNColorProfile::Ptr> VRNColorProfile::arrayOfAllProfilesWithSpace(quint32 space)
{
    QList<Ptr> result;
    for (const Ptr &profile : arrayOfAllProfiles()) {
        if (profile->spaceType() != space)
            continue;
        if (profile->classType() != OutputClass && profile->classType() != DisplayClass)
            continue;
        if (profile->description().isEmpty())
            continue;
        result.append(profile);
    }
    return result;
}

QList<VRNColorProfile::Ptr> VRNColorProfile::RGBProfiles()
{
    return arrayOfAllProfilesWithSpace(RGBSpace);
}

QList<VRNColorProfile::Ptr> VRNColorProfile::GrayProfiles()
{
    return arrayOfAllProfilesWithSpace(GraySpace);
}

QList<VRNColorProfile::Ptr> VRNColorProfile::CMYKProfiles()
{
    return arrayOfAllProfilesWithSpace(CMYKSpace);
}

namespace {
// Looks the path up and loads the file on each call, so a changed default takes effect with the
// next call and two calls return different objects that are equal by path.
VRNColorProfile::Ptr profileFromDefaults(const char *key)
{
    const auto defaults = platform::UserDefaults::standardUserDefaults();
    return defaults
               ? VRNColorProfile::profileWithPath(defaults->stringForKey(QString::fromLatin1(key)))
               : nullptr;
}
} // namespace

VRNColorProfile::Ptr VRNColorProfile::profileDefaultRGB()
{
    return profileFromDefaults("DefaultRGBProfile");
}

VRNColorProfile::Ptr VRNColorProfile::profileDefaultGray()
{
    return profileFromDefaults("DefaultGrayProfile");
}

VRNColorProfile::Ptr VRNColorProfile::profileDefaultCMYK()
{
    return profileFromDefaults("DefaultCMYKProfile");
}

QVariantMap VRNColorProfile::factoryDefaults()
{
    const struct
    {
        const char *key;
        quint32 space;
        QStringList candidates;
    } choices[] = {
        {"DefaultRGBProfile",
         RGBSpace,
         {"/usr/share/color/icc/colord/sRGB.icc", "/usr/share/color/icc/ghostscript/srgb.icc"}},
        {"DefaultGrayProfile",
         GraySpace,
         {"/usr/share/color/icc/colord/Gamma2.2.icc", "/usr/share/color/icc/ghostscript/sgray.icc",
          "/usr/share/color/icc/ghostscript/default_gray.icc"}},
        {"DefaultCMYKProfile",
         CMYKSpace,
         {"/usr/share/color/icc/colord/FOGRA39L_coated.icc",
          "/usr/share/color/icc/ghostscript/default_cmyk.icc"}},
    };
    QVariantMap result;
    for (const auto &choice : choices)
        for (const QString &path : choice.candidates) {
            // Loads the candidate instead of merely testing that it exists, because the space in
            // its header must match as well. With Gamma2.2.icc absent and a readable grey
            // sgray.icc, "DefaultGrayProfile" gets the path of sgray.icc and the third candidate
            // is not tried.
            const Ptr profile = profileWithPath(path);
            if (profile && profile->spaceType() == choice.space) {
                result.insert(QString::fromLatin1(choice.key), path);
                break;
            }
        }
    return result;
}

VRNColorProfile::Ptr VRNColorProfile::profileWithSRGB()
{
    return profileWithData(platform::colormanagement::sRGBProfileData());
}

VRNColorProfile::Ptr VRNColorProfile::profileWithLinearRGB()
{
    return profileWithData(linearRGBProfileData());
}

VRNColorProfile::Ptr VRNColorProfile::profileWithIterateData(const QVariantMap &info)
{
    auto profile = platform::create<VRNColorProfile>();
    profile->m_url = info.value("url").toUrl();
    profile->m_class = info.value("class").toUInt();
    profile->m_space = info.value("space").toUInt();
    profile->m_name = info.value("description").toString();
    // Marks even an empty description as known; otherwise description() would read the file to
    // look for one.
    profile->m_nameKnown = true;
    return profile;
}

VRNColorProfile::Ptr VRNColorProfile::profileWithPath(const QString &path)
{
    if (path.isEmpty())
        return nullptr;
    auto profile = platform::create<VRNColorProfile>();
    if (!profile->setData(readFile(path)))
        return nullptr;
    // An absolute path lets isEqual match profiles that were opened through differently written
    // relative paths, and keeps the URL valid after a change of the working directory.
    profile->m_url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    return profile;
}

// The result has no URL, so its path is null and it equals no other object, not even one with the
// same bytes.
VRNColorProfile::Ptr VRNColorProfile::profileWithData(const QByteArray &data)
{
    auto profile = platform::create<VRNColorProfile>();
    if (!profile->setData(data))
        return nullptr;
    return profile;
}

// Checks the file again because it may have changed or vanished since the scan. A failed read is
// not remembered, so the next call tries once more. Class and space stay as they were set and are
// not taken from the new bytes.
QByteArray VRNColorProfile::ref() const
{
    if (m_data.isEmpty() && m_url.isLocalFile()) {
        const QByteArray data = readFile(m_url.toLocalFile());
        if (isReadableProfile(data))
            m_data = data;
    }
    return m_data;
}

QString VRNColorProfile::description() const
{
    // The flag is needed because an empty name is a valid cached answer.
    if (!m_nameKnown) {
        m_name = platform::colormanagement::descriptionOfProfile(ref());
        m_nameKnown = true;
    }
    return m_name;
}

QString VRNColorProfile::path() const
{
    return m_url.isValid() ? m_url.path() : QString();
}

platform::ColorSpacePtr VRNColorProfile::colorspace() const
{
    // A null result is not cached either: the next call asks again.
    if (!m_colorspace)
        m_colorspace = platform::ColorSpace::iccBased(ref());
    return m_colorspace;
}

bool VRNColorProfile::isEqual(const platform::Object *other) const
{
    // An object always equals itself, so that lists can find it again.
    if (other == this)
        return true;
    const auto *profile = dynamic_cast<const VRNColorProfile *>(other);
    if (!profile)
        return false;
    // Compares locations, not contents. A freshly decoded profile has no path and so differs from
    // the one that was encoded.
    const QString a = path();
    const QString b = profile->path();
    return !a.isNull() && !b.isNull() && a == b;
}

// The copy shares the colour space object. Bytes not loaded yet stay unloaded, and the copy then
// reads the file for itself.
VRNColorProfile::Ptr VRNColorProfile::copy() const
{
    auto result = platform::create<VRNColorProfile>();
    result->m_data = m_data;
    result->m_colorspace = m_colorspace;
    result->m_url = m_url;
    result->m_class = m_class;
    result->m_space = m_space;
    result->m_name = m_name;
    result->m_nameKnown = m_nameKnown;
    return result;
}

QVariant VRNColorProfile::valueForUndefinedKey(const QString &) const
{
    std::fputs("Called\n", stdout);
    std::fflush(stdout);
    return QStringLiteral("0");
}

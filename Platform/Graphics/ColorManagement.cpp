/*
 * Converts single colours and runs of 8-bit pixels between colour spaces, through lcms2 where a
 * profile is needed and by plain arithmetic where it is not. convert() and convertPixelsToSRGB()
 * try the shortcuts first, then ask transformFor() for a transform, which comes from a bounded
 * cache keyed by profileKey(). The default CMYK profile is state shared by the whole process:
 * replacing it renews its digest, and with it the cache keys, and raises the generation that
 * Color::toRGBA() compares. The remaining functions build ICC profiles or read their model and
 * description.
 */
#include "Graphics/ColorManagement.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>

#include <lcms2.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

namespace platform::colormanagement {

namespace {

// A local static is made at first use, so it is ready even during the static initialisation of
// another source file. The mutex is not recursive: code running under it must not call
// defaultCMYKProfile() or setDefaultCMYKProfile(), which take it themselves.
std::mutex &lock()
{
    static std::mutex mutex;
    return mutex;
}

QByteArray saveProfile(cmsHPROFILE profile)
{
    // lcms2 is asked twice: with a null buffer it reports the size, then it fills a buffer of that
    // size. A failure of either call gives an empty array.
    cmsUInt32Number size = 0;
    if (!cmsSaveProfileToMem(profile, nullptr, &size) || size == 0)
        return {};
    QByteArray data(int(size), '\0');
    if (!cmsSaveProfileToMem(profile, data.data(), &size))
        return {};
    // The profiles made here are built from constants: give them a fixed
    // creation date (header bytes 24-35, six big-endian 16-bit fields) instead
    // of the moment they were made, so documents and PDFs that embed them are
    // the same at every run.
    static const unsigned char fixedDate[12] = {0x07, 0xD0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
    if (data.size() >= 36)
        std::memcpy(data.data() + 24, fixedDate, sizeof fixedDate);
    return data;
}

void setDescription(cmsHPROFILE profile, const char *text)
{
    cmsMLU *mlu = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(mlu, "en", "US", text);
    // cmsWriteTag() stores its own copy, so the text object still belongs to this function and has
    // to be freed.
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, mlu);
    cmsMLUfree(mlu);
}

// Divides X and Y by the sum and keeps Y as the luminance: (0.5, 1, 0.5) gives x 0.25, y 0.5, Y 1.
// A sum of 0 or less cannot be divided by, so a fixed white is returned.
cmsCIExyY xyYFromXYZ(const double *xyz)
{
    const double sum = xyz[0] + xyz[1] + xyz[2];
    if (sum <= 0)
        return {0.3127, 0.3290, 1.0};
    return {xyz[0] / sum, xyz[1] / sum, xyz[1]};
}

cmsToneCurve *srgbCurve()
{
    // Order g, a, b, c, d of the lcms2 type 4 curve: (a*x + b)^g from d upwards, c*x below. At x =
    // 0.04045 both branches give about 0.00313, so the curve has no jump.
    const cmsFloat64Number params[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    return cmsBuildParametricToneCurve(nullptr, 4, params);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Counts the changes of the default CMYK profile.
std::atomic<quint64> generation{0};

// Hands out the stored profile itself, not a copy, so that setDefaultCMYKProfile() can assign
// through it.
QByteArray &defaultCMYKStorage()
{
    // Runs once and takes the first candidate that really is a CMYK profile. A missing file reads
    // as empty data, for which modelOfProfile() has no answer, so the loop goes on. An empty
    // result is a valid state: isPlainCMYK() then selects the plain formula.
    static QByteArray profile = [] {
        static const char *const candidates[] = {
            "/usr/share/color/icc/ghostscript/default_cmyk.icc",
            "/usr/share/color/icc/colord/FOGRA39L_coated.icc",
            "/usr/share/color/icc/ghostscript/ps_cmyk.icc",
        };
        for (const char *path : candidates) {
            QByteArray data = readFile(QString::fromUtf8(path));
            if (modelOfProfile(data) == ColorSpaceModel::CMYK)
                return data;
        }
        return QByteArray();
    }();
    return profile;
}

// The digest that identifies the default CMYK profile in the transform
// cache, made once per profile: hashing its several hundred kilobytes at
// every colour conversion would cost far more than the conversion. Guarded,
// like the profile, by lock().
QByteArray &defaultCMYKDigest()
{
    static QByteArray digest;
    // Empty means not made yet, the state setDefaultCMYKProfile() puts it back into. Even the hash
    // of empty data is not empty, so having no profile does not cause rehashing.
    if (digest.isEmpty())
        digest = QCryptographicHash::hash(defaultCMYKStorage(), QCryptographicHash::Md5);
    return digest;
}

// A new lcms2 profile standing for the space, or null (CMYK without a profile,
// pattern, separation).
cmsHPROFILE openProfile(const ColorSpace &space)
{
    // The caller owns the returned profile and has to close it.
    switch (space.kind()) {
    case ColorSpace::Kind::DeviceGray: {
        cmsToneCurve *curve = srgbCurve();
        cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), curve);
        cmsFreeToneCurve(curve);
        return profile;
    }
    case ColorSpace::Kind::DeviceRGB:
        return cmsCreate_sRGBProfile();
    case ColorSpace::Kind::DeviceCMYK: {
        const QByteArray data = defaultCMYKStorage();
        if (data.isEmpty())
            return nullptr;
        // lcms2 copies the block when it opens it for reading, so data may go out of scope while
        // the profile is in use.
        return cmsOpenProfileFromMem(data.constData(), cmsUInt32Number(data.size()));
    }
    case ColorSpace::Kind::CalibratedGray: {
        const auto &p = space.calibratedGrayParameters();
        const cmsCIExyY white = xyYFromXYZ(p.whitePoint.data());
        cmsToneCurve *curve = cmsBuildGamma(nullptr, p.gamma);
        cmsHPROFILE profile = cmsCreateGrayProfile(&white, curve);
        cmsFreeToneCurve(curve);
        return profile;
    }
    case ColorSpace::Kind::CalibratedRGB: {
        const auto &p = space.calibratedRGBParameters();
        const cmsCIExyY white = xyYFromXYZ(p.whitePoint.data());
        // The matrix holds three numbers per primary: 0-2 red, 3-5 green, 6-8 blue, each reduced
        // to a chromaticity.
        cmsCIExyYTRIPLE primaries{xyYFromXYZ(&p.matrix[0]), xyYFromXYZ(&p.matrix[3]),
                                  xyYFromXYZ(&p.matrix[6])};
        cmsToneCurve *curves[3] = {cmsBuildGamma(nullptr, p.gamma[0]),
                                   cmsBuildGamma(nullptr, p.gamma[1]),
                                   cmsBuildGamma(nullptr, p.gamma[2])};
        cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
        for (cmsToneCurve *curve : curves)
            cmsFreeToneCurve(curve);
        return profile;
    }
    case ColorSpace::Kind::ICCBased: {
        const QByteArray &data = space.iccProfile();
        return cmsOpenProfileFromMem(data.constData(), cmsUInt32Number(data.size()));
    }
    case ColorSpace::Kind::Pattern:
    case ColorSpace::Kind::Separation:
        break;
    }
    return nullptr;
}

// What identifies a space's profile in the transform cache (called with
// lock() held).
QByteArray profileKey(const ColorSpace &space)
{
    // The kind keeps different sorts of space apart. What follows describes the content, not the
    // object, so two separate objects for the same space share a transform.
    QByteArray key = QByteArray::number(int(space.kind()));
    switch (space.kind()) {
    case ColorSpace::Kind::DeviceCMYK:
        // Ties the key to the current profile: after a change the transforms of the old one are no
        // longer found and leave the cache by age.
        key += defaultCMYKDigest();
        break;
    case ColorSpace::Kind::CalibratedGray: {
        const auto &p = space.calibratedGrayParameters();
        key.append(reinterpret_cast<const char *>(&p), sizeof p);
        break;
    }
    case ColorSpace::Kind::CalibratedRGB: {
        const auto &p = space.calibratedRGBParameters();
        key.append(reinterpret_cast<const char *>(&p), sizeof p);
        break;
    }
    case ColorSpace::Kind::ICCBased:
        key += QCryptographicHash::hash(space.iccProfile(), QCryptographicHash::Md5);
        break;
    default:
        break;
    }
    return key;
}

cmsUInt32Number doubleFormat(ColorSpaceModel model)
{
    switch (model) {
    case ColorSpaceModel::Gray:
        return TYPE_GRAY_DBL;
    case ColorSpaceModel::RGB:
        return TYPE_RGB_DBL;
    case ColorSpaceModel::CMYK:
        return TYPE_CMYK_DBL;
    default:
        return 0;
    }
}

// 0 means that pixels of this model cannot be converted; convertPixelsToSRGB() tests for it.
cmsUInt32Number byteFormat(ColorSpaceModel model)
{
    switch (model) {
    case ColorSpaceModel::Gray:
        return TYPE_GRAY_8;
    case ColorSpaceModel::RGB:
        return TYPE_RGB_8;
    case ColorSpaceModel::CMYK:
        return TYPE_CMYK_8;
    default:
        return 0;
    }
}

// A colour transform shared between the cache and the conversions using it:
// it is deleted when the last of them lets go.
using Transform = std::shared_ptr<void>;

// A cached transform (created without the one-pixel cache, so several
// threads may use it at once), or null. The cache holds the transforms of the
// most recent pairs of spaces; one document can embed any number of profiles,
// so it is bounded.
Transform transformFor(const ColorSpace &from, cmsUInt32Number inFormat, const ColorSpace &to,
                       cmsUInt32Number outFormat)
{
    constexpr qsizetype limit = 64;
    static QHash<QByteArray, Transform> cache;
    static QList<QByteArray> recent; // most recent last
    // Held to the end, since the cache, the list and the default CMYK profile are all used below.
    // A second thread asking for the same pair waits and then finds the finished transform.
    std::lock_guard guard(lock());
    // The formats belong in the key because a transform is bound to them: one made for doubles
    // cannot read 8-bit pixels.
    QByteArray key = profileKey(from) + '|' + profileKey(to) + '|' + QByteArray::number(inFormat) +
                     '|' + QByteArray::number(outFormat);
    auto found = cache.constFind(key);
    if (found != cache.constEnd()) {
        // Moving the key to the end makes the front of the list the pair unused for longest, which
        // is the one evicted below.
        recent.removeOne(key);
        recent.append(key);
        return found.value();
    }
    Transform transform;
    cmsHPROFILE source = openProfile(from);
    cmsHPROFILE target = openProfile(to);
    if (source && target) {
        if (cmsHTRANSFORM made = cmsCreateTransform(
                source, inFormat, target, outFormat, INTENT_RELATIVE_COLORIMETRIC,
                cmsFLAGS_NOCACHE | cmsFLAGS_BLACKPOINTCOMPENSATION))
            transform = Transform(made, [](void *t) { cmsDeleteTransform(t); });
    }
    // A finished transform no longer needs its profiles. Each is closed on its own, because one
    // may have opened where the other failed.
    if (source)
        cmsCloseProfile(source);
    if (target)
        cmsCloseProfile(target);
    // A null transform is stored too, so a pair that cannot be converted fails the next time
    // without opening its profiles again.
    cache.insert(key, transform);
    recent.append(key);
    // The 65th pair pushes out the first key. A conversion still running with that transform holds
    // its own reference, so it is not deleted underneath it.
    while (recent.size() > limit)
        cache.remove(recent.takeFirst());
    return transform;
}

bool isPlainCMYK(const ColorSpace &space)
{
    return space.kind() == ColorSpace::Kind::DeviceCMYK && defaultCMYKStorage().isEmpty();
}

} // namespace

QByteArray sRGBProfileData()
{
    static const QByteArray data = [] {
        cmsHPROFILE profile = cmsCreate_sRGBProfile();
        QByteArray bytes = saveProfile(profile);
        cmsCloseProfile(profile);
        return bytes;
    }();
    return data;
}

QByteArray genericGrayProfileData()
{
    static const QByteArray data = [] {
        cmsToneCurve *curve = cmsBuildGamma(nullptr, 2.2);
        cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), curve);
        cmsFreeToneCurve(curve);
        // Set before the description, because lcms2 chooses the type of that tag from the profile
        // version at the time of writing.
        cmsSetProfileVersion(profile, 2.1);
        setDescription(profile, "Generic Gray Gamma 2.2 Profile");
        QByteArray bytes = saveProfile(profile);
        cmsCloseProfile(profile);
        return bytes;
    }();
    return data;
}

std::optional<ColorSpaceModel> modelOfProfile(const QByteArray &profileData)
{
    // An ICC header alone takes 128 bytes, so shorter data, empty data included, is turned away at
    // once. This function must not take lock(): defaultCMYKStorage() calls it while
    // defaultCMYKProfile() holds the lock.
    if (profileData.size() < 128)
        return std::nullopt;
    cmsHPROFILE profile =
        cmsOpenProfileFromMem(profileData.constData(), cmsUInt32Number(profileData.size()));
    if (!profile)
        return std::nullopt;
    std::optional<ColorSpaceModel> model;
    switch (cmsGetColorSpace(profile)) {
    case cmsSigGrayData:
        model = ColorSpaceModel::Gray;
        break;
    case cmsSigRgbData:
        model = ColorSpaceModel::RGB;
        break;
    case cmsSigCmykData:
        model = ColorSpaceModel::CMYK;
        break;
    // Profiles of other spaces, Lab for instance, open correctly but have no model here, so the
    // answer stays empty.
    default:
        break;
    }
    cmsCloseProfile(profile);
    return model;
}

QString descriptionOfProfile(const QByteArray &profileData)
{
    if (profileData.isEmpty())
        return {};
    cmsHPROFILE profile =
        cmsOpenProfileFromMem(profileData.constData(), cmsUInt32Number(profileData.size()));
    if (!profile)
        return {};
    QString result;
    const cmsUInt32Number size =
        cmsGetProfileInfo(profile, cmsInfoDescription, "en", "US", nullptr, 0);
    if (size > 0) {
        // size counts bytes, the buffer counts wchar_t. The extra zeroed element keeps the text
        // terminated: 40 bytes with a 4-byte wchar_t give 11 elements.
        std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, 0);
        cmsGetProfileInfo(profile, cmsInfoDescription, "en", "US", buffer.data(), size);
        result = QString::fromWCharArray(buffer.data());
    }
    cmsCloseProfile(profile);
    return result;
}

QByteArray defaultCMYKProfile()
{
    std::lock_guard guard(lock());
    return defaultCMYKStorage();
}

void setDefaultCMYKProfile(const QByteArray &profile)
{
    // Empty data is accepted and switches to the plain formula. A profile of another model is
    // ignored without notice and the old one stays in force.
    if (!profile.isEmpty() && modelOfProfile(profile) != ColorSpaceModel::CMYK)
        return;
    std::lock_guard guard(lock());
    // All three steps belong together. With the old digest, profileKey() would keep finding
    // transforms of the old profile; with the old generation, Color::toRGBA() would keep answering
    // from its stored results.
    defaultCMYKStorage() = profile;
    defaultCMYKDigest().clear();
    ++generation;
}

quint64 profileGeneration()
{
    return generation;
}

bool convert(const ColorSpace &from, const double *in, const ColorSpace &to, double *out)
{
    const ColorSpaceModel fm = from.model();
    const ColorSpaceModel tm = to.model();
    if (fm == ColorSpaceModel::Pattern || fm == ColorSpaceModel::Separation ||
        tm == ColorSpaceModel::Pattern || tm == ColorSpaceModel::Separation)
        return false;
    // Equal spaces copy the values as they are, without the clamping to 0..1 that the transform
    // path applies.
    if (from == to) {
        std::memcpy(out, in, sizeof(double) * size_t(from.numberOfComponents()));
        return true;
    }
    // Device grey and device RGB are both taken as sRGB: exact between them.
    if (from.kind() == ColorSpace::Kind::DeviceGray && to.kind() == ColorSpace::Kind::DeviceRGB) {
        out[0] = out[1] = out[2] = in[0];
        return true;
    }
    // Without a CMYK profile, CMYK goes through device RGB by the plain formula.
    if (isPlainCMYK(from)) {
        double rgb[3];
        // Black scales what each ink leaves over: CMYK (0.2, 0, 0, 0.5) gives RGB (0.4, 0.5, 0.5).
        for (int i = 0; i < 3; ++i)
            rgb[i] = (1 - std::clamp(in[i], 0.0, 1.0)) * (1 - std::clamp(in[3], 0.0, 1.0));
        return convert(*ColorSpace::deviceRGB(), rgb, to, out);
    }
    if (isPlainCMYK(to)) {
        double rgb[3];
        if (!convert(from, in, *ColorSpace::deviceRGB(), rgb))
            return false;
        // Takes as much black as the brightest channel allows and spreads the rest over the inks:
        // RGB (0.4, 0.5, 0.5) gives k = 0.5 and CMY (0.2, 0, 0). Pure black has k = 1, where the
        // division would be by 0, so its inks are set to 0.
        const double k = 1 - std::max({rgb[0], rgb[1], rgb[2]});
        for (int i = 0; i < 3; ++i)
            out[i] = k >= 1 ? 0 : (1 - rgb[i] - k) / (1 - k);
        out[3] = k;
        return true;
    }
    const Transform transform = transformFor(from, doubleFormat(fm), to, doubleFormat(tm));
    if (!transform)
        return false;
    double src[4], dst[4] = {0, 0, 0, 0};
    const int n = from.numberOfComponents();
    // lcms2 takes CMYK doubles as ink percentages, 0 to 100, but grey and RGB as 0 to 1. An ink of
    // 0.5 goes in as 50, and a CMYK result is divided by 100 again below.
    for (int i = 0; i < n; ++i)
        src[i] = std::clamp(in[i], 0.0, 1.0) * (fm == ColorSpaceModel::CMYK ? 100.0 : 1.0);
    cmsDoTransform(transform.get(), src, dst, 1);
    const int m = to.numberOfComponents();
    for (int i = 0; i < m; ++i)
        out[i] = std::clamp(dst[i] / (tm == ColorSpaceModel::CMYK ? 100.0 : 1.0), 0.0, 1.0);
    return true;
}

// Pixels are packed without padding: one, three or four bytes each on the way in, depending on the
// model, and three on the way out. When the answer is false, nothing has been written to out.
bool convertPixelsToSRGB(const ColorSpace &from, const uchar *in, uchar *out, size_t pixelCount)
{
    const ColorSpaceModel fm = from.model();
    if (from.kind() == ColorSpace::Kind::DeviceRGB) {
        std::memcpy(out, in, pixelCount * 3);
        return true;
    }
    if (from.kind() == ColorSpace::Kind::DeviceGray) {
        for (size_t i = 0; i < pixelCount; ++i)
            out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = in[i];
        return true;
    }
    if (isPlainCMYK(from)) {
        for (size_t i = 0; i < pixelCount; ++i) {
            // The formula of convert() in whole numbers, where adding 127 rounds to the nearest
            // value. Cyan 51 with black 128 gives k = 127 and red (204 * 127 + 127) / 255 = 102.
            const int k = 255 - in[4 * i + 3];
            for (int c = 0; c < 3; ++c)
                out[3 * i + c] = uchar(((255 - in[4 * i + c]) * k + 127) / 255);
        }
        return true;
    }
    if (byteFormat(fm) == 0)
        return false;
    const Transform transform =
        transformFor(from, byteFormat(fm), *ColorSpace::deviceRGB(), TYPE_RGB_8);
    if (!transform)
        return false;
    cmsDoTransform(transform.get(), in, out, cmsUInt32Number(pixelCount));
    return true;
}

} // namespace platform::colormanagement

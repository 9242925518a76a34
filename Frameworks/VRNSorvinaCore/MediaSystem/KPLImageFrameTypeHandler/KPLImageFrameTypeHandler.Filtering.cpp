// Corrections and colour profiles of placed pictures: the stored settings,
// our own filters on float colour in a fixed order, the colour cube of a
// profile through lcms2, automatic enhancement and the slider mapping.

#include "KPLImageFrameTypeHandler.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"
#include "Graphics/BitmapImageRep.h"
#include "MediaSystem/VRNMediaProxy/VRNMediaProxy.h"

#include "AppKit/Colors/VRNColorProfile/VRNColorProfile.h"
#include "Graphics/ColorSpace.h"

#include <QPainter>

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// A picture's colour profile is stored in the document.
[[maybe_unused]] const bool registeredColorProfileClass = [] {
    // Runs during static initialisation, so the class is registered without a call from elsewhere;
    // the bool only gives the lambda something to initialise.
    VRNKeyedUnarchiver::registerDocumentModelClass(VRNColorProfile::staticClass());
    return true;
}();

// The two level keys are written and removed as a pair; levelAdjustOfContent takes the levels as
// neutral when either is missing.
const QString LevelMinKey = QStringLiteral("TH:LevelAdjust.Min");
const QString LevelMaxKey = QStringLiteral("TH:LevelAdjust.Max");
const QString AutoEnhanceKey = QStringLiteral("TH:AutoEnhance");
// Kept apart from the corrections: canResetFilteringOfContent and imageFilterAttributesOfContent
// leave the profile out, while needsFilteringForContent counts it.
const QString ColorProfileKey = QStringLiteral("TH:ColorProfile");
// Derived from the settings; emptied whenever a setting changes.
const QString FilteredCacheKey = QStringLiteral("KPLImageFrameTypeHandler:CIImage");
// Holds the measured automatic levels as a QPointF, not a picture. The sliders leave it alone,
// because the levels are measured before any other correction is applied.
const QString EnhancedCacheKey = QStringLiteral("KPLImageFrameTypeHandler:EnhancedImage");
// Depends on the profile alone, so of the setters only setColorProfile empties it.
const QString CubeCacheKey = QStringLiteral("KPLImageFrameTypeHandler:ColorCube");
// Separate from the preview's cache because a print is made from the full picture and goes into
// the profile's own colour space instead of through the cube.
const QString PrintedCacheKey = QStringLiteral("KPLImageFrameTypeHandler:PrintedImage");
// 32 points a side give 32768 entries of four floats, 512 KiB for each cached cube.
constexpr int CubeGridPoints = 32;
// The length of this list also sizes Corrections::values and the table in filterRange. Both are
// indexed by the enumerator's number, so the numbers must stay within 0 to 9 and a new setting
// needs an entry here and in that table.
constexpr std::array AllSettings{
    KPLImageFilterSetting::Exposure,     KPLImageFilterSetting::Saturation,
    KPLImageFilterSetting::Contrast,     KPLImageFilterSetting::HighlightAmount,
    KPLImageFilterSetting::ShadowAmount, KPLImageFilterSetting::NoiseLevel,
    KPLImageFilterSetting::Sharpness,    KPLImageFilterSetting::Temperature,
    KPLImageFilterSetting::Tint,         KPLImageFilterSetting::Gamma,
};

// Stored as doubles, compared at single precision.
bool sameValue(double a, double b)
{
    // filterValueOfContent returns values narrowed to float, so a default of 0.02 can come back as
    // about 0.01999999955. Compared as doubles it would look like a changed setting.
    return float(a) == float(b);
}

float toLinear(float c)
{
    // The sRGB decoding curve: encoded 0.5 becomes about 0.214 in linear light. Negative input
    // takes the straight branch and so never reaches pow.
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float toEncoded(float c)
{
    // The clamp makes this the point where exposure clips: whatever the gain pushed past 1 is lost
    // to the later steps.
    c = std::clamp(c, 0.0f, 1.0f);
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1 / 2.4f) - 0.055f;
}

// The settings of one run of the filters.
struct Corrections
{
    // Indexed by the enumerator's number and not initialised here; filteredImage fills each slot
    // before a filter reads it.
    double values[AllSettings.size()];
    QPointF levels{0, 1};
    // Unset means that automatic enhancement is off, or that it belongs to the other pass.
    std::optional<QPointF> enhance; // automatic levels
    // Empty means no profile step, which is the case for prints, for pictures without a profile
    // and when the cube could not be built.
    QVector<float> cube;

    double value(KPLImageFilterSetting s) const { return values[size_t(s)]; }
    // A step whose settings are at their defaults is skipped. filteredImage relies on this to
    // split the chain: it puts a setting back to its default in the pass that must not apply it.
    bool changed(KPLImageFilterSetting s) const
    {
        return !sameValue(value(s), KPLImageFrameTypeHandler::filterRange(s).defaultValue);
    }
};

float applyLevels(float c, const QPointF &levels)
{
    const float black = float(levels.x()), white = float(levels.y());
    // Equal levels would divide by zero: they make a threshold.
    if (white == black)
        return c >= black ? 1.0f : 0.0f;
    // The result is not clamped. With levels 0.2 and 0.8, 0.5 stays 0.5 but 0.1 becomes about
    // -0.17 and 0.9 about 1.17, which is why later steps guard against values outside 0 to 1.
    return (c - black) / (white - black);
}

// Trilinear lookup in the cube (linear RGB in and out).
void lookUpCube(const QVector<float> &cube, float rgb[3])
{
    // The size of the cube is not checked: it must have been built with CubeGridPoints and must
    // not be empty.
    const int n = CubeGridPoints;
    float position[3];
    int low[3], high[3];
    for (int i = 0; i < 3; ++i) {
        position[i] = std::clamp(rgb[i], 0.0f, 1.0f) * float(n - 1);
        // Stopping at n - 2 keeps the upper neighbour inside the grid. An input of 1.0 gives
        // position 31, low 30 and high 31 with a fraction of 1, so it lands exactly on the last
        // point.
        low[i] = std::min(int(position[i]), n - 2);
        high[i] = low[i] + 1;
        position[i] -= float(low[i]);
    }
    // Red runs fastest, then green, then blue, with four floats an entry; this must match the
    // order in which colorCubeForProfile writes.
    const auto at = [&](int r, int g, int b, int c) {
        return cube[((qsizetype(b) * n + g) * n + r) * 4 + c];
    };
    for (int c = 0; c < 3; ++c) {
        float value = 0;
        // The bits of corner choose the lower or upper neighbour: bit 0 for red, bit 1 for green,
        // bit 2 for blue. The eight weights add up to 1.
        for (int corner = 0; corner < 8; ++corner) {
            const int r = corner & 1 ? high[0] : low[0];
            const int g = corner & 2 ? high[1] : low[1];
            const int b = corner & 4 ? high[2] : low[2];
            const float weight = (corner & 1 ? position[0] : 1 - position[0]) *
                                 (corner & 2 ? position[1] : 1 - position[1]) *
                                 (corner & 4 ? position[2] : 1 - position[2]);
            value += weight * at(r, g, b, c);
        }
        // Overwriting the input here does no harm, since position, low and high were taken from
        // all three channels beforehand.
        rgb[c] = value;
    }
}

// The colour-wise filters, in the chain's order, on one pixel (encoded
// sRGB 0..1); the neighbourhood filter runs between levels/gamma and the
// tone filters in a pass of its own (see filteredImage).
void correctPixel(const Corrections &k, float rgb[3])
{
    using S = KPLImageFilterSetting;
    // Comes before all else because the levels were measured on the uncorrected picture.
    if (k.enhance)
        for (int i = 0; i < 3; ++i)
            rgb[i] = applyLevels(rgb[i], *k.enhance);
    if (k.changed(S::Exposure)) {
        // Exposure counts in stops and the gain applies to linear light: at +1 an encoded 0.5 goes
        // to 0.214, doubles to 0.428 and is encoded again as about 0.69.
        const float gain = float(std::exp2(k.value(S::Exposure)));
        for (int i = 0; i < 3; ++i)
            rgb[i] = toEncoded(toLinear(std::max(rgb[i], 0.0f)) * gain);
    }
    if (k.levels != QPointF(0, 1))
        for (int i = 0; i < 3; ++i)
            rgb[i] = applyLevels(rgb[i], k.levels);
    // Levels may have left a channel below zero, and pow of a negative base with a fractional
    // exponent is NaN, hence the max. A value above 1 darkens the middle tones: 0.5 with gamma 2
    // becomes 0.25.
    if (k.changed(S::Gamma))
        for (int i = 0; i < 3; ++i)
            rgb[i] = std::pow(std::max(rgb[i], 0.0f), float(k.value(S::Gamma)));
    if (k.changed(S::Saturation) || k.changed(S::Contrast)) {
        // Taken once before the loop, so that all three channels move towards the same grey even
        // though the loop overwrites them one by one.
        const float luminance = 0.2126f * rgb[0] + 0.7152f * rgb[1] + 0.0722f * rgb[2];
        for (int i = 0; i < 3; ++i) {
            const float saturated =
                luminance + (rgb[i] - luminance) * float(k.value(S::Saturation));
            // Contrast turns about the middle grey 0.5: at contrast 2, 0.7 becomes 0.9 and 0.3
            // becomes 0.1. The default of 1 for either setting makes its half of the formula
            // neutral, so one branch serves both.
            rgb[i] = (saturated - 0.5f) * float(k.value(S::Contrast)) + 0.5f;
        }
    }
    if (k.changed(S::HighlightAmount) || k.changed(S::ShadowAmount)) {
        // Clamped because contrast can leave the channels outside 0 to 1, and the squares below
        // would then grow again past the ends.
        const float luminance =
            std::clamp(0.2126f * rgb[0] + 0.7152f * rgb[1] + 0.0722f * rgb[2], 0.0f, 1.0f);
        // Shadows lift (or sink) the dark tones, highlights pull the light
        // tones down.
        const float shadow = float(k.value(S::ShadowAmount)) * (1 - luminance) * (1 - luminance);
        // Highlights are neutral at 1, the top of their range, so the distance below 1 is the
        // strength. The square confines the effect mostly to light tones.
        const float highlight = (1 - float(k.value(S::HighlightAmount))) * luminance * luminance;
        // At full strength a black pixel with shadows at 1 rises to 0.5, and a white pixel with
        // highlights at 0.3 falls to 1 - 0.7 * 0.5 = 0.65.
        for (int i = 0; i < 3; ++i)
            rgb[i] = rgb[i] + shadow * (1 - rgb[i]) * 0.5f - highlight * rgb[i] * 0.5f;
    }
    if (k.changed(S::Temperature) || k.changed(S::Tint)) {
        // Shown as if the neutral were at the target temperature: warmer
        // targets bring red up and blue down; tint pulls green.
        const float ratio =
            float(k.value(S::Temperature) /
                  KPLImageFrameTypeHandler::filterRange(S::Temperature).defaultValue);
        // The ratio is 1 at the default temperature. At 10000 it is about 1.54, which multiplies
        // red by about 1.16 and blue by about 0.86; a tint of 100 takes a quarter off green.
        rgb[0] *= std::pow(ratio, 0.35f);
        rgb[2] *= std::pow(ratio, -0.35f);
        rgb[1] *= 1 - float(k.value(S::Tint)) / 400.0f;
    }
    // Comes last, so the profile's limits apply to the finished colours. The cube is built on
    // linear light, hence the decoding before the lookup and the encoding after it.
    if (!k.cube.isEmpty()) {
        float linear[3] = {toLinear(std::clamp(rgb[0], 0.0f, 1.0f)),
                           toLinear(std::clamp(rgb[1], 0.0f, 1.0f)),
                           toLinear(std::clamp(rgb[2], 0.0f, 1.0f))};
        lookUpCube(k.cube, linear);
        for (int i = 0; i < 3; ++i)
            rgb[i] = toEncoded(linear[i]);
    }
}

// Noise reduction and sharpness against a 3 x 3 box blur.
void reduceNoiseAndSharpen(QImage &image, const Corrections &k)
{
    using S = KPLImageFilterSetting;
    // Both strengths count from the setting's default, so an untouched setting adds nothing when
    // only the other one was changed.
    const float sharpen = float(k.value(S::Sharpness) -
                                KPLImageFrameTypeHandler::filterRange(S::Sharpness).defaultValue);
    // The range 0 to 0.1 with default 0.02 becomes -0.2 to 0.8; below the default the filter
    // therefore sharpens slightly.
    const float smooth =
        std::clamp(float(k.value(S::NoiseLevel) -
                         KPLImageFrameTypeHandler::filterRange(S::NoiseLevel).defaultValue) *
                       10.0f,
                   -1.0f, 1.0f);
    // The blur must read unfiltered neighbours. Without the copy, the row above and the pixel to
    // the left would already hold results.
    const QImage source = image.copy();
    const int w = image.width(), h = image.height();
    for (int y = 0; y < h; ++y) {
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            int sum[3] = {0, 0, 0}, count = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                // Beyond the border the nearest edge pixel is repeated, so the window has nine
                // samples at the corners too.
                const int yy = std::clamp(y + dy, 0, h - 1);
                const auto *line = reinterpret_cast<const QRgb *>(source.constScanLine(yy));
                for (int dx = -1; dx <= 1; ++dx) {
                    const QRgb p = line[std::clamp(x + dx, 0, w - 1)];
                    sum[0] += qRed(p), sum[1] += qGreen(p), sum[2] += qBlue(p);
                    ++count;
                }
            }
            const QRgb p = reinterpret_cast<const QRgb *>(source.constScanLine(y))[x];
            const int own[3] = {qRed(p), qGreen(p), qBlue(p)};
            int result[3];
            for (int i = 0; i < 3; ++i) {
                const float blur = float(sum[i]) / float(count);
                const float detail = float(own[i]) - blur;
                // The two strengths act on the same detail and can cancel out. A factor of 0 keeps
                // the pixel and -1 gives the plain blur: own 100 and blur 90 with smooth at 0.8
                // give 100 - 0.8 * 10 = 92.
                result[i] = std::clamp(
                    int(std::lround(float(own[i]) + (sharpen - smooth) * detail)), 0, 255);
            }
            out[x] = qRgba(result[0], result[1], result[2], qAlpha(p));
        }
    }
}

// Automatic levels: the darkest and lightest half percent of the tones.
QPointF automaticLevels(const QImage &image)
{
    std::array<qint64, 256> histogram{};
    qint64 total = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            ++histogram[size_t(qGray(line[x]))];
            ++total;
        }
    }
    if (total == 0)
        return {0, 1};
    // Integer division: a picture of 10000 pixels may drop 50 at each end. Below 200 pixels the
    // tail is 0, and the loops then pass over empty tones only.
    const qint64 tail = total / 200;
    int low = 0, high = 255;
    // Steps past tones while their running count stays within the tail. With a tail of 5, three
    // pixels at tone 10 and four at tone 12, the count reaches 7 at tone 12, so low stops there.
    for (qint64 seen = 0; low < 255 && (seen += histogram[size_t(low)]) <= tail;)
        ++low;
    for (qint64 seen = 0; high > 0 && (seen += histogram[size_t(high)]) <= tail;)
        --high;
    // A picture of a single tone ends with low equal to high; passed on, that pair would make
    // applyLevels a threshold.
    if (high <= low)
        return {0, 1};
    return {low / 255.0, high / 255.0};
}

// Gives null for empty or unreadable data. The caller must close a handle that is not null.
cmsHPROFILE openProfile(const QByteArray &data)
{
    return data.isEmpty() ? nullptr
                          : cmsOpenProfileFromMem(data.constData(), cmsUInt32Number(data.size()));
}

} // namespace

const KPLImageFrameTypeHandler::FilterRange &
KPLImageFrameTypeHandler::filterRange(KPLImageFilterSetting setting)
{
    // Exposure offers a quarter of its usual range; temperature and tint
    // the fixed ranges of the interface.
    static const std::array<FilterRange, AllSettings.size()> ranges{{
        {QStringLiteral("TH:CIExposureAdjust.Exposure"), 0, -2.5, 2.5},
        {QStringLiteral("TH:CIColorControls.Saturation"), 1, 0, 2},
        {QStringLiteral("TH:CIColorControls.Contrast"), 1, 0.25, 4},
        {QStringLiteral("TH:CIHighlightShadowAdjust.HighlightAmount"), 1, 0.3, 1},
        {QStringLiteral("TH:CIHighlightShadowAdjust.ShadowAmount"), 0, -1, 1},
        {QStringLiteral("TH:CINoiseReduction.NoiseLevel"), 0.02, 0, 0.1},
        {QStringLiteral("TH:CINoiseReduction.Sharpness"), 0.4, 0, 2},
        {QStringLiteral("TH:CITemperatureAndTint.Temperature"), 6500, 2000, 10000},
        {QStringLiteral("TH:CITemperatureAndTint.Tint"), 0, -100, 100},
        {QStringLiteral("TH:CIGammaAdjust"), 1, 0.25, 4},
    }};
    // The rows above must follow the numbering of the enumerators. The table is static, so the
    // reference stays valid for callers that keep it.
    return ranges[size_t(setting)];
}

double KPLImageFrameTypeHandler::filterValueOfContent(KPLImageFilterSetting setting,
                                                      const KPLContent *content) const
{
    const FilterRange &range = filterRange(setting);
    const QVariant value = content ? content->attribute(range.attribute) : QVariant();
    // Without a content or a stored value the default applies, so callers need no check for null.
    return value.isValid() ? double(float(value.toDouble())) : range.defaultValue;
}

void KPLImageFrameTypeHandler::setFilterValue(KPLImageFilterSetting setting, double value,
                                              KPLContent *content)
{
    if (!content)
        return;
    const FilterRange &range = filterRange(setting);
    // Exposure and saturation are brought into their range, so an exposure of 3 is stored as 2.5;
    // other settings are stored as given. NaN is kept away from the clamp.
    if ((setting == KPLImageFilterSetting::Exposure ||
         setting == KPLImageFilterSetting::Saturation) &&
        !std::isnan(value))
        value = std::clamp(value, range.minimum, range.maximum);
    // A default is stored as no attribute at all, so a picture that was reset looks the same as
    // one never corrected.
    if (sameValue(value, range.defaultValue))
        content->removeAttribute(range.attribute);
    else
        content->setAttribute(range.attribute, value);
    // The measured levels and the colour cube do not depend on the sliders, so they are kept and
    // dragging a slider need not rebuild them.
    content->invalidateCachedObjectForKey(FilteredCacheKey);
    content->invalidateCachedObjectForKey(PrintedCacheKey);
    content->informOwnersAboutChange();
}

QPointF KPLImageFrameTypeHandler::levelAdjustOfContent(const KPLContent *content) const
{
    const QVariant black = content ? content->attribute(LevelMinKey) : QVariant();
    const QVariant white = content ? content->attribute(LevelMaxKey) : QVariant();
    // One level without its partner has no meaning here, so half a pair reads as neutral.
    if (!black.isValid() || !white.isValid())
        return {0, 1};
    return {double(float(black.toDouble())), double(float(white.toDouble()))};
}

void KPLImageFrameTypeHandler::setLevelAdjust(const QPointF &levels, KPLContent *content)
{
    if (!content)
        return;
    if (sameValue(levels.x(), 0) && sameValue(levels.y(), 1)) {
        content->removeAttribute(LevelMinKey);
        content->removeAttribute(LevelMaxKey);
    } else {
        content->setAttribute(LevelMinKey, levels.x());
        content->setAttribute(LevelMaxKey, levels.y());
    }
    content->invalidateCachedObjectForKey(FilteredCacheKey);
    content->invalidateCachedObjectForKey(PrintedCacheKey);
    content->informOwnersAboutChange();
}

bool KPLImageFrameTypeHandler::shouldAutoEnhanceImageForContent(const KPLContent *content) const
{
    return content && content->attribute(AutoEnhanceKey).toBool();
}

void KPLImageFrameTypeHandler::setShouldAutoEnhanceImage(bool enhance, KPLContent *content)
{
    // Setting the same state again returns before the caches are emptied or the owners are told.
    if (!content || enhance == shouldAutoEnhanceImageForContent(content))
        return;
    if (enhance)
        content->setAttribute(AutoEnhanceKey, true);
    else
        content->removeAttribute(AutoEnhanceKey);
    // Drops the measured levels, so switching the enhancement on again measures the picture
    // afresh.
    content->invalidateCachedObjectForKey(EnhancedCacheKey);
    content->invalidateCachedObjectForKey(FilteredCacheKey);
    content->invalidateCachedObjectForKey(PrintedCacheKey);
    content->informOwnersAboutChange();
}

std::shared_ptr<VRNColorProfile>
KPLImageFrameTypeHandler::colorProfileOfContent(const KPLContent *content) const
{
    // A missing attribute, or a stored object of another class, gives null through the cast.
    return content ? std::dynamic_pointer_cast<VRNColorProfile>(
                         content->attribute(ColorProfileKey).value<platform::ObjectPtr>())
                   : nullptr;
}

void KPLImageFrameTypeHandler::setColorProfile(const std::shared_ptr<VRNColorProfile> &profile,
                                               KPLContent *content)
{
    // Compares the objects and not their data: a second object with the same profile counts as a
    // change.
    if (!content || profile == colorProfileOfContent(content))
        return;
    if (profile)
        content->setAttribute(ColorProfileKey, QVariant::fromValue(platform::ObjectPtr(profile)));
    else
        content->removeAttribute(ColorProfileKey);
    content->invalidateCachedObjectForKey(CubeCacheKey);
    content->invalidateCachedObjectForKey(FilteredCacheKey);
    content->invalidateCachedObjectForKey(PrintedCacheKey);
    content->informOwnersAboutChange();
}

std::shared_ptr<VRNColorProfile>
KPLImageFrameTypeHandler::effectiveColorProfileOfContent(KPLContent *content)
{
    // A profile chosen by the user wins over the one embedded in the picture.
    // colorProfileOfContent alone reports the choice, without this fallback.
    if (auto stored = colorProfileOfContent(content))
        return stored;
    const QByteArray embedded = bitmapImageOfContent(content).iccProfile();
    return embedded.isEmpty() ? nullptr : VRNColorProfile::profileWithData(embedded);
}

void KPLImageFrameTypeHandler::setEffectiveColorProfile(
    const std::shared_ptr<VRNColorProfile> &profile, KPLContent *content)
{
    // The counterpart of effectiveColorProfileOfContent: choosing the profile already embedded in
    // the picture, judged by its bytes, is stored as no choice. The picture then needs no profile
    // step, and the getter still reports the embedded profile.
    const QByteArray embedded = bitmapImageOfContent(content).iccProfile();
    const bool isEmbedded = profile && !embedded.isEmpty() && profile->ref() == embedded;
    setColorProfile(isEmbedded ? nullptr : profile, content);
}

bool KPLImageFrameTypeHandler::supportsColorProfileForContent(const KPLContent *content) const
{
    const auto proxy = mediaProxyOfContent(content);
    return proxy && proxy->supportsColorProfile();
}

bool KPLImageFrameTypeHandler::supportsFilteringOfContent(const KPLContent *content) const
{
    const auto proxy = mediaProxyOfContent(content);
    return proxy && proxy->supportsFiltering();
}

bool KPLImageFrameTypeHandler::canResetFilteringOfContent(const KPLContent *content) const
{
    // An assigned profile does not count, so a picture with nothing but a profile has nothing to
    // reset but still needs filtering.
    for (const KPLImageFilterSetting setting : AllSettings)
        if (!sameValue(filterValueOfContent(setting, content), filterRange(setting).defaultValue))
            return true;
    return levelAdjustOfContent(content) != QPointF(0, 1) ||
           shouldAutoEnhanceImageForContent(content);
}

bool KPLImageFrameTypeHandler::needsFilteringForContent(const KPLContent *content) const
{
    return colorProfileOfContent(content) != nullptr || canResetFilteringOfContent(content);
}

QVariantMap
KPLImageFrameTypeHandler::imageFilterAttributesOfContent(const KPLContent *content) const
{
    QVariantMap attributes;
    QStringList keys;
    for (const KPLImageFilterSetting setting : AllSettings)
        keys << filterRange(setting).attribute;
    keys << LevelMinKey << LevelMaxKey << AutoEnhanceKey;
    // Unset attributes go in with an invalid value, so the map has the same 13 keys for each
    // content and shows which settings are at their defaults.
    for (const QString &key : keys)
        attributes.insert(key, content ? content->attribute(key) : QVariant());
    return attributes;
}

void KPLImageFrameTypeHandler::invalidateAllFilteringCachesForContent(KPLContent *content)
{
    if (!content)
        return;
    // Goes further than the setters, which each keep the caches their setting does not touch; here
    // the measured levels and the cube go together.
    for (const QString &key : {EnhancedCacheKey, FilteredCacheKey, CubeCacheKey, PrintedCacheKey})
        content->invalidateCachedObjectForKey(key);
    content->informOwnersAboutChange();
}

QVector<float> KPLImageFrameTypeHandler::colorCubeForProfile(const VRNColorProfile &profile,
                                                             int gridPoints)
{
    // One point would divide by zero in n - 1 below, and the cost grows with the cube of the size.
    // The empty result counts as no profile step in correctPixel.
    if (gridPoints < 2 || gridPoints > 64)
        return {};
    cmsHPROFILE linear = openProfile(VRNColorProfile::linearRGBProfileData());
    cmsHPROFILE target = openProfile(profile.ref());
    QVector<float> cube;
    if (linear && target) {
        // Linear RGB into the profile's device space and back.
        const cmsUInt32Number intent = cmsGetHeaderRenderingIntent(target);
        // The float layout has to match the profile's own colour space, or lcms2 makes no
        // transform; what is neither CMYK nor grey is treated as RGB.
        const cmsUInt32Number device = cmsGetColorSpace(target) == cmsSigCmykData   ? TYPE_CMYK_FLT
                                       : cmsGetColorSpace(target) == cmsSigGrayData ? TYPE_GRAY_FLT
                                                                                    : TYPE_RGB_FLT;
        // Going there and back shows what the device can reproduce: colours outside its range
        // return as the nearest ones the profile offers under its rendering intent.
        cmsHTRANSFORM there =
            cmsCreateTransform(linear, TYPE_RGB_FLT, target, device, intent, cmsFLAGS_NOCACHE);
        cmsHTRANSFORM back =
            cmsCreateTransform(target, device, linear, TYPE_RGB_FLT, intent, cmsFLAGS_NOCACHE);
        if (there && back) {
            const int n = gridPoints;
            QVector<float> in(qsizetype(n) * n * n * 3), out(in.size());
            for (int b = 0; b < n; ++b)
                for (int g = 0; g < n; ++g)
                    for (int r = 0; r < n; ++r) {
                        // Writes red fastest, the order lookUpCube reads; the transforms keep it,
                        // so entry i of the result belongs to grid point i.
                        float *entry = in.data() + ((qsizetype(b) * n + g) * n + r) * 3;
                        entry[0] = float(r) / float(n - 1);
                        entry[1] = float(g) / float(n - 1);
                        entry[2] = float(b) / float(n - 1);
                    }
            // Sized for four channels a point, the widest of the three layouts; grey and RGB use
            // only the front part.
            QVector<float> ink(qsizetype(n) * n * n * 4);
            cmsDoTransform(there, in.constData(), ink.data(), cmsUInt32Number(n * n * n));
            cmsDoTransform(back, ink.constData(), out.data(), cmsUInt32Number(n * n * n));
            cube.resize(qsizetype(n) * n * n * 4);
            for (qsizetype i = 0; i < qsizetype(n) * n * n; ++i) {
                // Float transforms may return values slightly outside 0 to 1. The fourth float is
                // a constant alpha that lookUpCube does not read.
                for (int c = 0; c < 3; ++c)
                    cube[i * 4 + c] = std::clamp(out[i * 3 + c], 0.0f, 1.0f);
                cube[i * 4 + 3] = 1.0f;
            }
        }
        // Reached on failure too: each handle is released if it was made, and the cube stays empty
        // unless both transforms exist.
        if (there)
            cmsDeleteTransform(there);
        if (back)
            cmsDeleteTransform(back);
    }
    if (linear)
        cmsCloseProfile(linear);
    if (target)
        cmsCloseProfile(target);
    return cube;
}

QImage KPLImageFrameTypeHandler::filteredImage(const QImage &image, KPLContent *content,
                                               bool printing)
{
    // Gives the 32-bit pixels that the QRgb casts below need, with colours not multiplied by
    // alpha, so that transparency does not skew the corrections.
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    if (result.isNull() || !content)
        return result;
    Corrections k;
    for (const KPLImageFilterSetting setting : AllSettings)
        k.values[size_t(setting)] = filterValueOfContent(setting, content);
    k.levels = levelAdjustOfContent(content);
    if (shouldAutoEnhanceImageForContent(content)) {
        // Measured once per content, on the picture first shown.
        QVariant measured = content->cachedObjectForKey(EnhancedCacheKey);
        if (!measured.isValid()) {
            measured = automaticLevels(result);
            // Kept by content and not by picture, so preview and print share one pair of levels,
            // whichever is made first.
            content->setCachedObject(measured, EnhancedCacheKey);
        }
        k.enhance = measured.toPointF();
    }
    // A print leaves the cube out because printedImage converts into the profile itself; applying
    // both would bring in the profile twice.
    if (!printing)
        if (const auto profile = colorProfileOfContent(content)) {
            QVariant cube = content->cachedObjectForKey(CubeCacheKey);
            if (!cube.isValid()) {
                // An empty cube is a valid variant as well, so a profile that cannot be used is
                // not tried again for each picture while the cache lasts.
                cube = QVariant::fromValue(colorCubeForProfile(*profile, CubeGridPoints));
                content->setCachedObject(cube, CubeCacheKey);
            }
            k.cube = cube.value<QVector<float>>();
        }
    using S = KPLImageFilterSetting;
    const bool neighbourhood = k.changed(S::NoiseLevel) || k.changed(S::Sharpness);
    // Exposure, levels and gamma first; then noise and sharpness, then the
    // tone and colour filters and the cube.
    Corrections first = k, rest = k;
    // Back to the defaults, so that changed() skips these steps in the first pass; the lines after
    // this do the reverse for the second.
    for (const S s :
         {S::Saturation, S::Contrast, S::HighlightAmount, S::ShadowAmount, S::Temperature, S::Tint})
        first.values[size_t(s)] = filterRange(s).defaultValue;
    first.cube.clear();
    for (const S s : {S::Exposure, S::Gamma})
        rest.values[size_t(s)] = filterRange(s).defaultValue;
    rest.levels = {0, 1};
    rest.enhance.reset();
    const auto pass = [&](const Corrections &corrections) {
        for (int y = 0; y < result.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
            for (int x = 0; x < result.width(); ++x) {
                float rgb[3] = {qRed(line[x]) / 255.0f, qGreen(line[x]) / 255.0f,
                                qBlue(line[x]) / 255.0f};
                correctPixel(corrections, rgb);
                // Each pass ends in clipped 8-bit values, so contrast in the second pass cannot
                // bring back tones that levels pushed past white in the first. Alpha passes
                // through unchanged.
                line[x] =
                    qRgba(int(std::lround(std::clamp(rgb[0], 0.0f, 1.0f) * 255)),
                          int(std::lround(std::clamp(rgb[1], 0.0f, 1.0f) * 255)),
                          int(std::lround(std::clamp(rgb[2], 0.0f, 1.0f) * 255)), qAlpha(line[x]));
            }
        }
    };
    // Both passes run even with nothing to do, which is harmless: a byte divided by 255 and
    // multiplied again rounds to itself.
    pass(first);
    if (neighbourhood)
        reduceNoiseAndSharpen(result, k);
    pass(rest);
    return result;
}

platform::Image KPLImageFrameTypeHandler::printedImage(const platform::Image &full,
                                                       KPLContent *content)
{
    // A cached print is returned without a look at full, so the cache must be emptied when the
    // content's picture changes. The content must not be null.
    if (auto cached = content->cachedObjectForKey(PrintedCacheKey);
        cached.canConvert<platform::ObjectPtr>())
        if (auto rep = std::dynamic_pointer_cast<platform::BitmapImageRep>(
                cached.value<platform::ObjectPtr>()))
            return rep->image();
    QImage corrected = filteredImage(full.toQImage(), content, true);
    const auto profile = colorProfileOfContent(content);
    platform::Image printed;
    // The two branches differ in alpha: without a profile or with an RGB one it is kept, otherwise
    // the picture is flattened.
    if (!profile || profile->spaceType() == VRNColorProfile::RGBSpace) {
        printed = platform::Image::fromQImage(corrected);
        if (profile) {
            // Into the profile's RGB, kept with the profile.
            cmsHPROFILE source = cmsCreate_sRGBProfile();
            cmsHPROFILE target = openProfile(profile->ref());
            cmsHTRANSFORM transform =
                source && target ? cmsCreateTransform(source, TYPE_RGB_8, target, TYPE_RGB_8,
                                                      cmsGetHeaderRenderingIntent(target), 0)
                                 : nullptr;
            if (transform) {
                QByteArray data = printed.data();
                // Converts in place, which works because both sides have three bytes a pixel. A
                // single call covers the whole picture, so the rows must follow each other without
                // padding.
                cmsDoTransform(transform, data.constData(), data.data(),
                               cmsUInt32Number(printed.width()) *
                                   cmsUInt32Number(printed.height()));
                cmsDeleteTransform(transform);
                printed = platform::Image(printed.width(), printed.height(), 8,
                                          platform::ColorSpace::iccBased(profile->ref()), data,
                                          printed.alpha());
            }
            if (source)
                cmsCloseProfile(source);
            if (target)
                cmsCloseProfile(target);
        }
    } else {
        // Grey and CMYK have no alpha: the picture goes over white first.
        QImage opaque(corrected.size(), QImage::Format_RGB888);
        opaque.fill(Qt::white);
        QPainter painter(&opaque);
        painter.drawImage(0, 0, corrected);
        // Ends the painting before the pixels are read below.
        painter.end();
        const bool cmyk = profile->spaceType() == VRNColorProfile::CMYKSpace;
        const int components = cmyk ? 4 : 1;
        cmsHPROFILE source = cmsCreate_sRGBProfile();
        cmsHPROFILE target = openProfile(profile->ref());
        cmsHTRANSFORM transform =
            source && target
                ? cmsCreateTransform(source, TYPE_RGB_8, target, cmyk ? TYPE_CMYK_8 : TYPE_GRAY_8,
                                     cmsGetHeaderRenderingIntent(target), 0)
                : nullptr;
        if (transform) {
            QByteArray data(qsizetype(opaque.width()) * opaque.height() * components, '\0');
            // Goes row by row because QImage pads RGB888 lines to four bytes: 5 pixels take 15
            // bytes but the next line starts at 16. The output rows are packed.
            for (int y = 0; y < opaque.height(); ++y)
                cmsDoTransform(transform, opaque.constScanLine(y),
                               data.data() + qsizetype(y) * opaque.width() * components,
                               cmsUInt32Number(opaque.width()));
            cmsDeleteTransform(transform);
            printed = platform::Image(opaque.width(), opaque.height(), 8,
                                      platform::ColorSpace::iccBased(profile->ref()), data);
        } else {
            // Without a transform the corrected picture is printed as it is, not the version
            // flattened onto white.
            printed = platform::Image::fromQImage(corrected);
        }
        if (source)
            cmsCloseProfile(source);
        if (target)
            cmsCloseProfile(target);
    }
    // Takes the resolution from the original on all paths, since the pictures built above come
    // from bare pixels.
    printed.setResolution(full.horizontalResolution(), full.verticalResolution());
    content->setCachedObject(
        QVariant::fromValue(platform::ObjectPtr(platform::BitmapImageRep::withImage(printed))),
        PrintedCacheKey);
    return printed;
}

QImage KPLImageFrameTypeHandler::filteredPreview(const QImage &preview, KPLContent *content)
{
    const QVariantList cached = content->cachedObjectForKey(FilteredCacheKey).toList();
    // The cache holds one pair, the key of the source picture and its result, so a preview of
    // another size misses and replaces it.
    if (cached.size() == 2 && cached[0].toLongLong() == preview.cacheKey())
        return cached[1].value<QImage>();
    const QImage filtered = filteredImage(preview, content, false);
    content->setCachedObject(QVariantList{preview.cacheKey(), filtered}, FilteredCacheKey);
    return filtered;
}

double KPLImageFrameTypeHandler::imageFilterValueForSliderValue(double s, double d, double m,
                                                                double M)
{
    // With the default at the top of the range there is only one way to go, so the slider runs
    // from 0 to 1 downwards: for highlights (0.3 to 1) a slider at 0.5 gives 1 - 0.7 * 0.5 = 0.65.
    if (d == M)
        return M - (M - m) * s;
    if (s == 0)
        return d;
    // Each side of the default is scaled by itself, so 0 is the default even when it is off
    // centre: for temperature, -0.5 gives 6500 - 2250 = 4250 and 0.5 gives 6500 + 1750 = 8250.
    return s < 0 ? d + (d - m) * s : d + (M - d) * s;
}

double KPLImageFrameTypeHandler::sliderValueForImageFilterValue(double v, double d, double m,
                                                                double M)
{
    // Undoes the one-sided case: 0.65 in the range 0.3 to 1 gives 1 - 0.35 / 0.7 = 0.5. An empty
    // range gives 0 instead of dividing by zero.
    if (d == M)
        return M == m ? 0 : 1 - (v - m) / (M - m);
    if (v < d)
        return d == m ? 0 : (v - d) / (d - m);
    // M differs from d here, since the equal case has returned above, so the division needs no
    // guard of its own.
    if (v > d)
        return (v - d) / (M - d);
    return 0;
}

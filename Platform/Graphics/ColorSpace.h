#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>
#include <vector>

namespace platform {

class ColorSpace;
// Colour spaces are immutable and shared; compare them with operator== (by
// content), not by pointer.
using ColorSpacePtr = std::shared_ptr<const ColorSpace>;

// What the components of a colour mean, whatever space carries them.
enum class ColorSpaceModel {
    Gray = 0,       // 1 component, 0 black .. 1 white
    RGB = 1,        // 3 components
    CMYK = 2,       // 4 components, 0 no ink .. 1 full ink
    Pattern = 3,    // no components of its own: the pattern paints its own colours
    Separation = 4, // 1 component: the tint, 0 no ink .. 1 full ink
};

// White point, black point and gamma of a calibrated grey space (the CIE-based
// grey of PDF). Points are CIE XYZ.
struct CalibratedGrayParameters
{
    std::array<double, 3> whitePoint{0.9505, 1.0, 1.089};
    std::array<double, 3> blackPoint{0, 0, 0};
    double gamma = 2.2;

    friend bool operator==(const CalibratedGrayParameters &,
                           const CalibratedGrayParameters &) = default;
};

// White point, black point, per-channel gamma and the linear RGB -> XYZ matrix
// (column-major as in PDF: X = m[0] r + m[3] g + m[6] b) of a calibrated RGB
// space. The defaults describe sRGB primaries under D65 with gamma 2.2.
struct CalibratedRGBParameters
{
    std::array<double, 3> whitePoint{0.9505, 1.0, 1.089};
    std::array<double, 3> blackPoint{0, 0, 0};
    std::array<double, 3> gamma{2.2, 2.2, 2.2};
    std::array<double, 9> matrix{0.4124, 0.2126, 0.0193, 0.3576, 0.7152,
                                 0.1192, 0.1805, 0.0722, 0.9505};

    friend bool operator==(const CalibratedRGBParameters &,
                           const CalibratedRGBParameters &) = default;
};

// A colour space of the drawing model: device grey/RGB/CMYK, calibrated
// grey/RGB, ICC-based (profile data read with lcms2), pattern (coloured
// patterns) and separation (one named ink).
//
// A separation space's tint transform is linear: tint t maps to
// t * fullTint[i] + (1 - t) * noInk[i] in the alternate space, where noInk is
// the paper colour of that space (noInkComponents()): PDF's exponential
// function with N = 1, C0 = noInk and C1 = fullTint.
class ColorSpace
{
public:
    enum class Kind {
        DeviceGray = 0,
        DeviceRGB = 1,
        DeviceCMYK = 2,
        CalibratedGray = 3,
        CalibratedRGB = 4,
        ICCBased = 5,
        Pattern = 6,
        Separation = 7,
    };

    // Shared instances.
    static ColorSpacePtr deviceGray();
    static ColorSpacePtr deviceRGB();
    static ColorSpacePtr deviceCMYK();
    static ColorSpacePtr pattern();
    // Calibrated spaces with the default parameters above.
    static ColorSpacePtr calibratedGray();
    static ColorSpacePtr calibratedRGB();
    // ICC-based sRGB (lcms2's built-in profile), and the generic grey: an
    // ICC-based grey of gamma 2.2 under D50.
    static ColorSpacePtr sRGB();
    static ColorSpacePtr genericGray();

    static ColorSpacePtr calibratedGray(const CalibratedGrayParameters &parameters);
    static ColorSpacePtr calibratedRGB(const CalibratedRGBParameters &parameters);
    // Null when lcms2 cannot open the profile or its data colour space is not
    // grey, RGB or CMYK.
    static ColorSpacePtr iccBased(const QByteArray &profileData);
    // A named ink. The alternate space must be a grey, RGB or CMYK space (not
    // a pattern or separation space) and fullTint must have one entry per
    // component of it; otherwise null. The name is kept as given (any
    // Unicode text); writers escape it for their format.
    static ColorSpacePtr separation(const QString &name, ColorSpacePtr alternate,
                                    std::vector<double> fullTint);

    Kind kind() const { return m_kind; }
    ColorSpaceModel model() const { return m_model; }
    // Components of a colour in this space, alpha not counted (0 for pattern).
    int numberOfComponents() const;
    bool isDevice() const
    {
        return m_kind == Kind::DeviceGray || m_kind == Kind::DeviceRGB ||
               m_kind == Kind::DeviceCMYK;
    }

    // Calibrated spaces only (defaults otherwise).
    const CalibratedGrayParameters &calibratedGrayParameters() const { return m_grayParameters; }
    const CalibratedRGBParameters &calibratedRGBParameters() const { return m_rgbParameters; }
    // ICC-based spaces: the profile as given. Empty for every other kind.
    const QByteArray &iccProfile() const { return m_iccProfile; }
    // The description text of an ICC profile (empty when none).
    QString iccDescription() const;

    // Separation spaces only.
    const QString &separationName() const { return m_separationName; }
    const ColorSpacePtr &alternate() const { return m_alternate; }
    const std::vector<double> &fullTint() const { return m_fullTint; }
    // The alternate-space components of a tint (clamped to 0..1).
    std::vector<double> alternateComponentsForTint(double tint) const;

    // The components of "no colour" in this space: white paper (grey 1, RGB
    // 1 1 1, CMYK 0 0 0 0, tint 0).
    std::vector<double> noInkComponents() const;

    friend bool operator==(const ColorSpace &a, const ColorSpace &b);

    // Use the factories; public for make_shared.
    explicit ColorSpace(Kind kind);

private:
    Kind m_kind;
    ColorSpaceModel m_model;
    CalibratedGrayParameters m_grayParameters;
    CalibratedRGBParameters m_rgbParameters;
    QByteArray m_iccProfile;
    QString m_separationName;
    ColorSpacePtr m_alternate;
    std::vector<double> m_fullTint;
};

bool equalColorSpaces(const ColorSpacePtr &a, const ColorSpacePtr &b);

} // namespace platform

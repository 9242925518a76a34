#pragma once

#include "Foundation/Coding.h"
#include "Graphics/Color.h"
#include "Runtime/Object.h"

#include <QByteArray>
#include <QString>

// A named separation colour space: one ink of its own (a printing plate),
// with the process colour that stands for it where it cannot be printed.
//
// It derives two things whenever its name or plate name changes: the PDF code
// of the colour space (a /Separation array whose tint function goes linearly
// from paper at tint 0 to the alternate colour at tint 1) and the colour
// space that drawing uses (cgColorSpace(): a separation space of the same ink,
// which the PDF writer writes as a /Separation space and the screen shows as
// its alternate). The carrier-profile form of the PDF code (an ICC grey
// profile whose description holds "VRNSpotColorProfile <code>") is made by
// createColorSyncProfile() and read back by pdfCodeOfProfileData().
class VRNSpotColorSpace : public platform::Object, public platform::Coding
{
    PLATFORM_OBJECT(VRNSpotColorSpace, platform::Object)

    VRNSpotColorSpace() = default;

    // A space of one component, opaque, without plate name. The alternate
    // colour must be device grey, RGB or CMYK; otherwise platform::Exception
    // "Cannot create PDF code for alternative color" is thrown.
    static std::shared_ptr<VRNSpotColorSpace>
    colorSpaceWithName(const QString &name, const platform::Color &alternativeColor,
                       bool separateToAllPlanes);
    void initWithName(const QString &name, const platform::Color &alternativeColor,
                      bool separateToAllPlanes);
    // A space that separates to all plates, with the alternate device grey 0.
    static std::shared_ptr<VRNSpotColorSpace> registrationColorSpaceWithName(const QString &name);

    // The PDF code stored in a carrier profile (beginning with a space), or a
    // null string for data that is no carrier profile.
    static QString pdfCodeOfProfileData(const QByteArray &profileData);

    const QString &name() const { return m_name; }
    // A null name is ignored; any other rebuilds the derived forms.
    void setName(const QString &name);
    // Null when there is none. Setting (null too) rebuilds the derived forms.
    const QString &planeName() const { return m_planeName; }
    void setPlaneName(const QString &planeName);
    const platform::Color &alternativeColor() const { return m_alternativeColor; }
    platform::ColorSpacePtr systemColorSpace() const { return m_alternativeColor.colorSpace(); }
    quint64 numberOfColorComponents() const { return m_numberOfComponents; }
    bool separatesToAllPlanes() const { return m_allPlanes; }
    bool isOpaque() const { return m_isOpaque; }
    void setIsOpaque(bool opaque) { m_isOpaque = opaque; }

    const QString &pdfCode() const { return m_pdfCode; }
    const platform::ColorSpacePtr &cgColorSpace() const { return m_cgColorSpace; }

    // The ink's name as it appears in PDF: the plate name, or the name when
    // there is none (or it is empty).
    QString inkName() const;

    // Rebuild steps. updatePdfCode throws (as above) and keeps the previous
    // code when the alternate colour is not device grey, RGB or CMYK.
    void updatePdfCode();
    void updateCGColorSpace();
    // The carrier profile for the current PDF code; empty when it cannot be
    // made.
    QByteArray createColorSyncProfile() const;

    // Keys "altColor", "allPlanes", "name", "nComponents", "planeName" (absent
    // when there is none), "isOpaque" (missing reads as false). Decoding fails
    // for an alternate colour that is not device grey, RGB or CMYK and for a
    // component count outside 1..4.
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;

    // Sets all fields as a decoder reads them (a calibrated grey alternate
    // becomes device grey), then builds the derived forms.
    void setDecodedFields(const QString &name, const QString &planeName,
                          const platform::Color &alternativeColor, bool allPlanes,
                          quint64 numberOfComponents, bool isOpaque);

private:
    platform::Color m_alternativeColor;
    bool m_allPlanes = false;
    QString m_name;
    quint64 m_numberOfComponents = 1;
    QString m_planeName;
    bool m_isOpaque = true;
    QString m_pdfCode;
    platform::ColorSpacePtr m_cgColorSpace;
};

// A PDF name object's body for a text: its UTF-8 bytes with every byte outside
// "!".."~", and each of the delimiters ( ) < > [ ] { } / % and "#", written as
// "#" and two hexadecimal digits.
QString VRNEscapedPDFName(const QString &name);

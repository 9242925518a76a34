#pragma once

#include "Foundation/Coding.h"
#include "Graphics/ColorSpace.h"
#include "Runtime/Object.h"

#include <QByteArray>
#include <QList>
#include <QUrl>
#include <QVariantMap>

// One ICC colour profile: an installed profile, a profile file, profile data
// (for example embedded in an image), sRGB, or the built-in linear RGB
// profile. Immutable apart from its caches (profile data read from the file,
// the colour space, the description and the path are made on first use).
//
// Signatures: the four characters read as one number, first character most
// significant.
constexpr quint32 VRNProfileSignature(const char (&s)[5])
{
    return quint32(uchar(s[0])) << 24 | quint32(uchar(s[1])) << 16 | quint32(uchar(s[2])) << 8 |
           quint32(uchar(s[3]));
}

// Installed profiles are the ICC files (".icc", ".icm") under the colour
// folders of the system and the user: $XDG_DATA_HOME/icc, ~/.color/icc and
// "color/icc" under each of $XDG_DATA_DIRS (default /usr/local/share and
// /usr/share), searched recursively, in that order and sorted by path within
// each folder.
class VRNColorProfile : public platform::Object, public platform::Coding
{
    PLATFORM_OBJECT(VRNColorProfile, platform::Object)

    static constexpr quint32 DisplayClass = VRNProfileSignature("mntr");
    static constexpr quint32 OutputClass = VRNProfileSignature("prtr");
    static constexpr quint32 InputClass = VRNProfileSignature("scnr");
    static constexpr quint32 RGBSpace = VRNProfileSignature("RGB ");
    static constexpr quint32 GraySpace = VRNProfileSignature("GRAY");
    static constexpr quint32 CMYKSpace = VRNProfileSignature("CMYK");

    using Ptr = std::shared_ptr<VRNColorProfile>;

    VRNColorProfile() = default;

    static QList<Ptr> arrayOfAllProfiles();
    // Those of the space whose class is display or output device and which
    // have a description.
    static QList<Ptr> arrayOfAllProfilesWithSpace(quint32 space);
    static QList<Ptr> RGBProfiles();
    static QList<Ptr> GrayProfiles();
    static QList<Ptr> CMYKProfiles();

    // profileWithPath with the path stored in the standard user defaults under
    // "DefaultRGBProfile", "DefaultGrayProfile" or "DefaultCMYKProfile"; null
    // when none is stored or it cannot be read.
    static Ptr profileDefaultRGB();
    static Ptr profileDefaultGray();
    static Ptr profileDefaultCMYK();
    // Values for those three keys that the framework registers as defaults:
    // the first installed of a few well-known system profiles of each space
    // (keys without one are left out).
    static QVariantMap factoryDefaults();

    // Null when it cannot be made.
    static Ptr profileWithSRGB();
    static Ptr profileWithLinearRGB();
    // From the information of one installed profile: "url" (QUrl), "class"
    // and "space" (signatures), "description". The profile data is read on
    // first need. Never null.
    static Ptr profileWithIterateData(const QVariantMap &info);
    static Ptr profileWithPath(const QString &path);
    static Ptr profileWithData(const QByteArray &data);

    // The profile data, read from the URL on first need (empty when it cannot
    // be read).
    QByteArray ref() const;
    QUrl url() const { return m_url; }
    quint32 classType() const { return m_class; }
    quint32 spaceType() const { return m_space; }
    QString description() const override;
    QString localizedName() const { return description(); }
    // The URL's path; null without a URL.
    QString path() const;
    // The ICC-based colour space of the profile (null when it has none).
    platform::ColorSpacePtr colorspace() const;

    // True for the object itself; for another profile object, whether both
    // have a path and the paths are equal; false otherwise.
    bool isEqual(const platform::Object *other) const;
    Ptr copy() const;

    // The whole profile under "data" (read from the file first when needed);
    // decoding fails for data that is no readable profile.
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;

    // Answers the text "0" for every key the object does not know (and
    // writes "Called" to the standard output).
    QVariant valueForUndefinedKey(const QString &key) const override;

    // The linear RGB profile's data (544 bytes, version 2.2).
    static QByteArray linearRGBProfileData();

private:
    bool setData(const QByteArray &data);

    mutable QByteArray m_data;
    mutable platform::ColorSpacePtr m_colorspace;
    QUrl m_url;
    quint32 m_class = 0;
    quint32 m_space = 0;
    mutable QString m_name;
    mutable bool m_nameKnown = false;
};

/*
 * Describes an ink as a PDF Separation colour space, with an alternate colour to show where the
 * ink itself is not available. Changes to the name or plane name rebuild two derived values, the
 * PDF code text and the system separation space, so that both follow the fields.
 * createColorSyncProfile carries the PDF code inside the description tag of a grey ICC profile,
 * and pdfCodeOfProfileData gets it back out of such profile bytes.
 */
#include "VRNSpotColorSpace.h"

#include "VRNByteSearch.h"

#include "Graphics/ColorManagement.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

#include <lcms2.h>

#include <QStringDecoder>

PLATFORM_DEFINE_CLASS(VRNSpotColorSpace, [](platform::Class &c) { c.setVersion(1); })

using platform::Color;
using platform::ColorSpace;

namespace {

const char markerText[] = "VRNSpotColorProfile";

void appendLE32(QByteArray &data, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        data.append(char((value >> (8 * i)) & 0xFF));
}

quint32 readLE32(const QByteArray &data, qsizetype at)
{
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value |= quint32(uchar(data[at + i])) << (8 * i);
    return value;
}

} // namespace

// Escapes work on UTF-8 bytes, so one character may give several: "é" becomes #C3#A9, and "Warm
// Red/2" becomes Warm#20Red#2F2. The # itself is escaped too, or a name containing it would be
// read as holding an escape.
QString VRNEscapedPDFName(const QString &name)
{
    static const QByteArray delimiters("()<>[]{}/%#");
    QString result;
    for (const char c : name.toUtf8()) {
        const auto byte = uchar(c);
        if (byte < 0x21 || byte > 0x7E || delimiters.contains(c))
            result += QString::asprintf("#%02X", byte);
        else
            result += QLatin1Char(c);
    }
    return result;
}

std::shared_ptr<VRNSpotColorSpace>
VRNSpotColorSpace::colorSpaceWithName(const QString &name, const Color &alternativeColor,
                                      bool separateToAllPlanes)
{
    auto space = platform::create<VRNSpotColorSpace>();
    space->initWithName(name, alternativeColor, separateToAllPlanes);
    return space;
}

void VRNSpotColorSpace::initWithName(const QString &name, const Color &alternativeColor,
                                     bool separateToAllPlanes)
{
    m_numberOfComponents = 1;
    m_allPlanes = separateToAllPlanes;
    m_name = name;
    m_alternativeColor = alternativeColor;
    m_planeName = QString();
    m_isOpaque = true;
    updatePdfCode();
    updateCGColorSpace();
}

std::shared_ptr<VRNSpotColorSpace>
VRNSpotColorSpace::registrationColorSpaceWithName(const QString &name)
{
    // Device grey 0 is black, and All addresses every plate. The name is then only a label, since
    // neither the PDF code nor the separation space uses it.
    return colorSpaceWithName(name, Color::deviceGray(0.0, 1.0), true);
}

void VRNSpotColorSpace::setName(const QString &name)
{
    if (name.isNull())
        return;
    m_name = name;
    updatePdfCode();
    updateCGColorSpace();
}

void VRNSpotColorSpace::setPlaneName(const QString &planeName)
{
    m_planeName = planeName;
    updatePdfCode();
    updateCGColorSpace();
}

QString VRNSpotColorSpace::inkName() const
{
    return m_planeName.isEmpty() ? m_name : m_planeName;
}

void VRNSpotColorSpace::updatePdfCode()
{
    QString spaceName;
    // An invalid colour has no space to ask, so it gets a kind that falls into the default branch
    // and raises. Past the switch the colour is therefore valid.
    const auto kind = m_alternativeColor.isValid() ? m_alternativeColor.colorSpace()->kind()
                                                   : ColorSpace::Kind::Pattern;
    switch (kind) {
    case ColorSpace::Kind::DeviceRGB:
        spaceName = QStringLiteral("DeviceRGB");
        break;
    case ColorSpace::Kind::DeviceCMYK:
        spaceName = QStringLiteral("DeviceCMYK");
        break;
    case ColorSpace::Kind::DeviceGray:
        spaceName = QStringLiteral("DeviceGray");
        break;
    default:
        platform::raise(QStringLiteral("Cannot create PDF code for alternative color"),
                        QStringLiteral("Currently only device white, device RGB and device CMYK "
                                       "supported"));
    }
    // Tint 0 is paper: white for grey and RGB, no ink for CMYK.
    const std::vector<double> &components = m_alternativeColor.components();
    const std::vector<double> paper = m_alternativeColor.colorSpace()->noInkComponents();
    QStringList range, c0, c1;
    // C0 is the colour at tint 0 and C1 the one at tint 1, with a straight line between them as N
    // is 1. For device RGB (1.0, 0.4, 0.0), C0 is 1.0 1.0 1.0 and C1 is 1.000000 0.400000
    // 0.000000, so tint 0.5 shows as (1.0, 0.7, 0.5).
    for (size_t i = 0; i < components.size(); ++i) {
        range << QStringLiteral("0.0 1.0");
        c0 << (paper[i] == 1.0 ? QStringLiteral("1.0") : QStringLiteral("0.0"));
        c1 << QString::asprintf("%f", components[i]);
    }
    const QString function =
        QStringLiteral("<< /FunctionType 2 /Domain [0.0 1.0] /Range [%1] /N 1 /C0 [%2] /C1 [%3] >>")
            .arg(range.join(QLatin1Char(' ')), c0.join(QLatin1Char(' ')),
                 c1.join(QLatin1Char(' ')));
    // The arg() call with several arguments fills all places in one pass, so text inserted for one
    // place is not searched for the next.
    if (m_allPlanes)
        m_pdfCode = QStringLiteral("[ /Separation /All /%1 %2 ]").arg(spaceName, function);
    else
        m_pdfCode = QStringLiteral("[ /Separation /%1 /%2 %3 ]")
                        .arg(VRNEscapedPDFName(inkName()), spaceName, function);
}

void VRNSpotColorSpace::updateCGColorSpace()
{
    if (!m_alternativeColor.isValid()) {
        m_cgColorSpace.reset();
        return;
    }
    m_cgColorSpace =
        ColorSpace::separation(m_allPlanes ? QStringLiteral("All") : inkName(),
                               m_alternativeColor.colorSpace(), m_alternativeColor.components());
}

QByteArray VRNSpotColorSpace::createColorSyncProfile() const
{
    const QByteArray generic = platform::colormanagement::genericGrayProfileData();
    cmsHPROFILE profile =
        cmsOpenProfileFromMem(generic.constData(), cmsUInt32Number(generic.size()));
    if (!profile)
        return {};
    if (cmsIsTag(profile, cmsSigProfileDescriptionTag)) {
        // The reader cuts this text at its first white space, so the marker must contain none; it
        // also has to match markerText.
        const QByteArray text = QStringLiteral("VRNSpotColorProfile %1").arg(m_pdfCode).toUtf8();
        // The layout must agree with pdfCodeOfProfileData: signature at 0, a zero word at 4, ASCII
        // length 0 at 8, language at 12, text length at 16, text from 20, then two zero bytes.
        QByteArray body("desc", 4);
        std::reverse(body.begin(), body.end()); // the signature as a little-endian number
        appendLE32(body, 0);
        appendLE32(body, 0);
        body.append("SUne", 4); // "enUS" as a little-endian number
        appendLE32(body, quint32(text.size()));
        body.append(text);
        body.append(2, '\0');
        cmsWriteRawTag(profile, cmsSigProfileDescriptionTag, body.constData(),
                       cmsUInt32Number(body.size()));
    }
    QByteArray result;
    cmsUInt32Number size = 0;
    if (cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
        result.resize(qsizetype(size));
        if (!cmsSaveProfileToMem(profile, result.data(), &size))
            result.clear();
    }
    cmsCloseProfile(profile);
    // Verify that the result reads back as a grey profile.
    if (result.isEmpty() ||
        platform::colormanagement::modelOfProfile(result) != platform::ColorSpaceModel::Gray)
        platform::log(QStringLiteral("createColorSyncProfile ERRORS:%1")
                          .arg(QStringLiteral("the carrier profile does not read back")));
    // A failed check is only logged; the bytes are returned all the same, empty if saving failed.
    return result;
}

QString VRNSpotColorSpace::pdfCodeOfProfileData(const QByteArray &profileData)
{
    // Bytes without the marker are turned away before lcms has to open them. The first two
    // characters are dropped, so the search is for "NSpotColorProfile", which the written text
    // contains as well.
    const QByteArray marker = QByteArray(markerText).mid(2);
    const auto *bytes = reinterpret_cast<const unsigned char *>(profileData.constData());
    if (!VRNAppKit::memrmem(bytes, size_t(profileData.size()),
                            reinterpret_cast<const unsigned char *>(marker.constData()),
                            size_t(marker.size())))
        return QString();
    cmsHPROFILE profile =
        cmsOpenProfileFromMem(profileData.constData(), cmsUInt32Number(profileData.size()));
    if (!profile)
        return QString();
    QByteArray tag;
    if (cmsIsTag(profile, cmsSigProfileDescriptionTag)) {
        const cmsUInt32Number size =
            cmsReadRawTag(profile, cmsSigProfileDescriptionTag, nullptr, 0);
        if (size > 0) {
            tag.resize(qsizetype(size));
            cmsReadRawTag(profile, cmsSigProfileDescriptionTag, tag.data(), size);
        }
    }
    cmsCloseProfile(profile);
    // Twelve bytes are needed to read the length at offset 8. An ordinary description tag begins
    // with "desc" and is refused; only the reversed signature is read.
    if (tag.size() < 12 || !tag.startsWith(QByteArray("csed", 4)))
        return QString();
    // The recorded lengths are checked against the tag's size.
    const quint64 asciiLength = readLE32(tag, 8);
    // The 20 covers the 12 bytes before the ASCII text plus the language and text length after it.
    // The sums are made in 64 bits, so a recorded length of 0xFFFFFFFF cannot wrap and slip past
    // the test.
    if (asciiLength + 20 > quint64(tag.size()))
        return QString();
    const quint64 textLength = readLE32(tag, qsizetype(asciiLength + 16));
    if (asciiLength + 20 + textLength > quint64(tag.size()))
        return QString();
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(tag.mid(qsizetype(asciiLength + 20), qsizetype(textLength)));
    if (decoder.hasError())
        return QString();
    qsizetype space = -1;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i].isSpace()) {
            space = i;
            break;
        }
    if (space < 0)
        return QString();
    // The white space stays at the front of the answer: "VRNSpotColorProfile [ /Separation" gives
    // " [ /Separation".
    const QString code = text.mid(space);
    return code.isEmpty() ? QString() : code;
}

void VRNSpotColorSpace::setDecodedFields(const QString &name, const QString &planeName,
                                         const Color &alternativeColor, bool allPlanes,
                                         quint64 numberOfComponents, bool isOpaque)
{
    m_name = name;
    m_planeName = planeName;
    m_alternativeColor = alternativeColor;
    // updatePdfCode raises for calibrated grey, so an archived colour of that kind is taken over
    // as device grey with the same value and alpha. This has to come before the two updates below.
    if (alternativeColor.isValid() &&
        alternativeColor.colorSpace()->kind() == ColorSpace::Kind::CalibratedGray)
        m_alternativeColor =
            Color::deviceGray(alternativeColor.component(0), alternativeColor.alpha());
    m_allPlanes = allPlanes;
    m_numberOfComponents = numberOfComponents;
    m_isOpaque = isOpaque;
    updatePdfCode();
    updateCGColorSpace();
}

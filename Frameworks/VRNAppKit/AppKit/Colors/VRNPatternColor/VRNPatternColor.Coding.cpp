/*
 * Writes a pattern colour as the values it is made from and rebuilds the pattern from them on
 * decoding, since a pattern holds a drawing function that cannot be archived. Decoding gathers the
 * values in locals, assigns them once they have passed the checks, and then calls updatePattern.
 */
#include "VRNPatternColor.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Geometry/Size.h"
#include "Runtime/Exception.h"

#include <QSizeF>

#include <cmath>

void VRNPatternColor::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    PLATFORM_PARAMETER_ASSERT(coder.allowsKeyedCoding() == true);
    // A missing key is what tells the decoder that there was no transform.
    if (m_patternTransform) {
        const platform::AffineTransform &t = *m_patternTransform;
        coder.encodeArray({t.m11, t.m12, t.m21, t.m22, t.tX, t.tY}, QStringLiteral("transform"));
    }
    // Sizes are no archive values of their own: they go in their string form,
    // which the creators read as well.
    QVariantMap attributes = m_attributes;
    // Works on a copy of the map, so the colour itself keeps its QSizeF values. Only direct
    // entries are converted, not sizes inside nested lists or maps.
    for (auto it = attributes.begin(); it != attributes.end(); ++it)
        if (it.value().userType() == QMetaType::QSizeF) {
            const QSizeF size = it.value().toSizeF();
            it.value() = platform::stringFromSize(platform::Size(size.width(), size.height()));
        }
    coder.encodeDictionary(attributes, QStringLiteral("attributes"));
    coder.encodeString(m_patternId, QStringLiteral("identifier"));
    coder.encodeDouble(m_alpha, QStringLiteral("alpha"));
}

bool VRNPatternColor::initWithCoder(platform::KeyedUnarchiver &coder)
{
    PLATFORM_PARAMETER_ASSERT(coder.allowsKeyedCoding() == true);
    std::optional<platform::AffineTransform> transform;
    if (coder.containsValueForKey(QStringLiteral("transform"))) {
        const QVariantList values = coder.decodeArray(QStringLiteral("transform"));
        double m[6];
        bool ok = values.size() == 6;
        // A value that is no number clears ok, which ends this loop and skips the next one.
        for (int i = 0; ok && i < 6; ++i)
            m[i] = values[i].toDouble(&ok);
        // Conversion alone would accept infinities and NaN.
        for (int i = 0; ok && i < 6; ++i)
            ok = std::isfinite(m[i]);
        if (!ok) {
            coder.failWithReason(
                QStringLiteral("A pattern transform of the archive is malformed."));
            return false;
        }
        transform = platform::AffineTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
    }
    const QVariantMap attributes = coder.decodeDictionary(QStringLiteral("attributes"));
    const QString identifier = coder.decodeString(QStringLiteral("identifier"));
    const double alpha = coder.decodeDouble(QStringLiteral("alpha"));
    // Objects among the attributes (a spot colour with its own display
    // pattern) are owned; one that leads back here fails the archive.
    if (coder.hasFailed() || !coder.claimOwnershipOfValue(attributes))
        return false;
    // From here nothing fails, so a refused archive leaves the members untouched.
    m_patternTransform = transform;
    m_attributes = attributes;
    m_patternId = identifier;
    m_alpha = alpha;
    // Must follow the assignments, which it reads. An identifier without a registered creator is
    // no decoding error: the colour merely gets no new pattern.
    updatePattern();
    return true;
}

#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

namespace platform {

// Metrics of a face at one size, in points (y grows upward: the descender is
// negative).
struct FontMetrics
{
    double ascender = 0;
    double descender = 0;
    double lineHeight = 0;
    double capHeight = 0;
    double xHeight = 0;
    double underlinePosition = 0;
    double underlineThickness = 0;
    double italicAngle = 0;
    int unitsPerEm = 0;
};

// One installed face at one size: which face it is (family, style,
// PostScript name, file and face index) and its metrics, read with FreeType.
class Font
{
public:
    // No face: what an attribute holds when it names a font that is not
    // installed. Every query answers empty values.
    Font() = default;
    bool isValid() const { return !m_filePath.isEmpty() && m_pointSize > 0; }

    // The installed face with that PostScript name at that size; none when
    // no installed face has the name or the size is not positive and finite.
    static std::optional<Font> withPostScriptName(const QString &postScriptName, double pointSize);
    // The face in that file (as fontconfig names it) at that size; none when
    // FreeType cannot open it or the size is not positive and finite. Used
    // for faces that fontconfig picks as fallbacks.
    // The installed face fontconfig matches best for a family name (aliases
    // such as "Helvetica" or "Times" included) at that size.
    static std::optional<Font> matchingFamily(const QString &familyName, double pointSize);
    static std::optional<Font> withFile(const QString &filePath, int faceIndex, double pointSize);

    const QString &familyName() const { return m_familyName; }
    const QString &styleName() const { return m_styleName; }
    const QString &postScriptName() const { return m_postScriptName; }
    const QString &filePath() const { return m_filePath; }
    int faceIndex() const { return m_faceIndex; }
    double pointSize() const { return m_pointSize; }
    const FontMetrics &metrics() const { return m_metrics; }

    // The same face at another size (metrics scaled); none for a size that
    // is not positive and finite.
    std::optional<Font> withSize(double pointSize) const;

    // Same face and size.
    bool operator==(const Font &other) const;

private:
    QString m_familyName;
    QString m_styleName;
    QString m_postScriptName;
    QString m_filePath;
    int m_faceIndex = 0;
    double m_pointSize = 0;
    FontMetrics m_metrics;     // at m_pointSize
    FontMetrics m_unitMetrics; // at 1 point
};

} // namespace platform

Q_DECLARE_METATYPE(platform::Font)

#pragma once

#include "Geometry/Rect.h"
#include "Runtime/Object.h"
#include "Text/Font.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class VRNFontDescriptor;
class VRNFontDisplayView;
using VRNFontDescriptorPtr = std::shared_ptr<VRNFontDescriptor>;

// One face of a family as font menus show it: the PostScript name by which
// it is found, its style name within the family, the name shown to users and
// its weight and traits.
class VRNFontDescriptor : public platform::Object
{
    PLATFORM_OBJECT(VRNFontDescriptor, platform::Object)

    VRNFontDescriptor();

    const QString &postScriptFontName() const { return m_postScriptFontName; }
    void setPostScriptFontName(const QString &name) { m_postScriptFontName = name; }
    const QString &familyNameComplement() const { return m_familyNameComplement; }
    void setFamilyNameComplement(const QString &name) { m_familyNameComplement = name; }
    const QString &displayName() const { return m_displayName; }
    void setDisplayName(const QString &name) { m_displayName = name; }
    const QVariant &fontWeight() const { return m_fontWeight; }
    void setFontWeight(const QVariant &weight) { m_fontWeight = weight; }
    const QVariant &fontTraits() const { return m_fontTraits; }
    void setFontTraits(const QVariant &traits) { m_fontTraits = traits; }

    // The installed face with this PostScript name at that size; none when
    // no such face is installed.
    std::optional<platform::Font> fontOfSize(double size) const;

    // A new display view with that frame, showing this descriptor.
    std::shared_ptr<VRNFontDisplayView> displayViewWithFrame(const platform::Rect &frame);

    // "VRNFontDescriptor 0x…: <PostScript name>"
    QString description() const override;

private:
    QString m_postScriptFontName;
    QString m_familyNameComplement;
    QString m_displayName;
    QVariant m_fontWeight;
    QVariant m_fontTraits;
};

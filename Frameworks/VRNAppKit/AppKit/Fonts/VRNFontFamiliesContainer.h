#pragma once

#include "AppKit/Fonts/VRNFontFamily.h"
#include "Runtime/Object.h"

#include <QList>
#include <QString>

#include <memory>

class VRNFontFamiliesContainer;
using VRNFontFamiliesContainerPtr = std::shared_ptr<VRNFontFamiliesContainer>;

// A list of font families that a client may filter; the families are shared
// with the font manager, the list is not.
class VRNFontFamiliesContainer : public platform::Object
{
    PLATFORM_OBJECT(VRNFontFamiliesContainer, platform::Object)

    VRNFontFamiliesContainer();

    QList<VRNFontFamilyPtr> fontFamilies() const { return m_fontFamilies; }

    void addFontFamily(const VRNFontFamilyPtr &family);
    void addFontFamiliesFromArray(const QList<VRNFontFamilyPtr> &families);
    // Removes every occurrence.
    void removeFontFamily(const VRNFontFamilyPtr &family);

    qint64 countFontFamilies() const { return m_fontFamilies.size(); }
    // Null for an index out of range.
    VRNFontFamilyPtr fontFamilyAtIndex(qint64 index) const;

    // Both indexes are platform::Range::NotFound unless a family holds a
    // face of that name; the first such family wins.
    void indexOfFontFamily(qint64 *familyIndex, qint64 *descriptorIndex,
                           const QString &postScriptFontName) const;

private:
    QList<VRNFontFamilyPtr> m_fontFamilies;
};

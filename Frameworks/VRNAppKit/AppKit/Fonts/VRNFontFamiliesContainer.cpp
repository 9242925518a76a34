/*
 * Keeps an ordered list of shared font families and finds a face in it by PostScript name. Both
 * add methods go through the same null check, so the search can dereference its entries without
 * testing them.
 */
#include "VRNFontFamiliesContainer.h"

#include "Runtime/Range.h"

PLATFORM_DEFINE_CLASS(VRNFontFamiliesContainer, [](platform::Class &) {})

VRNFontFamiliesContainer::VRNFontFamiliesContainer() = default;

void VRNFontFamiliesContainer::addFontFamily(const VRNFontFamilyPtr &family)
{
    if (family)
        m_fontFamilies.append(family);
}

void VRNFontFamiliesContainer::addFontFamiliesFromArray(const QList<VRNFontFamilyPtr> &families)
{
    for (const VRNFontFamilyPtr &family : families)
        addFontFamily(family);
}

void VRNFontFamiliesContainer::removeFontFamily(const VRNFontFamilyPtr &family)
{
    // shared_ptr equality compares addresses, so another family object with the same name stays in
    // the list.
    m_fontFamilies.removeAll(family);
}

VRNFontFamilyPtr VRNFontFamiliesContainer::fontFamilyAtIndex(qint64 index) const
{
    if (index < 0 || index >= m_fontFamilies.size())
        return nullptr;
    return m_fontFamilies.at(index);
}

void VRNFontFamiliesContainer::indexOfFontFamily(qint64 *familyIndex, qint64 *descriptorIndex,
                                                 const QString &postScriptFontName) const
{
    qint64 foundFamily = platform::Range::NotFound;
    qint64 foundDescriptor = platform::Range::NotFound;
    for (qint64 i = 0; i < m_fontFamilies.size(); ++i) {
        const qint64 index =
            m_fontFamilies.at(i)->indexOfFontDescriptorWithPostScriptFontName(postScriptFontName);
        if (index != platform::Range::NotFound) {
            foundFamily = i;
            foundDescriptor = index;
            break;
        }
    }
    // Either pointer may be null when the caller needs just one index. The descriptor index counts
    // within the found family, not across the list.
    if (familyIndex)
        *familyIndex = foundFamily;
    if (descriptorIndex)
        *descriptorIndex = foundDescriptor;
}

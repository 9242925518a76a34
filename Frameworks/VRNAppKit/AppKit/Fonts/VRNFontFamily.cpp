/*
 * Builds a font family from a name and a list of member arrays, then answers lookups on its faces.
 * The overload that takes only a name asks the font manager for the members and packs them into
 * arrays, so descriptors are made in one place. They keep the order of the members, which decides
 * the indexes and which face is the main one.
 */
#include "VRNFontFamily.h"

#include "Runtime/Range.h"
#include "Text/FontManager.h"

#include <QStringList>

PLATFORM_DEFINE_CLASS(VRNFontFamily, [](platform::Class &) {})

VRNFontFamily::VRNFontFamily() = default;

VRNFontFamilyPtr VRNFontFamily::withFontFamilyName(const QString &name)
{
    QList<QVariantList> members;
    // The field order must match the positions 0 to 3 that the other overload reads.
    for (const platform::FontMember &member :
         platform::FontManager::availableMembersOfFontFamily(name))
        members.append(QVariantList{member.postScriptName, member.styleName, member.weight,
                                    quint32(member.traits)});
    return withFontFamilyName(name, members);
}

VRNFontFamilyPtr VRNFontFamily::withFontFamilyName(const QString &name,
                                                   const QList<QVariantList> &members)
{
    auto family = platform::create<VRNFontFamily>();
    family->m_fontFamilyName = name;
    for (const QVariantList &member : members) {
        if (member.size() < 4)
            continue;
        auto descriptor = platform::create<VRNFontDescriptor>();
        descriptor->setPostScriptFontName(member.at(0).toString());
        descriptor->setFamilyNameComplement(member.at(1).toString());
        descriptor->setFontWeight(member.at(2));
        descriptor->setFontTraits(member.at(3));
        // Family "Courier" with style "Bold" is shown as "Courier Bold".
        descriptor->setDisplayName(name + QLatin1Char(' ') + member.at(1).toString());
        family->m_fontDescriptors.append(descriptor);
    }
    return family;
}

VRNFontDescriptorPtr VRNFontFamily::mainFontDescriptor() const
{
    return m_fontDescriptors.isEmpty() ? nullptr : m_fontDescriptors.first();
}

VRNFontDescriptorPtr VRNFontFamily::fontDescriptorAtIndex(qint64 index) const
{
    if (index < 0 || index >= m_fontDescriptors.size())
        return nullptr;
    return m_fontDescriptors.at(index);
}

qint64 VRNFontFamily::indexOfFontDescriptorWithPostScriptFontName(const QString &name) const
{
    // The match is exact, including case, and the first of several equal names wins.
    for (qint64 i = 0; i < m_fontDescriptors.size(); ++i)
        if (m_fontDescriptors.at(i)->postScriptFontName() == name)
            return i;
    return platform::Range::NotFound;
}

int VRNFontFamily::compareFamilyName(const VRNFontFamily &other) const
{
    const int result = m_fontFamilyName.compare(other.m_fontFamilyName, Qt::CaseInsensitive);
    // QString::compare promises only the sign of its result, so it is reduced to -1, 0 or 1.
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

QString VRNFontFamily::description() const
{
    QStringList descriptors;
    for (const VRNFontDescriptorPtr &descriptor : m_fontDescriptors)
        descriptors.append(descriptor->description());
    // The last arg call fills %3 and %4 together, so a percent marker inside a family name is not
    // replaced in turn.
    return QStringLiteral("%1 0x%2: %3 (%4)")
        .arg(className())
        .arg(quintptr(this), 0, 16)
        .arg(m_fontFamilyName, descriptors.join(QStringLiteral(", ")));
}

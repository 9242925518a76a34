/*
 * Holds the sorted list of font families and hands it out in fresh containers. Both ways to
 * rebuild end in the overload that takes names: it empties the list, filters the names, makes the
 * families, sorts them and then posts. init runs the first rebuild while m_postsRebuilds is still
 * false, so that one is silent.
 */
#include "VRNFontManager.h"

#include "Foundation/NotificationCenter.h"
#include "Text/FontManager.h"

#include <algorithm>
#include <mutex>

const QString VRNFontManagerDidRebuildFontFamiliesContainer =
    QStringLiteral("VRNFontManagerDidRebuildFontFamiliesContainer");

PLATFORM_DEFINE_CLASS(VRNFontManager, [](platform::Class &) {})

VRNFontManager::VRNFontManager() = default;

VRNFontManagerPtr VRNFontManager::sharedFontManager()
{
    static std::once_flag once;
    static VRNFontManagerPtr shared;
    std::call_once(once, [] { shared = platform::create<VRNFontManager>(); });
    return shared;
}

void VRNFontManager::init()
{
    platform::Object::init();
    rebuildFontFamilies();
    // The first list is the manager's own; later ones are news.
    m_postsRebuilds = true;
}

VRNFontFamiliesContainerPtr VRNFontManager::fontFamiliesContainer() const
{
    auto container = platform::create<VRNFontFamiliesContainer>();
    container->addFontFamiliesFromArray(m_fontFamilies);
    return container;
}

void VRNFontManager::rebuildFontFamilies()
{
    rebuildFontFamilies(platform::FontManager::availableFontFamilies());
}

void VRNFontManager::rebuildFontFamilies(const QStringList &familyNames)
{
    // Containers handed out earlier keep their old families. The new list holds new objects, so a
    // family pointer from before the rebuild no longer matches by identity.
    m_fontFamilies.clear();
    for (const QString &name : familyNames) {
        if (name.isEmpty() || name.startsWith(QLatin1Char('.')) ||
            name.startsWith(QLatin1Char('#')) || name.startsWith(QLatin1Char('%')))
            continue;
        m_fontFamilies.append(VRNFontFamily::withFontFamilyName(name));
    }
    // A stable sort keeps names that differ only in case in the order they came.
    std::stable_sort(m_fontFamilies.begin(), m_fontFamilies.end(),
                     [](const VRNFontFamilyPtr &a, const VRNFontFamilyPtr &b) {
                         return a->compareFamilyName(*b) < 0;
                     });
    // Posting comes last so that observers who ask for the list get the sorted one.
    if (m_postsRebuilds)
        platform::NotificationCenter::defaultCenter()->post(
            VRNFontManagerDidRebuildFontFamiliesContainer, self());
}

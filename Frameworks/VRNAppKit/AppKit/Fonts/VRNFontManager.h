#pragma once

#include "AppKit/Fonts/VRNFontFamiliesContainer.h"
#include "AppKit/Fonts/VRNFontFamily.h"
#include "Runtime/Object.h"

#include <QList>
#include <QStringList>

#include <memory>

// Posted by the manager after it rebuilt its list of families.
extern const QString VRNFontManagerDidRebuildFontFamiliesContainer;

class VRNFontManager;
using VRNFontManagerPtr = std::shared_ptr<VRNFontManager>;

// The installed font families of the process, sorted by name ignoring case.
// The list is built once, when the manager is made.
class VRNFontManager : public platform::Object
{
    PLATFORM_OBJECT(VRNFontManager, platform::Object)

    VRNFontManager();

    // The one manager, made on first use (thread-safe).
    static VRNFontManagerPtr sharedFontManager();

    void init() override;

    // A new container with all families, in order.
    VRNFontFamiliesContainerPtr fontFamiliesContainer() const;
    const QList<VRNFontFamilyPtr> &fontFamilies() const { return m_fontFamilies; }

    // Rebuilds the list from the installed families.
    void rebuildFontFamilies();
    // Rebuilds the list from these family names, leaving out hidden ones
    // (names beginning with ".", "#" or "%"), and tells its observers
    // (VRNFontManagerDidRebuildFontFamiliesContainer).
    void rebuildFontFamilies(const QStringList &familyNames);

private:
    QList<VRNFontFamilyPtr> m_fontFamilies;
    bool m_postsRebuilds = false;
};

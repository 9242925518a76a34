/*
 * Builds the blend mode menu from one constant table and maps a tag back to its title key. Both
 * functions walk kRows, so the order of the entries, their tags and their string keys are kept in
 * one place. The lookup returns the key, not the translated title.
 */
#include "VRNBlendModeMenu.h"

#include "VRNAppKit.h"

namespace VRNBlendModeMenu {

namespace {

struct Row
{
    bool separatorAfter;
    long tag;
    const char *key;
};

const Row kRows[] = {
    {true, -1, "VRNBlendModeMenuDontChangeBlendMode"},
    {false, 0, "VRNBlendModeMenukCGBlendModeNormal"},
    {false, 1, "VRNBlendModeMenukCGBlendModeMultiply"},
    {false, 2, "VRNBlendModeMenukCGBlendModeScreen"},
    {false, 3, "VRNBlendModeMenukCGBlendModeOverlay"},
    {false, 4, "VRNBlendModeMenukCGBlendModeDarken"},
    {false, 5, "VRNBlendModeMenukCGBlendModeLighten"},
    {false, 6, "VRNBlendModeMenukCGBlendModeColorDodge"},
    {false, 7, "VRNBlendModeMenukCGBlendModeColorBurn"},
    {false, 8, "VRNBlendModeMenukCGBlendModeSoftLight"},
    {false, 9, "VRNBlendModeMenukCGBlendModeHardLight"},
    {false, 10, "VRNBlendModeMenukCGBlendModeDifference"},
    {true, 11, "VRNBlendModeMenukCGBlendModeExclusion"},
    {false, 12, "VRNBlendModeMenukCGBlendModeHue"},
    {false, 13, "VRNBlendModeMenukCGBlendModeSaturation"},
    {false, 14, "VRNBlendModeMenukCGBlendModeColor"},
    {false, 15, "VRNBlendModeMenukCGBlendModeLuminosity"},
};

} // namespace

platform::MenuPtr blendModeMenuAddDontChangeModeEntry(bool addDontChange)
{
    auto menu = platform::create<platform::Menu>(QString());
    const auto bundle = VRNAppKit::bundle();
    for (const Row &row : kRows) {
        // Skipping the entry skips its separator too, so the menu then starts at Normal without a
        // line above it.
        if (row.tag == -1 && !addDontChange)
            continue;
        const QString key = QString::fromLatin1(row.key);
        // Without a bundle the titles are empty, but the items and their tags are still there.
        const QString title =
            bundle
                ? bundle->localizedStringForKey(key, QString(), QStringLiteral("VRNBlendModeMenu"))
                : QString();
        auto item = platform::create<platform::MenuItem>(title, QString(), QString());
        item->setTag(row.tag);
        menu->addItem(item);
        if (row.separatorAfter) {
            auto separator = platform::MenuItem::separatorItem();
            // A tag outside -1 and 0..15, so a search for a mode never lands on a separator.
            separator->setTag(NotFoundTag);
            menu->addItem(separator);
        }
    }
    return menu;
}

QString localizedNameKeyForBlendModeTag(long tag)
{
    // Tag 3 gives the Overlay key; 16 matches no row and falls through.
    for (const Row &row : kRows)
        if (row.tag == tag && tag >= 0)
            return QString::fromLatin1(row.key);
    return QStringLiteral("VRNBlendModeMenuDontChangeBlendMode");
}

} // namespace VRNBlendModeMenu

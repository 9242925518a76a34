/*
 * Builds the menus of insert commands that extend a text view's context menu, and hands them out
 * through one shared provider. Its initialiser turns tables of title keys and action names into a
 * menu of submenus, to go before the default entries, and an empty menu to go after them. Callers
 * fetch the provider, then read or replace either menu. A lock guards the two menu pointers, but
 * not the contents of the menus.
 */
#include "VRNTextContainerViewCMP.h"

#include "VRNSorvinaCore.h"

#include <QCoreApplication>

PLATFORM_DEFINE_CLASS(VRNTextContainerViewCMP, [](platform::Class &) {})

namespace {

// The key must be Latin-1. The title is looked up when the menu is built and then stored in it, so
// a later change of language does not reach menus that already exist.
QString menuTitle(const char *key)
{
    return VRNSorvinaCore::localizedString(QString::fromLatin1(key),
                                           QStringLiteral("VRNTextInsertCommands"));
}

// Makes one item that opens a submenu, with entries in table order. For example, {"MDash",
// "insertMDash:"} becomes an item with the localized title of MDash that sends insertMDash:.
platform::MenuItemPtr submenuItem(const char *titleKey,
                                  const QList<std::pair<const char *, const char *>> &entries)
{
    auto submenu = platform::create<platform::Menu>(menuTitle(titleKey));
    for (const auto &[key, action] : entries) {
        // A null action marks a separator. The key is not read in that case, so it may be null
        // too.
        if (!action)
            submenu->addItem(platform::MenuItem::separatorItem());
        else
            submenu->addItem(
                platform::create<platform::MenuItem>(menuTitle(key), QString::fromLatin1(action)));
    }
    // The empty action leaves this item with nothing to send; it serves to open its submenu.
    auto item = platform::create<platform::MenuItem>(menuTitle(titleKey), QString());
    item->setSubmenu(submenu);
    return item;
}

} // namespace

void VRNTextContainerViewCMP::init()
{
    platform::Object::init();
    auto prepend = platform::create<platform::Menu>();
    // Actions are tied to the text view's methods by name, with the colon standing for the sender
    // argument. The compiler does not check these strings, so a renamed method needs its entry
    // changed here as well.
    prepend->addItem(
        submenuItem("InsertSpaceMenu", {{"SpaceEM", "insertSpaceEM:"},
                                        {"SpaceEN", "insertSpaceEN:"},
                                        {"SpaceFourPerEM", "insertSpaceFourPerEM:"},
                                        {"SpaceSixPerEM", "insertSpaceSixPerEM:"},
                                        {"SpaceNumber", "insertSpaceNumber:"},
                                        {"SpacePunctuation", "insertSpacePunctuation:"},
                                        {"SpaceNoBreak", "insertSpaceNoBreak:"},
                                        {"VariableSpace", "insertVariableSpace:"}}));
    prepend->addItem(submenuItem("InsertCharacterMenu",
                                 {{"MDash", "insertMDash:"},
                                  {"NDash", "insertNDash:"},
                                  {"SoftHyphen", "insertSoftHyphen:"},
                                  {"NonBreakableHyphen", "insertNonBreakableHyphen:"},
                                  {nullptr, nullptr},
                                  {"Bullet", "insertBullet:"},
                                  {"HorizontalEllipsis", "insertHorizontalEllipsis:"},
                                  {"CopyrightSign", "insertCopyrightSign:"},
                                  {"RegisteredSign", "insertRegisteredSign:"},
                                  {"TradeMarkSign", "insertTradeMarkSign:"},
                                  {"SectionSign", "insertSectionSign:"},
                                  {"PilcrowSign", "insertPilcrowSign:"},
                                  {nullptr, nullptr},
                                  {"LeftDoubleQuotationMark", "insertLeftDoubleQuotationMark:"},
                                  {"RightDoubleQuotationMark", "insertRightDoubleQuotationMark:"},
                                  {"LeftSingleQuotationMark", "insertLeftSingleQuotationMark:"},
                                  {"RightSingleQuotationMark", "insertRightSingleQuotationMark:"},
                                  {"LeftDoubleGuillemets", "insertLeftDoubleGuillemets:"},
                                  {"RightDoubleGuillemets", "insertRightDoubleGuillemets:"}}));
    prepend->addItem(
        submenuItem("InsertFieldMenu", {{"PageNumber", "insertPageNumber:"},
                                        {"TotalPagesNumber", "insertTotalPagesNumber:"},
                                        {"CurrentDate", "insertCurrentDate:"},
                                        {"CreationDate", "insertCreationDate:"},
                                        {"SaveDate", "insertSaveDate:"}}));
    prepend->addItem(submenuItem("InsertBreakMenu", {{"LineBreak", "insertLineBreak:"},
                                                     {"ContainerBreak", "insertContainerBreak:"},
                                                     {"BlindText", "insertBlindText:"}}));
    m_prepend = prepend;
    // Starts empty rather than null, so it can be walked without a null check until a setter
    // stores something else.
    m_append = platform::create<platform::Menu>();
}

std::shared_ptr<VRNTextContainerViewCMP> VRNTextContainerViewCMP::sharedContextMenuProvider()
{
    static std::once_flag once;
    static std::shared_ptr<VRNTextContainerViewCMP> provider;
    // Threads that arrive during the first call wait until the provider is complete. Once the
    // application's cleanup has reset it, later calls return null, because the flag does not let
    // it be made again.
    std::call_once(once, [] {
        provider = platform::create<VRNTextContainerViewCMP>();
        // Its menus' Qt objects go while Qt can still take them.
        if (QCoreApplication::instance())
            qAddPostRoutine([] { provider.reset(); });
    });
    return provider;
}

platform::MenuPtr VRNTextContainerViewCMP::contextMenuToPrepend() const
{
    // The lock covers copying the pointer; the caller then shares the menu itself.
    std::lock_guard lock(m_lock);
    return m_prepend;
}

void VRNTextContainerViewCMP::setContextMenuToPrepend(const platform::MenuPtr &menu)
{
    std::lock_guard lock(m_lock);
    // Swaps the whole menu. Anyone who fetched the earlier one keeps it unchanged.
    m_prepend = menu;
}

platform::MenuPtr VRNTextContainerViewCMP::contextMenuToAppend() const
{
    std::lock_guard lock(m_lock);
    return m_append;
}

void VRNTextContainerViewCMP::setContextMenuToAppend(const platform::MenuPtr &menu)
{
    std::lock_guard lock(m_lock);
    m_append = menu;
}

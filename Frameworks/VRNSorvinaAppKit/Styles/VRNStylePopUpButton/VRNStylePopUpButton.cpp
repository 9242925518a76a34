/*
 * Fills a pop-up menu from a list of styles or style view models and maps between menu items and
 * that list. The menu holds an optional disabled placeholder, then an optional item for no style,
 * then the content in order, and index conversions go through the count of those leading items. A
 * change of content or of the no-style title reads the selection first, rebuilds the items and
 * then selects again. A selection that the list cannot show brings up the placeholder.
 */
#include "Styles/VRNStylePopUpButton/VRNStylePopUpButton.h"

#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLGenericStyle/KPLGenericStyle.h"
#include "ViewModels/VRNKPLColorViewModel/VRNKPLColorViewModel.h"
#include "ViewModels/VRNKPLGenericStyleViewModel/VRNKPLGenericStyleViewModel.h"

#include "Interface/Menu.h"

#include <QAction>
#include <QIcon>
#include <QPixmap>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNStylePopUpButton, [](Class &c) { c.setVersion(1); })

namespace {

// Reduces both kinds of content to the style itself, so they can be compared; null or any other
// object gives null.
std::shared_ptr<KPLGenericStyle> popUpStyleOf(const ObjectPtr &element)
{
    if (const auto viewModel = std::dynamic_pointer_cast<VRNKPLGenericStyleViewModel>(element))
        return viewModel->style();
    return std::dynamic_pointer_cast<KPLGenericStyle>(element);
}

} // namespace

QString VRNStylePopUpButton::noSelectionPlaceholder() const
{
    // Null means not set; a placeholder set to an empty string is used as it is.
    return m_placeholder.isNull()
               ? VRNSorvinaAppKit::localizedString(QStringLiteral("NoSelection"),
                                                   QStringLiteral("VRNStylePopUpButton"))
               : m_placeholder;
}

void VRNStylePopUpButton::setContent(const QList<ObjectPtr> &content)
{
    // Read before m_content is replaced, because the selected index is resolved against the old
    // list.
    const ObjectPtr selected = selectedStyle();
    m_content = content;
    rebuildItems();
    setSelectedObject(selected);
}

void VRNStylePopUpButton::setNoStyleItemTitle(const QString &title)
{
    // Read before the title changes, because leadingItems() depends on whether there is one.
    const ObjectPtr selected = selectedStyle();
    const bool none = !m_noStyleTitle.isNull() && !m_showsPlaceholder && indexOfSelectedItem() == 0;
    m_noStyleTitle = title;
    rebuildItems();
    setSelectedObject(none ? nullptr : selected);
}

int VRNStylePopUpButton::leadingItems() const
{
    return (m_showsPlaceholder ? 1 : 0) + (m_noStyleTitle.isNull() ? 0 : 1);
}

void VRNStylePopUpButton::rebuildItems()
{
    removeAllItems();
    if (!m_noStyleTitle.isNull())
        addItem(create<MenuItem>(m_noStyleTitle, QString(), QString()));
    for (const ObjectPtr &element : m_content) {
        const auto style = popUpStyleOf(element);
        // An element without a style still gets an item, with an empty title, so that menu and
        // content positions differ by leadingItems() alone.
        auto item = create<MenuItem>(style ? style->name() : QString(), QString(), QString());
        item->setRepresentedObject(QVariant::fromValue(ObjectPtr(style)));
        // Colours show their swatch; other styles have no image.
        if (const auto color = std::dynamic_pointer_cast<VRNKPLColorViewModel>(element))
            if (QAction *action = item->qAction())
                action->setIcon(QIcon(QPixmap::fromImage(color->colorImageWithSize({12, 12}))));
        addItem(item);
    }
    // removeAllItems() took the placeholder away too. A flag left set would make setSelectedObject
    // remove a real item at index 0.
    m_showsPlaceholder = false;
}

int VRNStylePopUpButton::indexOfItemForObject(const ObjectPtr &object) const
{
    const int offset = leadingItems();
    // The no-style item is the last leading one: index 0 without the placeholder, 1 with it.
    if (!object)
        return m_noStyleTitle.isNull() ? -1 : offset - 1;
    const auto target = popUpStyleOf(object);
    // Identity is tried over the whole list before matching, so the very style at position 3 wins
    // over a merely matching one at position 1.
    for (qsizetype i = 0; i < m_content.size(); ++i)
        if (m_content[i] == object || (target && popUpStyleOf(m_content[i]) == target))
            return int(i) + offset;
    for (qsizetype i = 0; i < m_content.size(); ++i)
        if (const auto style = popUpStyleOf(m_content[i]);
            style && style->matchesObject(object.get()))
            return int(i) + offset;
    return -1;
}

void VRNStylePopUpButton::setSelectedObject(const ObjectPtr &object)
{
    // The old placeholder goes first, so that the index computed below fits the menu as it then
    // stands.
    if (m_showsPlaceholder) {
        removeItemAtIndex(0);
        m_showsPlaceholder = false;
    }
    const int index = indexOfItemForObject(object);
    if (index >= 0) {
        selectItemAtIndex(index);
        return;
    }
    auto placeholder = create<MenuItem>(noSelectionPlaceholder(), QString(), QString());
    placeholder->setEnabled(false);
    insertItem(placeholder, 0);
    // Set together with the insertion, since the content items have just moved down by one.
    m_showsPlaceholder = true;
    selectItemAtIndex(0);
}

ObjectPtr VRNStylePopUpButton::selectedStyle() const
{
    // With only a no-style item in front, menu index 2 gives content index 1. The placeholder, the
    // no-style item and no selection come out negative and give null.
    const int index = indexOfSelectedItem() - leadingItems();
    return index >= 0 && index < m_content.size() ? ObjectPtr(popUpStyleOf(m_content[index]))
                                                  : nullptr;
}

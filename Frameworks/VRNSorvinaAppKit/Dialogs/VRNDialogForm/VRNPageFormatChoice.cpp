/*
 * Keeps a page format pop-up, two size fields and two orientation radio buttons in step. build
 * makes the controls through the form's builder and must run before the other methods, which use
 * them unchecked. showSize then pushes a size into all of them, while selectedFormatSize and
 * fieldSize read the user's choice back.
 */
#include "Dialogs/VRNDialogForm/VRNPageFormatChoice.h"

#include "Dialogs/VRNDialogForm/VRNDialogFormBuilder.h"
#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"

#include "AppKit/Controls/VRNNumberField.h"

#include "Interface/Button.h"
#include "Interface/Menu.h"
#include "Interface/PopUpButton.h"

#include <QSizeF>

#include <vector>

using namespace platform;

void VRNPageFormatChoice::build(VRNDialogFormBuilder &form, const Frames &frames,
                                const Actions &actions)
{
    const QString table = QStringLiteral("VRNDefaultDocumentDomainAdditional");
    build(
        form, frames, actions,
        VRNSorvinaAppKit::localizedString(QStringLiteral("VRNNewDocumentDialogPortrait"), table),
        VRNSorvinaAppKit::localizedString(QStringLiteral("VRNNewDocumentDialogLandscape"), table));
}

void VRNPageFormatChoice::build(VRNDialogFormBuilder &form, const Frames &frames,
                                const Actions &actions, const QString &portraitTitle,
                                const QString &landscapeTitle)
{
    m_popUp = form.popUp(frames.popUp, actions.popUp);
    // The menu is made twice: one copy stays whole for the size lookup, the other gives its items
    // to the pop-up. Both must come from the same call, so that an index found in m_formats
    // selects the same entry in the pop-up.
    m_formats = KPLPageFormat::standardPageFormatMenuWithUserDefineEntry(true);
    const MenuPtr items = KPLPageFormat::standardPageFormatMenuWithUserDefineEntry(true);
    // The loop walks a copy of the array, because removeItem changes the menu's own.
    for (const MenuItemPtr &item : std::vector<MenuItemPtr>(items->itemArray())) {
        items->removeItem(item);
        m_popUp->addItem(item);
    }
    m_width = form.lengthField(frames.width, actions.size, 1);
    m_height = form.lengthField(frames.height, actions.size, 1);
    m_portrait = form.radio(portraitTitle, 0, frames.portrait, actions.direction);
    m_landscape = form.radio(landscapeTitle, 1, frames.landscape, actions.direction);
}

int VRNPageFormatChoice::showSize(double width, double height, bool enabled)
{
    // Only 0 (portrait) and 1 (landscape) count as an orientation, the same numbers as the radio
    // tags. With the starting 2 or another value, both buttons are off and disabled, whatever
    // `enabled` says.
    int direction = 2;
    const qint64 index = KPLPageFormat::indexOfStandardPageFormatWithSize(
        Size(float(width), float(height)), *m_formats, &direction);
    m_popUp->selectItemAtIndex(int(index));
    m_width->setDoubleValue(width);
    m_height->setDoubleValue(height);
    const bool oriented = direction == 0 || direction == 1;
    m_portrait->setEnabled(enabled && oriented);
    m_landscape->setEnabled(enabled && oriented);
    m_portrait->setState(oriented && direction == 0 ? 1 : 0);
    m_landscape->setState(oriented && direction == 1 ? 1 : 0);
    return direction;
}

std::optional<Size> VRNPageFormatChoice::selectedFormatSize() const
{
    const auto item = m_popUp->selectedItem();
    const QVariant size = item ? item->representedObject() : QVariant();
    // A size with a width or height of zero or less counts as none, so 0 by 500 gives nullopt, as
    // does an entry without a size.
    if (!size.canConvert<QSizeF>() || size.toSizeF().isEmpty())
        return std::nullopt;
    return Size(size.toSizeF().width(), size.toSizeF().height());
}

Size VRNPageFormatChoice::fieldSize() const
{
    return Size(m_width->doubleValue(), m_height->doubleValue());
}

// The radio buttons are left out, because they also depend on the orientation; showSize sets them,
// and should get the same flag.
void VRNPageFormatChoice::setEnabled(bool enabled)
{
    m_popUp->setEnabled(enabled);
    m_width->setEnabled(enabled);
    m_height->setEnabled(enabled);
}

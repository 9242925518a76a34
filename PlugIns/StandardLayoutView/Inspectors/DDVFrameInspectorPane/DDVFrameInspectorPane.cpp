/*
 * Shows and changes the blend mode and the shape of the selected frames, and offers a menu of path
 * actions. A selection arrives through inspectObjects, which refreshes the shape lists and lets
 * showValues read the model into the controls. In the other direction, the controls send actions
 * by name, and the handlers run commands on the frame representations behind the inspected
 * controllers. The shape selectors work as menus: they return to their title after each choice and
 * do not show the current shape.
 */
#include "DDVFrameInspectorPane.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"
#include "Inspectors/DDVInspectedValues/DDVInspectedValues.h"
#include "Inspectors/DDVInspectedValues/DDVStyleEditorControls.h"

#include "DocumentModel/KPLFrameController/KPLFrameController.h"
#include "DocumentModel/KPLFrameController/KPLFrameView.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentModelCommands/Generic/VRNSetPropertyCmd.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNSetShapeCmd.h"
#include "KPLVectorShapeServer/KPLVectorShapeListEntry.h"
#include "KPLVectorShapeServer/KPLVectorShapeServer.h"

#include "AppKit/Controls/VRNBlendModeMenu.h"
#include "Commands/ApplicationCommands.h"

#include "Documents/DocumentController.h"
#include "Interface/Button.h"
#include "Interface/PopUpButton.h"
#include "Interface/TextField.h"
#include "Runtime/Error.h"

#include <QAction>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QPixmap>

using namespace platform;

const QString DDVFrameInspectorPaneIdentifier = QStringLiteral("DDVFrameInspectorPane");

// The controls and menu items know their handler only by these strings, so a name given to
// setAction or to a MenuItem for this pane has to be spelled as it is here.
PLATFORM_DEFINE_CLASS(DDVFrameInspectorPane, [](Class &c) {
    c.addAction(QStringLiteral("changeBlendMode:"), &DDVFrameInspectorPane::changeBlendMode);
    c.addAction(QStringLiteral("frameShapeOrLineObjectChanged:"),
                &DDVFrameInspectorPane::frameShapeOrLineObjectChanged);
    c.addAction(QStringLiteral("showActionMenu:"), &DDVFrameInspectorPane::showActionMenu);
})

namespace {

// Asks for the text with an empty default, so that an empty answer can be told apart and replaced
// by the fallback.
QString frameString(const QString &key, const QString &table, const char *fallback)
{
    const QString text = ddvLocalizedString(key, table, QString());
    return text.isEmpty() ? QString::fromLatin1(fallback) : text;
}

// Turns the inspected frame controllers into the representations that the commands work on. Other
// objects and controllers without a frame are left out, so the result can be shorter than the
// selection, or empty.
QList<KPLShapeRepresentationPtr> inspectedFrames(const QList<ObjectPtr> &objects)
{
    QList<KPLShapeRepresentationPtr> frames;
    for (const ObjectPtr &object : objects)
        if (const auto *controller = dynamic_cast<KPLFrameController *>(object.get()))
            if (const auto frame = controller->frameRepresentation())
                frames.append(frame);
    return frames;
}

} // namespace

DDVFrameInspectorPane::DDVFrameInspectorPane() = default;

// The menu was given a plain pointer to this pane as its delegate. As it is shared and may outlive
// the pane, the pointer is cleared here. Without a loaded view there is no menu yet.
DDVFrameInspectorPane::~DDVFrameInspectorPane()
{
    if (m_actionMenu)
        m_actionMenu->setDelegate(nullptr);
}

void DDVFrameInspectorPane::init()
{
    VRNInspectorPaneController::init();
    setTitle(frameString(QStringLiteral("DDVFrameInspectorTitle"), QStringLiteral("Inspector"),
                         "Frame"));
}

QString DDVFrameInspectorPane::paneIdentifier() const
{
    return DDVFrameInspectorPaneIdentifier;
}

const Class &DDVFrameInspectorPane::inspectsClass() const
{
    return KPLFrameView::staticClass();
}

QList<ObjectPtr> DDVFrameInspectorPane::filteredObjectsToInspect(const QList<ObjectPtr> &objects)
{
    return ddvinspected::frameControllersOfViews(objects);
}

void DDVFrameInspectorPane::loadView()
{
    constexpr double Height = 68;
    auto view = create<View>(Rect(0, 0, PaneWidth, Height));
    // Lets the layout be written with distances from the top, while the view counts from the
    // bottom: for the label, top 8 and height 18 in a height of 68 give y = 68 - 8 - 18 = 42.
    const auto at = [](double x, double top, double w, double h) {
        return Rect(x, Height - top - h, w, h);
    };
    view->addSubview(ddveditor::label(at(8, 8, 60, 18), "DDVFrameInspectorBlendMode", "Blend"));
    m_blendMode = create<PopUpButton>(at(70, 6, 150, 24));
    const MenuPtr modes = VRNBlendModeMenu::blendModeMenuAddDontChangeModeEntry(true);
    for (const MenuItemPtr &item : modes->itemArray())
        m_blendMode->addItem(item);
    m_blendMode->setTarget(self());
    m_blendMode->setAction(QStringLiteral("changeBlendMode:"));
    view->addSubview(m_blendMode);

    m_actionButton = create<Button>(at(226, 6, 30, 24), QStringLiteral("\u2699"));
    m_actionButton->setTarget(self());
    m_actionButton->setAction(QStringLiteral("showActionMenu:"));
    view->addSubview(m_actionButton);
    m_actionMenu = create<Menu>();
    // An empty first item that menuNeedsUpdate leaves in place; the real entries come after it.
    m_actionMenu->addItemWithTitle(QString(), QString());
    m_actionMenu->setDelegate(this);

    m_shapeSelector = create<PopUpButton>(at(8, 38, 120, 24));
    // The tooltip doubles as the title item in rebuildShapeSelectors, so it has to be set before
    // that call.
    m_shapeSelector->setToolTip(frameString(QStringLiteral("DDVFrameInspectorOutlineShape"),
                                            QStringLiteral("Inspector"), "Outline shape"));
    view->addSubview(m_shapeSelector);
    m_lineSelector = create<PopUpButton>(at(136, 38, 120, 24));
    m_lineSelector->setToolTip(frameString(QStringLiteral("DDVFrameInspectorLineShape"),
                                           QStringLiteral("Inspector"), "Line shape"));
    view->addSubview(m_lineSelector);
    // Both selectors share one action. The handler tells lines from shapes by the list type stored
    // in the chosen item, not by the sender.
    for (const auto &selector : {m_shapeSelector, m_lineSelector}) {
        selector->setTarget(self());
        selector->setAction(QStringLiteral("frameShapeOrLineObjectChanged:"));
    }
    setView(view);
    // Both calls need the finished controls: the first fills the two selectors, the second selects
    // the blend mode and enables or disables the controls for the current selection.
    rebuildShapeSelectors();
    showValues();
}

QList<MenuItemPtr> DDVFrameInspectorPane::actionContextMenuItems() const
{
    // Each row holds a text key and an action name; a row of nulls stands for a separator. The
    // fallback texts are matched by index, so a row added or moved here needs the same change
    // there, with a filler for a separator.
    static const char *const rows[][2] = {
        {"DDVEditShapeParameter", "editShapeParameters:"},
        {"DDVCTMConvertToEditablePath", "convertShapeToEditablePath:"},
        {nullptr, nullptr},
        {"DDVCTMConnectPath", "connectVectorPath:"},
        {"DDVCTMOpenPath", "openVectorPath:"},
        {"DDVCTMClosePath", "closeVectorPath:"},
        {"DDVCTMReversePath", "reverseVectorPath:"}};
    static const char *const fallbacks[] = {"Edit Shape Parameters…",
                                            "Convert to Editable Path",
                                            "",
                                            "Connect Path",
                                            "Open Path",
                                            "Close Path",
                                            "Reverse Path"};
    QList<MenuItemPtr> items;
    for (size_t i = 0; i < std::size(rows); ++i) {
        if (!rows[i][0]) {
            items.append(MenuItem::separatorItem());
            continue;
        }
        items.append(create<MenuItem>(frameString(QString::fromLatin1(rows[i][0]),
                                                  QStringLiteral("ContextMenu"), fallbacks[i]),
                                      QString::fromLatin1(rows[i][1])));
    }
    return items;
}

// Builds new items for one list of the shape server. The tag is the position in that list and the
// represented object is the list type; together they let frameShapeOrLineObjectChanged find the
// entry again.
QList<MenuItemPtr> DDVFrameInspectorPane::shapeMenuItemsOfType(quint64 listType)
{
    QList<MenuItemPtr> items;
    const auto entries = KPLVectorShapeServer::sharedVectorShapeServer()->entriesOfType(listType);
    for (qsizetype index = 0; index < entries.size(); ++index) {
        const auto &entry = entries[index];
        auto item =
            create<MenuItem>(entry->name(), QStringLiteral("frameShapeOrLineObjectChanged:"));
        item->setTag(long(index));
        item->setRepresentedObject(qulonglong(listType));
        item->setTarget(self());
        if (QAction *action = item->qAction())
            action->setIcon(QIcon(QPixmap::fromImage(entry->image())));
        items.append(item);
        // A separator goes where the managed-by-creator flag changes between neighbours: flags
        // yes, yes, no put one after the second item. The index test keeps the last entry from
        // reading past the end.
        if (index + 1 < entries.size() &&
            entries[index + 1]->shapeIsManagedByCreator() != entry->shapeIsManagedByCreator())
            items.append(MenuItem::separatorItem());
    }
    return items;
}

void DDVFrameInspectorPane::rebuildShapeSelectors()
{
    const auto server = KPLVectorShapeServer::sharedVectorShapeServer();
    // Called on each change of selection, so the menus are refilled only when the total has
    // changed: lists of 4 and 10 entries give 14, and another call with 14 returns at once.
    const int count = int(server->entriesOfType(0).size() + server->entriesOfType(1).size());
    if (count == m_shapeEntryCount)
        return;
    m_shapeEntryCount = count;
    const std::pair<std::shared_ptr<PopUpButton>, quint64> selectors[] = {{m_lineSelector, 0},
                                                                          {m_shapeSelector, 1}};
    for (const auto &[selector, type] : selectors) {
        selector->removeAllItems();
        // The title item shows what the selector is for.
        auto title = create<MenuItem>(selector->toolTip(), QString());
        selector->addItem(title);
        for (const MenuItemPtr &item : shapeMenuItemsOfType(type))
            selector->addItem(item);
        // Back to the title, so that the closed selector shows its purpose and not a shape.
        selector->selectItemAtIndex(0);
    }
}

void DDVFrameInspectorPane::menuNeedsUpdate(Menu &menu)
{
    if (&menu != m_actionMenu.get())
        return;
    // Strips the entries of the previous opening but keeps the first item. The seven rows make a
    // menu of eight items; without this loop a second opening would list them twice.
    while (menu.numberOfItems() > 1)
        menu.removeItem(menu.itemAtIndex(menu.numberOfItems() - 1));
    for (const MenuItemPtr &item : actionContextMenuItems())
        menu.addItem(item);
}

// Shape items stay enabled whatever the base class would decide; other actions are left to it.
bool DDVFrameInspectorPane::validateUserInterfaceItem(const UserInterfaceItem &item)
{
    if (item.action() == QLatin1String("frameShapeOrLineObjectChanged:"))
        return true;
    return VRNInspectorPaneController::validateUserInterfaceItem(item);
}

void DDVFrameInspectorPane::inspectObjects(const QList<ObjectPtr> &objects)
{
    // Runs first, because showValues reads the selection back through inspectedObjects.
    VRNInspectorPaneController::inspectObjects(objects);
    // The selectors do not exist before loadView, which fills them itself.
    if (m_shapeSelector)
        rebuildShapeSelectors();
    showValues();
}

// Reads the model into the controls. It is also called before the view is loaded, when there is no
// control to fill and it returns at once.
void DDVFrameInspectorPane::showValues()
{
    if (!m_blendMode)
        return;
    QList<ObjectPtr> frames;
    for (const auto &frame : inspectedFrames(inspectedObjects()))
        frames.append(frame);
    const QVariant mode = ddvinspected::sharedValue(frames, QStringLiteral("blendMode"));
    // A missing value and differing values both become -1 here. Only the differing ones then
    // bypass the index that was looked up and select index -1.
    const long tag =
        mode.isValid() && !ddvinspected::isMultiple(mode) ? long(mode.toLongLong()) : -1;
    const int index = m_blendMode->indexOfItemWithTag(tag);
    m_blendMode->selectItemAtIndex(ddvinspected::isMultiple(mode) ? -1 : index);
    // Without a frame there is nothing to change, so the blend mode and both selectors are
    // disabled.
    const bool any = !frames.isEmpty();
    for (const auto &control : {m_blendMode, m_shapeSelector, m_lineSelector})
        control->setEnabled(any);
}

void DDVFrameInspectorPane::changeBlendMode(Object *sender)
{
    const auto *popup = dynamic_cast<PopUpButton *>(sender);
    const MenuItemPtr item = popup ? popup->selectedItem() : nullptr;
    // The item with NotFoundTag carries no blend mode, so choosing it leaves the frames as they
    // are.
    if (!item || item->tag() == VRNBlendModeMenu::NotFoundTag)
        return;
    QList<ObjectPtr> frames;
    for (const auto &frame : inspectedFrames(inspectedObjects()))
        frames.append(frame);
    if (frames.isEmpty())
        return;
    Error error;
    // One command sets the mode on the whole list of frames; a failure is presented to the user.
    if (!VRNSetPropertyCmd::processSetPropertyCmdWithValue(
            qint64(item->tag()), QStringLiteral("blendMode"), frames, &error))
        DocumentController::sharedDocumentController()->presentError(error);
    // Reads the mode back from the frames, so that after a failed command the pop-up shows what
    // they really have, not what was picked.
    showValues();
}

// Accepts either a selector or a single menu item as sender, since the items carry the same action
// and have this pane as their target.
void DDVFrameInspectorPane::frameShapeOrLineObjectChanged(Object *sender)
{
    MenuItemPtr item;
    if (auto *popup = dynamic_cast<PopUpButton *>(sender))
        item = popup->selectedItem();
    else if (auto *menuItem = dynamic_cast<MenuItem *>(sender))
        item = std::static_pointer_cast<MenuItem>(menuItem->self());
    // Only after the chosen item has been read, or the title would be taken for the choice. It
    // comes before the checks below, so the title returns even when nothing is applied.
    if (auto *popup = dynamic_cast<PopUpButton *>(sender))
        popup->selectItemAtIndex(0);
    const QList<KPLShapeRepresentationPtr> frames = inspectedFrames(inspectedObjects());
    // The title item has no represented object and ends here.
    if (!item || frames.isEmpty() || !item->representedObject().isValid())
        return;
    const auto entries = KPLVectorShapeServer::sharedVectorShapeServer()->entriesOfType(
        item->representedObject().toULongLong());
    // The list is fetched anew from the server and may have become shorter since the menu was
    // built, so the stored position is checked before use.
    if (item->tag() < 0 || item->tag() >= entries.size())
        return;
    // Each frame gets the shape at its own size.
    const auto entry = entries.at(item->tag());
    Error error;
    // The block names the new command and prepares it with the entry and the frames. Its result
    // and the error it fills in are passed back, and a false outcome is presented below.
    const bool done = VRNAppKit::createAndProcessCommandOfClass(
        VRNSetShapeCmd::staticClass(),
        [&](const VRNCommandPtr &command, Error *failure) {
            command->setName(frameString(QStringLiteral("DDVShapeInspectorNewShapeObject"),
                                         QStringLiteral("Inspector"), "New Shape"));
            auto setShape = std::static_pointer_cast<VRNSetShapeCmd>(command);
            return setShape->prepareWithShapeListEntry(entry, frames, failure);
        },
        &error);
    if (!done)
        DocumentController::sharedDocumentController()->presentError(error);
}

void DDVFrameInspectorPane::showActionMenu(Object *)
{
    // Fills the menu directly, so that its entries are there before it pops up at the mouse
    // pointer. The button that calls this is made in loadView together with the menu, so the menu
    // exists by then.
    menuNeedsUpdate(*m_actionMenu);
    m_actionMenu->update();
    if (QMenu *menu = m_actionMenu->qMenu())
        menu->popup(QCursor::pos());
}

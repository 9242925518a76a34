/*
 * Runs an inspector pane made of a visibility checkbox, a pop-up of prepared styles and a
 * container that holds one sub-pane at a time. updateStyleUI is the centre: it reads the inspected
 * objects, sets both controls and picks an editor or placeholder, which setActive then puts in the
 * container. The watcher, the server's list notification and both actions lead back to it. The
 * document should be inspected before the objects, because an empty selection is replaced by a
 * style looked up in m_documentModel.
 */
#include "DDVStyleSelectorPane.h"

#include "Inspectors/DDVInspectedValues/DDVInspectedValues.h"
#include "Inspectors/DDVInspectedValues/DDVKeyPathWatcher.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLFrameController/KPLFrameView.h"
#include "DocumentModel/KPLRasterizerGroupStyle/KPLRasterizerGroupStyle.h"
#include "DocumentModelCommands/Generic/VRNSetPropertyCmd.h"

#include "AppKit/Inspectors/VRNAbstractSubPaneViewController.h"
#include "AppKit/Inspectors/VRNInspectorPaneBodyView.h"
#include "Commands/ApplicationCommands.h"

#include "Documents/DocumentController.h"
#include "Foundation/NotificationCenter.h"
#include "Interface/Alert.h"
#include "Interface/Button.h"
#include "Interface/MenuItem.h"
#include "Interface/PopUpButton.h"
#include "Runtime/Error.h"
#include "Runtime/Exception.h"
#include "Runtime/Log.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(DDVStyleSelectorPane, [](Class &c) {
    c.addAction(QStringLiteral("selectStyle:"), &DDVStyleSelectorPane::selectStyle);
    c.addAction(QStringLiteral("changeVisible:"), &DDVStyleSelectorPane::changeVisible);
})

namespace {

// Room for the two controls alone: the checkbox takes y 36 to 56 and the pop-up y 6 to 30.
constexpr double SelectorPartHeight = 60;

} // namespace

DDVStyleSelectorPane::DDVStyleSelectorPane() = default;

DDVStyleSelectorPane::~DDVStyleSelectorPane()
{
    // The token is set in loadView, so a pane whose view was never loaded has nothing to remove.
    if (m_listObserver)
        NotificationCenter::defaultCenter()->removeObserver(m_listObserver);
}

void DDVStyleSelectorPane::init()
{
    VRNInspectorPaneController::init();
    // The callback uses a plain this, which relies on the pane owning the watcher and destroying
    // it along with itself.
    m_watcher = std::make_unique<DDVKeyPathWatcher>([this] { updateStyleUI(); });
}

const Class &DDVStyleSelectorPane::inspectsClass() const
{
    return KPLFrameView::staticClass();
}

QList<ObjectPtr> DDVStyleSelectorPane::filteredObjectsToInspect(const QList<ObjectPtr> &objects)
{
    // The pane is chosen for frame views but works on their frame controllers, so the key paths
    // used below start from a controller.
    return ddvinspected::frameControllersOfViews(objects);
}

void DDVStyleSelectorPane::addStyleViewController(
    const std::shared_ptr<VRNAbstractSubPaneViewController> &editor)
{
    PLATFORM_ASSERT(editor != nullptr, QStringLiteral("nil != aViewController"));
    m_editors.insert(editor->identifier(), editor);
}

void DDVStyleSelectorPane::removeStyleViewController(
    const std::shared_ptr<VRNAbstractSubPaneViewController> &editor)
{
    PLATFORM_ASSERT(editor != nullptr, QStringLiteral("nil != aViewController"));
    // The creator's entry in m_editorOfCreator stays. Its identifier then finds no editor, and
    // editorForStyle turns to the provider. An editor that is active now stays in place until the
    // next updateStyleUI.
    m_editors.remove(editor->identifier());
}

std::shared_ptr<VRNAbstractSubPaneViewController>
DDVStyleSelectorPane::styleViewControllerWithIdentifier(const QString &identifier) const
{
    return m_editors.value(identifier);
}

void DDVStyleSelectorPane::setStyleViewControllerForCreator(
    const QString &creatorClassName,
    const std::shared_ptr<VRNAbstractSubPaneViewController> &editor)
{
    addStyleViewController(editor);
    // Stores the identifier rather than the editor, so a later addStyleViewController with the
    // same identifier also replaces the editor for this creator.
    m_editorOfCreator.insert(creatorClassName, editor->identifier());
}

void DDVStyleSelectorPane::loadView()
{
    const double height = SelectorPartHeight;
    auto view = create<View>(Rect(0, 0, PaneWidth, height));
    // Starts with no height; setActive gives it the height of the editor it shows.
    m_container = create<View>(Rect(0, 0, PaneWidth, 0));
    view->addSubview(m_container);
    m_visible = create<Button>(Rect(8, height - 24, PaneWidth - 16, 20), visibilityTitle(),
                               ButtonType::Switch);
    m_visible->setTarget(self());
    m_visible->setAction(QStringLiteral("changeVisible:"));
    view->addSubview(m_visible);
    m_selector = create<PopUpButton>(Rect(8, height - 54, PaneWidth - 16, 24));
    // A pop-up sends its own action, not its items'.
    m_selector->setTarget(self());
    m_selector->setAction(QStringLiteral("selectStyle:"));
    view->addSubview(m_selector);
    setView(view);

    m_noSelection = VRNInspectorPlaceholderSubPane::noSelection();
    m_multiSelection = VRNInspectorPlaceholderSubPane::multiSelection();
    m_notApplicable = VRNInspectorPlaceholderSubPane::notApplicable();
    rebuildStyleMenu();
    // setActive measures and resizes view(), so this can only come after setView. Likewise
    // disableSelector picks the first menu item and needs the menu built.
    setActive(m_noSelection, {});
    disableSelector();
    // A provider that registers its list later (a plug-in) joins the menu.
    const std::weak_ptr<DDVStyleSelectorPane> weakSelf =
        std::static_pointer_cast<DDVStyleSelectorPane>(shared_from_this());
    // The block holds the pane weakly. A strong pointer would keep the pane alive through its own
    // registration, and the destructor that removes the observer would not run.
    m_listObserver = NotificationCenter::defaultCenter()->addObserver(
        serverListDidChangeNotification(), nullptr, [weakSelf](const NotificationPtr &) {
            if (const auto self = weakSelf.lock()) {
                self->rebuildStyleMenu();
                self->updateStyleUI();
            }
        });
}

void DDVStyleSelectorPane::rebuildStyleMenu()
{
    m_selector->removeAllItems();
    bool first = true;
    for (const QList<Entry> &list : serverEntries()) {
        // The flag drops only once an item has been added, so the menu never starts with a
        // separator. Lists of 0, 2 and 3 titled entries give two items, a separator and three
        // items.
        if (!first && !list.isEmpty())
            m_selector->addItem(MenuItem::separatorItem());
        for (const Entry &entry : list) {
            if (entry.title.isEmpty()) {
                platform::log(QStringLiteral("%1: Warning: no localized name for entry:%2")
                                  .arg(warningPrefix(),
                                       entry.entry ? entry.entry->description() : QString()));
                continue;
            }
            auto item = create<MenuItem>(entry.title, QStringLiteral("selectStyle:"));
            item->setTarget(self());
            // The style info is the link between menu and styles: updateStyleUI finds the item to
            // select by it, and selectStyle finds the server entry by it.
            item->setRepresentedObject(entry.info);
            m_selector->addItem(item);
            first = false;
        }
    }
}

void DDVStyleSelectorPane::inspectObjects(const QList<ObjectPtr> &objects)
{
    QList<ObjectPtr> inspected = objects;
    // Set before the key paths are built, since the visibility path depends on it. It is true for
    // an empty selection even if no frame style is found, in which case nothing is inspected.
    m_inspectsFrameStyle = objects.isEmpty();
    if (m_inspectsFrameStyle)
        if (const ObjectPtr style = ddvinspected::currentFrameStyleViewModel(m_documentModel))
            inspected = {style};
    VRNInspectorPaneController::inspectObjects(inspected);
    // The first path joins both keys, for example lineStyle.lineStrokeStyle, so replacing either
    // the style or the style inside it is noticed.
    m_watcher->watch(inspectedObjects(),
                     {styleKey() + QLatin1Char('.') + editedStyleKey(),
                      ddvinspected::visibilityKeyPath(m_inspectsFrameStyle, visibilityKey())});
    updateStyleUI();
}

void DDVStyleSelectorPane::inspectDocument(const std::shared_ptr<Document> &document)
{
    VRNInspectorPaneController::inspectDocument(document);
    const auto model = ddvinspected::documentModelOf(document);
    if (model != m_documentModel)
        m_documentModel = model;
    // The active sub-pane keeps a document of its own and has to be told of the change separately.
    if (m_active && m_active->inspectedDocument() != document)
        m_active->inspectDocument(document);
}

// Reduces a style to the pair that decides its menu item and editor. The maps are compared whole,
// so the keys and values must equal those the subclass puts in Entry::info.
QVariantMap DDVStyleSelectorPane::styleInfoOf(const ObjectPtr &editedStyle) const
{
    QString creator;
    quint64 identifier = 0;
    if (const auto *group = dynamic_cast<KPLRasterizerGroupStyle *>(editedStyle.get())) {
        creator = group->creatorClassName();
        identifier = group->styleIdentifier();
    }
    // Covers styles that are not a KPLRasterizerGroupStyle as well as groups without a creator.
    // The identifier goes back to 0 because it means something only together with its creator.
    if (creator.isEmpty()) {
        creator = defaultCreatorClassName();
        identifier = 0;
    }
    return {{QStringLiteral("creatorClassName"), creator},
            {QStringLiteral("styleIdentifier"), identifier}};
}

void DDVStyleSelectorPane::disableSelector()
{
    m_selector->setEnabled(false);
    // Shows the first entry while disabled, or nothing (-1) if the menu is empty.
    m_selector->selectItemAtIndex(m_selector->numberOfItems() > 0 ? 0 : -1);
}

void DDVStyleSelectorPane::updateStyleUI()
{
    // The selector exists only after loadView; until then there is nothing to update, and loading
    // ends with the no-selection placeholder.
    if (!m_selector)
        return;
    const QVariant visible = ddvinspected::sharedValue(
        inspectedObjects(), ddvinspected::visibilityKeyPath(m_inspectsFrameStyle, visibilityKey()));
    m_visible->setEnabled(!inspectedObjects().isEmpty());
    // -1 is the mixed state for frames that differ, 1 is on and 0 is off. A missing value converts
    // to false and shows as off.
    m_visible->setState(ddvinspected::isMultiple(visible) ? -1 : visible.toBool() ? 1 : 0);
    // The distinct styles and the distinct styles they edit.
    m_styles = ddvinspected::objectsAtKeyPath(inspectedObjects(), styleKey());
    const QList<ObjectPtr> edited = ddvinspected::objectsAtKeyPath(m_styles, editedStyleKey());
    QList<QVariantMap> infos;
    for (const ObjectPtr &style : edited) {
        const QVariantMap info = styleInfoOf(style);
        // Three frames with separate styles of the same creator and identifier yield one info and
        // so share one editor; a different identifier among them yields two infos.
        if (!infos.contains(info))
            infos.append(info);
    }
    if (infos.isEmpty()) {
        setActive(m_noSelection, {});
        disableSelector();
        return;
    }
    m_selector->setEnabled(true);
    if (infos.size() > 1) {
        // No single entry fits, so none is selected. The pop-up stays enabled, because choosing an
        // entry gives all these styles the same kind.
        m_selector->selectItemAtIndex(-1);
        setActive(m_multiSelection, {});
        return;
    }
    const QVariantMap &info = infos.first();
    m_selector->selectItemAtIndex(m_selector->indexOfItemWithRepresentedObject(info));
    const auto editor = editorForStyle(info.value(QStringLiteral("creatorClassName")).toString(),
                                       info.value(QStringLiteral("styleIdentifier")).toULongLong());
    if (!editor) {
        setActive(m_notApplicable, {});
        disableSelector();
        return;
    }
    // One shared info can still stand for several style objects, which only an editor with
    // multiple selection can take.
    if (m_styles.size() > 1 && !editor->supportsMultipleSelection()) {
        setActive(m_multiSelection, {});
        return;
    }
    setActive(editor, edited);
}

std::shared_ptr<VRNAbstractSubPaneViewController>
DDVStyleSelectorPane::editorForStyle(const QString &creatorClassName, quint64 styleIdentifier)
{
    // An editor registered for the creator wins over the provider's, whatever the style
    // identifier.
    if (const auto registered = m_editors.value(m_editorOfCreator.value(creatorClassName)))
        return registered;
    // The provider's editor, made once for each kind of style while the
    // pane lives.
    const QString kind = QStringLiteral("%1 %2").arg(creatorClassName).arg(styleIdentifier);
    auto editor = m_providerEditors.value(kind);
    if (!editor) {
        editor = providerEditor(creatorClassName, styleIdentifier);
        // A null result is not stored, so the provider is asked again the next time.
        if (editor)
            m_providerEditors.insert(kind, editor);
    }
    return editor;
}

void DDVStyleSelectorPane::setActive(
    const std::shared_ptr<VRNAbstractSubPaneViewController> &controller,
    const QList<ObjectPtr> &objects)
{
    // The same editor stays in place and only gets new objects. Removing and adding its view on
    // each update would disturb the layout and make it resign and become active again.
    if (controller && controller == m_active) {
        m_active->inspectObjects(objects);
        if (m_active->inspectedDocument() != inspectedDocument())
            m_active->inspectDocument(inspectedDocument());
        return;
    }
    const Rect paneFrame = view()->frame();
    if (m_active) {
        // The outgoing controller is cleared after it resigns. Editors are kept for reuse, and
        // without this it would go on inspecting objects it no longer shows.
        m_active->resignActiveViewController();
        m_active->inspectDocument(nullptr);
        m_active->inspectObjects({});
    }
    // Loops over a copy, because removeFromSuperview changes the container's own list of subviews.
    for (const ViewPtr &subview : std::vector<ViewPtr>(m_container->subviews()))
        subview->removeFromSuperview();
    m_active = controller;
    if (!m_active)
        return;
    const ViewPtr editorView = m_active->view();
    const Size minimum = m_active->minSize();
    const double width = std::max(paneFrame.width(), minimum.width);
    // Whatever is not container, which stays 60 across switches. With an editor of minimum height
    // 64 the pane becomes 124 high, the checkbox sits at 100 and the pop-up at 70. Switching to
    // one of height 30 gives 124 - 64 + 30 = 90.
    const double fixedPart = paneFrame.height() - m_container->frame().height();
    const Size paneSize(width, minimum.height + fixedPart);
    view()->setFrameSize(paneSize);
    m_container->setFrame(Rect(0, 0, width, minimum.height));
    m_visible->setFrame(Rect(8, paneSize.height - 24, width - 16, 20));
    m_selector->setFrame(Rect(8, paneSize.height - 54, width - 16, 24));
    editorView->setFrame(Rect(0, 0, width, minimum.height));
    m_container->addSubview(editorView);
    if (VRNInspectorPaneBodyView *body = VRNAppKit::enclosingPaneBodyView(*view()))
        body->reflectChangedBodyContentSize(paneSize);
    // The document goes first, as an editor may build its menus from it: DDVStrokeStyleEditor
    // fills its colours here and then selects one of them in inspectObjects.
    m_active->inspectDocument(inspectedDocument());
    m_active->inspectObjects(objects);
    m_active->becomeActiveViewController();
}

void DDVStyleSelectorPane::changeVisible(Object *sender)
{
    const auto *button = dynamic_cast<Button *>(sender);
    if (!button)
        return;
    Error error;
    if (!ddvinspected::writeValue(
            inspectedObjects(),
            ddvinspected::visibilityKeyPath(m_inspectsFrameStyle, visibilityKey()),
            button->state() == 1, &error))
        DocumentController::sharedDocumentController()->presentError(error);
    // Also after a failed write, so that the checkbox returns to the state the frames really have.
    updateStyleUI();
}

bool DDVStyleSelectorPane::validateUserInterfaceItem(const UserInterfaceItem &item)
{
    if (item.action() == QLatin1String("selectStyle:"))
        return true;
    return VRNInspectorPaneController::validateUserInterfaceItem(item);
}

void DDVStyleSelectorPane::selectStyle(Object *sender)
{
    const auto *item = dynamic_cast<MenuItem *>(sender);
    QVariantMap info = item ? item->representedObject().toMap() : QVariantMap();
    // The action may come from a menu item or from the pop-up itself; for the pop-up the info is
    // taken from its selected item.
    if (const auto *popup = dynamic_cast<PopUpButton *>(sender))
        if (const MenuItemPtr selected = popup->selectedItem())
            info = selected->representedObject().toMap();
    // m_styles dates from the last updateStyleUI. An item without style info, such as a separator,
    // ends here too.
    if (m_styles.isEmpty() || info.isEmpty()) {
        platform::beep();
        return;
    }
    // The entry is looked up in the server's present lists, not in the menu. If it has gone since
    // the menu was built, nothing happens; if two entries carry equal info, the later one is
    // taken.
    ObjectPtr chosen;
    for (const QList<Entry> &list : serverEntries())
        for (const Entry &entry : list)
            if (entry.info == info)
                chosen = entry.entry;
    if (!chosen)
        return;
    // Every style gets a style object of its own; all in one undo step.
    Error error;
    const bool done = VRNAppKit::processCommandSequenceWithBlock(
        [&](const VRNCommandSequencePtr &, Error *failure) {
            for (const ObjectPtr &style : m_styles) {
                const ObjectPtr created = createStyleForEntry(chosen);
                // A style for which nothing could be created keeps its present one, and the loop
                // goes on with the others.
                if (!created)
                    continue;
                // The new object replaces the edited style inside the outline or shadow style,
                // which itself stays. A failure ends the sequence, and its error is presented
                // below.
                if (!VRNSetPropertyCmd::processSetPropertyCmdWithValue(
                        toVariant(created), editedStyleKey(), style, failure))
                    return false;
            }
            return true;
        },
        &error);
    if (!done)
        DocumentController::sharedDocumentController()->presentError(error);
    updateStyleUI();
}

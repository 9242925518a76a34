/*
 * Shows a document's media as a tree of files and the frames that use them, with the selected
 * row's properties below and buttons that act on the selection. Document changes arrive through
 * followDocument, whose observer calls reloadMedia to rebuild the tree and put the selection back;
 * inspected frames arrive as content representations and are turned into selected rows. Both
 * outlines share the pane as data source, so the data methods tell them apart by address. Actions
 * read the selection from the outline, and relinking changes file rows directly but frame rows
 * through a queued import followed by commands.
 */
#include "DDVMediaInspectorPane.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"
#include "DocumentEditors/CoverLayoutPageEditor/DDVCoverLayoutPageEditorViewController.h"
#include "DocumentEditors/LayoutPageEditor/DDVLayoutPageEditorViewController.h"
#include "DocumentEditors/MasterPageEditor/DDVMasterPageEditorViewController.h"
#include "Inspectors/DDVDrawnIconEngine/DDVDrawnIconEngine.h"
#include "Inspectors/DDVInspectedValues/DDVListPaneControls.h"
#include "Inspectors/DDVInspectedValues/DDVStyleEditorControls.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLContentType/KPLContentTypeHandler.h"
#include "DocumentModel/KPLContentType/KPLContentTypeRegistry.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLFrameController/KPLFrameController.h"
#include "DocumentModel/KPLFrameController/KPLFrameView.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLShapeRepresentationController/KPLShapeRepresentationView.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNSetContentCmd.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "DocumentSystem/VRNMediaManager/VRNMediaManager.h"
#include "MediaSystem/KPLContentImportOperation/KPLContentImportOperation.h"
#include "MediaSystem/VRNDocumentMediaEntity/VRNDocumentMediaEntity.h"
#include "MediaSystem/VRNMediaProxy/VRNMediaProxy.h"

#include "AppKit/GenericEditorSystem/VRNDocumentEditorDocumentView.h"
#include "AppKit/GenericEditorSystem/VRNDocumentEditorViewController.h"
#include "AppKit/GenericEditorSystem/VRNEditorWindowController.h"
#include "AppKit/QORProcessingWindow/QORProcessingWindowController.h"
#include "AppKit/QORProcessingWindow/QORProgress.h"
#include "AppKitExtensions/AlertSuppression.h"
#include "Commands/ApplicationCommands.h"
#include "VRNAppKit.h"
#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"

#include "AppKit/QORAppKitExtensions/WorkspaceExtensions.h"

#include "Documents/WindowController.h"
#include "Foundation/OperationQueue.h"
#include "Foundation/UndoManager.h"
#include "Geometry/BezierPath.h"
#include "Graphics/Color.h"
#include "Graphics/GraphicsContext.h"
#include "Interface/Alert.h"
#include "Interface/Button.h"
#include "Interface/SavePanel.h"
#include "Interface/Window.h"
#include "Runtime/Error.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSet>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

using namespace platform;

const QString DDVMediaInspectorPaneIdentifier = QStringLiteral("DDVMediaInspectorPane");

// The buttons made in loadView and the tests in validateUserInterfaceItem name actions by these
// same strings, colon included, so a renamed action must change in each place.
PLATFORM_DEFINE_CLASS(DDVMediaInspectorPane, [](Class &c) {
    c.addAction(QStringLiteral("revealInFinder:"), &DDVMediaInspectorPane::revealInFinder);
    c.addAction(QStringLiteral("openWithFinder:"), &DDVMediaInspectorPane::openWithFinder);
    c.addAction(QStringLiteral("reloadFromOriginal:"), &DDVMediaInspectorPane::reloadFromOriginal);
    c.addAction(QStringLiteral("reconnectMediaLink:"), &DDVMediaInspectorPane::reconnectMediaLink);
    c.addAction(QStringLiteral("revealShapeRepresentation:"),
                &DDVMediaInspectorPane::revealShapeRepresentation);
})

// One line of the selected row's properties: a name, its value as text, and
// either lines below it or a tool tip.
class DDVMediaPropertyNode : public platform::Object
{
    PLATFORM_OBJECT(DDVMediaPropertyNode, platform::Object)

    DDVMediaPropertyNode() = default;
    QString key;
    QString value;
    QString toolTip;
    // Held as plain objects because the outline hands its items back as ObjectPtr; propertyNodeOf
    // casts them to nodes again.
    QList<ObjectPtr> children;
};

PLATFORM_DEFINE_CLASS(DDVMediaPropertyNode, [](Class &) {})

namespace {

constexpr double MediaPaneHeight = 380;
// The part of the split the media list takes at first.
constexpr double MediaListHeight = 200;
const QString CautionColumn = QStringLiteral("CautionColumn");
const QString PropertyKeyColumn = QStringLiteral("key");
const QString PropertyValueColumn = QStringLiteral("value");

// Turns nested property maps into nodes, calling itself for each map's children. A missing entry
// becomes an empty string or an empty list, so a map with only a key and a value gives a leaf and
// the recursion ends there; a map with two such children gives one node holding two leaves.
QList<ObjectPtr> propertyNodesOf(const QVariantList &properties)
{
    QList<ObjectPtr> nodes;
    for (const QVariant &entry : properties) {
        const QVariantMap map = entry.toMap();
        auto node = create<DDVMediaPropertyNode>();
        node->key = map.value(QStringLiteral("key")).toString();
        node->value = map.value(QStringLiteral("value")).toString();
        node->toolTip = map.value(QStringLiteral("toolTip")).toString();
        node->children = propertyNodesOf(map.value(QStringLiteral("children")).toList());
        nodes.append(node);
    }
    return nodes;
}

// A warning triangle with an exclamation mark, 13 points square.
QIcon warningTriangle(const Color &color)
{
    return DDVDrawnIconEngine::icon(QSizeF(13, 13), [color](GraphicsContext &context) {
        BezierPath triangle;
        triangle.moveTo(Point(6.5, 12.5));
        triangle.lineTo(Point(12.5, 1));
        triangle.lineTo(Point(0.5, 1));
        triangle.closePath();
        context.setFillColor(color);
        context.fillPath(triangle);
        // The mark is painted over the triangle, so it must come second. The y axis points up
        // here: the bar runs from 4.8 to 9.6 and the dot below it from 2.4 to 3.7. Both are 1.2
        // wide from 5.9, which centres them on 6.5, the x of the triangle's tip.
        context.setFillColor(Color::deviceGray(1));
        context.fillPath(BezierPath::withRect(Rect(5.9, 4.8, 1.2, 4.8)));
        context.fillPath(BezierPath::withRect(Rect(5.9, 2.4, 1.2, 1.3)));
    });
}

const QString MediaEntitiesKey = QStringLiteral("mediaEntities");
// Frames placed by relinking are fitted as new content is.
constexpr unsigned RelinkAdjustRule = 7;

QString mediaPaneString(const char *key, const char *table, const char *fallback)
{
    return ddvLocalizedString(QString::fromLatin1(key), QString::fromLatin1(table),
                              QString::fromLatin1(fallback));
}

QString mediaPaneKitString(const QString &key)
{
    return ddveditor::appKitString(key);
}

// Null for a null item as well as for an item of another class, so callers need one test for both.
std::shared_ptr<VRNDocumentMediaEntity> mediaEntityOf(const ObjectPtr &item)
{
    return std::dynamic_pointer_cast<VRNDocumentMediaEntity>(item);
}

} // namespace

DDVMediaInspectorPane::DDVMediaInspectorPane() = default;

DDVMediaInspectorPane::~DDVMediaInspectorPane()
{
    // A null model makes followDocument remove the observers and return before it reaches self(),
    // so no new observer is tied to a pane that is being destroyed.
    followDocument(nullptr);
    if (m_outline)
        m_outline->setDataSource(nullptr);
}

void DDVMediaInspectorPane::init()
{
    VRNInspectorPaneController::init();
    setTitle(mediaPaneString("DDVMediaInspectorTitle", "Inspector", "Media"));
}

QString DDVMediaInspectorPane::paneIdentifier() const
{
    return DDVMediaInspectorPaneIdentifier;
}

const Class &DDVMediaInspectorPane::inspectsClass() const
{
    return KPLFrameView::staticClass();
}

void DDVMediaInspectorPane::loadView()
{
    auto view = create<View>(Rect(0, 0, PaneWidth, MediaPaneHeight));
    constexpr double ButtonRow = 30;
    const double width = PaneWidth - 16;
    // The button row and a margin of 4 points come off the height: 380 - 30 - 4 gives 346. Of
    // these the media list takes 200 and the divider 5, which leaves 141 for the properties.
    const double splitHeight = MediaPaneHeight - ButtonRow - 4;
    // The media list above, the selected row's properties below.
    m_split = create<SplitView>(Rect(8, ButtonRow, width, splitHeight));
    m_split->setVertical(false);
    m_split->setDividerThickness(5);
    m_split->setDelegate(this);
    m_outline = create<OutlineView>(Rect(0, 0, width, MediaListHeight));
    auto name = create<TableColumn>(QStringLiteral("name"));
    name->setWidth(150);
    name->setTitle(mediaPaneString("DDVMediaInspectorNameColumn", "Inspector", "File"));
    m_outline->addTableColumn(name);
    auto caution = create<TableColumn>(CautionColumn);
    caution->setWidth(24);
    caution->setTitle(QString());
    m_outline->addTableColumn(caution);
    m_outline->setHeaderIconOfColumn(CautionColumn, headerWarningIcon());
    auto page = create<TableColumn>(QStringLiteral("page"));
    page->setTitle(mediaPaneString("DDVMediaInspectorPageColumn", "Inspector", "Page"));
    m_outline->addTableColumn(page);
    m_outline->setAllowsMultipleSelection(true);
    // m_propertiesOutline is still null at this point. That does no harm, because the data methods
    // take whichever outline is not m_propertiesOutline for the media list.
    m_outline->setDataSource(this);
    m_split->addSubview(m_outline);
    m_propertiesOutline =
        create<OutlineView>(Rect(0, MediaListHeight + 5, width, splitHeight - MediaListHeight - 5));
    auto keyColumn = create<TableColumn>(PropertyKeyColumn);
    keyColumn->setWidth(120);
    keyColumn->setTitle(
        mediaPaneString("DDVMediaInspectorPropertyColumn", "Inspector", "Property"));
    m_propertiesOutline->addTableColumn(keyColumn);
    auto valueColumn = create<TableColumn>(PropertyValueColumn);
    valueColumn->setTitle(mediaPaneString("DDVMediaInspectorValueColumn", "Inspector", "Value"));
    m_propertiesOutline->addTableColumn(valueColumn);
    m_propertiesOutline->setDataSource(this);
    m_split->addSubview(m_propertiesOutline);
    m_split->adjustSubviews();
    view->addSubview(m_split);
    double x = 8;
    // Places buttons 58 wide at steps of 60, so x is 8, 68, 128 and 188 for the four calls below.
    // Each button is kept in m_buttons, the list updateButtons goes through, and has the pane as
    // target, so its action must be registered with the pane's class.
    const auto addButton = [&](const char *key, const char *fallback, const QString &action) {
        auto button =
            create<Button>(Rect(x, 2, 58, 24), mediaPaneString(key, "Inspector", fallback));
        button->setTarget(self());
        button->setAction(action);
        view->addSubview(button);
        m_buttons.append(button);
        x += 60;
    };
    addButton("DDVMediaInspectorReveal", "Show", QStringLiteral("revealInFinder:"));
    addButton("DDVMediaInspectorOpen", "Open", QStringLiteral("openWithFinder:"));
    addButton("DDVMediaInspectorReload", "Embed", QStringLiteral("reloadFromOriginal:"));
    addButton("DDVMediaInspectorRelink", "Relink", QStringLiteral("reconnectMediaLink:"));
    setView(view);
    // While no row is selected this disables every button.
    updateButtons();
}

// Takes the state as an int, which is how objectValueForTableColumn passes it, and picks red,
// orange or grey by how serious it is. An available medium, like a number outside the enumeration,
// falls out of the switch to a null icon, which the caller turns into an empty cell.
QIcon DDVMediaInspectorPane::warningIcon(int state)
{
    switch (VRNMediaEntityStateIcon(state)) {
    case VRNMediaEntityStateIcon::Unavailable:
        return warningTriangle(Color::deviceRGB(0.85, 0.1, 0.1));
    case VRNMediaEntityStateIcon::PartiallyAvailable:
        return warningTriangle(Color::deviceRGB(0.95, 0.55, 0.05));
    case VRNMediaEntityStateIcon::Caution:
        return warningTriangle(Color::deviceGray(0.5));
    case VRNMediaEntityStateIcon::Available:
        break;
    }
    return {};
}

QIcon DDVMediaInspectorPane::headerWarningIcon()
{
    return warningTriangle(Color::deviceGray(0.5));
}

// Keeps the part above the divider at least MinimumPartHeight high by raising a proposed position
// that is too small. The index names the part above the divider; one without such a part leaves
// the proposal as it is.
double DDVMediaInspectorPane::constrainMinCoordinate(SplitView &split, double proposed, int index)
{
    const auto parts = split.subviews();
    if (index < 0 || index >= int(parts.size()))
        return proposed;
    return std::max(proposed, parts[size_t(index)]->frame().minY() + MinimumPartHeight);
}

// The same limit for the part below. The divider's thickness comes off as well, because the lower
// part begins after it: with that part ending at 346 and a divider of 5, the limit is 341 less
// MinimumPartHeight, and the lower part then starts at 346 less MinimumPartHeight.
double DDVMediaInspectorPane::constrainMaxCoordinate(SplitView &split, double proposed, int index)
{
    const auto parts = split.subviews();
    if (index < 0 || index + 1 >= int(parts.size()))
        return proposed;
    return std::min(proposed, parts[size_t(index) + 1]->frame().maxY() - MinimumPartHeight -
                                  split.dividerThickness());
}

void DDVMediaInspectorPane::updateProperties()
{
    if (!m_propertiesOutline)
        return;
    // Properties are shown for exactly one selected row; no row or several rows give an empty
    // list.
    const auto entities = selectedEntities();
    const QVariantList properties =
        entities.size() == 1 ? entities.first()->mediaProperties() : QVariantList();
    // Unchanged properties keep their nodes, so selecting the same thing again neither reloads the
    // outline nor expands its rows anew.
    if (properties == m_shownProperties && m_propertyNodes.size() == properties.size())
        return;
    m_shownProperties = properties;
    // The nodes must be in place before the reload, because the outline fetches them from
    // m_propertyNodes through the data source methods.
    m_propertyNodes = propertyNodesOf(properties);
    m_propertiesOutline->reloadData();
    for (const ObjectPtr &node : std::as_const(m_propertyNodes))
        m_propertiesOutline->expandItem(node, true);
}

// Puts each button through the check for its action, so the rule for enabling lives in one place.
// It has to be called whenever the selection or the state of the media may have changed.
void DDVMediaInspectorPane::updateButtons()
{
    for (const auto &button : std::as_const(m_buttons))
        button->setEnabled(validateUserInterfaceItem(*button));
}

// Connects the tree widget's signals once. If the widget or its selection model does not exist
// yet, nothing is noted and the next reloadMedia tries again. m_hookedWidget stops a second
// connection to the same widget, which would run each handler twice per signal.
void DDVMediaInspectorPane::hookOutlineWidget()
{
    auto *tree = m_outline ? qobject_cast<QTreeView *>(m_outline->controlWidget()) : nullptr;
    if (!tree || m_hookedWidget == tree || !tree->selectionModel())
        return;
    m_hookedWidget = tree;
    // The handlers hold the pane weakly, so the connections do not keep it alive, and they have
    // the tree as context, so they end with it. Once the pane is gone the lock gives null and a
    // handler does nothing.
    const std::weak_ptr<Object> weakPane = self();
    const auto pane = [weakPane] {
        return std::static_pointer_cast<DDVMediaInspectorPane>(weakPane.lock());
    };
    QObject::connect(tree->selectionModel(), &QItemSelectionModel::selectionChanged, tree, [pane] {
        if (const auto shown = pane()) {
            shown->updateButtons();
            shown->updateProperties();
        }
    });
    // The columns as wide as they are made; the warning column just fits
    // its sign.
    for (int column = 0; column < int(m_outline->tableColumns().size()); ++column)
        tree->header()->resizeSection(column,
                                      int(m_outline->tableColumns()[size_t(column)]->width()));
    // The page column, which loadView gives no width, takes up what the other two leave.
    tree->header()->setStretchLastSection(true);
    QObject::connect(tree, &QAbstractItemView::doubleClicked, tree,
                     [pane](const QModelIndex &index) {
                         // The row as the outline counts them: the clicked one.
                         if (const auto shown = pane(); shown && index.isValid())
                             shown->outlineRowDoubleClicked(shown->m_outline->clickedRow());
                     });
}

// A frame row leads to its frame. A file row has no frame of its own, and a row number without a
// medium gives no entity; both end in a beep.
void DDVMediaInspectorPane::outlineRowDoubleClicked(int row)
{
    const auto entity = m_outline ? mediaEntityOf(m_outline->itemAtRow(row)) : nullptr;
    const auto frame = entity ? entity->shapeRepresentation() : nullptr;
    if (!frame) {
        beep();
        return;
    }
    revealFrame(frame);
}

// The sender itself says which frame is meant: a view by way of its controller, the frame as such,
// or a media entity. A null sender, one of another class, a view without a controller and an
// entity without a frame all leave the frame null and beep.
void DDVMediaInspectorPane::revealShapeRepresentation(Object *sender)
{
    std::shared_ptr<KPLShapeRepresentation> frame;
    if (auto *view = dynamic_cast<KPLShapeRepresentationView *>(sender)) {
        auto *controller = view->representationController();
        frame =
            controller
                ? std::dynamic_pointer_cast<KPLShapeRepresentation>(controller->representation())
                : nullptr;
    } else if (auto *shape = dynamic_cast<KPLShapeRepresentation *>(sender)) {
        // The sender comes as a raw pointer, so self() is used to get the shared pointer that
        // revealFrame takes.
        frame = std::static_pointer_cast<KPLShapeRepresentation>(shape->self());
    } else if (auto *entity = dynamic_cast<VRNDocumentMediaEntity *>(sender)) {
        frame = entity->shapeRepresentation();
    }
    if (!frame) {
        beep();
        return;
    }
    revealFrame(frame);
}

// Shows the frame in the editor for its kind of page, switching editors first if another one is
// open. It returns silently when there is no editor, no page manager, or a manager that is none of
// the three the model is asked for.
void DDVMediaInspectorPane::revealFrame(const std::shared_ptr<KPLShapeRepresentation> &frame)
{
    const auto editor = inspectedDocumentEditorViewController();
    if (!frame || !editor || !m_model)
        return;
    // The editor of the frame's pages.
    const auto pages = KPLPageLayoutManager::pageLayoutManagerOfObject(*frame);
    const Class *editorClass = nullptr;
    if (!pages)
        return;
    if (pages == m_model->layoutPageManager())
        editorClass = &DDVLayoutPageEditorViewController::staticClass();
    else if (pages == m_model->masterPageManager())
        editorClass = &DDVMasterPageEditorViewController::staticClass();
    else if (pages == m_model->coverPageManager())
        editorClass = &DDVCoverLayoutPageEditorViewController::staticClass();
    if (!editorClass)
        return;
    const QString identifier = VRNEditorViewController::classSide(*editorClass).identifier();
    const QVariantList items{toVariant(frame)};
    // With the right editor already open the frame can be shown at once, provided the view agrees
    // to display it.
    if (editor->identifier() == identifier) {
        if (const auto view = editor->documentView(); view && view->shouldDisplayItems(items))
            view->displayItems(items, false);
        return;
    }
    // Another editor is open, for instance the one for layout pages while the frame sits on a
    // master page, so the window controller has to swap it. Without a window controller, or if the
    // swap yields no document editor, the attempt ends here.
    const auto windowController = editor->editorWindowController();
    const auto replaced =
        windowController ? std::dynamic_pointer_cast<VRNDocumentEditorViewController>(
                               windowController->replaceEditorViewController(editor, identifier))
                         : nullptr;
    if (!replaced)
        return;
    // The new editor's view can show the frame only after it has been laid out, so the request
    // waits for that. The callback takes its own copy of items, since the local list may be gone
    // when it runs.
    ddveditor::whenEditorIsLaidOut(replaced, [items](VRNDocumentEditorDocumentView &view) {
        if (view.shouldDisplayItems(items))
            view.displayItems(items, false);
    });
}

// Null when the inspected document is not a VRNDocument or no model is followed. The tree is then
// empty and selecting by representation does nothing.
std::shared_ptr<VRNMediaManager> DDVMediaInspectorPane::mediaManager() const
{
    const auto document = std::dynamic_pointer_cast<VRNDocument>(inspectedDocument());
    return document && m_model ? document->mediaManager() : nullptr;
}

// Moves the observation from the old document to the one inspected now. The tokens must go back to
// the centre that issued them before that centre is let go. The new document is read from
// inspectedDocument(), so the base class has to know it before this is called.
void DDVMediaInspectorPane::followDocument(const std::shared_ptr<KPLDoc> &model)
{
    if (m_observedCenter)
        for (const auto &token : std::as_const(m_observers))
            m_observedCenter->removeObserver(token);
    m_observers.clear();
    m_observedCenter.reset();
    m_model = model;
    const auto document = std::dynamic_pointer_cast<VRNDocument>(inspectedDocument());
    if (!m_model || !document)
        return;
    // The tree follows the model's changes as its commands complete.
    m_observedCenter = document->lazyNotificationCenter();
    if (!m_observedCenter)
        return;
    // Weak, because the centre holds on to the handler: a strong pointer would keep the pane alive
    // for as long as it observes, and the destructor that ends the observation would never run.
    const std::weak_ptr<Object> weakPane = self();
    m_observers.append(m_observedCenter->addObserver(
        QString(), nullptr,
        [weakPane](const NotificationPtr &) {
            if (auto pane = std::static_pointer_cast<DDVMediaInspectorPane>(weakPane.lock()))
                pane->reloadMedia();
        },
        this));
}

void DDVMediaInspectorPane::inspectDocument(const std::shared_ptr<Document> &document)
{
    // Read before the base class takes over the new document, so that the two can be compared
    // below.
    const auto before = inspectedDocument();
    VRNInspectorPaneController::inspectDocument(document);
    const auto sorvina = std::dynamic_pointer_cast<VRNDocument>(document);
    const auto model = sorvina ? sorvina->model() : nullptr;
    // Inspecting the same document again keeps the existing observer. The document is compared as
    // well as the model because two documents can both yield a null model.
    if (model != m_model || document != before)
        followDocument(model);
    // The tree must be filled before rows can be selected in it. The reload carries over the old
    // selection, and updateSelection then replaces it with the rows of the inspected objects if
    // there is a document.
    reloadMedia();
    updateSelection();
}

// Goes from each frame view through its controller to the frame and keeps the frame's content
// representation. A view that fails at some step, such as one whose frame has no content, is
// dropped, so the result may be shorter than the input or empty. These representations are the
// kind of object selectUsingContentRepresentations looks for.
QList<ObjectPtr> DDVMediaInspectorPane::filteredObjectsToInspect(const QList<ObjectPtr> &objects)
{
    QList<ObjectPtr> representations;
    for (const ObjectPtr &object : objects) {
        const auto *view = dynamic_cast<KPLFrameView *>(object.get());
        auto *controller = view ? dynamic_cast<KPLFrameController *>(view->controller()) : nullptr;
        const auto frame =
            controller
                ? std::dynamic_pointer_cast<KPLFrameRepresentation>(controller->representation())
                : nullptr;
        if (const auto content = frame ? frame->contentRepresentation() : nullptr)
            representations.append(content);
    }
    return representations;
}

void DDVMediaInspectorPane::inspectObjects(const QList<ObjectPtr> &objects)
{
    VRNInspectorPaneController::inspectObjects(objects);
    updateSelection();
}

void DDVMediaInspectorPane::reloadMedia()
{
    if (!m_outline)
        return;
    // The selection is saved as entities and not as row numbers, because rows shift when media
    // come and go. An entity that has no row after the reload drops out of the selection.
    const auto selected = selectedEntities();
    m_selecting = true;
    m_outline->reloadData();
    // Every medium shows its frames (the rows as the outline shows them).
    for (int row = 0; row < m_outline->numberOfRows(); ++row) {
        // The loop asks for the number of rows on every turn because expanding adds rows below the
        // current one. Two closed media with two frames each start as rows 0 and 1; expanding row
        // 0 moves the second medium to row 3, where the loop still reaches it, and there are six
        // rows in the end.
        const auto entity = mediaEntityOf(m_outline->itemAtRow(row));
        if (entity && !entity->childNodes().isEmpty() && !m_outline->isItemExpanded(entity))
            m_outline->expandItem(entity);
    }
    // Rows are looked up only now that expanding has settled their numbers.
    IndexSet rows;
    for (const auto &entity : selected) {
        const int row = m_outline->rowForItem(entity);
        if (row >= 0)
            rows.add(row);
    }
    m_outline->selectRowIndexes(rows, false);
    m_selecting = false;
    hookOutlineWidget();
    updateButtons();
    // The properties of a medium change with it (its file, its state).
    m_shownProperties.clear();
    m_propertyNodes.clear();
    updateProperties();
}

void DDVMediaInspectorPane::updateSelection()
{
    if (inspectedDocument())
        selectUsingContentRepresentations(inspectedObjects());
}

// Follows each representation both to its content's media proxy and to its frame, and asks the
// manager for the entity of that pair. The proxy alone would not tell which frame is meant when
// several use the same file. Representations that lack either one are passed over.
void DDVMediaInspectorPane::selectUsingContentRepresentations(
    const QList<ObjectPtr> &representations)
{
    const auto manager = mediaManager();
    if (!manager || !m_outline)
        return;
    IndexSet rows;
    for (const ObjectPtr &object : representations) {
        const auto representation = std::dynamic_pointer_cast<KPLContentRepresentation>(object);
        const auto content = representation ? representation->content() : nullptr;
        const auto proxy = content ? VRNMediaManager::mediaProxyOfContent(content.get()) : nullptr;
        const auto frame = representation ? std::dynamic_pointer_cast<KPLShapeRepresentation>(
                                                representation->shapeRepresentation())
                                          : nullptr;
        if (!proxy || !frame)
            continue;
        const auto entity = manager->mediaEntityForShapeRepresentation(frame.get(), proxy);
        if (!entity)
            continue;
        // The medium is opened first, because a frame inside a closed medium is not among the
        // shown rows and rowForItem could not find it.
        if (const auto parent = m_outline->parentForItem(entity))
            m_outline->expandItem(parent);
        const int row = m_outline->rowForItem(entity);
        if (row >= 0)
            rows.add(row);
    }
    // Frames without media leave the selection empty.
    m_outline->selectRowIndexes(rows, false);
    // Called directly as well as from the widget's selection handler, since that handler is not
    // connected until the widget exists.
    updateButtons();
    updateProperties();
}

// Requires a frame and throws std::invalid_argument for null. A frame without a content
// representation leaves the present selection alone, whereas an empty list given to
// selectUsingContentRepresentations would clear it.
void DDVMediaInspectorPane::selectForShapeRepresentation(
    const std::shared_ptr<KPLShapeRepresentation> &frame)
{
    if (!frame)
        throw std::invalid_argument("Invalid parameter not satisfying: aShapeRep != nil");
    if (const auto content = frame->contentRepresentation())
        selectUsingContentRepresentations({content});
}

// File rows and frame rows are returned alike, so selecting a file together with one of its frames
// gives two entities. Callers tell them apart by shapeRepresentation().
QList<std::shared_ptr<VRNDocumentMediaEntity>> DDVMediaInspectorPane::selectedEntities() const
{
    QList<std::shared_ptr<VRNDocumentMediaEntity>> entities;
    if (!m_outline)
        return entities;
    for (qint64 row : m_outline->selectedRowIndexes().indexes())
        if (auto entity = mediaEntityOf(m_outline->itemAtRow(int(row))))
            entities.append(entity);
    return entities;
}

// Leaves out rows without a proxy, in another media state than 0, without a bookmark, or whose
// bookmark resolves to an empty URL, so the list can be shorter than the selection. It is not made
// unique: two rows that resolve to the same file give its URL twice.
QList<QUrl> DDVMediaInspectorPane::bookmarkURLsOfSelectedEntities() const
{
    QList<QUrl> urls;
    for (const auto &entity : selectedEntities()) {
        const auto proxy = entity->representedObject();
        if (!proxy || proxy->mediaState() != 0 || !proxy->hasBookmark())
            continue;
        const QUrl url = proxy->resolvedBookmarkURL();
        if (!url.isEmpty())
            urls.append(url);
    }
    return urls;
}

// The inspected document presents the error if there is one; otherwise the application's hook
// does, provided it is set.
void DDVMediaInspectorPane::presentPaneError(const Error &error) const
{
    if (const auto document = inspectedDocument())
        document->presentError(error);
    else if (const auto &present = VRNAppKit::commandEntryHooks().presentError)
        present(error);
}

// Works on the rows that have a usable URL and beeps only if none has. The button is stricter: it
// is enabled only when every selected row has an accessible bookmark.
void DDVMediaInspectorPane::revealInFinder(Object *)
{
    const QList<QUrl> urls = bookmarkURLsOfSelectedEntities();
    if (urls.isEmpty()) {
        beep();
        return;
    }
    for (const QUrl &url : urls)
        qor::selectFile(url.toLocalFile());
}

void DDVMediaInspectorPane::openWithFinder(Object *)
{
    const QList<QUrl> urls = bookmarkURLsOfSelectedEntities();
    if (urls.isEmpty()) {
        beep();
        return;
    }
    for (const QUrl &url : urls)
        qor::openURL(url);
}

void DDVMediaInspectorPane::reloadFromOriginal(Object *)
{
    // The handler owns this pointer, so the pane lives until the alert is answered. The selection
    // is read at that time, not when the alert opens.
    const auto pane = std::static_pointer_cast<DDVMediaInspectorPane>(self());
    VRNBeginModalAlert(
        mediaPaneString("DDVUpdateMediaAlertTitle", "DDVMediaInspectorAdditional",
                        "Embed the files again from their sources?"),
        mediaPaneKitString(QStringLiteral("YES")), mediaPaneKitString(QStringLiteral("NO")),
        QString(), QStringLiteral("DDVMIPMReloadFromOriginal"), 1000,
        [pane](const VRNAlertPtr &, int answer) {
            // With any other answer the embedded copies stay as they are.
            if (answer != 1000)
                return;
            for (const auto &entity : pane->selectedEntities()) {
                // The button's check has already asked this of every row, but the selection may
                // have changed before the alert was answered, so each entity is asked again and
                // skipped if it cannot be updated.
                if (!entity->canUpdateEmbeddedMediaFromSource())
                    continue;
                Error error;
                // Those updated before a failure stay updated.
                if (!entity->updateEmbeddedMediaFromSource(&error)) {
                    pane->presentPaneError(error);
                    return;
                }
            }
            if (const auto document = pane->inspectedDocument())
                if (const auto undo = document->undoManager())
                    undo->setActionName(mediaPaneString(
                        "DDVMediaUpdated", "DDVMediaInspectorAdditional", "Embed Media"));
            pane->reloadMedia();
        },
        mediaPaneString("DDVUpdateMediaAlert", "DDVMediaInspectorAdditional",
                        "The embedded copies are replaced by the files they came from."));
}

void DDVMediaInspectorPane::reconnectMediaLink(Object *)
{
    const auto document = std::dynamic_pointer_cast<VRNDocument>(inspectedDocument());
    if (!document || !m_model)
        return;
    const auto entities = selectedEntities();
    // One kind of content for all rows: the file chosen must suit each.
    const auto registry = m_model->contentTypeRegistry();
    // Gathers the handler of each row, equal ones falling together. Two rows with the same handler
    // give a size of 1 and go on; rows with two different handlers give 2 and beep. A row with
    // neither a media type nor a frame adds nothing, so a selection of such rows alone gives 0 and
    // beeps as well.
    QSet<KPLContentTypeHandler *> handlers;
    bool unknown = false;
    for (const auto &entity : entities) {
        const auto proxy = entity->representedObject();
        KPLContentTypeHandler *handler = nullptr;
        // The medium's own type decides if it is known; otherwise the type of the content in the
        // row's frame takes its place.
        if (proxy && !proxy->mediaUTI().isEmpty()) {
            handler = registry ? registry->contentTypeHandlerForUTI(proxy->mediaUTI()) : nullptr;
        } else if (const auto frame = entity->shapeRepresentation()) {
            const auto representation = frame->contentRepresentation();
            const auto content = representation ? representation->content() : nullptr;
            const auto type = content ? content->contentType() : nullptr;
            handler = type ? type->contentTypeHandler() : nullptr;
        } else {
            continue;
        }
        // A null handler would count as one entry in the set, so rows of unknown kind alone would
        // pass the size test and the null pointer would be used for the panel. The flag rules that
        // out.
        if (!handler)
            unknown = true;
        handlers.insert(handler);
    }
    if (unknown || handlers.size() != 1) {
        beep();
        return;
    }
    OpenPanel panel;
    panel.setTitle(mediaPaneString("DDVReconnectMediaTitle", "DDVMediaInspectorAdditional",
                                   "Link to Another File"));
    panel.setAllowsMultipleSelection(false);
    // Exactly one handler, and not a null one, is left here, so the panel offers only types that
    // it can import.
    panel.setAllowedContentTypes((*handlers.begin())->supportedUTIsForImport());
    if (panel.runModal() != ModalResponseOK || panel.urls().isEmpty())
        return;
    reconnectDocumentMediaEntities(entities, panel.urls().first());
}

// Relinks by kind of row: a file row has its proxy pointed at the new file, while a frame row gets
// new content. The URL must be a local file and not empty, or std::invalid_argument is thrown.
void DDVMediaInspectorPane::reconnectDocumentMediaEntities(
    const QList<std::shared_ptr<VRNDocumentMediaEntity>> &entities, const QUrl &fileURL)
{
    if (fileURL.isEmpty() || !fileURL.isLocalFile())
        throw std::invalid_argument(
            "Invalid parameter not satisfying: aFileURL != nil && aFileURL.isFileURL");
    if (!m_model)
        return;
    const auto pane = std::static_pointer_cast<DDVMediaInspectorPane>(self());
    // A file row gets the new file at once; frame rows wait for the import.
    QList<std::shared_ptr<KPLShapeRepresentation>> frames;
    for (const auto &entity : entities) {
        const auto proxy = entity->representedObject();
        if (!proxy)
            break;
        if (const auto frame = entity->shapeRepresentation()) {
            frames.append(frame);
            continue;
        }
        Error error;
        // A failure ends the whole relinking: later rows are not tried and no import starts, but
        // file rows changed before it keep the new file.
        if (!proxy->setFileURL(fileURL, &error)) {
            presentPaneError(error);
            return;
        }
    }
    // File rows are finished at this point and shown as they now are; the rest concerns frame rows
    // alone.
    reloadMedia();
    if (frames.isEmpty())
        return;
    // One import serves all the frames: the file is read once and the success handler places the
    // resulting content in each of them.
    auto operation = KPLContentImportOperation::withFileURL(fileURL, m_model);
    if (!operation)
        return;
    const auto editor = inspectedDocumentEditorViewController();
    const auto documentView = editor ? editor->documentView() : nullptr;
    // The processing sheet while the file is read; it cannot be cancelled
    // and ends with the import.
    auto progress = create<QORProgress>(-1);
    progress->setCancellable(false);
    progress->setLocalizedDescription(QString());
    auto sheet = create<QORProcessingWindowController>();
    sheet->setTitle(mediaPaneKitString(QStringLiteral("PasteInPlace")));
    // On the window of the document view, else on the document's window.
    WindowPtr window = documentView ? documentView->window() : nullptr;
    // Stops at the first window controller that has a window. If none has one, no sheet appears
    // but the import still runs.
    if (const auto document = inspectedDocument(); !window && document)
        for (const auto &windowController : document->windowControllers())
            if ((window = windowController->window()))
                break;
    if (window)
        sheet->beginProcessingSheetForWindow(window, progress, {});
    // Options and handlers are set before the operation is queued, since it may start as soon as
    // it is. The adjust rule is given here for the import and again below for each command.
    operation->setImportOptions({{kKPLImportOptionAdjustRule, RelinkAdjustRule}});
    // The handlers own the pane, the frames and the sheet, so these last until the import ends.
    operation->setCompletionBlockWithSuccess(
        [pane, frames, sheet](KPLContentImportOperation &,
                              const std::shared_ptr<KPLContent> &content) {
            // The sheet is taken down first, before a command can fail and an error has to be
            // presented.
            sheet->hideProcessingWindow();
            const auto document = pane->inspectedDocument();
            for (const auto &frame : frames) {
                // Each frame gets a command of its own with the same content and name. A command
                // is processed only if preparing it succeeded. The first failure ends the loop,
                // and frames already processed keep their new content.
                auto command = VRNAppKit::createCommand<VRNSetContentCmd>();
                if (document)
                    command->setTarget(document);
                command->setAdjustRule(RelinkAdjustRule);
                command->setName(mediaPaneString("DDVReconnectedMedia",
                                                 "DDVMediaInspectorAdditional", "Relink Media"));
                Error error;
                if (!command->prepareWithContent(content, frame, &error) ||
                    !VRNAppKit::processCommand(command, &error)) {
                    pane->presentPaneError(error);
                    break;
                }
            }
            pane->reloadMedia();
        },
        [pane, sheet](KPLContentImportOperation &, const Error &error) {
            sheet->hideProcessingWindow();
            pane->presentPaneError(error);
        });
    // The import runs on the document view's own queue where there is one, and on the main queue
    // otherwise.
    const auto queue = documentView ? documentView->processingQueue() : nullptr;
    if (queue)
        queue->addOperation(operation);
    else
        OperationQueue::mainQueue().addOperation(operation);
}

// An empty selection refuses every action. Showing, opening and embedding need every selected row
// to qualify, so a single unsuitable row disables them. Relinking is allowed for any selection,
// because whether the rows share one kind of content is tested only in reconnectMediaLink, which
// beeps if they do not.
bool DDVMediaInspectorPane::validateUserInterfaceItem(const UserInterfaceItem &item) const
{
    const auto entities = selectedEntities();
    const QString action = item.action();
    if (entities.isEmpty())
        return false;
    if (action == QStringLiteral("revealInFinder:") || action == QStringLiteral("openWithFinder:"))
        return std::all_of(entities.cbegin(), entities.cend(), [](const auto &entity) {
            const auto proxy = entity->representedObject();
            return proxy && proxy->hasAccessibleBookmark();
        });
    if (action == QStringLiteral("reloadFromOriginal:"))
        return std::all_of(entities.cbegin(), entities.cend(), [](const auto &entity) {
            return entity->canUpdateEmbeddedMediaFromSource();
        });
    return action == QStringLiteral("reconnectMediaLink:");
}

namespace {

// Does for the properties outline what mediaEntityOf does for the media list: null for a null item
// or one of another class.
std::shared_ptr<DDVMediaPropertyNode> propertyNodeOf(const ObjectPtr &item)
{
    return std::dynamic_pointer_cast<DDVMediaPropertyNode>(item);
}

} // namespace

// A null item stands for the root, so its children are the top rows. The count must agree with
// childOfItem for the same item, which is why both read the same lists.
int DDVMediaInspectorPane::numberOfChildrenOfItem(OutlineView &outline, const ObjectPtr &item)
{
    if (&outline == m_propertiesOutline.get()) {
        if (!item)
            return int(m_propertyNodes.size());
        const auto node = propertyNodeOf(item);
        return node ? int(node->children.size()) : 0;
    }
    if (!item) {
        const auto manager = mediaManager();
        return manager ? int(manager->mediaEntities().size()) : 0;
    }
    const auto entity = mediaEntityOf(item);
    return entity ? int(entity->childNodes().size()) : 0;
}

ObjectPtr DDVMediaInspectorPane::childOfItem(OutlineView &outline, int index, const ObjectPtr &item)
{
    if (&outline == m_propertiesOutline.get()) {
        const auto node = propertyNodeOf(item);
        // The item is tested before the node, so that an item of another class gives no children
        // instead of the top rows. The conditional yields a temporary list, which the reference
        // keeps alive until the end of the block.
        const QList<ObjectPtr> &children =
            item ? (node ? node->children : QList<ObjectPtr>()) : m_propertyNodes;
        // An index outside the list gives null and not an access past its end.
        return index >= 0 && index < children.size() ? children.at(index) : nullptr;
    }
    QList<std::shared_ptr<VRNDocumentMediaEntity>> children;
    if (!item) {
        if (const auto manager = mediaManager())
            children = manager->mediaEntities();
    } else if (const auto entity = mediaEntityOf(item)) {
        children = entity->childNodes();
    }
    return index >= 0 && index < children.size() ? children.at(index) : nullptr;
}

// Only rows with children can be opened. A null item gives false in both outlines.
bool DDVMediaInspectorPane::isItemExpandable(OutlineView &outline, const ObjectPtr &item)
{
    if (&outline == m_propertiesOutline.get()) {
        const auto node = propertyNodeOf(item);
        return node && !node->children.isEmpty();
    }
    const auto entity = mediaEntityOf(item);
    return entity && !entity->childNodes().isEmpty();
}

// Chooses by outline first and by column second. In each outline the last return serves any column
// not named before it, which is how the key column and the name column get their text.
QVariant DDVMediaInspectorPane::objectValueForTableColumn(OutlineView &outline, TableColumn *column,
                                                          const ObjectPtr &item)
{
    if (!column)
        return {};
    if (&outline == m_propertiesOutline.get()) {
        const auto node = propertyNodeOf(item);
        if (!node)
            return {};
        return column->identifier() == PropertyValueColumn ? node->value : node->key;
    }
    const auto entity = mediaEntityOf(item);
    if (!entity)
        return {};
    if (column->identifier() == CautionColumn) {
        const QIcon icon = warningIcon(int(entity->stateIcon()));
        // An available medium has a null icon and gets an empty variant, so its warning cell stays
        // blank.
        return icon.isNull() ? QVariant() : QVariant::fromValue(icon);
    }
    if (column->identifier() == QStringLiteral("page"))
        return entity->pageString();
    return entity->mediaName();
}

QString DDVMediaInspectorPane::toolTipForTableColumn(OutlineView &outline, TableColumn *column,
                                                     const ObjectPtr &item)
{
    if (&outline == m_propertiesOutline.get()) {
        const auto node = propertyNodeOf(item);
        // In the properties outline the tip belongs to the whole line, whichever column is pointed
        // at.
        return node ? node->toolTip : QString();
    }
    const auto entity = mediaEntityOf(item);
    if (!entity || !column || column->identifier() != CautionColumn)
        return {};
    // The texts explain the signs drawn by warningIcon: red for a missing file, orange for a
    // changed one, grey for none at all. An available medium has no sign and so no tip, and a new
    // state needs a case in both switches.
    switch (entity->stateIcon()) {
    case VRNMediaEntityStateIcon::Unavailable:
        return mediaPaneString("DDVMediaInspectorMissing", "Inspector", "The file is missing.");
    case VRNMediaEntityStateIcon::PartiallyAvailable:
        return mediaPaneString("DDVMediaInspectorChanged", "Inspector",
                               "The file has changed since it was placed.");
    case VRNMediaEntityStateIcon::Caution:
        return mediaPaneString("DDVMediaInspectorNoMedium", "Inspector", "No file.");
    case VRNMediaEntityStateIcon::Available:
        break;
    }
    return {};
}

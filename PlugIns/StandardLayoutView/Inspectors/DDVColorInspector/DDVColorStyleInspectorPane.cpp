/*
 * Lists the colours of the inspected document, or the application's when there is none, and
 * applies a clicked one to the selected frames, the edited text or the default frame style.
 * inspectDocument picks the colour manager, reloadColors turns it into m_rows, the filtered list
 * behind the table, and followSelectedColors marks the rows that match the selection.
 * m_destination and m_hint decide what a click sets and which kinds of colour are listed. Row
 * numbers count the filtered list, so code that addresses the manager first finds the style by
 * identity. The dialogs' edits are gathered in command sequences, one undo step each.
 */
#include "DDVColorStyleInspectorPane.h"
#include "DDVEditColorStyleDialogController.h"
#include "DDVEditGradationColorStyleDialogController.h"

#include "DocumentEditors/Abstract/DDVDocView.h"
#include "DocumentEditors/Abstract/DDVPlugInStrings.h"

#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"

#include "DocumentDomains/VRNDocumentDomainUIProtocol/VRNDocumentDomainUIProtocol.h"
#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLFrameController/KPLFrameView.h"
#include "DocumentModel/KPLFrameStyle/KPLFrameStyle.h"
#include "DocumentModel/KPLGradationColor/KPLGradationColor.h"
#include "DocumentModel/KPLRepresentation/KPLRepresentation.h"
#include "DocumentModel/KPLRepresentationController/KPLRepresentationController.h"
#include "DocumentModel/KPLTextContainerView/KPLTextContainerView.h"
#include "DocumentModel/KPLTextContainerView/KPLTextContainerViewSharing.h"
#include "DocumentModel/Rasterisation/KPLRasterizer.h"
#include "DocumentModelCommands/Styles/VRNAddStyleCmd.h"
#include "DocumentModelCommands/Styles/VRNDuplicateStyleCmd.h"
#include "DocumentModelCommands/Styles/VRNMoveStyleCmd.h"
#include "DocumentModelCommands/Styles/VRNSortStylesCmd.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainServer.h"
#include "Styles/VRNKPLStyleRemoveDialog/VRNKPLStyleRemoveDialog.h"
#include "Styles/VRNStyleLists/StyleManagerViewModelStyleLists.h"
#include "TextSystem/VRNTextAttributeRunProxy/VRNTextAttributeRunProxy.h"
#include "ViewModels/VRNKPLColorManagerViewModel/VRNKPLColorManagerViewModel.h"
#include "ViewModels/VRNKPLColorViewModel/VRNKPLColorViewModel.h"
#include "ViewModels/VRNKPLFillStyleViewModel/VRNKPLFillStyleViewModel.h"
#include "ViewModels/VRNKPLFrameStyleManagerViewModel/VRNKPLFrameStyleManagerViewModel.h"
#include "ViewModels/VRNKPLFrameStyleViewModel/VRNKPLFrameStyleViewModel.h"
#include "ViewModels/VRNKPLGradationColorViewModel/VRNKPLGradationColorViewModel.h"
#include "ViewModels/VRNKPLRasterizerViewModel/VRNKPLRasterizerViewModel.h"

#include "AppKit/QORBinding/QORArrayController.h"
#include "Commands/ApplicationCommands.h"

#include "Categories/ObjectCopying.h"
#include "Categories/StringExtensions.h"
#include "Documents/DocumentController.h"
#include "Foundation/UndoManager.h"
#include "Foundation/UserDefaults.h"
#include "Interface/Alert.h"
#include "Interface/Button.h"
#include "Interface/ColorPanel.h"
#include "Interface/DraggingInfo.h"
#include "Interface/Menu.h"
#include "Interface/MenuItem.h"
#include "Interface/Pasteboard.h"
#include "Interface/SegmentedControl.h"
#include "Interface/TableColumn.h"
#include "Interface/TableView.h"
#include "Interface/View.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Error.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QTableView>

using namespace platform;

const QString DDVColorStyleInspectorPaneIdentifier = QStringLiteral("DDVColorStyleInspectorPane");

// These strings tie the controls and menu items made in loadView to the methods, and
// validateUserInterfaceItem compares against them too. A name changed here has to change in all
// three places.
PLATFORM_DEFINE_CLASS(DDVColorStyleInspectorPane, [](Class &c) {
    c.addAction(QStringLiteral("handleTableViewItemClick:"),
                &DDVColorStyleInspectorPane::handleTableViewItemClick);
    c.addAction(QStringLiteral("editColor:"), &DDVColorStyleInspectorPane::editColor);
    c.addAction(QStringLiteral("newColor:"), &DDVColorStyleInspectorPane::newColor);
    c.addAction(QStringLiteral("takeDestinationFrom:"),
                &DDVColorStyleInspectorPane::takeDestinationFrom);
    c.addAction(QStringLiteral("newGradationColor:"),
                &DDVColorStyleInspectorPane::newGradationColor);
    c.addAction(QStringLiteral("renameColor:"), &DDVColorStyleInspectorPane::renameColor);
    c.addAction(QStringLiteral("removeColor:"), &DDVColorStyleInspectorPane::removeColor);
    c.addAction(QStringLiteral("duplicateColor:"), &DDVColorStyleInspectorPane::duplicateColor);
    c.addAction(QStringLiteral("sortColorsByName:"), &DDVColorStyleInspectorPane::sortColorsByName);
    c.addAction(QStringLiteral("sortColorsByValue:"),
                &DDVColorStyleInspectorPane::sortColorsByValue);
    c.addAction(QStringLiteral("loadColorList:"), &DDVColorStyleInspectorPane::loadColorList);
    c.addAction(QStringLiteral("saveColorList:"), &DDVColorStyleInspectorPane::saveColorList);
    c.addAction(QStringLiteral("handleTableViewDoubleClick:"),
                &DDVColorStyleInspectorPane::handleTableViewDoubleClick);
})

namespace {

constexpr double ColorPaneHeight = 330;
// The kinds are bits of one mask. EveryColorType is 30 = 2 + 4 + 8 + 16, and colorTypeMask takes
// bits away from it: 30 without the gradation bit is 26.
constexpr unsigned PlainColorType = 2;
constexpr unsigned GradationColorType = 4;
constexpr unsigned EveryColorType = 30;

// The list's columns, and what a row observes of its colour.
const QString ColorColumnIdentifier = QStringLiteral("colorColumn");
const QString ProtectedColumnIdentifier = QStringLiteral("protectedColumn");
const QString ColorSpaceColumnIdentifier = QStringLiteral("colorspaceColumn");
// The same list serves to add the observers in observeVisibleItem, to remove them in
// forgetVisibleItems and to recognise their changes in observeValueForKeyPath. Keeping it in one
// place keeps adding and removing in balance.
const QStringList &observedRowKeys()
{
    static const QStringList keys = {QStringLiteral("labelColor"), QStringLiteral("protected"),
                                     QStringLiteral("colorImage")};
    return keys;
}

// What a click sets for each hint (fill, outline, shadow): the visibility
// switch of the frame's controller, and the model path from a frame (or a
// frame style) to the style or rasterizer that holds the colour, with the
// colour's key there.
struct FrameColorPaths
{
    const char *visibility;
    const char *holder;
    const char *colorKey;
};

// A hint above 2 gets the paths of the fill, which only keeps the index inside the table. The
// callers therefore test m_hint > 2 first; without that an unknown hint would recolour the fill.
const FrameColorPaths &frameColorPaths(unsigned hint)
{
    static const FrameColorPaths paths[] = {
        {"interiorVisiblyState", "fillStyle", "color"},
        {"outlineVisiblyState", "lineStyle.lineStrokeStyle.rasterizerGroup.firstRasterizer",
         "colorStyle"},
        {"shadowVisiblyState", "shadowStyle.shadowFillStyle.rasterizerGroup.firstRasterizer",
         "colorStyle"}};
    return paths[hint < 3 ? hint : 0];
}

// Sets the colour through the view model of the style or rasterizer that
// holds it, whose setter is an undoable property command.
void setColorAtPath(const ObjectPtr &root, const FrameColorPaths &paths, const KPLColorPtr &color)
{
    if (!root)
        return;
    const ObjectPtr holder =
        objectFromVariant(root->valueForKeyPath(QString::fromLatin1(paths.holder)));
    // The holder's class decides the view model: outline and shadow lead to a rasterizer, the fill
    // to a style. When the path leads nowhere or to another class, both casts give null, no view
    // model is made and nothing is set.
    std::shared_ptr<VRNViewModel> viewModel;
    if (auto rasterizer = std::dynamic_pointer_cast<KPLRasterizer>(holder))
        viewModel = VRNKPLRasterizerViewModel::viewModelOfRasterizerClass(rasterizer);
    else if (auto style = std::dynamic_pointer_cast<KPLGenericStyle>(holder))
        viewModel = VRNKPLGenericStyleViewModel::viewModelForStyle<VRNKPLFillStyleViewModel>(style);
    if (viewModel)
        viewModel->setValueForKey(toVariant(color), QString::fromLatin1(paths.colorKey));
}

// The colour the style or rasterizer at the paths holds, or null.
KPLColorPtr colorAtPath(const ObjectPtr &root, const FrameColorPaths &paths)
{
    if (!root)
        return nullptr;
    const ObjectPtr holder =
        objectFromVariant(root->valueForKeyPath(QString::fromLatin1(paths.holder)));
    if (!holder)
        return nullptr;
    return std::dynamic_pointer_cast<KPLColor>(
        objectFromVariant(holder->valueForKey(QString::fromLatin1(paths.colorKey))));
}

// Null stands for a hint without a text colour. applyColorToText tests for it, and
// colorViewModelsForSelectedObjects has returned before it could ask with such a hint.
const char *textColorKey(unsigned hint)
{
    switch (hint) {
    case 0:
        return "foregroundDocumentColor";
    case 1:
        return "strokeDocumentColor";
    case 2:
        return "shadowDocumentColor";
    default:
        return nullptr;
    }
}

} // namespace

DDVColorStyleInspectorPane::DDVColorStyleInspectorPane() = default;

DDVColorStyleInspectorPane::~DDVColorStyleInspectorPane()
{
    // The row colours, the colour manager's view model and the table know this pane by a raw
    // pointer, so each of them has to let go of it here. Passing true drops the observers of the
    // rows still listed as well.
    forgetVisibleItems(true);
    endObservingModel();
    if (m_colorManagerViewModel)
        m_colorManagerViewModel->removeObserver(this, QStringLiteral("styleViewModels"));
    for (const auto &token : m_observers)
        NotificationCenter::defaultCenter()->removeObserver(token);
    if (m_table) {
        m_table->setDataSource(nullptr);
        m_table->setDelegate(nullptr);
    }
}

void DDVColorStyleInspectorPane::init()
{
    VRNInspectorPaneController::init();
    setTitle(ddvInspectorString(QStringLiteral("DDVColorInspectorTitle")));
    const auto defaults = UserDefaults::standardUserDefaults();
    // A negative default is raised to 0 before the cast, which would otherwise make 4294967295 of
    // -1. A value that is too large is kept; the tests of m_hint > 2 and of m_destination further
    // down then treat it as having no target.
    m_destination = unsigned(std::max<qint64>(0, defaults->integerForKey(DDVColorDestinationKey)));
    m_hint = unsigned(std::max<qint64>(0, defaults->integerForKey(DDVColorDestinationHintKey)));
    m_proxyController = create<QORArrayController>();
    // updateAttributeRunProxies sets this controller's content but no selection, while
    // applyColorToText and colorViewModelsForSelectedObjects work on the selection. Selecting
    // everything joins the two, so that a colour reaches each run of the selected text.
    m_proxyController->setSelectsAll(true);
    m_selectedColorsController = create<QORArrayController>();
}

QString DDVColorStyleInspectorPane::paneIdentifier() const
{
    return DDVColorStyleInspectorPaneIdentifier;
}

// Turns the selected views into their controllers, one for each model object. A frame shown by two
// views has two controllers but one representation; without the test a click would set its colour
// twice and the list would count it twice. Objects that are not frame views, or whose controller
// is of another class, are left out. The order of the selection is kept.
QList<ObjectPtr>
DDVColorStyleInspectorPane::filteredObjectsToInspect(const QList<ObjectPtr> &objects)
{
    QList<ObjectPtr> controllers;
    QList<const void *> representations;
    for (const ObjectPtr &object : objects) {
        auto *view = dynamic_cast<KPLFrameView *>(object.get());
        auto *controller =
            view ? dynamic_cast<KPLRepresentationController *>(view->controller()) : nullptr;
        if (!controller)
            continue;
        const void *representation = controller->representation().get();
        if (representations.contains(representation))
            continue;
        representations.append(representation);
        controllers.append(controller->self());
    }
    return controllers;
}

void DDVColorStyleInspectorPane::loadView()
{
    // The list takes whatever height and width the panel gives the pane;
    // the controls above it keep to the top, the buttons below to the
    // bottom.
    auto view = create<View>(Rect(0, 0, PaneWidth, ColorPaneHeight));
    view->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
    // Turns a distance from the top into the view's bottom-up coordinates: the first control, 8
    // from the top and 24 high, starts at 330 - 8 - 24 = 298. This holds for the height at
    // creation; when the pane is resized the autoresizing masks take over.
    const auto at = [](double x, double top, double w, double h) {
        return Rect(x, ColorPaneHeight - top - h, w, h);
    };
    // Only an empty text counts as missing here, whereas listLabel further down also takes the key
    // itself as a sign of a missing text.
    const auto label = [](const char *key, const char *fallback) {
        const QString text = ddvInspectorString(QString::fromLatin1(key));
        return text.isEmpty() ? QString::fromLatin1(fallback) : text;
    };
    m_destinationControl = create<SegmentedControl>(at(8, 8, 248, 24));
    m_destinationControl->setSegmentCount(2);
    m_destinationControl->setLabel(label("DDVColorInspectorFrames", "Frames"), 0);
    m_destinationControl->setLabel(label("DDVColorInspectorText", "Text"), 1);
    m_destinationControl->setTarget(self());
    m_destinationControl->setAction(QStringLiteral("takeDestinationFrom:"));
    view->addSubview(m_destinationControl);
    m_hintControl = create<SegmentedControl>(at(8, 38, 248, 24));
    m_hintControl->setSegmentCount(3);
    m_hintControl->setTarget(self());
    m_hintControl->setAction(QStringLiteral("takeDestinationFrom:"));
    view->addSubview(m_hintControl);

    m_destinationControl->setAutoresizingMask(ViewWidthSizable | ViewMinYMargin);
    m_hintControl->setAutoresizingMask(ViewWidthSizable | ViewMinYMargin);
    // The table scrolls its rows itself (wheel, arrow keys, Page Up and
    // Down, Home and End).
    m_table = create<TableView>(at(8, 68, 248, 192));
    m_table->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
    // The colour (tag, swatch and name), the lock of a protected colour and
    // the image of its kind or colour space.
    auto column = std::make_shared<TableColumn>(ColorColumnIdentifier);
    column->init();
    column->setWidth(196);
    column->setTitle(label("DDVColorInspectorColorColumn", "Colour"));
    m_table->addTableColumn(column);
    for (const QString &identifier : {ProtectedColumnIdentifier, ColorSpaceColumnIdentifier}) {
        auto small = std::make_shared<TableColumn>(identifier);
        small->init();
        small->setWidth(24);
        small->setTitle(QString());
        m_table->addTableColumn(small);
    }
    // The two narrow columns keep their width at the right edge; the colour
    // column takes what is left, so all three show in a narrow panel.
    if (auto *grid = qobject_cast<QTableView *>(m_table->controlWidget())) {
        // In Qt a stretched last section overrides the resize mode of that section. Left on, it
        // would widen the colour-space column in spite of the Fixed mode set below.
        grid->horizontalHeader()->setStretchLastSection(false);
        grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int narrow = 1; narrow < 3; ++narrow)
            grid->horizontalHeader()->setSectionResizeMode(narrow, QHeaderView::Fixed);
    }
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    m_table->setAllowsMultipleSelection(true);
    m_table->setTarget(self());
    m_table->setAction(QStringLiteral("handleTableViewItemClick:"));
    view->addSubview(m_table);
    m_newButton = create<Button>(at(8, 266, 120, 26), label("DDVColorInspectorCTNewColor", "New"));
    m_newButton->setTarget(self());
    m_newButton->setAction(QStringLiteral("newColor:"));
    view->addSubview(m_newButton);
    m_editButton =
        create<Button>(at(136, 266, 120, 26), label("DDVColorInspectorCTEditColor", "Edit"));
    m_editButton->setTarget(self());
    m_editButton->setAction(QStringLiteral("editColor:"));
    view->addSubview(m_editButton);
    m_newButton->setAutoresizingMask(ViewMaxYMargin);
    m_editButton->setAutoresizingMask(ViewMaxYMargin);
    // Texts of the list's commands: the fallback for a key the table lacks.
    const auto listLabel = [](const char *key, const char *fallback) {
        const QString name = QString::fromLatin1(key);
        const QString text = ddvInspectorString(name);
        return text.isEmpty() || text == name ? QString::fromUtf8(fallback) : text;
    };
    m_newGradationButton = create<Button>(
        at(8, 296, 120, 26), listLabel("DDVColorInspectorCTNewGradationColor", "New Gradation"));
    m_newGradationButton->setTarget(self());
    m_newGradationButton->setAction(QStringLiteral("newGradationColor:"));
    view->addSubview(m_newGradationButton);
    m_removeButton = create<Button>(at(136, 296, 120, 26),
                                    listLabel("DDVColorInspectorCTRemoveColor", "Remove"));
    m_removeButton->setTarget(self());
    m_removeButton->setAction(QStringLiteral("removeColor:"));
    view->addSubview(m_removeButton);
    m_newGradationButton->setAutoresizingMask(ViewMaxYMargin);
    m_removeButton->setAutoresizingMask(ViewMaxYMargin);
    m_table->setDoubleAction(QStringLiteral("handleTableViewDoubleClick:"));

    // Every command of the list in the table's menu.
    m_menu = create<Menu>(listLabel("DDVColorInspectorTitle", "Colours"));
    // The items get no enabled state here: validateUserInterfaceItem decides it from the action
    // string, so an item with a new action needs a branch there as well as an entry in the class's
    // action list.
    const auto addItem = [&](const char *key, const char *fallback, const char *action) {
        auto item = create<MenuItem>(listLabel(key, fallback), QString::fromLatin1(action));
        item->setTarget(self());
        m_menu->addItem(item);
    };
    addItem("DDVColorInspectorCTNewColor", "New", "newColor:");
    addItem("DDVColorInspectorCTNewGradationColor", "New Gradation", "newGradationColor:");
    addItem("DDVColorInspectorCTEditColor", "Edit", "editColor:");
    addItem("DDVColorInspectorCTRenameColor", "Rename", "renameColor:");
    addItem("DDVColorInspectorCTDuplicateColor", "Duplicate", "duplicateColor:");
    addItem("DDVColorInspectorCTRemoveColor", "Remove", "removeColor:");
    m_menu->addItem(MenuItem::separatorItem());
    addItem("DDVColorInspectorSortColorName", "Sort by Name", "sortColorsByName:");
    addItem("DDVColorInspectorSortColorValue", "Sort by Value", "sortColorsByValue:");
    m_menu->addItem(MenuItem::separatorItem());
    addItem("DDVColorInspectorCTLoadColorList", "Load Colour List...", "loadColorList:");
    addItem("DDVColorInspectorCTSaveColorList", "Save Colour List...", "saveColorList:");
    m_table->setMenu(m_menu);
    setView(view);
}

void DDVColorStyleInspectorPane::viewDidLoad()
{
    VRNInspectorPaneController::viewDidLoad();
    // The notification blocks hold the pane weakly. With a strong pointer the notification centre
    // would keep the pane alive, and the destructor that removes the blocks would not run.
    std::weak_ptr<DDVColorStyleInspectorPane> weak =
        std::static_pointer_cast<DDVColorStyleInspectorPane>(self());
    const auto center = NotificationCenter::defaultCenter();
    m_observers.append(
        center->addObserver(KPLTextContainerViewDidChangeAttributeRunProxiesNotification, nullptr,
                            [weak](const NotificationPtr &) {
                                if (auto pane = weak.lock())
                                    pane->updateAttributeRunProxies();
                            }));
    m_observers.append(center->addObserver(VRNSorvinaDocumentViewTextSelectionDidChangeNotification,
                                           nullptr, [weak](const NotificationPtr &notification) {
                                               if (auto pane = weak.lock())
                                                   pane->handleTextSelectionChange(notification);
                                           }));
    // The moved-rows type of the colour manager ("KPLColor_MovedRows").
    m_table->registerForDraggedTypes({QStringLiteral("KPLColor_MovedRows")});
    registerInspectorControls({{QStringLiteral("colorTable"), m_table},
                               {QStringLiteral("destination"), m_destinationControl},
                               {QStringLiteral("hint"), m_hintControl},
                               {QStringLiteral("newColorButton"), m_newButton},
                               {QStringLiteral("editColorButton"), m_editButton},
                               {QStringLiteral("newGradationButton"), m_newGradationButton},
                               {QStringLiteral("removeColorButton"), m_removeButton}});
    // With no document inspected yet the list shows the application's colours.
    if (!m_colorManagerViewModel)
        inspectDocument(inspectedDocument());
    // The proxies are set first because the next call reads the colours of the text runs from
    // them. This call may already follow colours while the rows are not loaded yet;
    // colorDestinationDidChange then loads the rows and follows once more with FollowAlways, so
    // the final choice is made on the full list.
    updateAttributeRunProxies();
    colorDestinationDidChange();
}

void DDVColorStyleInspectorPane::inspectDocument(const std::shared_ptr<Document> &document)
{
    // Observation moves along with the document. The old tokens are given back before the base
    // class takes the new document, and beginObservingModel reads inspectedDocument(), so it has
    // to come after that.
    endObservingModel();
    VRNInspectorPaneController::inspectDocument(document);
    const auto vrnDocument = std::dynamic_pointer_cast<VRNDocument>(document);
    const auto model = vrnDocument ? vrnDocument->model() : nullptr;
    // Without a document (or a model without managers) the pane lists the
    // application's colours and works on the application's frame styles.
    if (model != m_documentModel || !m_colorManagerViewModel) {
        // This branch is also taken for an unchanged model as long as there is no colour view
        // model. At the first call without a document both models are null, and comparing them
        // alone would leave the list without any manager.
        m_documentModel = model;
        KPLGenericStyleManagerPtr colors = model ? model->colorManager() : nullptr;
        if (!colors)
            colors = KPLDefaultStyleManager<KPLColorManager>();
        setColorManagerViewModel(colors
                                     ? VRNKPLGenericStyleManagerViewModel::viewModelForStyleManager<
                                           VRNKPLColorManagerViewModel>(colors)
                                     : nullptr);
        KPLGenericStyleManagerPtr frameStyles = model ? model->frameStyleManager() : nullptr;
        if (!frameStyles)
            frameStyles = KPLDefaultStyleManager<KPLFrameStyleManager>();
        m_frameStyleManagerViewModel =
            frameStyles ? VRNKPLGenericStyleManagerViewModel::viewModelForStyleManager<
                              VRNKPLFrameStyleManagerViewModel>(frameStyles)
                        : nullptr;
    }
    beginObservingModel();
    // Before the view exists only the managers and the observation are set up; viewDidLoad makes
    // the two calls below itself once there are controls to fill.
    if (!isViewLoaded())
        return;
    colorDestinationDidChange();
    updateAttributeRunProxies();
}

void DDVColorStyleInspectorPane::inspectObjects(const QList<ObjectPtr> &objects)
{
    // Other frames chosen: the list chooses their colours. The same frames
    // inspected again leave the rows the user chose.
    const bool otherFrames = inspectedObjects() != objects;
    // The comparison above has to come before this call, which makes the new objects the inspected
    // ones; afterwards there would be nothing left to compare with.
    VRNInspectorPaneController::inspectObjects(objects);
    if (m_table)
        followSelectedColors(otherFrames ? FollowAlways : FollowChanges);
}

void DDVColorStyleInspectorPane::beginObservingModel()
{
    // Changes of the document's colours redraw the list; a change of its
    // model that gave the selection other colours (a new fill, an undo)
    // chooses them. Any other change leaves the rows the user chose.
    const auto document = std::dynamic_pointer_cast<VRNDocument>(inspectedDocument());
    // The centre is kept in a member so that endObservingModel takes the tokens from the centre
    // they were added to, even when inspectedDocument() already answers another document.
    m_observedCenter = document ? document->lazyNotificationCenter() : nullptr;
    if (!m_observedCenter)
        return;
    const std::weak_ptr<Object> weakPane = self();
    // The empty name asks for the centre's notifications whatever their name, so the block tests
    // the name itself. It can run often, which makes the early return of
    // followSelectedColors(FollowChanges) matter: it ends there unless the selection's styles are
    // different ones.
    m_modelObservers.append(m_observedCenter->addObserver(
        QString(), nullptr,
        [weakPane](const NotificationPtr &notification) {
            const auto pane = std::static_pointer_cast<DDVColorStyleInspectorPane>(weakPane.lock());
            if (!pane || !pane->m_table)
                return;
            if (notification->name() == KPLColorDidChangeNotificationName)
                pane->m_table->setNeedsDisplay(true);
            pane->followSelectedColors(FollowChanges);
        },
        this));
}

// Can be called any number of times: once the tokens are cleared and the centre is reset, a
// further call does nothing. inspectDocument calls it before each change and the destructor once
// more.
void DDVColorStyleInspectorPane::endObservingModel()
{
    if (m_observedCenter)
        for (const auto &token : std::as_const(m_modelObservers))
            m_observedCenter->removeObserver(token);
    m_modelObservers.clear();
    m_observedCenter.reset();
}

// The old view model is left before the new one is taken, because the observer is registered as a
// raw pointer and the destructor only removes it from the current one. Null is allowed and gives
// an empty list at the next reloadColors. The rows are not loaded here: inspectDocument does that
// afterwards through colorDestinationDidChange.
void DDVColorStyleInspectorPane::setColorManagerViewModel(
    const std::shared_ptr<VRNKPLColorManagerViewModel> &viewModel)
{
    if (m_colorManagerViewModel)
        m_colorManagerViewModel->removeObserver(this, QStringLiteral("styleViewModels"));
    m_colorManagerViewModel = viewModel;
    if (m_colorManagerViewModel)
        m_colorManagerViewModel->addObserver(this, QStringLiteral("styleViewModels"));
}

void DDVColorStyleInspectorPane::observeValueForKeyPath(const QString &keyPath, Object *object,
                                                        const KeyValueChange &change, void *context)
{
    // The sender is tested before the key. A change of the manager's styles can shift any row, so
    // the whole list is rebuilt and followed again; a change of one row's label, lock or image
    // reloads that row alone.
    if (object == m_colorManagerViewModel.get()) {
        reloadColors();
        followSelectedColors(FollowChanges);
        return;
    }
    if (observedRowKeys().contains(keyPath)) {
        reloadRowForViewModel(object);
        return;
    }
    VRNInspectorPaneController::observeValueForKeyPath(keyPath, object, change, context);
}

void DDVColorStyleInspectorPane::setColorDestination(unsigned destination)
{
    // The value also goes to the user defaults, where init finds it when the next pane is made.
    m_destination = destination;
    UserDefaults::standardUserDefaults()->setInteger(destination, DDVColorDestinationKey);
    colorDestinationDidChange();
}

void DDVColorStyleInspectorPane::setColorDestinationHint(unsigned hint)
{
    m_hint = hint;
    UserDefaults::standardUserDefaults()->setInteger(hint, DDVColorDestinationHintKey);
    colorDestinationDidChange();
}

void DDVColorStyleInspectorPane::takeDestinationFrom(Object *sender)
{
    // A negative segment index counts as the first segment; the cast alone would make a very large
    // number of it, which fits no destination and no hint.
    if (sender == m_destinationControl.get())
        setColorDestination(unsigned(std::max(0, m_destinationControl->selectedSegment())));
    else if (sender == m_hintControl.get())
        setColorDestinationHint(unsigned(std::max(0, m_hintControl->selectedSegment())));
    // The setters above have followed the colours with the proxies of the earlier destination.
    // This call fills the proxies for Text, or empties them for Frames, and for Text follows again
    // if the colours turn out to be different.
    updateAttributeRunProxies();
}

// Narrows the kinds the document's domain allows to those the current target can take. With all 30
// allowed, list type 0 keeps 30, types 1 and 3 keep 30 & 2 = 2, the plain colours, and type 2
// keeps 30 & ~4 = 26, everything but gradations. A kind the domain excludes is not brought back.
unsigned DDVColorStyleInspectorPane::colorTypeMask() const
{
    unsigned mask = m_domainColorTypes;
    if (m_listType == 1 || m_listType == 3)
        mask &= PlainColorType;
    else if (m_listType == 2)
        mask &= ~GradationColorType;
    return mask;
}

void DDVColorStyleInspectorPane::colorDestinationDidChange()
{
    // Fill and outline of a frame give list type 0 and its shadow type 1; for text the numbers are
    // 2 and 3. So shadows list plain colours only, and text lists no gradations. An unknown
    // destination or hint leaves the type as it was.
    if (m_destination == 0 && m_hint <= 2)
        m_listType = m_hint == 2 ? 1 : 0;
    else if (m_destination == 1 && m_hint <= 2)
        m_listType = m_hint == 2 ? 3 : 2;
    // The domain's types come before the reload, because reloadColors filters with colorTypeMask,
    // which starts from them. The rows in turn have to be loaded before followSelectedColors can
    // find the followed colours among them.
    updateDomainColorTypes();
    if (m_destinationControl) {
        showDestination();
        reloadColors();
        followSelectedColors(FollowAlways);
    }
}

void DDVColorStyleInspectorPane::updateDomainColorTypes()
{
    // The inspected document's domain says which kinds of colour its users
    // work with; a model that names no domain leaves the types as they are.
    if (!m_documentModel) {
        m_domainColorTypes = EveryColorType;
        return;
    }
    const QString identifier = m_documentModel->documentDomainIdentifier();
    if (identifier.isEmpty())
        return;
    // Every kind stays allowed when the domain is not known to the server, when it does not
    // implement the interface protocol, or when the inspected document is not a VRNDocument.
    unsigned types = EveryColorType;
    const auto domain =
        VRNDocumentDomainServer::sharedDocumentDomainServer().domainWithIdentifier(identifier);
    auto *domainUI = dynamic_cast<VRNDocumentDomainUIProtocol *>(domain.get());
    const auto document = std::dynamic_pointer_cast<VRNDocument>(inspectedDocument());
    if (domainUI && document)
        types = unsigned(domainUI->allowedUserColorTypesForDocument(*document));
    m_domainColorTypes = types;
}

// Decides whose colours the list marks. Text has no substitute: without edited text nothing is
// followed. For frames, a missing selection or document leads to the default frame style, which is
// also what applyColorToFrames recolours when no frame is selected, so the marked row and the
// effect of a click agree.
QList<std::shared_ptr<VRNKPLColorViewModel>>
DDVColorStyleInspectorPane::colorViewModelsToSelect() const
{
    if (m_destination == 1)
        return colorViewModelsForSelectedObjects();
    if (m_documentModel && !inspectedObjects().isEmpty())
        return colorViewModelsForSelectedObjects();
    return defaultColorViewModels();
}

// Repeated colours are kept: three frames with the same fill give three entries, which
// updateColorSelection reduces to one row because it gathers rows in an index set. A frame or run
// that has no colour at the path adds nothing.
QList<std::shared_ptr<VRNKPLColorViewModel>>
DDVColorStyleInspectorPane::colorViewModelsForSelectedObjects() const
{
    QList<std::shared_ptr<VRNKPLColorViewModel>> colors;
    const auto add = [&colors](const KPLColorPtr &color) {
        if (color)
            colors.append(VRNKPLColorViewModel::viewModelForColor(color));
    };
    if (m_hint > 2)
        return colors;
    if (m_destination == 0) {
        // One colour per selected frame.
        const FrameColorPaths &paths = frameColorPaths(m_hint);
        for (const ObjectPtr &controller : inspectedObjects()) {
            auto *represented = dynamic_cast<KPLRepresentationController *>(controller.get());
            add(colorAtPath(represented ? ObjectPtr(represented->representation()) : nullptr,
                            paths));
        }
    } else if (m_destination == 1) {
        // One colour per selected run of the edited text.
        const QString key = QString::fromLatin1(textColorKey(m_hint));
        for (const ObjectPtr &proxy : m_proxyController->selectedObjects())
            add(std::dynamic_pointer_cast<KPLColor>(objectFromVariant(proxy->valueForKey(key))));
    }
    return colors;
}

QList<std::shared_ptr<VRNKPLColorViewModel>>
DDVColorStyleInspectorPane::defaultColorViewModels() const
{
    // Only frames have a default to fall back on, and a hint above 2 must not reach
    // frameColorPaths, which would answer the fill for it.
    if (m_destination != 0 || m_hint > 2 || !m_frameStyleManagerViewModel)
        return {};
    const auto frameStyles = std::dynamic_pointer_cast<KPLFrameStyleManager>(
        m_frameStyleManagerViewModel->styleManager());
    const KPLColorPtr color =
        frameStyles ? colorAtPath(frameStyles->defaultGraphicsFrameStyle(), frameColorPaths(m_hint))
                    : nullptr;
    if (!color)
        return {};
    return {VRNKPLColorViewModel::viewModelForColor(color)};
}

// Compares the styles of the selection, as pointers and in order, with those followed last time.
// Under FollowChanges an equal list ends the call, so a row the user has clicked since stays
// chosen through notifications that gave the selection no other colour. Editing the values of a
// colour in place keeps its pointer and so counts as no change. FollowAlways skips the test and
// brings the rows back to the selection's colours.
void DDVColorStyleInspectorPane::followSelectedColors(FollowRule rule)
{
    QList<ObjectPtr> followed;
    QList<std::shared_ptr<KPLGenericStyle>> styles;
    for (const auto &color : colorViewModelsToSelect()) {
        followed.append(color);
        styles.append(color->style());
    }
    if (rule == FollowChanges && styles == m_followedStyles)
        return;
    m_followedStyles = styles;
    m_selectedColorsController->setContent(followed);
    // updateColorSelection reads the controller's selected objects, not its content, so each entry
    // has to be selected.
    IndexSet all;
    for (qsizetype i = 0; i < followed.size(); ++i)
        all.add(i);
    m_selectedColorsController->setSelectionIndexes(all);
    updateColorSelection();
}

void DDVColorStyleInspectorPane::updateColorSelection()
{
    if (!m_table || m_destination > 1)
        return;
    const QList<ObjectPtr> followed = m_selectedColorsController->selectedObjects();
    // The rows of the followed colours the list shows; a colour it does not
    // show (filtered out, or no colour of the document) is not chosen.
    IndexSet rows;
    for (const ObjectPtr &object : followed) {
        const auto color = std::dynamic_pointer_cast<VRNKPLColorViewModel>(object);
        for (qsizetype row = 0; color && row < m_rows.size(); ++row)
            if (m_rows.at(row)->style().get() == color->style().get())
                rows.add(row);
    }
    // An equal selection is left alone. While the rows are being set, m_reloading makes
    // handleTableViewItemClick return at once; without it, an action raised by the table would
    // apply the marked colour to the selection again. The flag is reset by hand, so no return may
    // be placed between the two assignments.
    if (!(rows == m_table->selectedRowIndexes())) {
        // Choosing the rows applies nothing.
        m_reloading = true;
        if (rows.isEmpty())
            m_table->deselectAll(nullptr);
        else
            m_table->selectRowIndexes(rows, false);
        m_reloading = false;
    }
    // The colour panel is updated for frames only, not while a text is being edited, and only if
    // it already exists: sharedColorPanel() creates it on demand, and merely selecting a frame
    // should not do that.
    if (m_destination != 0 || followed.isEmpty() || m_sharing ||
        !ColorPanel::sharedColorPanelExists())
        return;
    // The colour panel shows the first followed colour when it is a plain
    // one, without setting it on the selection again.
    const auto first = std::dynamic_pointer_cast<VRNKPLColorViewModel>(followed.first());
    if (first && first->isStandardColor())
        ColorPanel::sharedColorPanel()->showColor(first->color()->NSColorObject());
}

// The first segment means the foreground for text and the fill for frames, so the titles are set
// anew with each change of destination; the other two keep theirs. Uses both controls without a
// test: colorDestinationDidChange calls it only after loadView has made them.
void DDVColorStyleInspectorPane::showDestination()
{
    m_destinationControl->setSelectedSegment(int(m_destination));
    const bool text = m_destination == 1;
    const QString titles[] = {ddvInspectorString(text
                                                     ? QStringLiteral("DDVColorInspectorForeground")
                                                     : QStringLiteral("DDVColorInspectorFill")),
                              ddvInspectorString(QStringLiteral("DDVColorInspectorOutline")),
                              ddvInspectorString(QStringLiteral("DDVColorInspectorShadow"))};
    const char *fallbacks[] = {text ? "Text" : "Fill", "Outline", "Shadow"};
    for (int i = 0; i < 3; ++i)
        m_hintControl->setLabel(titles[i].isEmpty() ? QString::fromLatin1(fallbacks[i]) : titles[i],
                                i);
    m_hintControl->setSelectedSegment(int(m_hint));
}

void DDVColorStyleInspectorPane::selectionDidChange(TableView &)
{
    updateListButtons();
}

void DDVColorStyleInspectorPane::updateListButtons()
{
    // The buttons offer what the list's menu offers for the chosen colours.
    for (const auto &button : {m_editButton, m_removeButton})
        if (button)
            button->setEnabled(validateUserInterfaceItem(*button));
}

// Rebuilds m_rows from the manager and the type mask. The chosen rows are noted as style pointers
// beforehand, since a row number means nothing in the new list: a colour in row 5 stands in row 4
// after one above it was removed. Those pointers are only compared, not dereferenced. Without a
// table just m_rows and the observers are brought up to date.
void DDVColorStyleInspectorPane::reloadColors()
{
    // The chosen colours stay chosen where the list still shows them.
    QList<const KPLGenericStyle *> chosen;
    if (m_table)
        for (const qint64 row : m_table->selectedRowIndexes().indexes())
            if (row >= 0 && row < m_rows.size())
                chosen.append(m_rows.at(row)->style().get());
    m_rows = m_colorManagerViewModel
                 ? m_colorManagerViewModel->colorViewModelsOfListType(
                       colorTypeMask() == EveryColorType ? EveryColorType : colorTypeMask())
                 : QList<std::shared_ptr<VRNKPLColorViewModel>>();
    // Has to follow the assignment of m_rows: it keeps the observers of the colours found there.
    // Run earlier, it would compare with the old list and go on observing colours that have left
    // it.
    forgetVisibleItems(false);
    if (!m_table)
        return;
    m_table->reloadData();
    IndexSet rows;
    for (qsizetype row = 0; row < m_rows.size(); ++row)
        if (chosen.contains(m_rows.at(row)->style().get()))
            rows.add(row);
    if (rows.count() > 0) {
        // Choosing the rows again applies nothing.
        m_reloading = true;
        m_table->selectRowIndexes(rows, false);
        m_reloading = false;
    }
    updateListButtons();
}

// Reduces the notification to the text being edited, if any. No current container, a container
// without a text view, or a selection located at NotFound all count as none, and m_sharing becomes
// null. The same text again ends the call; new attributes within it arrive through the other
// notification registered in viewDidLoad.
void DDVColorStyleInspectorPane::handleTextSelectionChange(const NotificationPtr &notification)
{
    auto sharing = std::dynamic_pointer_cast<KPLTextContainerViewSharing>(notification->object());
    if (sharing) {
        KPLTextContainerView *view = sharing->currentTextContainerView();
        if (!view || !view->hasTextView() || view->selectedRange().location == Range::NotFound)
            sharing.reset();
    }
    if (sharing == m_sharing)
        return;
    m_sharing = sharing;
    updateAttributeRunProxies();
}

void DDVColorStyleInspectorPane::updateAttributeRunProxies()
{
    // The content is set even when it is empty, so that no runs of an earlier text stay behind:
    // applyColorToText takes empty content to mean that there is nothing to colour.
    QList<ObjectPtr> content;
    if (m_sharing && m_destination == 1)
        for (const auto &proxy : m_sharing->attributeRunProxies())
            content.append(proxy);
    m_proxyController->setContent(content);
    if (m_destination == 1 && m_table)
        followSelectedColors(FollowChanges);
}

int DDVColorStyleInspectorPane::numberOfRowsInTableView(TableView &)
{
    return int(m_rows.size());
}

QVariant DDVColorStyleInspectorPane::objectValueForTableColumn(TableView &, TableColumn *column,
                                                               int row)
{
    if (row < 0 || row >= m_rows.size())
        return {};
    // A colour is observed from the moment the table asks for one of its cells, so rows the table
    // has not asked for carry no observers.
    observeVisibleItem(row);
    // Only the colour column has text: the colour's name.
    if (column && column->identifier() != ColorColumnIdentifier)
        return QString();
    return m_rows.at(row)->name();
}

QImage DDVColorStyleInspectorPane::imageForTableColumn(TableView &, TableColumn *column, int row)
{
    if (row < 0 || row >= m_rows.size())
        return {};
    observeVisibleItem(row);
    const auto &color = m_rows.at(row);
    // A missing column is treated as the colour column, as objectValueForTableColumn does when it
    // answers the name.
    const QString identifier = column ? column->identifier() : ColorColumnIdentifier;
    if (identifier == ProtectedColumnIdentifier)
        return color->isProtected() ? protectedColorImage() : QImage();
    if (identifier == ColorSpaceColumnIdentifier)
        return color->colorSpaceModelImage();
    return colorCellImage(*color);
}

QImage DDVColorStyleInspectorPane::colorCellImage(const VRNKPLColorViewModel &color)
{
    // The label tag (a dot in the label's colour, left empty without a
    // label) beside the 12 by 12 swatch.
    QImage image(26, 12, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    if (color.colorLabelType() != 0) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(toQColor(color.labelColor()));
        painter.drawEllipse(QRectF(1.5, 1.5, 9, 9));
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
    // The swatch starts at x = 14, behind 12 for the tag and a gap of 2, and ends at 14 + 12 = 26,
    // the width of the image. The place of the tag is kept without a label, so the swatches line
    // up. Antialiasing was used for the round dot only.
    painter.drawImage(QPoint(14, 0), color.colorImageWithSize(Size(12, 12)));
    return image;
}

QImage DDVColorStyleInspectorPane::protectedColorImage()
{
    // A padlock: the shackle over the body.
    static const QImage lock = [] {
        QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(70, 70, 70), 1.6));
        painter.setBrush(Qt::NoBrush);
        QPainterPath shackle;
        shackle.moveTo(5, 8);
        shackle.lineTo(5, 5.5);
        // Qt counts angles counter-clockwise from the right. The circle has its centre at (8, 5.5)
        // and radius 3, so 180 degrees is the end (5, 5.5) of the line before, and a sweep of -180
        // runs over the top to (11, 5.5), where the right leg starts.
        shackle.arcTo(QRectF(5, 2.5, 6, 6), 180, -180);
        shackle.lineTo(11, 8);
        painter.drawPath(shackle);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(70, 70, 70));
        painter.drawRoundedRect(QRectF(3.5, 7.5, 9, 7), 1.2, 1.2);
        return image;
    }();
    return lock;
}

// The row has to be in range, which both callers test first. Each colour is registered once,
// however often its three columns are asked for, because forgetVisibleItems removes each key once;
// a second registration would outlive that removal.
void DDVColorStyleInspectorPane::observeVisibleItem(int row)
{
    const auto &color = m_rows.at(row);
    for (const auto &observed : std::as_const(m_observedVisibleItems))
        if (observed == color)
            return;
    for (const QString &key : observedRowKeys())
        color->addObserver(this, key);
    m_observedVisibleItems.append(color);
}

// Runs from the end because removeAt moves up the entries behind the one taken out; a forward loop
// would skip the next one after each removal. With all set, as in the destructor, colours still
// listed are dropped too.
void DDVColorStyleInspectorPane::forgetVisibleItems(bool all)
{
    // A row that left the list is observed no more.
    for (qsizetype i = m_observedVisibleItems.size() - 1; i >= 0; --i) {
        const auto color = m_observedVisibleItems.at(i);
        if (!all && m_rows.contains(color))
            continue;
        for (const QString &key : observedRowKeys())
            color->removeObserver(this, key);
        m_observedVisibleItems.removeAt(i);
    }
}

// The pointer is only compared with those of the rows. An observed colour that is no longer listed
// matches none, and nothing is redrawn.
void DDVColorStyleInspectorPane::reloadRowForViewModel(const Object *viewModel)
{
    if (!m_table)
        return;
    for (qsizetype row = 0; row < m_rows.size(); ++row)
        if (m_rows.at(row).get() == viewModel) {
            m_table->reloadDataForRow(int(row));
            m_table->setNeedsDisplay(true);
            return;
        }
}

// Applies the chosen colour to the current destination. newColor and selectAndApply also call it
// after choosing a row, to give the new colour to the selection. It needs exactly one chosen row:
// a multiple choice serves the list's commands and applies nothing.
void DDVColorStyleInspectorPane::handleTableViewItemClick(Object *)
{
    if (m_reloading)
        return;
    const IndexSet selected = m_table->selectedRowIndexes();
    if (selected.count() != 1)
        return;
    const qsizetype row = qsizetype(selected.firstIndex());
    if (row < 0 || row >= m_rows.size())
        return;
    if (m_destination == 0)
        applyColorToFrames(m_rows.at(row));
    else if (m_destination == 1)
        applyColorToText(m_rows.at(row));
}

void DDVColorStyleInspectorPane::applyColorToFrames(
    const std::shared_ptr<VRNKPLColorViewModel> &colorViewModel)
{
    const KPLColorPtr color = colorViewModel->color();
    // Has to stand before frameColorPaths, which answers the fill's paths for a hint it does not
    // know.
    if (!color || m_hint > 2)
        return;
    const FrameColorPaths &paths = frameColorPaths(m_hint);
    const QList<ObjectPtr> controllers = inspectedObjects();
    if (!controllers.isEmpty()) {
        // The switch and the colour of every frame go through the
        // controllers and view models: each is an undoable property
        // command, the shadow's as much as the fill's and the outline's.
        // The switch comes first: switching a shadow on gives the frame
        // its shadow style.
        const bool visible = color->opacity() > 0;
        // An opacity of 0 switches the fill, outline or shadow off, and the colour is set all the
        // same; any higher opacity, 0.01 as well as 1, switches it on. A controller of another
        // class gets the switch but no colour, because setColorAtPath ignores a null root.
        for (const ObjectPtr &controller : controllers) {
            controller->setValueForKey(visible, QString::fromLatin1(paths.visibility));
            auto *represented = dynamic_cast<KPLRepresentationController *>(controller.get());
            setColorAtPath(represented ? ObjectPtr(represented->representation()) : nullptr, paths,
                           color);
        }
        return;
    }
    // No frame selected: the default graphics frame style of the listed
    // frame styles (the document's, or the application's).
    const auto frameStyles = m_frameStyleManagerViewModel
                                 ? std::dynamic_pointer_cast<KPLFrameStyleManager>(
                                       m_frameStyleManagerViewModel->styleManager())
                                 : nullptr;
    if (frameStyles)
        setColorAtPath(frameStyles->defaultGraphicsFrameStyle(), paths, color);
}

void DDVColorStyleInspectorPane::applyColorToText(
    const std::shared_ptr<VRNKPLColorViewModel> &colorViewModel)
{
    const char *key = textColorKey(m_hint);
    // Without an edited text, without runs or with an unknown hint nothing is set. Otherwise one
    // call is enough for all runs, as the controller has its whole content selected.
    if (!m_sharing || m_proxyController->content().isEmpty() || !key)
        return;
    m_proxyController->setSelectionValueForKey(toVariant(colorViewModel->color()),
                                               QString::fromLatin1(key));
}

// Translates listed rows into the manager's indexes before moving. Suppose the manager holds A to
// E and the list shows A, C and E: moving row 0 to row 2 gives index 0 and destination 4, in front
// of E, while dropping it below the last row gives 4 + 1 = 5, behind E. Both numbers refer to the
// order before the move. Hidden colours such as B and D are not moved themselves.
bool DDVColorStyleInspectorPane::moveRows(const IndexSet &rows, int destinationRow, Error *error)
{
    const auto manager =
        m_colorManagerViewModel ? m_colorManagerViewModel->styleManager() : nullptr;
    if (!manager || rows.count() == 0)
        return false;
    const QList<KPLGenericStylePtr> styles = manager->styles();
    const auto managerIndexOf = [&styles](const KPLGenericStylePtr &style) -> qint64 {
        for (qsizetype i = 0; i < styles.size(); ++i)
            if (styles.at(i).get() == style.get())
                return i;
        return -1;
    };
    // The rows are the listed (possibly filtered) colours: each is found in
    // the manager by identity, never by its row number.
    IndexSet indexes;
    for (const qint64 row : rows.indexes()) {
        // A single row that cannot be found ends the whole move before a command is made, so a
        // drag is not carried out in part. The error is left as it came in.
        if (row < 0 || row >= m_rows.size())
            return false;
        const qint64 index = managerIndexOf(m_rows.at(row)->style());
        if (index < 0)
            return false;
        indexes.add(index);
    }
    qint64 destination = styles.size();
    if (destinationRow >= 0 && destinationRow < m_rows.size())
        destination = managerIndexOf(m_rows.at(destinationRow)->style());
    else if (!m_rows.isEmpty())
        destination = managerIndexOf(m_rows.last()->style()) + 1;
    if (destination < 0)
        return false;
    auto command = VRNAppKit::createCommand<VRNMoveStyleCmd>();
    if (!command || !command->prepareWithStyleManager(manager, indexes, destination, error))
        return false;
    return VRNAppKit::processCommand(command, error);
}

// The pasteboard gets the type only; the rows themselves wait in m_movedRows for validateDrop and
// acceptDrop. The data is therefore of no use outside this pane. The old contents are cleared
// first, so the type found there belongs to this drag.
bool DDVColorStyleInspectorPane::writeRowsWithIndexes(TableView &, const IndexSet &rows,
                                                      Pasteboard &pasteboard)
{
    const auto manager =
        m_colorManagerViewModel ? m_colorManagerViewModel->styleManager() : nullptr;
    if (!manager)
        return false;
    m_movedRows = rows;
    pasteboard.clearContents();
    return pasteboard.setData(QByteArray(), manager->movedRowsPboardType());
}

// Checks the source as well as the type. Another list could offer the same type, but m_movedRows
// describes rows of this table, and accepting a foreign drag would move the wrong colours. An
// answer of 0 refuses the drop.
unsigned DDVColorStyleInspectorPane::validateDrop(TableView &, const DraggingInfo &info,
                                                  TableView *source, int)
{
    const auto manager =
        m_colorManagerViewModel ? m_colorManagerViewModel->styleManager() : nullptr;
    if (!manager || source != m_table.get() || m_movedRows.count() == 0 ||
        !info.types().contains(manager->movedRowsPboardType()))
        return 0;
    return DragOperationMove;
}

bool DDVColorStyleInspectorPane::acceptDrop(TableView &, const DraggingInfo &, TableView *source,
                                            int row)
{
    if (source != m_table.get() || m_movedRows.count() == 0)
        return false;
    // The remembered rows are taken out before the move. A second drop then finds none, and
    // validateDrop refuses further drags until writeRowsWithIndexes has noted new rows.
    const IndexSet rows = m_movedRows;
    m_movedRows.removeAll();
    Error error;
    return moveRows(rows, row, &error);
}

void DDVColorStyleInspectorPane::editColor(Object *sender)
{
    // The choice is gathered as view models rather than row numbers, because editViewModels ends
    // with reloadColors, which can number the rows differently.
    QList<std::shared_ptr<VRNKPLColorViewModel>> chosen;
    for (const qint64 row : indexesToProcess(sender).indexes())
        if (row >= 0 && row < m_rows.size())
            chosen.append(m_rows.at(row));
    if (chosen.isEmpty()) {
        beep();
        return;
    }
    editViewModels(chosen);
}

void DDVColorStyleInspectorPane::handleTableViewDoubleClick(Object *)
{
    // A double click edits in the colour column only: the cell clicked
    // became the current one.
    if (!m_table || m_table->clickedRow() < 0)
        return;
    if (auto *view = qobject_cast<QAbstractItemView *>(m_table->controlWidget()))
        if (view->currentIndex().isValid() && view->currentIndex().column() != 0)
            return;
    // The whole selection is edited, not just the row under the pointer. An empty one is passed
    // over without the beep that editColor gives.
    QList<std::shared_ptr<VRNKPLColorViewModel>> chosen;
    for (const qint64 row : m_table->selectedRowIndexes().indexes())
        if (row >= 0 && row < m_rows.size())
            chosen.append(m_rows.at(row));
    if (!chosen.isEmpty())
        editViewModels(chosen);
}

void DDVColorStyleInspectorPane::editViewModels(
    const QList<std::shared_ptr<VRNKPLColorViewModel>> &chosen)
{
    // Plain colours in the colour dialog, gradations in theirs; spot and
    // registration colours and protected ones are never edited here. A
    // mixed or empty choice beeps.
    QList<std::shared_ptr<VRNKPLColorViewModel>> plain;
    QList<std::shared_ptr<VRNKPLColorViewModel>> gradations;
    for (const auto &viewModel : chosen) {
        const KPLColorPtr color = viewModel->color();
        if (!color || color->isProtected())
            continue;
        if (viewModel->isGradationColor())
            gradations.append(viewModel);
        else if (viewModel->isStandardColor())
            plain.append(viewModel);
    }
    // The two answers are equal when both lists are empty or both are filled. Two plain colours
    // and a gradation give false == false and beep; two plain colours alone give false == true and
    // go on to their dialog.
    if (plain.isEmpty() == gradations.isEmpty()) {
        beep();
        return;
    }
    Error error;
    const bool done = plain.isEmpty()
                          ? showEditGradationColorStyleDialogWithColorViewModels(gradations, &error)
                          : showEditColorStyleDialogWithColorViewModels(plain, &error);
    // A false result without an error, as when no command sequence could be begun, shows nothing.
    // The list is reloaded in either case.
    if (!done && !error.isNull())
        presentListError(error);
    reloadColors();
}

bool DDVColorStyleInspectorPane::showEditGradationColorStyleDialogWithColorViewModels(
    const QList<std::shared_ptr<VRNKPLColorViewModel>> &gradations, Error *error)
{
    if (!m_editGradationDialog)
        m_editGradationDialog = create<DDVEditGradationColorStyleDialogController>();
    QList<std::shared_ptr<VRNKPLGradationColorViewModel>> edited;
    for (const auto &viewModel : gradations)
        if (auto gradation = std::dynamic_pointer_cast<VRNKPLGradationColorViewModel>(viewModel))
            edited.append(gradation);
    // Tested before the sequence begins, so that this return leaves no open sequence behind.
    if (edited.isEmpty())
        return false;
    // The sequence is opened before the dialog, because the edits made there are commands it has
    // to gather. A response of 1 closes it into one undo step; any other one aborts it, which
    // takes the edits back. From here on each path must end or abort the sequence exactly once.
    const auto sequence = VRNAppKit::beginCommandSequence();
    if (!sequence)
        return false;
    QString name = ddvInspectorString(QStringLiteral("DDVColorInspectorColorChanged"));
    sequence->setName(name.isEmpty() ? QStringLiteral("Change Colour") : name);
    const long response =
        m_editGradationDialog->editGradationColorViewModels(edited, m_documentModel);
    return response == 1 ? VRNAppKit::endCommandSequence(sequence, error)
                         : VRNAppKit::abortCommandSequence(sequence, error);
}

bool DDVColorStyleInspectorPane::showEditColorStyleDialogWithColorViewModels(
    const QList<std::shared_ptr<VRNKPLColorViewModel>> &colors, Error *error)
{
    if (!m_editColorDialog)
        m_editColorDialog = create<DDVEditColorStyleDialogController>();
    // Works like the gradation dialog above: the sequence spans the whole time the dialog is open,
    // and the response decides between keeping the edits as one step and taking them back.
    const auto sequence = VRNAppKit::beginCommandSequence();
    if (!sequence)
        return false;
    sequence->setName(ddvInspectorString(QStringLiteral("DDVColorInspectorColorChanged")));
    const long response = m_editColorDialog->editColorViewModels(colors, m_documentModel);
    return response == 1 ? VRNAppKit::endCommandSequence(sequence, error)
                         : VRNAppKit::abortCommandSequence(sequence, error);
}

void DDVColorStyleInspectorPane::newColor(Object *)
{
    const auto manager =
        m_colorManagerViewModel ? m_colorManagerViewModel->styleManager() : nullptr;
    // The new colour is created for the document model, so the application's own list, shown when
    // there is no document, takes no new colour here.
    if (!manager || !m_documentModel)
        return;
    QList<KPLColorPtr> plain;
    const IndexSet selected = m_table ? m_table->selectedRowIndexes() : IndexSet();
    for (const qint64 row : selected.indexes())
        if (row >= 0 && row < m_rows.size() && m_rows.at(row)->isStandardColor())
            if (const KPLColorPtr color = m_rows.at(row)->color())
                plain.append(color);
    // The template: a copy of the first chosen plain colour, CMYK black
    // for none or for the transparent colour alone.
    KPLColorPtr color;
    if (!plain.isEmpty() && !(plain.size() == 1 && plain.first()->opacity() <= 0))
        color = KPLColor::createColorWithNSColor(plain.first()->NSColorObject(), m_documentModel);
    else
        color = KPLColor::createStandardColor(1, m_documentModel);
    if (!color)
        return;
    QString proposal = ddvInspectorString(QStringLiteral("DDVColorInspectorNewColorName"));
    if (proposal.isEmpty())
        proposal = QStringLiteral("New Colour");
    // Naming by values is switched off before the name is set; left on, a name made from the
    // components would stand in its place, as setObjectValue explains. The proposal is then made
    // to differ from the names the manager already holds.
    color->setColorNameDefinedByColor(false);
    color->setName(QORFoundation::uniqueStringWithString(proposal, manager->arrayOfStyleNames()));

    // One behind the colour of the last selected row, else at the end.
    qint64 index = -1;
    if (selected.count() > 0) {
        const qint64 last = selected.lastIndex();
        const QList<KPLGenericStylePtr> styles = manager->styles();
        // The row is looked up by identity, since a filtered list numbers its rows differently
        // from the manager. If the last selected row shows the manager's style 4, the new colour
        // goes to index 5. A row that is not found leaves -1, the end.
        if (last >= 0 && last < m_rows.size())
            for (qsizetype i = 0; i < styles.size(); ++i)
                if (styles.at(i).get() == m_rows.at(last)->style().get())
                    index = i + 1;
    }

    if (!m_editColorDialog)
        m_editColorDialog = create<DDVEditColorStyleDialogController>();
    // The addition of the new colour and the dialog's edits are one step.
    const auto sequence = VRNAppKit::beginCommandSequence();
    if (!sequence)
        return;
    const QString actionName = ddvInspectorString(QStringLiteral("DDVColorInspectorColorAdded"));
    sequence->setName(actionName);
    // The colour is added first, so that the dialog's edits are commands
    // on a colour of the document; Cancel aborts the sequence, which takes
    // the colour out again.
    Error error;
    auto command = VRNAppKit::createCommand<VRNAddStyleCmd>();
    if (!command || !command->prepareWithStyleManager(manager, color, index, &error) ||
        !VRNAppKit::processCommand(command, &error)) {
        // The abort gets an error object of its own, so that the reason why the addition failed is
        // still there to be shown.
        Error ignored;
        VRNAppKit::abortCommandSequence(sequence, &ignored);
        if (!error.isNull())
            DocumentController::sharedDocumentController()->presentError(error);
        return;
    }
    const auto viewModel = VRNKPLColorViewModel::viewModelForColor(color);
    if (m_editColorDialog->editColorViewModels({viewModel}, m_documentModel) != 1) {
        // Cancelling takes the added colour out of the manager again, and the list is reloaded so
        // that it does not go on showing it.
        VRNAppKit::abortCommandSequence(sequence, &error);
        reloadColors();
        return;
    }
    // The new colour becomes the chosen row and goes to the selection, in
    // the same undo step.
    reloadColors();
    // The row exists only if the list shows the colour's kind. Otherwise the loop finds nothing,
    // and the colour is added without being applied. The sequence is still open here, which puts a
    // colour given to the selection into the same step.
    for (qsizetype row = 0; row < m_rows.size(); ++row)
        if (m_rows.at(row)->style().get() == color.get()) {
            m_table->selectRowIndexes(IndexSet(row), false);
            handleTableViewItemClick(nullptr);
            break;
        }
    if (!VRNAppKit::endCommandSequence(sequence, &error))
        DocumentController::sharedDocumentController()->presentError(error);
}

// ---- the list's commands

namespace {

// As with listLabel in loadView, an answer equal to the key counts as missing. The fallback is
// read as UTF-8 because one of them contains typographic quotation marks.
QString colorListText(const char *key, const char *fallback)
{
    const QString name = QString::fromLatin1(key);
    const QString text = ddvInspectorString(name);
    return text.isEmpty() || text == name ? QString::fromUtf8(fallback) : text;
}

} // namespace

// Finds the rows a command is meant for. A menu item used on a row outside the selection works on
// that row alone; used on a selected row, or for any other sender, the command works on the whole
// selection. With rows 1 to 3 selected, the menu on row 2 gives 1 to 3 and on row 5 just 5.
IndexSet DDVColorStyleInspectorPane::indexesToProcess(const Object *sender) const
{
    if (!m_table)
        return {};
    const IndexSet selected = m_table->selectedRowIndexes();
    const int clicked = dynamic_cast<const MenuItem *>(sender) ? m_table->clickedRow() : -1;
    if (clicked >= 0 && clicked < m_rows.size() && !selected.contains(clicked))
        return IndexSet(clicked);
    return selected;
}

void DDVColorStyleInspectorPane::presentListError(const Error &error) const
{
    if (error.isNull())
        return;
    if (const auto document = inspectedDocument())
        document->presentError(error);
    else
        DocumentController::sharedDocumentController()->presentError(error);
}

bool DDVColorStyleInspectorPane::validateUserInterfaceItem(const UserInterfaceItem &item)
{
    const auto manager =
        m_colorManagerViewModel ? m_colorManagerViewModel->styleManager() : nullptr;
    if (!manager)
        return false;
    const QString action = item.action();
    if (action == QStringLiteral("newColor:") || action == QStringLiteral("newGradationColor:") ||
        action == QStringLiteral("loadColorList:") || action == QStringLiteral("saveColorList:"))
        return true;
    // Counts the manager's colours, not the listed rows, because sortColors puts the whole manager
    // in order, hidden colours included.
    if (action == QStringLiteral("sortColorsByName:") ||
        action == QStringLiteral("sortColorsByValue:"))
        return m_colorManagerViewModel->styleViewModels().size() > 1;
    // Asks for the rows in the same way as the actions do, so that what is enabled is what will be
    // processed. A button is not a menu item: the cast gives null, and the selection is judged.
    const IndexSet rows = indexesToProcess(dynamic_cast<const MenuItem *>(&item));
    QList<std::shared_ptr<VRNKPLColorViewModel>> chosen;
    for (const qint64 row : rows.indexes())
        if (row >= 0 && row < m_rows.size())
            chosen.append(m_rows.at(row));
    // One protected colour among the chosen ones disables the command for all of them.
    if (action == QStringLiteral("editColor:") || action == QStringLiteral("renameColor:") ||
        action == QStringLiteral("removeColor:")) {
        if (chosen.isEmpty())
            return false;
        for (const auto &viewModel : chosen)
            if (viewModel->isProtected())
                return false;
        return true;
    }
    if (action == QStringLiteral("duplicateColor:")) {
        if (chosen.isEmpty())
            return false;
        for (const auto &viewModel : chosen)
            if (!viewModel->isStandardColor() || viewModel->isTransparent())
                return false;
        return true;
    }
    return VRNInspectorPaneController::validateUserInterfaceItem(item);
}

// Gives the manager's index just behind the last selected row, found by identity: for the
// manager's style 4 it is 5. Without a selection, or when the row is not found, it is the number
// of styles, which is the end. Only a missing manager gives -1.
qint64 DDVColorStyleInspectorPane::insertionIndexBehindSelection() const
{
    const auto manager =
        m_colorManagerViewModel ? m_colorManagerViewModel->styleManager() : nullptr;
    if (!manager)
        return -1;
    const IndexSet selected = m_table ? m_table->selectedRowIndexes() : IndexSet();
    const QList<KPLGenericStylePtr> styles = manager->styles();
    if (selected.count() > 0) {
        const qint64 last = selected.lastIndex();
        if (last >= 0 && last < m_rows.size())
            for (qsizetype i = 0; i < styles.size(); ++i)
                if (styles.at(i).get() == m_rows.at(last)->style().get())
                    return i + 1;
    }
    return styles.size();
}

// The reload comes first, because a style just added has no row until then. A style the filter
// hides matches no row and is not applied: with Text as the destination gradations are not listed,
// so a new one only joins the manager. newGradationColor calls this before it closes its sequence,
// so that applying the colour belongs to the same undo step.
void DDVColorStyleInspectorPane::selectAndApply(const std::shared_ptr<KPLGenericStyle> &color)
{
    reloadColors();
    for (qsizetype row = 0; row < m_rows.size(); ++row)
        if (m_rows.at(row)->style().get() == color.get()) {
            m_table->selectRowIndexes(IndexSet(row), false);
            m_table->scrollRowToVisible(int(row));
            handleTableViewItemClick(nullptr);
            break;
        }
}

void DDVColorStyleInspectorPane::newGradationColor(Object *)
{
    const auto manager =
        m_colorManagerViewModel ? m_colorManagerViewModel->styleManager() : nullptr;
    if (!manager || !m_documentModel)
        return;
    // The template: a copy of the first chosen gradation, else a new one.
    std::shared_ptr<KPLGradationColor> gradation;
    for (const qint64 row : m_table ? m_table->selectedRowIndexes().indexes() : QList<qint64>())
        if (row >= 0 && row < m_rows.size() && m_rows.at(row)->isGradationColor()) {
            gradation = platform::cachedPointerCast<KPLGradationColor>(
                QORFoundation::copyWithCopySpec(m_rows.at(row)->style(), 7));
            break;
        }
    if (!gradation)
        gradation = KPLObject::createForDocument<KPLGradationColor>(m_documentModel);
    if (!gradation)
        return;
    gradation->setName(QORFoundation::uniqueStringWithString(
        colorListText("DDVColorInspectorNewGradationColorName", "New Gradation"),
        manager->arrayOfStyleNames()));
    if (!m_editGradationDialog)
        m_editGradationDialog = create<DDVEditGradationColorStyleDialogController>();
    // The gradation is added first, so that the dialog's edits (stops
    // added, moved, recoloured) are commands on a colour of the document;
    // the addition and the edits are one undo step, and Cancel aborts the
    // sequence, which takes the gradation out again.
    const auto sequence = VRNAppKit::beginCommandSequence();
    if (!sequence)
        return;
    sequence->setName(colorListText("DDVColorInspectorColorAdded", "Add Colour"));
    Error error;
    // The index is taken before the command runs, while the selection is still the one the user
    // made; the addition can cause a reload of the rows.
    const qint64 index = insertionIndexBehindSelection();
    auto command = VRNAppKit::createCommand<VRNAddStyleCmd>();
    if (!command || !command->prepareWithStyleManager(manager, gradation, index, &error) ||
        !VRNAppKit::processCommand(command, &error)) {
        Error ignored;
        VRNAppKit::abortCommandSequence(sequence, &ignored);
        presentListError(error);
        return;
    }
    const auto viewModel =
        VRNKPLGenericStyleViewModel::viewModelForStyle<VRNKPLGradationColorViewModel>(gradation);
    if (m_editGradationDialog->editGradationColorViewModels({viewModel}, m_documentModel) != 1) {
        VRNAppKit::abortCommandSequence(sequence, &error);
        reloadColors();
        return;
    }
    selectAndApply(gradation);
    if (!VRNAppKit::endCommandSequence(sequence, &error))
        presentListError(error);
}

// Only opens the cell editor; the typed name comes back through setObjectValue, which checks and
// sets it. Of several chosen rows the first one is renamed.
void DDVColorStyleInspectorPane::renameColor(Object *sender)
{
    const IndexSet rows = indexesToProcess(sender);
    if (rows.isEmpty() || !m_table) {
        beep();
        return;
    }
    const qint64 first = rows.firstIndex();
    if (first < 0 || first >= m_rows.size() || m_rows.at(first)->isProtected()) {
        beep();
        return;
    }
    // The editor needs the keyboard, so the window is made the key window and the table takes the
    // focus before the cell is opened.
    if (const auto window = m_table->window())
        window->makeKeyAndOrderFront(nullptr);
    auto *view = qobject_cast<QTableView *>(m_table->controlWidget());
    if (!view)
        return;
    const QModelIndex index = view->model()->index(int(first), 0);
    view->setFocus();
    view->setCurrentIndex(index);
    // Editable for this request only: a click applies, a double click edits.
    const auto column = m_table->tableColumns().front();
    column->setEditable(true);
    // Qt asks whether the cell is editable when the editor opens, so the column can be locked
    // again straight away while the editor stays open. A column left editable would let other
    // clicks start renaming.
    view->edit(index);
    column->setEditable(false);
}

void DDVColorStyleInspectorPane::setObjectValue(TableView &, const QVariant &value, TableColumn *,
                                                int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    const auto color = m_rows.at(row);
    const QString name = value.toString().trimmed();
    if (name.isEmpty() || name == color->name() || color->isProtected() ||
        !color->validateName(name)) {
        // An empty or unchanged name is dropped without a sound, and surrounding blanks do not
        // count: "Red" typed with a blank behind it is unchanged. A protected colour or a name
        // that validateName refuses beeps. In each case the reload puts the old name back into the
        // cell.
        if (!name.isEmpty() && name != color->name())
            beep();
        m_table->reloadDataForRow(row);
        return;
    }
    Error error;
    // A name made from the colour's values would hide the name typed: the
    // rename ends that, in the same undo step.
    const bool namedByValues =
        color->valueForKey(QStringLiteral("colorNameDefinedByColor")).toBool();
    // A colour named by its values needs two changes, which the sequence joins into one undo step.
    // If switching the naming off fails, && leaves the name untouched and the block reports
    // failure with its error. Other colours need the single setter only.
    const bool renamed =
        namedByValues
            ? VRNAppKit::processCommandSequenceWithBlock(
                  [&color, &name](const VRNCommandSequencePtr &sequence, Error *failure) {
                      sequence->setName(
                          colorListText("DDVColorInspectorColorRenamed", "Rename Colour"));
                      return color->setValueForKeyReportingError(
                                 false, QStringLiteral("colorNameDefinedByColor"), failure) &&
                             color->setName(name, failure);
                  },
                  &error)
            : color->setName(name, &error);
    if (!renamed)
        presentListError(error);
    m_table->reloadDataForRow(row);
}

void DDVColorStyleInspectorPane::removeColor(Object *sender)
{
    const auto manager =
        m_colorManagerViewModel ? m_colorManagerViewModel->styleManager() : nullptr;
    if (!manager)
        return;
    QList<KPLGenericStylePtr> colors;
    for (const qint64 row : indexesToProcess(sender).indexes())
        if (row >= 0 && row < m_rows.size())
            if (const auto color = m_rows.at(row)->style())
                colors.append(color);
    if (colors.isEmpty()) {
        beep();
        return;
    }
    // A protected colour (Black, Registration, none) belongs to every
    // document: say so rather than asking for a replacement it cannot have.
    for (const auto &color : colors)
        if (color->isProtected()) {
            Alert alert;
            alert.setAlertStyle(AlertStyle::Informational);
            alert.setMessageText(colorListText("DDVColorInspectorProtectedColorTitle",
                                               "\u201C%1\u201D cannot be removed")
                                     .arg(color->name()));
            alert.setInformativeText(colorListText(
                "DDVColorInspectorProtectedColorText",
                "The colour is protected: every document keeps it. Nothing was removed."));
            alert.runModal();
            return;
        }
    // The answer comes through a block that may run after this method has returned. The pane is
    // therefore held weakly, and the table is tested again inside the block.
    const std::weak_ptr<Object> weakPane = self();
    VRNKPLStyleRemoveDialog::sharedStyleRemoveDialog().removeStyles(
        colors, manager, inspectedDocument(), undoManager(),
        colorListText("DDVColorInspectorColorRemoved", "Remove Colour"),
        [weakPane](bool success, const Error &error) {
            const auto pane = std::static_pointer_cast<DDVColorStyleInspectorPane>(weakPane.lock());
            if (!pane)
                return;
            if (!success)
                pane->presentListError(error);
            // The selection is cleared first because reloadColors carries chosen colours over to
            // the new list; those that were not removed would otherwise stay chosen.
            if (pane->m_table)
                pane->m_table->deselectAll(nullptr);
            pane->reloadColors();
        });
}

void DDVColorStyleInspectorPane::duplicateColor(Object *sender)
{
    const auto manager =
        m_colorManagerViewModel ? m_colorManagerViewModel->styleManager() : nullptr;
    if (!manager)
        return;
    // Gathers the colours before anything is changed. One unsuitable row ends the whole command:
    // two plain colours and a gradation duplicate nothing, which is the same rule
    // validateUserInterfaceItem uses to disable the item.
    QList<KPLGenericStylePtr> colors;
    for (const qint64 row : indexesToProcess(sender).indexes())
        if (row >= 0 && row < m_rows.size()) {
            // Only plain, visible colours are duplicated.
            if (!m_rows.at(row)->isStandardColor() || m_rows.at(row)->isTransparent()) {
                beep();
                return;
            }
            if (const auto color = m_rows.at(row)->style())
                colors.append(color);
        }
    if (colors.isEmpty()) {
        beep();
        return;
    }
    Error error;
    const bool done = VRNDuplicateStyleCmd::processDuplicatingStyles(manager, colors,
                                                                     inspectedDocument(), &error);
    // The undo step is named only once it exists. After a failure the name would be given to a
    // step that has nothing to do with duplicating.
    if (done) {
        if (const auto undo = undoManager())
            undo->setActionName(
                colorListText("DDVColorInspectorColorDuplicated", "Duplicate Colour"));
    } else {
        presentListError(error);
    }
    reloadColors();
}

// Puts all of the manager's colours in order, whatever the list shows. The reload follows a
// failure too and keeps the chosen colours chosen, since reloadColors finds them by identity and
// not by their old rows.
bool DDVColorStyleInspectorPane::sortColors(bool byValue, Error *error)
{
    const auto manager =
        m_colorManagerViewModel ? m_colorManagerViewModel->styleManager() : nullptr;
    if (!manager)
        return false;
    const auto document = inspectedDocument();
    // The block prepares the command before it is processed. The inspected document becomes its
    // target where there is one; the application's colours are sorted without a target being set.
    const bool sorted = VRNAppKit::createAndProcessCommandOfClass(
        VRNSortStylesCmd::staticClass(),
        [&](const VRNCommandPtr &command, Error *e) {
            if (document)
                command->setTarget(document);
            return std::static_pointer_cast<VRNSortStylesCmd>(command)->prepareWithStyleManager(
                manager,
                byValue ? KPLGenericStyleManager::styleValueComparator()
                        : KPLGenericStyleManager::styleNameComparator(),
                e);
        },
        error);
    if (sorted)
        if (const auto undo = undoManager())
            undo->setActionName(
                byValue
                    ? colorListText("DDVColorInspectorSortedByColorValue", "Sort Colours by Value")
                    : colorListText("DDVColorInspectorSortedByColorName", "Sort Colours by Name"));
    reloadColors();
    return sorted;
}

void DDVColorStyleInspectorPane::sortColorsByName(Object *)
{
    Error error;
    if (!sortColors(false, &error))
        presentListError(error);
}

void DDVColorStyleInspectorPane::sortColorsByValue(Object *)
{
    Error error;
    if (!sortColors(true, &error))
        presentListError(error);
}

void DDVColorStyleInspectorPane::loadColorList(Object *)
{
    if (m_colorManagerViewModel)
        VRNSorvinaAppKit::loadStyleListModalForWindow(*m_colorManagerViewModel, nullptr);
    // The rows are rebuilt whatever came of the loading, and colours that are still listed stay
    // chosen.
    reloadColors();
}

// Hands over the manager's view model and not m_rows, so the filter of the list plays no part in
// what is passed on. Without a manager the command does nothing.
void DDVColorStyleInspectorPane::saveColorList(Object *)
{
    if (m_colorManagerViewModel)
        VRNSorvinaAppKit::saveStyleListModalForWindow(*m_colorManagerViewModel, nullptr);
}

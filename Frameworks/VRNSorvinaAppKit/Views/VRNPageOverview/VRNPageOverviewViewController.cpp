/*
 * Builds a panel with a table of master spreads on top and a page overview below, and turns what
 * the user does in either into changes to the document. The controller keeps no page data: both
 * halves read from two page layout managers held through view models, and the document itself is
 * held weakly, so handlers lock it before use. Changes go out through the document domain, a
 * dialog, a view model or a move command, and reloadData or a table reload then shows the result.
 * Undo, redo and revert come back as notifications that end in reloadData too. The view models
 * have to be set before the view is loaded, because loadView passes the layout manager to the
 * overview.
 */
#include "Views/VRNPageOverview/VRNPageOverviewViewController.h"

#include "Dialogs/VRNKPLReplaceMasterPageDialog/VRNKPLReplaceMasterPageDialog.h"
#include "DocumentDomains/VRNDocumentDomainUIProtocol/VRNDocumentDomainUIProtocol.h"
#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainProtocol.h"
#include "VRNSorvinaAppKit.h"
#include "Views/VRNPageEditView/VRNDraggedObjectsDescriptor.h"
#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModelCommands/Pages/VRNMovePageCmd.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "ViewModels/VRNKPLPageContainerRepresentationViewModel/VRNKPLPageContainerRepresentationViewModel.h"
#include "ViewModels/VRNKPLPageContainerViewModel/VRNKPLPageContainerViewModel.h"
#include "ViewModels/VRNKPLPageLayoutManagerViewModel/VRNKPLPageLayoutManagerViewModel.h"
#include "ViewModels/VRNKPLPageRepresentationViewModel/VRNKPLPageRepresentationViewModel.h"

#include "AppKit/Colors/VRNColorLabels/VRNColorLabels.h"
#include "AppKit/Inspectors/VRNInspectorRegistry.h"
#include "Commands/ApplicationCommands.h"
#include "Foundation/UndoManager.h"
#include "Interface/Alert.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/Menu.h"
#include "Interface/Pasteboard.h"
#include "Interface/ScrollView.h"
#include "Interface/TableColumn.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>

#include <QPainter>
#include <QPainterPath>

using namespace platform;

// These action strings are written again in loadView for the buttons and menu items, and in
// validateAction, which refuses a name it does not know. A renamed action has to change in all
// three places.
PLATFORM_DEFINE_CLASS(VRNPageOverviewViewController, [](Class &c) {
    c.addAction(QStringLiteral("newMasterPage:"), &VRNPageOverviewViewController::newMasterPage);
    c.addAction(QStringLiteral("editMasterPage:"), &VRNPageOverviewViewController::editMasterPage);
    c.addAction(QStringLiteral("renameMasterPage:"),
                &VRNPageOverviewViewController::renameMasterPage);
    c.addAction(QStringLiteral("removeMasterPage:"),
                &VRNPageOverviewViewController::removeMasterPage);
})

namespace {

const QString OverviewTable = QStringLiteral("VRNPageOverviewAdditional");
constexpr double OverviewWidth = 300;
constexpr double OverviewHeight = 460;
constexpr double OverviewMasterHeight = 150;
// The identifiers tie loadView to the data source methods, which choose what a cell shows by them,
// and to renameMasterPage, which searches for the name column.
const QString OverviewPreviewColumn = QStringLiteral("preview");
const QString OverviewNameColumn = QStringLiteral("name");

QString overviewText(const QString &key)
{
    return VRNSorvinaAppKit::localizedString(key, OverviewTable);
}

std::shared_ptr<TextField> overviewLabel(View &view, const QString &title, const Rect &frame)
{
    auto label = create<TextField>(frame);
    label->setStringValue(title);
    label->setEditable(false);
    label->setSelectable(false);
    label->setBezeled(false);
    label->setDrawsBackground(false);
    view.addSubview(label);
    return label;
}

// One icon of 9 x 12 points per page, neighbours overlapping by one point;
// a left page has its folded corner at the left, every other page at the
// right.
QImage overviewSpreadPreview(const KPLPageContainer &spread)
{
    const QList<KPLPageRepresentationPtr> pages = spread.pageRepresentations();
    const int n = int(pages.size());
    // Two points of margin on either side plus 9 per page, less one for each overlap: one page
    // gives 13, two give 18 - 1 + 4 = 21. A spread without pages would give 4, so the minimum of
    // 13 makes it a blank icon of normal width.
    const int width = n * 9 - (n >= 2 ? n - 1 : 0) + 4;
    QImage image(QSize(std::max(width, 13), 12), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    for (int i = 0; i < n; ++i) {
        // Pages start 8 points apart, at 2, 10, 18 and so on. Being 9 wide, each later page paints
        // over the last point of the one before, which leaves a single shared edge.
        const double x = i == 0 ? 2 : 8 * i + 2;
        const bool left = pages[i]->pageType() == KPLPageTypeLeft;
        QPainterPath outline;
        if (left) {
            // The outline runs from the bottom left corner up and round; the slanted stretch from
            // (x, 3) to (x + 3, 0.5) is the folded corner. The other branch mirrors it at the
            // right edge.
            outline.moveTo(x, 11.5);
            outline.lineTo(x, 3);
            outline.lineTo(x + 3, 0.5);
            outline.lineTo(x + 8.5, 0.5);
            outline.lineTo(x + 8.5, 11.5);
        } else {
            outline.moveTo(x, 11.5);
            outline.lineTo(x, 0.5);
            outline.lineTo(x + 5.5, 0.5);
            outline.lineTo(x + 8.5, 3);
            outline.lineTo(x + 8.5, 11.5);
        }
        outline.closeSubpath();
        painter.fillPath(outline, Qt::white);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawPath(outline);
    }
    return image;
}

// The colour tag of a labelled spread: a dot of the label's colour with a
// white rim; none without a label.
QImage overviewColorTag(const KPLPageContainer &spread)
{
    const Color color =
        VRNColorLabelColors::getLabelColorForLabelType(qint64(spread.colorLabelType()));
    // The null image returned here leaves the name cell with its text alone.
    if (!color.isValid())
        return {};
    const RGBA rgba = color.toRGBA();
    QImage image(QSize(14, 14), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(
        QColor::fromRgbF(float(rgba.red), float(rgba.green), float(rgba.blue), float(rgba.alpha)));
    painter.setPen(QPen(Qt::white, 1.5));
    // The circle spans 1.5 to 12.5 and the 1.5 wide pen adds 0.75 outside it, so the rim ends at
    // 13.25 and is not cut off by the 14 point image.
    painter.drawEllipse(QRectF(1.5, 1.5, 11, 11));
    return image;
}

} // namespace

// The table and the overview are shared objects that may outlive the controller, and they were
// given it as a plain pointer. Clearing those pointers here keeps them from calling a destroyed
// object. Either may be null if the view was never loaded.
VRNPageOverviewViewController::~VRNPageOverviewViewController()
{
    NotificationCenter::defaultCenter()->removeObserver(this);
    if (m_overview)
        m_overview->setDelegate(nullptr);
    if (m_table) {
        m_table->setDataSource(nullptr);
        m_table->setDelegate(nullptr);
    }
}

std::shared_ptr<VRNPageOverviewViewController>
VRNPageOverviewViewController::createForDocument(const std::shared_ptr<VRNDocument> &document)
{
    auto controller = create<VRNPageOverviewViewController>();
    controller->setTitle(overviewText(QStringLiteral("Title")));
    controller->m_document = document;
    const auto model = document ? document->model() : nullptr;
    if (model) {
        controller->m_masterViewModel =
            VRNKPLPageLayoutManagerViewModel::viewModelForPageLayoutManager(
                std::dynamic_pointer_cast<KPLPageLayoutManager>(model->masterPageManager()));
        controller->m_layoutViewModel =
            VRNKPLPageLayoutManagerViewModel::viewModelForPageLayoutManager(
                std::dynamic_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager()));
    }
    // Asking for the view makes loadView run now. It must come after the view models are set, so
    // that the overview starts with its page sequence, and before the closing reloadData, which
    // does nothing while there is no table.
    controller->view();
    // Undo and redo change pages and masters behind the controller's back.
    std::weak_ptr<VRNPageOverviewViewController> weak = controller;
    // The blocks capture the controller weakly; a strong capture would let the notification center
    // keep it alive, and the destructor that removes the observers would never run. The
    // controller's address passed last is the key by which removeObserver finds them.
    for (const QString &name :
         {UndoManagerDidUndoChangeNotification, UndoManagerDidRedoChangeNotification,
          UndoManagerDidCloseUndoGroupNotification})
        NotificationCenter::defaultCenter()->addObserver(
            name, nullptr,
            [weak](const NotificationPtr &) {
                if (const auto shown = weak.lock())
                    shown->reloadData();
            },
            controller.get());
    // The list follows the spread shown in a master-page editor, and a
    // reverted document's new model.
    NotificationCenter::defaultCenter()->addObserver(
        VRNSorvinaDocumentViewCurrentEditorObjectDidChangeNotification, nullptr,
        [weak](const NotificationPtr &notification) {
            if (const auto shown = weak.lock())
                shown->followCurrentEditorObject(notification->object());
        },
        controller.get());
    NotificationCenter::defaultCenter()->addObserver(
        VRNInspectorDocumentHasBeenRevertedToSavedNotification, nullptr,
        [weak](const NotificationPtr &) {
            if (const auto shown = weak.lock()) {
                // The managers are exchanged first, since reloading before that would fill the
                // table from the model that was just replaced.
                shown->followDocumentModel();
                shown->reloadData();
            }
        },
        controller.get());
    controller->reloadData();
    return controller;
}

// Points both view models at the document's present model. A document that is gone or has no model
// counts as having no managers, which empties the table and the overview.
void VRNPageOverviewViewController::followDocumentModel()
{
    const auto document = m_document.lock();
    const auto model = document ? document->model() : nullptr;
    const auto masters =
        model ? std::dynamic_pointer_cast<KPLPageLayoutManager>(model->masterPageManager())
              : nullptr;
    // The master manager alone decides whether the model was replaced: if it is the same object,
    // or null both times, the layout manager is left as it is and the selection survives.
    if (masters == masterManager())
        return;
    m_masterViewModel =
        masters ? VRNKPLPageLayoutManagerViewModel::viewModelForPageLayoutManager(masters)
                : nullptr;
    const auto layout =
        model ? std::dynamic_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager())
              : nullptr;
    m_layoutViewModel =
        layout ? VRNKPLPageLayoutManagerViewModel::viewModelForPageLayoutManager(layout) : nullptr;
    // layoutManager() reads m_layoutViewModel, so this has to follow the assignment above;
    // otherwise the overview would be given the old sequence.
    if (m_overview)
        m_overview->setLayoutPageManager(layoutManager());
    // Selected rows are mere positions, and in the new model the same numbers may stand for other
    // masters.
    if (m_table)
        m_table->deselectAll(nullptr);
}

// Selects the row of the spread an editor is showing. The notification is observed for every
// sender, so an object of another type is ignored, and so is an editor showing a spread that is
// not among this document's masters; in both cases the selection stays as it was.
void VRNPageOverviewViewController::followCurrentEditorObject(const ObjectPtr &editorView)
{
    const auto canvas = std::dynamic_pointer_cast<VRNSorvinaDocumentView>(editorView);
    const auto masters = masterManager();
    if (!canvas || !masters || !m_table)
        return;
    const unsigned long long index = canvas->indexOfCurrentEditorObject();
    if (index == VRNSorvinaDocumentView::NotFound)
        return;
    const auto shown = std::dynamic_pointer_cast<KPLPageContainerRepresentation>(
        canvas->editorObjectForIndex(index));
    if (!shown)
        return;
    const auto spreads = masters->pageContainerRepresentations();
    // Spreads are compared by identity, not by name or UUID. Passing false replaces the selection
    // instead of extending it, so exactly the shown spread ends up selected.
    for (qsizetype row = 0; row < spreads.size(); ++row)
        if (spreads[row] == shown) {
            m_table->selectRowIndexes(IndexSet(row), false);
            m_table->scrollRowToVisible(int(row));
            return;
        }
}

// Null without a document model, so callers test the result before they use it.
KPLPageLayoutManagerPtr VRNPageOverviewViewController::masterManager() const
{
    return m_masterViewModel ? m_masterViewModel->pageLayoutManager() : nullptr;
}

KPLPageLayoutManagerPtr VRNPageOverviewViewController::layoutManager() const
{
    return m_layoutViewModel ? m_layoutViewModel->pageLayoutManager() : nullptr;
}

void VRNPageOverviewViewController::loadView()
{
    auto content = create<View>(Rect(0, 0, OverviewWidth, OverviewHeight));
    setView(content);
    const auto self = shared_from_this();
    // The layout is measured from the top edge down, with y growing upwards. Here masterTop is 460
    // - 28 = 432, the heading sits at 436 and the table fills 282 to 432. The flexible margin
    // below each of these views keeps them at the top when the panel grows.
    const double masterTop = OverviewHeight - 28;
    overviewLabel(*content, overviewText(QStringLiteral("MasterPages")),
                  Rect(10, masterTop + 4, 200, 20))
        ->setAutoresizingMask(ViewMinYMargin);
    m_table = create<TableView>(
        Rect(10, masterTop - OverviewMasterHeight, OverviewWidth - 20, OverviewMasterHeight));
    auto preview = create<TableColumn>(OverviewPreviewColumn);
    preview->setTitle(overviewText(QStringLiteral("PreviewColumn")));
    preview->setWidth(70);
    preview->setEditable(false);
    auto name = create<TableColumn>(OverviewNameColumn);
    name->setTitle(overviewText(QStringLiteral("NameColumn")));
    name->setWidth(OverviewWidth - 20 - 80);
    // This allows editing in the cell; a finished edit arrives in setObjectValue.
    name->setEditable(true);
    m_table->addTableColumn(preview);
    m_table->addTableColumn(name);
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    m_table->setAutoresizingMask(ViewWidthSizable | ViewMinYMargin);
    m_table->setAllowsMultipleSelection(true);
    auto menu = create<Menu>(overviewText(QStringLiteral("MasterPages")));
    for (const auto &[key, action] :
         {std::pair{"NewMenu", "newMasterPage:"}, std::pair{"EditMenu", "editMasterPage:"},
          std::pair{"RenameMenu", "renameMasterPage:"},
          std::pair{"RemoveMenu", "removeMasterPage:"}}) {
        auto item =
            create<MenuItem>(overviewText(QString::fromLatin1(key)), QString::fromLatin1(action));
        // With an explicit target the item reaches this controller wherever the keyboard focus is.
        item->setTarget(self);
        menu->addItem(item);
    }
    m_table->setMenu(menu);
    content->addSubview(m_table);

    // With the table's lower edge at 282 this gives 248, so the 28 point high buttons end at 276,
    // six points below the table.
    const double buttonsY = masterTop - OverviewMasterHeight - 34;
    m_newButton = create<Button>(Rect(10, buttonsY, 90, 28), overviewText(QStringLiteral("New")));
    m_newButton->setTarget(self);
    m_newButton->setAction(QStringLiteral("newMasterPage:"));
    m_editButton =
        create<Button>(Rect(104, buttonsY, 90, 28), overviewText(QStringLiteral("Edit")));
    m_editButton->setTarget(self);
    m_editButton->setAction(QStringLiteral("editMasterPage:"));
    m_removeButton =
        create<Button>(Rect(198, buttonsY, 90, 28), overviewText(QStringLiteral("Remove")));
    m_removeButton->setTarget(self);
    m_removeButton->setAction(QStringLiteral("removeMasterPage:"));
    for (const auto &button : {m_newButton, m_editButton, m_removeButton}) {
        button->setAutoresizingMask(ViewMinYMargin);
        content->addSubview(button);
    }

    const double pagesTop = buttonsY - 26;
    overviewLabel(*content, overviewText(QStringLiteral("Pages")), Rect(10, pagesTop, 200, 20))
        ->setAutoresizingMask(ViewMinYMargin);
    // The scroll view gets what is left, here 248 - 26 - 4 = 218 points, and is the only part that
    // grows in height with the panel.
    m_scroll = create<ScrollView>(Rect(0, 0, OverviewWidth, pagesTop - 4));
    m_scroll->setHasVerticalScroller(true);
    m_scroll->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
    content->addSubview(m_scroll);
    m_overview = create<VRNPageEditView>(Rect(0, 0, OverviewWidth, pagesTop - 4));
    m_overview->setDelegate(this);
    m_scroll->setDocumentView(m_overview);
    // Set last, when the overview already has a superview: it lays out its grid in the superview's
    // width.
    m_overview->setLayoutPageManager(layoutManager());
}

void VRNPageOverviewViewController::reloadData()
{
    // loadView creates the table and the overview together, so a missing table means that neither
    // exists yet.
    if (!m_table)
        return;
    m_table->reloadData();
    m_overview->reloadData();
    updateButtons();
}

// Gives null for a row outside the list, such as the -1 of a click beside the rows, or a row
// number left over from a longer list. The data source methods and editMasterPage rely on this
// instead of checking the range themselves.
KPLPageContainerPtr VRNPageOverviewViewController::masterAtRow(int row) const
{
    const auto manager = masterManager();
    if (!manager || row < 0 || row >= manager->countPageContainerRepresentations())
        return nullptr;
    const auto spread = manager->pageContainerRepresentationAtIndex(row);
    return spread ? spread->pageContainer() : nullptr;
}

// Chooses the rows a command acts on. With rows 1 and 2 selected, a click on row 2 yields both,
// while a context click on row 4 yields row 4 alone and leaves the selection untouched. Without a
// clicked row the selection counts, and the result may be empty.
IndexSet VRNPageOverviewViewController::rowsToProcess() const
{
    if (!m_table)
        return {};
    const int clicked = m_table->clickedRow();
    const IndexSet selected = m_table->selectedRowIndexes();
    if (clicked >= 0 && !selected.contains(clicked))
        return IndexSet(clicked);
    return selected;
}

// Decides for both buttons and menu items whether an action is available, and refuses everything
// unless the document, its model and both managers exist. Renaming needs exactly one row because
// it opens a single cell editor; removing is off while the document has just one master.
bool VRNPageOverviewViewController::validateAction(const QString &action) const
{
    const auto document = m_document.lock();
    if (!document || !document->model() || !masterManager() || !layoutManager())
        return false;
    if (action == QLatin1String("newMasterPage:"))
        return true;
    if (action == QLatin1String("editMasterPage:"))
        return rowsToProcess().count() > 0;
    if (action == QLatin1String("renameMasterPage:"))
        return rowsToProcess().count() == 1;
    if (action == QLatin1String("removeMasterPage:"))
        return rowsToProcess().count() > 0 &&
               masterManager()->countPageContainerRepresentations() >= 2;
    return false;
}

bool VRNPageOverviewViewController::validateUserInterfaceItem(const UserInterfaceItem &item)
{
    return validateAction(item.action());
}

// The null checks matter during loadView: the table gets its delegate before the buttons are
// created, and a selection message in between would end up here.
void VRNPageOverviewViewController::updateButtons()
{
    if (m_newButton)
        m_newButton->setEnabled(validateAction(QStringLiteral("newMasterPage:")));
    if (m_editButton)
        m_editButton->setEnabled(validateAction(QStringLiteral("editMasterPage:")));
    if (m_removeButton)
        m_removeButton->setEnabled(validateAction(QStringLiteral("removeMasterPage:")));
}

void VRNPageOverviewViewController::newMasterPage(Object *sender)
{
    const auto document = m_document.lock();
    // Creating a master is left to the document's domain. A domain without the user interface
    // protocol fails the cast and ends in a beep, as does a document that is gone.
    const auto domain =
        document
            ? std::dynamic_pointer_cast<VRNDocumentDomainUIProtocol>(document->documentDomain())
            : nullptr;
    if (!domain) {
        beep();
        return;
    }
    domain->addNewMasterPageToDocument(*document, sender);
    reloadData();
}

void VRNPageOverviewViewController::editMasterPage(Object *sender)
{
    const auto document = m_document.lock();
    const auto domain =
        document
            ? std::dynamic_pointer_cast<VRNDocumentDomainUIProtocol>(document->documentDomain())
            : nullptr;
    QList<ObjectPtr> spreads;
    const IndexSet rows = rowsToProcess();
    // Walks the set in ascending order: rows 1 and 3 give 1, then 3, then NotFound, which ends the
    // loop. The count is tested first so that an empty set starts at NotFound. The other loops
    // over rows work the same way.
    for (qint64 row = rows.count() ? rows.firstIndex() : Range::NotFound; row != Range::NotFound;
         row = rows.indexGreaterThan(row))
        if (const auto spread = masterAtRow(int(row)))
            spreads.append(VRNKPLPageContainerViewModel::viewModelForPageContainer(spread));
    if (!domain || spreads.isEmpty()) {
        beep();
        return;
    }
    domain->editMasterPageContainerViewModels(spreads, *document, sender);
    reloadData();
}

// Only opens the cell editor; the new name is checked and stored later in setObjectValue, when the
// edit is committed. It works on the Qt item view behind the table, and beeps if there is none.
void VRNPageOverviewViewController::renameMasterPage(Object *)
{
    const IndexSet rows = rowsToProcess();
    auto *items = m_table ? qobject_cast<QAbstractItemView *>(m_table->controlWidget()) : nullptr;
    if (rows.count() == 0 || !items || !items->model()) {
        beep();
        return;
    }
    // The window has to be key before the cell editor opens, or typing would go to another window.
    if (const auto window = m_table->window())
        window->makeKeyAndOrderFront(nullptr);
    const int row = int(rows.firstIndex());
    // The column is looked up by identifier rather than assumed to be the second, so the right
    // cell is edited if the columns are ever arranged differently.
    int nameColumn = 0;
    for (const auto &column : m_table->tableColumns()) {
        if (column->identifier() == OverviewNameColumn)
            break;
        ++nameColumn;
    }
    const QModelIndex cell = items->model()->index(row, nameColumn);
    items->setFocus(Qt::OtherFocusReason);
    items->setCurrentIndex(cell);
    items->edit(cell);
    // The editor is looked up by its cell first and by keyboard focus second. Selecting its whole
    // text lets the first keystroke replace the old name.
    if (auto *editor = qobject_cast<QLineEdit *>(items->indexWidget(cell)))
        editor->selectAll();
    else if (auto *focused = qobject_cast<QLineEdit *>(QApplication::focusWidget()))
        focused->selectAll();
}

void VRNPageOverviewViewController::removeMasterPage(Object *)
{
    const auto masters = masterManager();
    const auto layout = layoutManager();
    if (!masters || !layout)
        return;
    QList<KPLPageContainerRepresentationPtr> spreads;
    const IndexSet rows = rowsToProcess();
    for (qint64 row = rows.count() ? rows.firstIndex() : Range::NotFound; row != Range::NotFound;
         row = rows.indexGreaterThan(row))
        if (row < masters->countPageContainerRepresentations())
            spreads.append(masters->pageContainerRepresentationAtIndex(row));
    if (spreads.isEmpty()) {
        beep();
        return;
    }
    // The dialog receives both managers and carries out the removal. The reload after it runs
    // whatever the outcome was, so the table matches the model in either case.
    VRNKPLReplaceMasterPageDialog::showRemoveMasterPageContainerRepresentations(spreads, masters,
                                                                                layout);
    reloadData();
}

// Packs the dragged masters as UUIDs together with the model's UUID, by which the overview
// recognises its own document. It uses the UUID of the page container representation, not of the
// container inside it, so the receiving side must look up the same kind. Several rows may be
// packed, but the overview accepts a payload with one master only.
QByteArray VRNPageOverviewViewController::masterDragPayload(const IndexSet &rows) const
{
    const auto document = m_document.lock();
    const auto model = document ? document->model() : nullptr;
    const auto masters = masterManager();
    if (!model || !masters)
        return {};
    QList<QUuid> uuids;
    for (qint64 row = rows.count() ? rows.firstIndex() : Range::NotFound; row != Range::NotFound;
         row = rows.indexGreaterThan(row))
        if (row < masters->countPageContainerRepresentations())
            if (const auto spread = masters->pageContainerRepresentationAtIndex(row);
                spread && !spread->UUID().isNull())
                uuids.append(spread->UUID());
    return VRNDraggedObjectsDescriptor::withUUIDs(uuids, model->UUID())->archivedData();
}

int VRNPageOverviewViewController::numberOfRowsInTableView(TableView &)
{
    const auto masters = masterManager();
    return masters ? int(masters->countPageContainerRepresentations()) : 0;
}

QVariant VRNPageOverviewViewController::objectValueForTableColumn(TableView &, TableColumn *column,
                                                                  int row)
{
    const auto spread = masterAtRow(row);
    if (!spread || !column || column->identifier() != OverviewNameColumn)
        return {};
    return spread->name();
}

// The name column gets both this image and the text from objectValueForTableColumn; the preview
// column has an image only.
QImage VRNPageOverviewViewController::imageForTableColumn(TableView &, TableColumn *column, int row)
{
    const auto spread = masterAtRow(row);
    if (!spread || !column)
        return {};
    if (column->identifier() == OverviewNameColumn)
        return overviewColorTag(*spread);
    if (column->identifier() == OverviewPreviewColumn)
        return overviewSpreadPreview(*spread);
    return {};
}

void VRNPageOverviewViewController::setObjectValue(TableView &, const QVariant &value,
                                                   TableColumn *column, int row)
{
    if (!column || column->identifier() != OverviewNameColumn || !m_masterViewModel)
        return;
    const QString name = value.toString();
    // The name is checked before anything is touched, so a rejected one leaves the model as it
    // was.
    if (!VRNKPLPageContainerViewModel::validateName(name)) {
        beep();
        return;
    }
    // The name goes through the spread's view model: one set-property
    // command, one undo step.
    const auto spread = masterAtRow(row);
    const auto viewModel =
        spread ? VRNKPLPageContainerViewModel::viewModelForPageContainer(spread) : nullptr;
    // An unchanged name stops here, so opening and closing the editor adds no undo step.
    if (!viewModel || spread->name() == name)
        return;
    Error error;
    if (!viewModel->setValueForKeyReportingError(name, QStringLiteral("name"), &error))
        if (const auto document = m_document.lock())
            document->presentError(error);
    // Runs after a failure too, which puts the model's name back into the cell in place of the
    // rejected text.
    m_table->reloadData();
}

bool VRNPageOverviewViewController::writeRowsWithIndexes(TableView &, const IndexSet &rows,
                                                         Pasteboard &pasteboard)
{
    const QByteArray payload = masterDragPayload(rows);
    // Returning false tells the table that no drag starts, for instance when the document is gone.
    if (payload.isEmpty())
        return false;
    pasteboard.setData(payload, VRNDraggedMasterPageContainerRepresentationPboardType);
    return true;
}

void VRNPageOverviewViewController::selectionDidChange(TableView &)
{
    updateButtons();
}

// Called by the overview when its own pages are dropped. The position comes from toIndex alone;
// the side is ignored here.
bool VRNPageOverviewViewController::pageEditViewMovePages(
    VRNPageEditView &, const QList<KPLPageRepresentationPtr> &pages, qint64 toIndex, qint64)
{
    const auto document = m_document.lock();
    const auto layout = layoutManager();
    if (!document || !layout || pages.isEmpty())
        return false;
    const ObjectPtr target = document->self();
    Error error;
    const bool moved = VRNAppKit::createAndProcessCommandOfClass(
        VRNMovePageCmd::staticClass(),
        [&](const VRNCommandPtr &made, Error *prepError) {
            // The block runs on the freshly made command. The cast holds because the class passed
            // above is VRNMovePageCmd, so the two must be changed together. The overview keeps
            // pages in the order they were selected, hence the sort before the command sees them.
            made->setTarget(target);
            return static_cast<VRNMovePageCmd &>(*made).prepareWithPageLayoutManager(
                layout, KPLPageLayoutManager::sortedPageRepresentations(pages), toIndex, prepError);
        },
        &error);
    if (!moved)
        document->presentError(error);
    // Reloads after a failure as well; the overview learns from the returned value whether the
    // drop succeeded.
    reloadData();
    return moved;
}

bool VRNPageOverviewViewController::pageEditViewApplyMasterContainer(
    VRNPageEditView &, const KPLPageContainerPtr &master, const Range &globalPageIndexes)
{
    const auto document = m_document.lock();
    const auto layout = layoutManager();
    // A range that is not found means that no page was under the pointer, so nothing is applied
    // and no error is shown.
    if (!document || !layout || !master || globalPageIndexes.isNotFound())
        return false;
    // Through the pages' view models: the pages of the sequence take the
    // master in one command.
    QList<ObjectPtr> viewModels;
    for (const auto &page : layout->pageRepresentationsForGlobalPageIndexRange(globalPageIndexes))
        viewModels.append(VRNKPLPageRepresentationViewModel::viewModelForPageRepresentation(page));
    if (viewModels.isEmpty())
        return false;
    Error error;
    const auto first =
        std::static_pointer_cast<VRNKPLPageRepresentationViewModel>(viewModels.first());
    // The first view model only serves as the receiver of the call; the whole list, itself
    // included, gets the value. The master is cast to Object first so that the variant holds the
    // general object pointer type.
    const bool applied = first->setValueForKeyOfObjects(
        viewModels, toVariant(std::static_pointer_cast<Object>(master)),
        QStringLiteral("masterPageContainer"), &error);
    if (!applied)
        document->presentError(error);
    reloadData();
    return applied;
}

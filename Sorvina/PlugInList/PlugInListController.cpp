/*
 * Shows the plug-ins known to VRNPlugInList in a table and lets the user load, unload and query
 * them. The controller is both data source and delegate of the table, and rows are indexes into
 * m_plugInClassNames, a sorted copy of the class names taken in init() and again at each rescan.
 * Everything else about a plug-in is looked up by class name when a cell is built. Buttons inside
 * cells carry their row in the tag, and their actions come back through toggleState() and
 * showInfo(), which apply the rules of isCellEnabled() before acting.
 */
#include "PlugInList/PlugInListController.h"

#include "Runtime/SharedInstance.h"

#include "Shell/SorvinaFlippedView.h"

#include "PlugInInterface/VRNPlugInInterface/VRNPlugInInfo.h"
#include "PlugInInterface/VRNPlugInInterface/VRNPlugInList.h"
#include "PlugInInterface/VRNPlugInInterface/VRNPlugInProtocol.h"

#include "Foundation/Bundle.h"
#include "Interface/Button.h"
#include "Interface/Window.h"
#include "Runtime/Class.h"

#include <QHeaderView>
#include <QTableView>

using namespace platform;

const QString PlugInListController::StateColumn = QStringLiteral("VRNPlugInState");
const QString PlugInListController::InfoColumn = QStringLiteral("VRNPlugInInfo");
const QString PlugInListController::NameColumn = QStringLiteral("VRNPlugInName");

// These names must match the strings given to the buttons in loadWindow() and
// viewForTableColumn(), so a change to one needs the same change in the other.
PLATFORM_DEFINE_CLASS(PlugInListController, [](Class &cls) {
    cls.addAction(QStringLiteral("rescanPlugIns:"), &PlugInListController::rescanPlugIns);
    cls.addAction(QStringLiteral("toggleState:"), &PlugInListController::toggleState);
    cls.addAction(QStringLiteral("showInfo:"), &PlugInListController::showInfo);
})

namespace {

QString listText(const QString &key, const QString &fallback)
{
    return Bundle::mainBundle()->localizedStringForKey(key, fallback,
                                                       QStringLiteral("Localizable"));
}

// Null when no class of that name is registered, so callers check the result before they use it.
VRNPlugInClassProtocol *classSideOf(const QString &className)
{
    const Class *cls = Class::named(className);
    return cls ? cls->classSide<VRNPlugInClassProtocol>() : nullptr;
}

} // namespace

PlugInListController::PlugInListController() = default;

// The table was given a plain pointer to this controller, and listView() hands out shared
// ownership of the table. It can therefore outlive the controller, and both pointers are cleared
// for that case.
PlugInListController::~PlugInListController()
{
    if (m_listView) {
        m_listView->setDataSource(nullptr);
        m_listView->setDelegate(nullptr);
    }
}

std::shared_ptr<PlugInListController> PlugInListController::sharedPlugInListController()
{
    return platform::sharedInstance<PlugInListController>();
}

// Must run before the table asks for data or a rescan is called, as those methods use m_plugInList
// without a null check.
void PlugInListController::init()
{
    WindowController::init();
    m_plugInList = VRNPlugInList::sharedPlugInList();
    m_plugInClassNames = m_plugInList->classNameArraySortedBy(NameColumn, 0);
}

// Builds the window and its table from the column list below. The table and the button share a
// right edge: 12 + 876 and 788 + 100 are both 888.
void PlugInListController::loadWindow()
{
    auto window =
        create<Window>(Rect(0, 0, 900, 320), TitledWindowMask | ClosableWindowMask |
                                                 MiniaturizableWindowMask | ResizableWindowMask);
    window->setReleasedWhenClosed(false);
    window->setTitle(listText(QStringLiteral("PlugInListTitle"), QStringLiteral("Plug-ins")));
    auto content = create<SorvinaFlippedView>(Rect(0, 0, 900, 320));
    m_listView = create<TableView>(Rect(12, 12, 876, 256));
    // The order here is the order on screen, and the index is used again for the widths further
    // down. The widths add up to 860, which fits the table's 876. Apart from the state and info
    // columns, each identifier is also the key under which the value is read from the plug-in's
    // info.
    const struct
    {
        QString identifier;
        const char *titleKey;
        const char *title;
        double width;
    } columns[] = {
        {StateColumn, "PlugInColumnState", "Loaded", 60},
        {NameColumn, "PlugInColumnName", "Name", 170},
        {QStringLiteral("VRNPlugInCompany"), "PlugInColumnCompany", "Company", 120},
        {QStringLiteral("VRNPlugInVersion"), "PlugInColumnVersion", "Version", 70},
        {QStringLiteral("VRNPlugInDescription"), "PlugInColumnDescription", "Description", 400},
        {InfoColumn, "PlugInColumnInfo", "Info", 40}};
    for (const auto &spec : columns) {
        auto column = create<TableColumn>(spec.identifier);
        column->setTitle(
            listText(QString::fromLatin1(spec.titleKey), QString::fromLatin1(spec.title)));
        column->setWidth(spec.width);
        m_listView->addTableColumn(column);
    }
    m_listView->setDataSource(this);
    m_listView->setDelegate(this);
    content->addSubview(m_listView);
    // The widths and row height are also set on the Qt table itself, when the control is one;
    // otherwise this step is skipped. The row height of 28 equals the height of the cells made in
    // viewForTableColumn().
    if (auto *table = qobject_cast<QTableView *>(m_listView->controlWidget())) {
        table->verticalHeader()->hide();
        table->verticalHeader()->setDefaultSectionSize(28);
        for (int i = 0; i < int(std::size(columns)); ++i)
            table->setColumnWidth(i, int(columns[i].width));
    }
    // shared_from_this() needs a controller that a shared_ptr already owns, so this cannot move
    // into the constructor.
    content->addSubview(SorvinaFlippedView::button(
        Rect(788, 280, 100, 30),
        listText(QStringLiteral("RescanPlugIns"), QStringLiteral("Rescan")),
        ButtonType::MomentaryPushIn, shared_from_this(), QStringLiteral("rescanPlugIns:")));
    window->setContentView(content);
    window->setFrameAutosaveName(QStringLiteral("PlugInListPanel"));
    setWindow(window);
}

// A row outside the list gives an empty name instead of reading past the end. This matters for
// rows taken from a button's tag, as the list may have changed since.
QString PlugInListController::classNameAtRow(int row) const
{
    return row >= 0 && row < m_plugInClassNames.size() ? m_plugInClassNames[row] : QString();
}

int PlugInListController::numberOfRowsInTableView(TableView &)
{
    // An empty list still has one row, which holds the message that there are no plug-ins.
    return m_plugInClassNames.isEmpty() ? 1 : int(m_plugInClassNames.size());
}

// Gives the value behind a cell. With an empty list, only the name column has one, the message.
// The state is asked of the info object at each call, so a reload shows the present state and not
// a remembered one.
QVariant PlugInListController::objectValueForTableColumn(TableView &, TableColumn *column, int row)
{
    const QString identifier = column ? column->identifier() : QString();
    if (m_plugInClassNames.isEmpty())
        return identifier == NameColumn ? QVariant(listText(QStringLiteral("NoPlugInsAvailable"),
                                                            QStringLiteral("No PlugIns available")))
                                        : QVariant();
    const auto info = m_plugInList->getInfoByClassName(classNameAtRow(row));
    if (!info)
        return {};
    if (identifier == StateColumn)
        return info->instantiated();
    if (identifier == InfoColumn)
        return {};
    return info->objectForKey(identifier);
}

// Carries out an edit: in the state column it loads or unloads the plug-in, in the info column it
// only brings the window forward, and elsewhere it does nothing. The enabled check is repeated
// here, so a call that does not come from the check box obeys the same rule.
void PlugInListController::setObjectValue(TableView &, const QVariant &value, TableColumn *column,
                                          int row)
{
    const QString identifier = column ? column->identifier() : QString();
    if (identifier == InfoColumn) {
        window()->makeKeyAndOrderFront(nullptr);
        return;
    }
    if (identifier != StateColumn || !isCellEnabled(identifier, row))
        return;
    const QString className = classNameAtRow(row);
    const auto info = m_plugInList->getInfoByClassName(className);
    // Nothing to do when the wish equals the present state: ticking a plug-in that is already
    // instantiated compares true with true and returns, so it is not loaded a second time.
    if (!info || value.toBool() == info->instantiated())
        return;
    if (value.toBool())
        m_plugInList->allocPlugInAddToPref(className);
    else
        m_plugInList->deallocPlugInRemFromPref(className);
}

// The one place that decides whether a cell can be used; the cell views, the edits and the info
// action all ask it. With an empty list only the message's cell is enabled.
bool PlugInListController::isCellEnabled(const QString &identifier, int row) const
{
    if (m_plugInClassNames.isEmpty())
        return identifier == NameColumn;
    const QString className = classNameAtRow(row);
    if (identifier == InfoColumn) {
        const auto *side = classSideOf(className);
        // The info button works only when the class can be found by name and says it responds to
        // info.
        return side && side->respondsToInfo();
    }
    if (identifier == StateColumn) {
        const auto info = m_plugInList->getInfoByClassName(className);
        // The flag is a single bit with value 2, tested apart from the others: flags of 3 give 2
        // and disable the box, flags of 1 give 0 and leave it enabled.
        return info && !(info->flags() & AlwaysLoadedFlag);
    }
    return true;
}

// Makes a new cell view at each call: a check box for the state, a button for the info, and a
// label for the rest. With an empty list every column takes the label path, so the message row has
// no controls.
std::shared_ptr<View> PlugInListController::viewForTableColumn(TableView &tableView,
                                                               TableColumn *column, int row)
{
    const QString identifier = column ? column->identifier() : QString();
    const double width = column ? column->width() : 100;
    auto cell = create<TableCellView>(Rect(0, 0, width, 28));
    const ObjectPtr self = shared_from_this();
    if (identifier == StateColumn && !m_plugInClassNames.isEmpty()) {
        // Placed from the column's width: at 60 the box starts at 60 / 2 - 9 = 21.
        auto box =
            SorvinaFlippedView::button(Rect(width / 2 - 9, 4, 20, 20), QString(),
                                       ButtonType::Switch, self, QStringLiteral("toggleState:"));
        box->setState(objectValueForTableColumn(tableView, column, row).toBool() ? 1 : 0);
        // The tag is the only link from the box back to its plug-in; toggleState() reads the row
        // from it.
        box->cell()->setTag(row);
        box->setEnabled(isCellEnabled(identifier, row));
        cell->addSubview(box);
        return cell;
    }
    if (identifier == InfoColumn && !m_plugInClassNames.isEmpty()) {
        auto button = SorvinaFlippedView::button(Rect(width / 2 - 12, 2, 24, 24),
                                                 QStringLiteral("i"), ButtonType::MomentaryPushIn,
                                                 self, QStringLiteral("showInfo:"));
        button->cell()->setTag(row);
        button->setEnabled(isCellEnabled(identifier, row));
        cell->addSubview(button);
        return cell;
    }
    auto text = SorvinaFlippedView::label(
        Rect(4, 5, width - 8, 20), objectValueForTableColumn(tableView, column, row).toString());
    text->setEnabled(isCellEnabled(identifier, row));
    cell->addSubview(text);
    cell->setTextField(text);
    return cell;
}

void PlugInListController::toggleState(Object *sender)
{
    auto *box = dynamic_cast<Button *>(sender);
    if (!box)
        return;
    // The row is turned into an edit of the state column and goes through setObjectValue(), so a
    // click gets the same checks as any other edit.
    const int row = int(box->tag());
    for (const auto &column : m_listView->tableColumns())
        if (column->identifier() == StateColumn)
            setObjectValue(*m_listView, box->state() == 1, column.get(), row);
    // The check box shows the plug-in's state, also after a failed load.
    m_listView->reloadData();
}

void PlugInListController::showInfo(Object *sender)
{
    auto *button = dynamic_cast<Button *>(sender);
    if (!button)
        return;
    const int row = int(button->tag());
    // Asked again at the click, since the tag holds a row number from the time the cell was made.
    if (!isCellEnabled(InfoColumn, row))
        return;
    if (auto *side = classSideOf(classNameAtRow(row)))
        side->info();
}

// The names are fetched again before the reload because the table takes its row count and contents
// from them. Without a loaded window there is no table yet, and only the names are renewed.
void PlugInListController::rescanPlugIns(Object *)
{
    m_plugInList->scanForPlugIns();
    m_plugInClassNames = m_plugInList->classNameArraySortedBy(NameColumn, 0);
    if (m_listView)
        m_listView->reloadData();
}

#include "DDVPageInspectorPane.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModelCommands/Pages/VRNMovePageCmd.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"

#include "AppKitExtensions/AlertSuppression.h"
#include "Commands/ApplicationCommands.h"
#include "Commands/VRNModelChangeNotification/VRNModelChangeNotificationCenterProvider.h"
#include "VRNAppKit.h"

#include "Foundation/PropertyList.h"
#include "Interface/DraggingInfo.h"
#include "Interface/Pasteboard.h"
#include "Runtime/Error.h"

#include <QPointer>
#include <QTimer>

using namespace platform;

const QString DDVPageInspectorPaneIdentifier = QStringLiteral("DDVPageInspectorPane");
const QString DDVPageInspectorMovePagesIdentifier =
    QStringLiteral("DDVPageInspectorMovePagesIdentifier");

PLATFORM_DEFINE_CLASS(DDVPageInspectorPane, [](Class &c) {
    c.addProperty(QStringLiteral("modelObserverCount"), &DDVPageInspectorPane::modelObserverCount);
})

namespace {

constexpr double PagePaneHeight = 200;
const QString DraggedPagesType = QStringLiteral("DDVPageInspectorPanePagePboardType");

QString pagePaneString(const char *key, const char *fallback)
{
    const QString name = QString::fromLatin1(key);
    const QString text = ddvInspectorString(name);
    return text.isEmpty() || text == name ? QString::fromLatin1(fallback) : text;
}

QString pagePaneKitString(const QString &key)
{
    const auto kit = VRNAppKit::bundle();
    return kit ? kit->localizedStringForKey(key, key) : key;
}

} // namespace

DDVPageInspectorPane::DDVPageInspectorPane() = default;

DDVPageInspectorPane::~DDVPageInspectorPane()
{
    endObserving();
    if (m_table)
        m_table->setDataSource(nullptr);
}

void DDVPageInspectorPane::init()
{
    VRNInspectorPaneController::init();
    setTitle(pagePaneString("DDVPageInspectorTitle", "Pages"));
}

QString DDVPageInspectorPane::paneIdentifier() const
{
    return DDVPageInspectorPaneIdentifier;
}

void DDVPageInspectorPane::loadView()
{
    auto view = create<View>(Rect(0, 0, PaneWidth, PagePaneHeight));
    m_table = create<TableView>(Rect(8, 4, PaneWidth - 16, PagePaneHeight - 8));
    auto column = create<TableColumn>(QStringLiteral("page"));
    column->setTitle(pagePaneString("DDVPageInspectorPageColumn", "Page"));
    m_table->addTableColumn(column);
    m_table->setAllowsMultipleSelection(true);
    m_table->setDataSource(this);
    view->addSubview(m_table);
    setView(view);
}

std::shared_ptr<KPLPageLayoutManager> DDVPageInspectorPane::layoutPageManager() const
{
    return m_model ? std::dynamic_pointer_cast<KPLPageLayoutManager>(m_model->layoutPageManager())
                   : nullptr;
}

void DDVPageInspectorPane::inspectDocument(const std::shared_ptr<Document> &document)
{
    // The observations of the previous document end before anything else,
    // so that a switch never leaves a second set behind.
    endObserving();
    VRNInspectorPaneController::inspectDocument(document);
    const auto sorvina = std::dynamic_pointer_cast<VRNDocument>(document);
    const auto model = sorvina ? sorvina->model() : nullptr;
    const bool changed = model != m_model;
    m_model = model;
    beginObserving();
    // The list (and the user's selection in it) stays while the document
    // does.
    if (changed)
        reloadPages();
}

void DDVPageInspectorPane::beginObserving()
{
    const auto document = std::dynamic_pointer_cast<VRNDocument>(inspectedDocument());
    if (!document || !m_model)
        return;
    m_observedCenter = document->lazyNotificationCenter();
    if (!m_observedCenter)
        return;
    const std::weak_ptr<Object> weakPane = self();
    const auto reload = [weakPane](const NotificationPtr &) {
        if (auto pane = std::static_pointer_cast<DDVPageInspectorPane>(weakPane.lock()))
            pane->reloadPages();
    };
    for (const QString &name :
         {KPLPageContainerDidChangeNotificationName, KPLPageRepresentationDidChangeNotificationName,
          KPLPageLayoutManagerDidChangeNotificationName})
        m_modelObservers.append(m_observedCenter->addObserver(name, nullptr, reload, this));
}

void DDVPageInspectorPane::endObserving()
{
    if (m_observedCenter)
        for (const auto &token : std::as_const(m_modelObservers))
            m_observedCenter->removeObserver(token);
    m_modelObservers.clear();
    m_observedCenter.reset();
}

void DDVPageInspectorPane::reloadPages()
{
    if (m_table)
        m_table->reloadData();
}

QList<std::shared_ptr<KPLPageRepresentation>> DDVPageInspectorPane::selectedPages() const
{
    QList<std::shared_ptr<KPLPageRepresentation>> pages;
    const auto manager = layoutPageManager();
    if (!manager || !m_table)
        return pages;
    const auto all = manager->pageRepresentations();
    for (qint64 row : m_table->selectedRowIndexes().indexes())
        if (row >= 0 && row < all.size())
            pages.append(all.at(row));
    return pages;
}

void DDVPageInspectorPane::movePages(const QList<std::shared_ptr<KPLPageRepresentation>> &pages,
                                     const Range &selectedRange, qint64 index)
{
    // Dropped inside the pages or right after them: they would not move.
    if (pages.isEmpty() || (index >= qint64(selectedRange.location) &&
                            index <= qint64(selectedRange.location + selectedRange.length)))
        return;
    const auto manager = layoutPageManager();
    if (!manager)
        return;
    const auto document = inspectedDocument();
    VRNBeginModalAlert(
        pagePaneString("DDVPageInspectorMovePageAlertTitle", "Move the pages?"),
        pagePaneString("DDVPageInspectorMovePageAlertButtonDo", "Move"),
        pagePaneKitString(QStringLiteral("Cancel")), QString(), DDVPageInspectorMovePagesIdentifier,
        1000,
        [manager, pages, index, document](const VRNAlertPtr &, int answer) {
            if (answer != 1000)
                return;
            Error error;
            if (!VRNAppKit::createAndProcessCommandOfClass(
                    VRNMovePageCmd::staticClass(),
                    [&](const VRNCommandPtr &command, Error *e) {
                        if (document)
                            command->setTarget(document);
                        return std::static_pointer_cast<VRNMovePageCmd>(command)
                            ->prepareWithPageLayoutManager(manager, pages, index, e);
                    },
                    &error))
                if (const auto &present = VRNAppKit::commandEntryHooks().presentError)
                    present(error);
        },
        pagePaneString("DDVPageInspectorMovePageAlertText",
                       "Moving pages can change the layout of the document."));
}

int DDVPageInspectorPane::numberOfRowsInTableView(TableView &)
{
    const auto manager = layoutPageManager();
    return manager ? int(manager->countOfPageRepresentations()) : 0;
}

QVariant DDVPageInspectorPane::objectValueForTableColumn(TableView &, TableColumn *, int row)
{
    const auto manager = layoutPageManager();
    if (!manager || row < 0 || row >= manager->countOfPageRepresentations())
        return {};
    return pagePaneString("DDVPageInspectorPageLabel", "Page %1").arg(row + 1);
}

bool DDVPageInspectorPane::writeRowsWithIndexes(TableView &, const IndexSet &rows,
                                                Pasteboard &pasteboard)
{
    QVariantList list;
    for (qint64 row : rows.indexes())
        list.append(row);
    pasteboard.clearContents();
    pasteboard.setData(PropertyList::write(list, PropertyListFormat::XML), DraggedPagesType);
    return true;
}

unsigned DDVPageInspectorPane::validateDrop(TableView &table, const DraggingInfo &,
                                            TableView *source, int)
{
    return source == &table ? DragOperationMove : DragOperationNone;
}

bool DDVPageInspectorPane::acceptDrop(TableView &table, const DraggingInfo &info, TableView *source,
                                      int row)
{
    const auto manager = layoutPageManager();
    if (source != &table || row < 0 || !manager)
        return false;
    const QVariant read = PropertyList::read(info.dataForType(DraggedPagesType));
    const auto all = manager->pageRepresentations();
    QList<std::shared_ptr<KPLPageRepresentation>> pages;
    IndexSet rows;
    for (const QVariant &value : read.toList()) {
        const qint64 index = value.toLongLong();
        if (index >= 0 && index < all.size()) {
            pages.append(all.at(index));
            rows.add(index);
        }
    }
    if (pages.isEmpty())
        return false;
    const Range range(rows.firstIndex(), rows.lastIndex() - rows.firstIndex() + 1);
    // The alert runs modally: not inside the table's own drop handling.
    const QPointer<QObject> guard(table.controlWidget());
    const std::weak_ptr<Object> weakPane = self();
    QTimer::singleShot(0, [weakPane, pages, range, row] {
        if (auto pane = std::static_pointer_cast<DDVPageInspectorPane>(weakPane.lock()))
            pane->movePages(pages, range, row);
    });
    return true;
}

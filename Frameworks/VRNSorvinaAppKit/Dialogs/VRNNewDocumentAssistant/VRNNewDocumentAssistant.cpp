/*
 * Runs a modal window in which the user picks a document template, or renames one just saved, and
 * opens the picks as untitled documents. runModal reads a fresh template library, selects a
 * category and blocks until an action calls endRun. refilter turns the sidebar's category and the
 * pop-up's domain into m_shownPaths, and a row of the template list is an index into that list, so
 * whatever changes the library must call refilter before rows are used again. Outside a run
 * m_library is null, and the data source methods then report empty lists. Pictures are read on a
 * background queue and handed back to the main thread.
 */
#include "Dialogs/VRNNewDocumentAssistant/VRNNewDocumentAssistant.h"

#include "Dialogs/VRNNewBlankDocumentAssistant/VRNNewBlankDocumentAssistant.h"
#include "Managers/VRNDocumentTemplateManager/VRNDocumentTemplateManager.h"
#include "Managers/VRNTemplateLibrary/VRNTemplateLibrary.h"
#include "VRNSorvinaAppKit.h"

#include "DocumentSystem/VRNDocumentDomainServer/VRNDocumentDomainServer.h"

#include "Foundation/TypeIdentifier.h"

#include "VRNAppKit.h"

#include "Documents/Document.h"
#include "Documents/DocumentController.h"
#include "Foundation/OperationQueue.h"
#include "Foundation/Threading.h"
#include "Interface/Alert.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/CollectionView.h"
#include "Interface/DraggingInfo.h"
#include "Interface/Menu.h"
#include "Interface/MenuItem.h"
#include "Interface/Pasteboard.h"
#include "Interface/PopUpButton.h"
#include "Interface/TableColumn.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"
#include "Runtime/IndexSet.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <memory>
#include <mutex>
#include <utility>

using namespace platform;

// The strings are the selectors that loadWindow gives its buttons and menu items and that
// validateUserInterfaceItem compares, so a selector renamed here must be renamed there as well.
// "delete:" differs from the two specific delete commands: it picks one of them by keyboard focus.
PLATFORM_DEFINE_CLASS(VRNNewDocumentAssistant, [](Class &c) {
    using Self = VRNNewDocumentAssistant;
    c.setVersion(1);
    c.addAction(QStringLiteral("loadTemplateDocument:"), &Self::loadTemplateDocument);
    c.addAction(QStringLiteral("loadTemplate:"), &Self::loadTemplate);
    c.addAction(QStringLiteral("createBlankDocument:"), &Self::createBlankDocument);
    c.addAction(QStringLiteral("cancel:"), &Self::cancel);
    // Escape, wherever the keyboard is in the window.
    c.addAction(QStringLiteral("cancelOperation:"), &Self::cancel);
    c.addAction(QStringLiteral("selectedDomainChanged:"), &Self::selectedDomainChanged);
    c.addAction(QStringLiteral("createFolder:"), &Self::createFolder);
    c.addAction(QStringLiteral("renameFolder:"), &Self::renameFolder);
    c.addAction(QStringLiteral("deleteFolders:"), &Self::deleteFolders);
    c.addAction(QStringLiteral("renameTemplate:"), &Self::renameTemplate);
    c.addAction(QStringLiteral("deleteTemplates:"), &Self::deleteTemplates);
    c.addAction(QStringLiteral("delete:"), &Self::deleteSelection);
})

namespace {

constexpr double ChooserWidth = 720;
constexpr double ChooserHeight = 460;
constexpr double SidebarWidth = 200;
constexpr double ThumbnailSide = 112;

QString chooserText(const QString &key)
{
    return VRNSorvinaAppKit::localizedString(key, QStringLiteral("VRNNewDocAssistantAdditional"));
}

// The kit's generic button titles ("Delete", "Cancel", "Untitled").
QString kitText(const QString &key)
{
    const auto kit = VRNAppKit::bundle();
    // The key doubles as the fallback, both for a missing bundle and for a missing entry. The keys
    // passed in are therefore readable English words; "Untitled" even becomes the name of a new
    // category.
    return kit ? kit->localizedStringForKey(key, key) : key;
}

// The pasteboard type of dragged template files: their URLs, one a line.
const QString DraggedTemplatesType = QStringLiteral("public.file-url");

VRNDocumentDomainServer &domainServer()
{
    return VRNDocumentDomainServer::sharedDocumentDomainServer();
}

// Tells the chooser of a right press on a template before the list opens
// its context menu.
class TemplateRightClickFilter : public QObject
{
public:
    // The list becomes the filter's parent, so the filter dies with it and m_list cannot outlive
    // its target. The chooser is held weakly because it owns the list, which owns this filter; a
    // strong pointer would close a cycle and keep all three alive.
    TemplateRightClickFilter(std::weak_ptr<VRNNewDocumentAssistant> chooser,
                             QAbstractItemView *list)
        : QObject(list), m_chooser(std::move(chooser)), m_list(list)
    {
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::RightButton) {
                // The filter sits on the viewport, so the event position is already in the
                // coordinates that indexAt expects. A press beside the items gives an invalid
                // index and leaves the selection as it was.
                const QModelIndex index = m_list->indexAt(mouse->position().toPoint());
                if (const auto chooser = m_chooser.lock(); chooser && index.isValid())
                    chooser->templateCollectionViewItemRightClick(index.row());
            }
        }
        // False lets the press travel on to the list, which still has to handle it and open the
        // menu. By then the pressed template is the selected one, and the menu's commands work on
        // the selection.
        return false;
    }

private:
    std::weak_ptr<VRNNewDocumentAssistant> m_chooser;
    QAbstractItemView *m_list;
};

} // namespace

// Made on first use and kept in a function-local static, which the exit routine can reach without
// a capture. Without a Qt application object no exit routine is registered.
std::shared_ptr<VRNNewDocumentAssistant> VRNNewDocumentAssistant::sharedAssistant()
{
    static std::shared_ptr<VRNNewDocumentAssistant> shared;
    if (!shared) {
        shared = create<VRNNewDocumentAssistant>();
        // Let go of the chooser and its window as Qt shuts down, while their
        // widgets can still be destroyed; asked for after that, it is made
        // anew.
        if (QCoreApplication::instance())
            qAddPostRoutine([] {
                // Asking isWindowLoaded first avoids building a whole window during shutdown only
                // to close it.
                if (shared && shared->isWindowLoaded())
                    shared->window()->close();
                shared.reset();
            });
    }
    return shared;
}

// Builds the window and its controls in code. It calls shared_from_this, so the object must
// already be owned by a shared pointer and this cannot be run from the constructor. The y
// coordinates grow upwards: the buttons sit at 14 and the heading at 460 - 34 = 426, held to the
// top edge by its flexible lower margin.
void VRNNewDocumentAssistant::loadWindow()
{
    auto window = create<Window>(Rect(0, 0, ChooserWidth, ChooserHeight),
                                 TitledWindowMask | ResizableWindowMask);
    window->setContentSize({ChooserWidth, ChooserHeight});
    window->setReleasedWhenClosed(false);
    window->setTitle(chooserText(QStringLiteral("ChooserTitle")));
    const auto content = window->contentView();
    const auto self = shared_from_this();

    m_heading = create<TextField>(Rect(16, ChooserHeight - 34, 420, 22));
    m_heading->setEditable(false);
    m_heading->setBezeled(false);
    m_heading->setDrawsBackground(false);
    m_heading->setAutoresizingMask(ViewMinYMargin);
    content->addSubview(m_heading);

    m_domainPopUp = create<PopUpButton>(Rect(ChooserWidth - 236, ChooserHeight - 40, 220, 28));
    m_domainPopUp->setTarget(self);
    m_domainPopUp->setAction(QStringLiteral("selectedDomainChanged:"));
    m_domainPopUp->setAutoresizingMask(ViewMinXMargin | ViewMinYMargin);
    content->addSubview(m_domainPopUp);

    const double listBottom = 60;
    // With a height of 460 this is 460 - 50 - 60 = 350, so both lists reach from 60 to 410,
    // between the button row and the heading row.
    const double listHeight = ChooserHeight - 50 - listBottom;
    m_sidebar = create<TableView>(Rect(16, listBottom, SidebarWidth, listHeight));
    auto categoryColumn = create<TableColumn>(QStringLiteral("title"));
    categoryColumn->setTitle(chooserText(QStringLiteral("CategoriesColumn")));
    categoryColumn->setWidth(SidebarWidth - 8);
    // Editable columns are what lets a name be typed in place; the finished text arrives in
    // setObjectValue, for this table as well as for the template list.
    categoryColumn->setEditable(true);
    m_sidebar->addTableColumn(categoryColumn);
    m_sidebar->setDataSource(this);
    m_sidebar->setDelegate(this);
    m_sidebar->setAutoresizingMask(ViewHeightSizable);
    auto sidebarMenu = create<Menu>(QStringLiteral("Categories"));
    for (const auto &[key, action] :
         {std::pair{"NewCategory", "createFolder:"}, std::pair{"RenameCategory", "renameFolder:"},
          std::pair{"DeleteCategory", "deleteFolders:"}}) {
        auto item =
            create<MenuItem>(chooserText(QString::fromLatin1(key)), QString::fromLatin1(action));
        item->setTarget(self);
        sidebarMenu->addItem(item);
    }
    m_sidebar->setMenu(sidebarMenu);
    content->addSubview(m_sidebar);

    // 16 + 200 + 12 = 228. The template list is then 720 - 228 - 16 = 476 wide and ends at 704,
    // the same right edge as the pop-up (484 + 220) and the Choose button (564 + 140).
    const double listX = 16 + SidebarWidth + 12;
    auto grid =
        create<CollectionView>(Rect(listX, listBottom, ChooserWidth - listX - 16, listHeight));
    grid->setItemImageSize(Size(ThumbnailSide, ThumbnailSide));
    m_templateList = grid;
    auto nameColumn = create<TableColumn>(QStringLiteral("displayName"));
    nameColumn->setTitle(chooserText(QStringLiteral("TemplatesColumn")));
    nameColumn->setWidth(ChooserWidth - listX - 24);
    nameColumn->setEditable(true);
    m_templateList->addTableColumn(nameColumn);
    m_templateList->setDataSource(this);
    m_templateList->setDelegate(this);
    m_templateList->setAllowsMultipleSelection(true);
    m_templateList->setTarget(self);
    m_templateList->setDoubleAction(QStringLiteral("loadTemplate:"));
    m_templateList->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
    auto templateMenu = create<Menu>(QStringLiteral("Templates"));
    for (const auto &[key, action] : {std::pair{"RenameTemplate", "renameTemplate:"},
                                      std::pair{"DeleteTemplateItem", "deleteTemplates:"}}) {
        auto item =
            create<MenuItem>(chooserText(QString::fromLatin1(key)), QString::fromLatin1(action));
        item->setTarget(self);
        templateMenu->addItem(item);
    }
    m_templateList->setMenu(templateMenu);
    content->addSubview(m_templateList);
    (void)m_templateList->widget(); // made now, for the filter
    // The filter needs the underlying Qt view. If the control is not backed by an item view the
    // cast gives null and no filter is installed, so right presses then leave the selection alone.
    if (auto *list = qobject_cast<QAbstractItemView *>(m_templateList->controlWidget()))
        list->viewport()->installEventFilter(new TemplateRightClickFilter(
            std::static_pointer_cast<VRNNewDocumentAssistant>(self), list));

    auto button = [&](const QString &key, double x, const QString &action) {
        auto made = create<Button>(Rect(x, 14, 140, 30), chooserText(key));
        made->setTarget(self);
        made->setAction(action);
        content->addSubview(made);
        return made;
    };
    m_blankButton =
        button(QStringLiteral("BlankDocument"), 16, QStringLiteral("createBlankDocument:"));
    m_cancelButton =
        button(QStringLiteral("Cancel"), ChooserWidth - 312, QStringLiteral("cancel:"));
    m_cancelButton->setAutoresizingMask(ViewMinXMargin);
    m_chooseButton = button(QStringLiteral("Choose"), ChooserWidth - 156,
                            QStringLiteral("loadTemplateDocument:"));
    m_chooseButton->setKeyEquivalentReturn(true);
    m_chooseButton->setAutoresizingMask(ViewMinXMargin);
    setWindow(window);
}

VRNNewDocumentAssistant::VRNNewDocumentAssistant() = default;

VRNNewDocumentAssistant::~VRNNewDocumentAssistant()
{
    // The queue exists only once a picture has been asked for. Reads still waiting are dropped,
    // and those under way are waited for so that no operation outlives its queue.
    if (m_thumbnailQueue) {
        m_thumbnailQueue->cancelAllOperations();
        m_thumbnailQueue->waitUntilAllOperationsAreFinished();
    }
}

// Reads the templates into a new library and swaps it in only on success, so a failed read leaves
// the previous library, pictures and sidebar untouched. It does not refresh the template list; the
// caller follows up with selectCategory, which does.
bool VRNNewDocumentAssistant::reloadData(Error *error)
{
    auto library = create<VRNTemplateLibrary>();
    if (!library->reload(error))
        return false;
    m_library = library;
    m_thumbnails.clear();
    // Reads started before this point carry the old number, and their results are thrown away when
    // they reach the main thread. Without it a late read could put an outdated picture back into
    // the cache just cleared.
    ++m_thumbnailGeneration;
    m_sidebar->reloadData();
    return true;
}

// Runs the chooser in one of two modes. With m_initialEditingFileURL set it is there to name and
// file that template, and the Blank and Cancel buttons are hidden; otherwise it picks templates to
// open. The window is fetched first because the controls used below are made in loadWindow.
// AbortResponse means that no template directory was available or that the library could not be
// read, and the modal loop was not entered.
long VRNNewDocumentAssistant::runModal()
{
    const auto chooser = window();
    chooser->center();
    const bool renaming = !m_initialEditingFileURL.isEmpty();
    m_heading->setStringValue(chooserText(renaming ? QStringLiteral("ChooseTemplateCategoryTitle")
                                                   : QStringLiteral("ChooseDocumentLayoutTitle")));
    m_blankButton->setHidden(renaming);
    m_cancelButton->setHidden(renaming);

    // The domains, the server's selected one chosen.
    m_domainPopUp->removeAllItems();
    // The pop-up is filled before the library is read and a category selected, because refilter
    // takes the domain from its selected item. Each item carries the domain identifier, which
    // selectedDomainChanged uses to find the domain again.
    const auto domains = domainServer().allDomains();
    const auto selected = domainServer().selectedDomain();
    for (int i = 0; i < domains.size(); ++i) {
        auto item = create<MenuItem>(domains[i]->docDomainName(), QString());
        item->setRepresentedObject(domains[i]->docDomainIdentifier());
        m_domainPopUp->addItem(item);
        if (domains[i] == selected)
            m_domainPopUp->selectItemAtIndex(i);
    }

    if (VRNDocumentTemplateManager::sharedInstance()->customTemplateDirectoryURL(nullptr).isEmpty())
        return AbortResponse;
    Error error;
    if (!reloadData(&error)) {
        presentError(error);
        return AbortResponse;
    }
    const int initial = m_library->indexOfCategoryWithIdentifier(m_initialGroupIdentifier);
    // Falls back to the first category when no group was asked for or when the one asked for no
    // longer exists.
    selectCategory(m_initialGroupIdentifier.isEmpty() || initial < 0 ? 0 : initial);

    if (renaming) {
        const QString path = QFileInfo(m_initialEditingFileURL.toLocalFile()).absoluteFilePath();
        // The path is looked up among the templates shown, so the edit starts only if the template
        // belongs to the selected category and domain. Otherwise the chooser opens without an
        // editor.
        const int row = int(m_shownPaths.indexOf(path));
        if (row >= 0) {
            m_templateList->selectRowIndexes(IndexSet(row), false);
            // The zero timer fires only once an event loop runs, here the modal one started below,
            // so the editor opens in a window that is already up. The control widget is the
            // timer's context: if it is destroyed first, the call is dropped.
            QTimer::singleShot(
                0, m_templateList->controlWidget(),
                [self = std::static_pointer_cast<VRNNewDocumentAssistant>(shared_from_this()),
                 row] { self->editNameInRow(*self->m_templateList, row); });
        }
    }
    m_running = true;
    const long response = Application::sharedApplication()->runModalForWindow(chooser);
    m_running = false;
    // Dropping the library makes the actions that check m_library do nothing until the next run.
    // Resetting m_shownCategory keeps selectionDidChange from restoring a category of this run in
    // the next one.
    m_library = nullptr;
    m_shownPaths.clear();
    m_shownCategory = -1;
    return response;
}

// ---- Lists

int VRNNewDocumentAssistant::selectedCategory() const
{
    const int row = m_sidebar ? m_sidebar->selectedRow() : -1;
    // Sidebar row 0 is the heading, so rows are one ahead of category indexes: row 3 is category
    // 2. The heading, no selection and a missing sidebar all give -1.
    return row >= 1 ? row - 1 : -1;
}

// Selects a category by its library index, so index 2 selects row 3. An index out of range leaves
// the selection alone. The template list is rebuilt in either case, so callers can rely on it
// being current even if the selected row did not move.
void VRNNewDocumentAssistant::selectCategory(int index)
{
    if (m_library && index >= 0 && index < m_library->categories().size())
        m_sidebar->selectRowIndexes(IndexSet(index + 1), false);
    refilter();
}

QStringList VRNNewDocumentAssistant::shownTemplatePaths() const
{
    return m_shownPaths;
}

// The only place that fills m_shownPaths. The rows of the template list are positions in it, so
// the list is reloaded in the same call and the two stay in step. m_shownCategory records what is
// on show for selectionDidChange to return to.
void VRNNewDocumentAssistant::refilter()
{
    m_shownPaths.clear();
    m_shownCategory = selectedCategory();
    if (m_library) {
        // The pop-up's choice comes first; the server's selected domain stands in while the pop-up
        // has no selected item.
        const QString domain = m_domainPopUp->selectedItem()
                                   ? m_domainPopUp->selectedItem()->representedObject().toString()
                                   : domainServer().selectedDomainIdentifier();
        for (const auto &entity : m_library->templatesOfCategory(
                 selectedCategory(), domain, domainServer().defaultDomainIdentifier()))
            m_shownPaths.append(entity->filePath());
    }
    m_templateList->reloadData();
}

int VRNNewDocumentAssistant::numberOfRowsInTableView(TableView &table)
{
    if (!m_library)
        return 0;
    // One row more than there are categories, for the heading: five categories make six rows.
    if (&table == m_sidebar.get())
        return int(m_library->categories().size()) + 1;
    return int(m_shownPaths.size());
}

QVariant VRNNewDocumentAssistant::objectValueForTableColumn(TableView &table, TableColumn *,
                                                            int row)
{
    if (!m_library)
        return {};
    if (&table == m_sidebar.get()) {
        if (row == 0)
            return VRNDocumentTemplateManager::sharedInstance()
                ->localizedCustomTemplateDirectoryName()
                .toUpper();
        const auto &categories = m_library->categories();
        if (row - 1 >= categories.size())
            return {};
        const VRNTemplateCategory &category = categories[row - 1];
        // The two fixed categories are recognised by identifier and given localized titles. A user
        // category shows its own title, which is also the text that setObjectValue compares with
        // an edited name.
        if (category.identifier == VRNTemplateLibrary::AllIdentifier)
            return chooserText(QStringLiteral("TemplatesAllTitle"));
        if (category.identifier == VRNTemplateLibrary::UncategorizedIdentifier)
            return chooserText(QStringLiteral("TemplatesUncategorizedTitle"));
        return category.title;
    }
    if (row < 0 || row >= m_shownPaths.size())
        return {};
    // The name without its extension: renaming keeps the extension.
    return QFileInfo(m_shownPaths[row]).completeBaseName();
}

QImage VRNNewDocumentAssistant::imageForTableColumn(TableView &table, TableColumn *, int row)
{
    if (&table != m_templateList.get() || row < 0 || row >= m_shownPaths.size())
        return {};
    return thumbnailOfTemplate(m_shownPaths[row]);
}

namespace {

// A template package keeps the picture of its first page that was saved
// with it; it is read at the size shown, never larger. Null without one.
// Any thread.
QImage readTemplateThumbnail(const QString &path)
{
    const QSize side{int(ThumbnailSide), int(ThumbnailSide)};
    QImageReader reader(QDir(path).filePath(QStringLiteral("Contents/QuickLook/Thumbnail.jpg")));
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return {};
    // Only larger pictures are scaled: 800 by 1000 becomes 89 by 112, while 60 by 80 stays as it
    // is. Setting the size before reading lets the reader decode straight to it. The box is
    // square, so a picture that the automatic transform turns on its side still fits.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > side.width() || size.height() > side.height()))
        reader.setScaledSize(size.scaled(side, Qt::KeepAspectRatio));
    return reader.read();
}

// What a template without a picture (a flat file, or a package saved
// without one) shows, and every template until its picture is read: a blank
// page of portrait proportions.
const QImage &blankTemplatePage()
{
    static const QImage page = [] {
        // 112 * 0.707 is cut to 79, giving a page of 79 by 112 pixels.
        const QSize size{int(ThumbnailSide * 0.707), int(ThumbnailSide)};
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(QColor(160, 160, 160));
        // A one-pixel outline covers one pixel more than the rectangle's width and height, so the
        // rectangle is 78 by 111 to keep the right and bottom lines inside the image.
        painter.drawRect(QRect(QPoint(0, 0), size - QSize(1, 1)));
        return image;
    }();
    return page;
}

} // namespace

// Returns at once, with the cached picture or the blank page. The blank page goes into the cache
// before the read is queued, so further requests for the same path while it runs find an entry and
// do not queue it again. A template without a picture keeps that entry until reloadData clears the
// cache.
QImage VRNNewDocumentAssistant::thumbnailOfTemplate(const QString &path)
{
    if (auto found = m_thumbnails.constFind(path); found != m_thumbnails.constEnd())
        return *found;
    // The list never waits for the disk: the picture is read off the main
    // thread and its item drawn again when it is there.
    m_thumbnails.insert(path, blankTemplatePage());
    if (!m_thumbnailQueue) {
        m_thumbnailQueue = std::make_unique<platform::OperationQueue>();
        m_thumbnailQueue->setName(QStringLiteral("VRNNewDocumentAssistantThumbnails"));
        m_thumbnailQueue->setMaxConcurrentOperationCount(2);
    }
    // The operation holds the chooser weakly. A strong reference could become the last one on a
    // worker thread, and the destructor would then wait there for the very operation that is
    // running it.
    const std::weak_ptr<VRNNewDocumentAssistant> weak =
        std::static_pointer_cast<VRNNewDocumentAssistant>(self());
    const quint64 generation = m_thumbnailGeneration;
    m_thumbnailQueue->addOperation([weak, path, generation] {
        const QImage image = readTemplateThumbnail(path);
        if (image.isNull())
            return;
        platform::performOnMainThread(
            [weak, path, generation, image] {
                const auto assistant = weak.lock();
                if (!assistant || assistant->m_thumbnailGeneration != generation)
                    return;
                assistant->m_thumbnails.insert(path, image);
                // The row is looked up when the picture arrives, because the list may have been
                // filtered or renamed since. A path no longer shown only updates the cache.
                const int row = int(assistant->m_shownPaths.indexOf(path));
                if (row >= 0 && assistant->m_templateList)
                    assistant->m_templateList->reloadDataForRow(row);
            },
            false);
    });
    return blankTemplatePage();
}

bool VRNNewDocumentAssistant::shouldSelectRow(TableView &table, int row)
{
    // The group row is a heading.
    return &table != m_sidebar.get() || row > 0;
}

void VRNNewDocumentAssistant::selectionDidChange(TableView &table)
{
    if (&table != m_sidebar.get())
        return;
    // A click on the heading (or beside the rows) keeps the category.
    if (selectedCategory() < 0 && m_library && m_shownCategory >= 0 &&
        m_shownCategory < m_library->categories().size()) {
        // The template list still shows this category, so nothing needs filtering here. Should the
        // table report this selection too, selectedCategory is no longer negative and the nested
        // call goes on to refilter instead of coming back here.
        m_sidebar->selectRowIndexes(IndexSet(m_shownCategory + 1), false);
        return;
    }
    refilter();
}

// Receives a name edited in place, for a category or a template, and renames it through the
// library. An empty name, the heading or a fixed category beeps and changes nothing.
void VRNNewDocumentAssistant::setObjectValue(TableView &table, const QVariant &value, TableColumn *,
                                             int row)
{
    if (!m_library)
        return;
    const QString name = value.toString();
    if (name.isEmpty()) {
        beep();
        return;
    }
    Error error;
    if (&table == m_sidebar.get()) {
        const int index = row - 1;
        const auto &categories = m_library->categories();
        if (index < 0 || index >= categories.size() || !categories[index].isUserCategory()) {
            beep();
            return;
        }
        // Leaving the editor without a change ends up here too; it must not turn into a rename of
        // a folder to its own name.
        if (categories[index].title == name)
            return;
        // Copied before the rename, because the entry it comes from is replaced when the library
        // reads its lists again. The new path is the same parent with the new name, so "Old"
        // becomes its sibling "New". The search goes by path since the category's index may have
        // changed.
        const QString folder = categories[index].folderURL.toLocalFile();
        if (!m_library->renameCategory(index, name, &error)) {
            presentError(error);
            return;
        }
        // The lists were read again: select the renamed category.
        const QString renamed = QFileInfo(folder).dir().filePath(name);
        m_sidebar->reloadData();
        for (int i = 0; i < m_library->categories().size(); ++i)
            if (m_library->categories()[i].folderURL.toLocalFile() == renamed)
                selectCategory(i);
        return;
    }
    if (row < 0 || row >= m_shownPaths.size())
        return;
    const QString path = m_shownPaths[row];
    QORFileURLEntityPtr entity;
    // The entity is looked up in category 0, whichever category is on show, so that category has
    // to list every template the others can show.
    for (const auto &listed : m_library->categories()[0].templates)
        if (listed->filePath() == path)
            entity = listed;
    if (!entity) {
        beep();
        return;
    }
    if (!m_library->renameTemplate(entity, name, &error)) {
        presentError(error);
        return;
    }
    // The renamed file has a new path, so m_shownPaths must be rebuilt. The picture cache is keyed
    // by path, so the template's picture is read again under its new name.
    refilter();
}

// ---- Ending a run

bool VRNNewDocumentAssistant::endEditing()
{
    // Taking the first responder away ends a name still being edited. False means the window
    // refused, and the actions that call this then return and leave the chooser open. It has to
    // come before rows are read, since a committed rename calls refilter and may reorder them.
    return window()->makeFirstResponder(nullptr);
}

void VRNNewDocumentAssistant::endRun(long response)
{
    window()->orderOut(nullptr);
    // Stops the modal loop only during this chooser's own run; otherwise the code could end a
    // modal session belonging to another window.
    if (m_running)
        Application::sharedApplication()->stopModalWithCode(response);
}

void VRNNewDocumentAssistant::loadTemplateDocument(Object *)
{
    if (!endEditing())
        return;
    // Rows are turned into paths before the run ends, because runModal clears m_shownPaths once
    // its loop returns.
    QList<QString> paths;
    for (qint64 row : m_templateList->selectedRowIndexes().indexes())
        if (row >= 0 && row < m_shownPaths.size())
            paths.append(m_shownPaths[int(row)]);
    endRun(ChooseResponse);
    // In rename mode Choose only closes the chooser: the template has been named and filed, and
    // nothing is opened. Clearing the URL makes the next run an ordinary one.
    if (!m_initialEditingFileURL.isEmpty()) {
        m_initialEditingFileURL.clear();
        return;
    }
    Error error;
    if (!openTemplates(paths, &error))
        presentError(error);
}

// The double-click action of the template list. It opens the clicked row only, not the whole
// selection, and insists on the list as sender because a clicked row means nothing for a command
// from elsewhere.
void VRNNewDocumentAssistant::loadTemplate(Object *sender)
{
    const int row = m_templateList->clickedRow();
    if (sender != m_templateList.get() || row < 0 || row >= m_shownPaths.size()) {
        beep();
        return;
    }
    const QString path = m_shownPaths[row];
    endRun(CancelResponse);
    Error error;
    if (!openTemplates({path}, &error))
        presentError(error);
}

void VRNNewDocumentAssistant::createBlankDocument(Object *)
{
    if (!endEditing())
        return;
    endRun(ChooseResponse);
    // After this run has ended: the assistant runs its own.
    QTimer::singleShot(0, [] { VRNNewBlankDocumentAssistant::sharedAssistant()->runModal(); });
}

void VRNNewDocumentAssistant::cancel(Object *)
{
    if (!endEditing())
        return;
    endRun(CancelResponse);
}

void VRNNewDocumentAssistant::selectedDomainChanged(Object *)
{
    const auto item = m_domainPopUp->selectedItem();
    // An identifier the server does not know leaves its selected domain as it is; the list is
    // still filtered by the pop-up's item.
    if (const auto domain =
            item ? domainServer().domainWithIdentifier(item->representedObject().toString())
                 : nullptr)
        domainServer().setSelectedDomain(domain);
    refilter();
}

// Opens the templates in order and stops at the first failure; documents opened before it stay
// open. An empty list succeeds without opening anything.
bool VRNNewDocumentAssistant::openTemplates(const QList<QString> &paths, Error *error)
{
    const auto controller = DocumentController::sharedDocumentController();
    if (!controller)
        return false;
    for (const QString &path : paths) {
        const QUrl url = QUrl::fromLocalFile(path);
        const QString type = controller->typeForContentsOfURL(url, error);
        if (type.isEmpty())
            return false;
        // An untitled copy: read from the template, tied to no file.
        const DocumentPtr document =
            controller->makeDocumentWithContentsOfURL(url, controller->defaultType(), error);
        if (!document)
            return false;
        // The URL is cleared before the document is registered and shown. Left in place, it would
        // tie the document to the template, and saving would overwrite that file.
        document->setFileURL({});
        document->setFileType(controller->defaultType());
        controller->addDocument(document);
        document->makeWindowControllers();
        document->showWindows();
    }
    return true;
}

void VRNNewDocumentAssistant::presentError(const Error &error)
{
    if (const auto controller = DocumentController::sharedDocumentController())
        controller->presentError(error);
}

// ---- Editing

QList<int> VRNNewDocumentAssistant::sidebarRowsToProcess(const void *sender) const
{
    // The clicked row counts only for a command of the sidebar's context
    // menu: the table keeps its last clicked row long after the click.
    bool fromContextMenu = false;
    if (const auto menu = m_sidebar->menu())
        for (const MenuItemPtr &item : menu->itemArray())
            fromContextMenu = fromContextMenu || static_cast<const void *>(item.get()) == sender;
    // With rows 2 and 3 selected, a context menu opened on row 5 gives only row 5, while one
    // opened on row 3 gives both 2 and 3. A command from anywhere else gets the selection.
    const int clicked = m_sidebar->clickedRow();
    const IndexSet selected = m_sidebar->selectedRowIndexes();
    if (fromContextMenu && clicked >= 0 && !selected.contains(qint64(clicked)))
        return {clicked};
    QList<int> rows;
    for (qint64 row : selected.indexes())
        rows.append(int(row));
    return rows;
}

// One heading or fixed category among the rows refuses them all. An empty list passes, so a caller
// has to check for that itself.
bool VRNNewDocumentAssistant::canEditFoldersOfRows(const QList<int> &rows) const
{
    if (!m_library)
        return false;
    for (int row : rows) {
        const int index = row - 1;
        if (index < 0 || index >= m_library->categories().size() ||
            !m_library->categories()[index].isUserCategory())
            return false;
    }
    return true;
}

// Opens the in-place editor of the Qt view behind the table and returns at once, without waiting
// for the name.
void VRNNewDocumentAssistant::editNameInRow(TableView &table, int row)
{
    auto *view = qobject_cast<QAbstractItemView *>(table.controlWidget());
    if (!view || !view->model() || row < 0 || row >= view->model()->rowCount()) {
        beep();
        return;
    }
    view->setFocus();
    view->edit(view->model()->index(row, 0));
}

void VRNNewDocumentAssistant::createFolder(Object *)
{
    if (!m_library)
        return;
    Error error;
    // The category is created first under a stock name and then offered for renaming, so
    // abandoning the edit leaves it there with that name. The sidebar must be reloaded before
    // selecting, or the new row would not exist yet.
    const int index = m_library->createCategory(kitText(QStringLiteral("Untitled")), &error);
    if (index < 0) {
        presentError(error);
        return;
    }
    m_sidebar->reloadData();
    selectCategory(index);
    editNameInRow(*m_sidebar, index + 1);
}

void VRNNewDocumentAssistant::renameFolder(Object *sender)
{
    // Only one editor can be open, so the first row that may be renamed gets it and the rest are
    // ignored.
    for (int row : sidebarRowsToProcess(sender))
        if (canEditFoldersOfRows({row})) {
            editNameInRow(*m_sidebar, row);
            return;
        }
}

bool VRNNewDocumentAssistant::confirmDeletion(const QString &formatKey, const QString &name)
{
    Alert alert;
    alert.setAlertStyle(AlertStyle::Warning);
    alert.setMessageText(chooserText(formatKey).arg(name));
    alert.addButtonWithTitle(kitText(QStringLiteral("Delete")));
    alert.addButtonWithTitle(kitText(QStringLiteral("Cancel")));
    return alert.runModal() == FirstButtonReturn;
}

void VRNNewDocumentAssistant::deleteFolders(Object *sender)
{
    if (!m_library)
        return;
    // With a fixed category among the rows nothing is deleted: the command
    // is meant for user categories only.
    const QList<int> rows = sidebarRowsToProcess(sender);
    // Stays empty both when no row applies and when the rows may not be deleted, so the one test
    // below covers both. Sidebar rows 3 and 4 become category indexes 2 and 3.
    QList<int> indexes;
    if (canDeleteFoldersOfItems(rows))
        for (int row : rows)
            indexes.append(row - 1);
    if (indexes.isEmpty()) {
        beep();
        return;
    }
    if (!confirmDeletion(QStringLiteral("DeleteTemplateCategory"),
                         m_library->categories()[indexes.first()].title))
        return;
    Error error;
    const bool deleted = m_library->deleteCategories(indexes, &error);
    // Done after a failure as well, since the library may have changed before it failed. The old
    // selection may be gone, so the first category is chosen, and the error is shown last, over
    // current lists.
    m_sidebar->reloadData();
    selectCategory(0);
    if (!deleted)
        presentError(error);
}

void VRNNewDocumentAssistant::renameTemplate(Object *)
{
    const IndexSet rows = m_templateList->selectedRowIndexes();
    if (rows.isEmpty()) {
        beep();
        return;
    }
    editNameInRow(*m_templateList, int(rows.firstIndex()));
}

void VRNNewDocumentAssistant::deleteTemplates(Object *)
{
    if (!m_library)
        return;
    QList<QORFileURLEntityPtr> entities;
    // Rows are matched to entities by path through category 0. A row without a match is skipped,
    // and if nothing remains the command beeps before any question is asked.
    for (qint64 row : m_templateList->selectedRowIndexes().indexes())
        for (const auto &listed : m_library->categories()[0].templates)
            if (row < m_shownPaths.size() && listed->filePath() == m_shownPaths[int(row)])
                entities.append(listed);
    if (entities.isEmpty()) {
        beep();
        return;
    }
    if (!confirmDeletion(QStringLiteral("DeleteTemplate"), entities.first()->displayName()))
        return;
    Error error;
    const bool deleted = m_library->deleteTemplates(entities, &error);
    refilter();
    if (!deleted)
        presentError(error);
}

void VRNNewDocumentAssistant::templateCollectionViewItemRightClick(int row)
{
    if (row < 0 || row >= m_templateList->numberOfRows())
        return;
    // The pressed template replaces the selection even when it was part of it: with rows 1, 2 and
    // 3 selected, a right press on 2 leaves only 2.
    m_templateList->deselectAll(nullptr);
    m_templateList->selectRowIndexes(IndexSet(row), false);
}

bool VRNNewDocumentAssistant::validateUserInterfaceItem(const UserInterfaceItem &item)
{
    const QString action = item.action();
    // sidebarRowsToProcess compares this address with the sidebar's menu items. An item that is
    // not a menu item gives null, which matches none of them, so the selection is used.
    const void *sender = dynamic_cast<const MenuItem *>(&item);
    if (action == QLatin1String("renameFolder:"))
        return canRenameFoldersOfItems(sidebarRowsToProcess(sender));
    if (action == QLatin1String("deleteFolders:"))
        return canDeleteFoldersOfItems(sidebarRowsToProcess(sender));
    // The window is asked for only once it is known to be loaded. With the focus outside the
    // sidebar, "delete:" is left to the base class.
    if (action == QLatin1String("delete:") && isWindowLoaded() && window()->firstResponder() &&
        window()->firstResponder() == m_sidebar)
        return canDeleteFoldersOfItems(sidebarRowsToProcess(sender));
    return WindowController::validateUserInterfaceItem(item);
}

void VRNNewDocumentAssistant::deleteSelection(Object *sender)
{
    const auto first = window()->firstResponder();
    if (first && first == m_sidebar)
        deleteFolders(sender);
    else if (first && first == m_templateList)
        deleteTemplates(sender);
    else
        beep();
}

// ---- Dragging templates onto a category

bool VRNNewDocumentAssistant::writeRowsWithIndexes(TableView &table, const IndexSet &rows,
                                                   Pasteboard &pasteboard)
{
    if (&table != m_templateList.get())
        return false;
    QStringList urls;
    for (qint64 row : rows.indexes())
        if (row >= 0 && row < m_shownPaths.size())
            urls << QUrl::fromLocalFile(m_shownPaths[int(row)]).toString();
    // Checked before the pasteboard is cleared, so a drag with nothing to carry leaves its
    // contents alone.
    if (urls.isEmpty())
        return false;
    pasteboard.clearContents();
    return pasteboard.setData(urls.join(QLatin1Char('\n')).toUtf8(), DraggedTemplatesType);
}

QStringList VRNNewDocumentAssistant::draggedPaths(const DraggingInfo &info)
{
    QStringList paths;
    const QString text = QString::fromUtf8(info.dataForType(DraggedTemplatesType));
    // A URI list: Qt hands it back with CR LF line ends.
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Trimming removes the CR left at the end of each line after splitting at LF. One line
        // that is not a local file of an accepted type empties the whole result, so a mixed drag
        // is refused rather than partly moved.
        const QUrl url(line.trimmed());
        const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
        const QString type = TypeIdentifier::identifierForPath(path);
        // Files only, of the document or the template type.
        if (path.isEmpty() || (type != SorvinaDocumentType && type != SorvinaTemplateType))
            return {};
        paths << path;
    }
    return paths;
}

// Gives the index of the user category under the pointer, or -1 to refuse the drop. Only drags
// that start in this chooser's template list are taken. validateDrop and acceptDrop both ask here,
// so the feedback during the drag and the drop itself follow the same rule.
int VRNNewDocumentAssistant::dropCategory(const DraggingInfo &info, TableView *source) const
{
    if (!m_library || source != m_templateList.get())
        return -1;
    auto *view = qobject_cast<QAbstractItemView *>(m_sidebar->controlWidget());
    if (!view)
        return -1;
    // The row under the pointer: a drop lands on a category, never between.
    const Point at = info.draggingLocation();
    const QPoint local = view->viewport()->mapFrom(view->window(), QPoint(int(at.x), int(at.y)));
    // The heading gives 0 - 1 = -1 and empty space gives -1 - 1 = -2; the range check below
    // refuses both.
    const int index = view->indexAt(local).row() - 1;
    if (index < 0 || index >= m_library->categories().size() ||
        !m_library->categories()[index].isUserCategory() || draggedPaths(info).isEmpty())
        return -1;
    return index;
}

unsigned VRNNewDocumentAssistant::validateDrop(TableView &table, const DraggingInfo &info,
                                               TableView *source, int)
{
    if (&table != m_sidebar.get() || dropCategory(info, source) < 0)
        return DragOperationNone;
    return DragOperationMove;
}

bool VRNNewDocumentAssistant::acceptDrop(TableView &table, const DraggingInfo &info,
                                         TableView *source, int)
{
    const int category = &table == m_sidebar.get() ? dropCategory(info, source) : -1;
    if (category < 0)
        return false;
    const QFileInfo folder(m_library->categories()[category].folderURL.toLocalFile());
    // The folder is looked at again on disk, since it may have gone since the library was read. A
    // package is a directory too, but it counts as a document and not as a place for templates.
    if (!folder.isDir() ||
        TypeIdentifier::conformsTo(TypeIdentifier::identifierForPath(folder.absoluteFilePath()),
                                   TypePackage))
        return false;
    QList<QORFileURLEntityPtr> entities;
    for (const QString &path : draggedPaths(info))
        for (const auto &listed : m_library->categories()[0].templates)
            if (listed->filePath() == path) {
                // Each path yields one entity at most. A dragged path that the library does not
                // list is left out of the move.
                entities.append(listed);
                break;
            }
    Error error;
    const bool moved = m_library->moveTemplates(entities, category, &error);
    // Moved templates may no longer belong to the category on show, and their paths have changed.
    // The list is rebuilt after a failure too, before the error appears.
    refilter();
    if (!moved)
        presentError(error);
    return moved;
}

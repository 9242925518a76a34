#include "DDVTextStyleInspectorPane.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"

#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLGenericStyleRepresentation/KPLGenericStyleRepresentation.h"
#include "DocumentModel/KPLTextContainerView/KPLTextContainerView.h"
#include "DocumentModel/KPLTextContainerView/KPLTextContainerViewSharing.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyle.h"
#include "DocumentModelCommands/Styles/VRNAddStyleCmd.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "TextSystem/VRNTextAttributeRunProxy/VRNTextAttributeRunProxy.h"
#include "TextSystem/VRNTextContainerView/VRNTextContainerView.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include "Categories/StringExtensions.h"
#include "Commands/ApplicationCommands.h"

#include "Documents/Document.h"
#include "Foundation/UndoManager.h"
#include "Interface/Button.h"
#include "Interface/ScrollView.h"
#include "Interface/TableColumn.h"
#include "Runtime/Error.h"

#include <map>

using namespace platform;

const QString DDVTextStyleInspectorPaneIdentifier = QStringLiteral("DDVTextStyleInspectorPane");

PLATFORM_DEFINE_CLASS(DDVTextStyleInspectorPane, [](Class &c) {
    c.addAction(QStringLiteral("handleTableViewItemClick:"),
                &DDVTextStyleInspectorPane::handleTableViewItemClick);
    c.addAction(QStringLiteral("createAndApplyTextStyles:"),
                &DDVTextStyleInspectorPane::createAndApplyTextStyles);
})

namespace {

constexpr double TextStylePaneHeight = 190;

QString textStylePaneString(const char *key, const char *fallback)
{
    const QString text = ddvInspectorString(QString::fromLatin1(key));
    return text.isEmpty() ? QString::fromLatin1(fallback) : text;
}

} // namespace

DDVTextStyleInspectorPane::DDVTextStyleInspectorPane() = default;

DDVTextStyleInspectorPane::~DDVTextStyleInspectorPane()
{
    for (const auto &token : m_observers)
        NotificationCenter::defaultCenter()->removeObserver(token);
    if (m_table)
        m_table->setDataSource(nullptr);
}

void DDVTextStyleInspectorPane::init()
{
    VRNInspectorPaneController::init();
    setTitle(textStylePaneString("DDVTextStyleInspectorTitle", "Text Styles"));
}

QString DDVTextStyleInspectorPane::paneIdentifier() const
{
    return DDVTextStyleInspectorPaneIdentifier;
}

const Class &DDVTextStyleInspectorPane::inspectsClass() const
{
    return staticClass();
}

std::shared_ptr<KPLTextStyleManager> DDVTextStyleInspectorPane::styleManager() const
{
    return m_documentModel ? m_documentModel->textStyleManager() : nullptr;
}

void DDVTextStyleInspectorPane::loadView()
{
    auto view = create<View>(Rect(0, 0, PaneWidth, TextStylePaneHeight));
    m_table = create<TableView>(Rect(0, 0, 248, 150));
    auto column = std::make_shared<TableColumn>(QStringLiteral("styleColumn"));
    column->init();
    column->setWidth(240);
    column->setTitle(textStylePaneString("DDVTextStyleInspectorStyleColumn", "Style"));
    m_table->addTableColumn(column);
    m_table->setDataSource(this);
    m_table->setTarget(self());
    m_table->setAction(QStringLiteral("handleTableViewItemClick:"));
    auto scroll = create<ScrollView>(Rect(8, TextStylePaneHeight - 158, 248, 150));
    scroll->setDocumentView(m_table);
    view->addSubview(scroll);
    m_createAndApplyButton = create<Button>(
        Rect(8, 4, 248, 26),
        textStylePaneString("DDVTextStyleInspectorCreateAndApply", "Create and Apply Styles"));
    m_createAndApplyButton->setTarget(self());
    m_createAndApplyButton->setAction(QStringLiteral("createAndApplyTextStyles:"));
    view->addSubview(m_createAndApplyButton);
    setView(view);
}

void DDVTextStyleInspectorPane::viewDidLoad()
{
    VRNInspectorPaneController::viewDidLoad();
    std::weak_ptr<DDVTextStyleInspectorPane> weak =
        std::static_pointer_cast<DDVTextStyleInspectorPane>(self());
    m_observers.append(NotificationCenter::defaultCenter()->addObserver(
        VRNSorvinaDocumentViewTextSelectionDidChangeNotification, nullptr,
        [weak](const NotificationPtr &notification) {
            if (auto pane = weak.lock())
                pane->handleTextSelectionChange(notification);
        }));
    registerInspectorControls({{QStringLiteral("styleTable"), m_table},
                               {QStringLiteral("createAndApplyButton"), m_createAndApplyButton}});
    updateState();
}

void DDVTextStyleInspectorPane::inspectDocument(const std::shared_ptr<Document> &document)
{
    VRNInspectorPaneController::inspectDocument(document);
    const auto vrnDocument = std::dynamic_pointer_cast<VRNDocument>(document);
    const auto model = vrnDocument ? vrnDocument->model() : nullptr;
    if (model != m_documentModel) {
        m_documentModel = model;
        m_sharing.reset();
    }
    if (isViewLoaded())
        updateState();
}

void DDVTextStyleInspectorPane::handleTextSelectionChange(const NotificationPtr &notification)
{
    auto sharing = std::dynamic_pointer_cast<KPLTextContainerViewSharing>(notification->object());
    if (sharing) {
        KPLTextContainerView *view = sharing->currentTextContainerView();
        if (!view || !view->hasTextView() || view->selectedRange().location == Range::NotFound)
            sharing.reset();
    }
    m_sharing = sharing;
    updateState();
}

void DDVTextStyleInspectorPane::updateState()
{
    m_table->reloadData();
    m_createAndApplyButton->setEnabled(m_sharing && m_sharing->currentTextContainerView() &&
                                       styleManager());
}

int DDVTextStyleInspectorPane::numberOfRowsInTableView(TableView &)
{
    const auto manager = styleManager();
    return manager ? int(manager->countOfStyles()) : 0;
}

QVariant DDVTextStyleInspectorPane::objectValueForTableColumn(TableView &, TableColumn *, int row)
{
    const auto manager = styleManager();
    if (!manager || row < 0 || row >= manager->countOfStyles())
        return {};
    return manager->styles().at(row)->name();
}

void DDVTextStyleInspectorPane::handleTableViewItemClick(Object *)
{
    const auto manager = styleManager();
    const int row = m_table->clickedRow() >= 0 ? m_table->clickedRow() : m_table->selectedRow();
    if (!manager || !m_sharing || row < 0 || row >= manager->countOfStyles())
        return;
    const KPLGenericStylePtr style = manager->styles().at(row);
    for (const auto &proxy : m_sharing->attributeRunProxies())
        proxy->setDocumentTextStyle(style);
    manager->setCurrentStyleIdenticalTo(style.get());
}

void DDVTextStyleInspectorPane::createAndApplyTextStyles(Object *)
{
    if (!styleManager())
        return;
    Error error;
    if (createAndApplyStylesFromText(&error))
        return;
    if (const auto document = inspectedDocument())
        document->presentError(error);
}

bool DDVTextStyleInspectorPane::createAndApplyStylesFromText(Error *error)
{
    KPLTextContainerView *view = m_sharing ? m_sharing->currentTextContainerView() : nullptr;
    const auto manager = styleManager();
    if (!view || !view->hasTextView() || !manager)
        return true;
    VRNTextStorage *storage = m_sharing->textStorage();
    const qint64 length = storage ? storage->length() : 0;
    if (length == 0)
        return true;
    // The new styles and the styled runs make one undo step.
    const auto undo = undoManager();
    if (undo)
        undo->beginUndoGrouping();
    view->textView()->breakUndoCoalescing();
    bool handled = false;
    const bool done = [&] {
        const QStringList &supported = KPLTextStyle::supportedTextAttributeNames();
        // Runs of equal supported attributes share one style.
        std::vector<std::pair<QVariantMap, KPLGenericStylePtr>> made;
        for (qint64 index = 0; index < length;) {
            Range run;
            const AttributeDictionary attributes =
                storage->realAttributesAtIndex(index, &run, Range(0, length));
            index = run.max() > index ? run.max() : index + 1;
            if (attributes.contains(KPLTextStyleAttributeName))
                continue;
            QVariantMap key;
            for (const QString &name : supported)
                if (attributes.contains(name))
                    key.insert(name, attributes.value(name));
            KPLGenericStylePtr style;
            for (const auto &[known, knownStyle] : made)
                if (known == key)
                    style = knownStyle;
            if (!style) {
                const auto candidate =
                    KPLTextStyle::textStyleWithAttributesFromDictionary(key, m_documentModel);
                style = candidate ? manager->findStyleMatchingObject(candidate.get()) : nullptr;
                if (!style && candidate) {
                    candidate->setName(QORFoundation::uniqueStringWithString(
                        KPLTextStyle::styleNameForTextStyle(*candidate),
                        manager->arrayOfStyleNames()));
                    auto command = VRNAppKit::createCommand<VRNAddStyleCmd>();
                    if (!command || !command->prepareWithStyleManager(manager, candidate, error) ||
                        !VRNAppKit::processCommand(command, error))
                        return false;
                    style = candidate;
                }
                if (!style)
                    continue;
                made.emplace_back(key, style);
            }
            // The text view applies it as an undoable edit; a run whose
            // change it refuses keeps its attributes.
            view->textView()->applyDocumentTextStyle(
                style, {Range(run.location, run.max() - run.location)});
            handled = true;
        }
        return true;
    }();
    view->textView()->breakUndoCoalescing();
    if (undo) {
        if (handled)
            undo->setActionName(textStylePaneString(
                "DDVTextStyleInspectorCreateAndApplyStylesUndoText", "Create and Apply Styles"));
        undo->endUndoGrouping();
    }
    m_table->reloadData();
    return done;
}

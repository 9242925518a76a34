#include "DDVEditParagraphStyleDialogController.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"
#include "Inspectors/DDVInspectedValues/DDVStyleEditorControls.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyle.h"
#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyleManager.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyle.h"
#include "ViewModels/VRNKPLGenericStyleViewModel/VRNKPLGenericStyleViewModel.h"
#include "ViewModels/VRNKPLTextParagraphStyleManagerViewModel/VRNKPLTextParagraphStyleManagerViewModel.h"
#include "ViewModels/VRNKPLTextParagraphStyleViewModel/VRNKPLTextParagraphStyleViewModel.h"
#include "ViewModels/VRNKPLTextStyleManagerViewModel/VRNKPLTextStyleManagerViewModel.h"

#include "Managers/VRNShortcutManager/VRNShortcutManager.h"
#include "Managers/VRNShortcutManager/VRNShortcutRecorderControl.h"

#include "AppKit/Colors/VRNColorLabels/VRNColorLabels.h"
#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/QORBinding/QORArrayController.h"
#include "AppKit/QORBinding/QORBinder.h"
#include "AppKit/VRNMeasurement/VRNApplicationMeasurementCenter.h"
#include "AppKit/VRNMeasurement/VRNMeasurementLib.h"
#include "AppKit/VRNMeasurement/VRNMeasurementUnitSource.h"
#include "Application/VRNHyphenationLanguages/VRNHyphenationLanguages.h"
#include "Categories/QORLocaleEntity.h"

#include "Interface/Alert.h"
#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/Menu.h"
#include "Interface/MenuItem.h"
#include "Interface/PopUpButton.h"
#include "Interface/ScrollView.h"
#include "Interface/SegmentedControl.h"
#include "Interface/TableColumn.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace platform;

PLATFORM_DEFINE_CLASS(DDVEditParagraphStyleDialogController, [](Class &c) {
    using Self = DDVEditParagraphStyleDialogController;
    c.addAction(QStringLiteral("closeDialog:"), &Self::closeDialog);
    c.addAction(QStringLiteral("takeName:"), &Self::takeName);
    c.addAction(QStringLiteral("takeAlignment:"), &Self::takeAlignment);
    c.addAction(QStringLiteral("takeTextStyle:"), &Self::takeTextStyle);
    c.addAction(QStringLiteral("takeLanguage:"), &Self::takeLanguage);
    c.addAction(QStringLiteral("takeLineHeightType:"), &Self::takeLineHeightType);
    c.addAction(QStringLiteral("clearIndentsAndSpacingValues:"),
                &Self::clearIndentsAndSpacingValues);
    c.addAction(QStringLiteral("clearTabValues:"), &Self::clearTabValues);
    c.addAction(QStringLiteral("addNewTab:"), &Self::addNewTab);
    c.addAction(QStringLiteral("removeTabStop:"), &Self::removeTabStop);
    // The controls by name, for scripting and the tests that work them.
    const auto control = [&c](const QString &key, std::function<ObjectPtr(const Self &)> get) {
        PropertyAccessor accessor;
        accessor.get = [get](const Object &object) {
            return toVariant(get(static_cast<const Self &>(object)));
        };
        c.addProperty(key, std::move(accessor));
    };
    control(QStringLiteral("styleNameTextField"),
            [](const Self &d) { return d.styleNameTextField(); });
    control(QStringLiteral("alignmentControl"), [](const Self &d) { return d.alignmentControl(); });
    control(QStringLiteral("firstLineIndentTextField"),
            [](const Self &d) { return d.indentField(0); });
    control(QStringLiteral("leftIndentTextField"), [](const Self &d) { return d.indentField(1); });
    control(QStringLiteral("rightIndentTextField"), [](const Self &d) { return d.indentField(2); });
    control(QStringLiteral("tabStopsTableView"),
            [](const Self &d) { return d.tabStopsTableView(); });
    control(QStringLiteral("baseWritingDirectionControl"),
            [](const Self &d) { return d.baseWritingDirectionControl(); });
    control(QStringLiteral("lineHeightTypePopup"),
            [](const Self &d) { return d.lineHeightTypePopup(); });
    control(QStringLiteral("lineHeightTextField"),
            [](const Self &d) { return d.lineHeightField(0); });
    control(QStringLiteral("lineHeightMultipleTextField"),
            [](const Self &d) { return d.lineHeightField(1); });
    control(QStringLiteral("lineHeightAtMostTextField"),
            [](const Self &d) { return d.lineHeightField(2); });
    control(QStringLiteral("textStylePopup"), [](const Self &d) { return d.textStylePopup(); });
    control(QStringLiteral("languagePopupButton"),
            [](const Self &d) { return d.languagePopupButton(); });
    control(QStringLiteral("shortcutRecorder"), [](const Self &d) { return d.shortcutRecorder(); });
    control(QStringLiteral("colorLabelControl"),
            [](const Self &d) { return d.colorLabelControl(); });
    control(QStringLiteral("okButton"), [](const Self &d) { return d.okButton(); });
    control(QStringLiteral("cancelButton"), [](const Self &d) { return d.cancelButton(); });
})

namespace {

constexpr double ParagraphDialogWidth = 480;
constexpr double ParagraphDialogHeight = 640;
// The represented object of the separator below the first entry of the
// style and language pop-ups.
const QString ParagraphMenuSeparator = QStringLiteral("__SEP__");
const char *const paragraphLineHeightKeys[] = {"minimumLineHeight", "lineHeightMultiple",
                                               "maximumLineHeight"};
const QString ParagraphTabPositionColumn = QStringLiteral("tabStopPosition");
const QString ParagraphTabTypeColumn = QStringLiteral("tabStopType");
const char *const paragraphIndentKeys[] = {"firstLineHeadIndent", "headIndent", "tailIndent"};
const char *const paragraphSpacingKeys[] = {"lineSpacing", "paragraphSpacingBefore",
                                            "paragraphSpacing"};

QString paragraphDialogString(const char *key, const char *fallback)
{
    const QString name = QString::fromLatin1(key);
    const QString text = ddvInspectorString(name);
    return text.isEmpty() || text == name ? QString::fromUtf8(fallback) : text;
}

Rect paragraphDialogFrame(double x, double top, double width, double height)
{
    return Rect(x, ParagraphDialogHeight - top - height, width, height);
}

VRNUnitType paragraphRulerUnit()
{
    const auto center = VRNApplicationMeasurementCenter::sharedApplicationMeasurementCenter();
    return center ? center->measurementUnitTypeForAppUnitType(VRNAppTextRulerUnit)
                  : VRNUnitType(VRNUnitPointType);
}

MenuItemPtr lastParagraphMenuItem(const PopUpButton &popup)
{
    return popup.itemAtIndex(popup.numberOfItems() - 1);
}

// The separator that sets the first entry of a pop-up apart from the list.
void addParagraphMenuSeparator(PopUpButton &popup)
{
    const MenuItemPtr separator = MenuItem::separatorItem();
    separator->setRepresentedObject(ParagraphMenuSeparator);
    popup.addItem(separator);
}

// Asks before a clear; true for the first button.
bool paragraphDialogConfirms(const char *title, const char *titleText, const char *info,
                             const char *infoText, const char *button, const char *buttonText)
{
    Alert alert;
    alert.setAlertStyle(AlertStyle::Warning);
    alert.setMessageText(paragraphDialogString(title, titleText));
    alert.setInformativeText(paragraphDialogString(info, infoText));
    alert.addButtonWithTitle(paragraphDialogString(button, buttonText));
    alert.addButtonWithTitle(paragraphDialogString("DDVParaStyleInspectorCancel", "Cancel"));
    return alert.runModal() == FirstButtonReturn;
}

} // namespace

DDVEditParagraphStyleDialogController::DDVEditParagraphStyleDialogController() = default;

DDVEditParagraphStyleDialogController::~DDVEditParagraphStyleDialogController()
{
    setViewModels({});
    if (m_binder)
        m_binder->unbindAll();
    if (m_tabTable)
        m_tabTable->setDataSource(nullptr);
}

QStringList DDVEditParagraphStyleDialogController::tabTypeNames()
{
    return {paragraphDialogString("DDVParaStyleInspectorTabLeft", "Left"),
            paragraphDialogString("DDVParaStyleInspectorTabRight", "Right"),
            paragraphDialogString("DDVParaStyleInspectorTabCenter", "Centre"),
            paragraphDialogString("DDVParaStyleInspectorTabDecimal", "Decimal")};
}

bool DDVEditParagraphStyleDialogController::pointsFromRulerText(const QString &text, double *points)
{
    // The number without the unit's abbreviation, in the user's locale or
    // with a point for the decimals.
    QString number = text.trimmed();
    const QString abbreviation = VRNUnitShortcutName(paragraphRulerUnit());
    if (!abbreviation.isEmpty() && number.endsWith(abbreviation, Qt::CaseInsensitive))
        number.chop(abbreviation.size());
    number = number.trimmed();
    bool ok = false;
    double value = QLocale().toDouble(number, &ok);
    if (!ok)
        value = QLocale::c().toDouble(number, &ok);
    if (!ok || !std::isfinite(value))
        return false;
    *points = VRNConvertFloatUnit(paragraphRulerUnit(), VRNUnitPointType, value);
    return true;
}

QString DDVEditParagraphStyleDialogController::rulerTextFromPoints(double points)
{
    const double value = VRNConvertFloatUnit(VRNUnitPointType, paragraphRulerUnit(), points);
    return QLocale().toString(value, 'f', 2);
}

void DDVEditParagraphStyleDialogController::loadWindow()
{
    auto made =
        create<Window>(Rect(0, 0, ParagraphDialogWidth, ParagraphDialogHeight), TitledWindowMask);
    made->setContentSize({ParagraphDialogWidth, ParagraphDialogHeight});
    made->setTitle(paragraphDialogString("DDVEditParagraphStyleDialogTitle", "Paragraph Style"));
    View &content = *made->contentView();
    const auto self = shared_from_this();
    const auto label = [&](const char *key, const char *fallback, const Rect &frame) {
        auto field = ddveditor::label(frame, key, fallback);
        field->setStringValue(paragraphDialogString(key, fallback));
        content.addSubview(field);
        return field;
    };
    label("DDVEditParagraphStyleDialogName", "Name:", paragraphDialogFrame(16, 18, 110, 22));
    m_nameField = create<TextField>(paragraphDialogFrame(130, 16, 310, 24));
    m_nameField->setTarget(self);
    m_nameField->setAction(QStringLiteral("takeName:"));
    content.addSubview(m_nameField);

    label("DDVEditParagraphStyleDialogShortcut",
          "Shortcut:", paragraphDialogFrame(16, 50, 110, 22));
    m_shortcutRecorder = create<VRNShortcutRecorderControl>(paragraphDialogFrame(130, 48, 190, 24));
    const std::weak_ptr<Object> weak = self;
    const auto dialog = [weak] {
        return std::static_pointer_cast<DDVEditParagraphStyleDialogController>(weak.lock());
    };
    m_shortcutRecorder->canRecord = [dialog](VRNShortcutRecorderControl &,
                                             const QVariantMap &shortcut) {
        const auto owner = dialog();
        return owner && owner->mayRecordShortcut(shortcut);
    };
    m_shortcutRecorder->allowsUnconditionally = [](VRNShortcutRecorderControl &recorder,
                                                   quint64 flags, quint16 keyCode) {
        return VRNShortcutManager::sharedManager()->recorderShouldUnconditionallyAllowModifierFlags(
            recorder, flags, keyCode, nullptr);
    };
    m_shortcutRecorder->valueChanged = [dialog](const QVariantMap &shortcut) {
        if (const auto owner = dialog())
            owner->takeShortcut(shortcut);
    };
    content.addSubview(m_shortcutRecorder);
    label("DDVEditParagraphStyleDialogColorLabel", "Label:", paragraphDialogFrame(16, 80, 110, 22));
    m_colorLabelControl = create<VRNColorLabelWidget>(paragraphDialogFrame(130, 83, 8 * 16, 16));
    m_colorLabelControl->valueChanged = [dialog](long labelType) {
        if (const auto owner = dialog())
            owner->takeColorLabel(labelType);
    };
    content.addSubview(m_colorLabelControl);

    label("DDVEditParagraphStyleDialogAlignment",
          "Alignment:", paragraphDialogFrame(16, 112, 110, 22));
    m_alignmentPopup = create<PopUpButton>(paragraphDialogFrame(130, 108, 150, 28));
    m_alignmentPopup->addItemsWithTitles(
        {paragraphDialogString("DDVParaStyleInspectorAlignLeft", "Left"),
         paragraphDialogString("DDVParaStyleInspectorAlignRight", "Right"),
         paragraphDialogString("DDVParaStyleInspectorAlignCenter", "Centre"),
         paragraphDialogString("DDVParaStyleInspectorAlignJustified", "Justified"),
         paragraphDialogString("DDVParaStyleInspectorAlignNatural", "Natural")});
    m_alignmentPopup->setTarget(self);
    m_alignmentPopup->setAction(QStringLiteral("takeAlignment:"));
    content.addSubview(m_alignmentPopup);
    label("DDVEditParagraphStyleDialogDirection",
          "Direction:", paragraphDialogFrame(296, 112, 80, 22));
    m_writingDirectionControl = create<SegmentedControl>(paragraphDialogFrame(376, 110, 88, 24));
    m_writingDirectionControl->setSegmentCount(2);
    m_writingDirectionControl->setLabel(QStringLiteral("\u2192"), 0);
    m_writingDirectionControl->setLabel(QStringLiteral("\u2190"), 1);
    m_writingDirectionControl->setToolTip(paragraphDialogString(
        "DDVEditParagraphStyleDialogDirectionToolTip", "Left to right or right to left"));
    content.addSubview(m_writingDirectionControl);

    const char *indentLabels[][2] = {{"DDVEditParagraphStyleDialogFirstLine", "First line:"},
                                     {"DDVEditParagraphStyleDialogLeft", "Left indent:"},
                                     {"DDVEditParagraphStyleDialogRight", "Right indent:"}};
    const char *spacingLabels[][2] = {{"DDVEditParagraphStyleDialogLineSpacing", "Line spacing:"},
                                      {"DDVEditParagraphStyleDialogBefore", "Before:"},
                                      {"DDVEditParagraphStyleDialogAfter", "After:"}};
    for (std::size_t i = 0; i < 3; ++i) {
        const double top = 144 + double(i) * 30;
        label(indentLabels[i][0], indentLabels[i][1], paragraphDialogFrame(16, top + 2, 110, 22));
        m_indentFields[i] = ddveditor::numberField(paragraphDialogFrame(130, top, 80, 24));
        content.addSubview(m_indentFields[i]);
        label(spacingLabels[i][0], spacingLabels[i][1],
              paragraphDialogFrame(230, top + 2, 110, 22));
        m_spacingFields[i] = ddveditor::numberField(paragraphDialogFrame(344, top, 80, 24));
        content.addSubview(m_spacingFields[i]);
    }
    label("DDVEditParagraphStyleDialogLineHeight",
          "Line height:", paragraphDialogFrame(16, 240, 110, 22));
    m_lineHeightTypePopup = create<PopUpButton>(paragraphDialogFrame(130, 236, 150, 28));
    m_lineHeightTypePopup->addItemsWithTitles(
        {paragraphDialogString("DDVParaStyleInspectorLineHeightAuto", "Automatic"),
         paragraphDialogString("DDVParaStyleInspectorLineHeightFixed", "Exactly"),
         paragraphDialogString("DDVParaStyleInspectorLineHeightAtLeast", "At Least")});
    m_lineHeightTypePopup->setTarget(self);
    m_lineHeightTypePopup->setAction(QStringLiteral("takeLineHeightType:"));
    content.addSubview(m_lineHeightTypePopup);
    const char *lineHeightLabels[][2] = {{"DDVEditParagraphStyleDialogHeight", "Height:"},
                                         {"DDVEditParagraphStyleDialogMultiple", "Multiple:"},
                                         {"DDVEditParagraphStyleDialogAtMost", "At most:"}};
    const Rect lineHeightFrames[] = {paragraphDialogFrame(130, 270, 80, 24),
                                     paragraphDialogFrame(344, 270, 80, 24),
                                     paragraphDialogFrame(130, 300, 80, 24)};
    for (std::size_t i = 0; i < 3; ++i) {
        const Rect &frame = lineHeightFrames[i];
        const double top = ParagraphDialogHeight - frame.maxY();
        label(lineHeightLabels[i][0], lineHeightLabels[i][1],
              paragraphDialogFrame(frame.origin.x - 114, top + 2, 110, 22));
        m_lineHeightFields[i] =
            i == 1 ? ddveditor::plainNumberField(frame) : ddveditor::numberField(frame);
        content.addSubview(m_lineHeightFields[i]);
    }

    auto clearIndents =
        create<Button>(paragraphDialogFrame(230, 298, 210, 28),
                       paragraphDialogString("DDVEditParagraphStyleDialogClearIndents",
                                             "Clear Indents and Spacing"));
    clearIndents->setTarget(self);
    clearIndents->setAction(QStringLiteral("clearIndentsAndSpacingValues:"));
    content.addSubview(clearIndents);

    label("DDVEditParagraphStyleDialogTabs", "Tab stops:", paragraphDialogFrame(16, 342, 110, 22));
    m_tabUnitLabel = label("", "", paragraphDialogFrame(16, 364, 110, 22));
    m_tabTable = create<TableView>(paragraphDialogFrame(130, 340, 220, 130));
    auto position = create<TableColumn>(ParagraphTabPositionColumn);
    position->setTitle(paragraphDialogString("DDVEditParagraphStyleDialogTabPosition", "Position"));
    position->setWidth(100);
    position->setEditable(true);
    m_tabTable->addTableColumn(position);
    auto type = create<TableColumn>(ParagraphTabTypeColumn);
    type->setTitle(paragraphDialogString("DDVEditParagraphStyleDialogTabType", "Type"));
    type->setWidth(100);
    type->setEditable(true);
    m_tabTable->addTableColumn(type);
    m_tabTable->setAllowsMultipleSelection(true);
    m_tabTable->setDataSource(this);
    content.addSubview(m_tabTable);
    const auto tabButton = [&](double top, const QString &title, const char *action,
                               const char *tipKey, const char *tip) {
        auto button = create<Button>(paragraphDialogFrame(360, top, 80, 26), title);
        button->setTarget(self);
        button->setAction(QString::fromLatin1(action));
        button->setToolTip(paragraphDialogString(tipKey, tip));
        content.addSubview(button);
    };
    tabButton(340, QStringLiteral("+"), "addNewTab:", "DDVEditParagraphStyleDialogAddTab",
              "New tab stop");
    tabButton(370, QStringLiteral("\u2212"),
              "removeTabStop:", "DDVEditParagraphStyleDialogRemoveTab",
              "Remove the selected tab stops");
    tabButton(400, paragraphDialogString("DDVEditParagraphStyleDialogClearTabs", "Clear"),
              "clearTabValues:", "DDVEditParagraphStyleDialogClearTabsToolTip", "Remove tab stops");

    label("DDVEditParagraphStyleDialogTextStyle",
          "Character style:", paragraphDialogFrame(16, 488, 110, 22));
    m_textStylePopup = create<PopUpButton>(paragraphDialogFrame(130, 484, 220, 28));
    m_textStylePopup->setTarget(self);
    m_textStylePopup->setAction(QStringLiteral("takeTextStyle:"));
    content.addSubview(m_textStylePopup);
    label("DDVEditParagraphStyleDialogLanguage",
          "Language:", paragraphDialogFrame(16, 522, 110, 22));
    m_languagePopup = create<PopUpButton>(paragraphDialogFrame(130, 518, 220, 28));
    m_languagePopup->setTarget(self);
    m_languagePopup->setAction(QStringLiteral("takeLanguage:"));
    content.addSubview(m_languagePopup);

    const auto button = [&](double x, const char *key, const char *fallback, long tag) {
        auto made = create<Button>(paragraphDialogFrame(x, ParagraphDialogHeight - 46, 84, 30),
                                   paragraphDialogString(key, fallback));
        made->setTag(tag);
        made->setTarget(self);
        made->setAction(QStringLiteral("closeDialog:"));
        content.addSubview(made);
        return made;
    };
    m_cancelButton =
        button(ParagraphDialogWidth - 196, "DDVEditParagraphStyleDialogCancel", "Cancel", 0);
    m_okButton = button(ParagraphDialogWidth - 104, "DDVEditParagraphStyleDialogOK", "OK", 1);
    m_okButton->setKeyEquivalentReturn(true);
    m_cancelButton->setKeyEquivalentEscape(true);
    setWindow(made);
}

void DDVEditParagraphStyleDialogController::windowDidLoad()
{
    WindowController::windowDidLoad();
    m_arrayController = create<QORArrayController>();
    m_arrayController->setSelectsAll(true);
    m_binder = create<QORBinder>();
    QORBinder::Options options;
    options.placeholders.noSelection = QString();
    options.placeholders.multipleValues = QStringLiteral("\u2013");
    for (std::size_t i = 0; i < 3; ++i) {
        m_binder->bind(m_indentFields[i], m_arrayController,
                       QStringLiteral("selection.") + QString::fromLatin1(paragraphIndentKeys[i]),
                       options);
        m_binder->bind(m_spacingFields[i], m_arrayController,
                       QStringLiteral("selection.") + QString::fromLatin1(paragraphSpacingKeys[i]),
                       options);
        m_binder->bind(m_lineHeightFields[i], m_arrayController,
                       QStringLiteral("selection.") +
                           QString::fromLatin1(paragraphLineHeightKeys[i]),
                       options);
    }
    m_binder->bind(m_writingDirectionControl, m_arrayController,
                   QStringLiteral("selection.baseWritingDirection"), options);
}

void DDVEditParagraphStyleDialogController::setViewModels(
    const QList<std::shared_ptr<VRNKPLTextParagraphStyleViewModel>> &viewModels)
{
    m_viewModels = viewModels;
    if (m_arrayController) {
        QList<ObjectPtr> content;
        for (const auto &viewModel : std::as_const(m_viewModels))
            content.append(viewModel);
        m_arrayController->setContent(content);
    }
}

long DDVEditParagraphStyleDialogController::editTextParagraphStyleViewModels(
    const QList<std::shared_ptr<VRNKPLTextParagraphStyleViewModel>> &viewModels,
    const std::shared_ptr<KPLDoc> &documentModel)
{
    Q_ASSERT_X(!viewModels.isEmpty(), "editTextParagraphStyleViewModels",
               "No Text Paragraph Styles specified!");
    if (viewModels.isEmpty())
        return 0;
    m_documentModel = documentModel;
    std::shared_ptr<KPLGenericStyleManager> characters =
        documentModel ? documentModel->textStyleManager() : nullptr;
    if (!characters)
        characters = KPLDefaultStyleManager<KPLTextStyleManager>();
    m_textStyleManagerViewModel = VRNKPLGenericStyleManagerViewModel::viewModelForStyleManager<
        VRNKPLTextStyleManagerViewModel>(characters);
    std::shared_ptr<KPLGenericStyleManager> paragraphs =
        documentModel ? documentModel->textParagraphStyleManager() : nullptr;
    if (!paragraphs)
        paragraphs = KPLDefaultStyleManager<KPLTextParagraphStyleManager>();
    m_paragraphStyleManagerViewModel = VRNKPLGenericStyleManagerViewModel::viewModelForStyleManager<
        VRNKPLTextParagraphStyleManagerViewModel>(paragraphs);
    const WindowPtr shown = window();
    setViewModels(viewModels);
    // The unit of the positions is the text ruler's, as set now.
    m_tabUnitLabel->setStringValue(QStringLiteral("(%1)").arg(VRNUnitName(paragraphRulerUnit())));
    fillTextStyles();
    fillLanguages();
    showValues();
    shown->center();
    const auto app = Application::sharedApplication();
    const WindowPtr previous = app->keyWindow();
    shown->makeFirstResponder(m_nameField);
    const long response = app->runModalForWindow(shown);
    setViewModels({});
    m_textStyleManagerViewModel.reset();
    m_paragraphStyleManagerViewModel.reset();
    m_documentModel.reset();
    if (previous && previous != shown && previous->isVisible())
        previous->makeKeyAndOrderFront(nullptr);
    return response;
}

void DDVEditParagraphStyleDialogController::showValues()
{
    if (m_viewModels.isEmpty())
        return;
    m_nameField->setStringValue(m_viewModels.first()->name());
    m_nameField->setEnabled(m_viewModels.size() == 1);
    int alignment = m_viewModels.first()->valueForKey(QStringLiteral("paragraphAlignment")).toInt();
    for (const auto &viewModel : std::as_const(m_viewModels))
        if (viewModel->valueForKey(QStringLiteral("paragraphAlignment")).toInt() != alignment)
            alignment = -1;
    m_alignmentPopup->selectItemAtIndex(alignment);
    // The shortcut, label, line height kind, character style and language
    // the styles share; none where they differ. A shortcut applies one
    // style, so it is recorded only while one style is edited.
    const auto first = m_viewModels.first();
    QVariantMap shortcut = first->shortcutDescriptor();
    QVariant labelType = qlonglong(first->colorLabelType());
    int lineHeightType = first->valueForKey(QStringLiteral("lineHeightType")).toInt();
    ObjectPtr textStyle = objectFromVariant(first->valueForKey(QStringLiteral("textStyle")));
    QString language = first->valueForKey(QStringLiteral("textLocaleString")).toString();
    bool oneTextStyle = true;
    bool oneLanguage = true;
    for (const auto &viewModel : std::as_const(m_viewModels)) {
        if (viewModel->shortcutDescriptor() != shortcut)
            shortcut.clear();
        if (QVariant(qlonglong(viewModel->colorLabelType())) != labelType)
            labelType = QVariant();
        if (viewModel->valueForKey(QStringLiteral("lineHeightType")).toInt() != lineHeightType)
            lineHeightType = -1;
        if (objectFromVariant(viewModel->valueForKey(QStringLiteral("textStyle"))) != textStyle)
            oneTextStyle = false;
        if (viewModel->valueForKey(QStringLiteral("textLocaleString")).toString() != language)
            oneLanguage = false;
    }
    m_shortcutRecorder->setShortcut(shortcut);
    m_shortcutRecorder->setEnabled(m_viewModels.size() == 1);
    m_colorLabelControl->setObjectValue(labelType);
    m_lineHeightTypePopup->selectItemAtIndex(lineHeightType);
    enableLineHeightFields();
    int textStyleIndex = -1;
    for (int i = 0; oneTextStyle && i < m_textStylePopup->numberOfItems(); ++i) {
        const QVariant represented = m_textStylePopup->itemAtIndex(i)->representedObject();
        if (represented.toString() == ParagraphMenuSeparator)
            continue;
        const auto viewModel =
            std::dynamic_pointer_cast<VRNKPLGenericStyleViewModel>(objectFromVariant(represented));
        if ((viewModel ? ObjectPtr(viewModel->style()) : nullptr) == textStyle)
            textStyleIndex = i;
    }
    m_textStylePopup->selectItemAtIndex(textStyleIndex);
    int languageIndex = -1;
    if (oneLanguage) {
        // The stored identifier, else one naming the same locale ("de" for
        // "de_DE"); a language without a dictionary is listed for itself.
        const QString shown = language.isEmpty() ? QString() : QLocale(language).name();
        for (int i = 0; i < m_languagePopup->numberOfItems() && languageIndex < 0; ++i) {
            const QVariant represented = m_languagePopup->itemAtIndex(i)->representedObject();
            if (represented.toString() == language)
                languageIndex = i;
        }
        for (int i = 0; i < m_languagePopup->numberOfItems() && languageIndex < 0; ++i) {
            const QString identifier =
                m_languagePopup->itemAtIndex(i)->representedObject().toString();
            if (!shown.isEmpty() && identifier != ParagraphMenuSeparator && !identifier.isEmpty() &&
                QLocale(identifier).name() == shown)
                languageIndex = i;
        }
        if (languageIndex < 0 && !language.isEmpty())
            if (const auto entity = QORLocaleEntity::entityForLocaleIdentifier(language)) {
                m_languagePopup->addItemWithTitle(entity->displayName());
                lastParagraphMenuItem(*m_languagePopup)->setRepresentedObject(language);
                languageIndex = m_languagePopup->numberOfItems() - 1;
            }
    }
    m_languagePopup->selectItemAtIndex(languageIndex);
    // Tab stops are edited for one style at a time.
    m_tabTable->setEnabled(m_viewModels.size() == 1);
    m_tabTable->reloadData();
    m_tabTable->deselectAll(nullptr);
}

void DDVEditParagraphStyleDialogController::closeDialog(Object *sender)
{
    const auto *control = dynamic_cast<Control *>(sender);
    const long tag = control ? control->tag() : 0;
    const WindowPtr shown = window();
    if (tag == 1) {
        // Ends the field being edited: a value the field refuses keeps the
        // dialog open, as does a write the document refused.
        if (!shown->makeFirstResponder(shown))
            return;
        if (!m_binder->lastError().isNull())
            return;
        takeName(nullptr);
    } else {
        shown->endEditingFor(nullptr, true);
    }
    Application::sharedApplication()->stopModalWithCode(tag);
    shown->orderOut(nullptr);
    setViewModels({});
}

void DDVEditParagraphStyleDialogController::takeName(Object *)
{
    const QString name = m_nameField->stringValue().trimmed();
    if (name.isEmpty() || m_viewModels.size() != 1)
        return;
    const auto style = m_viewModels.first();
    if (!style->validateName(name)) {
        m_nameField->setStringValue(style->name());
        return;
    }
    if (style->name() != name)
        style->setName(name);
}

void DDVEditParagraphStyleDialogController::takeAlignment(Object *)
{
    const int alignment = m_alignmentPopup->indexOfSelectedItem();
    if (alignment < 0)
        return;
    for (const auto &viewModel : std::as_const(m_viewModels))
        if (viewModel->valueForKey(QStringLiteral("paragraphAlignment")).toInt() != alignment)
            viewModel->setValueForKey(alignment, QStringLiteral("paragraphAlignment"));
}

void DDVEditParagraphStyleDialogController::fillTextStyles()
{
    // "None", a separator, then the character styles of the manager.
    m_textStylePopup->removeAllItems();
    m_textStylePopup->addItemWithTitle(
        paragraphDialogString("DDVParaStyleInspectorNoTextStyle", "None"));
    if (!m_textStyleManagerViewModel)
        return;
    const QList<ObjectPtr> &styles = m_textStyleManagerViewModel->styleViewModels();
    if (styles.isEmpty())
        return;
    addParagraphMenuSeparator(*m_textStylePopup);
    for (const ObjectPtr &object : styles) {
        const auto viewModel = std::dynamic_pointer_cast<VRNKPLGenericStyleViewModel>(object);
        if (!viewModel || !viewModel->style())
            continue;
        m_textStylePopup->addItemWithTitle(viewModel->menuTitle());
        lastParagraphMenuItem(*m_textStylePopup)->setRepresentedObject(toVariant(object));
    }
}

void DDVEditParagraphStyleDialogController::fillLanguages()
{
    // "None", a separator, then the languages of the hyphenation
    // dictionaries as they are now.
    m_languagePopup->removeAllItems();
    m_languagePopup->addItemWithTitle(
        paragraphDialogString("DDVParaStyleInspectorNoLanguage", "None"));
    lastParagraphMenuItem(*m_languagePopup)->setRepresentedObject(QString());
    const QList<std::shared_ptr<QORLocaleEntity>> languages =
        VRNHyphenationLanguages::localeEntities();
    if (languages.isEmpty())
        return;
    addParagraphMenuSeparator(*m_languagePopup);
    for (const auto &language : languages) {
        m_languagePopup->addItemWithTitle(language->displayName());
        lastParagraphMenuItem(*m_languagePopup)->setRepresentedObject(language->localeIdentifier());
    }
}

void DDVEditParagraphStyleDialogController::takeTextStyle(Object *)
{
    const MenuItemPtr item = m_textStylePopup->selectedItem();
    if (!item || item->representedObject().toString() == ParagraphMenuSeparator)
        return;
    const auto viewModel = std::dynamic_pointer_cast<VRNKPLGenericStyleViewModel>(
        objectFromVariant(item->representedObject()));
    // The first entry unlinks the character style.
    const KPLGenericStylePtr style = viewModel ? viewModel->style() : nullptr;
    for (const auto &paragraph : std::as_const(m_viewModels))
        if (objectFromVariant(paragraph->valueForKey(QStringLiteral("textStyle"))) != style)
            paragraph->setValueForKey(toVariant(style), QStringLiteral("textStyle"));
}

void DDVEditParagraphStyleDialogController::takeLanguage(Object *)
{
    const MenuItemPtr item = m_languagePopup->selectedItem();
    if (!item)
        return;
    const QString language = item->representedObject().toString();
    if (language == ParagraphMenuSeparator)
        return;
    for (const auto &viewModel : std::as_const(m_viewModels))
        if (viewModel->valueForKey(QStringLiteral("textLocaleString")).toString() != language)
            viewModel->setValueForKey(language, QStringLiteral("textLocaleString"));
}

void DDVEditParagraphStyleDialogController::takeLineHeightType(Object *)
{
    const int type = m_lineHeightTypePopup->indexOfSelectedItem();
    if (type < 0)
        return;
    for (const auto &viewModel : std::as_const(m_viewModels))
        if (viewModel->valueForKey(QStringLiteral("lineHeightType")).toInt() != type)
            viewModel->setValueForKey(type, QStringLiteral("lineHeightType"));
    enableLineHeightFields();
}

void DDVEditParagraphStyleDialogController::enableLineHeightFields()
{
    // The height needs a fixed or a least height, the upper limit a least
    // height.
    const int type = m_lineHeightTypePopup->indexOfSelectedItem();
    m_lineHeightFields[0]->setEnabled(type == 1 || type == 2);
    m_lineHeightFields[2]->setEnabled(type == 2);
}

bool DDVEditParagraphStyleDialogController::mayRecordShortcut(const QVariantMap &shortcut)
{
    return ddveditor::styleShortcutMayBeRecorded(*m_shortcutRecorder, shortcut, m_documentModel,
                                                 window());
}

void DDVEditParagraphStyleDialogController::takeShortcut(const QVariantMap &shortcut)
{
    // One style's own key: never given to several styles at once.
    if (m_viewModels.size() != 1)
        return;
    for (const auto &viewModel : std::as_const(m_viewModels))
        if (viewModel->shortcutDescriptor() != shortcut)
            viewModel->setValueForKey(shortcut, QStringLiteral("shortcutDescriptor"));
}

void DDVEditParagraphStyleDialogController::takeColorLabel(long labelType)
{
    for (const auto &viewModel : std::as_const(m_viewModels))
        if (viewModel->colorLabelType() != quint64(labelType))
            viewModel->setValueForKey(qulonglong(labelType), QStringLiteral("colorLabelType"));
}

void DDVEditParagraphStyleDialogController::clearIndentsAndSpacingValues(Object *)
{
    if (m_viewModels.isEmpty() ||
        !paragraphDialogConfirms(
            "DDVParaStyleInspectorClearIndentsAndSpacingsAlertTitle",
            "Clear the indents and spacing?",
            "DDVParaStyleInspectorClearIndentsAndSpacingsAlertText",
            "The indents and the line and paragraph spacing of the style are set to 0.",
            "DDVParaStyleInspectorClearIndentsAndSpacingsAlertButtonDo", "Clear"))
        return;
    window()->endEditingFor(nullptr, true);
    for (const char *key : {"firstLineHeadIndent", "headIndent", "tailIndent", "lineSpacing",
                            "paragraphSpacingBefore", "paragraphSpacing"})
        m_arrayController->setSelectionValueForKey(0.0, QString::fromLatin1(key));
}

QList<TextTab> DDVEditParagraphStyleDialogController::tabStops() const
{
    return m_viewModels.size() == 1 ? m_viewModels.first()->tabStops() : QList<TextTab>();
}

void DDVEditParagraphStyleDialogController::replaceTabStops(const QList<TextTab> &tabs,
                                                            const TextTab *selected)
{
    if (m_viewModels.size() != 1)
        return;
    if (tabs != tabStops())
        m_viewModels.first()->setTabStops(tabs);
    m_tabTable->reloadData();
    // The edited tab stop stays selected wherever the style sorted it.
    IndexSet rows;
    const QList<TextTab> stored = tabStops();
    for (qsizetype row = 0; selected && row < stored.size(); ++row)
        if (stored.at(row) == *selected) {
            rows.add(row);
            break;
        }
    m_tabTable->selectRowIndexes(rows, false);
    if (rows.count())
        m_tabTable->scrollRowToVisible(int(rows.firstIndex()));
}

void DDVEditParagraphStyleDialogController::addNewTab(Object *)
{
    if (m_viewModels.size() != 1)
        return;
    const TextTab tab(TextTabType::LeftTab, 0);
    QList<TextTab> tabs = tabStops();
    tabs.append(tab);
    replaceTabStops(tabs, &tab);
    // The position of the new tab stop opens for typing at once.
    auto *view = qobject_cast<QTableView *>(m_tabTable->controlWidget());
    const int row = m_tabTable->selectedRow();
    if (!view || row < 0)
        return;
    const QModelIndex index = view->model()->index(row, 0);
    view->setFocus();
    view->setCurrentIndex(index);
    view->edit(index);
}

void DDVEditParagraphStyleDialogController::removeTabStop(Object *)
{
    const IndexSet rows = m_tabTable->selectedRowIndexes();
    if (rows.count() == 0)
        return;
    QList<TextTab> tabs = tabStops();
    for (qint64 row = qint64(tabs.size()) - 1; row >= 0; --row)
        if (rows.contains(row))
            tabs.removeAt(row);
    replaceTabStops(tabs, nullptr);
}

void DDVEditParagraphStyleDialogController::clearTabValues(Object *)
{
    QList<TextTab> tabs = tabStops();
    if (tabs.isEmpty())
        return;
    const IndexSet rows = m_tabTable->selectedRowIndexes();
    const bool some = rows.count() > 0;
    const bool confirmed =
        some ? paragraphDialogConfirms("DDVParaStyleInspectorClearSelectedTabsAlertTitle",
                                       "Remove the selected tab stops?",
                                       "DDVParaStyleInspectorClearSelectedTabsAlertText",
                                       "The selected tab stops are removed from the style.",
                                       "DDVParaStyleInspectorClearTabsAlertButtonDo", "Remove")
             : paragraphDialogConfirms("DDVParaStyleInspectorClearTabsAlertTitle",
                                       "Remove all tab stops?",
                                       "DDVParaStyleInspectorClearTabsAlertText",
                                       "Every tab stop is removed from the style.",
                                       "DDVParaStyleInspectorClearTabsAlertButtonDo", "Remove");
    if (!confirmed)
        return;
    if (!some) {
        replaceTabStops({}, nullptr);
        return;
    }
    for (qint64 row = qint64(tabs.size()) - 1; row >= 0; --row)
        if (rows.contains(row))
            tabs.removeAt(row);
    replaceTabStops(tabs, nullptr);
}

int DDVEditParagraphStyleDialogController::numberOfRowsInTableView(TableView &)
{
    return int(tabStops().size());
}

QVariant DDVEditParagraphStyleDialogController::objectValueForTableColumn(TableView &,
                                                                          TableColumn *column,
                                                                          int row)
{
    const QList<TextTab> tabs = tabStops();
    if (!column || row < 0 || row >= tabs.size())
        return {};
    if (column->identifier() == ParagraphTabPositionColumn)
        return rulerTextFromPoints(tabs.at(row).location);
    return tabTypeNames().value(int(tabs.at(row).type));
}

void DDVEditParagraphStyleDialogController::setObjectValue(TableView &, const QVariant &value,
                                                           TableColumn *column, int row)
{
    QList<TextTab> tabs = tabStops();
    if (!column || row < 0 || row >= tabs.size())
        return;
    TextTab edited = tabs.at(row);
    if (column->identifier() == ParagraphTabPositionColumn) {
        // Typed in the ruler's unit, kept in points; the type stays.
        double points = 0;
        if (!pointsFromRulerText(value.toString(), &points) || points < 0) {
            beep();
            m_tabTable->reloadDataForRow(row);
            return;
        }
        edited.location = points;
    } else {
        // The type by its name or its number; the position stays.
        const QString text = value.toString().trimmed();
        int type = int(tabTypeNames().indexOf(text));
        bool ok = type >= 0;
        if (!ok)
            type = text.toInt(&ok);
        if (!ok || type < 0 || type > 3) {
            beep();
            m_tabTable->reloadDataForRow(row);
            return;
        }
        edited.type = TextTabType(type);
    }
    if (edited == tabs.at(row))
        return;
    tabs.removeAt(row);
    tabs.insert(row, edited);
    // The table is still closing its editor: it shows the sorted list once
    // the edit has ended.
    if (m_viewModels.size() == 1)
        m_viewModels.first()->setTabStops(tabs);
    const std::weak_ptr<Object> weak = shared_from_this();
    QTimer::singleShot(0, [weak, edited] {
        if (const auto dialog =
                std::static_pointer_cast<DDVEditParagraphStyleDialogController>(weak.lock()))
            dialog->replaceTabStops(dialog->tabStops(), &edited);
    });
}

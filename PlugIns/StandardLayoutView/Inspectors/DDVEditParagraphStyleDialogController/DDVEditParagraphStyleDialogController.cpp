/*
 * Edits the paragraph styles it is given in a modal dialog: alignment, direction, indents,
 * spacing, line height, tab stops, character style and language. A run builds the window, hands
 * over the view models, fills the two lists that can change and then shows the values, in that
 * order, because showing selects among filled entries. The number fields and the direction control
 * are bound to style keys, while pop-ups and buttons send actions that write to the view models. A
 * pop-up index of -1 stands for styles that differ. The tab table reads its rows straight from the
 * style.
 */
#include "DDVEditParagraphStyleDialogController.h"

#include "Inspectors/DDVInspectedValues/DDVStyleEditorControls.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyle.h"
#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyleManager.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyle.h"
#include "ViewModels/VRNKPLGenericStyleViewModel/VRNKPLGenericStyleViewModel.h"
#include "ViewModels/VRNKPLTextParagraphStyleManagerViewModel/VRNKPLTextParagraphStyleManagerViewModel.h"
#include "ViewModels/VRNKPLTextParagraphStyleViewModel/VRNKPLTextParagraphStyleViewModel.h"
#include "ViewModels/VRNKPLTextStyleManagerViewModel/VRNKPLTextStyleManagerViewModel.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/QORBinding/QORArrayController.h"
#include "AppKit/VRNMeasurement/VRNApplicationMeasurementCenter.h"
#include "AppKit/VRNMeasurement/VRNMeasurementLib.h"
#include "AppKit/VRNMeasurement/VRNMeasurementUnitSource.h"
#include "Application/VRNHyphenationLanguages/VRNHyphenationLanguages.h"
#include "Categories/QORLocaleEntity.h"
#include "EditModes/DDVTextEditMode/DDVSpellChecker.h"

#include "Interface/Alert.h"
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

// Registers the actions and controls under text names. The action names have to equal the strings
// given to setAction in loadWindow, trailing colon included, since the compiler can't check one
// against the other.
PLATFORM_DEFINE_CLASS(DDVEditParagraphStyleDialogController, [](Class &c) {
    using Self = DDVEditParagraphStyleDialogController;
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
        // With just a getter filled in, the property offers the control for reading and gives no
        // way to replace it. The getter is copied into the lambda because the accessor outlives
        // this call.
        PropertyAccessor accessor;
        accessor.get = [get](const Object &object) {
            return toVariant(get(static_cast<const Self &>(object)));
        };
        c.addProperty(key, std::move(accessor));
    };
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
})

namespace {

// The size goes to the base class in the constructor, and the height is used again in loadWindow
// to turn a frame back into a distance from the top, so both places have to share these constants.
constexpr double ParagraphDialogWidth = 480;
constexpr double ParagraphDialogHeight = 640;
// The represented object of the separator below the first entry of the
// style and language pop-ups.
const QString ParagraphMenuSeparator = QStringLiteral("__SEP__");
// Index 0 is the height, 1 the multiple and 2 the upper limit. Labels, frames, the named controls
// and enableLineHeightFields count the same way, so a reordering here has to be made in all of
// them.
const char *const paragraphLineHeightKeys[] = {"minimumLineHeight", "lineHeightMultiple",
                                               "maximumLineHeight"};
// These identifiers are given to the columns in loadWindow and compared in the data source
// methods; whatever isn't the position column is handled there as the type column.
const QString ParagraphTabPositionColumn = QStringLiteral("tabStopPosition");
const QString ParagraphTabTypeColumn = QStringLiteral("tabStopType");
// Both lists follow the order of the label tables in loadWindow, as windowDidLoad binds field i to
// key i. Swapping two entries would make a field edit its neighbour's value.
const char *const paragraphIndentKeys[] = {"firstLineHeadIndent", "headIndent", "tailIndent"};
const char *const paragraphSpacingKeys[] = {"lineSpacing", "paragraphSpacingBefore",
                                            "paragraphSpacing"};

// The unit is asked for at each call and not kept, so parsing and display follow the current
// setting. Without a measurement centre positions are shown and read in points.
VRNUnitType paragraphRulerUnit()
{
    const auto center = VRNApplicationMeasurementCenter::sharedApplicationMeasurementCenter();
    return center ? center->measurementUnitTypeForAppUnitType(VRNAppTextRulerUnit)
                  : VRNUnitType(VRNUnitPointType);
}

// Used right after an entry is added, to attach its represented object. The pop-up must hold at
// least one entry, or the index would be -1.
MenuItemPtr lastParagraphMenuItem(const PopUpButton &popup)
{
    return popup.itemAtIndex(popup.numberOfItems() - 1);
}

// The separator that sets the first entry of a pop-up apart from the list.
void addParagraphMenuSeparator(PopUpButton &popup)
{
    // The marker keeps the separator apart from "None". Both would otherwise represent nothing in
    // the style menu, and the search in showValues, which keeps the last match, would select the
    // separator at index 1 for styles without a character style.
    const MenuItemPtr separator = MenuItem::separatorItem();
    separator->setRepresentedObject(ParagraphMenuSeparator);
    popup.addItem(separator);
}

// Asks before a clear; true for the first button.
bool paragraphDialogConfirms(const char *title, const char *titleText, const char *info,
                             const char *infoText, const char *button, const char *buttonText)
{
    // The confirming button is added first, so its press is the one compared with
    // FirstButtonReturn; Cancel comes second and gives false. The call blocks until the user has
    // answered.
    Alert alert;
    alert.setAlertStyle(AlertStyle::Warning);
    alert.setMessageText(ddveditor::inspectorString(title, titleText));
    alert.setInformativeText(ddveditor::inspectorString(info, infoText));
    alert.addButtonWithTitle(ddveditor::inspectorString(button, buttonText));
    alert.addButtonWithTitle(ddveditor::inspectorString("DDVParaStyleInspectorCancel", "Cancel"));
    return alert.runModal() == FirstButtonReturn;
}

} // namespace

DDVEditParagraphStyleDialogController::DDVEditParagraphStyleDialogController()
    : DDVEditStyleDialogController({"DDVEditParagraphStyleDialog", "Paragraph Style",
                                    ParagraphDialogWidth, ParagraphDialogHeight, 110, 130, 310})
{
}

// The table was given a plain pointer to this dialog as its data source and is held by shared
// pointers, so it can outlive the dialog. The pointer is taken back here; the table is null if the
// window was never loaded.
DDVEditParagraphStyleDialogController::~DDVEditParagraphStyleDialogController()
{
    setViewModels({});
    if (m_tabTable)
        m_tabTable->setDataSource(nullptr);
}

// A name's place in the list is the number of its tab type: objectValueForTableColumn looks up a
// name by the type, and setObjectValue turns an index back into a type. The order must therefore
// stay 0 left, 1 right, 2 centre, 3 decimal.
QStringList DDVEditParagraphStyleDialogController::tabTypeNames()
{
    return {dialogString("DDVParaStyleInspectorTabLeft", "Left"),
            dialogString("DDVParaStyleInspectorTabRight", "Right"),
            dialogString("DDVParaStyleInspectorTabCenter", "Centre"),
            dialogString("DDVParaStyleInspectorTabDecimal", "Decimal")};
}

// Writes to points only on success and returns false for empty or unreadable text. Negative
// numbers pass here; setObjectValue turns them down.
bool DDVEditParagraphStyleDialogController::pointsFromRulerText(const QString &text, double *points)
{
    // The number without the unit's abbreviation, in the user's locale or
    // with a point for the decimals.
    QString number = text.trimmed();
    // The abbreviation is cut off regardless of case, and the second trim removes the space before
    // it: with "cm" as the abbreviation, "2.5 CM" becomes "2.5 " and then "2.5".
    const QString abbreviation = VRNUnitShortcutName(paragraphRulerUnit());
    if (!abbreviation.isEmpty() && number.endsWith(abbreviation, Qt::CaseInsensitive))
        number.chop(abbreviation.size());
    number = number.trimmed();
    bool ok = false;
    // The user's locale is tried first, so a text that both locales can read gets the user's
    // meaning. The C locale is the fallback for a decimal point where the locale expects a comma.
    double value = QLocale().toDouble(number, &ok);
    if (!ok)
        value = QLocale::c().toDouble(number, &ok);
    // Qt also parses words such as "inf" and "nan" as numbers, so a successful parse alone doesn't
    // make a usable position.
    if (!ok || !std::isfinite(value))
        return false;
    *points = VRNConvertFloatUnit(paragraphRulerUnit(), VRNUnitPointType, value);
    return true;
}

// The counterpart of pointsFromRulerText, without the unit, which stands in the label beside the
// table. Rounding to two decimals affects just the text; the stored points keep their precision
// until a new text is entered.
QString DDVEditParagraphStyleDialogController::rulerTextFromPoints(double points)
{
    const double value = VRNConvertFloatUnit(VRNUnitPointType, paragraphRulerUnit(), points);
    return QLocale().toString(value, 'f', 2);
}

// Builds the controls and their targets but puts no style values into them. The entry order of the
// alignment and line height pop-ups matters, because their take methods store the selected index
// itself as the style's value.
void DDVEditParagraphStyleDialogController::loadWindow()
{
    View &content = beginForm();
    // Needs the dialog to be owned by a shared pointer already, so the window can't be loaded from
    // the constructor.
    const auto self = shared_from_this();

    addLabel("DDVEditParagraphStyleDialogAlignment", "Alignment:", frameFromTop(16, 112, 110, 22));
    m_alignmentPopup = create<PopUpButton>(frameFromTop(130, 108, 150, 28));
    m_alignmentPopup->addItemsWithTitles(
        {dialogString("DDVParaStyleInspectorAlignLeft", "Left"),
         dialogString("DDVParaStyleInspectorAlignRight", "Right"),
         dialogString("DDVParaStyleInspectorAlignCenter", "Centre"),
         dialogString("DDVParaStyleInspectorAlignJustified", "Justified"),
         dialogString("DDVParaStyleInspectorAlignNatural", "Natural")});
    m_alignmentPopup->setTarget(self);
    m_alignmentPopup->setAction(QStringLiteral("takeAlignment:"));
    content.addSubview(m_alignmentPopup);
    addLabel("DDVEditParagraphStyleDialogDirection", "Direction:", frameFromTop(296, 112, 80, 22));
    // Has no target or action, unlike the pop-ups: windowDidLoad binds it to the style's writing
    // direction.
    m_writingDirectionControl = create<SegmentedControl>(frameFromTop(376, 110, 88, 24));
    m_writingDirectionControl->setSegmentCount(2);
    m_writingDirectionControl->setLabel(QStringLiteral("\u2192"), 0);
    m_writingDirectionControl->setLabel(QStringLiteral("\u2190"), 1);
    m_writingDirectionControl->setToolTip(dialogString(
        "DDVEditParagraphStyleDialogDirectionToolTip", "Left to right or right to left"));
    content.addSubview(m_writingDirectionControl);

    const char *indentLabels[][2] = {{"DDVEditParagraphStyleDialogFirstLine", "First line:"},
                                     {"DDVEditParagraphStyleDialogLeft", "Left indent:"},
                                     {"DDVEditParagraphStyleDialogRight", "Right indent:"}};
    const char *spacingLabels[][2] = {{"DDVEditParagraphStyleDialogLineSpacing", "Line spacing:"},
                                      {"DDVEditParagraphStyleDialogBefore", "Before:"},
                                      {"DDVEditParagraphStyleDialogAfter", "After:"}};
    // Three rows 30 apart, at 144, 174 and 204 from the top, each with an indent on the left and a
    // spacing on the right. Labels sit 2 lower than their fields.
    for (std::size_t i = 0; i < 3; ++i) {
        const double top = 144 + double(i) * 30;
        addLabel(indentLabels[i][0], indentLabels[i][1], frameFromTop(16, top + 2, 110, 22));
        m_indentFields[i] = ddveditor::numberField(frameFromTop(130, top, 80, 24));
        content.addSubview(m_indentFields[i]);
        addLabel(spacingLabels[i][0], spacingLabels[i][1], frameFromTop(230, top + 2, 110, 22));
        m_spacingFields[i] = ddveditor::numberField(frameFromTop(344, top, 80, 24));
        content.addSubview(m_spacingFields[i]);
    }
    addLabel("DDVEditParagraphStyleDialogLineHeight",
             "Line height:", frameFromTop(16, 240, 110, 22));
    m_lineHeightTypePopup = create<PopUpButton>(frameFromTop(130, 236, 150, 28));
    // Index 0 is automatic, 1 exact and 2 at least; enableLineHeightFields tests for these
    // numbers.
    m_lineHeightTypePopup->addItemsWithTitles(
        {dialogString("DDVParaStyleInspectorLineHeightAuto", "Automatic"),
         dialogString("DDVParaStyleInspectorLineHeightFixed", "Exactly"),
         dialogString("DDVParaStyleInspectorLineHeightAtLeast", "At Least")});
    m_lineHeightTypePopup->setTarget(self);
    m_lineHeightTypePopup->setAction(QStringLiteral("takeLineHeightType:"));
    content.addSubview(m_lineHeightTypePopup);
    const char *lineHeightLabels[][2] = {{"DDVEditParagraphStyleDialogHeight", "Height:"},
                                         {"DDVEditParagraphStyleDialogMultiple", "Multiple:"},
                                         {"DDVEditParagraphStyleDialogAtMost", "At most:"}};
    const Rect lineHeightFrames[] = {frameFromTop(130, 270, 80, 24), frameFromTop(344, 270, 80, 24),
                                     frameFromTop(130, 300, 80, 24)};
    for (std::size_t i = 0; i < 3; ++i) {
        const Rect &frame = lineHeightFrames[i];
        // Frames count from the bottom of the window, so the top distance is the dialog height
        // less the upper edge. A field placed at 270 has its upper edge at 640 - 270 = 370, and
        // 640 - 370 gives 270 again. The label starts 114 left of the field: 130 becomes 16 and
        // 344 becomes 230, in line with the columns above.
        const double top = ParagraphDialogHeight - frame.maxY();
        addLabel(lineHeightLabels[i][0], lineHeightLabels[i][1],
                 frameFromTop(frame.origin.x - 114, top + 2, 110, 22));
        // The multiple is a factor and not a length, so it gets a plain number field.
        m_lineHeightFields[i] =
            i == 1 ? ddveditor::plainNumberField(frame) : ddveditor::numberField(frame);
        content.addSubview(m_lineHeightFields[i]);
    }

    auto clearIndents = create<Button>(
        frameFromTop(230, 298, 210, 28),
        dialogString("DDVEditParagraphStyleDialogClearIndents", "Clear Indents and Spacing"));
    clearIndents->setTarget(self);
    clearIndents->setAction(QStringLiteral("clearIndentsAndSpacingValues:"));
    content.addSubview(clearIndents);

    addLabel("DDVEditParagraphStyleDialogTabs", "Tab stops:", frameFromTop(16, 342, 110, 22));
    // Stays blank here because the ruler unit may change between runs;
    // editTextParagraphStyleViewModels writes it before each one.
    m_tabUnitLabel = addLabel("", "", frameFromTop(16, 364, 110, 22));
    m_tabTable = create<TableView>(frameFromTop(130, 340, 220, 130));
    auto position = create<TableColumn>(ParagraphTabPositionColumn);
    position->setTitle(dialogString("DDVEditParagraphStyleDialogTabPosition", "Position"));
    position->setWidth(100);
    position->setEditable(true);
    // The position has to be the first column: addNewTab opens the editor in column 0.
    m_tabTable->addTableColumn(position);
    auto type = create<TableColumn>(ParagraphTabTypeColumn);
    type->setTitle(dialogString("DDVEditParagraphStyleDialogTabType", "Type"));
    type->setWidth(100);
    type->setEditable(true);
    m_tabTable->addTableColumn(type);
    // Removing and clearing work on a set of rows, so several tab stops can be picked at once.
    m_tabTable->setAllowsMultipleSelection(true);
    m_tabTable->setDataSource(this);
    content.addSubview(m_tabTable);
    const auto tabButton = [&](double top, const QString &title, const char *action,
                               const char *tipKey, const char *tip) {
        auto button = create<Button>(frameFromTop(360, top, 80, 26), title);
        button->setTarget(self);
        button->setAction(QString::fromLatin1(action));
        button->setToolTip(dialogString(tipKey, tip));
        content.addSubview(button);
    };
    tabButton(340, QStringLiteral("+"), "addNewTab:", "DDVEditParagraphStyleDialogAddTab",
              "New tab stop");
    tabButton(370, QStringLiteral("\u2212"),
              "removeTabStop:", "DDVEditParagraphStyleDialogRemoveTab",
              "Remove the selected tab stops");
    tabButton(400, dialogString("DDVEditParagraphStyleDialogClearTabs", "Clear"),
              "clearTabValues:", "DDVEditParagraphStyleDialogClearTabsToolTip", "Remove tab stops");

    addLabel("DDVEditParagraphStyleDialogTextStyle",
             "Character style:", frameFromTop(16, 488, 110, 22));
    m_textStylePopup = create<PopUpButton>(frameFromTop(130, 484, 220, 28));
    m_textStylePopup->setTarget(self);
    m_textStylePopup->setAction(QStringLiteral("takeTextStyle:"));
    content.addSubview(m_textStylePopup);
    addLabel("DDVEditParagraphStyleDialogLanguage", "Language:", frameFromTop(16, 522, 110, 22));
    m_languagePopup = create<PopUpButton>(frameFromTop(130, 518, 220, 28));
    m_languagePopup->setTarget(self);
    m_languagePopup->setAction(QStringLiteral("takeLanguage:"));
    content.addSubview(m_languagePopup);

    endForm();
}

// The bound controls need no code in showValues and no action, so a new field of this kind has to
// be bound here as well as created in loadWindow. The base class goes first, as the binding relies
// on its setup.
void DDVEditParagraphStyleDialogController::windowDidLoad()
{
    DDVEditStyleDialogController::windowDidLoad();
    for (std::size_t i = 0; i < 3; ++i) {
        bindToStyles(m_indentFields[i], QString::fromLatin1(paragraphIndentKeys[i]));
        bindToStyles(m_spacingFields[i], QString::fromLatin1(paragraphSpacingKeys[i]));
        bindToStyles(m_lineHeightFields[i], QString::fromLatin1(paragraphLineHeightKeys[i]));
    }
    bindToStyles(m_writingDirectionControl, QStringLiteral("baseWritingDirection"));
}

// The styles are held twice, as paragraph view models here and as the base class's edited styles.
// Changing them through this method keeps the two lists equal; assigning m_viewModels alone would
// leave the bound fields on the old styles.
void DDVEditParagraphStyleDialogController::setViewModels(
    const QList<std::shared_ptr<VRNKPLTextParagraphStyleViewModel>> &viewModels)
{
    m_viewModels = viewModels;
    setEditedStyles({viewModels.cbegin(), viewModels.cend()});
}

// Lets go of the styles after editing. With the list empty, showValues returns at once, the take
// methods have nothing to write to, and the tab table has no rows.
void DDVEditParagraphStyleDialogController::endEditingStyles()
{
    setViewModels({});
}

// Returns the modal response, or 0 without opening the dialog when no styles are given. Changes
// are written to the view models while the dialog runs, so the response doesn't apply them; the
// caller decides what it means for them.
long DDVEditParagraphStyleDialogController::editTextParagraphStyleViewModels(
    const QList<std::shared_ptr<VRNKPLTextParagraphStyleViewModel>> &viewModels,
    const std::shared_ptr<KPLDoc> &documentModel)
{
    Q_ASSERT_X(!viewModels.isEmpty(), "editTextParagraphStyleViewModels",
               "No Text Paragraph Styles specified!");
    // Q_ASSERT_X is compiled out of release builds, so the empty list is also caught here, before
    // showValues or the fields would work on nothing.
    if (viewModels.isEmpty())
        return 0;
    std::shared_ptr<KPLGenericStyleManager> characters =
        documentModel ? documentModel->textStyleManager() : nullptr;
    // Covers both a null document and a document that returns no manager; the defaults are used in
    // either case.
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
    // Called for its effect: the controls used from the next lines on, such as m_tabUnitLabel,
    // exist once the window has been loaded.
    window();
    setViewModels(viewModels);
    // The unit of the positions is the text ruler's, as set now.
    m_tabUnitLabel->setStringValue(QStringLiteral("(%1)").arg(VRNUnitName(paragraphRulerUnit())));
    // Both lists are rebuilt for each run, which also drops a language entry that showValues
    // appended last time. They have to be complete before showValues, which finds its selection by
    // searching them.
    fillTextStyles();
    fillLanguages();
    showValues();
    const long response = runModal(documentModel);
    // The manager view models are needed for the length of one run and are released when it ends.
    m_textStyleManagerViewModel.reset();
    m_paragraphStyleManagerViewModel.reset();
    return response;
}

// Puts the values of the unbound controls on screen. Setting a selection here writes nothing to
// the styles.
void DDVEditParagraphStyleDialogController::showValues()
{
    if (m_viewModels.isEmpty())
        return;
    // Starts from the first style's value and falls to -1 at the first difference: alignments 0, 0
    // and 2 give -1, so nothing is selected. takeAlignment ignores that index, which leaves mixed
    // styles as they are until the user picks an entry.
    int alignment = m_viewModels.first()->valueForKey(QStringLiteral("paragraphAlignment")).toInt();
    for (const auto &viewModel : std::as_const(m_viewModels))
        if (viewModel->valueForKey(QStringLiteral("paragraphAlignment")).toInt() != alignment)
            alignment = -1;
    m_alignmentPopup->selectItemAtIndex(alignment);
    // The line height kind, character style and language the styles share;
    // none where they differ.
    const auto first = m_viewModels.first();
    int lineHeightType = first->valueForKey(QStringLiteral("lineHeightType")).toInt();
    // Character styles are compared by identity, so two separate styles with equal attributes
    // count as different.
    ObjectPtr textStyle = objectFromVariant(first->valueForKey(QStringLiteral("textStyle")));
    QString language = first->valueForKey(QStringLiteral("textLocaleString")).toString();
    bool oneTextStyle = true;
    bool oneLanguage = true;
    for (const auto &viewModel : std::as_const(m_viewModels)) {
        if (viewModel->valueForKey(QStringLiteral("lineHeightType")).toInt() != lineHeightType)
            lineHeightType = -1;
        if (objectFromVariant(viewModel->valueForKey(QStringLiteral("textStyle"))) != textStyle)
            oneTextStyle = false;
        if (viewModel->valueForKey(QStringLiteral("textLocaleString")).toString() != language)
            oneLanguage = false;
    }
    m_lineHeightTypePopup->selectItemAtIndex(lineHeightType);
    // Has to follow the selection above, since it reads the kind from the pop-up.
    enableLineHeightFields();
    // Stays -1 if the styles differ or their character style isn't in the list, so nothing is
    // selected. If they share having none, "None" matches: it carries no view model, and null
    // equals null.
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
        // Exact matches come first, so a listed "de" isn't passed over for an earlier entry that
        // names the same locale. An empty language matches "None", whose represented string is
        // empty too.
        for (int i = 0; i < m_languagePopup->numberOfItems() && languageIndex < 0; ++i) {
            const QVariant represented = m_languagePopup->itemAtIndex(i)->representedObject();
            if (represented.toString() == language)
                languageIndex = i;
        }
        for (int i = 0; i < m_languagePopup->numberOfItems() && languageIndex < 0; ++i) {
            // Qt reads a text that isn't a locale identifier as the C locale. The separator and
            // the empty entry are left out, or a language Qt doesn't know would seem equal to
            // them.
            const QString identifier =
                m_languagePopup->itemAtIndex(i)->representedObject().toString();
            if (!shown.isEmpty() && identifier != ParagraphMenuSeparator && !identifier.isEmpty() &&
                QLocale(identifier).name() == shown)
                languageIndex = i;
        }
        if (languageIndex < 0 && !language.isEmpty())
            if (const auto entity = QORLocaleEntity::entityForLocaleIdentifier(language)) {
                // Goes to the end of the menu, which is why the last index is the one to select.
                // The stored identifier is attached unchanged, so picking this entry again doesn't
                // rewrite the style.
                m_languagePopup->addItemWithTitle(entity->displayName());
                lastParagraphMenuItem(*m_languagePopup)->setRepresentedObject(language);
                languageIndex = m_languagePopup->numberOfItems() - 1;
            }
    }
    m_languagePopup->selectItemAtIndex(languageIndex);
    // Tab stops are edited for one style at a time.
    m_tabTable->setEnabled(m_viewModels.size() == 1);
    // Reloading follows the change of styles, as the table asks for its rows anew. Old selections
    // are dropped because row numbers from another style mean nothing here, and because
    // clearTabValues takes an empty selection to mean all tab stops.
    m_tabTable->reloadData();
    m_tabTable->deselectAll(nullptr);
}

// The index in the pop-up is the stored value. Styles that already have it are skipped, so they
// get no needless change; the other take methods do the same.
void DDVEditParagraphStyleDialogController::takeAlignment(Object *)
{
    const int alignment = m_alignmentPopup->indexOfSelectedItem();
    if (alignment < 0)
        return;
    for (const auto &viewModel : std::as_const(m_viewModels))
        if (viewModel->valueForKey(QStringLiteral("paragraphAlignment")).toInt() != alignment)
            viewModel->setValueForKey(alignment, QStringLiteral("paragraphAlignment"));
}

// Represents each style by its view model, from which showValues and takeTextStyle get the style.
// "None" gets no represented object. Without a manager or styles it stays the sole entry, with no
// separator below it.
void DDVEditParagraphStyleDialogController::fillTextStyles()
{
    // "None", a separator, then the character styles of the manager.
    m_textStylePopup->removeAllItems();
    m_textStylePopup->addItemWithTitle(dialogString("DDVParaStyleInspectorNoTextStyle", "None"));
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
    m_languagePopup->addItemWithTitle(dialogString("DDVParaStyleInspectorNoLanguage", "None"));
    // An empty string, and not a missing object, says "no language": takeLanguage writes it to the
    // styles as it is.
    lastParagraphMenuItem(*m_languagePopup)->setRepresentedObject(QString());
    const QList<std::shared_ptr<QORLocaleEntity>> languages =
        VRNHyphenationLanguages::localeEntities(DDVSpellChecker::availableLanguages());
    if (languages.isEmpty())
        return;
    addParagraphMenuSeparator(*m_languagePopup);
    for (const auto &language : languages) {
        m_languagePopup->addItemWithTitle(language->displayName());
        lastParagraphMenuItem(*m_languagePopup)->setRepresentedObject(language->localeIdentifier());
    }
}

// Reads the view model of the chosen entry and links its style to the paragraph styles. For "None"
// the cast gives null, and a null style is what gets written.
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

// The represented string is the identifier to store. Choosing "None" stores an empty one, which
// removes the language.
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
    // The fields follow the new kind at once; nothing else refreshes them while the dialog runs.
    enableLineHeightFields();
}

// Kind 0 disables both fields, 1 enables the height, and 2 enables both. Differing styles give -1
// and disable both as well. The multiple isn't touched, as it applies to any kind.
void DDVEditParagraphStyleDialogController::enableLineHeightFields()
{
    // The height needs a fixed or a least height, the upper limit a least
    // height.
    const int type = m_lineHeightTypePopup->indexOfSelectedItem();
    m_lineHeightFields[0]->setEnabled(type == 1 || type == 2);
    m_lineHeightFields[2]->setEnabled(type == 2);
}

void DDVEditParagraphStyleDialogController::clearIndentsAndSpacingValues(Object *)
{
    // The test for styles comes first, so no question appears when there is nothing to clear.
    if (m_viewModels.isEmpty() ||
        !paragraphDialogConfirms(
            "DDVParaStyleInspectorClearIndentsAndSpacingsAlertTitle",
            "Clear the indents and spacing?",
            "DDVParaStyleInspectorClearIndentsAndSpacingsAlertText",
            "The indents and the line and paragraph spacing of the style are set to 0.",
            "DDVParaStyleInspectorClearIndentsAndSpacingsAlertButtonDo", "Clear"))
        return;
    // Closes a field that is still being edited before the zeros are written. If it were left
    // open, its text could be committed afterwards and overwrite the 0.
    window()->endEditingFor(nullptr, true);
    // Set through the array controller, which reaches all edited styles in one call per key. The
    // line height settings aren't among the keys and keep their values.
    for (const char *key : {"firstLineHeadIndent", "headIndent", "tailIndent", "lineSpacing",
                            "paragraphSpacingBefore", "paragraphSpacing"})
        arrayController().setSelectionValueForKey(0.0, QString::fromLatin1(key));
}

// Empty for several styles as well as for one style without tab stops. Code that adds tab stops
// therefore has to test the number of styles itself, as addNewTab and replaceTabStops do.
QList<TextTab> DDVEditParagraphStyleDialogController::tabStops() const
{
    return m_viewModels.size() == 1 ? m_viewModels.first()->tabStops() : QList<TextTab>();
}

// Stores the list if it differs, then rebuilds the table and its selection. A null selected leaves
// no row selected. The pointer is used during the call alone, so the address of a local will do.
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
    // Read back from the style rather than taken from tabs, since its order may differ. With stops
    // at 50 and 100, changing the second to 20 can bring it to row 0. The search is by value, so
    // of several equal tab stops the first is selected.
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

// Adds a left tab stop at 0 and lets replaceTabStops select it, which is how its row is found
// afterwards.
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

// Removes the selected rows without asking, unlike clearTabValues, and does nothing without a
// selection.
void DDVEditParagraphStyleDialogController::removeTabStop(Object *)
{
    const IndexSet rows = m_tabTable->selectedRowIndexes();
    if (rows.count() == 0)
        return;
    QList<TextTab> tabs = tabStops();
    // Goes from the last row to the first so that removals don't shift rows still to be checked.
    // With rows 0 and 2 selected, 2 goes first and 0 keeps its number; the other way round, the
    // third tab stop would have moved to row 1.
    for (qint64 row = qint64(tabs.size()) - 1; row >= 0; --row)
        if (rows.contains(row))
            tabs.removeAt(row);
    replaceTabStops(tabs, nullptr);
}

// Removes the selected tab stops, or all of them if none is selected, after a question worded for
// the case at hand.
void DDVEditParagraphStyleDialogController::clearTabValues(Object *)
{
    QList<TextTab> tabs = tabStops();
    if (tabs.isEmpty())
        return;
    // The selection is taken before the question is shown, so the rows removed are the ones the
    // question was about.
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

// The rows aren't cached; count and values come from the view model at each request. A change to
// the tab stops therefore shows up once the table is reloaded.
int DDVEditParagraphStyleDialogController::numberOfRowsInTableView(TableView &)
{
    return int(tabStops().size());
}

// Gives an empty value for a missing column or a row outside the list. A type number without a
// name gives an empty text, as value() checks the range.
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

// Takes a finished cell edit. Input that can't be used causes a beep and a reload of that row,
// which brings the stored value back; the style isn't changed.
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
        // The name has to match exactly, in the dialog's language. Otherwise the text is read as a
        // number: "2" gives type 2, centre, while "7" is outside 0 to 3 and is turned down.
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
    // An edit that changes nothing ends here, without a write or a delayed reload.
    if (edited == tabs.at(row))
        return;
    tabs.removeAt(row);
    tabs.insert(row, edited);
    // The table is still closing its editor: it shows the sorted list once
    // the edit has ended.
    if (m_viewModels.size() == 1)
        m_viewModels.first()->setTabStops(tabs);
    // The timer fires after this method has returned, when the dialog may be gone. A weak pointer
    // doesn't keep it alive, and lock() then gives null, so the reload is skipped.
    const std::weak_ptr<Object> weak = shared_from_this();
    // The tab stop is captured by value because the local ends with this method. The dialog's
    // current list is passed in, so replaceTabStops finds no difference and just reloads and
    // selects. If the run has ended meanwhile, there is no style left and it returns at once.
    QTimer::singleShot(0, [weak, edited] {
        if (const auto dialog =
                std::static_pointer_cast<DDVEditParagraphStyleDialogController>(weak.lock()))
            dialog->replaceTabStops(dialog->tabStops(), &edited);
    });
}

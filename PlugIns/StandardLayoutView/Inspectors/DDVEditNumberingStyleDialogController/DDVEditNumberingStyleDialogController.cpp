/*
 * Edits the name of a numbering style and the number format of each of its levels in a modal
 * dialog, for one or more styles at once. editNumberingStyleViewModels() stores the styles, gets
 * the window, loads it through showValues() and blocks until closeDialog() stops the modal loop.
 * The level menu chooses which entry of the descriptor list the type menu shows and changes. Edits
 * reach the view models while the dialog is still open, so the caller learns only the response
 * code from the return value.
 */
#include "DDVEditNumberingStyleDialogController.h"

#include "Inspectors/DDVInspectedValues/DDVStyleEditorControls.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLNumberingStyle/KPLNumberingStyle.h"
#include "ViewModels/VRNKPLNumberingStyleManagerViewModel/VRNKPLNumberingStyleManagerViewModel.h"
#include "ViewModels/VRNKPLNumberingStyleViewModel/VRNKPLNumberingStyleViewModel.h"

#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/PopUpButton.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"

#include <QTimer>

#include <stdexcept>

using namespace platform;

// window() refers to these methods by the same strings, so a name changed here must be changed
// there too.
PLATFORM_DEFINE_CLASS(DDVEditNumberingStyleDialogController, [](Class &c) {
    c.addAction(QStringLiteral("closeDialog:"),
                &DDVEditNumberingStyleDialogController::closeDialog);
    c.addAction(QStringLiteral("takeName:"), &DDVEditNumberingStyleDialogController::takeName);
    c.addAction(QStringLiteral("takeLevel:"), &DDVEditNumberingStyleDialogController::takeLevel);
    c.addAction(QStringLiteral("takeNumberType:"),
                &DDVEditNumberingStyleDialogController::takeNumberType);
})

namespace {

constexpr double NumberingDialogWidth = 380;
constexpr double NumberingDialogHeight = 170;
const QString NumberTypeDescriptorsKey = QStringLiteral("numberTypeDescriptors");

QString numberingDialogString(const char *key, const char *fallback)
{
    return ddveditor::inspectorString(key, fallback);
}

// A null view model gives an empty list, so callers can check the size alone.
QVariantList descriptorsOf(const std::shared_ptr<VRNKPLNumberingStyleViewModel> &viewModel)
{
    return viewModel ? viewModel->valueForKey(NumberTypeDescriptorsKey).toList() : QVariantList();
}

} // namespace

DDVEditNumberingStyleDialogController::DDVEditNumberingStyleDialogController() = default;

DDVEditNumberingStyleDialogController::~DDVEditNumberingStyleDialogController()
{
    if (m_window)
        m_window->close();
}

// The order is part of the data: takeNumberType() stores the index of the chosen title as the
// numberType, so "I, II, III" is stored as 3. Moving or inserting an entry would change what
// existing styles show.
QStringList DDVEditNumberingStyleDialogController::numberFormatNameArray()
{
    return {numberingDialogString("DDVNumberingStyleInspectorNumberType", "1, 2, 3"),
            numberingDialogString("DDVNumberingStyleInspectorCapCharType", "A, B, C"),
            numberingDialogString("DDVNumberingStyleInspectorLowCharType", "a, b, c"),
            numberingDialogString("DDVNumberingStyleInspectorCapRomanType", "I, II, III"),
            numberingDialogString("DDVNumberingStyleInspectorLowRomanType", "i, ii, iii")};
}

std::shared_ptr<Window> DDVEditNumberingStyleDialogController::window()
{
    // The same window serves later runs. The level menu is created empty here, because its entries
    // depend on the style and are filled in by showValues().
    if (m_window)
        return m_window;
    m_window =
        create<Window>(Rect(0, 0, NumberingDialogWidth, NumberingDialogHeight), TitledWindowMask);
    m_window->setContentSize({NumberingDialogWidth, NumberingDialogHeight});
    m_window->setTitle(
        numberingDialogString("DDVEditNumberingStyleDialogTitle", "Numbering Style"));
    // Measures from the top edge, while the window's y runs upwards: the level menu at top 50 with
    // height 26 gets y = 170 - 50 - 26 = 94.
    const auto at = [](double x, double top, double w, double h) {
        return Rect(x, NumberingDialogHeight - top - h, w, h);
    };
    const auto label = [&](const Rect &frame, const char *key, const char *fallback) {
        auto text = ddveditor::label(frame, key, fallback);
        text->setStringValue(numberingDialogString(key, fallback));
        m_window->contentView()->addSubview(text);
    };
    label(at(16, 18, 100, 20), "DDVEditNumberingStyleDialogName", "Name:");
    m_nameField = create<TextField>(at(120, 16, 240, 24));
    m_nameField->setTarget(self());
    m_nameField->setAction(QStringLiteral("takeName:"));
    m_window->contentView()->addSubview(m_nameField);
    label(at(16, 52, 100, 20), "DDVEditNumberingStyleDialogLevel", "Level:");
    m_levelMenu = create<PopUpButton>(at(120, 50, 110, 26));
    m_levelMenu->setTarget(self());
    m_levelMenu->setAction(QStringLiteral("takeLevel:"));
    m_window->contentView()->addSubview(m_levelMenu);
    m_typeMenu = create<PopUpButton>(at(240, 50, 120, 26));
    m_typeMenu->addItemsWithTitles(numberFormatNameArray());
    m_typeMenu->setTarget(self());
    m_typeMenu->setAction(QStringLiteral("takeNumberType:"));
    m_window->contentView()->addSubview(m_typeMenu);
    const auto button = [&](double x, const QString &title, long tag) {
        auto made = create<Button>(Rect(x, 14, 96, 30), title);
        // The tag travels through closeDialog() to become the return value of
        // editNumberingStyleViewModels().
        made->setTag(tag);
        made->setTarget(self());
        made->setAction(QStringLiteral("closeDialog:"));
        m_window->contentView()->addSubview(made);
        return made;
    };
    // Cancel must answer 0: a new style takes every other answer as OK.
    button(NumberingDialogWidth - 216, ddveditor::appKitString(QStringLiteral("Cancel")), 0)
        ->setKeyEquivalentEscape(true);
    button(NumberingDialogWidth - 112, ddveditor::appKitString(QStringLiteral("OK")), 1)
        ->setKeyEquivalentReturn(true);
    return m_window;
}

void DDVEditNumberingStyleDialogController::showValues()
{
    const auto first = m_viewModels.value(0);
    if (!first)
        return;
    // Several styles show the first one's values; only one can be renamed.
    m_nameField->setStringValue(first->name());
    m_nameField->setEnabled(m_viewModels.size() == 1);
    const QVariantList levels = descriptorsOf(first);
    QStringList titles;
    // Titles count from 1 and there is at least one. Three descriptors give "Level 1" to "Level
    // 3", and an empty list still gives "Level 1".
    for (qsizetype level = 1; level <= std::max<qsizetype>(levels.size(), 1); ++level)
        titles << numberingDialogString("DDVEditNumberingStyleDialogLevelTitle", "Level %1")
                      .arg(level);
    // The reused window still holds the levels of the previous run.
    m_levelMenu->removeAllItems();
    m_levelMenu->addItemsWithTitles(titles);
    m_levelMenu->selectItemAtIndex(0);
    // Follows the selection of the first level, since it reads the level menu to know which type
    // to show.
    showNumberType();
}

void DDVEditNumberingStyleDialogController::showNumberType()
{
    // The first style stands for all of them, as it does for the name.
    const QVariantList levels = descriptorsOf(m_viewModels.value(0));
    const int level = m_levelMenu->indexOfSelectedItem();
    // The menu index is also the list index, so "Level 2" reads entry 1. With no level selected,
    // no such entry or no numberType in it, the type is 0, the first format.
    const qint64 type =
        level >= 0 && level < levels.size()
            ? levels.at(level).toMap().value(QStringLiteral("numberType")).toLongLong()
            : 0;
    m_typeMenu->selectItemAtIndex(int(type));
}

long DDVEditNumberingStyleDialogController::editNumberingStyleViewModels(
    const QList<std::shared_ptr<VRNKPLNumberingStyleViewModel>> &viewModels,
    const std::shared_ptr<KPLDoc> &documentModel)
{
    // Refused before any member is changed, so a failed call leaves the dialog as it was.
    if (viewModels.isEmpty())
        throw std::invalid_argument("No Numbering Styles specified");
    m_viewModels = viewModels;
    m_documentModel = documentModel;
    // Without a document the styles are taken to belong to the default manager. Its view model is
    // held until the modal loop has returned.
    const auto manager = documentModel ? documentModel->numberingStyleManager()
                                       : KPLDefaultStyleManager<KPLNumberingStyleManager>();
    m_managerViewModel = VRNKPLNumberingStyleManagerViewModel::viewModelForStyleManager<
        VRNKPLNumberingStyleManagerViewModel>(manager);
    const auto dialog = window();
    showValues();
    dialog->setInitialFirstResponder(m_nameField);
    const std::weak_ptr<TextField> field = m_nameField;
    // Queued so that it runs inside the modal loop, once the dialog is up. With several styles the
    // field is disabled and is not selected.
    QTimer::singleShot(0, [field] {
        if (const auto name = field.lock(); name && name->isEnabled())
            name->selectText(nullptr);
    });
    const long response = Application::sharedApplication()->runModalForWindow(dialog);
    // The dialog object may outlive the run, so it lets go of the styles, the manager and the
    // document here.
    m_viewModels.clear();
    m_managerViewModel.reset();
    m_documentModel.reset();
    return response;
}

void DDVEditNumberingStyleDialogController::takeName(Object *)
{
    // With several styles no view model is passed, as one name cannot go to all of them.
    ddveditor::takeStyleName(*m_nameField,
                             m_viewModels.size() == 1 ? m_viewModels.first().get() : nullptr);
}

// Changing the level writes nothing; it only brings the type menu into line with the newly chosen
// level.
void DDVEditNumberingStyleDialogController::takeLevel(Object *)
{
    showNumberType();
}

void DDVEditNumberingStyleDialogController::takeNumberType(Object *)
{
    const int level = m_levelMenu->indexOfSelectedItem();
    const int type = m_typeMenu->indexOfSelectedItem();
    // An index below zero means that nothing is selected in that menu.
    if (level < 0 || type < 0)
        return;
    for (const auto &viewModel : std::as_const(m_viewModels)) {
        QVariantList levels = descriptorsOf(viewModel);
        // A style with fewer levels is passed over. Choosing a type for "Level 3" with styles of 5
        // and 2 levels changes only the first.
        if (level >= levels.size())
            continue;
        // This map is a copy, so it has to be put back into the list and the whole list set again.
        // Working from the existing entry keeps its other values and the other levels intact.
        QVariantMap entry = levels.at(level).toMap();
        // A style that already has this type is not written again.
        if (entry.value(QStringLiteral("numberType")).toLongLong() == type)
            continue;
        entry.insert(QStringLiteral("numberType"), qlonglong(type));
        levels[level] = entry;
        viewModel->setValueForKey(levels, NumberTypeDescriptorsKey);
    }
}

void DDVEditNumberingStyleDialogController::closeDialog(Object *sender)
{
    const auto *control = dynamic_cast<Control *>(sender);
    // Only a control can supply a code; any other sender ends the dialog as Cancel does.
    const long code = control ? control->tag() : 0;
    if (code == 1) {
        // OK ends the field's editing first; a refused value keeps it open.
        if (!m_window->makeFirstResponder(nullptr))
            return;
        // Takes the name as it stands in the field, whether or not ending the editing sent the
        // field's action.
        takeName(nullptr);
    }
    // The window is only hidden, as later runs use it again, and the loop is then stopped with the
    // button's code.
    m_window->orderOut(nullptr);
    Application::sharedApplication()->stopModalWithCode(code);
}

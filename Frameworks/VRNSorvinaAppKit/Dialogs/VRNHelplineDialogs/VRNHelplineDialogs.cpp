/*
 * Edits how guides and smart guides are drawn, moving the values between seven controls and one of
 * two stores: a document's view model, or the new-document defaults when there is no view model.
 * The static entry points go through createWithDocumentViewModel, and whether the pointer handed
 * over there is null decides which store updateGUI reads. loadWindow has to build the controls
 * before updateGUI fills them or the two write methods read them back. The index into
 * m_colorPopUps ties the methods together: 0 guides, 1 page guides, 2 column guides, 3 smart
 * guides.
 */
#include "Dialogs/VRNHelplineDialogs/VRNHelplineDialogs.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLDocController/KPLDocController.h"

#include "Interface/Button.h"
#include "Interface/PopUpButton.h"
#include "Interface/Window.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNHelplineDialogs, [](Class &c) { c.setVersion(2); })

std::shared_ptr<VRNHelplineDialogs> VRNHelplineDialogs::documentGuidesEditor()
{
    // The null view model is what makes updateGUI take its values from the defaults.
    return createWithDocumentViewModel(nullptr);
}

std::shared_ptr<VRNHelplineDialogs>
VRNHelplineDialogs::createWithDocumentViewModel(const std::shared_ptr<KPLDocController> &viewModel)
{
    return makeDialog<VRNHelplineDialogs>(viewModel);
}

signed char VRNHelplineDialogs::runModalWithDocumentViewModel(
    const std::shared_ptr<KPLDocController> &viewModel)
{
    return runModalDialog(createWithDocumentViewModel(viewModel));
}

void VRNHelplineDialogs::beginSheetModalForWindow(
    const std::shared_ptr<Window> &window, const std::shared_ptr<KPLDocController> &viewModel,
    std::function<void(long)> completionHandler)
{
    beginSheetDialog(createWithDocumentViewModel(viewModel), window, std::move(completionHandler));
}

QString VRNHelplineDialogs::commandSequenceName() const
{
    return localized(QStringLiteral("DocumentGuides"));
}

void VRNHelplineDialogs::loadWindow()
{
    auto window = makeDialogWindow(localized(QStringLiteral("Title")), 400, 292);
    // The caption order has to follow the m_colorPopUps indices; swapping two entries would label
    // a pop-up with another one's colour.
    const QString captions[4] = {localized(QStringLiteral("GuideColor")),
                                 localized(QStringLiteral("PageGuideColor")),
                                 localized(QStringLiteral("ColumnGuideColor")),
                                 localized(QStringLiteral("SmartGuideColor"))};
    // Rows are 32 apart. The label starts at 20 and is 22 high, the pop-up starts at 18 and is 26
    // high, so both centre on 31. The last pop-up ends at 18 + 96 + 26 = 140, just above the first
    // check box at 150.
    for (int i = 0; i < 4; ++i) {
        addLabel(window, captions[i], fromTop(16, 20 + i * 32, 170, 22));
        m_colorPopUps[i] = addColorPopUp(window, fromTop(190, 18 + i * 32, 190, 26));
    }
    m_drawInFrontButton =
        addCheckBox(window, localized(QStringLiteral("DrawInFront")), fromTop(16, 150, 360, 22));
    m_centerButton = addCheckBox(window, localized(QStringLiteral("SmartGuidesAtCenters")),
                                 fromTop(16, 178, 360, 22));
    m_edgesButton = addCheckBox(window, localized(QStringLiteral("SmartGuidesAtEdges")),
                                fromTop(16, 206, 360, 22));
    setWindow(window);
}

void VRNHelplineDialogs::updateGUI()
{
    // Filling comes before selectColorType at the end of the method, which picks a colour in each
    // menu.
    for (const auto &popUp : m_colorPopUps)
        fillColorPopUp(*popUp);
    quint64 options = 0;
    quint64 colors[4] = {};
    bool inFront = false;
    if (const auto viewModel = documentViewModel()) {
        inFront = viewModel->displayHelplinesInFront();
        options = viewModel->smartGuidesOptions();
        colors[0] = viewModel->helplineGUIColorType();
        colors[1] = viewModel->pageHelplinesGUIColorType();
        colors[2] = viewModel->columnHelplinesGUIColorType();
        colors[3] = viewModel->smartGuidesGUIColorType();
    } else {
        inFront = documentDefaultValueForKey(KPLDefaultDocHelplineDrawInFront).toBool();
        options = documentDefaultValueForKey(KPLDefaultDocSmartGuidesOptions).toULongLong();
        // Same order as the colors array in the other branch and as the keys in writeToDefaults,
        // so that each default returns to the pop-up it was saved from.
        const QString keys[4] = {
            KPLDefaultDocHelplineGUIColorType, KPLDefaultDocPageHelplineGUIColorType,
            KPLDefaultDocColumnHelplineGUIColorType, KPLDefaultDocSmartGuidesGUIColorType};
        for (int i = 0; i < 4; ++i)
            colors[i] = documentDefaultValueForKey(keys[i]).toULongLong();
    }
    m_drawInFrontButton->setState(inFront ? 1 : 0);
    // Each box tests its own bit: options 3 ticks both boxes, 2 ticks only the edges box, 0
    // neither.
    m_centerButton->setState((options & SmartGuidesAtCenters) ? 1 : 0);
    m_edgesButton->setState((options & SmartGuidesAtEdges) ? 1 : 0);
    for (int i = 0; i < 4; ++i)
        selectColorType(*m_colorPopUps[i], colors[i]);
}

// The inverse of the bit tests in updateGUI, used by both write methods. Both boxes ticked give 1
// | 2 = 3. The mask is built from the boxes alone, so it holds no other bits.
quint64 VRNHelplineDialogs::smartGuidesOptions() const
{
    return (m_centerButton->state() != 0 ? SmartGuidesAtCenters : 0) |
           (m_edgesButton->state() != 0 ? SmartGuidesAtEdges : 0);
}

void VRNHelplineDialogs::writeToDocument(KPLDocController &viewModel)
{
    viewModel.setDisplayHelplinesInFront(m_drawInFrontButton->state() != 0);
    viewModel.setSmartGuidesOptions(smartGuidesOptions());
    viewModel.setHelplineGUIColorType(selectedColorType(*m_colorPopUps[0]));
    viewModel.setPageHelplinesGUIColorType(selectedColorType(*m_colorPopUps[1]));
    viewModel.setColumnHelplinesGUIColorType(selectedColorType(*m_colorPopUps[2]));
    viewModel.setSmartGuidesGUIColorType(selectedColorType(*m_colorPopUps[3]));
}

void VRNHelplineDialogs::writeToDefaults()
{
    // Stored as the button's number rather than a bool; updateGUI reads it with toBool, which
    // takes any nonzero number as true.
    setDocumentDefaultValue(qlonglong(m_drawInFrontButton->state()),
                            KPLDefaultDocHelplineDrawInFront);
    setDocumentDefaultValue(qulonglong(smartGuidesOptions()), KPLDefaultDocSmartGuidesOptions);
    const QString keys[4] = {
        KPLDefaultDocHelplineGUIColorType, KPLDefaultDocPageHelplineGUIColorType,
        KPLDefaultDocColumnHelplineGUIColorType, KPLDefaultDocSmartGuidesGUIColorType};
    for (int i = 0; i < 4; ++i)
        setDocumentDefaultValue(qlonglong(selectedColorType(*m_colorPopUps[i])), keys[i]);
}

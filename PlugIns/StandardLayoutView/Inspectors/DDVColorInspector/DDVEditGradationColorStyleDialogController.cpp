/*
 * Edits gradations through a modal form: name, opacity and label for the whole selection, colour
 * stops only when a single gradation is edited. The strip owns the markers and reports the
 * selected one, which becomes m_selectedStop; stopDidChange then refills the stop's controls from
 * it. A stop's colour is either a named colour of the document or a free one, and only a free one
 * has its components bound, through a binder separate from the base class's. Writes go through
 * view models, whose notices lead back to stopDidChange, while m_updating keeps the refill from
 * being taken for user input.
 */
#include "DDVEditGradationColorStyleDialogController.h"

#include "Styles/VRNGradationColorView/VRNGradationColorView.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "ViewModels/VRNKPLColorManagerViewModel/VRNKPLColorManagerViewModel.h"
#include "ViewModels/VRNKPLColorRepresentationViewModel/VRNKPLColorRepresentationViewModel.h"
#include "ViewModels/VRNKPLColorViewModel/VRNKPLColorViewModel.h"
#include "ViewModels/VRNKPLGradationColorViewModel/VRNKPLGradationColorViewModel.h"

#include "AppKit/Colors/VRNColorLabels/VRNColorLabels.h"
#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/QORBinding/QORBinder.h"
#include "AppKit/VRNColorScaleSlider/VRNColorScaleSlider.h"
#include "AppKit/VRNMeasurement/VRNMeasurementLib.h"

#include "Interface/Button.h"
#include "Interface/ColorWell.h"
#include "Interface/Menu.h"
#include "Interface/MenuItem.h"
#include "Interface/PopUpButton.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"

#include <optional>

using namespace platform;

// The action names have to equal the strings that loadWindow gives to setAction. The controls are
// offered by key with a getter alone, so they can be read but not replaced.
PLATFORM_DEFINE_CLASS(DDVEditGradationColorStyleDialogController, [](Class &c) {
    using Self = DDVEditGradationColorStyleDialogController;
    c.addAction(QStringLiteral("takeColorMode:"), &Self::takeColorMode);
    c.addAction(QStringLiteral("takeNamedColor:"), &Self::takeNamedColor);
    c.addAction(QStringLiteral("takeMarkerPosition:"), &Self::takeMarkerPosition);
    c.addAction(QStringLiteral("takeColorSpace:"), &Self::takeColorSpace);
    c.addAction(QStringLiteral("takeWellColor:"), &Self::takeWellColor);
    // The controls by name, for scripting and the tests that work them.
    const auto control = [&c](const QString &key, std::function<ObjectPtr(const Self &)> get) {
        PropertyAccessor accessor;
        accessor.get = [get](const Object &object) {
            return toVariant(get(static_cast<const Self &>(object)));
        };
        c.addProperty(key, std::move(accessor));
    };
    control(QStringLiteral("gradationColorNameField"),
            [](const Self &d) { return d.gradationColorNameField(); });
    control(QStringLiteral("editGradationColorView"),
            [](const Self &d) { return d.editGradationColorView(); });
    control(QStringLiteral("gradationColorModePopup"),
            [](const Self &d) { return d.gradationColorModePopup(); });
    control(QStringLiteral("namedColorPopup"), [](const Self &d) { return d.namedColorPopup(); });
    control(QStringLiteral("gradationColorSpacePopup"),
            [](const Self &d) { return d.gradationColorSpacePopup(); });
    control(QStringLiteral("editGradationSelectedColorView"),
            [](const Self &d) { return d.editGradationSelectedColorView(); });
    control(QStringLiteral("gradationColorLabelControl"),
            [](const Self &d) { return d.gradationColorLabelControl(); });
    control(QStringLiteral("markerPositionField"),
            [](const Self &d) { return d.markerPositionField(); });
    // The keys count from 1, the fields from 0: gradationColorValueField1 is colorValueField(0).
    // The index is captured by value because the getter runs after the loop.
    for (int i = 0; i < 4; ++i)
        control(QStringLiteral("gradationColorValueField") + QString::number(i + 1),
                [i](const Self &d) { return d.colorValueField(i); });
})

namespace {

// The strip takes its width from this, 460 - 32 = 428, and starts at 16, which leaves 16 free at
// either side.
constexpr double GradationDialogWidth = 460;
constexpr double GradationDialogHeight = 466;
// The same constants are used to add an observer, to remove it and to recognise its notice, so the
// three cannot drift apart.
const QString GradationStopsKey = QStringLiteral("colorRepresentationViewModels");
const QString GradationStopColorKey = QStringLiteral("colorViewModel");
const QString GradationColorValueKey = QStringLiteral("NSColorObject");

} // namespace

DDVEditGradationColorStyleDialogController::DDVEditGradationColorStyleDialogController()
    : DDVEditStyleDialogController({"DDVEditGradationColorStyleDialog", "Gradation",
                                    GradationDialogWidth, GradationDialogHeight, 100, 120, 320})
{
}

// Lets go of what refers back to this dialog. The strip's callbacks hold weak pointers that have
// expired by now, so the deselection does not arrive through them; setGradations clears the stop
// itself, which also drops the observer on its colour.
DDVEditGradationColorStyleDialogController::~DDVEditGradationColorStyleDialogController()
{
    setGradations({});
    // The binder and the strip exist only once the window has been loaded, and a dialog may be
    // destroyed without ever having been shown.
    if (m_stopBinder)
        m_stopBinder->unbindAll();
    if (m_strip) {
        m_strip->strip().colorForPosition = nullptr;
        m_strip->strip().selectionDidChange = nullptr;
    }
}

// Builds the form from beginWindow to endForm. Formats, bindings and the strip's callbacks follow
// in windowDidLoad, and the values in stopDidChange.
void DDVEditGradationColorStyleDialogController::loadWindow()
{
    View &content = beginWindow();
    const auto self = shared_from_this();
    addNameRow(16);
    addLabel("DDVEditGradationColorStyleDialogOpacity", "Opacity:", frameFromTop(16, 50, 100, 22));
    m_opacityField = create<VRNNumberField>(frameFromTop(120, 48, 80, 24));
    content.addSubview(m_opacityField);
    addColorLabelRow("Label", 50, 220, 60, 284);

    m_strip = create<VRNGradationColorView>(frameFromTop(16, 84, GradationDialogWidth - 32, 56));
    content.addSubview(m_strip);
    addLabel("DDVEditGradationColorStyleDialogPosition",
             "Position:", frameFromTop(16, 152, 100, 22));
    m_positionField = create<VRNNumberField>(frameFromTop(120, 150, 80, 24));
    m_positionField->setTarget(self);
    m_positionField->setAction(QStringLiteral("takeMarkerPosition:"));
    content.addSubview(m_positionField);

    addLabel("DDVEditGradationColorStyleDialogColor", "Colour:", frameFromTop(16, 186, 100, 22));
    m_modePopup = create<PopUpButton>(frameFromTop(120, 182, 130, 28));
    const char *modes[][2] = {{"DDVEditGradationColorStyleDialogNamed", "Named"},
                              {"DDVEditColorStyleDialogModelGrey", "Grey"},
                              {"DDVEditColorStyleDialogModelRGB", "RGB"},
                              {"DDVEditColorStyleDialogModelCMYK", "CMYK"}};
    // The tag is the mode, one less than the position: Named has -1, Grey 0, RGB 1 and CMYK 2.
    // takeColorMode passes the tag on unchanged and stopDidChange selects by it, so the tags must
    // agree with NamedColorMode and the colour-space model numbers.
    for (int mode = 0; mode < 4; ++mode) {
        m_modePopup->addItemWithTitle(dialogString(modes[mode][0], modes[mode][1]));
        m_modePopup->itemAtIndex(mode)->setTag(mode - 1);
    }
    m_modePopup->setTarget(self);
    m_modePopup->setAction(QStringLiteral("takeColorMode:"));
    content.addSubview(m_modePopup);
    m_namedPopup = create<PopUpButton>(frameFromTop(260, 182, 180, 28));
    m_namedPopup->setTarget(self);
    m_namedPopup->setAction(QStringLiteral("takeNamedColor:"));
    content.addSubview(m_namedPopup);
    // The well lies in the same place as the pop-up of named colours. stopDidChange hides at least
    // one of the two, and both when the stop has no colour.
    m_colorWell = create<ColorWell>(frameFromTop(260, 182, 70, 28));
    m_colorWell->setTarget(self);
    m_colorWell->setAction(QStringLiteral("takeWellColor:"));
    content.addSubview(m_colorWell);

    addLabel("DDVEditColorStyleDialogColorSpace", "Colour space:", frameFromTop(16, 220, 100, 22));
    m_spacePopup = create<PopUpButton>(frameFromTop(120, 216, 260, 28));
    m_spacePopup->setTarget(self);
    m_spacePopup->setAction(QStringLiteral("takeColorSpace:"));
    content.addSubview(m_spacePopup);

    m_components.build(content, {254, 100, 120, 220, 350, 80});
    endForm();
}

// Sets up number formats, the opacity binding and the strip's callbacks. The binder for the stop's
// components is made here but stays empty until stopDidChange finds a free colour.
void DDVEditGradationColorStyleDialogController::windowDidLoad()
{
    DDVEditStyleDialogController::windowDidLoad();
    m_stopBinder = create<QORBinder>();
    // Opacity in per cent.
    m_opacityField->setFieldStyle(0);
    // The value is stored from 0 to 1 and multiplied for display, so 0.5 reads as 50. The limits
    // below are in the stored scale.
    m_opacityField->numberFormatter()->setMultiplier(100.0);
    m_opacityField->numberFormatter()->setMinimum(0.0);
    m_opacityField->numberFormatter()->setMaximum(1.0);
    m_opacityField->setNumberStyle(VRNNumberFormatter::PercentStyle);
    bindToStyles(m_opacityField, QStringLiteral("opacity"));
    // Positions from 0 to 1 in per cent as well.
    m_positionField->setFieldStyle(0);
    m_positionField->numberFormatter()->setMultiplier(100.0);
    m_positionField->numberFormatter()->setMinimumFractionDigits(0);
    m_positionField->numberFormatter()->setMaximumFractionDigits(1);
    m_positionField->setNumberStyle(VRNNumberFormatter::PercentStyle);
    // The callbacks are stored in the strip, which the dialog owns. A strong pointer in them would
    // make a cycle and keep the dialog alive for good, so they lock a weak one and do nothing once
    // the dialog is gone.
    const std::weak_ptr<Object> weak = shared_from_this();
    const auto dialogOf = [](const std::weak_ptr<Object> &w) {
        return std::static_pointer_cast<DDVEditGradationColorStyleDialogController>(w.lock());
    };
    // The position arguments are ignored: a new stop's colour depends on the selected stop and not
    // on where the new one is placed.
    m_strip->strip().colorForPosition = [weak, dialogOf](double, double) {
        const auto dialog = dialogOf(weak);
        return dialog ? dialog->colorForNewStop() : nullptr;
    };
    m_strip->strip().selectionDidChange =
        [weak, dialogOf](const std::shared_ptr<VRNKPLColorRepresentationViewModel> &stop) {
            if (const auto dialog = dialogOf(weak))
                dialog->setSelectedColorRepresentationViewModel(stop);
        };
}

// Replaces the edited gradations. An empty list ends a run; several gradations share name, opacity
// and label, but have no strip and no stop to edit.
void DDVEditGradationColorStyleDialogController::setGradations(
    const QList<std::shared_ptr<VRNKPLGradationColorViewModel>> &gradations)
{
    // The old gradation's observer is removed before m_gradation is replaced, the last moment at
    // which it can still be reached.
    if (m_gradation)
        m_gradation->removeObserver(this, GradationStopsKey);
    m_gradations = gradations;
    // Only a single gradation can show its stops. For two or more this is null, which empties and
    // disables the strip below.
    m_gradation = gradations.size() == 1 ? gradations.first() : nullptr;
    if (m_gradation)
        m_gradation->addObserver(this, GradationStopsKey);
    setEditedStyles({m_gradations.cbegin(), m_gradations.cend()});
    // The strip is made in loadWindow, so it is missing when the destructor comes here for a
    // dialog that was never loaded.
    if (m_strip) {
        m_strip->strip().setGradationColorViewModel(m_gradation);
        m_strip->setEnabled(m_gradation != nullptr);
    }
    // With no gradation there may be no marker left whose deselection reports anything, so the
    // stop is cleared directly, and its observers with it.
    if (!m_gradation)
        setSelectedColorRepresentationViewModel(nullptr);
}

long DDVEditGradationColorStyleDialogController::editGradationColorViewModels(
    const QList<std::shared_ptr<VRNKPLGradationColorViewModel>> &gradations,
    const std::shared_ptr<KPLDoc> &documentModel)
{
    Q_ASSERT_X(!gradations.isEmpty(), "editGradationColorViewModels",
               "No Gradation Color Styles specified!");
    // Reached in release builds, where the assertion above is compiled out. The answer 0 is not
    // the 1 of OK.
    if (gradations.isEmpty())
        return 0;
    std::shared_ptr<KPLGenericStyleManager> colors =
        documentModel ? documentModel->colorManager() : nullptr;
    // Without a document the default colour manager supplies the named colours, so the mode Named
    // has a list to offer in that case too.
    if (!colors)
        colors = KPLDefaultStyleManager<KPLColorManager>();
    m_colorManagerViewModel =
        VRNKPLGenericStyleManagerViewModel::viewModelForStyleManager<VRNKPLColorManagerViewModel>(
            colors);
    // Loads the window before the gradations are set. setGradations skips the strip while there is
    // none, so in the other order the first run would open with an empty strip.
    window();
    setGradations(gradations);
    const long response = runModal(documentModel);
    // namedColors reads this view model, so between runs it answers with an empty list.
    m_colorManagerViewModel.reset();
    return response;
}

// Runs when the dialog opens: the base class shows the common part, then the first stop is
// selected and its controls are filled.
void DDVEditGradationColorStyleDialogController::showEditedStyles()
{
    DDVEditStyleDialogController::showEditedStyles();
    m_modePopup->setEnabled(canChangeColorMode());
    // The gradation opens with its first stop selected.
    const auto &stops =
        m_gradation ? m_gradation->colorRepresentationViewModels() : QList<ObjectPtr>();
    // The strip has markers that are not colour stops, so the type is checked, and the marker is
    // matched by the view model of the gradation's first stop rather than by its place in the
    // strip.
    for (const auto &marker : m_strip->strip().markers())
        if (!stops.isEmpty() && marker->type() == VRNGradationColorMarker::ColorStop &&
            marker->colorRepresentationViewModel() == stops.first()) {
            m_strip->strip().selectMarker(marker);
            break;
        }
    // Selecting a marker refreshes the controls only when the selected stop changes. Called here
    // as well, this also covers several gradations, where no marker is selected and the stop's
    // controls have to be cleared.
    stopDidChange();
}

// Undoes what the run has set up, so that neither the gradation nor its stop reports to a closed
// dialog.
void DDVEditGradationColorStyleDialogController::endEditingStyles()
{
    setGradations({});
    setSelectedColorRepresentationViewModel(nullptr);
}

// Writes are refused in two places, by the base class's bindings and by the binder of the stop's
// components, so both are asked. The binder is made in windowDidLoad, so the window must be loaded
// before this is called.
bool DDVEditGradationColorStyleDialogController::hasRefusedWrite() const
{
    return DDVEditStyleDialogController::hasRefusedWrite() || !m_stopBinder->lastError().isNull();
}

// Makes a stop, or none, the one that the lower half of the form edits. The strip calls this on
// each change of its selection.
void DDVEditGradationColorStyleDialogController::setSelectedColorRepresentationViewModel(
    const std::shared_ptr<VRNKPLColorRepresentationViewModel> &stop)
{
    // The same stop again needs no work; going on would only take its observer off, add it back
    // and refill the form.
    if (stop == m_selectedStop)
        return;
    if (m_selectedStop)
        m_selectedStop->removeObserver(this, GradationStopColorKey);
    m_selectedStop = stop;
    // Followed so that the form notices when the stop is given another colour object, for instance
    // by undo. A change of value inside the same colour is noticed through m_boundColor instead.
    if (m_selectedStop)
        m_selectedStop->addObserver(this, GradationStopColorKey);
    stopDidChange();
}

std::shared_ptr<KPLColor> DDVEditGradationColorStyleDialogController::stopColor() const
{
    return m_selectedStop ? m_selectedStop->color() : nullptr;
}

QList<std::shared_ptr<VRNKPLColorViewModel>>
DDVEditGradationColorStyleDialogController::namedColors() const
{
    // Only plain colours are offered: no gradations, spot or registration
    // colours.
    QList<std::shared_ptr<VRNKPLColorViewModel>> named;
    // The manager's view model is there only during a run. Without it no colour counts as named,
    // and colorMode answers with the colour's model.
    if (!m_colorManagerViewModel)
        return named;
    for (const auto &viewModel : m_colorManagerViewModel->colorViewModelsOfListType(2))
        if (viewModel->isMemberOf(VRNKPLColorViewModel::staticClass()) &&
            viewModel->isStandardColor())
            named.append(viewModel);
    return named;
}

// Tells a named colour from a free one by looking the stop's colour up among the named ones;
// nothing stores the mode.
int DDVEditGradationColorStyleDialogController::colorMode() const
{
    const auto color = stopColor();
    // 0 is also the number of the grey model, so callers check stopColor as well before they rely
    // on the mode.
    if (!color)
        return 0;
    for (const auto &viewModel : namedColors())
        if (viewModel->color() == color)
            return NamedColorMode;
    return color->colorSpaceModel();
}

// Switches the stop between a named and a free colour, or a free colour between models. The first
// two give the stop another colour object, the last changes the present one.
void DDVEditGradationColorStyleDialogController::setColorMode(int mode)
{
    const auto color = stopColor();
    // Choosing the mode already in use ends here, so that a named colour is not looked up again
    // and a free one not converted into its own model.
    if (!m_selectedStop || !color || !canChangeColorMode() || mode == colorMode())
        return;
    const auto manager = std::dynamic_pointer_cast<KPLColorManager>(
        m_colorManagerViewModel ? m_colorManagerViewModel->styleManager() : nullptr);
    const int from = colorMode();
    // A component being typed is committed to the old colour first, so the value looked up or
    // copied below includes it.
    window()->endEditingFor(nullptr, true);
    if (mode == NamedColorMode) {
        // The document's colour of the same value, else its CMYK black;
        // without either the stop keeps its free colour.
        KPLColorPtr named =
            manager ? manager->findColorWithNSColor(color->NSColorObject()) : nullptr;
        if (!named && manager)
            if (const auto black = KPLColor::createStandardColor(1, documentModel()))
                named = manager->findColorEqualTo(*black);
        // Nothing is written when no usable named colour is found. The pop-up already says Named
        // at that point; takeColorMode calls stopDidChange afterwards, which sets it back.
        if (!named || !named->isStandardColor())
            return;
        m_selectedStop->setValueForKey(toVariant(named), QStringLiteral("color"));
    } else if (from == NamedColorMode) {
        // A free copy of the named colour, in the chosen model.
        auto free = KPLColor::createColorWithNSColor(color->NSColorObject(), documentModel());
        if (!free)
            return;
        // The copy starts in the named colour's model. For a named CMYK colour and the choice RGB,
        // 2 differs from 1 and the copy is converted; for the choice CMYK it stays as copied.
        if (free->colorSpaceModel() != mode)
            free->setColorSpaceModel(mode);
        m_selectedStop->setValueForKey(toVariant(free), QStringLiteral("color"));
    } else if (const auto viewModel = m_selectedStop->colorViewModel()) {
        // From one free model to another the colour object stays the same, so the write goes to
        // its own view model and not to the stop.
        viewModel->setValueForKey(mode, QStringLiteral("colorSpaceModel"));
    }
    stopDidChange();
}

// Asked by the strip when a stop is added. The new stop matches the kind of the selected one, so a
// gradation of named colours stays named and a CMYK gradation stays in CMYK.
std::shared_ptr<KPLColor> DDVEditGradationColorStyleDialogController::colorForNewStop() const
{
    const auto color = stopColor();
    if (!color)
        return KPLColor::createStandardColor(1, documentModel());
    // A named stop gives its named colour; a free one black in its space.
    if (colorMode() == NamedColorMode)
        return color;
    // Black is written differently in each model: grey 0, RGB 0, 0, 0, but CMYK with the last
    // component at 1, because there 0 in all four means no ink. The default branch takes RGB and
    // any model not listed.
    switch (color->colorSpaceModel()) {
    case 0:
        return KPLColor::createColorWithNSColor(Color::deviceGray(0), documentModel());
    case 2:
        return KPLColor::createColorWithNSColor(Color::deviceCMYK(0, 0, 0, 1), documentModel());
    default:
        return KPLColor::createColorWithNSColor(Color::deviceRGB(0, 0, 0), documentModel());
    }
}

// The last refresh is needed even if setColorMode did nothing, because the pop-up then shows a
// mode the stop does not have.
void DDVEditGradationColorStyleDialogController::takeColorMode(Object *)
{
    if (m_updating)
        return;
    const auto item = m_modePopup->selectedItem();
    if (item)
        setColorMode(int(item->tag()));
    stopDidChange();
}

// Gives the stop the named colour behind the chosen item. The item carries the view model itself,
// so two colours of the same name are not mixed up.
void DDVEditGradationColorStyleDialogController::takeNamedColor(Object *)
{
    if (m_updating || !m_selectedStop)
        return;
    const auto item = m_namedPopup->selectedItem();
    const auto viewModel = item ? std::dynamic_pointer_cast<VRNKPLColorViewModel>(
                                      objectFromVariant(item->representedObject()))
                                : nullptr;
    // Choosing the colour the stop already has writes nothing.
    if (!viewModel || !viewModel->color() || viewModel->color() == stopColor())
        return;
    m_selectedStop->setValueForKey(toVariant(viewModel->color()), QStringLiteral("color"));
    stopDidChange();
}

// The strip decides where the marker ends up. The field is therefore filled from the strip's
// answer and not left at what was typed.
void DDVEditGradationColorStyleDialogController::takeMarkerPosition(Object *)
{
    if (!m_strip->strip().selectedMarker())
        return;
    m_strip->strip().setCurrentMarkerPosition(m_positionField->doubleValue());
    m_positionField->setDoubleValue(m_strip->strip().currentMarkerPosition());
}

// Brings the stop's controls in line with the selected stop and rebinds the components when its
// colour is another one. It handles no stop and a stop without a colour too, by hiding or
// disabling what needs one.
void DDVEditGradationColorStyleDialogController::stopDidChange()
{
    if (!isWindowLoaded())
        return;
    // Filling the pop-ups and the well can trigger their actions, and rebinding can cause notices.
    // Both check this flag, so neither writes a colour or starts this method again.
    m_updating = true;
    const auto color = stopColor();
    const int mode = colorMode();
    m_modePopup->selectItemWithTag(mode);
    m_modePopup->setEnabled(canChangeColorMode() && color);
    // The named colours, the stop's one chosen in the named mode.
    m_namedPopup->removeAllItems();
    // Stays -1, no selection, unless one of the items is the stop's colour. The item just added
    // has the index numberOfItems - 1, so with three items in the list the third is 2.
    int chosen = -1;
    for (const auto &viewModel : namedColors()) {
        auto item = create<MenuItem>(viewModel->name(), QString());
        item->setRepresentedObject(toVariant(viewModel));
        m_namedPopup->addItem(item);
        if (viewModel->color() == color)
            chosen = m_namedPopup->numberOfItems() - 1;
    }
    m_namedPopup->selectItemAtIndex(mode == NamedColorMode ? chosen : -1);
    m_namedPopup->setHidden(mode != NamedColorMode || !color);

    // A free colour: its value in the well, its space in the pop-up (the
    // spaces of its model; one that is not offered is listed as well).
    const bool freeColor = color && mode != NamedColorMode;
    m_colorWell->setHidden(!freeColor);
    m_colorWell->setEnabled(canChangeColorSpace());
    if (freeColor)
        m_colorWell->setColor(color->NSColorObject());
    // The space stays null and the list empty for a named colour or none, so the pop-up below is
    // emptied and disabled instead of keeping the last free colour's choices.
    const ColorSpacePtr space = freeColor ? color->colorSpace() : nullptr;
    m_availableSpaces = freeColor ? ddvAvailableColorSpaces(color->colorSpaceModel())
                                  : std::vector<DDVColorSpaceChoice>();
    if (space && !m_availableSpaces.empty() && ddvIndexOfColorSpace(m_availableSpaces, space) < 0)
        m_availableSpaces.push_back({space, ddvColorSpaceName(space)});
    ddvShowColorSpaceChoices(*m_spacePopup, m_availableSpaces, space);
    m_spacePopup->setEnabled(canChangeColorSpace() && !m_availableSpaces.empty());

    // The marker's range and position.
    const auto &strip = m_strip->strip();
    // The new limits are set before the value, so the position is not measured against the range
    // of the marker selected before.
    m_positionField->numberFormatter()->setMinimum(strip.minCurrentMarkerPosition());
    m_positionField->numberFormatter()->setMaximum(strip.maxCurrentMarkerPosition());
    m_positionField->setEnabled(strip.selectedMarker() != nullptr);
    m_positionField->setDoubleValue(strip.currentMarkerPosition());

    // A free colour's components, bound to its view model.
    const auto viewModel =
        color && mode != NamedColorMode ? VRNKPLColorViewModel::viewModelForColor(color) : nullptr;
    // Bindings are renewed only when the view model is another one. While a component is dragged
    // or typed, its value changes but the view model does not, and the control in use keeps its
    // binding.
    if (viewModel != m_boundColor || !viewModel) {
        m_stopBinder->unbindAll();
        // The old colour is released before m_boundColor is overwritten. It may live on in the
        // document and would otherwise go on notifying this dialog.
        if (m_boundColor)
            m_boundColor->removeObserver(this, GradationColorValueKey);
        m_boundColor = viewModel;
        if (m_boundColor) {
            m_boundColor->addObserver(this, GradationColorValueKey);
            QORBinder::Options options;
            QORBinder::Options shown = options;
            // The captions only show the component's name, so their binding may not write back,
            // while fields and sliders work both ways.
            shown.writes = false;
            for (std::size_t i = 0; i < 4; ++i) {
                const QString key = DDVColorComponentRows::valueKey(int(i));
                m_stopBinder->bind(m_components.fields[i], m_boundColor, key, options);
                m_stopBinder->bind(m_components.sliders[i], m_boundColor, key, options);
                m_stopBinder->bind(m_components.captions[i], m_boundColor,
                                   DDVColorComponentRows::nameKey(int(i)), shown);
            }
        }
    }
    const bool free = color && mode != NamedColorMode;
    // The 0 for a colour that is not free only fills the variable; model is used below for free
    // colours alone.
    const int model = free ? color->colorSpaceModel() : 0;
    for (int i = 0; i < 4; ++i)
        m_components.showRow(i, free && m_boundColor && m_boundColor->componentAvailable(i + 1));
    if (free) {
        m_components.showModel(model);
        m_components.showScales(color->NSColorObject(), model);
    }
    // The strip draws the stop's colour, which may have changed without the markers changing.
    m_strip->setNeedsDisplay(true);
    m_updating = false;
}

// Three notices are handled: the gradation's list of stops, the selected stop's colour object and
// the value of the bound colour. The rest goes to the base class.
void DDVEditGradationColorStyleDialogController::observeValueForKeyPath(
    const QString &keyPath, Object *object, const KeyValueChange &change, void *context)
{
    if (object == m_gradation.get() && keyPath == GradationStopsKey) {
        // Stops came or went (on the strip, or by undo): the strip follows,
        // and without a selected stop the first one is selected.
        m_strip->strip().rebuildMarkers();
        // Rebuilding can lose the selection, for example when undo removes the selected stop.
        // Selecting the first stop marker then gives the form something to edit, and a selection
        // that survived is left alone.
        if (!m_strip->strip().selectedMarker())
            for (const auto &marker : m_strip->strip().markers())
                if (marker->type() == VRNGradationColorMarker::ColorStop) {
                    m_strip->strip().selectMarker(marker);
                    break;
                }
        stopDidChange();
        return;
    }
    if ((object == m_selectedStop.get() && keyPath == GradationStopColorKey) ||
        (object == m_boundColor.get() && keyPath == GradationColorValueKey)) {
        // Notices caused by stopDidChange itself are dropped, not passed on, as it is already
        // reading the new state.
        if (!m_updating)
            stopDidChange();
        return;
    }
    WindowController::observeValueForKeyPath(keyPath, object, change, context);
}

// A named colour's space is not changed from here, because that would change the document's colour
// and not just this stop.
bool DDVEditGradationColorStyleDialogController::canChangeColorSpace() const
{
    return canChangeColorMode() && stopColor() && colorMode() != NamedColorMode;
}

// The one way by which a new space or a picked colour reaches the stop. Invalid and equal values
// and a colour that may not be changed are turned away here, so the actions need not check for
// them.
void DDVEditGradationColorStyleDialogController::setStopColorValue(const Color &value)
{
    const auto color = stopColor();
    if (!color || !value.isValid() || value == color->NSColorObject() || !canChangeColorSpace())
        return;
    // An open edit is ended before the write; committed afterwards it would overwrite a component
    // of the new colour with the old number.
    window()->endEditingFor(nullptr, true);
    // Through the free colour's view model: a property command.
    if (const auto viewModel = VRNKPLColorViewModel::viewModelForColor(color))
        viewModel->setValueForKey(QVariant::fromValue(value), GradationColorValueKey);
    stopDidChange();
}

// The index refers to m_availableSpaces, from which stopDidChange filled the pop-up, and is -1
// when nothing is chosen. The colour is converted here and written by setStopColorValue.
void DDVEditGradationColorStyleDialogController::takeColorSpace(Object *)
{
    const auto color = stopColor();
    const int index = m_spacePopup->indexOfSelectedItem();
    if (m_updating || !color || index < 0 || std::size_t(index) >= m_availableSpaces.size())
        return;
    const ColorSpacePtr space = m_availableSpaces[std::size_t(index)].space;
    // Spaces are compared by what they are and not by pointer, so choosing the present space again
    // leaves the components without rounding.
    if (equalColorSpaces(space, color->colorSpace()))
        return;
    if (const std::optional<Color> converted = color->NSColorObject().converted(space))
        setStopColorValue(*converted);
}

// Without a colour space there is nothing to convert the picked colour into, so such a stop keeps
// its colour.
void DDVEditGradationColorStyleDialogController::takeWellColor(Object *)
{
    const auto color = stopColor();
    if (m_updating || !color || !color->colorSpace())
        return;
    // The picked colour in the stop colour's own space: its model stays.
    if (const std::optional<Color> converted =
            ddvColorPickedInWell(m_colorWell->color()).converted(color->colorSpace()))
        setStopColorValue(*converted);
}

// The label belongs to the gradation and not to a stop, so showing it again is enough and the
// stop's controls are not refilled.
void DDVEditGradationColorStyleDialogController::takeColorLabel(long labelType)
{
    if (m_updating)
        return;
    DDVEditStyleDialogController::takeColorLabel(labelType);
    showColorLabel();
}

/*
 * Edits a selection of plain colours through a modal form whose controls are bound to the colours'
 * view models. A run loads the window, hands the colours to setColors, which observes them, and
 * ends with an empty list that removes the observers again. Changes of model, space or well colour
 * go through convertColors, which writes a whole new colour to each view model. Each write or
 * observed change comes back to colorDidChange, which reads the colours afresh and refills the
 * controls. While it sets the pop-ups and the well, m_updating makes their actions return at once.
 */
#include "DDVEditColorStyleDialogController.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "ViewModels/VRNKPLColorManagerViewModel/VRNKPLColorManagerViewModel.h"
#include "ViewModels/VRNKPLColorViewModel/VRNKPLColorViewModel.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/QORBinding/QORArrayController.h"
#include "AppKit/VRNColorScaleSlider/VRNColorScaleSlider.h"
#include "Foundation/ValueTransformers/VRNWebColorValueTransformer.h"

#include "Interface/Button.h"
#include "Interface/ColorWell.h"
#include "Interface/MenuItem.h"
#include "Interface/PopUpButton.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"

#include <optional>

using namespace platform;

// The names registered here must match the strings given to setAction in loadWindow, colon
// included, because the controls know their actions by name alone.
PLATFORM_DEFINE_CLASS(DDVEditColorStyleDialogController, [](Class &c) {
    using Self = DDVEditColorStyleDialogController;
    c.addAction(QStringLiteral("takeColorMode:"), &Self::takeColorMode);
    c.addAction(QStringLiteral("takeWebColor:"), &Self::takeWebColor);
    c.addAction(QStringLiteral("takeColorSpace:"), &Self::takeColorSpace);
    c.addAction(QStringLiteral("takeWellColor:"), &Self::takeWellColor);
    // The controls by name, for scripting and the tests that work them.
    const auto control = [&c](const QString &key, std::function<ObjectPtr(const Self &)> get) {
        // The accessor gets a getter and no setter, so these properties hand a control out but
        // cannot replace it. The getter is captured by value because the accessor outlives this
        // call.
        PropertyAccessor accessor;
        accessor.get = [get](const Object &object) {
            return toVariant(get(static_cast<const Self &>(object)));
        };
        c.addProperty(key, std::move(accessor));
    };
    control(QStringLiteral("colorNameField"), [](const Self &d) { return d.colorNameField(); });
    control(QStringLiteral("colorModePopup"), [](const Self &d) { return d.colorModePopup(); });
    control(QStringLiteral("colorSpacePopup"), [](const Self &d) { return d.colorSpacePopup(); });
    control(QStringLiteral("nameWithColorValuesButton"),
            [](const Self &d) { return d.nameWithColorValuesButton(); });
    control(QStringLiteral("editColorView"), [](const Self &d) { return d.editColorView(); });
    control(QStringLiteral("webColorField"), [](const Self &d) { return d.webColorField(); });
    // The names count from 1 and the indexes from 0: colorValueField1 is colorValueField(0) and
    // colorValueSlider4 is colorValueSlider(3). Each lambda copies i, since it runs long after the
    // loop has ended.
    for (int i = 0; i < 4; ++i) {
        const QString number = QString::number(i + 1);
        control(QStringLiteral("colorValueField") + number,
                [i](const Self &d) { return d.colorValueField(i); });
        control(QStringLiteral("colorValueSlider") + number,
                [i](const Self &d) { return d.colorValueSlider(i); });
    }
})

namespace {

// The rows in loadWindow are laid out for this size. The widest controls end at 110 + 250 = 360,
// which leaves a margin of 20 at the right, and the web colour row ends at 290 + 24 = 314 from the
// top.
constexpr double EditColorWidth = 380;
constexpr double EditColorHeight = 376;

} // namespace

DDVEditColorStyleDialogController::DDVEditColorStyleDialogController()
    : DDVEditStyleDialogController(
          {"DDVEditColorStyleDialog", "Edit Colour", EditColorWidth, EditColorHeight, 90, 110, 250})
{
}

DDVEditColorStyleDialogController::~DDVEditColorStyleDialogController()
{
    // The colours hold this dialog as a bare observer pointer and can outlive it, so the observers
    // have to go before the object does.
    setColors({});
}

// Builds the form between beginWindow and endForm, and makes the controls that windowDidLoad binds
// afterwards. Nothing is filled with values here, since colorDidChange does that once there are
// colours.
void DDVEditColorStyleDialogController::loadWindow()
{
    View &content = beginWindow();
    // shared_from_this needs an owning shared_ptr, so the targets can be set here but could not be
    // set in the constructor.
    const auto self = shared_from_this();

    // The name is bound: it follows the values while they name the colour.
    addNameRow(16, NameEditing::Bound);
    m_nameFollowsButton =
        create<Button>(frameFromTop(110, 44, 250, 22),
                       dialogString("DDVEditColorStyleDialogNameWithValues", "Name follows values"),
                       ButtonType::Switch);
    content.addSubview(m_nameFollowsButton);
    addColorLabelRow("Label", 72, 16, 90, 110);

    addLabel("DDVEditColorStyleDialogModel", "Model:", frameFromTop(16, 104, 90, 22));
    m_modePopup = create<PopUpButton>(frameFromTop(110, 100, 140, 28));
    const char *modes[] = {"Grey", "RGB", "CMYK"};
    // The tag is the model number itself, 0 for grey, 1 for RGB and 2 for CMYK. takeColorMode
    // reads it back as the model and colorDidChange selects by it, so the order of modes must
    // follow the model numbers.
    for (int model = 0; model < 3; ++model) {
        // The string key is put together from the model's name, such as
        // DDVEditColorStyleDialogModelRGB. The gradation dialog uses the same three keys, so
        // renaming one affects both dialogs. The temporary QByteArray lives until the whole call
        // is done, which keeps constData valid.
        m_modePopup->addItemWithTitle(dialogString(
            (QByteArray("DDVEditColorStyleDialogModel") + modes[model]).constData(), modes[model]));
        m_modePopup->itemAtIndex(model)->setTag(model);
    }
    m_modePopup->setTarget(self);
    m_modePopup->setAction(QStringLiteral("takeColorMode:"));
    content.addSubview(m_modePopup);
    m_colorWell = create<ColorWell>(frameFromTop(290, 100, 70, 28));
    m_colorWell->setTarget(self);
    m_colorWell->setAction(QStringLiteral("takeWellColor:"));
    content.addSubview(m_colorWell);

    addLabel("DDVEditColorStyleDialogColorSpace", "Colour space:", frameFromTop(16, 136, 90, 22));
    m_spacePopup = create<PopUpButton>(frameFromTop(110, 132, 250, 28));
    m_spacePopup->setTarget(self);
    m_spacePopup->setAction(QStringLiteral("takeColorSpace:"));
    content.addSubview(m_spacePopup);

    m_components.build(content, {170, 90, 110, 170, 290, 70});

    addLabel("DDVEditColorStyleDialogWebColor", "Web colour:", frameFromTop(16, 292, 90, 22));
    m_webField = create<TextField>(frameFromTop(110, 290, 100, 24));
    m_webField->setTarget(self);
    m_webField->setAction(QStringLiteral("takeWebColor:"));
    content.addSubview(m_webField);
    endForm();
}

// The base class goes first, then each control is bound to the property it edits. The bindings are
// made once per window and not per run; setColors changes the styles behind them.
void DDVEditColorStyleDialogController::windowDidLoad()
{
    DDVEditStyleDialogController::windowDidLoad();
    bindToStyles(styleNameTextField(), QStringLiteral("name"));
    bindToStyles(m_nameFollowsButton, QStringLiteral("colorNameDefinedByColor"));
    // Field and slider of a row share one value key, so moving the slider also changes the field
    // and the other way round. The caption is bound to the name key, as the component's name
    // depends on the colour's model.
    for (std::size_t i = 0; i < 4; ++i) {
        const QString key = DDVColorComponentRows::valueKey(int(i));
        bindToStyles(m_components.fields[i], key);
        bindToStyles(m_components.sliders[i], key);
        bindToStyles(m_components.captions[i], DDVColorComponentRows::nameKey(int(i)), false);
    }
}

// Replaces the edited colours and moves the observers along with them. An empty list is valid and
// is how a run and the destructor let go of the colours.
void DDVEditColorStyleDialogController::setColors(
    const QList<std::shared_ptr<VRNKPLColorViewModel>> &colors)
{
    // One list serves both loops, so each observer added to a colour is also removed from it. A
    // key put into only one of them would leave an observer behind or remove one that was never
    // added.
    const QStringList followed = {QStringLiteral("NSColorObject"),
                                  QStringLiteral("colorNameDefinedByColor"),
                                  QStringLiteral("colorFlags"), QStringLiteral("colorLabelType")};
    // This has to run while m_colors still holds the old list; after the assignment the old
    // colours could no longer be reached.
    for (const auto &color : m_colors)
        for (const QString &key : followed)
            color->removeObserver(this, key);
    m_colors = colors;
    for (const auto &color : m_colors)
        for (const QString &key : followed)
            color->addObserver(this, key);
    setEditedStyles({m_colors.begin(), m_colors.end()});
}

long DDVEditColorStyleDialogController::editColorViewModels(
    const QList<std::shared_ptr<VRNKPLColorViewModel>> &colors,
    const std::shared_ptr<KPLDoc> &document)
{
    // The assertion stops debug builds only. In a release build an empty list is answered with
    // ModalResponseAbort, which the caller treats like Cancel, and no window is loaded.
    Q_ASSERT_X(!colors.isEmpty(), "editColorViewModels", "No Color Styles specified!");
    if (colors.isEmpty())
        return ModalResponseAbort;
    // Without a document, or with one that has no colour manager, the manager's view model is null
    // during the run. It is held for the run alone and reset as soon as runModal returns.
    const auto manager = document ? document->colorManager() : nullptr;
    m_colorManagerViewModel = manager
                                  ? VRNKPLGenericStyleManagerViewModel::viewModelForStyleManager<
                                        VRNKPLColorManagerViewModel>(manager)
                                  : nullptr;
    // Called for its effect: the window is loaded, and so the controls exist and are bound, before
    // the colours arrive.
    window();
    setColors(colors);
    const long response = runModal(document);
    m_colorManagerViewModel.reset();
    return response;
}

// The first fill of a run. The bindings cover the name and the components, while the pop-ups, the
// well, the web field and the visible rows depend on colorDidChange.
void DDVEditColorStyleDialogController::showEditedStyles()
{
    colorDidChange();
}

void DDVEditColorStyleDialogController::endEditingStyles()
{
    // Removes the observers and empties the selection, so that a colour changed after the run no
    // longer reaches this dialog and the next run starts afresh.
    setColors({});
}

// Converts the colours into the generic space of the chosen model. The model comes from the item's
// tag, not from its position or title.
void DDVEditColorStyleDialogController::takeColorMode(Object *)
{
    if (m_updating || m_colors.isEmpty())
        return;
    const auto item = m_modePopup->selectedItem();
    if (!item)
        return;
    const int model = int(item->tag());
    const ColorSpacePtr space = KPLGenericColorSpaceForModel(model);
    convertColors([model, &space](const KPLColor &color) -> std::optional<Color> {
        // A colour already in the chosen model keeps its own space. With an sRGB and a CMYK colour
        // selected, choosing RGB converts the second and leaves the first untouched, where a
        // conversion into the generic space would alter it.
        if (color.colorSpaceModel() == model)
            return std::nullopt;
        return color.NSColorObject().converted(space);
    });
}

// Converts the colours into the space at the pop-up's index. The index is valid for
// m_availableSpaces because colorDidChange fills the pop-up from that same list.
void DDVEditColorStyleDialogController::takeColorSpace(Object *)
{
    if (m_updating || m_colors.isEmpty())
        return;
    const int index = m_spacePopup->indexOfSelectedItem();
    if (index < 0 || std::size_t(index) >= m_availableSpaces.size())
        return;
    // The space is copied out of the list. Writing a colour notifies colorDidChange, which assigns
    // m_availableSpaces anew while convertColors is still in its loop, so a reference into the
    // list would be left dangling.
    const ColorSpacePtr space = m_availableSpaces[std::size_t(index)].space;
    convertColors([&space](const KPLColor &color) -> std::optional<Color> {
        if (equalColorSpaces(color.colorSpace(), space))
            return std::nullopt;
        return color.NSColorObject().converted(space);
    });
}

void DDVEditColorStyleDialogController::takeWellColor(Object *)
{
    if (m_updating || m_colors.isEmpty())
        return;
    const Color picked = ddvColorPickedInWell(m_colorWell->color());
    if (!picked.isValid())
        return;
    // The picked colour in each colour's own space: the model stays what
    // the model pop-up says.
    convertColors([&picked](const KPLColor &color) -> std::optional<Color> {
        const ColorSpacePtr space = color.colorSpace();
        // Only grey, RGB and CMYK spaces, models 0 to 2, can take the picked colour. For a colour
        // without a space or of another model the empty answer makes convertColors pass over it.
        if (!space || KPLColorSpaceModelOfSpace(space) < 0 || KPLColorSpaceModelOfSpace(space) > 2)
            return std::nullopt;
        return picked.converted(space);
    });
}

// The guard keeps a label control that is being refreshed from writing its value back. The base
// class applies the label and colorDidChange then shows the result.
void DDVEditColorStyleDialogController::takeColorLabel(long labelType)
{
    if (m_updating || m_colors.isEmpty())
        return;
    DDVEditStyleDialogController::takeColorLabel(labelType);
    colorDidChange();
}

// The common path of the model, space and well actions. The function given answers with the new
// colour for an old one, or with nothing to leave it as it is.
void DDVEditColorStyleDialogController::convertColors(
    const std::function<std::optional<Color>(const KPLColor &)> &make)
{
    // A component still being typed is committed first, so that the conversion starts from the
    // value the user sees. Done later, the edit would land on the already converted colour.
    window()->endEditingFor(nullptr, true);
    // The new colour is written whole, so that undoing the change (or
    // Cancel) brings back the exact colour rather than converting back.
    for (const auto &viewModel : m_colors) {
        // Spot colours are passed over here whatever the action asks for, so the functions given
        // need not check for them.
        const KPLColorPtr color = viewModel->color();
        if (!color || color->isSpotColor())
            continue;
        const std::optional<Color> made = make(*color);
        // An equal result is not written, which avoids a property change that changes nothing.
        if (made && made->isValid() && !(*made == color->NSColorObject()))
            viewModel->setValueForKey(QVariant::fromValue(*made), QStringLiteral("NSColorObject"));
    }
    // Also needed when nothing was written: the pop-up then still shows the user's choice, and
    // this puts it back to what the colours really have.
    colorDidChange();
}

// Writes the typed web colour to the whole selection through the array controller, unlike
// convertColors, which makes one value for each colour.
void DDVEditColorStyleDialogController::takeWebColor(Object *)
{
    if (m_colors.isEmpty())
        return;
    VRNWebColorValueTransformer transformer;
    // Leaving the field unchanged keeps the colour (and its model).
    const KPLColorPtr first = m_colors.first()->color();
    // The field's text is compared with the first colour's own web text, ignoring case and outer
    // spaces, so "#FF8000" and "#ff8000 " count as unchanged. Writing it anyway would replace a
    // CMYK colour by its rounded web value.
    if (first && transformer.transformedValue(QVariant::fromValue(first->NSColorObject()))
                         .toString()
                         .compare(m_webField->stringValue().trimmed(), Qt::CaseInsensitive) == 0)
        return;
    const QVariant color = transformer.reverseTransformedValue(m_webField->stringValue());
    // Text that gives no valid colour is not written. The refresh below then replaces it with the
    // web text of the current colour.
    if (color.value<Color>().isValid())
        arrayController().setSelectionValueForKey(color, QStringLiteral("NSColorObject"));
    colorDidChange();
}

void DDVEditColorStyleDialogController::observeValueForKeyPath(const QString &keyPath,
                                                               Object *object,
                                                               const KeyValueChange &change,
                                                               void *context)
{
    // The key is not looked at: a change of any followed property of an edited colour refreshes
    // the whole form. Notices from other objects belong to the base class.
    for (const auto &color : m_colors)
        if (color.get() == object) {
            colorDidChange();
            return;
        }
    WindowController::observeValueForKeyPath(keyPath, object, change, context);
}

// Reads the edited colours and brings each control in line with them. What the colours share is
// shown, and what differs is left blank or unselected. It can be called at any time, as it does
// nothing before the window is loaded.
void DDVEditColorStyleDialogController::colorDidChange()
{
    if (!isWindowLoaded())
        return;
    // The colour all edited colours share, if they share one, and their
    // common colour-space model.
    std::optional<Color> common;
    // -1 before the first colour, -2 for colours of different models.
    int model = -1;
    // Keeps a third colour from filling common again. For values A, B, A the first sets common,
    // the second resets it, and without this flag the third would show A as if all were equal.
    bool sameColor = true;
    for (const auto &viewModel : m_colors) {
        const KPLColorPtr color = viewModel->color();
        if (!color)
            continue;
        const Color value = color->NSColorObject();
        const int colorModel = color->colorSpaceModel();
        if (!common && sameColor)
            common = value;
        else if (common && !(*common == value)) {
            sameColor = false;
            common.reset();
        }
        // For models 1, 2, 1 the value goes 1, -2, -2: once mixed it equals no model number and
        // stays mixed. Later code needs only model >= 0 to know that there is a single model.
        if (model == -1)
            model = colorModel;
        else if (model != colorModel)
            model = -2;
    }

    // Selecting items and setting the well below can fire their actions; the flag makes those
    // return instead of converting the colours.
    m_updating = true;
    if (model >= 0)
        m_modePopup->selectItemWithTag(model);
    else
        m_modePopup->selectItemAtIndex(-1);

    // The colour spaces of the model, the edited colours' own chosen when
    // they share one; a space of the model that is not offered (an
    // embedded profile) is listed as well, so the pop-up tells the truth.
    ColorSpacePtr space;
    // Plays the part of sameColor for the space: after a mismatch, a later colour must not set the
    // space again.
    bool sameSpace = true;
    for (const auto &viewModel : m_colors)
        if (const KPLColorPtr color = viewModel->color()) {
            if (!space && sameSpace)
                space = color->colorSpace();
            else if (space && !equalColorSpaces(space, color->colorSpace())) {
                space.reset();
                sameSpace = false;
            }
        }
    m_availableSpaces = ddvAvailableColorSpaces(model);
    if (space && model >= 0 && ddvIndexOfColorSpace(m_availableSpaces, space) < 0)
        m_availableSpaces.push_back({space, ddvColorSpaceName(space)});
    ddvShowColorSpaceChoices(*m_spacePopup, m_availableSpaces, space);
    // Without a list of spaces there is nothing to choose, so the pop-up is disabled.
    m_spacePopup->setEnabled(!m_availableSpaces.empty());

    showColorLabel();

    // While the name follows the values it is not typed: the field shows
    // the name the values make (refreshed here, as the values change).
    bool namedByValues = !m_colors.isEmpty();
    for (const auto &viewModel : m_colors) {
        const KPLColorPtr color = viewModel->color();
        namedByValues = namedByValues && color && color->colorNameDefinedByColor();
    }
    // A name being typed is taken before the values name the colour.
    const auto nameField = styleNameTextField();
    if (namedByValues && nameField->currentEditor())
        window()->makeFirstResponder(window());
    // A name that is still being typed is left alone; setting the field now would throw away what
    // the user has entered.
    if (!nameField->currentEditor()) {
        bindToStyles(nameField, QStringLiteral("name"));
        // The names as the colours answer them now (a name made by the
        // values changes with no notice of its own).
        QString shownName;
        for (const auto &viewModel : m_colors) {
            const KPLColorPtr color = viewModel->color();
            const QString name = color ? color->name() : QString();
            // The first entry is recognised by its address and not by an empty shownName. So an
            // empty first name counts as a name too, and differs from a following "Red", which
            // leaves the field blank.
            if (&viewModel == &m_colors.first())
                shownName = name;
            else if (name != shownName) {
                shownName.clear();
                break;
            }
        }
        nameField->setStringValue(shownName);
    }
    nameField->setEnabled(!m_colors.isEmpty() && !namedByValues);
    // With mixed models the well is disabled, though it may still show the last common colour, as
    // it is set only when there is one.
    m_colorWell->setEnabled(model >= 0);
    if (common)
        m_colorWell->setColor(*common);
    m_updating = false;

    // An open edit is ended before showModel changes how the fields show their numbers, since a
    // typed 50 means one thing in per cent and another on the scale up to 255. This comes after
    // m_updating is cleared, as the committed edit is a real change.
    if (model >= 0) {
        window()->endEditingFor(nullptr, true);
        m_components.showModel(model);
    }

    // Rows of components the colours do not have are hidden (the fourth
    // of an RGB colour, all but the first of a grey one).
    for (int i = 0; i < 4; ++i) {
        // A row is shown only if each edited colour has the component. With an RGB and a CMYK
        // colour selected, the fourth row is hidden because the RGB colour lacks it.
        bool available = !m_colors.isEmpty();
        for (const auto &viewModel : m_colors)
            available = available && viewModel->componentAvailable(i + 1);
        m_components.showRow(i, available);
    }
    m_components.showScales(common, model);
    // The web field is not bound, so it is written here. Colours with different values leave it
    // blank.
    if (common) {
        VRNWebColorValueTransformer transformer;
        m_webField->setStringValue(
            transformer.transformedValue(QVariant::fromValue(*common)).toString());
    } else {
        m_webField->setStringValue(QString());
    }
}

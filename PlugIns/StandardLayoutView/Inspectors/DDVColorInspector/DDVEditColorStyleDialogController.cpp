#include "DDVEditColorStyleDialogController.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "ViewModels/VRNKPLColorManagerViewModel/VRNKPLColorManagerViewModel.h"
#include "ViewModels/VRNKPLColorViewModel/VRNKPLColorViewModel.h"

#include "AppKit/Colors/VRNColorLabels/VRNColorLabels.h"
#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/QORBinding/QORArrayController.h"
#include "AppKit/QORBinding/QORBinder.h"
#include "AppKit/VRNColorScaleSlider/VRNColorScaleSlider.h"
#include "Foundation/ValueTransformers/VRNWebColorValueTransformer.h"

#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/ColorWell.h"
#include "Interface/MenuItem.h"
#include "Interface/PopUpButton.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"

#include <optional>

using namespace platform;

PLATFORM_DEFINE_CLASS(DDVEditColorStyleDialogController, [](Class &c) {
    using Self = DDVEditColorStyleDialogController;
    c.addAction(QStringLiteral("closeDialog:"), &Self::closeDialog);
    c.addAction(QStringLiteral("takeColorMode:"), &Self::takeColorMode);
    c.addAction(QStringLiteral("takeWebColor:"), &Self::takeWebColor);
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
    control(QStringLiteral("colorNameField"), [](const Self &d) { return d.colorNameField(); });
    control(QStringLiteral("colorModePopup"), [](const Self &d) { return d.colorModePopup(); });
    control(QStringLiteral("colorSpacePopup"), [](const Self &d) { return d.colorSpacePopup(); });
    control(QStringLiteral("nameWithColorValuesButton"),
            [](const Self &d) { return d.nameWithColorValuesButton(); });
    control(QStringLiteral("colorLabelControl"),
            [](const Self &d) { return d.colorLabelControl(); });
    control(QStringLiteral("editColorView"), [](const Self &d) { return d.editColorView(); });
    control(QStringLiteral("webColorField"), [](const Self &d) { return d.webColorField(); });
    control(QStringLiteral("okButton"), [](const Self &d) { return d.okButton(); });
    control(QStringLiteral("cancelButton"), [](const Self &d) { return d.cancelButton(); });
    for (int i = 0; i < 4; ++i) {
        const QString number = QString::number(i + 1);
        control(QStringLiteral("colorValueField") + number,
                [i](const Self &d) { return d.colorValueField(i); });
        control(QStringLiteral("colorValueSlider") + number,
                [i](const Self &d) { return d.colorValueSlider(i); });
    }
})

namespace {

constexpr double EditColorWidth = 380;
constexpr double EditColorHeight = 376;
constexpr int EditColorOKTag = 1;
constexpr int EditColorCancelTag = 0;

const char *const editColorComponentKeys[] = {"firstComponent", "secondComponent", "thirdComponent",
                                              "fourthComponent"};
const char *const editColorLabelKeys[] = {
    "localizedFirstComponentName", "localizedSecondComponentName", "localizedThirdComponentName",
    "localizedFourthComponentName"};

Rect editColorFrame(double x, double top, double width, double height)
{
    return Rect(x, EditColorHeight - top - height, width, height);
}

QString editColorText(const char *key, const char *fallback)
{
    const QString text = ddvInspectorString(QString::fromLatin1(key));
    return text.isEmpty() || text == QString::fromLatin1(key) ? QString::fromLatin1(fallback)
                                                              : text;
}

// The scale types of sliders 1 to 4 for a colour-space model; -1 draws no
// scale (the slider's type is unsigned: anything above 12 draws none).
std::array<int, 4> editColorScaleTypes(int model)
{
    switch (model) {
    case 0:
        return {0, -1, -1, -1};
    case 2:
        return {4, 5, 6, 12};
    default:
        return {1, 2, 3, -1};
    }
}

} // namespace

DDVEditColorStyleDialogController::~DDVEditColorStyleDialogController()
{
    setColors({});
    if (m_binder)
        m_binder->unbindAll();
}

void DDVEditColorStyleDialogController::loadWindow()
{
    auto made = create<Window>(Rect(0, 0, EditColorWidth, EditColorHeight), TitledWindowMask);
    made->setContentSize({EditColorWidth, EditColorHeight});
    made->setTitle(editColorText("DDVEditColorStyleDialogTitle", "Edit Colour"));
    View &content = *made->contentView();
    const auto self = shared_from_this();
    const auto label = [&](const QString &text, const Rect &frame) {
        auto field = create<TextField>(frame);
        field->setStringValue(text);
        field->setEditable(false);
        field->setSelectable(false);
        field->setBezeled(false);
        field->setDrawsBackground(false);
        content.addSubview(field);
        return field;
    };

    label(editColorText("DDVEditColorStyleDialogName", "Name:"), editColorFrame(16, 18, 90, 22));
    m_nameField = create<TextField>(editColorFrame(110, 16, 250, 24));
    content.addSubview(m_nameField);
    m_nameFollowsButton = create<Button>(
        editColorFrame(110, 44, 250, 22),
        editColorText("DDVEditColorStyleDialogNameWithValues", "Name follows values"),
        ButtonType::Switch);
    content.addSubview(m_nameFollowsButton);

    label(editColorText("DDVEditColorStyleDialogLabel", "Label:"), editColorFrame(16, 72, 90, 22));
    m_colorLabelControl = create<VRNColorLabelWidget>(editColorFrame(110, 75, 8 * 16, 16));
    const std::weak_ptr<Object> weakSelf = self;
    m_colorLabelControl->valueChanged = [weakSelf](long labelType) {
        if (const auto dialog =
                std::static_pointer_cast<DDVEditColorStyleDialogController>(weakSelf.lock()))
            dialog->takeColorLabel(labelType);
    };
    content.addSubview(m_colorLabelControl);

    label(editColorText("DDVEditColorStyleDialogModel", "Model:"), editColorFrame(16, 104, 90, 22));
    m_modePopup = create<PopUpButton>(editColorFrame(110, 100, 140, 28));
    const char *modes[] = {"Grey", "RGB", "CMYK"};
    for (int model = 0; model < 3; ++model) {
        m_modePopup->addItemWithTitle(editColorText(
            (QByteArray("DDVEditColorStyleDialogModel") + modes[model]).constData(), modes[model]));
        m_modePopup->itemAtIndex(model)->setTag(model);
    }
    m_modePopup->setTarget(self);
    m_modePopup->setAction(QStringLiteral("takeColorMode:"));
    content.addSubview(m_modePopup);
    m_colorWell = create<ColorWell>(editColorFrame(290, 100, 70, 28));
    m_colorWell->setTarget(self);
    m_colorWell->setAction(QStringLiteral("takeWellColor:"));
    content.addSubview(m_colorWell);

    label(editColorText("DDVEditColorStyleDialogColorSpace", "Colour space:"),
          editColorFrame(16, 136, 90, 22));
    m_spacePopup = create<PopUpButton>(editColorFrame(110, 132, 250, 28));
    m_spacePopup->setTarget(self);
    m_spacePopup->setAction(QStringLiteral("takeColorSpace:"));
    content.addSubview(m_spacePopup);

    for (std::size_t i = 0; i < 4; ++i) {
        const double top = 170 + double(i) * 30;
        m_labels[i] = label(QString(), editColorFrame(16, top + 2, 90, 22));
        m_sliders[i] = create<VRNColorScaleSlider>(editColorFrame(110, top, 170, 24));
        m_sliders[i]->setMinValue(0);
        m_sliders[i]->setMaxValue(1);
        content.addSubview(m_sliders[i]);
        m_fields[i] = create<VRNNumberField>(editColorFrame(290, top, 70, 24));
        content.addSubview(m_fields[i]);
    }

    label(editColorText("DDVEditColorStyleDialogWebColor", "Web colour:"),
          editColorFrame(16, 292, 90, 22));
    m_webField = create<TextField>(editColorFrame(110, 290, 100, 24));
    m_webField->setTarget(self);
    m_webField->setAction(QStringLiteral("takeWebColor:"));
    content.addSubview(m_webField);

    m_cancelButton =
        create<Button>(editColorFrame(EditColorWidth - 196, EditColorHeight - 46, 84, 30),
                       editColorText("DDVEditColorStyleDialogCancel", "Cancel"));
    m_cancelButton->setTag(EditColorCancelTag);
    m_okButton = create<Button>(editColorFrame(EditColorWidth - 104, EditColorHeight - 46, 84, 30),
                                editColorText("DDVEditColorStyleDialogOK", "OK"));
    m_okButton->setTag(EditColorOKTag);
    m_okButton->setKeyEquivalentReturn(true);
    m_cancelButton->setKeyEquivalentEscape(true);
    for (const auto &button : {m_cancelButton, m_okButton}) {
        button->setTarget(self);
        button->setAction(QStringLiteral("closeDialog:"));
        content.addSubview(button);
    }
    setWindow(made);
}

void DDVEditColorStyleDialogController::windowDidLoad()
{
    WindowController::windowDidLoad();
    m_arrayController = create<QORArrayController>();
    m_arrayController->setSelectsAll(true);
    m_binder = create<QORBinder>();
    QORBinder::Options options;
    options.placeholders.noSelection = QString();
    options.placeholders.multipleValues = QStringLiteral("\u2013");
    m_binder->bind(m_nameField, m_arrayController, QStringLiteral("selection.name"), options);
    m_binder->bind(m_nameFollowsButton, m_arrayController,
                   QStringLiteral("selection.colorNameDefinedByColor"), options);
    for (std::size_t i = 0; i < 4; ++i) {
        const QString key = QString::fromLatin1(editColorComponentKeys[i]);
        m_binder->bind(m_fields[i], m_arrayController, QStringLiteral("selection.") + key, options);
        m_binder->bind(m_sliders[i], m_arrayController, QStringLiteral("selection.") + key,
                       options);
        QORBinder::Options shown = options;
        shown.writes = false;
        m_binder->bind(m_labels[i], m_arrayController,
                       QStringLiteral("selection.") + QString::fromLatin1(editColorLabelKeys[i]),
                       shown);
    }
}

void DDVEditColorStyleDialogController::setColors(
    const QList<std::shared_ptr<VRNKPLColorViewModel>> &colors)
{
    const QStringList followed = {QStringLiteral("NSColorObject"),
                                  QStringLiteral("colorNameDefinedByColor"),
                                  QStringLiteral("colorFlags"), QStringLiteral("colorLabelType")};
    for (const auto &color : m_colors)
        for (const QString &key : followed)
            color->removeObserver(this, key);
    m_colors = colors;
    for (const auto &color : m_colors)
        for (const QString &key : followed)
            color->addObserver(this, key);
    if (m_arrayController) {
        QList<ObjectPtr> content;
        for (const auto &color : m_colors)
            content.append(color);
        m_arrayController->setContent(content);
    }
}

long DDVEditColorStyleDialogController::editColorViewModels(
    const QList<std::shared_ptr<VRNKPLColorViewModel>> &colors,
    const std::shared_ptr<KPLDoc> &document)
{
    Q_ASSERT_X(!colors.isEmpty(), "editColorViewModels", "No Color Styles specified!");
    if (colors.isEmpty())
        return ModalResponseAbort;
    m_documentModel = document;
    const auto manager = document ? document->colorManager() : nullptr;
    m_colorManagerViewModel = manager
                                  ? VRNKPLGenericStyleManagerViewModel::viewModelForStyleManager<
                                        VRNKPLColorManagerViewModel>(manager)
                                  : nullptr;
    const WindowPtr shown = window();
    setColors(colors);
    colorDidChange();
    shown->center();
    const auto app = Application::sharedApplication();
    const WindowPtr previous = app->keyWindow();
    shown->makeFirstResponder(m_nameField);
    const long response = app->runModalForWindow(shown);
    setColors({});
    m_colorManagerViewModel.reset();
    m_documentModel.reset();
    if (previous && previous != shown && previous->isVisible())
        previous->makeKeyAndOrderFront(nullptr);
    return response;
}

void DDVEditColorStyleDialogController::closeDialog(Object *sender)
{
    const auto *button = dynamic_cast<Control *>(sender);
    const long tag = button ? button->tag() : EditColorCancelTag;
    const WindowPtr shown = window();
    if (tag == EditColorOKTag) {
        // Ends the field being edited: a value the field refuses keeps the
        // dialog open, as does a write the document refused.
        if (!shown->makeFirstResponder(shown))
            return;
        // Leaving the field wrote its value; a write the document refused
        // keeps the dialog open.
        if (!m_binder->lastError().isNull())
            return;
    } else {
        shown->endEditingFor(nullptr, true);
    }
    Application::sharedApplication()->stopModalWithCode(tag);
    shown->orderOut(nullptr);
    setColors({});
}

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
        if (color.colorSpaceModel() == model)
            return std::nullopt;
        return color.NSColorObject().converted(space);
    });
}

void DDVEditColorStyleDialogController::takeColorSpace(Object *)
{
    if (m_updating || m_colors.isEmpty())
        return;
    const int index = m_spacePopup->indexOfSelectedItem();
    if (index < 0 || std::size_t(index) >= m_availableSpaces.size())
        return;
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
        if (!space || KPLColorSpaceModelOfSpace(space) < 0 || KPLColorSpaceModelOfSpace(space) > 2)
            return std::nullopt;
        return picked.converted(space);
    });
}

void DDVEditColorStyleDialogController::takeColorLabel(long labelType)
{
    if (m_updating || m_colors.isEmpty())
        return;
    for (const auto &viewModel : m_colors)
        if (qint64(viewModel->colorLabelType()) != labelType)
            viewModel->setValueForKey(qlonglong(labelType), QStringLiteral("colorLabelType"));
    colorDidChange();
}

void DDVEditColorStyleDialogController::convertColors(
    const std::function<std::optional<Color>(const KPLColor &)> &make)
{
    window()->endEditingFor(nullptr, true);
    // The new colour is written whole, so that undoing the change (or
    // Cancel) brings back the exact colour rather than converting back.
    for (const auto &viewModel : m_colors) {
        const KPLColorPtr color = viewModel->color();
        if (!color || color->isSpotColor())
            continue;
        const std::optional<Color> made = make(*color);
        if (made && made->isValid() && !(*made == color->NSColorObject()))
            viewModel->setValueForKey(QVariant::fromValue(*made), QStringLiteral("NSColorObject"));
    }
    colorDidChange();
}

void DDVEditColorStyleDialogController::takeWebColor(Object *)
{
    if (m_colors.isEmpty())
        return;
    VRNWebColorValueTransformer transformer;
    // Leaving the field unchanged keeps the colour (and its model).
    const KPLColorPtr first = m_colors.first()->color();
    if (first && transformer.transformedValue(QVariant::fromValue(first->NSColorObject()))
                         .toString()
                         .compare(m_webField->stringValue().trimmed(), Qt::CaseInsensitive) == 0)
        return;
    const QVariant color = transformer.reverseTransformedValue(m_webField->stringValue());
    if (color.value<Color>().isValid())
        m_arrayController->setSelectionValueForKey(color, QStringLiteral("NSColorObject"));
    colorDidChange();
}

void DDVEditColorStyleDialogController::observeValueForKeyPath(const QString &keyPath,
                                                               Object *object,
                                                               const KeyValueChange &change,
                                                               void *context)
{
    for (const auto &color : m_colors)
        if (color.get() == object) {
            colorDidChange();
            return;
        }
    WindowController::observeValueForKeyPath(keyPath, object, change, context);
}

void DDVEditColorStyleDialogController::colorDidChange()
{
    if (!isWindowLoaded())
        return;
    // The colour all edited colours share, if they share one, and their
    // common colour-space model.
    std::optional<Color> common;
    // -1 before the first colour, -2 for colours of different models.
    int model = -1;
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
        if (model == -1)
            model = colorModel;
        else if (model != colorModel)
            model = -2;
    }

    m_updating = true;
    if (model >= 0)
        m_modePopup->selectItemWithTag(model);
    else
        m_modePopup->selectItemAtIndex(-1);

    // The colour spaces of the model, the edited colours' own chosen when
    // they share one; a space of the model that is not offered (an
    // embedded profile) is listed as well, so the pop-up tells the truth.
    ColorSpacePtr space;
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
    m_spacePopup->removeAllItems();
    for (std::size_t i = 0; i < m_availableSpaces.size(); ++i) {
        m_spacePopup->addItemWithTitle(m_availableSpaces[i].name);
        m_spacePopup->itemAtIndex(int(i))->setTag(long(i));
    }
    m_spacePopup->selectItemAtIndex(ddvIndexOfColorSpace(m_availableSpaces, space));
    m_spacePopup->setEnabled(!m_availableSpaces.empty());

    // The label the colours share, none shown as chosen when they differ.
    QVariant label;
    for (const auto &viewModel : m_colors) {
        const QVariant own = qlonglong(viewModel->colorLabelType());
        if (!label.isValid())
            label = own;
        else if (label != own) {
            label = QVariant();
            break;
        }
    }
    m_colorLabelControl->setObjectValue(label);
    m_colorLabelControl->setNeedsDisplay(true);

    // While the name follows the values it is not typed: the field shows
    // the name the values make (refreshed here, as the values change).
    bool namedByValues = !m_colors.isEmpty();
    for (const auto &viewModel : m_colors) {
        const KPLColorPtr color = viewModel->color();
        namedByValues = namedByValues && color && color->colorNameDefinedByColor();
    }
    // A name being typed is taken before the values name the colour.
    if (namedByValues && m_nameField->currentEditor())
        window()->makeFirstResponder(window());
    if (!m_nameField->currentEditor()) {
        QORBinder::Options options;
        options.placeholders.noSelection = QString();
        options.placeholders.multipleValues = QStringLiteral("\u2013");
        m_binder->bind(m_nameField, m_arrayController, QStringLiteral("selection.name"), options);
        // The names as the colours answer them now (a name made by the
        // values changes with no notice of its own).
        QString shownName;
        for (const auto &viewModel : m_colors) {
            const KPLColorPtr color = viewModel->color();
            const QString name = color ? color->name() : QString();
            if (&viewModel == &m_colors.first())
                shownName = name;
            else if (name != shownName) {
                shownName.clear();
                break;
            }
        }
        m_nameField->setStringValue(shownName);
    }
    m_nameField->setEnabled(!m_colors.isEmpty() && !namedByValues);
    m_colorWell->setEnabled(model >= 0);
    if (common)
        m_colorWell->setColor(*common);
    m_updating = false;

    if (model >= 0) {
        // Grey and CMYK in per cent with two decimals, RGB 0 to 255.
        const bool percent = model == 0 || model == 2;
        window()->endEditingFor(nullptr, true);
        for (const auto &field : m_fields) {
            field->setFieldStyle(0);
            const auto formatter = field->numberFormatter();
            formatter->setMinimumFractionDigits(percent ? 2 : 0);
            formatter->setMaximumFractionDigits(percent ? 2 : 0);
            formatter->setMultiplier(percent ? 100.0 : 255.0);
            formatter->setMinimum(0.0);
            formatter->setMaximum(1.0);
            field->setNumberStyle(percent ? VRNNumberFormatter::PercentStyle
                                          : VRNNumberFormatter::PlainUnitStyle);
        }
    }

    // Rows of components the colours do not have are hidden (the fourth
    // of an RGB colour, all but the first of a grey one).
    for (std::size_t i = 0; i < 4; ++i) {
        bool available = !m_colors.isEmpty();
        for (const auto &viewModel : m_colors)
            available = available && viewModel->componentAvailable(int(i) + 1);
        m_labels[i]->setHidden(!available);
        m_sliders[i]->setHidden(!available);
        m_fields[i]->setHidden(!available);
    }

    const std::array<int, 4> types =
        common ? editColorScaleTypes(model) : std::array<int, 4>{-1, -1, -1, -1};
    for (std::size_t i = 0; i < 4; ++i) {
        m_sliders[i]->setColor(common);
        m_sliders[i]->setDrawsTrackAsColorScaleType(unsigned(types[i]));
        m_sliders[i]->redisplay();
    }
    if (common) {
        VRNWebColorValueTransformer transformer;
        m_webField->setStringValue(
            transformer.transformedValue(QVariant::fromValue(*common)).toString());
    } else {
        m_webField->setStringValue(QString());
    }
}

#include "DDVEditTextStyleDialogController.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLColorManager/KPLColorManager.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyle.h"
#include "ViewModels/VRNKPLColorManagerViewModel/VRNKPLColorManagerViewModel.h"
#include "ViewModels/VRNKPLColorViewModel/VRNKPLColorViewModel.h"
#include "ViewModels/VRNKPLTextStyleManagerViewModel/VRNKPLTextStyleManagerViewModel.h"
#include "ViewModels/VRNKPLTextStyleViewModel/VRNKPLTextStyleViewModel.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/Fonts/VRNFontDescriptor.h"
#include "AppKit/Fonts/VRNFontFamiliesContainer.h"
#include "AppKit/Fonts/VRNFontFamily.h"
#include "AppKit/Fonts/VRNFontManager.h"
#include "AppKit/QORBinding/QORArrayController.h"
#include "AppKit/QORBinding/QORBinder.h"
#include "AppKit/VRNMeasurement/VRNMeasurementLib.h"

#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/Menu.h"
#include "Interface/MenuItem.h"
#include "Interface/PopUpButton.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"
#include "Text/Font.h"
#include "Text/TextAttributes.h"
#include "Text/TextStorage.h"
#include "Text/TextView.h"

#include <functional>

using namespace platform;

PLATFORM_DEFINE_CLASS(DDVEditTextStyleDialogController, [](Class &c) {
    using Self = DDVEditTextStyleDialogController;
    c.addAction(QStringLiteral("closeDialog:"), &Self::closeDialog);
    c.addAction(QStringLiteral("takeName:"), &Self::takeName);
    c.addAction(QStringLiteral("takeFamily:"), &Self::takeFamily);
    c.addAction(QStringLiteral("takeFace:"), &Self::takeFace);
    c.addAction(QStringLiteral("takeColor:"), &Self::takeColor);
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
    control(QStringLiteral("familyPopup"), [](const Self &d) { return d.familyPopup(); });
    control(QStringLiteral("facePopup"), [](const Self &d) { return d.facePopup(); });
    control(QStringLiteral("sizeField"), [](const Self &d) { return d.sizeField(); });
    control(QStringLiteral("fontColorPopup"), [](const Self &d) { return d.fontColorPopup(); });
    control(QStringLiteral("okButton"), [](const Self &d) { return d.okButton(); });
    control(QStringLiteral("cancelButton"), [](const Self &d) { return d.cancelButton(); });
})

namespace {

constexpr double TextStyleDialogWidth = 440;
constexpr double TextStyleDialogHeight = 330;
// Larger faces are previewed at this size.
constexpr double TextStylePreviewMaximumSize = 72;
const QString TextStyleAttributesKey = QStringLiteral("textAttributes");

QString textStyleDialogString(const char *key, const char *fallback)
{
    const QString name = QString::fromLatin1(key);
    const QString text = ddvInspectorString(name);
    return text.isEmpty() || text == name ? QString::fromUtf8(fallback) : text;
}

Rect textStyleDialogFrame(double x, double top, double width, double height)
{
    return Rect(x, TextStyleDialogHeight - top - height, width, height);
}

// The sample text: what the user typed into the last preview, for as long
// as the application runs.
QString &textStylePreviewString()
{
    static QString sample;
    return sample;
}

} // namespace

DDVEditTextStyleDialogController::DDVEditTextStyleDialogController()
{
    if (const auto fonts = VRNFontManager::sharedFontManager())
        m_families = fonts->fontFamiliesContainer();
}

DDVEditTextStyleDialogController::~DDVEditTextStyleDialogController()
{
    setViewModels({});
    if (m_binder)
        m_binder->unbindAll();
}

void DDVEditTextStyleDialogController::loadWindow()
{
    auto made =
        create<Window>(Rect(0, 0, TextStyleDialogWidth, TextStyleDialogHeight), TitledWindowMask);
    made->setContentSize({TextStyleDialogWidth, TextStyleDialogHeight});
    made->setTitle(textStyleDialogString("DDVEditTextStyleDialogTitle", "Text Style"));
    View &content = *made->contentView();
    const auto self = shared_from_this();
    const auto label = [&](const char *key, const char *fallback, const Rect &frame) {
        auto field = create<TextField>(frame);
        field->setStringValue(textStyleDialogString(key, fallback));
        field->setEditable(false);
        field->setSelectable(false);
        field->setBezeled(false);
        field->setDrawsBackground(false);
        content.addSubview(field);
    };
    label("DDVEditTextStyleDialogName", "Name:", textStyleDialogFrame(16, 18, 90, 22));
    m_nameField = create<TextField>(textStyleDialogFrame(110, 16, 310, 24));
    m_nameField->setTarget(self);
    m_nameField->setAction(QStringLiteral("takeName:"));
    content.addSubview(m_nameField);

    label("DDVEditTextStyleDialogFont", "Font:", textStyleDialogFrame(16, 52, 90, 22));
    m_familyPopup = create<PopUpButton>(textStyleDialogFrame(110, 48, 190, 28));
    m_familyPopup->setTarget(self);
    m_familyPopup->setAction(QStringLiteral("takeFamily:"));
    content.addSubview(m_familyPopup);
    m_facePopup = create<PopUpButton>(textStyleDialogFrame(306, 48, 114, 28));
    m_facePopup->setTarget(self);
    m_facePopup->setAction(QStringLiteral("takeFace:"));
    content.addSubview(m_facePopup);

    label("DDVEditTextStyleDialogSize", "Size:", textStyleDialogFrame(16, 86, 90, 22));
    m_sizeField = create<VRNNumberField>(textStyleDialogFrame(110, 84, 80, 24));
    m_sizeField->setUnitType(VRNUnitNumberType);
    content.addSubview(m_sizeField);

    label("DDVEditTextStyleDialogColor", "Colour:", textStyleDialogFrame(16, 120, 90, 22));
    m_colorPopup = create<PopUpButton>(textStyleDialogFrame(110, 116, 190, 28));
    m_colorPopup->setTarget(self);
    m_colorPopup->setAction(QStringLiteral("takeColor:"));
    content.addSubview(m_colorPopup);

    m_underlineSwitch = create<Button>(
        textStyleDialogFrame(110, 150, 150, 22),
        textStyleDialogString("DDVEditTextStyleDialogUnderline", "Underline"), ButtonType::Switch);
    content.addSubview(m_underlineSwitch);
    m_strikethroughSwitch = create<Button>(
        textStyleDialogFrame(270, 150, 150, 22),
        textStyleDialogString("DDVEditTextStyleDialogStrikethrough", "Strikethrough"),
        ButtonType::Switch);
    content.addSubview(m_strikethroughSwitch);

    m_preview = create<TextView>(textStyleDialogFrame(16, 182, TextStyleDialogWidth - 32, 90));
    content.addSubview(m_preview);

    const auto button = [&](double x, const char *key, const char *fallback, long tag) {
        auto made = create<Button>(textStyleDialogFrame(x, TextStyleDialogHeight - 46, 84, 30),
                                   textStyleDialogString(key, fallback));
        made->setTag(tag);
        made->setTarget(self);
        made->setAction(QStringLiteral("closeDialog:"));
        content.addSubview(made);
        return made;
    };
    m_cancelButton =
        button(TextStyleDialogWidth - 196, "DDVEditTextStyleDialogCancel", "Cancel", 0);
    m_okButton = button(TextStyleDialogWidth - 104, "DDVEditTextStyleDialogOK", "OK", 1);
    m_okButton->setKeyEquivalentReturn(true);
    setWindow(made);
}

void DDVEditTextStyleDialogController::windowDidLoad()
{
    WindowController::windowDidLoad();
    if (textStylePreviewString().isEmpty())
        textStylePreviewString() = textStyleDialogString(
            "DDVTextStyleInspectorFontPreviewText", "The quick brown fox jumps over the lazy dog");
    m_preview->setString(textStylePreviewString());
    m_arrayController = create<QORArrayController>();
    m_arrayController->setSelectsAll(true);
    m_binder = create<QORBinder>();
    QORBinder::Options options;
    options.placeholders.noSelection = QString();
    options.placeholders.multipleValues = QStringLiteral("\u2013");
    m_binder->bind(m_sizeField, m_arrayController, QStringLiteral("selection.fontPointSize"),
                   options);
    m_binder->bind(m_underlineSwitch, m_arrayController, QStringLiteral("selection.hasUnderline"),
                   options);
    m_binder->bind(m_strikethroughSwitch, m_arrayController,
                   QStringLiteral("selection.strikethrough"), options);
    m_familyPopup->removeAllItems();
    if (m_families)
        for (const auto &family : m_families->fontFamilies())
            m_familyPopup->addItemWithTitle(family->fontFamilyName());
}

void DDVEditTextStyleDialogController::setViewModels(
    const QList<std::shared_ptr<VRNKPLTextStyleViewModel>> &viewModels)
{
    for (const auto &viewModel : std::as_const(m_viewModels))
        viewModel->removeObserver(this, TextStyleAttributesKey);
    m_viewModels = viewModels;
    for (const auto &viewModel : std::as_const(m_viewModels))
        viewModel->addObserver(this, TextStyleAttributesKey);
    if (m_arrayController) {
        QList<ObjectPtr> content;
        for (const auto &viewModel : std::as_const(m_viewModels))
            content.append(viewModel);
        m_arrayController->setContent(content);
    }
}

long DDVEditTextStyleDialogController::editTextStyleViewModels(
    const QList<std::shared_ptr<VRNKPLTextStyleViewModel>> &viewModels,
    const std::shared_ptr<KPLDoc> &documentModel)
{
    Q_ASSERT_X(!viewModels.isEmpty(), "editTextStyleViewModels", "No Text Styles specified!");
    if (viewModels.isEmpty())
        return 0;
    m_documentModel = documentModel;
    std::shared_ptr<KPLGenericStyleManager> colors =
        documentModel ? documentModel->colorManager() : nullptr;
    if (!colors)
        colors = KPLDefaultStyleManager<KPLColorManager>();
    m_colorManagerViewModel =
        VRNKPLGenericStyleManagerViewModel::viewModelForStyleManager<VRNKPLColorManagerViewModel>(
            colors);
    std::shared_ptr<KPLGenericStyleManager> styles =
        documentModel ? documentModel->textStyleManager() : nullptr;
    if (!styles)
        styles = KPLDefaultStyleManager<KPLTextStyleManager>();
    m_textStyleManagerViewModel = VRNKPLGenericStyleManagerViewModel::viewModelForStyleManager<
        VRNKPLTextStyleManagerViewModel>(styles);
    const WindowPtr shown = window();
    setViewModels(viewModels);
    m_nameField->setStringValue(viewModels.first()->name());
    m_nameField->setEnabled(viewModels.size() == 1);
    fillColors();
    showFont();
    updatePreview();
    shown->center();
    const auto app = Application::sharedApplication();
    const WindowPtr previous = app->keyWindow();
    shown->makeFirstResponder(m_nameField);
    const long response = app->runModalForWindow(shown);
    // What the user typed into the sample stays for the next dialog.
    if (const TextStorage *storage = m_preview->textStorage(); storage && storage->length() > 0)
        textStylePreviewString() = storage->string();
    setViewModels({});
    m_colorManagerViewModel.reset();
    m_textStyleManagerViewModel.reset();
    m_documentModel.reset();
    if (previous && previous != shown && previous->isVisible())
        previous->makeKeyAndOrderFront(nullptr);
    return response;
}

void DDVEditTextStyleDialogController::closeDialog(Object *sender)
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

void DDVEditTextStyleDialogController::takeName(Object *)
{
    const QString name = m_nameField->stringValue().trimmed();
    if (name.isEmpty() || m_viewModels.size() != 1)
        return;
    const auto style = m_viewModels.first();
    // A name another style bears already is refused; the field shows the
    // style's own again.
    if (!style->validateName(name)) {
        m_nameField->setStringValue(style->name());
        return;
    }
    if (style->name() != name)
        style->setName(name);
}

void DDVEditTextStyleDialogController::showFont()
{
    // The first style's face; the first family and face when it is not
    // installed (the style keeps its font until the user picks another).
    qint64 family = 0;
    qint64 face = 0;
    if (m_families && !m_viewModels.isEmpty()) {
        const QString name =
            m_viewModels.first()->valueForKey(QStringLiteral("nameOfFont")).toString();
        m_families->indexOfFontFamily(&family, &face, name);
        if (family == Range::NotFound || face == Range::NotFound) {
            family = 0;
            face = 0;
        }
    }
    m_updating = true;
    m_familyPopup->selectItemAtIndex(int(family));
    fillFaces(int(family));
    m_facePopup->selectItemAtIndex(int(face));
    m_updating = false;
}

void DDVEditTextStyleDialogController::fillFaces(int family)
{
    m_facePopup->removeAllItems();
    const auto chosen = m_families ? m_families->fontFamilyAtIndex(family) : nullptr;
    if (!chosen)
        return;
    for (const auto &descriptor : chosen->fontDescriptors())
        m_facePopup->addItemWithTitle(descriptor->familyNameComplement());
}

void DDVEditTextStyleDialogController::takeFamily(Object *)
{
    if (m_updating)
        return;
    m_updating = true;
    fillFaces(m_familyPopup->indexOfSelectedItem());
    // A family alone takes its first face.
    m_facePopup->selectItemAtIndex(0);
    m_updating = false;
    takeFace(nullptr);
}

void DDVEditTextStyleDialogController::takeFace(Object *)
{
    if (m_updating || !m_families)
        return;
    const auto family = m_families->fontFamilyAtIndex(m_familyPopup->indexOfSelectedItem());
    const auto face =
        family ? family->fontDescriptorAtIndex(m_facePopup->indexOfSelectedItem()) : nullptr;
    if (!face)
        return;
    // Every edited style gets the face at its own size.
    for (const auto &viewModel : std::as_const(m_viewModels))
        if (viewModel->valueForKey(QStringLiteral("nameOfFont")).toString() !=
            face->postScriptFontName())
            viewModel->setFontWithName(face->postScriptFontName());
}

void DDVEditTextStyleDialogController::fillColors()
{
    m_colorPopup->removeAllItems();
    if (!m_colorManagerViewModel)
        return;
    // Text takes no gradations.
    const MenuPtr menu = m_colorManagerViewModel->colorMenuWithColorsOfListType(
        VRNColorListAllColors & ~VRNColorListGradations, false, Size(12, 12));
    for (const MenuItemPtr &item : menu->itemArray())
        m_colorPopup->addItem(item);
    int index = -1;
    const auto color = m_viewModels.isEmpty() ? nullptr : m_viewModels.first()->colorForType(0);
    for (int i = 0; color && i < m_colorPopup->numberOfItems(); ++i) {
        const auto viewModel = std::dynamic_pointer_cast<VRNKPLColorViewModel>(
            objectFromVariant(m_colorPopup->itemAtIndex(i)->representedObject()));
        if (viewModel && viewModel->color() == color)
            index = i;
    }
    m_colorPopup->selectItemAtIndex(index);
}

void DDVEditTextStyleDialogController::takeColor(Object *)
{
    const MenuItemPtr item = m_colorPopup->selectedItem();
    const auto viewModel = item ? std::dynamic_pointer_cast<VRNKPLColorViewModel>(
                                      objectFromVariant(item->representedObject()))
                                : nullptr;
    if (!viewModel || !viewModel->color())
        return;
    for (const auto &style : std::as_const(m_viewModels))
        if (style->colorForType(0) != viewModel->color())
            style->setColorForType(viewModel->color(), 0);
}

void DDVEditTextStyleDialogController::updatePreview()
{
    if (!m_preview || m_viewModels.isEmpty())
        return;
    TextStorage *storage = m_preview->textStorage();
    if (!storage)
        return;
    AttributeDictionary attributes =
        m_viewModels.last()->valueForKey(TextStyleAttributesKey).toMap();
    const auto font = attributes.value(FontAttributeName).value<Font>();
    if (font.isValid() && font.pointSize() > TextStylePreviewMaximumSize)
        if (const auto smaller = font.withSize(TextStylePreviewMaximumSize))
            attributes.insert(FontAttributeName, QVariant::fromValue(*smaller));
    storage->beginEditing();
    storage->setAttributes(attributes, Range(0, storage->length()));
    storage->endEditing();
}

void DDVEditTextStyleDialogController::observeValueForKeyPath(const QString &keyPath,
                                                              Object *object,
                                                              const KeyValueChange &change,
                                                              void *context)
{
    if (keyPath == TextStyleAttributesKey) {
        updatePreview();
        if (!m_updating)
            showFont();
        return;
    }
    WindowController::observeValueForKeyPath(keyPath, object, change, context);
}

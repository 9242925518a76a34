/*
 * Edits the font, size, colours, decorations and baseline of one or more text styles and previews
 * the result on a sample text. Two paths lead from a control to the styles: the controls in
 * m_boundControls and the size field are bound by key, while the font and colour popups write
 * through action methods. The dialog observes the text attributes of each edited style, so a
 * change by either path refreshes the preview and the font popups. m_updating keeps the font
 * popups' actions quiet while the code itself fills them. A run loads the window first, then sets
 * the styles, and only then fills the popups and the preview.
 */
#include "DDVEditTextStyleDialogController.h"

#include "Inspectors/DDVInspectedValues/DDVStyleEditorControls.h"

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
#include "AppKit/VRNMeasurement/VRNMeasurementLib.h"

#include "Interface/Button.h"
#include "Interface/ComboBox.h"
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

// The action names must match the strings given to setAction() in loadWindow().
PLATFORM_DEFINE_CLASS(DDVEditTextStyleDialogController, [](Class &c) {
    using Self = DDVEditTextStyleDialogController;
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
    control(QStringLiteral("familyPopup"), [](const Self &d) { return d.familyPopup(); });
    control(QStringLiteral("facePopup"), [](const Self &d) { return d.facePopup(); });
    control(QStringLiteral("sizeField"), [](const Self &d) { return d.sizeField(); });
    control(QStringLiteral("fontColorPopup"), [](const Self &d) { return d.fontColorPopup(); });
    control(QStringLiteral("underlineColorPopup"),
            [](const Self &d) { return d.underlineColorPopup(); });
    control(QStringLiteral("strikethroughColorPopup"),
            [](const Self &d) { return d.strikethroughColorPopup(); });
    control(QStringLiteral("outlineColorPopup"),
            [](const Self &d) { return d.outlineColorPopup(); });
    control(QStringLiteral("shadowColorPopup"), [](const Self &d) { return d.shadowColorPopup(); });
    control(QStringLiteral("expansionFactor"), [](const Self &d) { return d.expansionFactor(); });
    control(QStringLiteral("skewFactor"), [](const Self &d) { return d.skewFactor(); });
    // Each bound control is offered under its property key followed by "Control", so kerning is
    // found as kerningControl. The lambda keeps only the pointer to the key, which is sound
    // because the keys are string literals.
    for (const char *key : {"kerning", "hasUnderline", "strikethrough", "strokes", "hasShadow",
                            "expanded", "obliqued", "superscript", "subscript", "baselineOffset"})
        control(QString::fromLatin1(key) + QStringLiteral("Control"),
                [key](const Self &d) { return d.boundControl(QString::fromLatin1(key)); });
})

namespace {

constexpr double TextStyleDialogWidth = 476;
// Larger faces are previewed at this size.
constexpr double TextStylePreviewMaximumSize = 72;
// Observers are added and removed under this same key; the two calls must agree or an observer
// stays behind on a style.
const QString TextStyleAttributesKey = QStringLiteral("textAttributes");

// The sample text: what the user typed into the last preview, for as long
// as the application runs.
QString &textStylePreviewString()
{
    static QString sample;
    return sample;
}

} // namespace

DDVEditTextStyleDialogController::DDVEditTextStyleDialogController()
    : DDVEditStyleDialogController(
          {"DDVEditTextStyleDialog", "Text Style", TextStyleDialogWidth, 560, 130, 160, 300})
{
    // Without a font manager m_families stays null; the methods that use it then leave the font
    // popups empty and the styles' fonts as they are.
    if (const auto fonts = VRNFontManager::sharedFontManager())
        m_families = fonts->fontFamiliesContainer();
}

DDVEditTextStyleDialogController::~DDVEditTextStyleDialogController()
{
    // Takes this object off the styles as an observer; they would otherwise go on notifying a
    // dialog that no longer exists.
    setViewModels({});
}

void DDVEditTextStyleDialogController::loadWindow()
{
    View &content = beginForm();
    const auto self = shared_from_this();
    // The popups share one action, and takeColor() learns from the tag which colour was chosen.
    const auto colorPopup = [&](double top, long tag) {
        auto popup = create<PopUpButton>(frameFromTop(160, top, 190, 28));
        popup->setTag(tag);
        popup->setTarget(self);
        popup->setAction(QStringLiteral("takeColor:"));
        content.addSubview(popup);
        return popup;
    };
    // The first argument is the property key of the style: windowDidLoad() binds each control in
    // m_boundControls to the key it is stored under, so a new check box needs no further code
    // there.
    const auto check = [&](const char *key, const Rect &frame, const char *titleKey,
                           const char *title) {
        auto made = create<Button>(frame, dialogString(titleKey, title), ButtonType::Switch);
        content.addSubview(made);
        m_boundControls.insert(QString::fromLatin1(key), made);
        return made;
    };
    // Number fields follow the same scheme as the check boxes and are bound through their key as
    // well.
    const auto number = [&](const char *key, const Rect &frame) {
        auto field = create<VRNNumberField>(frame);
        field->setUnitType(VRNUnitNumberType);
        content.addSubview(field);
        m_boundControls.insert(QString::fromLatin1(key), field);
        return field;
    };

    addLabel("DDVEditTextStyleDialogFont", "Font:", frameFromTop(16, 112, 130, 22));
    m_familyPopup = create<PopUpButton>(frameFromTop(160, 108, 190, 28));
    m_familyPopup->setTarget(self);
    m_familyPopup->setAction(QStringLiteral("takeFamily:"));
    content.addSubview(m_familyPopup);
    m_facePopup = create<PopUpButton>(frameFromTop(356, 108, 104, 28));
    m_facePopup->setTarget(self);
    m_facePopup->setAction(QStringLiteral("takeFace:"));
    content.addSubview(m_facePopup);

    addLabel("DDVEditTextStyleDialogSize", "Size:", frameFromTop(16, 146, 130, 22));
    // The size field is left out of m_boundControls because it has a member and an accessor of its
    // own; windowDidLoad() binds it separately.
    m_sizeField = create<VRNNumberField>(frameFromTop(160, 144, 80, 24));
    m_sizeField->setUnitType(VRNUnitNumberType);
    content.addSubview(m_sizeField);
    addLabel("DDVEditTextStyleDialogKerning", "Kerning:", frameFromTop(280, 146, 90, 22));
    number("kerning", frameFromTop(380, 144, 80, 24));

    addLabel("DDVEditTextStyleDialogColor", "Colour:", frameFromTop(16, 180, 130, 22));
    // The tags 0, 4, 2 and 3 are the colour types passed to colorForType() and setColorForType().
    // fillColors() repeats them, so the two lists have to stay in step.
    m_colorPopup = colorPopup(176, 0);
    check("hasUnderline", frameFromTop(16, 212, 140, 22), "DDVEditTextStyleDialogUnderline",
          "Underline");
    m_underlineColorPopup = colorPopup(208, 4);
    check("strikethrough", frameFromTop(16, 244, 140, 22), "DDVEditTextStyleDialogStrikethrough",
          "Strikethrough");
    m_strikethroughColorPopup = colorPopup(240, 2);
    check("strokes", frameFromTop(16, 276, 140, 22), "DDVEditTextStyleDialogOutline", "Outline");
    m_outlineColorPopup = colorPopup(272, 3);
    check("hasShadow", frameFromTop(16, 308, 140, 22), "DDVEditTextStyleDialogShadow", "Shadow");
    // The shadow colour is no colour type but a property of its own, and this tag makes
    // takeColor() treat it apart.
    m_shadowColorPopup = colorPopup(304, ShadowColorTag);

    check("expanded", frameFromTop(16, 342, 140, 22), "DDVEditTextStyleDialogExpansion",
          "Expansion");
    m_expansionFactor = create<ComboBox>(frameFromTop(160, 338, 100, 26));
    content.addSubview(m_expansionFactor);
    // The combo boxes hold the amounts and are bound to expansionFactor and obliqueness, apart
    // from the check boxes beside them, which are bound to expanded and obliqued.
    m_boundControls.insert(QStringLiteral("expansionFactor"), m_expansionFactor);
    check("obliqued", frameFromTop(280, 342, 80, 22), "DDVEditTextStyleDialogSkew", "Skew");
    m_skewFactor = create<ComboBox>(frameFromTop(360, 338, 100, 26));
    content.addSubview(m_skewFactor);
    m_boundControls.insert(QStringLiteral("obliqueness"), m_skewFactor);

    check("superscript", frameFromTop(16, 376, 120, 22), "DDVEditTextStyleDialogSuperscript",
          "Superscript");
    check("subscript", frameFromTop(140, 376, 110, 22), "DDVEditTextStyleDialogSubscript",
          "Subscript");
    addLabel("DDVEditTextStyleDialogBaseline", "Baseline:", frameFromTop(280, 378, 90, 22));
    number("baselineOffset", frameFromTop(380, 376, 80, 24));

    // The preview ends at 412 + 90 = 502 from the top and the buttons begin at 560 - 46 = 514.
    // Another row needs a greater form height as well as a lower preview.
    m_preview = create<TextView>(frameFromTop(16, 412, TextStyleDialogWidth - 32, 90));
    content.addSubview(m_preview);

    endForm();
}

void DDVEditTextStyleDialogController::windowDidLoad()
{
    // Comes first because it makes the array controller and the binder that the bindings below
    // use.
    DDVEditStyleDialogController::windowDidLoad();
    // The default sample is used only while nothing is remembered, so a text typed in an earlier
    // dialog is kept.
    if (textStylePreviewString().isEmpty())
        textStylePreviewString() = dialogString("DDVTextStyleInspectorFontPreviewText",
                                                "The quick brown fox jumps over the lazy dog");
    m_preview->setString(textStylePreviewString());
    // The lists of the character pane, each shown whole.
    for (const double factor : ddveditor::expansionFactorValues())
        m_expansionFactor->addItemWithObjectValue(factor);
    for (const double factor : ddveditor::skewFactorValues())
        m_skewFactor->addItemWithObjectValue(factor);
    // The visible count follows the number of items, so a longer list of factors opens whole
    // without a change here.
    m_expansionFactor->setNumberOfVisibleItems(m_expansionFactor->numberOfItems());
    m_skewFactor->setNumberOfVisibleItems(m_skewFactor->numberOfItems());
    bindToStyles(m_sizeField, QStringLiteral("fontPointSize"));
    // The map's key serves as both the name of the control and the property it is bound to.
    for (auto it = m_boundControls.cbegin(); it != m_boundControls.cend(); ++it)
        bindToStyles(it.value(), it.key());
    // The families are added in the order of the container, because showFont() and takeFace() use
    // one index for both the popup and the container.
    m_familyPopup->removeAllItems();
    if (m_families)
        for (const auto &family : m_families->fontFamilies())
            m_familyPopup->addItemWithTitle(family->fontFamilyName());
}

void DDVEditTextStyleDialogController::setViewModels(
    const QList<std::shared_ptr<VRNKPLTextStyleViewModel>> &viewModels)
{
    // The observers come off the old styles before the list is replaced; afterwards those styles
    // could no longer be reached from here. With an empty old list the loop does nothing, so the
    // repeated call at the end of a run is harmless.
    for (const auto &viewModel : std::as_const(m_viewModels))
        viewModel->removeObserver(this, TextStyleAttributesKey);
    m_viewModels = viewModels;
    for (const auto &viewModel : std::as_const(m_viewModels))
        viewModel->addObserver(this, TextStyleAttributesKey);
    // The base class keeps its own list for the name, shortcut, label and bindings, and it must
    // hold the same styles as this one.
    setEditedStyles({viewModels.cbegin(), viewModels.cend()});
}

void DDVEditTextStyleDialogController::endEditingStyles()
{
    // Forgetting the styles also ends their observation, so changes made after the dialog closes
    // no longer reach it.
    setViewModels({});
}

long DDVEditTextStyleDialogController::editTextStyleViewModels(
    const QList<std::shared_ptr<VRNKPLTextStyleViewModel>> &viewModels,
    const std::shared_ptr<KPLDoc> &documentModel)
{
    // The assertion stops a debug build; a release build goes on to the test below and returns 0,
    // the same result as Cancel.
    Q_ASSERT_X(!viewModels.isEmpty(), "editTextStyleViewModels", "No Text Styles specified!");
    if (viewModels.isEmpty())
        return 0;
    std::shared_ptr<KPLGenericStyleManager> colors =
        documentModel ? documentModel->colorManager() : nullptr;
    // Without a document, or when it gives no colour manager, the application-wide colours are
    // offered.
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
    // Loads the window if that has not happened yet. The array controller and the popups exist
    // only afterwards, and the calls below need them.
    window();
    // The styles are set before the three calls that follow, which read the popup selections and
    // the preview from m_viewModels.
    setViewModels(viewModels);
    fillColors();
    showFont();
    updatePreview();
    // When this returns, the styles have already been let go by endEditingStyles(). The preview
    // still holds its text, which is remembered unless the user emptied it; in that case the
    // earlier sample remains.
    const long response = runModal(documentModel);
    // What the user typed into the sample stays for the next dialog.
    if (const TextStorage *storage = m_preview->textStorage(); storage && storage->length() > 0)
        textStylePreviewString() = storage->string();
    // The manager's view model serves only to fill the colour popups, so it is not kept between
    // runs.
    m_colorManagerViewModel.reset();
    m_textStyleManagerViewModel.reset();
    return response;
}

void DDVEditTextStyleDialogController::showFont()
{
    // The first style's face; the first family and face when it is not
    // installed (the style keeps its font until the user picks another).
    qint64 family = 0;
    // Both indexes start at 0, which is also what is shown without font families or without
    // styles.
    qint64 face = 0;
    if (m_families && !m_viewModels.isEmpty()) {
        const QString name =
            m_viewModels.first()->valueForKey(QStringLiteral("nameOfFont")).toString();
        // Looks the font up by name and writes the position of its family and the position of the
        // face within that family.
        m_families->indexOfFontFamily(&family, &face, name);
        // If either index is missing both go back to 0, since a face index means nothing in
        // another family.
        if (family == Range::NotFound || face == Range::NotFound) {
            family = 0;
            face = 0;
        }
    }
    // While this is set, takeFamily() and takeFace() return at once, so showing a font cannot
    // write one to the styles. That matters most for a font that is not installed: the entries
    // shown are then not the style's own.
    m_updating = true;
    m_familyPopup->selectItemAtIndex(int(family));
    // The face popup depends on the family, so it is refilled before a face is selected in it.
    fillFaces(int(family));
    m_facePopup->selectItemAtIndex(int(face));
    m_updating = false;
}

void DDVEditTextStyleDialogController::fillFaces(int family)
{
    // Cleared before the family is looked up, so an unknown family leaves an empty list and not
    // the faces of the previous one.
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
    // Keeps takeFace() from running while the face popup is being refilled and holds no valid
    // choice yet.
    m_updating = true;
    fillFaces(m_familyPopup->indexOfSelectedItem());
    // A family alone takes its first face.
    m_facePopup->selectItemAtIndex(0);
    // Must be reset before the call below, because takeFace() does nothing while it is set and the
    // new family would never reach the styles.
    m_updating = false;
    takeFace(nullptr);
}

void DDVEditTextStyleDialogController::takeFace(Object *)
{
    if (m_updating || !m_families)
        return;
    const auto family = m_families->fontFamilyAtIndex(m_familyPopup->indexOfSelectedItem());
    // The face is fetched once, before the loop writes to the styles: a write can come back
    // through the observer to showFont(), which refills both popups.
    const auto face =
        family ? family->fontDescriptorAtIndex(m_facePopup->indexOfSelectedItem()) : nullptr;
    // An index without a family or face, such as that of an empty popup, changes nothing.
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
    // The popups show the colours of the first style, even when the others differ.
    const auto first = m_viewModels.isEmpty() ? nullptr : m_viewModels.first();
    // Text takes no gradations, a shadow only plain colours.
    const unsigned text = VRNColorListAllColors & ~VRNColorListGradations;
    // The numbers are the tags set in loadWindow(); the colour shown in a popup and the one it
    // writes must have the same type.
    fillColorPopup(*m_colorPopup, text, first ? first->colorForType(0) : nullptr);
    fillColorPopup(*m_underlineColorPopup, text, first ? first->colorForType(4) : nullptr);
    fillColorPopup(*m_strikethroughColorPopup, text, first ? first->colorForType(2) : nullptr);
    fillColorPopup(*m_outlineColorPopup, text, first ? first->colorForType(3) : nullptr);
    // The shadow colour is read by its key, as takeColor() writes it, and not through
    // colorForType().
    fillColorPopup(
        *m_shadowColorPopup, VRNColorListPlainColors,
        first ? objectFromVariant<KPLColor>(first->valueForKey(QStringLiteral("shadowColor")))
              : nullptr);
}

void DDVEditTextStyleDialogController::fillColorPopup(PopUpButton &popup, unsigned listType,
                                                      const std::shared_ptr<KPLColor> &current)
{
    // Cleared before the test below, so without a colour manager the popup ends up empty and keeps
    // no entries from the last run.
    popup.removeAllItems();
    if (!m_colorManagerViewModel)
        return;
    const MenuPtr menu =
        m_colorManagerViewModel->colorMenuWithColorsOfListType(listType, false, Size(12, 12));
    for (const MenuItemPtr &item : menu->itemArray())
        popup.addItem(item);
    // Stays -1, meaning no selection, when the style has no such colour or the list does not
    // contain it.
    int index = -1;
    for (int i = 0; current && i < popup.numberOfItems(); ++i) {
        // Entries that carry no colour view model give null here and are passed over.
        const auto viewModel = std::dynamic_pointer_cast<VRNKPLColorViewModel>(
            objectFromVariant(popup.itemAtIndex(i)->representedObject()));
        // Compares the colour objects themselves, not their values, so another colour that merely
        // looks the same is not selected.
        if (viewModel && viewModel->color() == current)
            index = i;
    }
    popup.selectItemAtIndex(index);
}

void DDVEditTextStyleDialogController::takeColor(Object *sender)
{
    // Any sender other than a popup is treated as the text colour popup, whose tag is 0.
    auto *popup = dynamic_cast<PopUpButton *>(sender);
    if (!popup)
        popup = m_colorPopup.get();
    const long type = popup->tag();
    const MenuItemPtr item = popup->selectedItem();
    const auto viewModel = item ? std::dynamic_pointer_cast<VRNKPLColorViewModel>(
                                      objectFromVariant(item->representedObject()))
                                : nullptr;
    // An entry without a colour, or a popup with nothing selected, leaves the styles unchanged.
    if (!viewModel || !viewModel->color())
        return;
    const auto color = viewModel->color();
    // Styles that already have the colour are skipped in both branches, so choosing the current
    // colour again writes nothing.
    for (const auto &style : std::as_const(m_viewModels)) {
        if (type == ShadowColorTag) {
            const QString key = QStringLiteral("shadowColor");
            if (objectFromVariant<KPLColor>(style->valueForKey(key)) != color)
                style->setValueForKey(toVariant(color), key);
        } else if (style->colorForType(int(type)) != color) {
            style->setColorForType(color, int(type));
        }
    }
}

void DDVEditTextStyleDialogController::updatePreview()
{
    // The observer can call this after the styles were let go; with none left the preview keeps
    // its last look.
    if (!m_preview || m_viewModels.isEmpty())
        return;
    TextStorage *storage = m_preview->textStorage();
    if (!storage)
        return;
    // The preview takes the attributes of the last edited style, while the font and colour popups
    // show the first; with one style they are the same.
    AttributeDictionary attributes =
        m_viewModels.last()->valueForKey(TextStyleAttributesKey).toMap();
    const auto font = attributes.value(FontAttributeName).value<Font>();
    // Only this copy of the attributes gets the smaller font: a 96 point style is previewed at 72
    // points and stays at 96, and a 48 point style is shown as it is.
    if (font.isValid() && font.pointSize() > TextStylePreviewMaximumSize)
        if (const auto smaller = font.withSize(TextStylePreviewMaximumSize))
            attributes.insert(FontAttributeName, QVariant::fromValue(*smaller));
    // The attributes are replaced over the whole length while the characters stay, so the user's
    // own sample survives each change.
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
        // Skipped while the popups are being filled by code: showFont() clears m_updating when it
        // ends, which would lift the guard too early for the method that set it.
        if (!m_updating)
            showFont();
        return;
    }
    // Key paths this class does not observe itself belong to the base class and are passed on.
    WindowController::observeValueForKeyPath(keyPath, object, change, context);
}

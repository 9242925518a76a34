/*
 * Shows the attributes of the text being edited in a fixed column of controls and writes changes
 * back to its selected runs. Notifications tell the pane which text is edited; it keeps that in
 * m_sharing, takes the attribute run proxies from it and hands them to m_proxyController, to which
 * the binder ties most controls in both directions. The two font popups are not bound:
 * updateFontSelection selects their items, and their actions write the chosen face through the
 * same controller. init must run before loadView, and loadView before viewDidLoad, because each
 * uses objects the earlier one made.
 */
#include "DDVTextInspectorPane.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"

#include "Views/VRNSorvinaDocumentView/VRNSorvinaDocumentView.h"

#include "DocumentModel/KPLDocController/KPLDocController.h"
#include "DocumentModel/KPLTextContainerView/KPLTextContainerView.h"
#include "DocumentModel/KPLTextContainerView/KPLTextContainerViewSharing.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "TextSystem/VRNTextAttributeRunProxy/VRNTextAttributeRunProxy.h"
#include "TextSystem/VRNTextContainerView/VRNTextContainerView.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/Fonts/VRNFontDescriptor.h"
#include "AppKit/Fonts/VRNFontFamiliesContainer.h"
#include "AppKit/Fonts/VRNFontManager.h"
#include "AppKit/QORBinding/QORArrayController.h"
#include "AppKit/QORBinding/QORBinder.h"

#include "Interface/Button.h"
#include "Interface/ComboBox.h"
#include "Interface/PopUpButton.h"
#include "Interface/SegmentedControl.h"
#include "Interface/Slider.h"
#include "Interface/TextField.h"
#include "Text/Font.h"
#include "Text/TextAttributes.h"

#include <QCursor>
#include <QMenu>

using namespace platform;

const QString DDVTextInspectorPaneIdentifier = QStringLiteral("DDVTextInspectorPane");

// The names registered here must match the strings given to setAction in loadView, including the
// colon at the end.
PLATFORM_DEFINE_CLASS(DDVTextInspectorPane, [](Class &c) {
    c.addAction(QStringLiteral("fontFamilyChanged:"), &DDVTextInspectorPane::fontFamilyChanged);
    c.addAction(QStringLiteral("fontTraitChanged:"), &DDVTextInspectorPane::fontTraitChanged);
    c.addAction(QStringLiteral("showActionMenu:"), &DDVTextInspectorPane::showActionMenu);
})

namespace {

// The lowest row in loadView starts 422 below the top and is 24 high, so it ends at 446 and leaves
// 6 free. A further row needs a larger height here; the rows above keep their distance from the
// top, since they are placed from there.
constexpr double TextPaneHeight = 452;

const QList<float> &expansionFactors()
{
    // After 1.30 the step becomes 0.10.
    static const QList<float> factors = {0.65f, 0.70f, 0.75f, 0.80f, 0.85f, 0.90f, 0.95f, 1.00f,
                                         1.05f, 1.10f, 1.15f, 1.20f, 1.25f, 1.30f, 1.40f, 1.50f};
    return factors;
}

const QList<float> &skewFactors()
{
    // Falls in steps of 2.5 from 15 to -15, which makes 13 entries with 0 in the middle.
    static const QList<float> factors = {15,    12.5f, 10,    7.5f, 5,      2.5f, 0,
                                         -2.5f, -5,    -7.5f, -10,  -12.5f, -15};
    return factors;
}

// Makes a static label. The fallback is used when the string lookup gives an empty text. Both key
// and fallback are read as Latin-1, so a fallback with characters outside that set would come out
// garbled.
std::shared_ptr<TextField> textPaneLabel(const Rect &frame, const char *key, const char *fallback)
{
    const QString text = ddvInspectorString(QString::fromLatin1(key));
    auto field = create<TextField>(frame);
    field->setStringValue(text.isEmpty() ? QString::fromLatin1(fallback) : text);
    field->setEditable(false);
    field->setSelectable(false);
    field->setBezeled(false);
    field->setDrawsBackground(false);
    return field;
}

// The font of the first selected range, as the pane shows it: the typing
// attributes' font when there are typing attributes (it counts for the
// whole range), else the stored font when one font covers the whole range.
std::optional<Font> textPaneFontOfRange(const Range &range, const AttributeDictionary &typing,
                                        const AttributedString *storage)
{
    // Typing attributes decide alone when there are some: if they carry no usable font, the result
    // is empty and the stored text is not consulted.
    if (!typing.isEmpty()) {
        const QVariant font = typing.value(FontAttributeName);
        if (!font.canConvert<Font>() || !font.isValid())
            return std::nullopt;
        return font.value<Font>();
    }
    // An insertion point behind the last character has no stored character to read, so it gives no
    // font. For a text of length 10, location 10 already stops here.
    if (!storage || range.location < 0 || range.location >= storage->length())
        return std::nullopt;
    Range effective;
    QVariant font = storage->attribute(FontAttributeName, range.location, &effective, range);
    if (!font.isValid() && effective.max() < range.max())
        font = storage->attribute(FontAttributeName, effective.max(), &effective, range);
    // Only a font that covers exactly the whole range counts. For the range from 0 with length 10
    // whose first 4 characters are in one font and the rest in another, the effective range has
    // length 4, so the result is empty and the popups show no selection.
    if (!font.isValid() || effective != range)
        return std::nullopt;
    return font.value<Font>();
}

// Copies an item together with its submenus, calling itself for each entry, so that the text
// view's own menu keeps its items. Target, action, tag and represented object are carried over, so
// choosing the copy sends the same action to the same target as the original.
MenuItemPtr textPaneCopyOfItem(const MenuItem &item)
{
    if (item.isSeparatorItem())
        return MenuItem::separatorItem();
    auto copy = create<MenuItem>(item.title(), item.action(), item.keyEquivalent());
    copy->setKeyEquivalentModifierMask(item.keyEquivalentModifierMask());
    copy->setTarget(item.target());
    copy->setTag(item.tag());
    copy->setRepresentedObject(item.representedObject());
    copy->setState(item.state());
    if (item.hasSubmenu()) {
        auto submenu = create<Menu>(item.submenu()->title());
        for (const MenuItemPtr &entry : item.submenu()->itemArray())
            submenu->addItem(textPaneCopyOfItem(*entry));
        copy->setSubmenu(submenu);
    }
    return copy;
}

} // namespace

DDVTextInspectorPane::DDVTextInspectorPane() = default;

// The observer blocks hold the pane only weakly, so they do not keep it from being destroyed; the
// tokens still have to be given back to the center here. The binder is missing when init never
// ran.
DDVTextInspectorPane::~DDVTextInspectorPane()
{
    for (const auto &token : m_observers)
        NotificationCenter::defaultCenter()->removeObserver(token);
    if (m_binder)
        m_binder->unbindAll();
}

void DDVTextInspectorPane::init()
{
    VRNInspectorPaneController::init();
    setTitle(ddvInspectorString(QStringLiteral("DDVTextInspectorTitle")));
    // Has to be set before the view loads: updateFontFamilyPopup and updateFontSelection use the
    // container without a null check.
    m_families = VRNFontManager::sharedFontManager()->fontFamiliesContainer();
    m_proxyController = create<QORArrayController>();
    // With all content selected, the "selection." key paths in bindControls and the writes of the
    // font popups reach every proxy, not just one.
    m_proxyController->setSelectsAll(true);
    m_binder = create<QORBinder>();
}

QString DDVTextInspectorPane::paneIdentifier() const
{
    return DDVTextInspectorPaneIdentifier;
}

const Class &DDVTextInspectorPane::inspectsClass() const
{
    return staticClass();
}

// Replaces the controller's content, from which the bound controls take their values. An empty
// list leaves them without a selection, so they show the placeholder for that case.
void DDVTextInspectorPane::setAttributeRunProxies(
    const QList<std::shared_ptr<VRNTextAttributeRunProxy>> &proxies)
{
    m_proxies = proxies;
    QList<ObjectPtr> content;
    for (const auto &proxy : proxies)
        content.append(proxy);
    m_proxyController->setContent(content);
}

// Searches in the order loadView added the controls, and the first match wins. The key
// "fontPointSize" is there twice, so this returns the number field and not the slider. An unknown
// name gives null.
std::shared_ptr<Control> DDVTextInspectorPane::controlNamed(const QString &name) const
{
    for (const auto &[key, control] : m_boundControls)
        if (key == name)
            return control;
    if (name == QStringLiteral("expansionFactor"))
        return m_expansionFactor;
    // The skew box is bound under the key "obliqueness", so the loop above does not find it by
    // this name.
    if (name == QStringLiteral("skewFactor"))
        return m_skewFactor;
    return nullptr;
}

void DDVTextInspectorPane::loadView()
{
    auto view = create<View>(Rect(0, 0, PaneWidth, TextPaneHeight));
    // Turns a distance from the top edge into a frame measured from the bottom. The family popup,
    // 8 from the top and 26 high, gets y = 452 - 8 - 26 = 418.
    const auto at = [](double x, double top, double w, double h) {
        return Rect(x, TextPaneHeight - top - h, w, h);
    };
    // The label is 20 high and starts 2 below the given top, so beside a 24 high field with the
    // same top both have the same middle: for kerning at 68 the label runs from 70 to 90 and the
    // field from 68 to 92.
    const auto label = [&](double x, double top, double w, const char *key, const char *fallback) {
        view->addSubview(textPaneLabel(at(x, top + 2, w, 20), key, fallback));
    };
    // Adds the control to the view and to m_boundControls. The key serves twice: bindControls
    // appends it to "selection." as the attribute to show, and viewDidLoad registers the control
    // under it. A control that skips this helper is not bound.
    const auto bound = [&](const QString &key, const std::shared_ptr<Control> &control) {
        view->addSubview(control);
        m_boundControls.append({key, control});
        return control;
    };
    // A number in points shown in the unit of the user's choice of that
    // field style (2 font, 3 line, 4 text ruler).
    const auto number = [&](const QString &key, const Rect &frame, unsigned style) {
        auto field = create<VRNNumberField>(frame);
        field->setFieldStyle(style);
        field->setNormalizeToPointUnitType(true);
        bound(key, field);
        return field;
    };
    const auto check = [&](const QString &key, const Rect &frame, const char *titleKey,
                           const char *fallback) {
        const QString text = ddvInspectorString(QString::fromLatin1(titleKey));
        bound(key, create<Button>(frame, text.isEmpty() ? QString::fromLatin1(fallback) : text,
                                  ButtonType::Switch));
    };

    m_fontFamilyPopup = create<PopUpButton>(at(8, 8, 248, 26));
    m_fontFamilyPopup->setTarget(self());
    m_fontFamilyPopup->setAction(QStringLiteral("fontFamilyChanged:"));
    view->addSubview(m_fontFamilyPopup);
    m_fontTraitPopup = create<PopUpButton>(at(8, 38, 150, 26));
    m_fontTraitPopup->setTarget(self());
    m_fontTraitPopup->setAction(QStringLiteral("fontTraitChanged:"));
    view->addSubview(m_fontTraitPopup);
    // The size field has to be added before the slider that shares its key, because controlNamed
    // and the control table in viewDidLoad give the plain name to whichever comes first.
    number(QStringLiteral("fontPointSize"), at(164, 38, 56, 24), 2)->setMinimum(0.1);
    m_actionButton = create<Button>(at(224, 38, 32, 24), QStringLiteral("\u2026"));
    m_actionButton->setTarget(self());
    m_actionButton->setAction(QStringLiteral("showActionMenu:"));
    view->addSubview(m_actionButton);
    m_actionMenu = create<Menu>();
    // This blank item must stay at index 0. menuNeedsUpdate clears the menu down to one item, so
    // without it the first copied entry would survive each rebuild and then appear twice.
    m_actionMenu->addItemWithTitle(QString(), QString());
    m_actionMenu->setDelegate(this);

    auto slider = create<Slider>(at(8, 68, 150, 22));
    // The slider spans 1 to 144, while the field bound to the same size goes down to 0.1 and gets
    // no upper limit here.
    slider->setMinValue(1);
    slider->setMaxValue(144);
    bound(QStringLiteral("fontPointSize"), slider);
    label(164, 68, 44, "DDVTextInspectorKerning", "Kern");
    number(QStringLiteral("kerning"), at(208, 68, 48, 24), 2);

    check(QStringLiteral("hasUnderline"), at(8, 96, 120, 20), "DDVTextInspectorUnderline",
          "Underline");
    check(QStringLiteral("strikethrough"), at(132, 96, 124, 20), "DDVTextInspectorStrikethrough",
          "Strikethrough");
    check(QStringLiteral("strokes"), at(8, 120, 80, 20), "DDVTextInspectorOutline", "Outline");
    label(92, 120, 40, "DDVTextInspectorWidth", "Width");
    number(QStringLiteral("strokeWidth"), at(132, 118, 48, 24), 0);
    auto outlineKind = create<SegmentedControl>(at(184, 118, 72, 24));
    outlineKind->setSegmentCount(2);
    outlineKind->setLabel(QStringLiteral("\u25a1"), 0);
    outlineKind->setLabel(QStringLiteral("\u25a0"), 1);
    bound(QStringLiteral("strokeType"), outlineKind);
    check(QStringLiteral("hasShadow"), at(8, 146, 80, 20), "DDVTextInspectorShadow", "Shadow");
    number(QStringLiteral("shadowBlurRadius"), at(92, 144, 52, 24), 2);
    number(QStringLiteral("shadowXOffset"), at(148, 144, 52, 24), 2);
    number(QStringLiteral("shadowYOffset"), at(204, 144, 52, 24), 2);
    check(QStringLiteral("superscript"), at(8, 172, 120, 20), "DDVTextInspectorSuperscript",
          "Superscript");
    check(QStringLiteral("subscript"), at(132, 172, 124, 20), "DDVTextInspectorSubscript",
          "Subscript");
    check(QStringLiteral("expanded"), at(8, 198, 100, 20), "DDVTextInspectorExpansion",
          "Expansion");
    m_expansionFactor = create<ComboBox>(at(132, 196, 124, 26));
    bound(QStringLiteral("expansionFactor"), m_expansionFactor);
    check(QStringLiteral("obliqued"), at(8, 226, 100, 20), "DDVTextInspectorSkew", "Skew");
    m_skewFactor = create<ComboBox>(at(132, 224, 124, 26));
    bound(QStringLiteral("obliqueness"), m_skewFactor);
    label(8, 254, 120, "DDVTextInspectorBaselineOffset", "Baseline offset");
    number(QStringLiteral("baselineOffset"), at(132, 254, 60, 24), 2);

    auto alignment = create<SegmentedControl>(at(8, 286, 160, 24));
    alignment->setSegmentCount(5);
    const char *const alignmentLabels[] = {"\u21e4", "\u21e5", "\u2194", "\u2261", "\u2022"};
    // The arrows and signs lie outside Latin-1, hence fromUtf8. The segment count, the label array
    // and this loop all say 5 and have to change together.
    for (int i = 0; i < 5; ++i)
        alignment->setLabel(QString::fromUtf8(alignmentLabels[i]), i);
    bound(QStringLiteral("paragraphAlignment"), alignment);
    auto direction = create<SegmentedControl>(at(176, 286, 80, 24));
    direction->setSegmentCount(2);
    direction->setLabel(QStringLiteral("\u2192"), 0);
    direction->setLabel(QStringLiteral("\u2190"), 1);
    bound(QStringLiteral("baseWritingDirection"), direction);

    label(8, 318, 248, "DDVTextInspectorIndents", "First, left, right");
    number(QStringLiteral("firstLineHeadIndent"), at(8, 340, 76, 24), 4);
    number(QStringLiteral("headIndent"), at(94, 340, 76, 24), 4);
    number(QStringLiteral("tailIndent"), at(180, 340, 76, 24), 4);
    label(8, 370, 248, "DDVTextInspectorSpacing", "Line, before, after");
    number(QStringLiteral("lineSpacing"), at(8, 392, 76, 24), 3);
    number(QStringLiteral("paragraphSpacingBefore"), at(94, 392, 76, 24), 3);
    number(QStringLiteral("paragraphSpacing"), at(180, 392, 76, 24), 3);
    label(8, 424, 80, "DDVTextInspectorLineHeight", "Line height");
    number(QStringLiteral("minimumLineHeight"), at(94, 422, 76, 24), 3);
    number(QStringLiteral("maximumLineHeight"), at(180, 422, 76, 24), 3);

    setView(view);
}

void DDVTextInspectorPane::viewDidLoad()
{
    VRNInspectorPaneController::viewDidLoad();
    // A strong pointer in the observer blocks would let the notification center keep the pane
    // alive. Locking the weak one holds the pane for the length of a call and does nothing once it
    // is gone.
    std::weak_ptr<DDVTextInspectorPane> weak =
        std::static_pointer_cast<DDVTextInspectorPane>(self());
    const auto center = NotificationCenter::defaultCenter();
    // The null object means notifications from every sender arrive here; the handler works out
    // from the notification's object which text is meant.
    m_observers.append(center->addObserver(VRNSorvinaDocumentViewTextSelectionDidChangeNotification,
                                           nullptr, [weak](const NotificationPtr &notification) {
                                               if (auto pane = weak.lock())
                                                   pane->handleTextSelectionChange(notification);
                                           }));
    m_observers.append(center->addObserver(VRNFontManagerDidRebuildFontFamiliesContainer, nullptr,
                                           [weak](const NotificationPtr &) {
                                               if (auto pane = weak.lock())
                                                   pane->handleFontFamiliesRebuilt();
                                           }));
    m_observers.append(
        center->addObserver(KPLTextContainerViewDidChangeAttributeRunProxiesNotification, nullptr,
                            [weak](const NotificationPtr &) {
                                if (auto pane = weak.lock()) {
                                    pane->updateAttributeRunProxies();
                                    pane->updateFontSelection();
                                }
                            }));

    m_expansionFactor->removeAllItems();
    m_skewFactor->removeAllItems();
    // The widening keeps the rounding of the float: 1.10f becomes about 1.10000002, not the double
    // 1.1. Code that compares with these items has to allow for that.
    for (float factor : expansionFactors())
        m_expansionFactor->addItemWithObjectValue(double(factor));
    for (float factor : skewFactors())
        m_skewFactor->addItemWithObjectValue(double(factor));
    m_expansionFactor->setNumberOfVisibleItems(m_expansionFactor->numberOfItems());
    m_skewFactor->setNumberOfVisibleItems(m_skewFactor->numberOfItems());
    bindControls();
    // The controls by name: the popups and the bound controls by their key
    // (the font size field as "fontPointSize", its slider as
    // "fontPointSizeSlider").
    ControlTable controls = {{QStringLiteral("fontFamilyPopup"), m_fontFamilyPopup},
                             {QStringLiteral("fontTraitPopup"), m_fontTraitPopup},
                             {QStringLiteral("actionButton"), m_actionButton}};
    // The name is chosen before the insert, so the first control of a key keeps the plain key and
    // the second gets the suffix. This works for two controls per key; a third would get the
    // "Slider" name again.
    for (const auto &[key, control] : m_boundControls)
        controls.insert(controls.contains(key) ? key + QStringLiteral("Slider") : key, control);
    registerInspectorControls(controls);

    // The family popup has to be filled before updateFontSelection, which selects its items by
    // index.
    updateFontFamilyPopup();
    updateAttributeRunProxies();
    updateFontSelection();
}

// Each control follows its key across all selected runs, for example "selection.kerning". Without
// runs the placeholder is empty; when the runs disagree, say sizes 12 and 18, an en dash stands in
// for the value.
void DDVTextInspectorPane::bindControls()
{
    QORBinder::Options options;
    options.placeholders.noSelection = QString();
    options.placeholders.multipleValues = QStringLiteral("\u2013");
    for (const auto &[key, control] : m_boundControls)
        m_binder->bind(control, m_proxyController, QStringLiteral("selection.") + key, options);
}

void DDVTextInspectorPane::inspectDocument(const std::shared_ptr<Document> &document)
{
    VRNInspectorPaneController::inspectDocument(document);
    const auto vrnDocument = std::dynamic_pointer_cast<VRNDocument>(document);
    const auto model = vrnDocument ? vrnDocument->documentViewModel() : nullptr;
    // The edited text belongs to the former document, so it is dropped when the model changes. The
    // pane then shows no text until a selection notification names a new one. Inspecting the same
    // model again keeps the text.
    if (model != m_documentViewModel) {
        m_documentViewModel = model;
        m_sharing.reset();
    }
    // The popups are made in loadView, so before that only the state is updated; viewDidLoad does
    // the first refresh.
    if (!isViewLoaded())
        return;
    updateAttributeRunProxies();
    updateFontSelection();
}

void DDVTextInspectorPane::handleTextSelectionChange(const NotificationPtr &notification)
{
    auto sharing = std::dynamic_pointer_cast<KPLTextContainerViewSharing>(notification->object());
    if (sharing) {
        KPLTextContainerView *view = sharing->currentTextContainerView();
        // A text counts as edited only while it has a text view and a selection. Otherwise the
        // sharing object is treated as none, which empties the controls and disables the font
        // popups.
        if (!view || !view->hasTextView() || view->selectedRange().location == Range::NotFound)
            sharing.reset();
    }
    // A selection that moves within the same text keeps the same sharing object and ends here. The
    // refresh for it comes from the observer of the changed attribute run proxies.
    if (sharing == m_sharing)
        return;
    m_sharing = sharing;
    updateAttributeRunProxies();
    updateFontSelection();
}

void DDVTextInspectorPane::handleFontFamiliesRebuilt()
{
    // The old container no longer matches the fonts, and the popup's items hold families from it.
    // The popup is therefore refilled first, and only then is the selection looked up in the new
    // container.
    m_families = VRNFontManager::sharedFontManager()->fontFamiliesContainer();
    updateFontFamilyPopup();
    updateAttributeRunProxies();
    updateFontSelection();
}

void DDVTextInspectorPane::updateAttributeRunProxies()
{
    setAttributeRunProxies(m_sharing ? m_sharing->attributeRunProxies()
                                     : QList<std::shared_ptr<VRNTextAttributeRunProxy>>());
}

void DDVTextInspectorPane::updateFontFamilyPopup()
{
    m_fontFamilyPopup->removeAllItems();
    for (const VRNFontFamilyPtr &family : m_families->fontFamilies()) {
        const QString name = family->fontFamilyName();
        if (name.isEmpty())
            continue;
        // A second family of the same name takes the place of the first.
        const int existing = m_fontFamilyPopup->indexOfItemWithTitle(name);
        if (existing >= 0)
            m_fontFamilyPopup->removeItemAtIndex(existing);
        auto item = create<MenuItem>(name, QString());
        // fontFamilyChanged reads the family back from the item, so it needs no search by title.
        item->setRepresentedObject(toVariant(family));
        if (existing >= 0)
            m_fontFamilyPopup->insertItem(item, existing);
        else
            m_fontFamilyPopup->addItem(item);
    }
}

// Lists the faces in the order of the family's descriptors, which updateFontSelection relies on
// when it selects by face index. Without a family the popup ends up empty.
void DDVTextInspectorPane::updateFontTraitPopup(const std::shared_ptr<VRNFontFamily> &family)
{
    m_fontTraitPopup->removeAllItems();
    if (!family)
        return;
    for (const VRNFontDescriptorPtr &face : family->fontDescriptors()) {
        auto item = create<MenuItem>(face->familyNameComplement(), QString());
        item->setRepresentedObject(toVariant(face));
        m_fontTraitPopup->addItem(item);
    }
}

void DDVTextInspectorPane::updateFontSelection()
{
    // Without an edited text the popups show the first family and its faces, disabled, instead of
    // staying blank.
    if (!m_sharing) {
        if (m_families->countFontFamilies() > 0) {
            if (m_fontFamilyPopup->numberOfItems() > 0)
                m_fontFamilyPopup->selectItemAtIndex(0);
            updateFontTraitPopup(m_families->fontFamilyAtIndex(0));
        }
        m_fontFamilyPopup->setEnabled(false);
        m_fontTraitPopup->setEnabled(false);
        return;
    }
    m_fontFamilyPopup->setEnabled(true);
    m_fontTraitPopup->setEnabled(true);
    // Both indexes stay at NotFound unless a font is found and the container knows its PostScript
    // name, so every failed step below ends in the same cleared selection.
    qint64 familyIndex = Range::NotFound;
    qint64 faceIndex = Range::NotFound;
    KPLTextContainerView *view = m_sharing->currentTextContainerView();
    if (view && view->hasTextView()) {
        const QList<Range> ranges = view->selectedRanges();
        if (!ranges.isEmpty()) {
            // Only the first selected range is looked at; with several ranges the popups show its
            // font even when the others differ.
            const std::optional<Font> font = textPaneFontOfRange(
                ranges.first(), view->textView()->typingAttributes(), m_sharing->textStorage());
            if (font)
                m_families->indexOfFontFamily(&familyIndex, &faceIndex, font->postScriptName());
        }
    }
    if (familyIndex == Range::NotFound || faceIndex == Range::NotFound) {
        m_fontFamilyPopup->selectItemAtIndex(-1);
        m_fontTraitPopup->selectItemAtIndex(-1);
        return;
    }
    if (familyIndex < m_fontFamilyPopup->numberOfItems())
        m_fontFamilyPopup->selectItemAtIndex(int(familyIndex));
    // The faces must be those of the found family before the face index is applied, since the
    // index counts within that family.
    updateFontTraitPopup(m_families->fontFamilyAtIndex(familyIndex));
    m_fontTraitPopup->selectItemAtIndex(int(faceIndex));
}

void DDVTextInspectorPane::fontFamilyChanged(Object *)
{
    const MenuItemPtr item = m_fontFamilyPopup->selectedItem();
    const auto family =
        item ? objectFromVariant<VRNFontFamily>(item->representedObject()) : nullptr;
    if (!family)
        return;
    updateFontTraitPopup(family);
    // Read after the refill, so the face belongs to the newly chosen family. The face selected
    // before is not looked for in the new family, and without a selected item the text stays
    // unchanged.
    const MenuItemPtr faceItem = m_fontTraitPopup->selectedItem();
    const auto face =
        faceItem ? objectFromVariant<VRNFontDescriptor>(faceItem->representedObject()) : nullptr;
    if (face)
        m_proxyController->setSelectionValueForKey(toVariant(face),
                                                   QStringLiteral("fontDescriptor"));
}

void DDVTextInspectorPane::fontTraitChanged(Object *)
{
    const MenuItemPtr item = m_fontTraitPopup->selectedItem();
    const auto face =
        item ? objectFromVariant<VRNFontDescriptor>(item->representedObject()) : nullptr;
    if (face)
        m_proxyController->setSelectionValueForKey(toVariant(face),
                                                   QStringLiteral("fontDescriptor"));
}

void DDVTextInspectorPane::menuNeedsUpdate(Menu &menu)
{
    // The pane may be asked about another menu as delegate; only its own action menu is rebuilt.
    if (&menu != m_actionMenu.get())
        return;
    // The title item stays; the rest are copies of the edited text's menu.
    while (menu.numberOfItems() > 1)
        menu.removeItem(menu.itemAtIndex(menu.numberOfItems() - 1));
    KPLTextContainerView *view = m_sharing ? m_sharing->currentTextContainerView() : nullptr;
    if (!view || !view->hasTextView())
        return;
    // A text view without a menu of its own gets the default one. If there is none either, only
    // the title item remains.
    MenuPtr textMenu = view->textView()->menu();
    if (!textMenu)
        textMenu = VRNTextContainerView::defaultMenu();
    if (!textMenu)
        return;
    for (const MenuItemPtr &item : textMenu->itemArray())
        menu.addItem(textPaneCopyOfItem(*item));
}

void DDVTextInspectorPane::showActionMenu(Object *)
{
    // Rebuilt on every click, so the entries match the text edited now. The rebuild clears the old
    // copies first, so running it more than once adds no doubles.
    menuNeedsUpdate(*m_actionMenu);
    m_actionMenu->update();
    if (QMenu *menu = m_actionMenu->qMenu())
        menu->popup(QCursor::pos());
}

/*
 * Adds a hyphenation checkbox and a language pop-up to a pane of text frame numbers. loadView
 * builds the rows and registers the two extra keys for watching; showValues brings the controls in
 * line with the inspected objects. The two actions write a choice back and call showValues again.
 * Each language item carries its locale identifier as represented object, and both the selection
 * and the write go by that, not by the title.
 */
#include "DDVTextContentInspectorViewController.h"

#include "DocumentEditors/Abstract/DDVPlugInStrings.h"
#include "Inspectors/DDVInspectedValues/DDVInspectedValues.h"
#include "Inspectors/DDVInspectedValues/DDVStyleEditorControls.h"

#include "Application/VRNHyphenationLanguages/VRNHyphenationLanguages.h"
#include "EditModes/DDVTextEditMode/DDVSpellChecker.h"

#include "Categories/QORLocaleEntity.h"

#include "Documents/DocumentController.h"
#include "Interface/Button.h"
#include "Interface/MenuItem.h"
#include "Interface/PopUpButton.h"
#include "Interface/TextField.h"
#include "Runtime/Error.h"

#include <QComboBox>
#include <QStandardItemModel>

using namespace platform;

// These names must match the strings given to setAction in loadView.
PLATFORM_DEFINE_CLASS(DDVTextContentInspectorViewController, [](Class &c) {
    c.addAction(QStringLiteral("takeLanguage:"),
                &DDVTextContentInspectorViewController::takeLanguage);
    c.addAction(QStringLiteral("takeHyphenation:"),
                &DDVTextContentInspectorViewController::takeHyphenation);
})

namespace {

const QString TextContentLanguageKey = QStringLiteral("localeIdentifier");
const QString TextContentHyphenationKey = QStringLiteral("hyphenationFactor");
// The factor a text frame is made with: words are broken where a line would
// otherwise be left less than nine tenths full.
constexpr double TextContentHyphenationOn = 0.9;

// The name shown for a language identifier.
QString textContentLanguageName(const QString &identifier)
{
    const auto entity = QORLocaleEntity::entityForLocaleIdentifier(identifier);
    // Without an entity for the identifier, the raw identifier serves as the name, so the menu
    // item is not left blank.
    return entity ? entity->displayName() : identifier;
}

} // namespace

void DDVTextContentInspectorViewController::loadView()
{
    // Must come first, as the rows below are added to the view it builds. They stay under y 60,
    // the last argument: the checkbox spans 40 to 60 and the pop-up 8 to 32.
    buildView(
        {{"DDVTextContentColumns", "Columns", "textColumnNumber", {}},
         {"DDVTextContentGutter", "Gutter", "textFrameBarWidth", {}, true},
         {"DDVTextContentInsetTop", "Inset top", "topContentInflowDistance", {}, true},
         {"DDVTextContentInsetBottom", "Inset bottom", "bottomContentInflowDistance", {}, true},
         {"DDVTextContentInsetLeft", "Inset left", "leftContentInflowDistance", {}, true},
         {"DDVTextContentInsetRight", "Inset right", "rightContentInflowDistance", {}, true}},
        60);
    // Whether the text's words are broken at the line ends, above the
    // language they are broken in.
    m_hyphenateBox =
        create<Button>(Rect(8, 40, 248, 20),
                       ddvLocalizedString(QStringLiteral("DDVTextContentHyphenate"),
                                          QStringLiteral("Inspector"), QStringLiteral("Hyphenate")),
                       ButtonType::Switch);
    m_hyphenateBox->setTarget(self());
    m_hyphenateBox->setAction(QStringLiteral("takeHyphenation:"));
    view()->addSubview(m_hyphenateBox);
    addWatchedKey(TextContentHyphenationKey);
    // The language row at the bottom, below the six rows of numbers.
    view()->addSubview(
        ddveditor::label(Rect(8, 12, 130, 18), "DDVTextContentLanguage", "Language"));
    m_languagesPopup = create<PopUpButton>(Rect(140, 8, 116, 24));
    m_languagesPopup->setTarget(self());
    m_languagesPopup->setAction(QStringLiteral("takeLanguage:"));
    view()->addSubview(m_languagesPopup);
    addWatchedKey(TextContentLanguageKey);
    // No language is known yet, so this adds the default entry, the separator and the available
    // languages. showValues fills the menu again when it needs another entry.
    fillLanguageMenu(QString());
}

void DDVTextContentInspectorViewController::fillLanguageMenu(const QString &shownIdentifier)
{
    // Asked each time: the hyphenation plug-in may load after the pane.
    // The languages text can be hyphenated or spelled in.
    m_localeEntities =
        VRNHyphenationLanguages::localeEntities(DDVSpellChecker::availableLanguages());
    // Starting from an empty menu also drops an extra entry that an earlier text's language had
    // added at the end.
    m_languagesPopup->removeAllItems();
    auto first =
        create<MenuItem>(ddvLocalizedString(QStringLiteral("DDVTextContentLanguageDefault"),
                                            QStringLiteral("Inspector"), QStringLiteral("Default")),
                         QString());
    // The default entry stands for no language: takeLanguage writes this empty identifier when it
    // is chosen.
    first->setRepresentedObject(QString());
    m_languagesPopup->addItem(first);
    // The first entry stands apart from the languages.
    auto separator = MenuItem::separatorItem();
    // The marker keeps the separator apart from the default entry, and takeLanguage checks for it
    // before writing.
    separator->setRepresentedObject(separatorMarker());
    m_languagesPopup->addItem(separator);
    // An empty identifier is already covered by the default entry and needs no extra item.
    bool listed = shownIdentifier.isEmpty();
    for (const auto &entity : std::as_const(m_localeEntities)) {
        auto item = create<MenuItem>(entity->displayName(), QString());
        item->setRepresentedObject(entity->localeIdentifier());
        m_languagesPopup->addItem(item);
        listed = listed || entity->localeIdentifier() == shownIdentifier;
    }
    // A language the text has but no dictionary offers is shown as it is.
    if (!listed) {
        auto item = create<MenuItem>(textContentLanguageName(shownIdentifier), QString());
        item->setRepresentedObject(shownIdentifier);
        m_languagesPopup->addItem(item);
    }
    // The separator draws as a line and cannot be chosen.
    if (auto *combo = qobject_cast<QComboBox *>(m_languagesPopup->controlWidget())) {
        m_languagesPopup->cellDidChange();
        if (auto *model = qobject_cast<QStandardItemModel *>(combo->model());
            model && model->rowCount() > 1) {
            // Row 1 is the separator, right after the default entry in row 0; an entry put before
            // it would shift this index. Qt's combo box draws a row as a line when its accessible
            // description is "separator".
            combo->setItemData(1, QStringLiteral("separator"), Qt::AccessibleDescriptionRole);
            if (QStandardItem *row = model->item(1))
                row->setFlags(Qt::NoItemFlags);
        }
    }
}

void DDVTextContentInspectorViewController::showValues()
{
    DDVContentSubPane::showValues();
    // Until loadView has made the pop-up, only the base class's part is shown.
    if (!m_languagesPopup)
        return;
    const QVariant value = ddvinspected::sharedValue(inspectedObjects(), TextContentLanguageKey);
    // False both for frames that differ and for a missing value; the identifier is then empty,
    // which the default entry matches, so neither case forces a refill by itself.
    const bool single = value.isValid() && !ddvinspected::isMultiple(value);
    const QString identifier = single ? value.toString() : QString();
    // Refilled only when needed: the language has no item, the menu is incomplete, or no languages
    // were found last time, which lets languages that arrive later appear.
    if (m_languagesPopup->indexOfItemWithRepresentedObject(identifier) < 0 ||
        m_languagesPopup->numberOfItems() < 2 || m_localeEntities.isEmpty() ||
        qobject_cast<QComboBox *>(m_languagesPopup->controlWidget()) == nullptr)
        fillLanguageMenu(identifier);
    // For differing frames nothing is selected, since showing the default entry would claim that
    // they have no language.
    m_languagesPopup->selectItemAtIndex(
        single ? m_languagesPopup->indexOfItemWithRepresentedObject(identifier) : -1);
    m_languagesPopup->setEnabled(!inspectedObjects().isEmpty());
    if (m_hyphenateBox) {
        // Any positive factor counts as checked, so 0.5 shows the same as 0.9.
        const QVariant factor =
            ddvinspected::sharedValue(inspectedObjects(), TextContentHyphenationKey);
        // Mixed (-1) when the frames differ.
        m_hyphenateBox->setState(ddvinspected::isMultiple(factor) ? -1
                                 : factor.toDouble() > 0          ? 1
                                                                  : 0);
        m_hyphenateBox->setEnabled(!inspectedObjects().isEmpty());
    }
}

void DDVTextContentInspectorViewController::takeHyphenation(Object *)
{
    // A mixed box becomes checked with the click: every frame hyphenates.
    const bool on = m_hyphenateBox->state() != 0;
    Error error;
    // The box knows only two factors. A frame with 0.5 gets 0 when the box is cleared and 0.9, not
    // 0.5, when it is checked again.
    if (!ddvinspected::writeValue(inspectedObjects(), TextContentHyphenationKey,
                                  on ? TextContentHyphenationOn : 0.0, &error))
        DocumentController::sharedDocumentController()->presentError(error);
    // Run after a failure as well, so the box goes back to what the frames hold.
    showValues();
}

void DDVTextContentInspectorViewController::takeLanguage(Object *)
{
    const auto item = m_languagesPopup->selectedItem();
    // The pop-up moves to the chosen item by itself, so a rejected choice has to be caught here,
    // before anything is written.
    if (!item || item->isSeparatorItem())
        return;
    const QString identifier = item->representedObject().toString();
    if (identifier == separatorMarker())
        return;
    // Choosing the language already shown writes nothing and so makes no needless change to the
    // document. With differing frames the choice is always written, as it makes them alike.
    const QVariant shown = ddvinspected::sharedValue(inspectedObjects(), TextContentLanguageKey);
    if (shown.isValid() && !ddvinspected::isMultiple(shown) && shown.toString() == identifier)
        return;
    Error error;
    if (!ddvinspected::writeValue(inspectedObjects(), TextContentLanguageKey, identifier, &error))
        DocumentController::sharedDocumentController()->presentError(error);
    // Selects the language the frames now have, which after a failed write is the previous one.
    showValues();
}

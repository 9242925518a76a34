/*
 * Edits the nine values of an index field's style: four texts and five pop-up choices.
 * setCurrentAttachment fills the controls from the field's style and the pop-up lists from the
 * managers of its document. applyTo collects the controls through indexParameters, compares them
 * with the old style and, when something differs, builds a complete new style and restyles the
 * field with it. The arrays of controls, string keys and parameter keys are indexed by TextKind
 * and StyleKind, so their orders must stay in step.
 */
#include "Views/TextAttachmentEditors/VRNIndexTGEditorViewController.h"

#include "Styles/VRNStylePopUpButton/VRNStylePopUpButton.h"
#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLIndex/KPLIndex.h"
#include "DocumentModel/KPLIndexManager/KPLIndexManager.h"
#include "DocumentModel/KPLTextAttachmentStyle/KPLTextReplacementStyleManager.h"
#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyleManager.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyleManager.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "TextSystem/VRNIndexTextGenerator/VRNIndexTextGenerator.h"
#include "TextSystem/VRNTextFieldAttachment/VRNTextFieldAttachment.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"
#include "TextSystem/VRNTextStorageUndoables/VRNTextStorageUndoables.h"
#include "ViewModels/VRNKPLGenericStyleManagerViewModel/VRNKPLGenericStyleManagerViewModel.h"
#include "ViewModels/VRNKPLTextParagraphStyleManagerViewModel/VRNKPLTextParagraphStyleManagerViewModel.h"
#include "ViewModels/VRNKPLTextStyleManagerViewModel/VRNKPLTextStyleManagerViewModel.h"

#include "Interface/TextField.h"
#include "Interface/View.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNIndexTGEditorViewController, [](Class &c) { c.setVersion(1); })

namespace {

// Label keys in the order of TextKind; loadView indexes them with the kind, so a reordered enum
// would put labels beside the wrong fields.
const char *const IndexEditorTextKeys[] = {"Separator", "PageNumberSeparator", "MainMarkerPrefix",
                                           "MainMarkerPostfix"};
// Label keys in the order of StyleKind, with IndexSource first.
const char *const IndexEditorStyleKeys[] = {"Index", "GroupStyle", "EntryStyle",
                                            "MainPageNumberStyle", "MainPrefixStyle"};
// The keys of the index parameters: the four texts, then the index and the
// four styles.
const char *const IndexEditorParameterKeys[] = {
    "separator",           "pageNumberSeparator", "mainMarkerPrefix", "mainMarkerPostfix",
    "indexSource",         "indexGroupStyle",     "indexEntryStyle",  "indexMainPageNumberStyle",
    "indexMainPrefixStyle"};

QString indexEditorText(const char *key)
{
    return VRNSorvinaAppKit::localizedString(QString::fromLatin1(key),
                                             QStringLiteral("VRNIndexTGEditorView"));
}

QString indexGeneratorTableText(const QString &key)
{
    return VRNSorvinaAppKit::localizedString(key, QStringLiteral("VRNIndexTextGenerator"));
}

// Reads one of the five references from a style, so that filling the pop-ups and comparing in
// applyTo use the same mapping. The default branch serves MainPrefixStyle; a new StyleKind without
// its own case would silently read the prefix style.
KPLGenericStylePtr indexEditorStyleOf(const KPLGenericStyle &style, int kind)
{
    switch (kind) {
    case VRNIndexTGEditorViewController::IndexSource:
        return VRNIndexTextGenerator::indexSource(style);
    case VRNIndexTGEditorViewController::GroupStyle:
        return VRNIndexTextGenerator::indexGroupStyle(style);
    case VRNIndexTGEditorViewController::EntryStyle:
        return VRNIndexTextGenerator::indexEntryStyle(style);
    case VRNIndexTGEditorViewController::MainPageNumberStyle:
        return VRNIndexTextGenerator::indexMainPageNumberStyle(style);
    default:
        return VRNIndexTextGenerator::indexMainPrefixStyle(style);
    }
}

// The counterpart for the four texts; here the default branch serves MainMarkerPostfix.
QString indexEditorStyleText(const KPLGenericStyle &style, int kind)
{
    switch (kind) {
    case VRNIndexTGEditorViewController::Separator:
        return VRNIndexTextGenerator::separator(style);
    case VRNIndexTGEditorViewController::PageNumberSeparator:
        return VRNIndexTextGenerator::pageNumberSeparator(style);
    case VRNIndexTGEditorViewController::MainMarkerPrefix:
        return VRNIndexTextGenerator::mainMarkerPrefix(style);
    default:
        return VRNIndexTextGenerator::mainMarkerPostfix(style);
    }
}

} // namespace

// The text is looked up on the first call and kept in a function static, so the returned reference
// stays valid between calls, and a later change of the string table has no effect on it. The four
// functions below work the same way.
const QString &VRNIndexTextGeneratorNoIndex()
{
    static const QString text = indexGeneratorTableText(QStringLiteral("NoIndexAvailable"));
    return text;
}

const QString &VRNIndexTextGeneratorNoGroupStyle()
{
    static const QString text = indexGeneratorTableText(QStringLiteral("NoChangeOfStyle"));
    return text;
}

const QString &VRNIndexTextGeneratorNoEntryStyle()
{
    static const QString text = indexGeneratorTableText(QStringLiteral("NoChangeOfStyle"));
    return text;
}

const QString &VRNIndexTextGeneratorNoMainPageNumberStyle()
{
    static const QString text = indexGeneratorTableText(QStringLiteral("NoChangeOfStyle"));
    return text;
}

const QString &VRNIndexTextGeneratorNoMainPrefixStyle()
{
    static const QString text = indexGeneratorTableText(QStringLiteral("NoChangeOfStyle"));
    return text;
}

VRNTextGenerator *VRNIndexTGEditorViewController::textGenerator() const
{
    return VRNIndexTextGenerator::sharedHandler().get();
}

void VRNIndexTGEditorViewController::loadView()
{
    auto view = create<View>(Rect(0, 0, 380, 320));
    for (int kind = 0; kind < 5; ++kind) {
        // Rows are 34 apart and run down from the top: kind 0 (IndexSource) sits at y = 286, kind
        // 2 (EntryStyle) at 286 - 68 = 218 and kind 4 at 150. The label is raised by 2 to line up
        // with the taller pop-up.
        const double y = 286 - kind * 34;
        view->addSubview(
            editorLabel(Rect(8, y + 2, 170, 22), indexEditorText(IndexEditorStyleKeys[kind])));
        m_popUps[kind] = create<VRNStylePopUpButton>(Rect(182, y, 186, 26));
        view->addSubview(m_popUps[kind]);
    }
    // The index pop-up gets only a placeholder for having no selection, while the four style
    // pop-ups get a title for an item that stands for no style.
    m_popUps[IndexSource]->setNoSelectionPlaceholder(VRNIndexTextGeneratorNoIndex());
    m_popUps[GroupStyle]->setNoStyleItemTitle(VRNIndexTextGeneratorNoGroupStyle());
    m_popUps[EntryStyle]->setNoStyleItemTitle(VRNIndexTextGeneratorNoEntryStyle());
    m_popUps[MainPageNumberStyle]->setNoStyleItemTitle(
        VRNIndexTextGeneratorNoMainPageNumberStyle());
    m_popUps[MainPrefixStyle]->setNoStyleItemTitle(VRNIndexTextGeneratorNoMainPrefixStyle());
    for (int kind = 0; kind < 4; ++kind) {
        // Continues the same column: the last pop-up is at 150, so the first text row is at 150 -
        // 34 = 116 and the fourth at 116 - 102 = 14. Another pop-up row would need this start
        // moved down and the view made taller.
        const double y = 116 - kind * 34;
        view->addSubview(
            editorLabel(Rect(8, y + 2, 170, 22), indexEditorText(IndexEditorTextKeys[kind])));
        m_texts[kind] = create<TextField>(Rect(182, y, 186, 24));
        view->addSubview(m_texts[kind]);
    }
    setView(view);
}

void VRNIndexTGEditorViewController::setCurrentAttachment(
    const std::shared_ptr<VRNTextAttachment> &attachment, qint64 index)
{
    // Everything after the base call also runs when the same attachment is set again, so the
    // controls then return to the field's values and edits not yet applied are dropped. The view
    // must be loaded before the loops, which use the controls without a null check.
    VRNTextGeneratorEditorViewController::setCurrentAttachment(attachment, index);
    (void)view();
    const auto field = currentAttachment();
    const auto style = field ? field->style() : nullptr;
    for (int kind = 0; kind < 4; ++kind) {
        m_texts[kind]->setStringValue(style ? indexEditorStyleText(*style, kind) : QString());
        m_texts[kind]->setEnabled(bool(style));
    }

    // A missing field, style or KPLDoc model makes each manager below null, and with it the view
    // model, so one chain of null checks covers all these cases.
    const auto model = style ? std::dynamic_pointer_cast<KPLDoc>(documentModel()) : nullptr;
    const auto indexes = model ? KPLIndexManager::indexManagerOfDocument(*model) : nullptr;
    const auto paragraphs = model ? model->textParagraphStyleManager() : nullptr;
    const auto characters = model ? model->textStyleManager() : nullptr;
    m_indexViewModel =
        indexes ? VRNKPLGenericStyleManagerViewModel::viewModelForStyleManager(indexes) : nullptr;
    m_paragraphViewModel = paragraphs
                               ? VRNKPLGenericStyleManagerViewModel::viewModelForStyleManager<
                                     VRNKPLTextParagraphStyleManagerViewModel>(paragraphs)
                               : nullptr;
    m_characterViewModel = characters
                               ? VRNKPLGenericStyleManagerViewModel::viewModelForStyleManager<
                                     VRNKPLTextStyleManagerViewModel>(characters)
                               : nullptr;
    // One entry for each StyleKind, in enum order: group and entry styles share the paragraph
    // list, and the two main-page styles share the character list.
    const std::shared_ptr<VRNKPLGenericStyleManagerViewModel> listed[5] = {
        m_indexViewModel, m_paragraphViewModel, m_paragraphViewModel, m_characterViewModel,
        m_characterViewModel};
    for (int kind = 0; kind < 5; ++kind) {
        // The list is set before the selection so that the style is selected among the entries of
        // this document, not those of the field shown before. Without a view model the pop-up is
        // emptied and disabled.
        m_popUps[kind]->setContent(listed[kind] ? listed[kind]->styleViewModels()
                                                : QList<ObjectPtr>());
        m_popUps[kind]->setSelectedObject(style ? indexEditorStyleOf(*style, kind) : nullptr);
        m_popUps[kind]->setEnabled(bool(listed[kind]));
    }
}

std::shared_ptr<VRNStylePopUpButton> VRNIndexTGEditorViewController::popUp(StyleKind kind) const
{
    // Null until the view is loaded; unlike chooseStyle, this does not load it.
    return m_popUps[kind];
}

KPLGenericStylePtr VRNIndexTGEditorViewController::chosenStyle(StyleKind kind) const
{
    // Also null when the selected object is not a KPLGenericStyle.
    return m_popUps[kind]
               ? std::dynamic_pointer_cast<KPLGenericStyle>(m_popUps[kind]->selectedStyle())
               : nullptr;
}

void VRNIndexTGEditorViewController::chooseStyle(StyleKind kind, const KPLGenericStylePtr &style)
{
    (void)view();
    m_popUps[kind]->setSelectedObject(style);
}

QVariantMap VRNIndexTGEditorViewController::indexParameters() const
{
    QVariantMap parameters;
    // Before the view is loaded there are no text fields and the value is a null variant; an empty
    // field of a loaded view gives an empty string instead.
    for (int kind = 0; kind < 4; ++kind)
        parameters.insert(QString::fromLatin1(IndexEditorParameterKeys[kind]),
                          m_texts[kind] ? QVariant(text(TextKind(kind))) : QVariant());
    for (int kind = 0; kind < 5; ++kind) {
        const auto style = chosenStyle(StyleKind(kind));
        // The style keys follow the four text keys, hence the offset: EntryStyle is 2, and 4 + 2 =
        // 6 is "indexEntryStyle".
        parameters.insert(QString::fromLatin1(IndexEditorParameterKeys[4 + kind]),
                          style ? platform::toVariant(style) : QVariant());
    }
    return parameters;
}

QString VRNIndexTGEditorViewController::text(TextKind kind) const
{
    const auto &field = m_texts[kind];
    if (!field)
        return QString();
    // What is being typed counts, without the field ending its editing.
    field->validateEditing();
    return field->stringValue();
}

void VRNIndexTGEditorViewController::setText(TextKind kind, const QString &text)
{
    (void)view();
    m_texts[kind]->setStringValue(text);
}

std::shared_ptr<TextField> VRNIndexTGEditorViewController::textField(TextKind kind) const
{
    return m_texts[kind];
}

void VRNIndexTGEditorViewController::applyTo(const std::shared_ptr<VRNTextFieldAttachment> &field,
                                             qint64 index)
{
    const auto document = documentOfField();
    VRNTextStorage *storage = field->textStorage();
    const auto old = field->style();
    // A new style can replace the old one only if the field has a style, lies in a text storage
    // and belongs to a document; otherwise nothing is applied.
    if (!document || !storage || !old)
        return;
    // The controls are read once here, including text still being typed, so the comparison and the
    // new style work from the same values.
    const QVariantMap parameters = indexParameters();
    const auto textOf = [&](int kind) {
        return parameters.value(QString::fromLatin1(IndexEditorParameterKeys[kind])).toString();
    };
    // A pop-up showing no selection (the field names an index or style the
    // document does not list) keeps the field's value.
    const auto styleOf = [&](int kind) {
        // Returning the old reference also makes this kind compare as unchanged below, so an
        // unlisted style alone never causes a restyle.
        if (m_popUps[kind]->showsNoSelection())
            return indexEditorStyleOf(*old, kind);
        return platform::objectFromVariant<KPLGenericStyle>(
            parameters.value(QString::fromLatin1(IndexEditorParameterKeys[4 + kind])));
    };
    // Texts are compared by content, styles by pointer. If only the separator goes from ", " to ";
    // ", the first loop sets the flag and all nine values are written to the new style; if nothing
    // differs, the method leaves before any style is created.
    bool changed = false;
    for (int kind = 0; kind < 4; ++kind)
        changed = changed || textOf(kind) != indexEditorStyleText(*old, kind);
    for (int kind = 0; kind < 5; ++kind)
        changed = changed || styleOf(kind) != indexEditorStyleOf(*old, kind);
    if (!changed)
        return;
    // The values go into a fresh style and the old one is not modified, so it can still serve as
    // the state before the change.
    const auto style = KPLTextReplacementStyleManager::createStyleOfGenerator(
        QStringLiteral("VRNIndexTextGenerator"), document->model());
    if (!style)
        return;
    // The setter takes a KPLIndex, while the pop-up choice is a generic style; a choice of another
    // type becomes null, meaning no index.
    VRNIndexTextGenerator::setIndexSource(
        *style, std::dynamic_pointer_cast<KPLIndex>(styleOf(IndexSource)));
    VRNIndexTextGenerator::setIndexGroupStyle(*style, styleOf(GroupStyle));
    VRNIndexTextGenerator::setIndexEntryStyle(*style, styleOf(EntryStyle));
    VRNIndexTextGenerator::setIndexMainPageNumberStyle(*style, styleOf(MainPageNumberStyle));
    VRNIndexTextGenerator::setIndexMainPrefixStyle(*style, styleOf(MainPrefixStyle));
    VRNIndexTextGenerator::setSeparator(*style, textOf(Separator));
    VRNIndexTextGenerator::setPageNumberSeparator(*style, textOf(PageNumberSeparator));
    VRNIndexTextGenerator::setMainMarkerPrefix(*style, textOf(MainMarkerPrefix));
    VRNIndexTextGenerator::setMainMarkerPostfix(*style, textOf(MainMarkerPostfix));
    // The name is not among the nine parameters, so it has to be carried over separately.
    style->setName(old->name());
    // The storage is known only by raw pointer, so a shared pointer is obtained from the object
    // itself. The field's subtype is passed on as it is, because this editor changes only the
    // style.
    VRNTextStorageUndoables::restyleTextField(
        *document, std::static_pointer_cast<VRNTextStorage>(storage->shared_from_this()), index,
        style, field->attachmentHandlerSubType());
    makeMainWindowKey();
}

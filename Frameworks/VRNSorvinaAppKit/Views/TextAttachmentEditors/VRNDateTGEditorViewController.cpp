/*
 * Edits the kind of date a field shows and its format pattern, with a preview that follows both.
 * fillControls loads the controls from the field, and the actions of the two controls and the text
 * signal of the combo box all lead to updatePreview. The preview and applyTo each get a new style
 * from styleWithPattern, so what is previewed is built the same way as what is applied. The
 * field's kind is switched briefly while the preview is generated and then put back; the lasting
 * change is made in applyTo.
 */
#include "Views/TextAttachmentEditors/VRNDateTGEditorViewController.h"

#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLTextAttachmentStyle/KPLTextReplacementStyleManager.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "TextSystem/VRNDateTextGenerator/VRNDateTextGenerator.h"
#include "TextSystem/VRNTextAttachment/VRNTextAttachment.h"
#include "TextSystem/VRNTextFieldAttachment/VRNTextFieldAttachment.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"
#include "TextSystem/VRNTextStorageUndoables/VRNTextStorageUndoables.h"

#include "Interface/ComboBox.h"
#include "Interface/Menu.h"
#include "Interface/PopUpButton.h"
#include "Interface/TextField.h"
#include "Interface/View.h"
#include "Text/AttributedString.h"

#include <QComboBox>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNDateTGEditorViewController, [](Class &c) {
    c.setVersion(1);
    // The kind pop-up and the pattern box both name this action in loadView, so the strings have
    // to stay equal.
    c.addAction(QStringLiteral("dateFormatStringChanged:"),
                &VRNDateTGEditorViewController::dateFormatStringChanged);
})

namespace {

QString dateEditorText(const QString &key)
{
    return VRNSorvinaAppKit::localizedString(key, QStringLiteral("VRNDateTGEditorView"));
}

std::shared_ptr<KPLDoc> dateEditorModel(const std::shared_ptr<KPLObject> &model)
{
    return std::dynamic_pointer_cast<KPLDoc>(model);
}

// Makes a text field that can be neither edited nor selected. The preview is one too, so its text
// changes only through code.
std::shared_ptr<TextField> dateEditorLabel(const Rect &frame, const QString &text)
{
    auto label = create<TextField>(frame);
    label->setEditable(false);
    label->setSelectable(false);
    label->setBezeled(false);
    label->setDrawsBackground(false);
    label->setStringValue(text);
    return label;
}

} // namespace

VRNTextGenerator *VRNDateTGEditorViewController::textGenerator() const
{
    return VRNDateTextGenerator::sharedHandler().get();
}

void VRNDateTGEditorViewController::loadView()
{
    auto view = create<View>(Rect(0, 0, 360, 120));
    view->addSubview(dateEditorLabel(Rect(8, 86, 80, 22), dateEditorText(QStringLiteral("Date"))));
    m_subType = create<PopUpButton>(Rect(92, 84, 260, 26));
    // Each item carries its kind as a tag, and subType() reads the tag and not the position. The
    // rows can therefore be reordered without changing what is applied.
    const struct
    {
        const char *key;
        qint64 tag;
    } kinds[] = {{"CurrentDate", VRNDateTextGenerator::CurrentDate},
                 {"TimeStamp", VRNDateTextGenerator::TimeStamp},
                 {"CreationDate", VRNDateTextGenerator::CreationDate},
                 {"SaveDate", VRNDateTextGenerator::SaveDate}};
    for (const auto &kind : kinds) {
        m_subType->addItemWithTitle(dateEditorText(QString::fromLatin1(kind.key)));
        m_subType->itemAtIndex(m_subType->numberOfItems() - 1)->setTag(kind.tag);
    }
    m_subType->setTarget(shared_from_this());
    m_subType->setAction(QStringLiteral("dateFormatStringChanged:"));
    view->addSubview(m_subType);
    view->addSubview(
        dateEditorLabel(Rect(8, 50, 80, 22), dateEditorText(QStringLiteral("Format"))));
    m_pattern = create<ComboBox>(Rect(92, 48, 260, 26));
    m_pattern->setTarget(shared_from_this());
    m_pattern->setAction(QStringLiteral("dateFormatStringChanged:"));
    view->addSubview(m_pattern);
    // The preview follows every change of the text.
    if (auto *box = qobject_cast<QComboBox *>(m_pattern->controlWidget()))
        QObject::connect(box, &QComboBox::editTextChanged, box, [this] { updatePreview(); });
    view->addSubview(
        dateEditorLabel(Rect(8, 14, 80, 22), dateEditorText(QStringLiteral("Preview"))));
    m_preview = dateEditorLabel(Rect(92, 14, 260, 22), QString());
    view->addSubview(m_preview);
    setView(view);
    // This comes last because it writes to the pop-up, the pattern box and the preview, which all
    // have to exist by then.
    fillControls();
}

// Collects the patterns of the document's date styles in the manager's order. Empty patterns are
// left out and repeated ones listed once, so two styles with the same pattern give one entry.
// Without a document model the list is empty.
QStringList VRNDateTGEditorViewController::datePatterns() const
{
    QStringList patterns;
    const auto model = dateEditorModel(documentModel());
    const auto manager = model ? model->textReplacementStyleManager() : nullptr;
    if (!manager)
        return patterns;
    for (const auto &style :
         manager->arrayOfStylesWithGeneratorClassName(QStringLiteral("VRNDateTextGenerator"))) {
        const QString pattern =
            style->styleAttributeForName(VRNDateTextCalendarFormatAttributeName).toString();
        if (!pattern.isEmpty() && !patterns.contains(pattern))
            patterns.append(pattern);
    }
    return patterns;
}

// Makes a new style on each call, with the pattern as both its format and its name. It returns
// null when there is no model or no style could be created, and both callers check for that.
std::shared_ptr<KPLGenericStyle>
VRNDateTGEditorViewController::styleWithPattern(const QString &pattern) const
{
    const auto model = documentModel();
    if (!model)
        return nullptr;
    const auto style = KPLTextReplacementStyleManager::createStyleOfGenerator(
        QStringLiteral("VRNDateTextGenerator"), model);
    if (!style)
        return nullptr;
    style->setStyleAttribute(VRNDateTextCalendarFormatAttributeName, pattern);
    style->setName(pattern);
    return style;
}

QString VRNDateTGEditorViewController::pattern() const
{
    if (!m_pattern)
        return QString();
    // The text being typed counts: Apply takes it without the box ending
    // its editing first.
    if (const auto *box = qobject_cast<QComboBox *>(m_pattern->controlWidget()))
        return box->currentText();
    // Used when the control's widget is not a QComboBox.
    return m_pattern->stringValue();
}

void VRNDateTGEditorViewController::setPattern(const QString &pattern)
{
    (void)view();
    m_pattern->setStringValue(pattern);
    // Called directly so that the preview does not depend on whether setting the value emits the
    // box's text signal.
    updatePreview();
}

qint64 VRNDateTGEditorViewController::subType() const
{
    const auto item = m_subType ? m_subType->selectedItem() : nullptr;
    // Before the view is loaded, or with nothing selected, the kind is the current date.
    return item ? qint64(item->tag()) : qint64(VRNDateTextGenerator::CurrentDate);
}

void VRNDateTGEditorViewController::setSubType(qint64 subType)
{
    (void)view();
    m_subType->selectItemWithTag(long(subType));
    updatePreview();
}

QString VRNDateTGEditorViewController::previewText() const
{
    return m_preview ? m_preview->stringValue() : QString();
}

void VRNDateTGEditorViewController::setCurrentAttachment(
    const std::shared_ptr<VRNTextAttachment> &attachment, qint64 index)
{
    VRNTextAttachmentEditorViewController::setCurrentAttachment(attachment, index);
    // The controls hold what Apply writes: they are made with the first field.
    (void)view();
    // Loading the view already fills the controls once, but only the first time. This call covers
    // later fields, when view() has nothing left to load.
    fillControls();
}

void VRNDateTGEditorViewController::fillControls()
{
    // The view has not been loaded yet, so there is nothing to fill.
    if (!m_pattern)
        return;
    m_pattern->removeAllItems();
    const auto attachment = currentAttachment();
    // Without a field the pattern and preview are emptied, while the kind pop-up keeps its
    // selection.
    if (!attachment) {
        m_pattern->setStringValue(QString());
        m_preview->setStringValue(QString());
        return;
    }
    for (const QString &pattern : datePatterns())
        m_pattern->addItemWithObjectValue(pattern);
    const auto style = attachment->style();
    // The field's own pattern goes in after the list items, as text, so it shows even if no listed
    // style has it.
    m_pattern->setStringValue(
        style ? style->styleAttributeForName(VRNDateTextCalendarFormatAttributeName).toString()
              : QString());
    m_subType->selectItemWithTag(long(attachment->attachmentHandlerSubType()));
    // Comes after both controls are set, because the preview is made from the pattern and the kind
    // together.
    updatePreview();
}

// Generates the text the field would show with the current choices. With no field or no style the
// preview becomes empty.
void VRNDateTGEditorViewController::updatePreview()
{
    const auto attachment = currentAttachment();
    const auto style = attachment ? styleWithPattern(pattern()) : nullptr;
    QString text;
    if (style) {
        // The field's own kind of date for the preview, with the chosen one.
        const qint64 kept = attachment->attachmentHandlerSubType();
        // The generator is handed the field itself, so the chosen kind has to be on it during the
        // call. For a creation date field with the save date chosen, the field is a save date
        // field only until the next statement puts the old kind back.
        attachment->setAttachmentHandlerSubType(subType());
        const auto generated = VRNDateTextGenerator::sharedHandler()->generateTextWithStyle(
            attachment.get(), style.get(), nullptr, -1, documentModel());
        attachment->setAttachmentHandlerSubType(kept);
        text = generated ? generated->string() : QString();
    }
    m_preview->setStringValue(text);
}

void VRNDateTGEditorViewController::dateFormatStringChanged(Object *)
{
    updatePreview();
}

// Takes the pattern and kind straight from the controls and does not compare them with the field,
// so applying unchanged values restyles it again. Without a document, a storage or a style nothing
// is done.
void VRNDateTGEditorViewController::applyTo(
    const std::shared_ptr<VRNTextFieldAttachment> &attachment, qint64 index)
{
    const auto model = documentModel();
    auto *storage = attachment->textStorage();
    const auto document =
        std::dynamic_pointer_cast<VRNDocument>(model ? model->baseDocumentOfModel() : nullptr);
    const auto style = styleWithPattern(pattern());
    if (!document || !storage || !style)
        return;
    // The style and the kind go in through one call, so the field does not get one without the
    // other.
    VRNTextStorageUndoables::restyleTextField(
        *document, std::static_pointer_cast<VRNTextStorage>(storage->shared_from_this()), index,
        style, subType());
    makeMainWindowKey();
}

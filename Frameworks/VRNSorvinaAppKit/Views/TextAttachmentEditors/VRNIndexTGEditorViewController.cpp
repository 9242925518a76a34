#include "Views/TextAttachmentEditors/VRNIndexTGEditorViewController.h"

#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLTextAttachmentStyle/KPLTextReplacementStyleManager.h"
#include "DocumentSystem/VRNDocument/VRNDocument.h"
#include "TextSystem/VRNIndexTextGenerator/VRNIndexTextGenerator.h"
#include "TextSystem/VRNTextFieldAttachment/VRNTextFieldAttachment.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"
#include "TextSystem/VRNTextStorageUndoables/VRNTextStorageUndoables.h"

#include "Interface/TextField.h"
#include "Interface/View.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNIndexTGEditorViewController, [](Class &c) { c.setVersion(1); })

namespace {

const char *const IndexEditorTextKeys[] = {"Separator", "PageNumberSeparator", "MainMarkerPrefix",
                                           "MainMarkerPostfix"};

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

VRNTextGenerator *VRNIndexTGEditorViewController::textGenerator() const
{
    return VRNIndexTextGenerator::sharedHandler().get();
}

void VRNIndexTGEditorViewController::loadView()
{
    auto view = create<View>(Rect(0, 0, 360, 150));
    for (int kind = 0; kind < 4; ++kind) {
        const double y = 116 - kind * 34;
        view->addSubview(editorLabel(
            Rect(8, y + 2, 150, 22),
            VRNSorvinaAppKit::localizedString(QString::fromLatin1(IndexEditorTextKeys[kind]),
                                              QStringLiteral("VRNIndexTGEditorView"))));
        m_texts[kind] = create<TextField>(Rect(162, y, 186, 24));
        view->addSubview(m_texts[kind]);
    }
    setView(view);
}

void VRNIndexTGEditorViewController::setCurrentAttachment(
    const std::shared_ptr<VRNTextAttachment> &attachment, qint64 index)
{
    VRNTextGeneratorEditorViewController::setCurrentAttachment(attachment, index);
    (void)view();
    const auto field = currentAttachment();
    const auto style = field ? field->style() : nullptr;
    for (int kind = 0; kind < 4; ++kind) {
        m_texts[kind]->setStringValue(style ? indexEditorStyleText(*style, kind) : QString());
        m_texts[kind]->setEnabled(bool(style));
    }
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
    if (!document || !storage || !old)
        return;
    const QString texts[4] = {text(Separator), text(PageNumberSeparator), text(MainMarkerPrefix),
                              text(MainMarkerPostfix)};
    bool changed = false;
    for (int kind = 0; kind < 4; ++kind)
        changed = changed || texts[kind] != indexEditorStyleText(*old, kind);
    if (!changed)
        return;
    const auto style = KPLTextReplacementStyleManager::createStyleOfGenerator(
        QStringLiteral("VRNIndexTextGenerator"), document->model());
    if (!style)
        return;
    VRNIndexTextGenerator::setIndexSource(*style, VRNIndexTextGenerator::indexSource(*old));
    VRNIndexTextGenerator::setIndexGroupStyle(*style, VRNIndexTextGenerator::indexGroupStyle(*old));
    VRNIndexTextGenerator::setIndexEntryStyle(*style, VRNIndexTextGenerator::indexEntryStyle(*old));
    VRNIndexTextGenerator::setIndexMainPageNumberStyle(
        *style, VRNIndexTextGenerator::indexMainPageNumberStyle(*old));
    VRNIndexTextGenerator::setIndexMainPrefixStyle(
        *style, VRNIndexTextGenerator::indexMainPrefixStyle(*old));
    VRNIndexTextGenerator::setSeparator(*style, texts[Separator]);
    VRNIndexTextGenerator::setPageNumberSeparator(*style, texts[PageNumberSeparator]);
    VRNIndexTextGenerator::setMainMarkerPrefix(*style, texts[MainMarkerPrefix]);
    VRNIndexTextGenerator::setMainMarkerPostfix(*style, texts[MainMarkerPostfix]);
    style->setName(old->name());
    VRNTextStorageUndoables::restyleTextField(
        *document, std::static_pointer_cast<VRNTextStorage>(storage->shared_from_this()), index,
        style, field->attachmentHandlerSubType());
    makeMainWindowKey();
}

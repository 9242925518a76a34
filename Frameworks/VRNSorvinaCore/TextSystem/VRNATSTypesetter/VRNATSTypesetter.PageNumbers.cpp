// Page-number and page-count fields: their placeholder glyphs are replaced
// after layout with the glyphs of the number of the page their container
// lies on.

#include "VRNATSTypesetter.h"

#include "TextSystem/AttributedStringAdditions/TextStorageAdditions.h"
#include "TextSystem/KPLTextContainerRepresentation/KPLTextContainerRepresentation.h"
#include "TextSystem/VRNPageNumberTextGenerator/VRNPageNumberTextGenerator.h"
#include "TextSystem/VRNTextAttachment/VRNTextAttachment.h"
#include "TextSystem/VRNTextContainer/VRNTextContainer.h"
#include "TextSystem/VRNTextContainerViewClient/VRNHostedTextView.h"
#include "TextSystem/VRNTextContainerViewClient/VRNTextContainerViewClient.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "DocumentModel/KPLMasterFrameRepresentation/KPLMasterFrameRepresentation.h"
#include "DocumentModel/KPLMasterFrameRepresentation/KPLMasterFrameView.h"
#include "DocumentModel/KPLNumberingStyle/KPLNumberingStyle.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"

#include "Text/LayoutManager.h"
#include "Text/TextContainer.h"
#include "Text/TextStorage.h"
#include "Text/TextView.h"

#include <algorithm>

using namespace platform;

namespace {

const QString PageNumberFieldGeneratorName = QStringLiteral("VRNPageNumberTextGenerator");

// The master frame on a layout page through which the container's text is
// shown, or null when it is shown on its own page.
KPLMasterFrameRepresentationPtr masterFrameShowing(const TextContainer *container)
{
    auto *textView = container ? dynamic_cast<VRNHostedTextView *>(container->textView()) : nullptr;
    // The client is the text container view, a view of the document's tree.
    auto *view = textView ? dynamic_cast<KPXAbstractView *>(textView->client()) : nullptr;
    const auto masterView = view ? KPLMasterFrameView::enclosingMasterFrameView(*view) : nullptr;
    const KPLController *controller = masterView ? masterView->controller() : nullptr;
    return controller ? std::dynamic_pointer_cast<KPLMasterFrameRepresentation>(
                            controller->controlledObject())
                      : nullptr;
}

} // namespace

QString VRNATSTypesetter::pageNumberingStringForTextFieldAttachment(const ObjectPtr &attachment,
                                                                    qint64 characterIndex,
                                                                    LayoutManager &layoutManager)
{
    const auto *field = dynamic_cast<const VRNTextAttachment *>(attachment.get());
    const bool counts =
        field && field->attachmentHandlerSubType() == VRNPageNumberTextGenerator::PageCount;
    const QString notFound = counts ? QStringLiteral("?!?") : QStringLiteral("???");
    // The container that holds the field's text, else the first one.
    TextContainer *container = nullptr;
    const qint64 glyph = layoutManager.glyphIndexForCharacterAtIndex(characterIndex);
    if (glyph < layoutManager.firstUnlaidGlyphIndex())
        container = layoutManager.textContainerForGlyphAtIndex(glyph);
    if (!container && !layoutManager.textContainers().empty())
        container = layoutManager.textContainers().front().get();
    // Text of a master page shown on a layout page (through a master frame)
    // numbers that page.
    if (const auto shownOn = masterFrameShowing(container)) {
        const auto model = std::dynamic_pointer_cast<KPLDoc>(shownOn->documentModel());
        const auto pages =
            model ? std::dynamic_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager())
                  : nullptr;
        const auto page = shownOn->pageRepresentation();
        if (!pages || !page || page->globalPageIndex() == Range::NotFound)
            return notFound;
        const qint64 value = counts ? pages->countOfPageRepresentations()
                                    : page->globalPageIndex() + pages->pageIndexOffset();
        if (const auto style = pages->pageIndexNumberingStyle())
            return style->numberingStringForNumber(value);
        return QString::number(value);
    }
    auto *textContainer = dynamic_cast<VRNTextContainer *>(container);
    auto *representation = textContainer ? dynamic_cast<KPLTextContainerRepresentation *>(
                                               textContainer->flowAroundShapeSource().get())
                                         : nullptr;
    const auto frame = representation ? representation->frameRepresentation() : nullptr;
    if (!frame)
        return notFound;
    const auto model = std::dynamic_pointer_cast<KPLDoc>(frame->documentModel());
    if (!model)
        return notFound;
    const auto holder = KPLPageLayoutManager::pageLayoutManagerOfObject(*frame);
    if (holder && holder == model->masterPageManager())
        return counts ? QStringLiteral("#!#") : QStringLiteral("###");
    const auto pages = std::dynamic_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager());
    if (!pages)
        return notFound;
    qint64 value = 0;
    if (counts) {
        value = pages->countOfPageRepresentations();
    } else {
        KPLPageRepresentationPtr page;
        pages->pageInfosForRepresentation(*frame, nullptr, nullptr, &page);
        if (!page || page->globalPageIndex() == Range::NotFound)
            return notFound;
        value = page->globalPageIndex() + pages->pageIndexOffset();
    }
    if (const auto style = pages->pageIndexNumberingStyle())
        return style->numberingStringForNumber(value);
    return QString::number(value);
}

QList<quint32> VRNATSTypesetter::generateGlyphsForPageNumberingString(const QString &string,
                                                                      const QVariantMap &attributes)
{
    auto storage = create<TextStorage>(string, attributes);
    auto manager = create<LayoutManager>();
    manager->setBackgroundLayoutEnabled(false);
    storage->addLayoutManager(manager);
    QList<quint32> glyphs;
    const qint64 count = manager->numberOfGlyphs();
    glyphs.reserve(count);
    for (qint64 i = 0; i < count; ++i)
        glyphs << manager->glyphAtIndex(i);
    return glyphs;
}

bool VRNATSTypesetter::substitutePageNumberGlyphs(const Range &laidOut, LayoutManager &manager)
{
    TextStorage *storage = manager.textStorage();
    if (!storage)
        return false;
    bool substituted = false;
    QList<Range> runs;
    // The field marks are stored attributes, not display ones.
    auto *documentText = dynamic_cast<VRNTextStorage *>(storage);
    const AttributedString &stored =
        documentText ? static_cast<const AttributedString &>(documentText->contents()) : *storage;
    stored.enumerateAttribute(VRNTextFieldAttributeName, laidOut,
                              AttributedStringEnumerationLongestEffectiveRangeNotRequired,
                              [&](const QVariant &value, const Range &range, bool *) {
                                  if (value.isValid())
                                      runs << range;
                              });
    // Every field's number is taken while the layout just made stands:
    // putting one field's glyphs in place sends the layout back to the start
    // of its paragraph, and a field looked up after that would find no line
    // (and so no page) of its own.
    struct Substitution
    {
        Range glyphs;
        QList<quint32> buffer;
    };
    QList<Substitution> substitutions;
    for (const Range &run : std::as_const(runs)) {
        const Range field = VRNSorvinaCore::rangeForTextFieldAtIndex(*storage, run.location);
        if (field.length == 0)
            continue;
        const Range contents =
            VRNSorvinaCore::rangeForTextFieldContentsAtIndex(*storage, field.location);
        if (contents.length == 0)
            continue;
        const auto attachment = VRNSorvinaCore::handledAttachmentAtIndex(*storage, field.location);
        if (!attachment || attachment->attachmentHandlerClassName() != PageNumberFieldGeneratorName)
            continue;
        const Range shown = contents.intersection(laidOut);
        if (shown.length == 0)
            continue;
        const qint64 firstGlyph = manager.glyphIndexForCharacterAtIndex(contents.location);
        const Range glyphs = manager.glyphRangeForCharacterRange(shown);
        // A field not laid out yet (the containers ran out before it) gets
        // its number when its line is made.
        if (glyphs.length == 0 || glyphs.location >= manager.firstUnlaidGlyphIndex())
            continue;
        // The page of the line the number stands on.
        const QString number =
            pageNumberingStringForTextFieldAttachment(attachment, shown.location, manager);
        const QList<quint32> numberGlyphs = generateGlyphsForPageNumberingString(
            number, storage->attributesAtIndex(field.location + 1, nullptr));
        QList<quint32> buffer(glyphs.length, NullGlyph);
        const qint64 offset = glyphs.location - firstGlyph;
        for (qint64 i = 0; i < glyphs.length && offset + i < numberGlyphs.size(); ++i)
            buffer[i] = numberGlyphs[offset + i];
        bool same = true;
        for (qint64 i = 0; i < glyphs.length && same; ++i)
            same = manager.glyphAtIndex(glyphs.location + i) == buffer[i];
        // Glyphs already in place are left alone, so the layout settles.
        if (!same)
            substitutions << Substitution{glyphs, buffer};
    }
    for (const Substitution &substitution : std::as_const(substitutions)) {
        manager.substituteGlyphs(substitution.glyphs, substitution.buffer);
        substituted = true;
    }
    return substituted;
}

Range VRNATSTypesetter::layoutCharactersInRange(const Range &characterRange,
                                                LayoutManager *layoutManager,
                                                qint64 maximumNumberOfLineFragments)
{
    Range laidOut = Typesetter::layoutCharactersInRange(characterRange, layoutManager,
                                                        maximumNumberOfLineFragments);
    // Putting a number in place sends the layout back to the start of the
    // field's paragraph; the paragraph laid out again may put the field on
    // another page (a wider or narrower number moves the line end), so the
    // numbers are looked at again after each layout until none changes.
    // Each pass changes only glyphs that differ, so a few passes settle; the
    // bound stops a number that would flip its line between two pages.
    for (int pass = 0; pass < 8 && laidOut.length > 0 && layoutManager; ++pass) {
        if (!substitutePageNumberGlyphs(laidOut, *layoutManager))
            break;
        const Range again = Typesetter::layoutCharactersInRange(laidOut, layoutManager,
                                                                maximumNumberOfLineFragments);
        if (again.length == 0)
            break;
        laidOut = again;
    }
    return laidOut;
}

/*
 * Builds the text of an index field from the settings held in its style. generateTextWithStyle
 * resolves the linked index, copies the layout texts, linked styles and surrounding attributes
 * into a GenerationDescriptor, and hands the root entry to textOfIndexEntry. From there writeEntry
 * recurses through the tree and appendPageRun writes each run of pages, both appending to one
 * mutable string and reading the descriptor without changing it. Getters and setters share the key
 * constants, so what initAttachmentStyle stores on a new field is what generation later reads
 * back.
 */
#include "VRNIndexTextGenerator.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLIndex/KPLIndex.h"
#include "DocumentModel/KPLIndexManager/KPLIndexManager.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyle.h"
#include "DocumentModel/KPLTextStyle/KPLTextStyle.h"
#include "VRNSorvinaCore.h"

PLATFORM_DEFINE_CLASS(VRNIndexTextGenerator, [](platform::Class &c) {
    c.setVersion(1);
    VRNTextGenerator::registerSharedHandler<VRNIndexTextGenerator>(c);
})

using platform::Range;

namespace {

// Documents name the class before anything else has used it.
[[maybe_unused]] const bool indexTextGeneratorRegistered = [] {
    (void)VRNIndexTextGenerator::staticClass();
    // The value itself is of no interest; initialising the constant is what makes staticClass()
    // run during static initialisation.
    return true;
}();

// These strings are the keys under which values sit in a field style. Renaming one makes the
// accessors miss whatever was stored under the old name.
const QString IndexLink = QStringLiteral("index");
const QString SeparatorKey = QStringLiteral("separator");
const QString PageNumberSeparatorKey = QStringLiteral("pageNumberSeparator");
const QString MainPrefixKey = QStringLiteral("mainMarkerPrefix");
const QString MainPostfixKey = QStringLiteral("mainMarkerPostfix");
const QString GroupStyleLink = QStringLiteral("groupStyle");
const QString EntryStyleLink = QStringLiteral("entryStyle");
const QString MainPageNumberStyleLink = QStringLiteral("mainPageNumberStyle");
const QString MainPrefixStyleLink = QStringLiteral("mainPrefixStyle");
const QString Table = QStringLiteral("VRNIndexTextGenerator");

const QString &tableText(const char *key)
{
    // Loaded once per key, on first use of the generator's texts.
    static QHash<QString, QString> texts;
    const QString name = QString::fromLatin1(key);
    auto it = texts.find(name);
    // A string is looked up in the localisation table on a miss and kept for the life of the
    // process, so later calls return the first result.
    if (it == texts.end())
        it = texts.insert(name, VRNSorvinaCore::localizedString(name, Table));
    return *it;
}

// A missing attribute comes back as an empty string, the same as one stored empty. Callers that
// must tell the two apart have to test the attribute's validity themselves, as
// generateTextWithStyle does for the page number separator.
QString textAttribute(const KPLGenericStyle &style, const QString &key)
{
    return style.styleAttributeForName(key).toString();
}

void append(platform::MutableAttributedString &text, const QString &string,
            const platform::AttributeDictionary &attributes)
{
    // Prefixes, postfixes and separators may be empty; skipping them here spares the callers a
    // test and keeps zero-length runs out of the text.
    if (string.isEmpty())
        return;
    text.appendAttributedString(platform::AttributedString(string, attributes));
}

// Works on a copy, so the caller's attributes stay usable for the text that follows. With no style
// linked, the text keeps the attributes it was given.
platform::AttributeDictionary withTextStyle(const platform::AttributeDictionary &attributes,
                                            const KPLGenericStylePtr &style)
{
    platform::AttributeDictionary result = attributes;
    if (style)
        result.insert(KPLTextStyleAttributeName,
                      platform::toVariant(
                          KPLTextStyleRepresentation::representationWithStyle(style, nullptr)));
    return result;
}

// The run holds page indexes, and its last page is max() - 1. A run at location 4 with length 3
// joins the strings for indexes 4 and 6 with a hyphen, while a run of length 1 gives a single page
// string.
void appendPageRun(platform::MutableAttributedString &text, const Range &run,
                   const KPLIndexEntry &entry,
                   const VRNIndexTextGenerator::GenerationDescriptor &descriptor,
                   const platform::AttributeDictionary &attributes)
{
    QString pages = KPLPageLayoutManager::pageNumberStringForIndex(run.location);
    if (run.length > 1)
        pages += u'-' + KPLPageLayoutManager::pageNumberStringForIndex(run.max() - 1);
    // The question is asked for the run as a whole, so a run is never split: either all of it gets
    // the main treatment or none of it does.
    if (!entry.containsMainIndexMarkerAttachmentForPageIndexRange(run)) {
        append(text, pages, attributes);
        return;
    }
    // Prefix and postfix share one character style, while the pages between them take their own.
    // Both start from the entry's attributes, so its paragraph style is kept.
    const auto prefixAttributes = withTextStyle(attributes, descriptor.mainPrefixStyle);
    append(text, descriptor.mainMarkerPrefix, prefixAttributes);
    append(text, pages, withTextStyle(attributes, descriptor.mainPageNumberStyle));
    append(text, descriptor.mainMarkerPostfix, prefixAttributes);
}

// Writes the entry before its children, depth first, which gives the tree order of the text. The
// recursion goes as deep as the groups are nested.
void writeEntry(platform::MutableAttributedString &text, const KPLIndexEntry &entry,
                const VRNIndexTextGenerator::GenerationDescriptor &descriptor)
{
    const QString value = entry.stringValue();
    if (!value.isEmpty()) {
        platform::AttributeDictionary attributes = descriptor.defaultAttributes;
        const KPLGenericStylePtr paragraph =
            entry.isGroup() ? descriptor.groupStyle : descriptor.entryStyle;
        // Without a linked paragraph style the entry keeps the one in the default attributes, if
        // there is one, which came from the text around the field.
        if (paragraph)
            attributes.insert(
                KPLTextParagraphStyleAttributeName,
                platform::toVariant(KPLTextParagraphStyleRepresentation::representationWithStyle(
                    paragraph, nullptr)));
        // The separator follows the value even when the entry has no pages, so such a line ends in
        // the separator.
        append(text, value, attributes);
        append(text, descriptor.separator, attributes);
        bool first = true;
        // Runs (0, 3) and (6, 1) give the strings for indexes 0 and 2 joined by a hyphen, then the
        // page number separator, then the string for index 6. The flag keeps a separator from
        // being written before the first run.
        for (const Range &run : entry.pageIndices().ranges()) {
            if (!first)
                append(text, descriptor.pageNumberSeparator, attributes);
            first = false;
            appendPageRun(text, run, entry, descriptor, attributes);
        }
        // The terminator carries the entry's attributes, so the paragraph style covers the whole
        // paragraph including its end.
        append(text, entry.isGroup() ? QString(QChar(0x2029)) : QStringLiteral("\n"), attributes);
    }
    // This stands outside the test for an empty value: a group without a name, as a root may be,
    // writes no line of its own but its children are still written.
    if (entry.isGroup())
        for (const auto &sub : entry.entries())
            writeEntry(text, *sub, descriptor);
}

} // namespace

const QString &VRNIndexTextGeneratorDefaultSeparator()
{
    return tableText("DefaultSeparator");
}

const QString &VRNIndexTextGeneratorDefaultPageNumberSeparator()
{
    return tableText("DefaultPageNumberSeparator");
}

const QString &VRNIndexTextGeneratorDefaultMainMarkerPrefix()
{
    return tableText("DefaultMainMarkerPrefix");
}

const QString &VRNIndexTextGeneratorDefaultMainMarkerPostfix()
{
    return tableText("DefaultMainMarkerPostfix");
}

const QString &VRNIndexTextGeneratorNoIndexText()
{
    return tableText("NoIndexSelectedIndexText");
}

QString VRNIndexTextGenerator::identifier() const
{
    return QStringLiteral("org.vrn.sorvina.attachmentHandler.index");
}

// The answer does not depend on the attachment.
bool VRNIndexTextGenerator::isAttachmentEditable(const platform::ObjectPtr &)
{
    return true;
}

// Stores the default texts on the style itself, so the field keeps them as its own values and
// generation finds them through the ordinary getters.
void VRNIndexTextGenerator::initAttachmentStyle(KPLTextAttachmentStyle &style,
                                                const KPLObjectPtr &document)
{
    setSeparator(style, VRNIndexTextGeneratorDefaultSeparator());
    setPageNumberSeparator(style, VRNIndexTextGeneratorDefaultPageNumberSeparator());
    setMainMarkerPrefix(style, VRNIndexTextGeneratorDefaultMainMarkerPrefix());
    setMainMarkerPostfix(style, VRNIndexTextGeneratorDefaultMainMarkerPostfix());
    // Each step may yield null: the document may not be a KPLDoc, it may have no index manager, or
    // the current style may not be a KPLIndex. The source is then left unset, and unless the style
    // already names one, generation shows the no-index text.
    auto *model = dynamic_cast<KPLDoc *>(document.get());
    const auto manager = model ? KPLIndexManager::indexManagerOfDocument(*model) : nullptr;
    const auto current =
        manager ? std::dynamic_pointer_cast<KPLIndex>(manager->currentStyle()) : nullptr;
    if (current && current->styleType() == 1)
        setIndexSource(style, current);
}

// There are three outcomes: the no-index text when the style is null or links no index, an empty
// string when the index has no root entry, and otherwise the text of the tree.
std::shared_ptr<platform::AttributedString> VRNIndexTextGenerator::generateTextWithStyle(
    const VRNTextAttachment *, const KPLGenericStyle *style, VRNTextStorage *textStorage,
    qint64 index, const KPLObjectPtr &documentModel)
{
    const auto source = style ? indexSource(*style) : nullptr;
    const auto root = source ? source->rootEntry() : nullptr;
    if (!source)
        return textOf(VRNIndexTextGeneratorNoIndexText());
    GenerationDescriptor descriptor;
    // shared_from_this needs the style to be owned by a shared pointer already. The const cast is
    // there because the descriptor's field is a pointer to a non-const style.
    descriptor.style = std::const_pointer_cast<KPLGenericStyle>(
        std::static_pointer_cast<const KPLGenericStyle>(style->shared_from_this()));
    descriptor.groupStyle = indexGroupStyle(*style);
    descriptor.entryStyle = indexEntryStyle(*style);
    descriptor.mainPageNumberStyle = indexMainPageNumberStyle(*style);
    descriptor.mainPrefixStyle = indexMainPrefixStyle(*style);
    descriptor.separator = separator(*style);
    // Without a page number separator, runs of pages are still told apart.
    descriptor.pageNumberSeparator = style->styleAttributeForName(PageNumberSeparatorKey).isValid()
                                         ? pageNumberSeparator(*style)
                                         : QStringLiteral(", ");
    descriptor.mainMarkerPrefix = mainMarkerPrefix(*style);
    descriptor.mainMarkerPostfix = mainMarkerPostfix(*style);
    if (auto *model = dynamic_cast<KPLDoc *>(documentModel.get()))
        descriptor.pageManager =
            std::dynamic_pointer_cast<KPLPageLayoutManager>(model->layoutPageManager());
    descriptor.textStorage = textStorage;
    // The field takes on the look of the character before it: index 5 reads the attributes at 4,
    // and index 0 reads those at 0. With no storage, or a position past its end, the default
    // attributes stay empty.
    const qint64 around = index > 0 ? index - 1 : 0;
    if (textStorage && around >= 0 && around < textStorage->length()) {
        descriptor.defaultAttributes = textStorage->realAttributesAtIndex(around, nullptr);
        // The text of the field is marked by the storage, not copied from
        // its neighbour; nor is the neighbour's attachment.
        descriptor.defaultAttributes.remove(VRNTextFieldAttributeName);
        descriptor.defaultAttributes.remove(VRNAttachmentAttributeName);
    }
    if (!root)
        return platform::create<platform::AttributedString>(QString());
    return textOfIndexEntry(*root, descriptor);
}

// Every call builds a new string, so the caller may change the result freely.
platform::MutableAttributedStringPtr
VRNIndexTextGenerator::textOfIndexEntry(const KPLIndexEntry &root,
                                        const GenerationDescriptor &descriptor)
{
    auto text = platform::create<platform::MutableAttributedString>();
    writeEntry(*text, root, descriptor);
    return text;
}

// Null means either that nothing is linked under the key or that the linked object is not a
// KPLIndex; callers need not tell these apart.
std::shared_ptr<KPLIndex> VRNIndexTextGenerator::indexSource(const KPLGenericStyle &style)
{
    return std::dynamic_pointer_cast<KPLIndex>(style.linkedObjectForKey(IndexLink));
}

// The index is linked the way a sub-style is, under the same key indexSource reads.
void VRNIndexTextGenerator::setIndexSource(KPLGenericStyle &style,
                                           const std::shared_ptr<KPLIndex> &index)
{
    style.setSubStyle(index, IndexLink);
}

// Defines a getter and setter pair around one key, so the two cannot drift apart. The getter
// passes through textAttribute and so returns an empty string for an attribute that was never set.
#define VRN_INDEX_TEXT_ACCESSORS(getter, setter, key)                                              \
    QString VRNIndexTextGenerator::getter(const KPLGenericStyle &style)                            \
    {                                                                                              \
        return textAttribute(style, key);                                                          \
    }                                                                                              \
    void VRNIndexTextGenerator::setter(KPLGenericStyle &style, const QString &text)                \
    {                                                                                              \
        style.setStyleAttribute(key, text);                                                        \
    }
// The counterpart for linked styles: the value is a sub-style of the field style, not an
// attribute, so it has to be read with subStyleForKey.
#define VRN_INDEX_STYLE_ACCESSORS(getter, setter, key)                                             \
    KPLGenericStylePtr VRNIndexTextGenerator::getter(const KPLGenericStyle &style)                 \
    {                                                                                              \
        return style.subStyleForKey(key);                                                          \
    }                                                                                              \
    void VRNIndexTextGenerator::setter(KPLGenericStyle &style, const KPLGenericStylePtr &linked)   \
    {                                                                                              \
        style.setSubStyle(linked, key);                                                            \
    }

// Each line expands to two complete member definitions, hence no semicolons. A new parameter needs
// a key constant above, a line here and matching declarations in the class.
VRN_INDEX_TEXT_ACCESSORS(separator, setSeparator, SeparatorKey)
VRN_INDEX_TEXT_ACCESSORS(pageNumberSeparator, setPageNumberSeparator, PageNumberSeparatorKey)
VRN_INDEX_TEXT_ACCESSORS(mainMarkerPrefix, setMainMarkerPrefix, MainPrefixKey)
VRN_INDEX_TEXT_ACCESSORS(mainMarkerPostfix, setMainMarkerPostfix, MainPostfixKey)
VRN_INDEX_STYLE_ACCESSORS(indexGroupStyle, setIndexGroupStyle, GroupStyleLink)
VRN_INDEX_STYLE_ACCESSORS(indexEntryStyle, setIndexEntryStyle, EntryStyleLink)
VRN_INDEX_STYLE_ACCESSORS(indexMainPageNumberStyle, setIndexMainPageNumberStyle,
                          MainPageNumberStyleLink)
VRN_INDEX_STYLE_ACCESSORS(indexMainPrefixStyle, setIndexMainPrefixStyle, MainPrefixStyleLink)

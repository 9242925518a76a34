/*
 * Handles index markers, which are text field attachments that carry their data in their own
 * attribute dictionary: a mark, the indexes they belong to, a main flag and page indices. The
 * static accessors read and write that dictionary, so the one shared generator keeps no state for
 * a marker. Missing keys read as 0, false or empty.
 */
#include "VRNIndexMarkerTextGenerator.h"

#include "DocumentModel/KPLIndex/KPLIndex.h"

PLATFORM_DEFINE_CLASS(VRNIndexMarkerTextGenerator, [](platform::Class &c) {
    c.setVersion(1);
    VRNTextGenerator::registerSharedHandler<VRNIndexMarkerTextGenerator>(c);
})

namespace {

// Documents name the class before anything else has used it.
[[maybe_unused]] const bool indexMarkerGeneratorRegistered = [] {
    (void)VRNIndexMarkerTextGenerator::staticClass();
    return true;
}();

const QString MarkKey = QStringLiteral("marker");
const QString IndexesKey = QStringLiteral("indexesSet");
const QString IsMainKey = QStringLiteral("isMain");
const QString MarkerPagesKey = QStringLiteral("pageIndices");

} // namespace

QString VRNIndexMarkerTextGenerator::identifier() const
{
    return QStringLiteral("org.vrn.sorvina.attachmentHandler.indexMarker");
}

bool VRNIndexMarkerTextGenerator::isAttachmentEditable(const platform::ObjectPtr &)
{
    return true;
}

std::shared_ptr<platform::AttributedString> VRNIndexMarkerTextGenerator::generateTextWithStyle(
    const VRNTextAttachment *attachment, const KPLGenericStyle *, VRNTextStorage *textStorage,
    qint64 index, const KPLObjectPtr &)
{
    // The run of a marker is the word it marks, put under it by conversion
    // and never generated: asked again, the marker gives back that word, so
    // that regenerating a field never wipes the text it marks.
    if (!attachment || !textStorage || index < 0 || index >= textStorage->length() ||
        attachment->length() <= 1)
        return platform::create<platform::AttributedString>(QString());
    // The marker's own character comes first and is left out. A marker at 10 with length 6 covers
    // 11 to 15; if the text is only 14 long, the run is cut to min(5, 3) = 3 characters.
    const platform::Range run(
        index + 1, std::min<qint64>(attachment->length() - 1, textStorage->length() - index - 1));
    return textStorage->attributedSubstringFromRangeWithoutStyleHandling(run);
}

bool VRNIndexMarkerTextGenerator::isIndexMarker(const VRNTextAttachment *attachment)
{
    // The handler is compared by identity with the shared generator, so a text field attachment
    // with another handler is no marker. The cast gives both sides the same pointer type.
    return attachment && dynamic_cast<const VRNTextFieldAttachment *>(attachment) &&
           attachment->attachmentHandler() ==
               static_cast<VRNTextAttachmentHandlerProtocol *>(sharedHandler().get());
}

quint64 VRNIndexMarkerTextGenerator::mark(const VRNTextAttachment &marker)
{
    return marker.attributeDictionary().value(MarkKey).toULongLong();
}

void VRNIndexMarkerTextGenerator::setMark(VRNTextAttachment &marker, quint64 mark)
{
    // 0 stands for no mark: removing the key makes mark answer 0, just as for a marker that never
    // had one.
    if (mark == 0)
        marker.attributeDictionary().remove(MarkKey);
    else
        marker.attributeDictionary().insert(MarkKey, mark);
}

QList<std::shared_ptr<KPLIndex>>
VRNIndexMarkerTextGenerator::indexes(const VRNTextAttachment &marker)
{
    QList<std::shared_ptr<KPLIndex>> list;
    // Entries that are no KPLIndex, null ones included, are left out without an error.
    for (const QVariant &value : marker.attributeDictionary().value(IndexesKey).toList())
        if (auto index = std::dynamic_pointer_cast<KPLIndex>(value.value<platform::ObjectPtr>()))
            list << index;
    return list;
}

void VRNIndexMarkerTextGenerator::addIndex(VRNTextAttachment &marker,
                                           const std::shared_ptr<KPLIndex> &index)
{
    // toList gives a copy, so the changed list has to be inserted again. Indexes are compared by
    // address, and adding one twice keeps a single entry.
    QVariantList list = marker.attributeDictionary().value(IndexesKey).toList();
    for (const QVariant &value : list)
        if (value.value<platform::ObjectPtr>().get() == index.get())
            return;
    list << QVariant::fromValue<platform::ObjectPtr>(index);
    marker.attributeDictionary().insert(IndexesKey, list);
}

void VRNIndexMarkerTextGenerator::removeIndex(VRNTextAttachment &marker, const KPLIndex *index)
{
    QVariantList list = marker.attributeDictionary().value(IndexesKey).toList();
    list.removeIf([index](const QVariant &value) {
        // Compares addresses only, so the index is never dereferenced; one that is not in the list
        // leaves the entries as they are.
        return value.value<platform::ObjectPtr>().get() == index;
    });
    // With the last index gone the key goes too, and the marker looks like one that was never
    // given an index.
    if (list.isEmpty())
        marker.attributeDictionary().remove(IndexesKey);
    else
        marker.attributeDictionary().insert(IndexesKey, list);
}

qint64 VRNIndexMarkerTextGenerator::countOfIndexes(const VRNTextAttachment &marker)
{
    // Counts the stored entries as they are, without the type test that indexes applies.
    return marker.attributeDictionary().value(IndexesKey).toList().size();
}

bool VRNIndexMarkerTextGenerator::isMainAppearance(const VRNTextAttachment &marker)
{
    return marker.attributeDictionary().value(IsMainKey).toBool();
}

void VRNIndexMarkerTextGenerator::setIsMainAppearance(VRNTextAttachment &marker, bool main)
{
    // Writes only on a real change: setting false on a marker without the key adds nothing to its
    // dictionary.
    if (isMainAppearance(marker) != main)
        marker.attributeDictionary().insert(IsMainKey, main);
}

platform::IndexSet VRNIndexMarkerTextGenerator::pageIndices(const VRNTextAttachment &marker)
{
    platform::IndexSet pages;
    // Negative entries are skipped; a missing key gives an empty set.
    for (const QVariant &index : marker.attributeDictionary().value(MarkerPagesKey).toList())
        if (index.toLongLong() >= 0)
            pages.add(index.toLongLong());
    return pages;
}

void VRNIndexMarkerTextGenerator::setPageIndices(VRNTextAttachment &marker,
                                                 const platform::IndexSet &pages)
{
    QVariantList list;
    for (const qint64 index : pages.indexes())
        list << index;
    // Replaces the earlier pages instead of adding to them. An empty set is stored as an empty
    // list and reads back the same as a missing key.
    marker.attributeDictionary().insert(MarkerPagesKey, list);
}

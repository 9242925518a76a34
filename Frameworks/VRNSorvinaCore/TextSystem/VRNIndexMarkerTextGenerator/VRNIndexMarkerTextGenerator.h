#pragma once

#include "TextSystem/VRNTextGenerator/VRNTextGenerator.h"

#include "Runtime/IndexSet.h"

class KPLIndex;

// The generator of index markers: a marker is a text field laid over a word
// that an index lists, its attachment character before the word and the word
// as its run, never generated. The marker's values live in its attribute
// dictionary: "marker" (the pending mark: bit 0 kept, bit 1 not in the
// text), "indexesSet" (the indexes that use it), "isMain" (a main
// appearance) and "pageIndices" (the pages found at generation). The static
// accessors read and write them.
class VRNIndexMarkerTextGenerator : public VRNTextGenerator
{
    PLATFORM_OBJECT(VRNIndexMarkerTextGenerator, VRNTextGenerator)

    VRNIndexMarkerTextGenerator() = default;
    static std::shared_ptr<VRNIndexMarkerTextGenerator> sharedHandler()
    {
        return sharedHandlerOf<VRNIndexMarkerTextGenerator>();
    }

    enum Mark : quint64 { Used = 1, New = 2 };

    QString identifier() const override;
    bool isAttachmentEditable(const platform::ObjectPtr &attachment) override;
    std::shared_ptr<platform::AttributedString>
    generateTextWithStyle(const VRNTextAttachment *attachment, const KPLGenericStyle *style,
                          VRNTextStorage *textStorage, qint64 index,
                          const KPLObjectPtr &documentModel) override;

    // Whether the attachment is a marker of this generator.
    static bool isIndexMarker(const VRNTextAttachment *attachment);

    static quint64 mark(const VRNTextAttachment &marker);
    // 0 removes the key.
    static void setMark(VRNTextAttachment &marker, quint64 mark);
    static bool isUsed(const VRNTextAttachment &marker) { return mark(marker) & Used; }
    static bool isNew(const VRNTextAttachment &marker) { return mark(marker) & New; }
    static QList<std::shared_ptr<KPLIndex>> indexes(const VRNTextAttachment &marker);
    static void addIndex(VRNTextAttachment &marker, const std::shared_ptr<KPLIndex> &index);
    // The key goes with the last index.
    static void removeIndex(VRNTextAttachment &marker, const KPLIndex *index);
    static qint64 countOfIndexes(const VRNTextAttachment &marker);
    static bool isMainAppearance(const VRNTextAttachment &marker);
    static void setIsMainAppearance(VRNTextAttachment &marker, bool main);
    static platform::IndexSet pageIndices(const VRNTextAttachment &marker);
    static void setPageIndices(VRNTextAttachment &marker, const platform::IndexSet &pages);
};

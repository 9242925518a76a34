#pragma once

#include "DocumentModel/KPLGenericStyle/KPLGenericStyle.h"
#include "DocumentModel/KPLWordBook/KPLWordBookEntry.h"

class KPLWordBook;
using KPLWordBookPtr = std::shared_ptr<KPLWordBook>;

// The words an index is generated from: a style of the document whose root
// group entry (empty word), linked under "rootEntry", holds the words and
// groups of words.
class KPLWordBook : public KPLGenericStyle
{
    PLATFORM_OBJECT(KPLWordBook, KPLGenericStyle)

    KPLWordBook() = default;

    // A root group entry and the default name.
    void initForDocument(const KPLObjectPtr &document) override;
    static KPLWordBookPtr createStyleForDocument(const KPLObjectPtr &document);

    KPLWordBookEntryPtr rootEntry() const;
    // Replaces (null removes) the root as one edit of the style; the new
    // root becomes a group.
    void setRootEntry(const KPLWordBookEntryPtr &entry);
    // The entries of the whole tree, the root not counted.
    qint64 countEntries() const;
};

#pragma once

#include "DocumentModel/KPLGenericStyle/KPLGenericStyle.h"
#include "DocumentModel/KPLIndexEntry/KPLIndexEntry.h"
#include "DocumentModel/KPLWordBook/KPLWordBook.h"

class KPLIndex;
using KPLIndexPtr = std::shared_ptr<KPLIndex>;

extern const QString KPLIndexGenerationOperation; // "KPLIndexGenerationOperation"

// An index of the document: a style holding a tree of index entries
// (linked under "rootEntry") generated from a word book (sub-style
// "wordBook"). Generation searches every text of the document for each word,
// whole words or word beginnings, ignoring case; each occurrence on a page of
// the layout page sequence gets an index marker (one per range of text,
// shared by every entry that finds it). Generation leaves the texts alone:
// the marker operations put markers into the texts as fields, take them out
// and switch them from one tree to another.
class KPLIndex : public KPLGenericStyle
{
    PLATFORM_OBJECT(KPLIndex, KPLGenericStyle)

    KPLIndex() = default;

    void initForDocument(const KPLObjectPtr &document) override;
    static KPLIndexPtr createStyleForDocument(const KPLObjectPtr &document);

    KPLWordBookPtr wordBook() const;
    void setWordBook(const KPLWordBookPtr &wordBook);
    KPLIndexEntryPtr rootEntry() const;
    // One edit of the style; null removes the link.
    void setRootEntry(const KPLIndexEntryPtr &entry);
    QList<KPLIndexEntryPtr> entries() const;
    // Components separated by "////" from the root (the empty component).
    KPLIndexEntryPtr entryForIndexPath(const QString &path) const;
    static QString indexPath(const QString &parentPath, const QString &expression);

    // Generation: builds a new tree and makes it the root; without a word
    // book nothing changes. An exception while building is reported to the
    // thread's error tracker and raised again, the old root kept.
    void updateIndexTreeForDocument(const KPLObjectPtr &documentModel);
    KPLIndex &updateIndexTreeWithParameters(const QVariantMap &parameters);

    using Marker = KPLIndexEntry::Marker;
    static void markIndexMarkerAttachments(const QList<Marker> &markers, quint64 mark);
    QList<Marker> attachmentsWithMark(quint64 mark) const;
    QList<Marker> indexMarkerAttachmentsWithTextStorageCollector(
        QSet<platform::Object *> *collector = nullptr) const;
    QList<Marker> indexMarkerAttachmentsMarked(quint64 mark,
                                               QSet<platform::Object *> *collector = nullptr) const;

    // ---- Markers in the texts
    void insertIndexMarkerAttachmentsToDocument();
    void removeIndexMarkerAttachmentsFromDocument();
    void updateIndexMarkerAttachmentsWithOldRoot(const KPLIndexEntryPtr &oldRoot,
                                                 const KPLIndexEntryPtr &newRoot,
                                                 const KPLObjectPtr &documentModel);

    // Indexes are told apart by identity: two of one word book are still two.
    bool matchesObject(const platform::Object *object) const override { return object == this; }
    QString description() const override;

private:
    QList<Marker> prepareOldIndexTree(const KPLIndexEntryPtr &oldRoot,
                                      const KPLIndexEntryPtr &newRoot,
                                      QSet<platform::Object *> &collector);
};

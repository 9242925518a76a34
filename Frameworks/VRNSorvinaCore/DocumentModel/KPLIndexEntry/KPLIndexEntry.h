#pragma once

#include "DocumentModel/KPLObject/KPLObject.h"

#include "Runtime/IndexSet.h"

class KPLIndexEntry;
class VRNTextFieldAttachment;
using KPLIndexEntryPtr = std::shared_ptr<KPLIndexEntry>;

extern const QString KPLIndexObjectNotAllowedException;   // "KPLIndexObjectNotAllowed"
extern const QString KPLIndexObjectNotAllowedException_F; // its reason text

// One line of an index: the text found (the expression, or a group's word),
// an optional display string, the pages of its occurrences and the index
// markers laid over them. Sub-entries are listed sub-objects of exactly
// this class, in case-insensitive order of expression; one entry may be
// listed under two parents. The expression and the display string are
// object attributes ("expression", "string"); the group flag and the pages
// are archived under "isGroup" and "pageIndices", the markers under
// "indexMarkers". The marker list refers to attachments that live in the
// texts (archived with them, so they decode to the same fields) and is
// rebuilt by each generation.
class KPLIndexEntry : public KPLObject
{
    PLATFORM_OBJECT(KPLIndexEntry, KPLObject)

    KPLIndexEntry() = default;

    static KPLIndexEntryPtr indexEntry();
    static KPLIndexEntryPtr indexEntryWithExpression(const QString &expression);
    static KPLIndexEntryPtr indexGroupEntry();
    static KPLIndexEntryPtr indexGroupEntryWithExpression(const QString &expression);

    KPLObjectClassLayer classLayer() const override { return KPLObjectModelClassLayer; }

    QString expression() const;
    // Null throws KPLOBJInvalArgException.
    void setExpression(const QString &expression);
    // The display string, else the expression.
    QString stringValue() const;
    // A text equal to the expression removes the display string.
    void setStringValue(const QString &string);

    bool isGroup() const { return m_isGroup; }
    const platform::IndexSet &pageIndices() const { return m_pageIndices; }
    void setPageIndices(const platform::IndexSet &indices) { m_pageIndices = indices; }
    void addPageIndex(qint64 index) { m_pageIndices.add(index); }
    void addPageIndices(const platform::IndexSet &indices) { m_pageIndices.add(indices); }

    using Marker = std::shared_ptr<VRNTextFieldAttachment>;
    const QList<Marker> &indexMarkerAttachments() const { return m_markers; }
    void setIndexMarkerAttachments(const QList<Marker> &markers) { m_markers = markers; }
    void addIndexMarkerAttachment(const Marker &marker) { m_markers.append(marker); }
    QList<Marker> indexMarkerAttachmentsMarkedWith(quint64 mark) const;
    // The markers of every entry below this one (not its own), depth first,
    // each once; the storages of the markers go into the collector.
    QList<Marker> indexMarkerAttachmentsWithTextStorageCollector(
        QSet<platform::Object *> *collector = nullptr) const;
    QList<Marker> indexMarkerAttachmentsMarked(quint64 mark,
                                               QSet<platform::Object *> *collector = nullptr) const;
    // Whether one of the entry's own markers is a main appearance on a page
    // of the range.
    bool containsMainIndexMarkerAttachmentForPageIndexRange(const platform::Range &range) const;

    // Objects not exactly of this class throw
    // KPLIndexObjectNotAllowedException, the tree unchanged.
    void addObject(const KPLObjectPtr &object);
    void insertObject(const KPLObjectPtr &object, qint64 index);
    // Before the first sub-entry whose expression compares greater,
    // ignoring case. Null throws KPLOBJInvalArgException.
    void addEntry(const KPLIndexEntryPtr &entry);
    void addEntriesFromArray(const QList<KPLIndexEntryPtr> &entries);
    void removeEntry(const KPLIndexEntryPtr &entry);
    void removeAllEntries() { removeAllObjects(); }
    QList<KPLIndexEntryPtr> entries() const;
    qint64 countEntries() const { return count(); }
    KPLIndexEntryPtr entryAtIndex(qint64 index) const;
    // The first direct sub-entry of that expression, ignoring case.
    KPLIndexEntryPtr entryForExpression(const QString &expression) const;
    // Searched depth first through the groups below.
    bool containsExpression(const QString &expression) const;
    bool isMemberOfAGroup() const;

    // A copy to reuse in a new tree: flag, expression and display string,
    // no pages, markers or sub-entries.
    KPLIndexEntryPtr reusableCopy() const;

    QString description() const override;
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;
    QORCopySpec copySpec(QORCopySpec spec) override { return (spec == 3 || spec == 5) ? 4 : spec; }

private:
    void collectMarkers(QList<Marker> &out, QSet<const platform::Object *> &seen,
                        QSet<const KPLIndexEntry *> &visited, QSet<platform::Object *> *collector,
                        const std::function<bool(const Marker &)> &accept) const;

    bool m_isGroup = false;
    platform::IndexSet m_pageIndices;
    QList<Marker> m_markers;
};

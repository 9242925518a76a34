#pragma once

#include "DocumentModel/KPLObject/KPLObject.h"

class KPLWordBookEntry;
using KPLWordBookEntryPtr = std::shared_ptr<KPLWordBookEntry>;

// One word of a word book, or a group: a heading whose sub-words are its
// listed sub-objects, kept in case-insensitive word order. Its values are
// object attributes: "word", "cmpOpt" (string comparison options, 1 is
// case-insensitive), "group", "search" (a group's own word is searched too)
// and "addOutside" (what is found is listed one level further out too).
class KPLWordBookEntry : public KPLObject
{
    PLATFORM_OBJECT(KPLWordBookEntry, KPLObject)

    KPLWordBookEntry() = default;
    void init() override;

    static KPLWordBookEntryPtr wordBookEntry();
    static KPLWordBookEntryPtr wordBookEntryWithWord(const QString &word);
    static KPLWordBookEntryPtr wordBookGroupEntry();
    static KPLWordBookEntryPtr wordBookGroupEntryWithWord(const QString &word);

    KPLObjectClassLayer classLayer() const override { return KPLObjectModelClassLayer; }

    QString word() const;
    // A null word throws KPLOBJInvalArgException. A new word re-sorts the
    // entries of the group that holds this one.
    void setWord(const QString &word);
    quint64 compareOption() const;
    void setCompareOption(quint64 option);
    bool isGroup() const;
    void setGroupState(bool group);
    bool searchForWord() const;
    void setSearchForWord(bool search);
    bool addOutside() const;
    void setAddOutside(bool addOutside);

    // Inserts in sorted position (an empty word goes last); null throws
    // KPLOBJInvalArgException.
    void addEntry(const KPLWordBookEntryPtr &entry);
    void removeEntry(const KPLWordBookEntryPtr &entry);
    // Only objects of exactly this class (else KPLOBJInvalArgException, the
    // tree unchanged); the receiver becomes a group.
    void insertObject(const KPLObjectPtr &object, qint64 index);

    qint64 countEntries() const { return count(); }
    // The entries below this one, at every depth.
    qint64 countTotalEntries() const;
    KPLWordBookEntryPtr entryAtIndex(qint64 index) const;
    QList<KPLWordBookEntryPtr> entries() const;
    // The first direct entry whose word equals the string exactly; null for
    // the empty string.
    KPLWordBookEntryPtr entryForWord(const QString &word) const;
    bool containsWord(const QString &word) const { return bool(entryForWord(word)); }

    // The group that holds this entry: its first owner that is an entry.
    KPLWordBookEntryPtr groupEntry() const;
    bool isMemberOfAGroup() const { return bool(groupEntry()); }

    // Case-insensitive order of the words (<0, 0, >0).
    int compare(const KPLWordBookEntry &other) const;
    bool isEqual(const platform::Object *object) const;
    // Equal words (case-insensitively); groups also have pairwise equal
    // entries in order.
    bool isEqualToWordBookEntry(const KPLWordBookEntry &other) const;

private:
    void sortEntries();
};

#pragma once

#include "DocumentModel/KPLIndex/KPLIndex.h"
#include "DocumentModel/KPLStyleManager/KPLGenericStyleManager.h"

#include "Foundation/UndoManager.h"

class KPLDoc;
class KPLIndexManager;
using KPLIndexManagerPtr = std::shared_ptr<KPLIndexManager>;

// The indexes of a document. Inserting an index puts its markers into the
// texts; removing it takes out the markers no other index uses.
//
// The document's undoable index operations are class operations here: each
// registers its inverse with the undo manager (the document model as
// target) and names the step with the manager's undo action name while
// undoing, else with its redo action name.
class KPLIndexManager : public KPLGenericStyleManager
{
    PLATFORM_OBJECT(KPLIndexManager, KPLGenericStyleManager)

    KPLIndexManager() = default;

    QString managedStyleClassName() const override { return QStringLiteral("KPLIndex"); }
    QString managedStyleTypeName() const override;
    QORCopySpec copySpec(QORCopySpec spec) override { return (spec == 3 || spec == 5) ? 4 : spec; }

    static KPLIndexManagerPtr indexManagerOfDocument(const KPLDoc &document);

    void insertIndex(const KPLIndexPtr &index, qint64 position);
    void removeIndexAtIndex(qint64 position);

    // ---- Undoable operations of a document
    // Generates the index and switches the markers to the new tree.
    static void updateIndex(const std::shared_ptr<KPLDoc> &document,
                            const platform::UndoManagerPtr &undo, const KPLIndexPtr &index);
    static void setRootEntry(const std::shared_ptr<KPLDoc> &document,
                             const platform::UndoManagerPtr &undo, const KPLIndexPtr &index,
                             const KPLIndexEntryPtr &root);
    static void setIsMainAppearance(const std::shared_ptr<KPLDoc> &document,
                                    const platform::UndoManagerPtr &undo,
                                    const KPLIndex::Marker &marker, bool main);
    static void addIndex(const std::shared_ptr<KPLDoc> &document,
                         const platform::UndoManagerPtr &undo, const KPLIndexPtr &index);
    static void insertIndex(const std::shared_ptr<KPLDoc> &document,
                            const platform::UndoManagerPtr &undo, const KPLIndexPtr &index,
                            qint64 position);
    // A protected index stays, and nothing is registered.
    static void removeIndex(const std::shared_ptr<KPLDoc> &document,
                            const platform::UndoManagerPtr &undo, const KPLIndexPtr &index);
};

/*
 * Makes page-number and page-count fields show current values, at once or at the end of an undo or
 * redo. The delayed way puts an action into the open undo group; when run, it registers itself
 * again for the opposite direction and adds a one-shot observer that does the refresh when the
 * step has ended. Model and undo manager are held weakly throughout, so neither pending actions
 * nor observers keep a closed document alive.
 */
#include "DocumentSystem/VRNPageCountFields/VRNPageCountFields.h"

#include "TextSystem/KPLTextFrameTypeHandler/KPLTextFrameTypeHandler.h"
#include "TextSystem/VRNLayoutManager/VRNLayoutManager.h"
#include "TextSystem/VRNPageNumberTextGenerator/VRNPageNumberTextGenerator.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

#include "Foundation/NotificationCenter.h"
#include "Foundation/UndoManager.h"

namespace VRNPageCountFields {

void updatePageFieldsOfDocumentModel(const KPLObject &model)
{
    const auto generator = VRNPageNumberTextGenerator::sharedHandler();
    if (!generator)
        return;
    // The fields are the storage's: one layout manager of each walks them.
    for (const auto &storage : KPLTextFrameTypeHandler::textStoragesOfDocument(model))
        for (const auto &manager : storage->layoutManagers())
            if (const auto layoutManager = std::dynamic_pointer_cast<VRNLayoutManager>(manager)) {
                // Each call handles one field subtype, hence two passes over the same layout
                // manager.
                for (const qint64 subType : {qint64(VRNPageNumberTextGenerator::PageNumber),
                                             qint64(VRNPageNumberTextGenerator::PageCount)})
                    layoutManager->invalidateTextFieldsOfTextReplacementGenerator(generator.get(),
                                                                                  subType, false);
                // Reached at the first VRNLayoutManager of the storage; managers of other kinds
                // before it are passed over.
                break;
            }
}

namespace {

// Groups the one-shot observers of the end of an undo or redo.
const char pageFieldsRefreshObserver = 0;

void registerPageFieldsRefresh(const std::weak_ptr<KPLObject> &model,
                               const std::weak_ptr<platform::UndoManager> &weakUndo)
{
    // The action calls this function again later, when either object may be gone; the chain of
    // registrations then ends here.
    const auto undo = weakUndo.lock();
    const auto strongModel = model.lock();
    if (!undo || !strongModel)
        return;
    undo->registerUndo(strongModel.get(), [model, weakUndo] {
        const auto undoing = weakUndo.lock();
        if (!undoing)
            return;
        // The opposite direction refreshes as well.
        registerPageFieldsRefresh(model, weakUndo);
        // The commands of the step may run after this action: the fields are
        // laid out once the whole step is undone or redone.
        const QString done = undoing->isUndoing() ? platform::UndoManagerDidUndoChangeNotification
                                                  : platform::UndoManagerDidRedoChangeNotification;
        const auto center = platform::NotificationCenter::defaultCenter();
        center->addObserver(
            done, undoing,
            [model, done, weakUndo](const platform::NotificationPtr &) {
                // Removed before the refresh, so it runs once per step. Left in place, it would
                // fire again on each later undo or redo, along with the observers those steps add.
                // The address of pageFieldsRefreshObserver identifies it.
                platform::NotificationCenter::defaultCenter()->removeObserver(
                    &pageFieldsRefreshObserver, done, weakUndo.lock());
                if (const auto strong = model.lock())
                    updatePageFieldsOfDocumentModel(*strong);
            },
            &pageFieldsRefreshObserver);
    });
}

} // namespace

void updatePageFieldsAfterUndoAndRedo(const std::shared_ptr<KPLObject> &model,
                                      const std::shared_ptr<platform::UndoManager> &undoManager)
{
    if (!model || !undoManager || undoManager->groupingLevel() == 0)
        return;
    registerPageFieldsRefresh(model, undoManager);
}

} // namespace VRNPageCountFields

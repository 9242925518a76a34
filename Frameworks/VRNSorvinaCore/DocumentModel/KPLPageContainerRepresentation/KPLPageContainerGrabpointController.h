#pragma once

#include "DocumentModel/KPLView/KPXAbstractViewGrabpointController.h"

#include "AppKit/Grabpoints/VRNGrabpoint/VRNGrabpoint.h"

#include <QHash>
#include <QMutex>

// Identifiers of the guide handles' kinds.
inline constexpr quint64 KPLHorizontalHelplineGrabpointIdentifier = 1000;
inline constexpr quint64 KPLVerticalHelplineGrabpointIdentifier = 1001;

// The shared grab point controller of spread views: one handle per
// horizontal or vertical guide of a spread whose guides are editable, and, as
// the handles' delegate, the model changes of dragging (one undo step per
// drag, aborting restores the guide), deleting and duplicating them
// (undoable commands). A horizontal guide moves only vertically, a vertical
// one only horizontally. Process-wide, made once; main thread.
class KPLPageContainerGrabpointController : public platform::Object,
                                            public KPXAbstractViewGrabpointController,
                                            public VRNGrabpointComparison
{
    PLATFORM_OBJECT(KPLPageContainerGrabpointController, platform::Object)

    KPLPageContainerGrabpointController() = default;

    static std::shared_ptr<KPLPageContainerGrabpointController> sharedController();
    // The instance when this call made it, else null.
    static std::shared_ptr<KPLPageContainerGrabpointController> alloc();

    // The kind of the identifier, or null.
    VRNGrabpointPtr grabpointForIdentifier(quint64 identifier) const;
    // Ranks the second kind first (descending) when it is one of this
    // controller's and has the smaller identifier; never "same".
    int compareGrabpointByPriority(const VRNGrabpoint &first,
                                   const VRNGrabpoint &second) const override;

    // Only for an open view (edit state option 8); an unselected one is
    // refused with an error record.
    void addGrabpointsToView(KPXAbstractView &view) override;
    void addContentGrabpointsToView(KPXAbstractView &view);
    void updateGrabpointOfOwner(Handle &handle, const platform::ObjectPtr &owner) override;

    bool prepareGrabpointForOperation(Handle &handle, Operation &operation,
                                      platform::Error *error) override;
    void grabpointTranslate(Handle &handle, double dx, double dy, Operation *operation) override;
    void finishGrabpointOperationForGrabpoint(Operation &operation, Handle &handle) override;
    void abortGrabpointOperationForGrabpoint(Operation &operation, Handle &handle) override;
    void grabpointFlagChangedTo(Handle &handle, quint64 mask, bool set) override;
    bool removeGrabpoint(Handle &handle, platform::Error *error) override;
    bool grabpointDelete(Handle &handle, Operation *operation, platform::Error *error) override;
    bool grabpointDuplicate(Handle &handle, const platform::Size &offset,
                            platform::Error *error) override;

    // Shift gives resize flag 1, Option 2.
    static unsigned resizeFlagsForModifierFlags(quint64 modifierFlags);

private:
    void initializeGrabpoints();
    static bool isGuideHandle(const Handle &handle);

    QHash<quint64, VRNGrabpointPtr> m_kinds;
};

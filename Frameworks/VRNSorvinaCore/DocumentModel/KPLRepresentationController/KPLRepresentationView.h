#pragma once

#include "DocumentModel/KPLView/KPXAbstractView.h"
#include "DocumentModel/KPLView/KPXAbstractViewGrabpointController.h"

class KPLObjectType;
class KPLRepresentationController;

// The view of a representation controller. Views being dragged by the
// current grab point operation, and open views, show their path bounds as
// a help path.
class KPLRepresentationView : public KPXAbstractView
{
    PLATFORM_OBJECT(KPLRepresentationView, KPXAbstractView)
    KPLRepresentationView() = default;
    // The representation views keep a grab point controller list of their
    // own. The shared grab point controller of representations (the edit
    // modes of the document view make it) registers here, for this class
    // and its subclasses.
    static void registerSharedGrabpointController(
        const std::shared_ptr<KPXAbstractViewGrabpointController> &controller);
    KPLRepresentationController *representationController() const;
    bool helplinesAreEditable() const { return m_helplinesEditable; }
    // A change recreates the grab points.
    void setHelplinesEditableState(bool editable);
    void displayWillBegin(quint64 flags, int phase) override;
    void displayDidEnd(quint64 flags, int phase) override;
    void addClip() override;
    void drawRect(const platform::Rect &rect, quint64 flags, int phase) override;
    // The representation under "Representation".
    void setToContext(VRNContext &context) override;
    // Only with a controller that allows it, and never while protected.
    bool allowOpenForContentEditing() const;
    bool shouldOpenForContentEditing() const;
    // Direct subviews that are representation views of that very type object.
    QList<KPXAbstractViewPtr> subviewsWithRepresentedDataOfType(const KPLObjectType *type) const;
    platform::Rect recalcBoundsOversize() override;

private:
    bool m_helplinesEditable = false;
};

#pragma once

#include "EditModes/Generic/VRNFrameCreationEditMode.h"
#include "EditModes/Generic/VRNGenericEditMode.h"

#include "Foundation/NotificationCenter.h"

#include <QImage>

class KPLVectorShapeListEntry;

// What the line group, vector shape and empty-shape tools share: a tool
// whose sub-tools are the entries of one kind of the vector shape server's
// shape lists, rebuilt whenever such a list is registered or removed. A
// shape sub-tool stands for its parent: the parent records the chosen
// entry and draws the frame of that shape through the shared frame
// creation mode (a drag, or a click and the rectangle panel), which adds it
// as one undo step. No handles while one of the sub-tools is active.
// Subclasses say which list, images, keys and frame flags they use.
class DDVShapeGroupCreationTool : public VRNGenericEditMode, public VRNFrameCreationEditModeDelegate
{
    PLATFORM_OBJECT(DDVShapeGroupCreationTool, VRNGenericEditMode)

    DDVShapeGroupCreationTool() = default;
    ~DDVShapeGroupCreationTool() override;
    void init() override;

    // The entry the active shape sub-tool stands for; -1 before any.
    qint64 vectorItemIndex() const { return m_vectorItemIndex; }
    // The chosen entry; null while the index names none.
    std::shared_ptr<KPLVectorShapeListEntry> chosenEntry() const;

    // Removes the sub-tools and adds them again from the server's lists.
    void updateSubTools();

    bool handlesSelection() const override { return false; }
    bool subEditModeBecomeFirstResponder(VRNEditMode &child) override;
    bool subEditModeResignsFirstResponder(VRNEditMode &child) override;
    void inspectDocumentView(const std::shared_ptr<platform::View> &view) override;
    bool shouldDragGrabpoint(const std::shared_ptr<VRNGrabpointRepresentation> &) override
    {
        return false;
    }
    void handleFirstClick(const platform::Event &event) override;
    bool prepareForCreationDragging(const platform::Event &event, platform::Error *error) override;
    bool frameCreationEditModeDidCreateFrameRepresentation(
        VRNFrameCreationEditMode &mode, const std::shared_ptr<KPLFrameRepresentation> &frame,
        platform::Error *error) override;

protected:
    // The kind of shape list whose entries become the sub-tools.
    virtual quint64 listType() const = 0;
    // Whether a change of a list of that kind rebuilds the sub-tools.
    virtual bool rebuildsForListType(quint64 type) const { return type == listType(); }
    // The sub-tools that come before the shape sub-tools.
    virtual QList<VRNEditModePtr> fixedSubTools() const { return {}; }
    virtual QImage imageOfEntry(const KPLVectorShapeListEntry &entry) const;
    // The key in the plug-in's "Tool" strings of the sub-tools' tool tip
    // format (with the entry's name as its argument).
    virtual QString toolTipKey() const = 0;
    // The key of the first shape sub-tool; none by default.
    virtual QString firstKeyEquivalent() const { return QString(); }
    // Whether new frames are stroked and filled.
    virtual bool framesAreVisible() const { return true; }
    // Whether a click prepares the creation (else it only pushes the mode
    // and asks for the rectangle).
    virtual bool clickPreparesCreation() const { return true; }
    // Called on a made frame before it is added.
    virtual void prepareFrame(VRNFrameCreationEditMode &, KPLFrameRepresentation &) {}

private:
    // The frame creation mode, set up for the chosen entry with this tool
    // as its delegate; null when the manager has none.
    std::shared_ptr<VRNFrameCreationEditMode> preparedCreationMode();

    qint64 m_vectorItemIndex = -1;
    platform::NotificationCenter::ObserverToken m_listObserver;
};

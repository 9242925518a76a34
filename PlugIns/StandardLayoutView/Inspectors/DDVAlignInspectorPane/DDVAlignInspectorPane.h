#pragma once

#include <functional>
#include <optional>

#include "AppKit/Grabpoints/VRNGrabpointRepresentation/VRNGrabpointRepresentation.h"
#include "AppKit/Inspectors/VRNInspectorPane.h"

#include "Foundation/NotificationCenter.h"

class KPLDocViewSelectionDescriptor;
class VRNSorvinaDocumentView;

extern const QString DDVAlignInspectorPaneIdentifier;    // "DDVAlignInspectorPane"
extern const QString DDVAlignOnPageKey;                  // "DDVAlignOnPage"
extern const QString DDVObjectDistributionSpaceKey;      // "DDVObjectDistributionSpace"
extern const QString DDVSpaceDistributionSpacingKey;     // "DDVSpaceDistributionSpacing"
extern const QString DDVUseSpaceForDistributeSpacingKey; // "DDVUseSpaceForDistributeSpacing"

// The lower pane of the metrics inspector: aligns the selected objects of
// the front layout document view (left edges, vertical centres, right
// edges, top edges, horizontal centres, bottom edges: tags 0 to 5), against
// one another or each against its page; distributes them at a fixed step
// from the first; or spreads the free space between them evenly (or sets a
// fixed gap), horizontally (tag 0) or vertically.
//
// It works on the selected grab points that allow translation and moves
// each one with a grab-point operation of the document view, so every
// action is one undoable change. Its four settings live in the user
// defaults; six flags, recomputed on every inspection and every change of
// the defaults, enable its buttons.
class DDVAlignInspectorPane : public VRNInspectorPaneController
{
    PLATFORM_OBJECT(DDVAlignInspectorPane, VRNInspectorPaneController)

    DDVAlignInspectorPane();
    ~DDVAlignInspectorPane() override;
    void init() override;
    // Registers the settings' defaults (once).
    static void registerDefaults();

    QString paneIdentifier() const override;
    // Only refreshes the enabling flags.
    void inspectObjects(const QList<platform::ObjectPtr> &objects) override;

    void alignSelectedObjects(platform::Object *sender);
    void distributeSelectedObjects(platform::Object *sender);
    void distributeSpacing(platform::Object *sender);
    // The action of the settings' controls: writes their user default.
    void takeSettingFrom(platform::Object *sender);

    bool canAlign() const { return m_canAlign; }
    bool canAlignToPage() const { return m_canAlignToPage; }
    bool canDistribute() const { return m_canDistribute; }
    bool canDistributeSpacing() const { return m_canDistributeSpacing; }
    bool canDistributeHorSpacing() const { return m_canDistributeHorSpacing; }
    bool canDistributeVerSpacing() const { return m_canDistributeVerSpacing; }
    void updateUI();

    // The grab-point geometry the actions work with, in document coordinates.
    static platform::Rect documentRectOfGrab(const VRNGrabpointRepresentation &grab);
    static platform::Rect
    unionOfGrabsInDocumentCoos(const QList<VRNGrabpointRepresentationPtr> &grabs);
    // The extent of the union less the sum of the grabs' extents in that
    // direction (0 horizontal, 1 vertical); negative when they overlap.
    static double distributableSpaceForGrabs(const QList<VRNGrabpointRepresentationPtr> &grabs,
                                             int direction, platform::Rect *unionRect);
    // Sorts by the kind's key (tags 0 to 5); right and bottom edges
    // descending, the others ascending; Option inverts.
    static void sortGrabs(QList<VRNGrabpointRepresentationPtr> &grabs, long kind, bool option);

protected:
    void loadView() override;

private:
    std::shared_ptr<VRNSorvinaDocumentView> editorView() const;
    std::shared_ptr<KPLDocViewSelectionDescriptor> selectionDescriptor() const;
    QList<VRNGrabpointRepresentationPtr> selectedGrabpoints() const;
    // Moves one grab point so that its centre lands on the point; false (and
    // the error) when the operation cannot be prepared.
    void moveGrabsAsOneStep(const QList<VRNGrabpointRepresentationPtr> &grabs, long tag,
                            const std::function<std::optional<platform::Point>(
                                const VRNGrabpointRepresentationPtr &, qsizetype)> &destination);
    bool moveGrab(const VRNGrabpointRepresentationPtr &grab, const platform::Point &centre,
                  platform::Error *error);
    void setActionName(const QString &key);
    void setFlag(bool &flag, bool value, const QString &key);
    // The controls follow the flags and the defaults.
    void showState();

    bool m_canAlign = false;
    bool m_canAlignToPage = false;
    bool m_canDistribute = false;
    bool m_canDistributeSpacing = false;
    bool m_canDistributeHorSpacing = false;
    bool m_canDistributeVerSpacing = false;
    platform::NotificationCenter::ObserverToken m_defaultsObserver;
    QList<std::shared_ptr<platform::Control>> m_alignButtons;
    QList<std::shared_ptr<platform::Control>> m_distributeButtons;
    QList<std::shared_ptr<platform::Control>> m_spacingButtons;
    std::shared_ptr<platform::Control> m_alignOnPageBox;
    std::shared_ptr<platform::Control> m_useSpaceBox;
    std::shared_ptr<platform::Control> m_objectSpaceField;
    std::shared_ptr<platform::Control> m_spacingField;
};

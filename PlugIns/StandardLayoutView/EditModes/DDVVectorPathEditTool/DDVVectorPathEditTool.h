#pragma once

#include "EditModes/DDVSelectTool/DDVSelectTool.h"

#include "DocumentModel/KPLVectorPath/KPLPathElementDescriptor.h"

#include "Geometry/Point.h"
#include "Geometry/Rect.h"

#include <QString>

#include <memory>

namespace platform {
class Cursor;
}
class KPLVectorShape;
class VRNDocument;

extern const QString DDVVectorPathEditToolIdentifier;    // "DDVVectorPathEditToolIdentifier"
extern const QString DDVVectorPathEditIdentifier;        // "DDVVectorPathEditIdentifier"
extern const QString DDVVectorPathEditPlusIdentifier;    // "DDVVectorPathEditPlusIdentifier"
extern const QString DDVVectorPathEditMinusIdentifier;   // "DDVVectorPathEditMinusIdentifier"
extern const QString DDVVectorPathEditConvertIdentifier; // "DDVVectorPathEditConvertIdentifier"

// The path edit tool of the layout view: edits the points of vector paths
// (frame outlines and vector shapes). Four sub-tools share it under one
// tool-box button:
// - the pencil (P) draws a new path by handing its click or drag to the
//   application's vector path creation mode;
// - add point (+) inserts a point where a click hits a path's outline
//   (Option makes the halves of a straight segment curves), one undo step;
// - remove point (-) removes a clicked path point, one undo step;
// - convert point (C): a click turns a point next to a curve into a corner
//   with straight segments on both sides; a drag from a point pulls its
//   outgoing handle to the mouse and its incoming one to the mirrored side
//   (M = 2B - P), one undo step at release; Escape restores both segments
//   and leaves no undo step.
// Only path points are offered as handles, and only in the remove and
// convert sub-tools; they are never dragged as handles.
//
// A drag that starts with Command held is lent to the select tool (a rubber
// band) for its whole length; pressing or releasing Command during a drag
// changes nothing about who owns it. Main thread only.
class DDVVectorPathEditTool : public DDVSelectTool
{
    PLATFORM_OBJECT(DDVVectorPathEditTool, DDVSelectTool)

    enum Mode : quint64 { Pencil = 0, AddPoint = 1, RemovePoint = 2, ConvertPoint = 3 };
    static constexpr quint64 NoMode = ~quint64(0);

    DDVVectorPathEditTool() = default;
    void init() override;

    // The sub-tool of a sub-identifier; NoMode for any other string.
    static quint64 pathEditToolModeForIdentifier(const QString &identifier);
    // The sub-identifier of a sub-tool; the empty string for any other mode.
    static QString identifierForPathEditToolMode(quint64 mode);
    // The arrow while the flags hold the select tool's modifier, else the
    // sub-tool's cursor (the arrow for an unknown mode).
    static std::shared_ptr<platform::Cursor> actionCursorForPathEditToolMode(quint64 mode,
                                                                             quint64 modifierFlags);
    static quint64 selectToolModifierFlags() { return 0x100000; }
    static bool isSelectToolModifier(quint64 flags)
    {
        return (flags & selectToolModifierFlags()) != 0;
    }

    quint64 pathEditToolMode() const { return m_mode; }

    void drawRect(const platform::Rect &rect) override;
    void flagsChanged(const platform::Event &event) override;
    void handleFirstClick(const platform::Event &event) override;
    void handleMultiClick(const platform::Event &) override {}
    bool handleClickOnGrabpointRepresentation(
        const std::shared_ptr<VRNGrabpointRepresentation> &grabpoint,
        const platform::Event &event) override;
    void grabpointClicked(const VRNEvent &event) override;
    bool prepareForCreationDragging(const platform::Event &event, platform::Error *error) override;
    void handleCreationDragging(VRNDraggingDescriptor *descriptor) override;
    void finishCreationDraggingWithDescriptor(VRNDraggingDescriptor *descriptor) override;
    void abortCreationDragging(VRNDraggingDescriptor *descriptor) override;
    bool abortCurrentAction() override;
    bool abort() override;
    bool subEditModeBecomeFirstResponder(VRNEditMode &child) override;
    bool subEditModeResignsFirstResponder(VRNEditMode &child) override;
    bool shouldDragGrabpoint(const std::shared_ptr<VRNGrabpointRepresentation> &) override
    {
        return false;
    }
    QList<std::shared_ptr<VRNGrabpointRepresentation>> validateGrabpoints(
        const QList<std::shared_ptr<VRNGrabpointRepresentation>> &grabpoints) override;
    bool wantsSnapping() override { return m_mode == Pencil; }

private:
    bool isGrabpointValid(const VRNGrabpointRepresentation &grabpoint) const;
    // A click on a path point in the remove and convert sub-tools.
    bool pathPointClicked(const std::shared_ptr<VRNGrabpointRepresentation> &grabpoint);
    void convertPointToCorner(KPXAbstractView &view, qint64 index);
    void addPointAtClick(const platform::Event &event);
    // Hands the click or the drag to the vector path creation mode.
    bool startPathCreation(const platform::Event &event, bool drag, platform::Error *error);
    bool prepareConvertDrag();
    void updateConvertDrag(const VRNDraggingDescriptor &descriptor);
    void finishConvertDrag();
    // Puts the segments saved at the drag's start back, without undo.
    void restoreSavedElements();
    void endTangent();
    std::shared_ptr<KPLVectorShape> convertShape() const;

    quint64 m_mode = Pencil;
    qint64 m_indexOfDraggingPoint = -1;
    KPLPathElementDescriptor m_oldPathDesc1;
    KPLPathElementDescriptor m_oldPathDesc2;
    bool m_oldPathDesc1Valid = false;
    bool m_oldPathDesc2Valid = false;
    std::shared_ptr<KPXAbstractView> m_convertView;
    platform::Rect m_oldTangentRect;
    platform::Point m_startTangent;
    platform::Point m_endTangent;
    bool m_tangentValuesValid = false;
    // Decided when a drag starts and kept to its end: the select tool runs it.
    bool m_dragLentToSelectTool = false;
    // An Escape ended a drag: the tool stays.
    bool m_abortedDrag = false;
};

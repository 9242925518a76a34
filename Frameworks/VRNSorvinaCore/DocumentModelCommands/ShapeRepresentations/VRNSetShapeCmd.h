#pragma once

#include "DocumentModelCommands/Generic/VRNModelCommand.h"

#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"

class KPLVectorShapeListEntry;

// Gives frames a new outline: a fresh copy of one vector shape each, or a
// shape of a shape-list entry made at each frame's own size. Every
// frame's origin first moves to the centre of its transformed bounds (its
// content and sub-representations along), then takes the outline. Undo gives
// each frame its old prefix and the very shape object it had; redo gives it
// back the outline object the first do made.
class VRNSetShapeCmd : public VRNModelCommand
{
    PLATFORM_OBJECT(VRNSetShapeCmd, VRNModelCommand)

    VRNSetShapeCmd() = default;

    static QString defaultName();
    QString classDefaultName() const override { return defaultName(); }

    // False with an error naming "shapeRepresentations" when a frame has no
    // shape, or "shape" for an invalid shape.
    bool prepareWithShape(const std::shared_ptr<KPLVectorShape> &shape,
                          const QList<KPLShapeRepresentationPtr> &frames, platform::Error *error);
    // Each frame gets the entry's shape at the size of its own bounds. False
    // with an error when a frame has no shape or there is no entry.
    bool prepareWithShapeListEntry(const std::shared_ptr<KPLVectorShapeListEntry> &entry,
                                   const QList<KPLShapeRepresentationPtr> &frames,
                                   platform::Error *error);

    // Creates, prepares and processes a command.
    static bool processWithShape(const std::shared_ptr<KPLVectorShape> &shape,
                                 const QList<KPLShapeRepresentationPtr> &frames,
                                 platform::Error *error);

    bool doCommand(platform::Error *error) override;
    bool undo(platform::Error *error) override;
    bool redo(platform::Error *error) override;
    void doNotify() override;

private:
    bool prepareFrames(const QList<KPLShapeRepresentationPtr> &frames, platform::Error *error);
    // The outline the frame gets: a copy of the kept shape, or the entry's
    // shape at the frame's size; null when the entry's creator makes none.
    std::shared_ptr<KPLVectorShape> newOutlineFor(const KPLShapeRepresentation &frame) const;

    std::shared_ptr<KPLVectorShape> m_newShape;
    std::shared_ptr<KPLVectorShapeListEntry> m_shapeListEntry;
    QList<std::shared_ptr<KPLVectorShape>> m_oldShapes;
    QList<VRNTransformPrefixPtr> m_oldTransformPrefixes;
    // Each frame's outline and prefix as the first do left them.
    QList<std::shared_ptr<KPLVectorShape>> m_newShapes;
    QList<VRNTransformPrefixPtr> m_newTransformPrefixes;
};

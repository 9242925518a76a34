/*
 * Merges the outlines of two or more frames into one shape held by the first frame. Preparation
 * checks the frames and keeps the first one's outline for undo; the first do builds the combined
 * shape, and the base class sets it and removes the other frames.
 */
#include "VRNMakeCompoundPathCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"
#include "DocumentModelCommands/Generic/VRNStaticCommandName.h"

PLATFORM_DEFINE_CLASS(VRNMakeCompoundPathCmd, [](platform::Class &) {})

QString VRNMakeCompoundPathCmd::defaultName()
{
    static const VRNStaticCommandName name(QStringLiteral("MakeCompoundPath"),
                                           QStringLiteral("KPLVectorPathCMDs"));
    return name.text();
}

bool VRNMakeCompoundPathCmd::prepareWithShapeRepresentations(
    const QList<KPLShapeRepresentationPtr> &frames, platform::Error *error)
{
    QList<platform::ObjectPtr> objects;
    for (const KPLShapeRepresentationPtr &frame : frames) {
        if (!frame || !frame->shape())
            return VRNRefuseCommandArgument(error, className(),
                                            QStringLiteral("shapeRepresentations"),
                                            QStringLiteral("a frame has no outline"));
        objects.append(frame);
    }
    if (objects.size() < 2)
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("shapeRepresentations"),
                                        QStringLiteral("at least two frames are needed"));
    // Items are set only after each frame has passed, so a refusal leaves the command's earlier
    // items in place.
    setItems(objects);
    m_oldVectorShape = frames.first()->shape();
    return true;
}

bool VRNMakeCompoundPathCmd::doDirectModifications(platform::Error *error)
{
    doNotify();
    // The combined shape is built from the frames' outlines once and then reused, because the
    // first frame's own outline is replaced by the result.
    if (!m_newVectorShape) {
        m_newVectorShape = KPLShapeRepresentation::resultingShapeForShapeRepresentations(
            shapeItems(), KPLAreaOperationCombine);
        if (!m_newVectorShape)
            return VRNRefuseCommandArgument(error, className(),
                                            QStringLiteral("shapeRepresentations"),
                                            QStringLiteral("the outlines cannot be combined"));
    }
    return redoDirectModifications(error);
}

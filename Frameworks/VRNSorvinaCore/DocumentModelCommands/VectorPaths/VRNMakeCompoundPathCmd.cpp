#include "VRNMakeCompoundPathCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"
#include "DocumentModelCommands/RepresentationContainer/VRNRemoveSubRepresentationCmd.h"
#include "DocumentModelCommands/ShapeRepresentations/VRNSetShapeCmd.h"


PLATFORM_DEFINE_CLASS(VRNMakeCompoundPathCmd, [](platform::Class &) {})

QString VRNMakeCompoundPathCmd::defaultName()
{
    return VRNCommandName(QStringLiteral("MakeCompoundPath"), QStringLiteral("KPLVectorPathCMDs"));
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
    setItems(objects);
    m_oldVectorShape = frames.first()->shape();
    return true;
}

QList<KPLShapeRepresentationPtr> VRNMakeCompoundPathCmd::shapeItems() const
{
    QList<KPLShapeRepresentationPtr> frames;
    for (const platform::ObjectPtr &item : items())
        if (auto frame = std::dynamic_pointer_cast<KPLShapeRepresentation>(item))
            frames.append(frame);
    return frames;
}

KPLShapeRepresentationPtr VRNMakeCompoundPathCmd::firstFrame() const
{
    const QList<platform::ObjectPtr> all = items();
    return all.isEmpty() ? nullptr : std::dynamic_pointer_cast<KPLShapeRepresentation>(all.first());
}

bool VRNMakeCompoundPathCmd::doDirectModifications(platform::Error *error)
{
    doNotify();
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

bool VRNMakeCompoundPathCmd::undoDirectModifications(platform::Error *)
{
    const KPLShapeRepresentationPtr frame = firstFrame();
    if (!frame || !m_oldVectorShape)
        return false;
    frame->setShape(m_oldVectorShape);
    return true;
}

bool VRNMakeCompoundPathCmd::redoDirectModifications(platform::Error *)
{
    const KPLShapeRepresentationPtr frame = firstFrame();
    if (!frame || !m_newVectorShape)
        return false;
    frame->setShape(m_newVectorShape);
    return true;
}

bool VRNMakeCompoundPathCmd::processFollowUpCommands(platform::Error *error)
{
    const QList<platform::ObjectPtr> frames = items();
    if (frames.size() < 2)
        return true;
    for (qsizetype i = 1; i < frames.size(); ++i)
        if (!VRNRemoveSubRepresentationCmd::processRemovalOf(
                std::dynamic_pointer_cast<KPLRepresentation>(frames.at(i)), true, error))
            return false;
    return VRNSetShapeCmd::processWithShape(
        m_newVectorShape, {std::dynamic_pointer_cast<KPLShapeRepresentation>(frames.first())},
        error);
}

void VRNMakeCompoundPathCmd::doNotify()
{
    doNotifyItemsWithAffectedKeyPaths({QStringLiteral("shape")});
    VRNFollowUpCommand::doNotify();
}

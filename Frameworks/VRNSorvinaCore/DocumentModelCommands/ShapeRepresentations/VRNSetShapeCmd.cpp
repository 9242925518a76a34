#include "VRNSetShapeCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"
#include "DocumentModelCommands/Generic/VRNStaticCommandName.h"

#include "Commands/ApplicationCommands.h"

PLATFORM_DEFINE_CLASS(VRNSetShapeCmd, [](platform::Class &) {})

QString VRNSetShapeCmd::defaultName()
{
    static const VRNStaticCommandName name(QStringLiteral("SetShape"),
                                           QStringLiteral("KPLShapeRepresentationCMDs"));
    return name.text();
}

bool VRNSetShapeCmd::prepareWithShape(const std::shared_ptr<KPLVectorShape> &shape,
                                      const QList<KPLShapeRepresentationPtr> &frames,
                                      platform::Error *error)
{
    if (!shape || !shape->isValid())
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("shape"),
                                        QStringLiteral("it is no valid outline"));
    QList<platform::ObjectPtr> objects;
    m_oldShapes.clear();
    m_oldTransformPrefixes.clear();
    for (const KPLShapeRepresentationPtr &frame : frames) {
        if (!frame || !frame->shape())
            return VRNRefuseCommandArgument(error, className(),
                                            QStringLiteral("shapeRepresentations"),
                                            QStringLiteral("a frame has no shape"));
        objects.append(frame);
        m_oldShapes.append(frame->shape());
        m_oldTransformPrefixes.append(frame->transformPrefix()->copy());
    }
    m_newShape = std::static_pointer_cast<KPLVectorShape>(shape->copy());
    m_newShapes.clear();
    m_newTransformPrefixes.clear();
    setItems(objects);
    return true;
}

bool VRNSetShapeCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    return redo(error);
}

bool VRNSetShapeCmd::undo(platform::Error *)
{
    const QList<KPLShapeRepresentationPtr> frames = itemsOfClass<KPLShapeRepresentation>();
    for (qsizetype i = 0; i < frames.size() && i < m_oldShapes.size(); ++i) {
        const KPLShapeRepresentationPtr &frame = frames.at(i);
        frame->beginEditing();
        frame->setTransformPrefix(m_oldTransformPrefixes.at(i)->copy(), KPLTransformMode::Carry);
        frame->setShape(m_oldShapes.at(i));
        frame->endEditing();
    }
    return true;
}

bool VRNSetShapeCmd::redo(platform::Error *)
{
    // The first do makes each frame's outline; redo puts back those very
    // outlines and origins, which later commands (point edits) recorded.
    const QList<KPLShapeRepresentationPtr> frames = itemsOfClass<KPLShapeRepresentation>();
    const bool first = m_newShapes.size() != frames.size();
    if (first) {
        m_newShapes.clear();
        m_newTransformPrefixes.clear();
    }
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const KPLShapeRepresentationPtr &frame = frames.at(i);
        frame->beginEditing();
        if (first) {
            const platform::Rect bounds = frame->transformedBounds();
            frame->translateTo({bounds.midX(), bounds.midY()}, KPLTransformMode::Carry);
            m_newShapes.append(std::static_pointer_cast<KPLVectorShape>(m_newShape->copy()));
            m_newTransformPrefixes.append(frame->transformPrefix()->copy());
        } else {
            frame->setTransformPrefix(m_newTransformPrefixes.at(i)->copy(),
                                      KPLTransformMode::Carry);
        }
        frame->setShape(m_newShapes.at(i));
        frame->endEditing();
    }
    return true;
}

void VRNSetShapeCmd::doNotify()
{
    doNotifyItemsWithAffectedKeyPaths({QStringLiteral("shape")});
    VRNModelCommand::doNotify();
}

bool VRNSetShapeCmd::processWithShape(const std::shared_ptr<KPLVectorShape> &shape,
                                      const QList<KPLShapeRepresentationPtr> &frames,
                                      platform::Error *error)
{
    return VRNAppKit::createAndProcessCommandOfClass(
        staticClass(),
        [&](const VRNCommandPtr &command, platform::Error *prepareError) {
            return std::static_pointer_cast<VRNSetShapeCmd>(command)->prepareWithShape(
                shape, frames, prepareError);
        },
        error);
}

/*
 * Supplies reversal as the operation of the path command: the base class calls apply for each
 * vector path during do and keeps the results, so redo sets them without reversing again.
 */
#include "VRNReverseVectorPathCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"
#include "DocumentModelCommands/Generic/VRNStaticCommandName.h"

PLATFORM_DEFINE_CLASS(VRNReverseVectorPathCmd, [](platform::Class &) {})

QString VRNReverseVectorPathCmd::defaultName()
{
    static const VRNStaticCommandName name(QStringLiteral("ReversePath"),
                                           QStringLiteral("KPLVectorPathCMDs"));
    return name.text();
}

platform::BezierPath VRNReverseVectorPathCmd::apply(const platform::BezierPath &path) const
{
    return path.bezierPathByReversingPath();
}

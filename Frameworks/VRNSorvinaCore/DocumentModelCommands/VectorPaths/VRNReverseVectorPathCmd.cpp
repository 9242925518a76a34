#include "VRNReverseVectorPathCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"

PLATFORM_DEFINE_CLASS(VRNReverseVectorPathCmd, [](platform::Class &) {})

QString VRNReverseVectorPathCmd::defaultName()
{
    return VRNCommandName(QStringLiteral("ReversePath"), QStringLiteral("KPLVectorPathCMDs"));
}

platform::BezierPath VRNReverseVectorPathCmd::apply(const platform::BezierPath &path) const
{
    return path.bezierPathByReversingPath();
}

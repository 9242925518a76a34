/*
 * Returns a copy of a path with its current sub-path closed, leaving the path passed in as it was.
 */
#include "VRNCloseVectorPathCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"
#include "DocumentModelCommands/Generic/VRNStaticCommandName.h"

#include "Runtime/Log.h"

PLATFORM_DEFINE_CLASS(VRNCloseVectorPathCmd, [](platform::Class &) {})

QString VRNCloseVectorPathCmd::defaultName()
{
    static const VRNStaticCommandName name(QStringLiteral("ClosePath"),
                                           QStringLiteral("KPLVectorPathCMDs"));
    return name.text();
}

platform::BezierPath VRNCloseVectorPathCmd::apply(const platform::BezierPath &path) const
{
    platform::BezierPath result = path;
    // With no element there is no sub-path to close; apply has no error to set, so the log is the
    // only sign.
    if (result.isEmpty())
        platform::log(QStringLiteral("Cannot close an empty path."));
    else
        result.closePath();
    return result;
}

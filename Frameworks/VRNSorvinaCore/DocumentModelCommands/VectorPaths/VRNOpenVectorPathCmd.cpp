/*
 * Opens a path by cutting off its last two elements if it contains a close element, and returns
 * other paths unchanged.
 */
#include "VRNOpenVectorPathCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"
#include "DocumentModelCommands/Generic/VRNStaticCommandName.h"

#include "AppKitExtensions/BezierPathEditing.h"
#include "Runtime/Log.h"

#include <algorithm>

PLATFORM_DEFINE_CLASS(VRNOpenVectorPathCmd, [](platform::Class &) {})

QString VRNOpenVectorPathCmd::defaultName()
{
    static const VRNStaticCommandName name(QStringLiteral("OpenPath"),
                                           QStringLiteral("KPLVectorPathCMDs"));
    return name.text();
}

platform::BezierPath VRNOpenVectorPathCmd::apply(const platform::BezierPath &path) const
{
    if (path.isEmpty()) {
        platform::log(QStringLiteral("Cannot open an empty path."));
        return path;
    }
    // The search covers all elements, not just the trailing ones.
    const auto kinds = path.elementKinds();
    const bool closed = std::find(kinds.begin(), kinds.end(),
                                  uint8_t(platform::PathElement::ClosePath)) != kinds.end();
    // The cut is a fixed two elements at the end of the path, wherever the close was found: a path
    // of six elements keeps its first four.
    return closed ? VRNAppKit::bezierPathByRemovingTrailingElements(path, 2) : path;
}

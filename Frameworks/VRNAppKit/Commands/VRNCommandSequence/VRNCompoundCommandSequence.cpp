/*
 * Registers the compound sequence class and supplies its placeholder default name.
 */
#include "VRNCompoundCommandSequence.h"

PLATFORM_DEFINE_CLASS(VRNCompoundCommandSequence, [](platform::Class &) {})

QString VRNCompoundCommandSequence::defaultName()
{
    return QStringLiteral("Missing compound sequence command name.");
}

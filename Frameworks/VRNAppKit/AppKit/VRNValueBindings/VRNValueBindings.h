#pragma once

#include "AppKit/QORAppKitExtensions/QORBindings.h"

// The bindings of one of the framework's controls: the interface kit's
// binding set, through which a finished edit goes back to the model.
class VRNValueBindings : public QORBindings
{
};

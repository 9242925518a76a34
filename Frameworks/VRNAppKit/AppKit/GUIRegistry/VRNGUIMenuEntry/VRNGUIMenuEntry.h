#pragma once

// The whole family, for code that uses several of its classes.

#include "AppKit/GUIRegistry/VRNGUIMenuEntry/VRNGUIMenuEntryElement.h"
#include "AppKit/GUIRegistry/VRNGUIMenuEntry/VRNGUIMenuEntryManager.h"
#include "AppKit/GUIRegistry/VRNGUIMenuEntry/VRNGUIMenuEntryManagerDelegateProtocol.h"

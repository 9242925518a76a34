#pragma once

// What the sharing needs of a pipe's text: the storage of its content and
// its hyphenation factor (0.9 when the pipe sets none).

#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

class KPLContentPipe;

VRNTextStoragePtr textStorageOfPipe(const KPLContentPipe &pipe);
double hyphenationFactorOfPipe(const KPLContentPipe &pipe);

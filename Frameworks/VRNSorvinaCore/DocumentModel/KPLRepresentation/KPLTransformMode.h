#pragma once

#include <QtGlobal>

// How a change of a representation's geometry treats its sub-representations:
// Keep leaves them where they are in the owner's space (their transforms
// compensate), Carry takes them along.
enum class KPLTransformMode : quint8 { Keep = 0, Carry = 1 };

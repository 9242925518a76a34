#pragma once

#include <QtGlobal>

// A stamp over the named links of every object of the tree that moves on
// whenever a link changes without its linked object hearing of it: a link
// taken back because its object refused the owner, or put back because the
// object could not be let go. Otherwise the linked object is told
// (hasBecomeSubObjectOf, willBeRemovedFromOwner, hasBeenRemovedFromOwner).
// An object that keeps typed shortcuts to its own links, dropped when the
// linked objects are told, also drops them when the stamp has moved.
namespace KPLNamedLinks {

quint64 generation();
void advance();

} // namespace KPLNamedLinks

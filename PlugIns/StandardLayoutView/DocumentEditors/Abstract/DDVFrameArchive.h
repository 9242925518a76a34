#pragma once

#include "Runtime/Error.h"
#include "Runtime/Object.h"

#include <QByteArray>

#include <memory>

class VRNPasteboardObject;

namespace platform {
class Pasteboard;
}

// Reads frames copied to a pasteboard or dragged from another window or
// program: the data is outside input, so it is decoded with the document's
// allow-list of classes only, the root must be a pasteboard object holding
// frame representations, and every frame and the transform that carries
// them back must be finite and lie within the largest extent a document
// can hold. Anything else gives null and an error the user can read.
class DDVFrameArchive
{
public:
    // Frames and offsets beyond this many points (about 35 m) are refused.
    static constexpr double LargestExtent = 100000;

    static std::shared_ptr<VRNPasteboardObject>
    decode(const QByteArray &data, const platform::ObjectPtr &document,
           const std::shared_ptr<platform::Pasteboard> &pasteboard, platform::Error *error);
};

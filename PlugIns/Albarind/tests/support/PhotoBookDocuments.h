#pragma once

// Photo books for the photo-book tests: the plug-in's bundle (its texts and
// resources) from the runnable tree, the domain registered as the plug-in
// registers it, and new documents of a product made as the new-document
// window makes them.

#include "DocumentSystem/VRNDocument/VRNDocument.h"

#include <memory>

namespace photobooktests {

// Registers the plug-in's bundle and the domain (once); false when the
// bundle is not in the runnable tree.
bool useAlbarind();
// Sets the photo-book defaults to the product, format and page count (the
// other defaults as registered), as the creation view writes them.
void setPhotoBookDefaults(qint64 type, qint64 format, qint64 pageCount);
// A new untitled document of the domain with those defaults; null with the
// error when the domain makes none.
std::shared_ptr<VRNDocument> newPhotoBook(qint64 type, qint64 format, qint64 pageCount,
                                          platform::Error *error = nullptr);

// Commands go to the document as the application aims them, while it lives.
struct PhotoBookCommandTarget
{
    explicit PhotoBookCommandTarget(const std::shared_ptr<VRNDocument> &document);
    ~PhotoBookCommandTarget();
};

} // namespace photobooktests

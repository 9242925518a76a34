#pragma once

// Documents for the application framework's tests: the process's shared
// document controller as the program makes it, and untitled documents of the
// built-in domain.

#include "AppKitDocumentController.h"

#include <memory>

namespace appkittests {

// A new document of the built-in domain with that many pages (the page count
// of the new-document defaults is set first).
std::shared_ptr<VRNDocument> untitledDocumentWithPages(quint64 pages);
// Registers the built-in domain (once) and makes it the selected one.
void selectBuiltInDomain();
// The same with pages of the size in points when one is given, single or
// facing (the defaults' pages otherwise; the defaults stay as they were),
// and undo registration off.
std::shared_ptr<VRNDocument> untitledDocument(quint64 pages, double width = 0, double height = 0,
                                              bool facing = false);

} // namespace appkittests

#pragma once

// Documents for the application framework's tests: the process's shared
// document controller as the program makes it, and untitled documents of the
// built-in domain.

#include "DocumentSystem/VRNSorvinaDocumentController/VRNSorvinaDocumentController.h"

#include "DocumentSystem/VRNDocument/VRNDocument.h"

#include <memory>

namespace appkittests {

// The first controller made becomes the shared one; it registers the core's
// defaults and the document type.
std::shared_ptr<VRNSorvinaDocumentController> documentController();
// A new document of the built-in domain with that many pages (the page count
// of the new-document defaults is set first).
std::shared_ptr<VRNDocument> untitledDocumentWithPages(quint64 pages);
// The same with single pages of the size in points when one is given (the
// defaults' pages otherwise), and undo registration off.
std::shared_ptr<VRNDocument> untitledDocument(quint64 pages, double width = 0, double height = 0);

} // namespace appkittests

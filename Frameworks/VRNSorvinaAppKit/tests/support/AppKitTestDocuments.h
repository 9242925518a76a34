#pragma once

// Documents of the application framework for its tests: the shared
// document controller as the program makes it at launch, and untitled
// documents of the built-in domain made from the user's defaults.

#include <QtGlobal>

#include <memory>

class VRNDocument;
class VRNSorvinaDocumentController;

namespace appkittests {

// The process's shared controller (the first made), with the document type.
std::shared_ptr<VRNSorvinaDocumentController> documentController();

// An untitled document of the pages (single pages of the size in points
// when one is given; the defaults' pages otherwise), with undo
// registration off; null with a test failure when it cannot be made.
std::shared_ptr<VRNDocument> untitledDocument(quint64 pages, double width = 0, double height = 0);

} // namespace appkittests

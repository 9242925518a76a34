// What the package fuzzer and its seed writer share: the program's document
// classes set up as at launch, and the package an archive is read from.
#pragma once

#include "Foundation/FileWrapper.h"

#include <QByteArray>
#include <QString>

#include <memory>

class SorvinaDocumentController;

namespace packagefuzzing {

// Registers the program's defaults, document domains and document
// controller, and gives the controller. After
// documentfuzzing::startApplication.
std::shared_ptr<SorvinaDocumentController> startDocuments();

// The document type of packages.
QString documentType();

// The pictures the package holds, by name.
QByteArray pictureNamed(const QString &name);

// A package of the older layout (no Info.plist) around the archive, its
// Images folder holding "photo.jpeg" (an EXIF orientation tag), "placed.png"
// and "old.pict".
platform::FileWrapperPtr packageWithArchive(const QByteArray &archive);

// References of media (to the files they came from) in seeds name files of
// this folder: the placeholder stands for a private folder the fuzzer makes
// at its start, of the same length, which holds "placed.png" (the picture),
// "pipe" (a FIFO) and "folder" (a folder).
inline constexpr char ReferencePlaceholder[] = "/tmp/sorvina-package-fuzz-XXXXXX";

// The input with every placeholder replaced by the fuzzer's folder (made on
// first use); the length stays the same, so archives stay whole.
QByteArray withReferencesResolved(const QByteArray &input);

} // namespace packagefuzzing

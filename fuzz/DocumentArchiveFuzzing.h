// What the fuzzers of the document model's archives share: one pass of the
// model's keyed unarchiver over the bytes, with the document's allowed
// classes, and the classes a document's text brings with it (an attachment
// cell and a text-field generator registered as a plug-in would register
// them), so that archives naming them decode as they would in the program.
#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace documentfuzzing {

// Makes the application object the model's fonts and images need (Qt's
// offscreen platform unless another is set) and points the frameworks at
// the build's runnable tree. Once per process, before anything else.
void startApplication(int &argc, char **argv);

// Registers the text classes with the document unarchiver, the sample cell
// class and the sample generator. Idempotent.
void registerTextClasses();

// Decodes the bytes as a document archive would be: a root object or an
// error (aborting when decoding fails without one), then archives what it
// gave again, which must not throw, and decodes that again, which must work.
int decodeDocumentArchive(const uint8_t *bytes, size_t size);

// The same through the default archive path, the one the default-styles file
// is read by (no document): a root object or an error, and what it gave
// archives and decodes again.
int decodeDefaultArchive(const uint8_t *bytes, size_t size);

// The name of the sample cell class and of the sample field generator.
extern const char *const sampleCellClassName;
extern const char *const sampleGeneratorClassName;

} // namespace documentfuzzing

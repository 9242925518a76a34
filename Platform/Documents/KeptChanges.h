#pragma once

#include "Runtime/Error.h"

#include <QString>

namespace platform {

class Document;

// The program was asked to end (a logout, a shutdown) with the document
// edited: its changes go into its autosaved copy, whose record says they were
// kept at that request, so that the next launch offers them back as kept
// rather than as lost in a crash. False with the error when the copy cannot
// be written.
bool keepChangesAtRequestToEnd(Document &document, Error *error);
// Whether the autosaved copy at the path (in the autosave folder) was kept
// at a request to end.
bool wasKeptAtRequestToEnd(const QString &autosavedContentsPath);

} // namespace platform

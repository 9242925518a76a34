#pragma once

namespace platform {

// A save of a package (FileWrapper::writeToPath) swaps the new package in and
// removes the one it replaced afterwards, on a thread of its own, so the save
// returns without waiting for an unlink of each of its files. Every removal
// that earlier saves started has ended before a save swaps its own package in
// (and so when it returns), when a document is closed and when the process
// ends; a process killed meanwhile leaves the old package under the hidden
// name of a save, which the next save of the document removes.
//
// Waits until the packages that saves replaced are removed, so that nothing
// is left beside the documents.
void waitUntilReplacedPackagesAreRemoved();

} // namespace platform

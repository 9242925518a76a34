// Settings of the C allocator for a process that builds a large document,
// its views and its layout, and exports it.
//
// Every page of memory the process touches for the first time is a page
// fault; building the views and the layout of a long document touches tens
// of thousands of new pages, and freed memory handed back to the system is
// faulted in again when it is wanted next. setUpAllocator, called once at
// the start of main before other threads run, keeps freed memory in the
// process, grows the heap in large steps under huge pages (one fault per
// 2 MiB where the kernel grants them) and lets every thread allocate from
// that one heap. It changes how memory is had, never what a program does
// with it; it does nothing under a sanitizer, which brings its own
// allocator, or with another C library.
#pragma once

namespace platform {

// False where it does nothing (a sanitizer's allocator, another C library).
bool setUpAllocator();

} // namespace platform

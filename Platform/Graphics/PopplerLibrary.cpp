/*
 * Loads poppler at run time into a table of function pointers and lets go of the objects it hands
 * out. shared() goes through loadedOnce(), which builds the one table. The constructor registers
 * an exit hook, and release() checks the flag that hook sets before touching an object.
 */
#include "PopplerLibrary.h"

#include "Runtime/LoadedLibrary.h"

#include <atomic>
#include <cstdlib>

namespace platform {

namespace {

std::atomic<bool> popplerTornDown{false};

} // namespace

PopplerLibrary::PopplerLibrary()
{
    LoadedLibrary library(SORVINA_POPPLER_SONAME);
    // Registered after poppler's own static objects were made, so it runs
    // before they are destroyed at exit.
    if (library.isLoaded())
        std::atexit([] { popplerTornDown = true; });
    library.resolve(documentNewFromFile, "poppler_document_new_from_file");
    library.resolve(documentNewFromBytes, "poppler_document_new_from_bytes");
    library.resolve(documentPageCount, "poppler_document_get_n_pages");
    library.resolve(documentPage, "poppler_document_get_page");
    library.resolve(pageSize, "poppler_page_get_size");
    library.resolve(pageCropBox, "poppler_page_get_crop_box");
    library.resolve(pageRender, "poppler_page_render");
    library.resolve(pageSelectedText, "poppler_page_get_selected_text");
    library.resolve(pageSelectedRegion, "poppler_page_get_selected_region");
    library.resolve(pageFindText, "poppler_page_find_text_with_options");
    library.resolve(rectangleFree, "poppler_rectangle_free");
    // Taken after the last resolve(), so that a failure noted at any step above can be reported.
    m_failure = library.failure();
}

const PopplerLibrary *PopplerLibrary::shared(QString *reason)
{
    return loadedOnce<PopplerLibrary>(reason);
}

void PopplerLibrary::release(gpointer object)
{
    // Once the flag is set the object is leaked on purpose, as the process is ending anyway.
    if (!popplerTornDown)
        g_object_unref(object);
}

} // namespace platform

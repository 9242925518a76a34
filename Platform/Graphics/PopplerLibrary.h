#pragma once

#include "Runtime/LoadedLibrary.h"

#include <QString>

#include <poppler.h>

namespace platform {

// poppler's GLib interface, loaded by its soname with the first PDF page
// drawn, shown or read: it and the libraries it brings (image codecs,
// signature checking) are large, and many processes never open a PDF.
// Only the functions used are resolved; glib's own stay linked.
struct PopplerLibrary
{
    decltype(&poppler_document_new_from_file) documentNewFromFile = nullptr;
    decltype(&poppler_document_new_from_bytes) documentNewFromBytes = nullptr;
    decltype(&poppler_document_get_n_pages) documentPageCount = nullptr;
    decltype(&poppler_document_get_page) documentPage = nullptr;
    decltype(&poppler_page_get_size) pageSize = nullptr;
    decltype(&poppler_page_get_crop_box) pageCropBox = nullptr;
    decltype(&poppler_page_render) pageRender = nullptr;
    decltype(&poppler_page_get_selected_text) pageSelectedText = nullptr;
    decltype(&poppler_page_get_selected_region) pageSelectedRegion = nullptr;
    decltype(&poppler_page_find_text_with_options) pageFindText = nullptr;
    decltype(&poppler_rectangle_free) rectangleFree = nullptr;

    // The library, loaded on the first call and never unloaded (the
    // documents it opens are its own); null, with the reason when asked,
    // when it cannot be loaded.
    static const PopplerLibrary *shared(QString *reason = nullptr);
    // Lets go of a document or page. Objects still held when the process
    // exits are left alone: poppler, loaded after the objects that outlive
    // main were made, has torn its own state down by the time they go.
    static void release(gpointer object);

    const QString &failure() const { return m_failure; }

private:
    friend const PopplerLibrary *loadedOnce<PopplerLibrary>(QString *);
    PopplerLibrary();
    QString m_failure;
};

} // namespace platform

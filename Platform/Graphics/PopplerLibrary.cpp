#include "PopplerLibrary.h"

#include <dlfcn.h>

#include <type_traits>

namespace platform {

PopplerLibrary::PopplerLibrary()
{
    void *handle = dlopen(SORVINA_POPPLER_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        m_failure = QString::fromLocal8Bit(dlerror());
        return;
    }
    const auto resolve = [&](auto &function, const char *name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
        if (!function && m_failure.isEmpty())
            m_failure = QStringLiteral("%1 lacks %2")
                            .arg(QStringLiteral(SORVINA_POPPLER_SONAME), QLatin1String(name));
    };
    resolve(documentNewFromFile, "poppler_document_new_from_file");
    resolve(documentNewFromBytes, "poppler_document_new_from_bytes");
    resolve(documentPageCount, "poppler_document_get_n_pages");
    resolve(documentPage, "poppler_document_get_page");
    resolve(pageSize, "poppler_page_get_size");
    resolve(pageCropBox, "poppler_page_get_crop_box");
    resolve(pageRender, "poppler_page_render");
    resolve(pageSelectedText, "poppler_page_get_selected_text");
    resolve(pageSelectedRegion, "poppler_page_get_selected_region");
    resolve(pageFindText, "poppler_page_find_text_with_options");
    resolve(rectangleFree, "poppler_rectangle_free");
}

const PopplerLibrary *PopplerLibrary::shared(QString *reason)
{
    static const PopplerLibrary library;
    if (!library.m_failure.isEmpty()) {
        if (reason)
            *reason = library.m_failure;
        return nullptr;
    }
    return &library;
}

} // namespace platform

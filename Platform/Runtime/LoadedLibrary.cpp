#include "LoadedLibrary.h"

#include <dlfcn.h>

namespace platform {

LoadedLibrary::LoadedLibrary(const char *sonameOrPath)
    : m_soname(QString::fromLocal8Bit(sonameOrPath))
{
    m_handle = dlopen(sonameOrPath, RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
        m_failure = QString::fromLocal8Bit(dlerror());
}

void *LoadedLibrary::symbol(const char *name)
{
    if (!m_handle)
        return nullptr;
    void *found = dlsym(m_handle, name);
    if (!found && m_failure.isEmpty())
        m_failure = QStringLiteral("%1 lacks %2").arg(m_soname, QLatin1String(name));
    return found;
}

} // namespace platform

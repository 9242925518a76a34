/*
 * Wraps dlopen, dlsym and dladdr: the constructor opens a library, symbol() looks up names in it,
 * and the first failure text stays in m_failure, which is all that isLoaded() tests.
 */
#include "LoadedLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace platform {

LoadedLibrary::LoadedLibrary(const char *sonameOrPath)
    : m_soname(QString::fromLocal8Bit(sonameOrPath))
{
    // RTLD_NOW binds undefined functions here, so an unmet one fails this load rather than a later
    // call.
    m_handle = dlopen(sonameOrPath, RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
        m_failure = QString::fromLocal8Bit(dlerror());
}

QString LoadedLibrary::besideLibraryOf(const void *address, const QString &fileName)
{
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteDir().filePath(fileName);
}

void *LoadedLibrary::moduleSymbol(const void *address, const QString &fileName, const char *name,
                                  QString *failure)
{
    const QString path = besideLibraryOf(address, fileName);
    if (path.isEmpty()) {
        *failure = QStringLiteral("%1 could not be found").arg(fileName);
        return nullptr;
    }
    // The local wrapper goes away on return but never closes its handle, so the address found
    // stays usable.
    LoadedLibrary module(QFile::encodeName(path).constData());
    void *found = module.symbol(name);
    *failure = module.failure();
    // A missing name also fills the failure, so isLoaded() is false for it too.
    return module.isLoaded() ? found : nullptr;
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

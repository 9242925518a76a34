// Watching the linked or source file of a medium: changes and moves reach
// the proxy on the main thread.

#include "VRNMediaProxy.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QMetaObject>
#include <QThread>

namespace {

// The process's watcher of presented files, made and used on the main
// thread only: a watcher made on a worker (a document read in the
// background) would make its file notifier there, where no event loop
// serves it. Proxies are held weakly: a proxy that goes stops being told.
class PresentedFiles
{
public:
    static void add(const QString &path, const std::weak_ptr<VRNMediaProxy> &proxy, const void *key)
    {
        onMainThread([path, proxy, key] {
            PresentedFiles &files = shared();
            files.m_presenters[path].insert(key, proxy);
            if (!files.m_watcher.files().contains(path))
                files.m_watcher.addPath(path);
        });
    }

    static void remove(const void *key)
    {
        onMainThread([key] {
            PresentedFiles &files = shared();
            for (auto it = files.m_presenters.begin(); it != files.m_presenters.end();) {
                it->remove(key);
                if (it->isEmpty()) {
                    files.m_watcher.removePath(it.key());
                    it = files.m_presenters.erase(it);
                } else {
                    ++it;
                }
            }
        });
    }

private:
    static PresentedFiles &shared()
    {
        static PresentedFiles *files = new PresentedFiles;
        return *files;
    }

    PresentedFiles()
    {
        QObject::connect(&m_watcher, &QFileSystemWatcher::fileChanged, &m_watcher,
                         [this](const QString &path) { changed(path); });
    }

    static void onMainThread(const std::function<void()> &work)
    {
        QCoreApplication *application = QCoreApplication::instance();
        if (!application || QThread::currentThread() == application->thread())
            work();
        else
            QMetaObject::invokeMethod(application, work, Qt::QueuedConnection);
    }

    void changed(const QString &path)
    {
        const auto presenters = m_presenters.value(path);
        for (const auto &weak : presenters) {
            const auto proxy = weak.lock();
            if (!proxy)
                continue;
            if (QFileInfo::exists(path))
                proxy->presentedItemDidChange();
            else
                proxy->presentedItemDidMoveToURL(QUrl());
        }
        // An editor that saves by replacing the file ends the watch.
        if (QFileInfo::exists(path) && !m_watcher.files().contains(path))
            m_watcher.addPath(path);
    }

    QFileSystemWatcher m_watcher;
    QHash<QString, QHash<const void *, std::weak_ptr<VRNMediaProxy>>> m_presenters;
};

} // namespace

void VRNMediaProxy::registerAsFilePresenter()
{
    const QUrl url = presentedItemURL();
    if (!url.isLocalFile() || !QCoreApplication::instance())
        return;
    PresentedFiles::add(url.toLocalFile(),
                        std::static_pointer_cast<VRNMediaProxy>(shared_from_this()), this);
    m_presenting = true;
}

void VRNMediaProxy::unregisterAsFilePresenter()
{
    if (!m_presenting)
        return;
    m_presenting = false;
    PresentedFiles::remove(this);
}

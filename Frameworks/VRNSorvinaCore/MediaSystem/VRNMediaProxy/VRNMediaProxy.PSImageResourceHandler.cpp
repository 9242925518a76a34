// The picture editor's paths of a medium, kept in its image resources.

#include "VRNMediaProxy.h"

#include "MediaSystem/PSImageResourceHandler/PSImageResourceHandler.h"
#include "VRNSorvinaCore.h"

#include <QFile>

namespace {

// Each clipping path is kept as a map with these two keys, in a list under
// VRNMediaProxyPathsResource.
const QString PathKey = QStringLiteral("Path");
const QString NameKey = QStringLiteral("Name");

// An index outside the list gives an empty map, so callers get an empty name or a default path:
// with two paths, both -1 and 2 do so.
QVariantMap clippingPathEntry(const QVariant &paths, qint64 index)
{
    const QVariantList list = paths.toList();
    return index >= 0 && index < list.size() ? list.at(index).toMap() : QVariantMap();
}

} // namespace

// The resources have a lock of their own, so looking one up does not wait for file reads done
// under m_lock.
QVariant VRNMediaProxy::imageResourceForKey(const QString &key) const
{
    std::lock_guard guard(m_imageResourcesLock);
    return m_imageResources.value(key);
}

void VRNMediaProxy::setImageResource(const QVariant &value, const QString &key)
{
    std::lock_guard guard(m_imageResourcesLock);
    m_imageResources.insert(key, value);
}

void VRNMediaProxy::removeImageResourceForKey(const QString &key)
{
    std::lock_guard guard(m_imageResourcesLock);
    m_imageResources.remove(key);
}

void VRNMediaProxy::removeAllImageResources()
{
    std::lock_guard guard(m_imageResourcesLock);
    m_imageResources.clear();
}

void VRNMediaProxy::updateImageResources()
{
    std::lock_guard guard(m_lock);
    const QUrl url = fileURL();
    if (url.isValid())
        updateImageResourcesOfFileURL(url);
}

// The old resources go first: a file that cannot be read, or that holds no paths, must not keep
// the paths of the file before it.
void VRNMediaProxy::updateImageResourcesOfFileURL(const QUrl &url)
{
    removeAllImageResources();
    QFile file(url.toLocalFile());
    if (!url.isLocalFile() || !file.open(QIODevice::ReadOnly))
        return;
    const auto paths = VRNReadPhotoshopPaths(
        file, VRNSorvinaCore::localizedString(QStringLiteral("WorkingPath"),
                                              QStringLiteral("VRNMediaProxy")));
    if (!paths)
        return;
    QVariantList list;
    for (const VRNPhotoshopPath &path : *paths)
        list.append(QVariantMap{{PathKey, QVariant::fromValue(path.path)}, {NameKey, path.name}});
    // The list is stored as one value, so a reader sees either no paths or the whole set.
    setImageResource(list, VRNMediaProxyPathsResource);
}

// A medium without the resource counts as having no paths, since an absent value converts to an
// empty list.
qint64 VRNMediaProxy::numberOfClippingPaths() const
{
    return imageResourceForKey(VRNMediaProxyPathsResource).toList().size();
}

QString VRNMediaProxy::nameOfClippingPathAtIndex(qint64 index) const
{
    return clippingPathEntry(imageResourceForKey(VRNMediaProxyPathsResource), index)
        .value(NameKey)
        .toString();
}

platform::BezierPath VRNMediaProxy::clippingPathAtIndex(qint64 index) const
{
    return clippingPathEntry(imageResourceForKey(VRNMediaProxyPathsResource), index)
        .value(PathKey)
        .value<platform::BezierPath>();
}

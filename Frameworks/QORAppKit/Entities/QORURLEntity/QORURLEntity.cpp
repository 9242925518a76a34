/*
 * Holds a URL as a tree node, derives a display name from it, hands it to the desktop to open or
 * reveal, and archives it as an encoded string.
 */
#include "QORURLEntity.h"

#include "AppKit/QORAppKitExtensions/WorkspaceExtensions.h"
#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"

#include <QFileInfo>

PLATFORM_DEFINE_CLASS(QORURLEntity, [](platform::Class &c) {
    // setURL announces only "URL"; this link lets observers of "displayName" hear of it too.
    c.addKeyPathsAffecting(QStringLiteral("displayName"),
                           {QStringLiteral("title"), QStringLiteral("URL")});
})

void QORURLEntity::init()
{
    Super::init();
    // displayName is virtual, so a subclass's version supplies the title. A later setURL does not
    // change the title.
    setTitle(displayName());
}

QString QORURLEntity::displayName() const
{
    if (m_URL.isEmpty())
        return QString();
    if (isFileURL()) {
        const QString name = QFileInfo(m_URL.toLocalFile()).fileName();
        // A path ending in a slash, such as "/tmp/", has no file name, so the whole path is shown.
        return name.isEmpty() ? m_URL.toLocalFile() : name;
    }
    return m_URL.toString();
}

bool QORURLEntity::openWithFinder() const
{
    return qor::openURL(m_URL);
}

bool QORURLEntity::revealInFinder() const
{
    return isFileURL() && qor::selectFile(m_URL.toLocalFile());
}

QString QORURLEntity::description() const
{
    return QStringLiteral("%1 : %2").arg(Super::description(), m_URL.toString());
}

QORURLEntityPtr QORURLEntity::copy() const
{
    return platform::create<QORURLEntity>(m_URL);
}

void QORURLEntity::setURL(const QUrl &url)
{
    setValueNotifying(m_URL, url, "URL");
}

QVariant QORURLEntity::valueForKey(const QString &key) const
{
    if (key == QLatin1String("URL"))
        return m_URL;
    if (key == QLatin1String("displayName"))
        return displayName();
    return Super::valueForKey(key);
}

void QORURLEntity::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    coder.encodeString(m_URL.toString(QUrl::FullyEncoded), QStringLiteral("_URL"));
}

bool QORURLEntity::initWithCoder(platform::KeyedUnarchiver &coder)
{
    const QString string = coder.decodeString(QStringLiteral("_URL"));
    // Strict mode rejects a malformed string instead of repairing it, so decoding fails; an empty
    // string is valid and means no URL.
    m_URL = string.isEmpty() ? QUrl() : QUrl(string, QUrl::StrictMode);
    return string.isEmpty() || m_URL.isValid();
}

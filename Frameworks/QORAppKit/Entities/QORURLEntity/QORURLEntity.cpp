#include "QORURLEntity.h"

#include <QFileInfo>

PLATFORM_DEFINE_CLASS(QORURLEntity, [](platform::Class &) {})

void QORURLEntity::init()
{
    Super::init();
    setTitle(displayName());
}

QString QORURLEntity::displayName() const
{
    if (m_URL.isEmpty())
        return QString();
    if (isFileURL()) {
        const QString name = QFileInfo(m_URL.toLocalFile()).fileName();
        return name.isEmpty() ? m_URL.toLocalFile() : name;
    }
    return m_URL.toString();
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

#pragma once

#include "Entities/QOREntityTree/QOREntityTree.h"

#include "Foundation/Coding.h"

#include <QUrl>

class QORURLEntity;
using QORURLEntityPtr = std::shared_ptr<QORURLEntity>;

// A tree node that stands for a URL; its title starts as the display name.
class QORURLEntity : public QOREntityTree, public platform::Coding
{
    PLATFORM_OBJECT(QORURLEntity, QOREntityTree)

    QORURLEntity() = default;
    explicit QORURLEntity(const QUrl &url) : m_URL(url) {}

    void init() override;

    QUrl URL() const { return m_URL; }
    virtual QString displayName() const;
    // Opens the URL with the desktop's default application; false without a
    // URL or when nothing opened it.
    bool openWithFinder() const;
    // Shows the file selected in the file manager (see qor::selectFile).
    bool revealInFinder() const;
    bool canRevealInFinder() const { return isFileURL(); }
    bool isFileURL() const { return m_URL.isValid() && m_URL.isLocalFile(); }

    QString description() const override;
    // A new entity of the same kind for the same URL.
    virtual QORURLEntityPtr copy() const;

    QVariant valueForKey(const QString &key) const override;

    // Archives keep the URL only; a decoded entity has no title.
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;

protected:
    void setURL(const QUrl &url);

private:
    QUrl m_URL;
};

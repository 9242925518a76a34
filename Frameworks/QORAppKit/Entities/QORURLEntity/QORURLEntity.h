#pragma once

#include "Entities/QOREntityTree/QOREntityTree.h"

#include <QUrl>

class QORURLEntity;
using QORURLEntityPtr = std::shared_ptr<QORURLEntity>;

// A tree node that stands for a URL; its title starts as the display name.
class QORURLEntity : public QOREntityTree
{
    PLATFORM_OBJECT(QORURLEntity, QOREntityTree)

    QORURLEntity() = default;
    explicit QORURLEntity(const QUrl &url) : m_URL(url) {}

    void init() override;

    QUrl URL() const { return m_URL; }
    virtual QString displayName() const;
    bool canRevealInFinder() const { return isFileURL(); }
    bool isFileURL() const { return m_URL.isValid() && m_URL.isLocalFile(); }

    QString description() const override;
    // A new entity of the same kind for the same URL.
    virtual QORURLEntityPtr copy() const;

protected:
    void setURL(const QUrl &url);

private:
    QUrl m_URL;
};

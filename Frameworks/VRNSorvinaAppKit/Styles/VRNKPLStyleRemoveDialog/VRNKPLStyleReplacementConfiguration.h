#pragma once

#include "Runtime/Object.h"

#include <QList>
#include <QString>

#include <memory>

class KPLGenericStyle;
class KPLGenericStyleManager;
namespace platform {
class UndoManager;
}

// One request to remove styles: the styles in the caller's order, the
// manager that holds them, the document the commands are aimed at, the
// caller's undo manager and the name of the undo step.
class VRNKPLStyleReplacementConfiguration
{
public:
    VRNKPLStyleReplacementConfiguration(QList<std::shared_ptr<KPLGenericStyle>> stylesToRemove,
                                        std::shared_ptr<KPLGenericStyleManager> styleManager,
                                        platform::ObjectPtr document,
                                        std::shared_ptr<platform::UndoManager> undoManager,
                                        QString actionName)
        : m_stylesToRemove(std::move(stylesToRemove)), m_styleManager(std::move(styleManager)),
          m_document(std::move(document)), m_undoManager(std::move(undoManager)),
          m_actionName(std::move(actionName))
    {
    }

    const QList<std::shared_ptr<KPLGenericStyle>> &stylesToRemove() const
    {
        return m_stylesToRemove;
    }
    const std::shared_ptr<KPLGenericStyleManager> &styleManager() const { return m_styleManager; }
    const platform::ObjectPtr &document() const { return m_document; }
    const std::shared_ptr<platform::UndoManager> &undoManager() const { return m_undoManager; }
    const QString &actionName() const { return m_actionName; }

private:
    QList<std::shared_ptr<KPLGenericStyle>> m_stylesToRemove;
    std::shared_ptr<KPLGenericStyleManager> m_styleManager;
    platform::ObjectPtr m_document;
    std::shared_ptr<platform::UndoManager> m_undoManager;
    QString m_actionName;
};

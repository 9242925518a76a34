#pragma once

#include "Runtime/IndexSet.h"
#include "Runtime/Object.h"

#include <QList>

namespace platform {
class Error;
}
class QORSelectionProxy;

// The controller between a list of objects and the controls that show them:
// it holds the content and which of it is selected, and offers the selection
// as one object, "selection", whose keys read the value the selected objects
// share (the multiple-values marker when they differ, the no-selection marker
// without a selection) and write to every selected object at once.
// "content", "arrangedObjects", "selectedObjects", "selectionIndexes" and
// "selection" are observable; a control bound to "selection.<key>" hears a
// change of the key of any selected object. Main thread only.
class QORArrayController : public platform::Object
{
    PLATFORM_OBJECT(QORArrayController, platform::Object)

    QORArrayController() = default;
    ~QORArrayController() override;

    const QList<platform::ObjectPtr> &content() const { return m_content; }
    // New content keeps the selected objects that it still holds selected;
    // with selectsInsertedObjects every object is selected.
    void setContent(const QList<platform::ObjectPtr> &content);
    const QList<platform::ObjectPtr> &arrangedObjects() const { return m_content; }

    bool selectsAll() const { return m_selectsAll; }
    // Selects all content from now on, also after every change of content.
    void setSelectsAll(bool selectsAll);

    const platform::IndexSet &selectionIndexes() const { return m_selection; }
    // Indexes beyond the content are dropped; false when nothing changed.
    bool setSelectionIndexes(const platform::IndexSet &indexes);
    QList<platform::ObjectPtr> selectedObjects() const;

    // The selection as one object (never null).
    std::shared_ptr<QORSelectionProxy> selection() const;

    // The key's value shared by the selected objects, or a marker.
    QVariant selectionValueForKey(const QString &key) const;
    // Writes the value to the key of every selected object: one change (one
    // undo step) where the objects can make one (QORReportingValueSetter);
    // false with the error when the write failed. Nothing is selected:
    // nothing happens (true).
    bool setSelectionValueForKey(const QVariant &value, const QString &key,
                                 platform::Error *error = nullptr);

private:
    void changeSelection(const std::function<void()> &change);
    QList<platform::ObjectPtr> m_content;
    platform::IndexSet m_selection;
    bool m_selectsAll = false;
    std::shared_ptr<QORSelectionProxy> m_proxy;
};

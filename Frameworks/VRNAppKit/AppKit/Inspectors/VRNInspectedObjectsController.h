#pragma once

#include "Runtime/IndexSet.h"
#include "Runtime/Object.h"

#include <QList>
#include <QVariant>

// The array controller of a pane: it holds the objects the pane inspects,
// all of them selected, so that the pane's controls can read and write a key
// of the whole selection at once. "content", "arrangedObjects",
// "selectedObjects" and "selectionIndexes" are observable.
class VRNInspectedObjectsController : public platform::Object
{
    PLATFORM_OBJECT(VRNInspectedObjectsController, platform::Object)

    VRNInspectedObjectsController() = default;

    // No content (nothing inspected) differs from an empty list only in
    // hasContent.
    bool hasContent() const { return m_hasContent; }
    const QList<platform::ObjectPtr> &content() const { return m_content; }
    void setContent(const QList<platform::ObjectPtr> &content);
    void clearContent();
    const QList<platform::ObjectPtr> &arrangedObjects() const { return m_content; }

    const platform::IndexSet &selectionIndexes() const { return m_selection; }
    // Indexes beyond the content are dropped; false when nothing changed.
    bool setSelectionIndexes(const platform::IndexSet &indexes);
    void selectAll();
    QList<platform::ObjectPtr> selectedObjects() const;

    // The value of the key shared by every selected object; MultipleValues
    // when they differ, an invalid QVariant without a selection.
    static const QVariant &multipleValuesMarker();
    QVariant selectionValueForKey(const QString &key) const;
    // Sets the value on every selected object.
    void setSelectionValueForKey(const QVariant &value, const QString &key);
    static bool isMultipleValues(const QVariant &value);

    // Edits still being typed into controls bound to the controller. The base
    // has none to apply.
    virtual bool commitEditing() { return true; }
    virtual void discardEditing() {}

private:
    void changeContent(const QList<platform::ObjectPtr> &content, bool hasContent);
    QList<platform::ObjectPtr> m_content;
    bool m_hasContent = false;
    platform::IndexSet m_selection;
};

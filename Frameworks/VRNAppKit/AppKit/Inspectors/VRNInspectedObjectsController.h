#pragma once

#include "AppKit/QORBinding/QORArrayController.h"

// The array controller of a pane: it holds the objects the pane inspects,
// all of them selected, so that the pane's controls can read and write a key
// of the whole selection at once. It is an array controller in full: a
// control bound to "selection.<key>" shows the value the objects share, or
// the same no-selection and multiple-values markers (qor::) as on any other
// array controller. "content", "arrangedObjects", "selectedObjects",
// "selectionIndexes" and "selection" are observable.
class VRNInspectedObjectsController : public QORArrayController
{
    PLATFORM_OBJECT(VRNInspectedObjectsController, QORArrayController)

    VRNInspectedObjectsController() = default;

    // No content (nothing inspected) differs from an empty list only in
    // hasContent.
    bool hasContent() const { return m_hasContent; }
    void setContent(const QList<platform::ObjectPtr> &content);
    void clearContent();

    void selectAll();

    // The markers of every array controller.
    static const QVariant &multipleValuesMarker();
    static bool isMultipleValues(const QVariant &value);

    // Edits still being typed into controls bound to the controller. The base
    // has none to apply.
    virtual bool commitEditing() { return true; }
    virtual void discardEditing() {}

private:
    bool m_hasContent = false;
};

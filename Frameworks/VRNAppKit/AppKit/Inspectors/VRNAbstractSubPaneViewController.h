#pragma once

#include "AppKit/Inspectors/VRNInspectedObjectsController.h"
#include "Documents/ViewController.h"
#include "Geometry/Size.h"

#include <QList>

namespace platform {
class Document;
}

// A part of a pane whose content depends on the kind of the inspected
// objects; a pane shows one at a time. Concrete sub-panes name their
// identifier and whether they show several objects at once.
class VRNAbstractSubPaneViewController : public platform::ViewController
{
    PLATFORM_OBJECT(VRNAbstractSubPaneViewController, platform::ViewController)

    // Abstract: the base throws.
    virtual QString identifier() const;
    virtual bool supportsMultipleSelection() const;

    // Zero until the view has loaded, then the view's size.
    platform::Size minSize() const { return m_minSize; }
    virtual QList<platform::ObjectPtr>
    filteredObjectsToInspect(const QList<platform::ObjectPtr> &objects)
    {
        return objects;
    }
    // The filtered objects become the array controller's content, all of
    // them selected.
    virtual void inspectObjects(const QList<platform::ObjectPtr> &objects);
    const QList<platform::ObjectPtr> &inspectedObjects() const { return m_objects; }
    // The controller the sub-pane's controls bind to; null until the view
    // loads (unless set before), then one with no content.
    std::shared_ptr<VRNInspectedObjectsController> inspectedObjectsController() const
    {
        return m_objectsController;
    }
    void
    setInspectedObjectsController(const std::shared_ptr<VRNInspectedObjectsController> &controller);
    // A new document commits what is being typed first; anything that is
    // not a document counts as none. The document is linked weakly (the
    // inspector follows documents, it does not keep them open): it reads as
    // null once the document is closed and gone.
    virtual void inspectDocument(const platform::ObjectPtr &document);
    std::shared_ptr<platform::Document> inspectedDocument() const { return m_document.lock(); }
    // Applies the text still being typed into a field of the sub-pane (its
    // action goes to its target), then the array controller's pending edits;
    // false when the field's formatter or the controller refuses, and the
    // edit goes on.
    virtual bool commitEditing();
    virtual void becomeActiveViewController() {}
    virtual void resignActiveViewController() {}

protected:
    void viewDidLoad() override;

private:
    platform::Size m_minSize;
    QList<platform::ObjectPtr> m_objects;
    std::weak_ptr<platform::Document> m_document;
    std::shared_ptr<VRNInspectedObjectsController> m_objectsController;
};

// The ready-made sub-panes: a line of text in the middle.
class VRNInspectorPlaceholderSubPane : public VRNAbstractSubPaneViewController
{
    PLATFORM_OBJECT(VRNInspectorPlaceholderSubPane, VRNAbstractSubPaneViewController)

    VRNInspectorPlaceholderSubPane() = default;
    VRNInspectorPlaceholderSubPane(QString identifier, QString text, bool multiple)
        : m_identifier(std::move(identifier)), m_text(std::move(text)), m_multiple(multiple)
    {
    }
    QString identifier() const override { return m_identifier; }
    bool supportsMultipleSelection() const override { return m_multiple; }
    QString text() const { return m_text; }

    // "VRNInspectorMultiSelectionViewController" (several objects),
    // "VRNInspectorNoSelectionViewController", "VRNInspectorNotApplicableViewController".
    static std::shared_ptr<VRNInspectorPlaceholderSubPane> multiSelection();
    static std::shared_ptr<VRNInspectorPlaceholderSubPane> noSelection();
    static std::shared_ptr<VRNInspectorPlaceholderSubPane> notApplicable();

protected:
    void loadView() override;

private:
    QString m_identifier;
    QString m_text;
    bool m_multiple = false;
};

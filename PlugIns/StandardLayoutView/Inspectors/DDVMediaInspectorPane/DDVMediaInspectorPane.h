#pragma once

#include "AppKit/Inspectors/VRNInspectorPane.h"

#include "Foundation/NotificationCenter.h"
#include "Interface/OutlineView.h"

#include <QPointer>
#include <QUrl>

class KPLContentRepresentation;
class KPLDoc;
class KPLShapeRepresentation;
class VRNDocumentMediaEntity;
class VRNMediaManager;
namespace platform {
class Button;
}

extern const QString DDVMediaInspectorPaneIdentifier; // "DDVMediaInspectorPane"

// The media pane: the images and PDF files of the inspected document, one
// row per file with, when several frames show it, one row per frame under
// it. The rows of the selected frames' media are selected. Its commands
// work on the selected rows: show the source file in the file manager or
// open it, embed it again from its source, and link the rows to another
// file (a file row gets the new file; a frame row gets the file's content,
// as one undoable step, behind a processing sheet while the file is read).
// A double click on a frame row shows that frame on its page, in the page
// editor of its pages. The buttons are enabled for what the selected rows
// allow.
class DDVMediaInspectorPane : public VRNInspectorPaneController,
                              public platform::OutlineViewDataSource
{
    PLATFORM_OBJECT(DDVMediaInspectorPane, VRNInspectorPaneController)

    DDVMediaInspectorPane();
    ~DDVMediaInspectorPane() override;
    void init() override;

    QString paneIdentifier() const override;
    const platform::Class &inspectsClass() const override;
    // The content representations of the frame views.
    QList<platform::ObjectPtr>
    filteredObjectsToInspect(const QList<platform::ObjectPtr> &objects) override;
    void inspectObjects(const QList<platform::ObjectPtr> &objects) override;
    void inspectDocument(const std::shared_ptr<platform::Document> &document) override;

    std::shared_ptr<KPLDoc> inspectedDocumentModel() const { return m_model; }
    std::shared_ptr<platform::OutlineView> mediaOutlineView() const { return m_outline; }
    QList<std::shared_ptr<VRNDocumentMediaEntity>> selectedEntities() const;
    // Selects the row of the frame's medium (its own row under the medium
    // when the medium has several frames).
    void selectForShapeRepresentation(const std::shared_ptr<KPLShapeRepresentation> &frame);

    void revealInFinder(platform::Object *sender);
    void openWithFinder(platform::Object *sender);
    void reloadFromOriginal(platform::Object *sender);
    void reconnectMediaLink(platform::Object *sender);
    // Links the rows to the file: a file row's medium gets the file, a frame
    // row's frame gets the file's content (imported off the main thread).
    void
    reconnectDocumentMediaEntities(const QList<std::shared_ptr<VRNDocumentMediaEntity>> &entities,
                                   const QUrl &fileURL);
    bool validateUserInterfaceItem(const platform::UserInterfaceItem &item) const;
    // The sender: a frame, a list whose first object is one, or a frame's
    // view. Shows the frame on its page, switching the window to the editor
    // of its pages (layout, master or cover) when needed; beeps for anything
    // else.
    void revealShapeRepresentation(platform::Object *sender);
    void revealFrame(const std::shared_ptr<KPLShapeRepresentation> &frame);
    // The buttons, enabled as validateUserInterfaceItem answers.
    QList<std::shared_ptr<platform::Button>> buttons() const { return m_buttons; }
    void updateButtons();

    int numberOfChildrenOfItem(platform::OutlineView &outline,
                               const platform::ObjectPtr &item) override;
    platform::ObjectPtr childOfItem(platform::OutlineView &outline, int index,
                                    const platform::ObjectPtr &item) override;
    bool isItemExpandable(platform::OutlineView &outline, const platform::ObjectPtr &item) override;
    QVariant objectValueForTableColumn(platform::OutlineView &outline,
                                       platform::TableColumn *column,
                                       const platform::ObjectPtr &item) override;

protected:
    void loadView() override;

private:
    std::shared_ptr<VRNMediaManager> mediaManager() const;
    void reloadMedia();
    void updateSelection();
    void selectUsingContentRepresentations(const QList<platform::ObjectPtr> &representations);
    QList<QUrl> bookmarkURLsOfSelectedEntities() const;
    void presentPaneError(const platform::Error &error) const;
    void followDocument(const std::shared_ptr<KPLDoc> &model);
    void hookOutlineWidget();
    void outlineRowDoubleClicked(int row);

    std::shared_ptr<KPLDoc> m_model;
    std::shared_ptr<platform::OutlineView> m_outline;
    std::shared_ptr<platform::NotificationCenter> m_observedCenter;
    QList<platform::NotificationCenter::ObserverToken> m_observers;
    bool m_selecting = false;
    QList<std::shared_ptr<platform::Button>> m_buttons;
    QPointer<QObject> m_hookedWidget;
};

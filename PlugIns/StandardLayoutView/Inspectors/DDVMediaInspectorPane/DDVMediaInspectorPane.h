#pragma once

#include "AppKit/Inspectors/VRNInspectorPane.h"

#include "Foundation/NotificationCenter.h"
#include "Interface/OutlineView.h"
#include "Interface/SplitView.h"

#include <QIcon>
#include <QPointer>
#include <QUrl>
#include <QVariant>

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
//
// The first column ("CautionColumn", a warning sign in its header) flags
// the rows whose medium is missing (red) or only partly available (its
// source changed: orange), or that have no medium (grey). Below the list,
// split from it, the properties of the one selected row: the file's (name,
// size, type, place), the frame's (pixel size, page, colour model) and the
// picture's details.
class DDVMediaInspectorPane : public VRNInspectorPaneController,
                              public platform::OutlineViewDataSource,
                              public platform::SplitViewDelegate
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
    // The outline of the selected row's properties, and the property nodes
    // it shows (those of VRNDocumentMediaEntity::mediaProperties; none
    // unless exactly one row is selected).
    std::shared_ptr<platform::OutlineView> mediaPropertiesOutlineView() const
    {
        return m_propertiesOutline;
    }
    QVariantList shownMediaProperties() const { return m_shownProperties; }
    std::shared_ptr<platform::SplitView> splitView() const { return m_split; }
    // The warning sign of a row's state (null for an available medium), in
    // the colour of its warning level; the header's is grey.
    static QIcon warningIcon(int state);
    static QIcon headerWarningIcon();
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
    QString toolTipForTableColumn(platform::OutlineView &outline, platform::TableColumn *column,
                                  const platform::ObjectPtr &item) override;

    // Each part of the split keeps at least MinimumPartHeight points.
    static constexpr double MinimumPartHeight = 80;
    double constrainMinCoordinate(platform::SplitView &split, double proposed, int index) override;
    double constrainMaxCoordinate(platform::SplitView &split, double proposed, int index) override;

protected:
    void loadView() override;

private:
    std::shared_ptr<VRNMediaManager> mediaManager() const;
    void reloadMedia();
    void updateSelection();
    void updateProperties();
    void selectUsingContentRepresentations(const QList<platform::ObjectPtr> &representations);
    QList<QUrl> bookmarkURLsOfSelectedEntities() const;
    void presentPaneError(const platform::Error &error) const;
    void followDocument(const std::shared_ptr<KPLDoc> &model);
    void hookOutlineWidget();
    void outlineRowDoubleClicked(int row);

    std::shared_ptr<KPLDoc> m_model;
    std::shared_ptr<platform::OutlineView> m_outline;
    std::shared_ptr<platform::OutlineView> m_propertiesOutline;
    std::shared_ptr<platform::SplitView> m_split;
    QVariantList m_shownProperties;
    QList<platform::ObjectPtr> m_propertyNodes;
    std::shared_ptr<platform::NotificationCenter> m_observedCenter;
    QList<platform::NotificationCenter::ObserverToken> m_observers;
    bool m_selecting = false;
    QList<std::shared_ptr<platform::Button>> m_buttons;
    QPointer<QObject> m_hookedWidget;
};

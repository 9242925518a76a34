#pragma once

#include "DocumentEditors/Abstract/DDVPageSequence.h"

#include "EditModes/VRNContentPlacementEditMode/VRNContentPlacementDataDescriptor.h"

#include "Views/VRNSvDocumentEditorViewController/VRNSvDocumentEditorViewController.h"

#include <QByteArray>
#include <QUrl>
#include <QVariantMap>

class DDVPageSequenceDocView;
class KPLContentImportOperation;
class KPLShapeRepresentation;
class KPLSheetView;
class KPXAbstractView;
class VRNPasteboardObject;
namespace platform {
class Pasteboard;
}

// The answers of a page editor as an editor kind: its identifier (the
// system's reverse domain and a suffix), the title from the plug-in's
// "ViewDescr" table, its rank, and whether it needs a cover.
class DDVPageEditorClassSide : public VRNEditorViewControllerClassSide
{
public:
    DDVPageEditorClassSide(const QString &suffix, QString titleKey, unsigned long long rank,
                           bool needsCover);
    QString title() const override;
    // A platform document of the system (with a model that has a cover, for
    // the cover editors).
    bool validateForRepresentedObject(const QVariant &object) const override;

private:
    QString m_titleKey;
    bool m_needsCover;
};

// The common base of the page editors: an editor pane whose document view is
// a page document view of its own sequence and that imposes whole spreads of
// that sequence, so facing pages stand side by side on one sheet. Its page
// selector follows the view's current page while the user scrolls.
class DDVDocViewController : public VRNSvDocumentEditorViewController
{
    PLATFORM_OBJECT(DDVDocViewController, VRNSvDocumentEditorViewController)

    DDVDocViewController();
    ~DDVDocViewController() override;

    std::shared_ptr<DDVPageSequenceDocView> pageDocumentView() const;

    // ---- Paste. Frames copied from any document (of this program or of
    // another running copy of it) come back on the current page: Paste puts
    // them around the centre of the visible part of the sheet, keeping their
    // places relative to one another; Paste in Place puts them where they
    // were copied. One undo step each; the pasted frames end up selected.
    bool validateUserInterfaceItem(const platform::UserInterfaceItem &item) override;
    void paste(platform::Object *sender);
    void pasteAtOriginalPosition(platform::Object *sender);
    bool pasteFrameRepresentations(const VRNPasteboardObject &object,
                                   const std::shared_ptr<KPLSheetView> &sheet,
                                   bool prefersOriginalPos, platform::Error *error);

    // ---- Import and Place: the files chosen in the import panel become the
    // content of the one unprotected selected frame that takes the first of
    // them (the frame mask mode follows), else the user places them one by
    // one. A mode that imports in its own way is handed the files instead.
    void importAndPlace(platform::Object *sender);
    // ---- Import from Address and Place: the address panel opens as a sheet
    // on the window; what it hands back (the page as PDF, or the file at the
    // address) goes the same way as a chosen file, with the panel's adjust
    // rule. Cancelling the panel changes nothing.
    void importURLAndPlace(platform::Object *sender);
    // What the panel handed back, placed (public for the panel's handler).
    void placeImportedURL(const QUrl &url, const QByteArray &pdf, unsigned adjustRule);

    // ---- Imposing: spreads of the sequence, taken from the document's model.
    quint64 numberOfViewsToImposeForDocView(VRNKPLDocViewProtocol &host) override;
    std::shared_ptr<KPXAbstractView>
    viewToBeImposedForIndex(quint64 index, const std::shared_ptr<KPLDocView> &rootView,
                            VRNKPLDocViewProtocol &host) override;
    std::optional<platform::Rect>
    boundsOfViewToBeImposedForIndex(quint64 index, VRNKPLDocViewProtocol &host) override;

protected:
    void loadView() override;
    // A new page document view of the editor's kind.
    virtual std::shared_ptr<DDVPageSequenceDocView>
    makePageDocumentView(const platform::Rect &frame);
    // The parts of the model imposed (DDVPageSequence::Part bits).
    virtual unsigned sequenceParts() const { return DDVPageSequence::Layout; }

private:
    DDVPageSequence modelSequence() const;
    // No paste while a frame is being drawn, nor without an unprotected
    // layer at the centre of the current sheet.
    bool canPaste() const;
    std::shared_ptr<KPXAbstractView> pageContainerLayerViewForPaste() const;
    // Makes the sheet of the page or spread the editor shows current.
    bool activateSheetOfCurrentEditorObject();
    void pasteFrames(bool prefersOriginalPos);
    // Local files on the pasteboard, else its first picture or PDF data.
    static QList<VRNContentPlacementDataDescriptor>
    pastedContentItems(const platform::Pasteboard &pasteboard);
    // Pictures, PDF and files of other programs: the new content of the one
    // unprotected selected frame that takes the last item, else placed one
    // by one by the user with the placement cursor. False when there is
    // nothing to paste.
    bool pasteContent(const platform::Pasteboard &pasteboard);
    QList<std::shared_ptr<KPXAbstractView>> editableSelectedFrameViews() const;
    void importFileIntoFrame(const QUrl &url, const QVariantMap &options,
                             const std::shared_ptr<KPLShapeRepresentation> &frame);
    // Runs the import and sets its content into the frame in one undo step.
    void importIntoFrame(const std::shared_ptr<KPLContentImportOperation> &operation,
                         const QVariantMap &options,
                         const std::shared_ptr<KPLShapeRepresentation> &frame);
};

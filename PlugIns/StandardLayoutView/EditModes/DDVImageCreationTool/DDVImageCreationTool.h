#pragma once

#include "EditModes/Generic/VRNFrameCreationEditMode.h"
#include "EditModes/Generic/VRNGenericEditMode.h"

#include <QUrl>
#include <QVariantMap>

class KPLDocController;
class KPLShapeRepresentation;
class VRNDocumentEditorDocumentView;

// "DDVImageCreationToolIdentifier"
extern const QString DDVImageCreationToolIdentifier;

// The image tool (key "I"): a drag (or a click and the rectangle panel)
// draws a proportional image frame through the shared frame creation mode,
// one undo step; then an open panel asks for one image file, which is
// imported on the document view's processing queue and set as the frame's
// content (a second undo step). Cancelling the panel leaves the empty
// frame; a file that cannot be read is reported and leaves it empty too.
// No handles while the tool is active.
class DDVImageCreationTool : public VRNGenericEditMode, public VRNFrameCreationEditModeDelegate
{
    PLATFORM_OBJECT(DDVImageCreationTool, VRNGenericEditMode)

    DDVImageCreationTool() = default;
    void init() override;

    // The types the open panel offers: the image handler's import types and
    // SVG.
    static QStringList importTypes(const KPLDocController &documentViewModel);

    bool handlesSelection() const override { return false; }
    bool shouldDragGrabpoint(const std::shared_ptr<VRNGrabpointRepresentation> &) override
    {
        return false;
    }
    void handleFirstClick(const platform::Event &event) override;
    bool prepareForCreationDragging(const platform::Event &event, platform::Error *error) override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void inspectDocumentView(const std::shared_ptr<platform::View> &view) override;

    bool frameCreationEditModeDidCreateFrameRepresentation(
        VRNFrameCreationEditMode &mode, const std::shared_ptr<KPLFrameRepresentation> &frame,
        platform::Error *error) override;
    void didFinalizeCreationDragging(VRNCreationEditMode &mode) override;
    void didFinishCreationDragging(VRNCreationEditMode &mode) override;

    // Imports the file (or the data of the type) on the document view's
    // processing queue and sets it as the frame's content; failures are
    // presented. Throws for a call with neither URL nor data, data without
    // type, or no frame or view model.
    void importFromURL(const QUrl &url, const QByteArray &data, const QString &dataUTI,
                       const QVariantMap &options,
                       const std::shared_ptr<KPLShapeRepresentation> &frame,
                       const std::shared_ptr<KPLDocController> &documentViewModel);

protected:
    // Asks the user for the file: the chosen URLs (empty when cancelled)
    // and the adjust rule to apply.
    virtual QList<QUrl> selectFilesToImport(const QStringList &types, const QString &title,
                                            unsigned *adjustRule);

private:
    std::shared_ptr<VRNFrameCreationEditMode> preparedCreationMode();
    void pushFrameMaskModeIfPossible(const std::shared_ptr<platform::View> &view);
};

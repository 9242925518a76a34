#pragma once

#include "Documents/WindowController.h"
#include "Geometry/Size.h"
#include "Runtime/Error.h"

#include <QImage>

#include <memory>

class KPLShapeRepresentation;
class VRNDocument;
class VRNNumberField;
class VRNTraceDialogContentView;

namespace platform {
class Button;
class Slider;
} // namespace platform

// Gives an image or PDF frame an outline following the opaque part of its
// picture: the picture's alpha channel is traced at a threshold (slider 0
// to 100, field the fraction 0 to 1) and shown over a preview; OK traces
// the full picture (a PDF page at 4.5 times its size), fits the outline to
// the content as it is placed in the frame and sets it as the frame's
// outline in one undo step. Cancel changes nothing. Run application-modal.
// Main thread.
class VRNTraceDialogs : public platform::WindowController
{
    PLATFORM_OBJECT(VRNTraceDialogs, platform::WindowController)

public:
    // The user default of the threshold the dialog opens with (0 unless
    // set), in slider units.
    static QString defaultThresholdKey(); // "VRNTraceDialogsDefaultThresholdKey"
    static constexpr double PreviewSide = 300;

    VRNTraceDialogs();
    ~VRNTraceDialogs() override;

    // Runs the dialog for the frame; returns when it ended. Nothing shows for
    // a frame without a picture.
    static void showDialogCreateAlphaChannelBasedOutlineForShapeRepresentation(
        const std::shared_ptr<KPLShapeRepresentation> &frame);

    // The picture of an image or PDF frame's content (a PDF page rendered at
    // the scale); null for any other content or without one.
    static QImage pictureOfFrame(const KPLShapeRepresentation &frame, double pdfScale);
    // The size of a picture scaled whole into the area, in whole pixels.
    static platform::Size previewSizeForPicture(const platform::Size &picture,
                                                const platform::Size &area);

    // Makes the preview and traces it at the default threshold; false for a
    // frame without a picture.
    bool prepareForShapeRepresentation(const std::shared_ptr<KPLShapeRepresentation> &frame);
    long runModal();

    // Slider or field: re-traces the preview and keeps the other in step.
    void thresholdChanged(platform::Object *sender);
    // OK (tag 1) or Cancel (tag 0).
    void abortAction(platform::Object *sender);
    // Traces the full picture at the threshold and sets it as the frame's
    // outline (one command). False with the error when that fails; false
    // without an error when there is no picture.
    bool createOutline(platform::Error *error);

    double threshold() const;
    const QImage &previewImage() const { return m_previewImage; }
    std::shared_ptr<VRNTraceDialogContentView> contentView() const { return m_contentView; }
    std::shared_ptr<platform::Slider> thresholdSlider() const { return m_slider; }
    std::shared_ptr<VRNNumberField> thresholdTextField() const { return m_field; }
    std::shared_ptr<platform::Button> okButton() const { return m_okButton; }
    std::shared_ptr<platform::Button> cancelButton() const { return m_cancelButton; }

protected:
    void loadWindow() override;

private:
    void tracePreview(double threshold);

    std::weak_ptr<KPLShapeRepresentation> m_frame;
    QImage m_previewImage;
    std::shared_ptr<VRNTraceDialogContentView> m_contentView;
    std::shared_ptr<platform::Slider> m_slider;
    std::shared_ptr<VRNNumberField> m_field;
    std::shared_ptr<platform::Button> m_okButton;
    std::shared_ptr<platform::Button> m_cancelButton;
};

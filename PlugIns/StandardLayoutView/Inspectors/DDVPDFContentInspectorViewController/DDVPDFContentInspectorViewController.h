#pragma once

#include "Inspectors/DDVContentSubPane/DDVContentSubPane.h"

#include <QByteArray>

#include <memory>

class KPLDocController;
class KPLShapeRepresentation;

namespace platform {
class PopUpButton;
class Stepper;
class TextField;
} // namespace platform

// The settings of one selected PDF frame: the page shown (a field and a
// stepper up to the PDF's last page, beside its page count), the opacity and
// the blend mode the PDF is drawn with (the content's, not the frame's), and
// an action pop-up: "Edit PDF…" opens the PDF page editor as a sheet on
// the document window and, when pages were removed, puts the edited PDF
// into the frame as a new content (one undo step); "Trace Outline…" opens
// the trace dialog for the frame.
class DDVPDFContentInspectorViewController : public DDVContentSubPane
{
    PLATFORM_OBJECT(DDVPDFContentInspectorViewController, DDVContentSubPane)

    enum ActionTag : long { ActionTitleTag = 0, EditPDFTag = 1, TracePDFTag = 2 };

    DDVPDFContentInspectorViewController() = default;

    QString identifier() const override
    {
        return QStringLiteral("DDVPDFContentInspectorViewController");
    }
    bool supportsMultipleSelection() const override { return false; }
    QString inspectedTypeHandlerClassName() const override
    {
        return QStringLiteral("KPLPDFFrameTypeHandler");
    }

    void showValues() override;

    // One frame is selected whose PDF content is valid and not empty.
    virtual bool canEditPDF() const;
    void editPDF(platform::Object *sender);
    // Opens the trace dialog for the frame.
    void tracePDF(platform::Object *sender);
    void performActionItem(platform::Object *sender);
    // The stepper's action: the frame shows the stepped page.
    void stepPage(platform::Object *sender);
    std::shared_ptr<platform::Stepper> currentPageStepper() const { return m_pageStepper; }
    std::shared_ptr<platform::TextField> numberOfPagesField() const { return m_pageCountField; }

protected:
    void loadView() override;

private:
    void replaceContentWithPDF(const std::shared_ptr<KPLShapeRepresentation> &frame,
                               const QByteArray &pdf,
                               const std::shared_ptr<KPLDocController> &documentViewModel);

    std::shared_ptr<platform::PopUpButton> m_actionButton;
    std::shared_ptr<platform::Stepper> m_pageStepper;
    std::shared_ptr<platform::TextField> m_pageCountField;
};

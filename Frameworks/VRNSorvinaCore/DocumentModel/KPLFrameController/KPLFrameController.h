#pragma once

#include "DocumentModel/KPLShapeRepresentationController/KPLShapeRepresentationController.h"

class KPLFrameRepresentation;
class KPLFrameView;

// The controller of a frame in one document view. It offers the frame's
// text-wrap settings and name to inspectors, each a key-value property
// depending on "representation.<key>" and written through one undoable
// set-property command on the frame ("Could not set property ..." is
// logged when the command fails): "isContentProportional" (read only,
// depending on "representation.contentRepresentation.isProportional"),
// "contentFlowMode", "isRectangularFlowMode" (read only),
// "isFlowAroundActive" (read only), "invertedContentFlow",
// "topContentFlowDistance", "bottomContentFlowDistance",
// "leftContentFlowDistance", "rightContentFlowDistance" and "name".
//
// While a selected frame's wrap settings change, its view is redrawn with
// its edit extent recalculated (the wrap path shows while selected).
class KPLFrameController : public KPLShapeRepresentationController
{
    PLATFORM_OBJECT(KPLFrameController, KPLShapeRepresentationController)

    KPLFrameController() = default;

    QString viewClassName() const override;
    std::shared_ptr<KPLFrameRepresentation> frameRepresentation() const;
    KPLFrameView *frameView() const;

    static const QStringList &frameKeys();
    QVariant frameValue(const QString &key) const;
    // Nothing without a frame; read-only keys are refused.
    void setFrameValue(const QVariant &value, const QString &key);

    void kplRepresentationEdited(KPLObject *representation) override;
};

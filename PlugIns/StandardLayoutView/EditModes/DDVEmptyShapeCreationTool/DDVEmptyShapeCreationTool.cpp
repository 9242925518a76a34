/*
 * Sets up the placeholder tool's place in the tool box and fills each new frame with an empty
 * image content. The base class builds the sub-tools and runs the drag; this class only supplies
 * the values and hooks it asks for, of which prepareFrame is the one that changes the document
 * object.
 */
#include "DDVEmptyShapeCreationTool.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLDocController/KPLDocController.h"
#include "DocumentModel/KPLDocView/KPLDocView.h"
#include "DocumentModel/KPLFrameRepresentation/KPLFrameRepresentation.h"
#include "KPLVectorShapeServer/KPLVectorShapeServer.h"

const QString DDVEmptyShapeCreationToolIdentifier =
    QStringLiteral("DDVEmptyShapeCreationToolIdentifier");

PLATFORM_DEFINE_CLASS(DDVEmptyShapeCreationTool, [](platform::Class &c) { c.setVersion(1); })

void DDVEmptyShapeCreationTool::init()
{
    DDVShapeGroupCreationTool::init();
    setDisplayGroupNumber(1);
    setDisplayOrderInGroup(4);
    setIdentifier(DDVEmptyShapeCreationToolIdentifier);
    setIsTool(true);
    // Run last, when the identifier and the place in the tool box are set.
    updateSubTools();
}

QImage DDVEmptyShapeCreationTool::imageOfEntry(const KPLVectorShapeListEntry &entry) const
{
    return entry.clipImage();
}

void DDVEmptyShapeCreationTool::prepareFrame(VRNFrameCreationEditMode &mode,
                                             KPLFrameRepresentation &frame)
{
    const auto docView = mode.hostedDocView();
    // A missing document view or model leaves type null, so one test below covers every gap in the
    // chain.
    const auto model = docView ? docView->viewModel() : nullptr;
    const auto type = model ? model->contentTypeForKey(KPLImageContentType) : nullptr;
    // Without an image handler the frame is added without content.
    if (!type || !type->contentTypeHandler())
        return;
    // The representation is made for this very frame, so it can't be shared with another one. If
    // no content comes back, the frame stays as it was.
    if (const auto content = KPLContent::contentOfContentType(type))
        frame.setContentRepresentation(
            KPLContentRepresentation::contentRepresentationOfContent(content, &frame));
}

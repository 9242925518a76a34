#pragma once

#include "DocumentModel/KPLContentType/KPLContentTypeHandler.h"

// The handler of group contents (KPLGroupContentType): a group content holds
// the grouped shape representations as its sub-representations, in their
// coordinates centred on the group. Its bounds are always the union of
// theirs; resizing the group scales its content representation.
//
// A group may take an outline operation (the content representation's
// "TH:AreaOp", an area operation code 1-6, 0 none): the group frame's
// outline is then the operation's result over the member frames that show
// no content (or an empty one), and clips the group. The outline follows
// those members whenever they are inserted, removed, moved or reshaped.
//
// Content data is a list of shape representations (QVariantList of
// objects, from grouping) or, with a type, archived pasteboard data.
class KPLGroupFrameTypeHandler : public KPLContentTypeHandler
{
    PLATFORM_OBJECT(KPLGroupFrameTypeHandler, KPLContentTypeHandler)

    KPLGroupFrameTypeHandler() = default;
    void init() override;

    platform::Rect boundsOfContent(KPLContent *content,
                                   KPLContentRepresentation *representation) override;
    // Scales the content representation by new / current size about its
    // origin; a group without size is left alone.
    void setBoundsOfContent(const platform::Rect &bounds, KPLContent *content,
                            KPLContentRepresentation *representation) override;
    bool isContentValid(KPLContent *content) override;
    QORCopySpec contentCopySpec(QORCopySpec copySpec, KPLContent *) override;
    bool setContentData(const QVariant &data, const QString &type, const QUrl &sourceURL,
                        KPLContent *content, platform::Error *error) override;
    void initContentRepresentation(KPLContentRepresentation *representation, KPLContent *content,
                                   KPLShapeRepresentation *shape) override;

    // ---- Outline operation
    quint64 groupOutlineAreaOperationOfContentRepresentation(
        const KPLContentRepresentation *representation) const;
    void setGroupOutlineAreaOperation(quint64 operation, KPLContentRepresentation *representation);
    void updateShapeRepresentation(KPLShapeRepresentation *group,
                                   KPLContentRepresentation *representation, quint64 operation);

    // ---- Members' edits
    void kplContentDidInsertSubRepresentation(KPLContent *content, KPLRepresentation *,
                                              qint64 index) override;
    void kplContentDidRemoveSubRepresentation(KPLContent *content, KPLRepresentation *) override;
    void kplContentSubRepresentationEdited(KPLContent *content, KPLRepresentation *member) override;

    // ---- Editing policy
    bool allowsAreaOperations() const override { return true; }
    bool allowsEditingOfContentRepresentation(KPLContentRepresentation *) override { return false; }
    bool allowOpenContentRepresentationViewForContentEditing(KPXAbstractView *) override
    {
        return false;
    }
    bool allowShapeEditingOfShapeRepresentationView(KPXAbstractView *view) override;
    bool shouldOpenShapeRepresentationViewForContentEditing(KPXAbstractView *view) override;
    bool shouldOpenContentRepresentationViewForContentEditing(KPXAbstractView *view) override;

private:
    // Rebuilds the outline of the group frame that shows the content.
    void updateOutlineOfContent(KPLContent *content);
};

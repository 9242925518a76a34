#pragma once

#include "EditModes/Generic/VRNFrameCreationEditMode.h"
#include "EditModes/Generic/VRNGenericEditMode.h"
#include "EditModes/VRNContentPlacementEditMode/VRNContentPlacementDataDescriptor.h"

#include "Geometry/Point.h"
#include "Geometry/Rect.h"
#include "Geometry/Size.h"

#include <QImage>
#include <QList>
#include <QUrl>
#include <QVariantMap>

#include <functional>

class KPLContent;
class KPLFrameRepresentation;
class KPLShapeRepresentation;

namespace platform {
class Cursor;
}

// "VRNContentPlacementEditMode"
extern const QString VRNContentPlacementEditModeIdentifier;

// The loaded cursor that places a queue of imported items one after the
// other. A click on empty space imports the current item into a new frame
// of the content's size centred on the click (never larger than the visible
// area around it); a drag draws the frame through the frame creation mode
// and the item goes into it; a click on the mover of a frame that can take
// the item replaces that frame's content. Each placement is its own undo
// step; after the last item the mode leaves the stack. An import or command
// failure is presented and ends the placement; frames already placed stay.
// The cursor carries a half-transparent thumbnail of the current item.
class VRNContentPlacementEditMode : public VRNGenericEditMode,
                                    public VRNFrameCreationEditModeDelegate
{
    PLATFORM_OBJECT(VRNContentPlacementEditMode, VRNGenericEditMode)

    enum PlacementType : quint64 {
        PlacementNone = 0,
        PlacementFileURLs = 1,
        PlacementPasteboardItems = 2,
        PlacementDataDescriptors = 3,
        PlacementContents = 4,
    };

    VRNContentPlacementEditMode() = default;
    void init() override;

    // Loading the queue; each makes the cursors for the first item.
    void setupWithContentURLs(const QList<QUrl> &urls, const QVariantMap &options);
    void setupWithDataDescriptors(const QList<VRNContentPlacementDataDescriptor> &items,
                                  unsigned adjustRule);
    void setupWithContents(const QList<std::shared_ptr<KPLContent>> &contents, unsigned adjustRule);
    // What a paste brings from another program: each item a local file
    // (source URL only) or data of a type. Unlike raw data, such an item
    // shows a thumbnail: the file's, or the icon of its importable type.
    void setupWithPasteboardItems(const QList<VRNContentPlacementDataDescriptor> &items,
                                  unsigned adjustRule);

    // Ends a placement still waiting for its items, with the modes above it
    // (the frame mask mode of a picture just placed): a new placement is
    // loaded only into a mode off the stack.
    void endWaitingPlacement();

    quint64 placementType() const { return m_placementType; }
    QString undoActionName() const { return m_undoActionName; }
    void setUndoActionName(const QString &name) { m_undoActionName = name; }
    QVariantMap importOptions() const { return m_importOptions; }
    quint64 numberOfRemainingItems() const { return m_remaining; }
    // -1 when no item is current.
    qsizetype indexOfCurrentItem() const { return m_current; }
    qsizetype numberOfItems() const;

    // Thumbnails and cursors of the current item.
    QImage createThumbnailForCurrentItem() const;
    static QImage thumbnailForURL(const QUrl &url);
    // A file item: thumbnailForURL. Data: the icon of its type when one of
    // the document's content types imports it (registry order), else none.
    QImage thumbnailForPasteboardItem(const VRNContentPlacementDataDescriptor &item) const;
    std::shared_ptr<platform::Cursor> creationCursorForCurrentItem() const
    {
        return m_creationCursor;
    }
    std::shared_ptr<platform::Cursor> pointingCursorForCurrentItem() const
    {
        return m_pointingCursor;
    }
    // The thumbnail hung, half transparent, below and right of the base
    // cursor's hot spot (over) or behind the base (under, the hand).
    static std::shared_ptr<platform::Cursor> composeCursor(const platform::Cursor &base,
                                                           const QImage &thumbnail, bool under);

    bool handlesSelection() const override { return false; }
    bool shouldDragGrabpoint(const std::shared_ptr<VRNGrabpointRepresentation> &) override
    {
        return false;
    }
    void hasBeenAddedToStack() override;
    void hasBeenRemovedFromStack() override;
    void handleFirstClick(const platform::Event &event) override;
    bool handleClickOnGrabpointRepresentation(
        const std::shared_ptr<VRNGrabpointRepresentation> &grabpoint,
        const platform::Event &event) override;
    bool prepareForCreationDragging(const platform::Event &event, platform::Error *error) override;
    QList<std::shared_ptr<VRNGrabpointRepresentation>>
    validateGrabpoints(const QList<std::shared_ptr<VRNGrabpointRepresentation>> &all) override;

    bool frameCreationEditModeDidCreateFrameRepresentation(
        VRNFrameCreationEditMode &mode, const std::shared_ptr<KPLFrameRepresentation> &frame,
        platform::Error *error) override;
    void willBeginCreationDragging(VRNCreationEditMode &mode) override;
    void didFinishCreationDragging(VRNCreationEditMode &mode) override;
    void didAbortCreationDragging(VRNCreationEditMode &mode) override;
    void didFinalizeCreationDragging(VRNCreationEditMode &mode) override;

private:
    using Completion = std::function<void(bool, const platform::Error &)>;
    void load(PlacementType type, qsizetype count, const QVariantMap &options);
    void makeCursors();
    void cleanUp();
    // Takes the current item as placed; false when it was the last.
    bool consumeItem();
    bool frameTakesCurrentItem(const std::shared_ptr<KPXAbstractView> &frameView) const;
    void importCurrentItem(const QVariantMap &options, bool deselectFirst,
                           std::function<bool(const std::shared_ptr<KPLContent> &,
                                              unsigned adjustRule, platform::Error *)>
                               place,
                           Completion done);
    bool addFrameForImportedContent(const std::shared_ptr<KPLContent> &content,
                                    const platform::Point &at, unsigned adjustRule,
                                    platform::Error *error);
    void setContentOfFrame(const std::shared_ptr<KPLShapeRepresentation> &frame, Completion done);
    // An import of this placement has ended (placement is the number of
    // the placement that started it: one that has ended meanwhile leaves
    // the current one alone and only has its error presented).
    void placementEnded(quint64 placement, bool succeeded, const platform::Error &error);
    void dragPlacementEnded(quint64 placement, bool succeeded, const platform::Error &error);
    // Off the stack (when it is the active mode) and emptied.
    void leaveStack();
    void pushFrameMaskModeIfPossible();

    std::shared_ptr<platform::Cursor> m_creationCursor;
    std::shared_ptr<platform::Cursor> m_pointingCursor;
    PlacementType m_placementType = PlacementNone;
    QString m_undoActionName;
    QVariantMap m_importOptions;
    QList<QUrl> m_urls;
    QList<VRNContentPlacementDataDescriptor> m_descriptors;
    QList<std::shared_ptr<KPLContent>> m_contents;
    quint64 m_remaining = 0;
    qsizetype m_current = -1;
    bool m_importing = false;
    // Counts the placements: each load and each end starts a new number.
    quint64 m_placement = 0;
};

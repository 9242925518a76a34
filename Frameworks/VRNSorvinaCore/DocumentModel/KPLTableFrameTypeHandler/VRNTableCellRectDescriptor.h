#pragma once

#include "DocumentModel/KPLCoreTableFrameTypeHandler/VRNCoreTableCellRectDescriptor.h"

#include <mutex>

class KPLContentPipe;
class KPLTableFrameTypeHandler;
class VRNTableCellRectDescriptor;
using VRNTableCellRectDescriptorPtr = std::shared_ptr<VRNTableCellRectDescriptor>;

// Index rectangles of a whole table split over the frames of its pipe: one
// cell descriptor per table representation of the pipe, in pipe order, each
// of the rectangles made relative to the part of the table that frame
// shows. Holds the pipe and its content's handler.
class VRNTableCellRectDescriptor : public platform::Object
{
    PLATFORM_OBJECT(VRNTableCellRectDescriptor, platform::Object)

    VRNTableCellRectDescriptor() = default;

    static VRNTableCellRectDescriptorPtr
    descriptorWithCellRectArray(const VRNRectArray &cellRects,
                                const std::shared_ptr<KPLContentPipe> &pipe);
    static VRNTableCellRectDescriptorPtr
    descriptorWithCellRect(const platform::Rect &cellRect,
                           const std::shared_ptr<KPLContentPipe> &pipe);
    void initWithCellRectArray(const VRNRectArray &cellRects,
                               const std::shared_ptr<KPLContentPipe> &pipe);

    // A copy, taken under the descriptor's lock.
    QList<VRNCoreTableCellRectDescriptorPtr> coreTableCellRectDescriptors() const;
    std::shared_ptr<KPLTableFrameTypeHandler> typeHandler() const;
    std::shared_ptr<KPLContentPipe> contentPipe() const;

private:
    mutable std::mutex m_lock;
    std::shared_ptr<KPLTableFrameTypeHandler> m_typeHandler;
    QList<VRNCoreTableCellRectDescriptorPtr> m_coreDescriptors;
    std::shared_ptr<KPLContentPipe> m_contentPipe;
};

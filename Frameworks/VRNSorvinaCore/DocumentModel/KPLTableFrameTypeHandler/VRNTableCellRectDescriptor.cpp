/*
 * Splits index rectangles of a whole table over the frames of its pipe. Both factories end in
 * initWithCellRectArray, which takes the handler from the pipe's content and has it cut the
 * rectangles frame by frame. One mutex guards the pipe, the handler and the list.
 */
#include "VRNTableCellRectDescriptor.h"

#include "KPLTableFrameTypeHandler.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentPipe/KPLContentPipe.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "Runtime/CachedCast.h"

PLATFORM_DEFINE_CLASS(VRNTableCellRectDescriptor, [](platform::Class &c) { c.setVersion(1); })

VRNTableCellRectDescriptorPtr
VRNTableCellRectDescriptor::descriptorWithCellRectArray(const VRNRectArray &cellRects,
                                                        const std::shared_ptr<KPLContentPipe> &pipe)
{
    auto descriptor = platform::create<VRNTableCellRectDescriptor>();
    descriptor->initWithCellRectArray(cellRects, pipe);
    return descriptor;
}

VRNTableCellRectDescriptorPtr
VRNTableCellRectDescriptor::descriptorWithCellRect(const platform::Rect &cellRect,
                                                   const std::shared_ptr<KPLContentPipe> &pipe)
{
    const auto rects = VRNRectArray::integerRectArray();
    rects->addRect(cellRect);
    return descriptorWithCellRectArray(*rects, pipe);
}

void VRNTableCellRectDescriptor::initWithCellRectArray(const VRNRectArray &cellRects,
                                                       const std::shared_ptr<KPLContentPipe> &pipe)
{
    // Held until the list is complete. std::mutex is not recursive, so nothing called from here
    // may use this descriptor's getters.
    std::lock_guard guard(m_lock);
    m_contentPipe = pipe;
    m_coreDescriptors.clear();
    const auto content = pipe ? pipe->content() : nullptr;
    m_typeHandler = content ? platform::cachedPointerCast<KPLTableFrameTypeHandler>(
                                  content->contentTypeHandler()->self())
                            : nullptr;
    // Without a pipe, a content or a handler of the right class, the list stays empty, while
    // contentPipe() still returns what was passed.
    if (!m_typeHandler)
        return;
    // A frame that no rectangle meets still gets a descriptor, so list positions match pipe
    // positions. With frames showing rows 0 to 4 and 5 to 9, {0, 3, 2, 4} becomes {0, 3, 2, 2} and
    // {0, 0, 2, 2}.
    for (const auto &representation : pipe->pipedContentRepresentations())
        m_coreDescriptors.append(VRNCoreTableCellRectDescriptor::descriptorWithCellRectArray(
            *m_typeHandler->makeCellRectArray(cellRects, *representation), representation,
            m_typeHandler));
}

QList<VRNCoreTableCellRectDescriptorPtr>
VRNTableCellRectDescriptor::coreTableCellRectDescriptors() const
{
    std::lock_guard guard(m_lock);
    return m_coreDescriptors;
}

std::shared_ptr<KPLTableFrameTypeHandler> VRNTableCellRectDescriptor::typeHandler() const
{
    std::lock_guard guard(m_lock);
    return m_typeHandler;
}

std::shared_ptr<KPLContentPipe> VRNTableCellRectDescriptor::contentPipe() const
{
    std::lock_guard guard(m_lock);
    return m_contentPipe;
}

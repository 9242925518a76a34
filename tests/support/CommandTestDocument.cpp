/*
 * Builds the document's parts: the command manager base receives a fresh undo manager, and the
 * queue is made over m_lazyCenter, which must therefore be declared before m_lazyQueue.
 */
#include "CommandTestDocument.h"

#include "Foundation/UndoManager.h"

namespace testsupport {

PLATFORM_DEFINE_CLASS(CommandTestDocument, [](platform::Class &) {})

CommandTestDocument::CommandTestDocument()
    : VRNStandardCommandManager(platform::create<platform::UndoManager>()),
      m_center(std::make_shared<platform::NotificationCenter>()),
      m_lazyCenter(std::make_shared<platform::NotificationCenter>()),
      m_lazyQueue(std::make_unique<platform::NotificationQueue>(m_lazyCenter))
{
}

} // namespace testsupport

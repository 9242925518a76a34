#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <memory>

namespace platform {
class Class;
}
class VRNTextAttachmentEditorViewController;
class VRNTextAttachmentHandlerProtocol;

// The process-wide map from a text-field handler's identifier to the class
// of its editor. The date editor is registered when the registry is made;
// hosts register the others. Main thread.
class VRNTextAttachmentEditorRegistry
{
public:
    static VRNTextAttachmentEditorRegistry &sharedRegistry();

    // The class must be an editor class and the handler given (else an
    // assertion failure); a later class for the same identifier replaces it.
    void registerTextAttachmentEditorClass(const platform::Class &editorClass,
                                           const VRNTextAttachmentHandlerProtocol *handler);
    void unregisterTextAttachmentEditorClass(const VRNTextAttachmentHandlerProtocol *handler);
    QList<const platform::Class *> registeredTextAttachmentEditorClasses() const;
    const platform::Class *
    textAttachmentEditorClass(const VRNTextAttachmentHandlerProtocol *handler) const;
    // A new editor each call; null without a registered class.
    std::shared_ptr<VRNTextAttachmentEditorViewController>
    createTextAttachmentEditor(const VRNTextAttachmentHandlerProtocol *handler) const;
    // Registers the framework's editors of page number, chapter number,
    // index and index marker fields (what the program does at launch).
    void registerGeneratorEditors();

private:
    VRNTextAttachmentEditorRegistry();
    QHash<QString, const platform::Class *> m_registry;
};

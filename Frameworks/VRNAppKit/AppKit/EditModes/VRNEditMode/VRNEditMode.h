#pragma once

#include "AppKit/EditModes/VRNEditMode/ResponderEditModes.h"

#include "Geometry/AffineTransform.h"
#include "Geometry/Rect.h"
#include "Interface/Responder.h"
#include "Runtime/Error.h"

#include <QIcon>
#include <QList>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <memory>
#include <mutex>

namespace platform {
class Cursor;
class Menu;
class View;
class Window;
} // namespace platform

class VRNEditMode;
using VRNEditModePtr = std::shared_ptr<VRNEditMode>;
class VRNGrabpointRepresentation;

// Bits of an edit mode's flag word.
namespace VRNEditModeFlag {
// Pushing the mode makes it the only mode on the stack.
constexpr quint64 BaseMode = 0x1;
// A child mode that stands for its parent in the responder chain, in aborts
// and in operation reports.
constexpr quint64 StandsForParent = 0x2;
// Pushed by another mode (set by the manager at every push with a sender);
// holds the modes below it when a base mode is set.
constexpr quint64 PushedByMode = 0x4;
} // namespace VRNEditModeFlag

// The click under way, in the coordinates of the document view's content.
struct VRNMouseDescriptor
{
    bool valid = false;
    platform::Point mouseDownPoint;
    platform::Point mouseUpPoint;
    // Seconds since 1 January 2001.
    double clickDate = 0;
    // Added to every later pointer position of the click (keeps a grabbed
    // handle exactly under the pointer).
    platform::Point mousePointOffset;
    quint64 modifierFlags = 0;
    platform::Point currentMousePoint;
};

// The drag under way.
struct VRNDraggingDescriptor
{
    bool valid = false;
    platform::Point mouseStartPoint;
    platform::Point mouseDraggedPoint;
    platform::Point previousDraggedPoint;
    platform::Rect mouseDraggedRect;
    platform::Rect previousDraggingRect;
    quint64 modifierFlags = 0;
};

// One way of working in a document view: a tool of the tool box (select,
// rotate, the creation tools ...), a sub-mode that a tool pushes for one
// operation, or text editing.
//
// A mode is a responder. The edit-mode manager keeps the registered modes and
// a stack of active ones and links the effective mode into the responder
// chain behind itself, and itself behind the current document view; mouse,
// key and action messages then reach the mode, with positions prepared by
// the manager in the mode's descriptors. Subclasses override the hooks below.
// Main thread only.
class VRNEditMode : public platform::Responder,
                    public VRNDraggingPreparation,
                    public VRNGrabpointClickHandler
{
    PLATFORM_OBJECT(VRNEditMode, platform::Responder)

    VRNEditMode();
    ~VRNEditMode() override;

    // New instances of the class of T: a plain mode, a tool, a base tool.
    template <typename T = VRNEditMode> static std::shared_ptr<T> editMode()
    {
        return platform::create<T>();
    }
    template <typename T = VRNEditMode> static std::shared_ptr<T> tool()
    {
        auto mode = platform::create<T>();
        mode->setIsTool(true);
        return mode;
    }
    template <typename T = VRNEditMode> static std::shared_ptr<T> baseTool()
    {
        auto mode = platform::create<T>();
        mode->setIsBaseTool(true);
        return mode;
    }

    // --- tool state and flags
    bool isTool() const { return m_isTool; }
    // False on a base tool also ends its base state.
    void setIsTool(bool isTool);
    // Reads true only while isTool is true.
    bool isBaseTool() const { return m_isBaseTool && m_isTool; }
    // True makes the mode a tool too; sets or clears BaseMode.
    void setIsBaseTool(bool isBaseTool);
    quint64 editModeFlags() const { return m_editModeFlags; }
    void setEditModeFlags(quint64 flags) { m_editModeFlags = flags; }
    void changeEditModeFlag(quint64 mask, bool state);
    // Whether any bit of the mask is set.
    bool checkEditModeFlag(quint64 mask) const { return (m_editModeFlags & mask) != 0; }
    // A child mode: its sub-identifier is neither null nor empty.
    bool isChildMode() const { return !subIdentifier().isEmpty(); }

    // --- cursors
    std::shared_ptr<platform::Cursor> cursor() const { return m_cursor; }
    // Null stores the default cursor. When the mode is the active mode, the
    // document cursor follows.
    void setCursor(const std::shared_ptr<platform::Cursor> &cursor);
    std::shared_ptr<platform::Cursor> defaultCursor() const;
    void setDefaultCursor(const std::shared_ptr<platform::Cursor> &cursor);

    // --- identity and tool-box data
    // The class that made and registered the mode (not owned).
    const platform::Class *ownerClass() const { return m_ownerClass; }
    void setOwnerClass(const platform::Class *cls) { m_ownerClass = cls; }
    QString title() const;
    void setTitle(const QString &title);
    QString identifier() const;
    void setIdentifier(const QString &identifier);
    QString subIdentifier() const;
    void setSubIdentifier(const QString &subIdentifier);
    const QIcon &toolImage() const { return m_toolImage; }
    void setToolImage(const QIcon &image) { m_toolImage = image; }
    const QString &toolTip() const { return m_toolTip; }
    void setToolTip(const QString &toolTip) { m_toolTip = toolTip; }
    const QString &keyEquivalent() const { return m_keyEquivalent; }
    void setKeyEquivalent(const QString &key) { m_keyEquivalent = key; }
    quint64 keyEquivalentModifierMask() const { return m_keyEquivalentModifierMask; }
    void setKeyEquivalentModifierMask(quint64 mask) { m_keyEquivalentModifierMask = mask; }
    quint64 displayGroupNumber() const { return m_displayGroupNumber; }
    void setDisplayGroupNumber(quint64 group) { m_displayGroupNumber = group; }
    quint64 displayOrderInGroup() const { return m_displayOrderInGroup; }
    void setDisplayOrderInGroup(quint64 order) { m_displayOrderInGroup = order; }
    bool letSeparatorItemFollow() const { return m_letSeparatorItemFollow; }
    void setLetSeparatorItemFollow(bool on) { m_letSeparatorItemFollow = on; }
    bool allowOverwriteByDefaultTool() const { return m_allowOverwriteByDefaultTool; }
    void setAllowOverwriteByDefaultTool(bool on) { m_allowOverwriteByDefaultTool = on; }

    // Scratch values of the operation under way; emptied at every pop.
    QVariantMap &userData() { return m_userData; }
    void invalidateUserData() { m_userData.clear(); }

    // --- child modes (a tool's sub-tools), in insertion order
    // Tool children also get their tool-box elements.
    void addEditMode(const VRNEditModePtr &child);
    void removeEditMode(const VRNEditModePtr &child);
    void removeAllEditModes();
    bool hasChildren() const { return !m_children.isEmpty(); }
    QList<VRNEditModePtr> childrenArray() const { return m_children; }

    // --- the descriptors, written in place by the manager
    VRNMouseDescriptor *mouseDescriptor() { return &m_mouseDescriptor; }
    VRNDraggingDescriptor *draggingDescriptor() { return &m_draggingDescriptor; }

    // --- the manager's stack
    bool isOnStack() const;
    bool isActiveEditMode() const;
    // Pops the manager's active mode, whichever that is.
    bool popFromStack();
    // Pops and hands the event to the manager's mouseDown, so that the mode
    // now effective receives the click; false (nothing sent) when refused.
    bool popFromStackAndResendEvent(const platform::Event &event);

    // Takes over the other mode's dragging and then its mouse descriptor, so
    // that a sub-mode pushed during a drag preparation continues the click.
    // A descriptor of this mode that is already valid stays and is reported
    // to the thread's error tracker; the other's stays valid then.
    virtual void prepareStartUsingDesciptorsOf(VRNEditMode &other);

    // --- operation reports
    bool sendEditModeDidFinishOperation(quint64 operation, const platform::ObjectPtr &object);
    bool sendEditModeDidAbortOperation(quint64 operation);
    // The base passes the report to the mode below this one on the stack (its
    // parent when that mode stands for its parent); the bottom mode answers
    // true, as does a mode that is not on the stack.
    virtual bool editModeDidFinishOperation(VRNEditMode &mode, quint64 operation,
                                            const platform::ObjectPtr &object);
    virtual bool editModeDidAbortOperation(VRNEditMode &mode, quint64 operation);

    // --- tool-box order: group, then order in group, ascending. Both modes
    // must be tools (else throws).
    int displayGroupNumberCompareWith(const VRNEditMode &other) const;

    // --- hooks
    // The mode's feedback, drawn at the end of the document view's drawing
    // with its page transform applied.
    virtual void drawRect(const platform::Rect &rect);
    bool acceptsFirstResponder() const override;
    virtual platform::ObjectPtr selectionDescriptor() const;
    virtual std::shared_ptr<platform::Menu> contextMenuForEvent(const platform::Event &event);
    // Asked of the parent before a child becomes or stops being the active
    // mode; false refuses.
    virtual bool subEditModeBecomeFirstResponder(VRNEditMode &child);
    virtual bool subEditModeResignsFirstResponder(VRNEditMode &child);
    virtual void hasBeenAddedToStack();
    virtual void hasBeenRemovedFromStack();
    // Escape: abort the action under way; true lets the manager go on.
    virtual bool abortCurrentAction();
    // After abortCurrentAction agreed: true lets the manager take the mode off.
    virtual bool abort();
    // Which of the grab points to show (base: all).
    virtual QList<std::shared_ptr<VRNGrabpointRepresentation>>
    validateGrabpoints(const QList<std::shared_ptr<VRNGrabpointRepresentation>> &grabpoints);
    // Importing files through the mode.
    virtual bool wantsToHandleImport();
    virtual QStringList fileTypesForImport();
    virtual QString titleForOpenPanel();
    virtual bool allowMultiFileImport();
    virtual bool importContentWithURLs(const QList<QUrl> &urls, const QVariantMap &options,
                                       platform::Error *error);
    // The text input context of the mode (the text-editing mode's); none.
    virtual platform::ObjectPtr inputContext();
    bool validateUserInterfaceItem(const platform::UserInterfaceItem &item) override;
    // Key-downs with modifiers that the layout document view offers first.
    virtual bool hasShortcutForEvent(const platform::Event &event);
    virtual void processShortcutEvent(const platform::Event &event);
    // Snapping of the manager's positions: whether to snap, the snap type an
    // event asks for, and the snapping itself, which changes the point and
    // the rectangle (when given) in place and answers non-zero when it
    // snapped.
    virtual bool wantsSnapping();
    virtual long snapTypeForEvent(const platform::Event &event);
    virtual long snapPoint(platform::Point &point, platform::Rect *rect,
                           platform::View *documentView, long snapType);
    virtual void doActionForDoubleClickOnToolIcon();
    // The current objects of the document editor, as the manager follows
    // them (null for none).
    virtual void inspectEditorViewController(const platform::ObjectPtr &controller);
    virtual void inspectDocumentView(const std::shared_ptr<platform::View> &view);
    virtual void inspectedWindowDidBecomeMain(platform::Window *window);
    virtual void inspectedWindowDidResignMain(platform::Window *window);
    virtual void inspectedWindowDidBecomeKey(platform::Window *window);
    virtual void inspectedWindowDidResignKey(platform::Window *window);
    platform::ObjectPtr currentEditorViewController() const;
    std::shared_ptr<platform::View> currentDocumentView() const;

    // Messages every responder passes on unless it handles them.
    bool prepareDragging(const platform::Event &event, platform::Error *error) override;
    void grabpointClicked(const VRNEvent &event) override;

    QString description() const override;

private:
    const platform::Class *m_ownerClass = nullptr;
    QList<VRNEditModePtr> m_children;
    QVariantMap m_userData;
    QIcon m_toolImage;
    QString m_toolTip;
    QString m_keyEquivalent;
    quint64 m_keyEquivalentModifierMask = 0;
    quint64 m_displayGroupNumber = 2;
    quint64 m_displayOrderInGroup = 0;
    bool m_allowOverwriteByDefaultTool = true;
    bool m_isTool = false;
    bool m_isBaseTool = false;
    std::shared_ptr<platform::Cursor> m_cursor;
    VRNDraggingDescriptor m_draggingDescriptor;
    VRNMouseDescriptor m_mouseDescriptor;
    bool m_letSeparatorItemFollow = false;
    quint64 m_editModeFlags = 0;

    // The atomic properties.
    mutable std::mutex m_propertyLock;
    std::shared_ptr<platform::Cursor> m_defaultCursor;
    QString m_title;
    QString m_identifier;
    QString m_subIdentifier;
};

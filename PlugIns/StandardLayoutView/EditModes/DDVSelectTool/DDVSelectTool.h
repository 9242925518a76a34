#pragma once

#include "EditModes/VRNSelectEditMode/VRNSelectEditMode.h"

#include <QIcon>
#include <QString>

#include <memory>

namespace platform {
class Event;
}
class KPXAbstractView;
class VRNEditMode;

extern const QString DDVSelectToolIdentifier; // "DDVSelectToolIdentifier"

// What starts typing in a frame: the text tool of the layout view answers it.
// It makes itself the active tool when it is not, takes over the mouse and
// drag records of the mode that is active now, and pushes the text edit mode
// on the frame, which receives the event (a single click without modifier
// keys, or none) and places the insertion point there.
class DDVTextEditingStarter
{
public:
    virtual ~DDVTextEditingStarter() = default;
    virtual void startTextEditingWithEvent(const platform::Event *event,
                                           const std::shared_ptr<KPXAbstractView> &frameView,
                                           VRNEditMode &activeMode) = 0;
};

// The select tool of the layout view: the arrow at the top of the tool box
// and the tool the document view comes back to when no other tool is active.
// It selects, moves, resizes and rubber-bands as the application's select
// mode does; a double click on a closed, selected text frame starts typing
// in it through the text tool. Every other multi-click (a triple click, a
// double click on an image, PDF, group or empty frame, or on an open frame)
// is the select mode's. The path edit tool builds on it.
class DDVSelectTool : public VRNSelectEditMode
{
    PLATFORM_OBJECT(DDVSelectTool, VRNSelectEditMode)

    DDVSelectTool() = default;
    void init() override;

    void handleMultiClick(const platform::Event &event) override;

    // A tool image of the plug-in's bundle by its file name ("ToolSelect.pdf");
    // the artwork may come as SVG under the same base name. Empty when the
    // bundle has neither.
    static QIcon toolImageNamed(const QString &fileName);

protected:
    // Sets the tool-box title and tool tip from the plug-in's "Tool" table.
    void setToolBoxTexts(const QString &key, const QString &toolTipKey);

private:
    // The frame view of a double click that should start typing; null else.
    std::shared_ptr<KPXAbstractView> textFrameViewForDoubleClick(const platform::Event &event);
};

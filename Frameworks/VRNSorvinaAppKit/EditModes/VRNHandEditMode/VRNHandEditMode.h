#pragma once

#include "EditModes/Generic/VRNGenericEditMode.h"

#include <QString>

#include <memory>

class QTimer;
namespace platform {
class Cursor;
}

// "VRNHandEditModeIdentifier"
extern const QString VRNHandEditModeIdentifier;

// Pans the document view by dragging. Holding the button still for 0.8 s
// zooms out to half the magnification around the pointer and frames the
// former visible area in red; dragging moves that frame and releasing zooms
// to it. Escape during a pan returns to where it began. While the mode is
// active the objects' handles neither show as editable nor react.
//
// The document view holds the mode while the space bar is down
// (spaceKeyDown and spaceKeyUp): one push for the first key-down and one pop
// for the release, whatever auto-repeated key events arrive in between.
class VRNHandEditMode : public VRNGenericEditMode
{
    PLATFORM_OBJECT(VRNHandEditMode, VRNGenericEditMode)

    VRNHandEditMode() = default;
    ~VRNHandEditMode() override;
    void init() override;

    // The cursor while the button is down (subclasses may answer another).
    virtual std::shared_ptr<platform::Cursor> actionCursor() const;

    bool inNavigationMode() const { return m_inNavigationMode; }
    void setInNavigationMode(bool on) { m_inNavigationMode = on; }
    // Document coordinates.
    platform::Rect navigationRect() const { return m_navigationRect; }
    // Whether the zoom-out timer is pending.
    bool navigationTimerPending() const;

    bool handlesSelection() const override { return false; }
    bool wantsSnapping() override { return false; }
    void keyDown(const platform::Event &event) override;
    void mouseDown(const platform::Event &event) override;
    void mouseDragged(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    void drawRect(const platform::Rect &rect) override;
    bool abortCurrentAction() override;
    bool abort() override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    void startNavigation();
    void stopNavigation();

    // The space bar in a document view: a key-down that is not an
    // auto-repeat pushes the registered hand mode (once), its release pops
    // it. True when the event was a space key and is taken.
    static bool spaceKeyDown(const platform::Event &event);
    static bool spaceKeyUp(const platform::Event &event);

private:
    std::shared_ptr<platform::View> enclosingHost() const;
    void setHostGrabpointsEditable(bool editable);
    void cancelTimer();

    platform::Point m_originalScrollPoint;
    QTimer *m_startNavigationTimer = nullptr;
    bool m_inNavigationMode = false;
    platform::Rect m_initialNavigationRect;
    platform::Rect m_navigationRect;
    platform::Point m_initialMouseDownPoint;
    platform::Point m_navigationMouseOffset;
    platform::Point m_initialWindowLocation;
    bool m_cursorPushed = false;
};

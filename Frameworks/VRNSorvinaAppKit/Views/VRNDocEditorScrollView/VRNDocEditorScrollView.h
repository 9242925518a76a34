#pragma once

#include "AppKit/GenericEditorSystem/VRNScalingScrollView.h"

#include "Foundation/NotificationCenter.h"
#include "Graphics/Color.h"

class KPLDocView;
class VRNMultiRulerView;

// The scroll view of a document editor: magnification and zoom from its
// base, two multi-rulers in the application's page unit whose origin follows
// the current sheet, a centring clip view that sets the cursor through one
// tracking area, and sheet-by-sheet paging for the "scroll to beginning / end
// of document" and "page up / down" actions.
//
// The rulers, paging and ruler origin work with a document view that shows
// sheets: an editor document view that is also the host of an inner
// document view (KPLDocView); with any other document view they beep or
// leave the rulers as they are.
//
// The scroll view observes the page-unit changes of the measurement centre
// from init() until it is destroyed.
class VRNDocEditorScrollView : public VRNDocumentEditorScrollView
{
    PLATFORM_OBJECT(VRNDocEditorScrollView, VRNDocumentEditorScrollView)

    VRNDocEditorScrollView() = default;
    explicit VRNDocEditorScrollView(const platform::Rect &frame)
        : VRNDocumentEditorScrollView(frame)
    {
    }
    ~VRNDocEditorScrollView() override;
    void init() override;

    // The rulers are always multi-rulers: setting another class is ignored.
    static const platform::Class &rulerViewClass();
    static void setRulerViewClass(const platform::Class &) {}

    void reflectScrolledClipView(platform::ClipView *clipView) override;

    void scrollToBeginningOfDocument(platform::Object *sender);
    void scrollToEndOfDocument(platform::Object *sender);
    void scrollPageDown(platform::Object *sender);
    void scrollPageUp(platform::Object *sender);

    void handleVRNAppUnitDidChangeNotification(const platform::NotificationPtr &notification);

    // ---- Rulers
    std::shared_ptr<VRNMultiRulerView> horizontalMultiRuler() const;
    std::shared_ptr<VRNMultiRulerView> verticalMultiRuler() const;
    // To each ruler the scroll view has; an unknown unit name raises the
    // ruler's invalid-argument exception.
    void setMeasurementUnits(const QString &unitName);
    // The horizontal ruler's unit, else the vertical's, else "Points".
    QString measurementUnits() const;
    void setXOffset(double offset);
    void setYOffset(double offset);
    // From the current sheet of the inner document view: x is where its
    // display origin lies, y the top of the sheet (document view
    // coordinates). Without a current sheet the offsets stay.
    void updateRulerOrigin();

    // Behind the document view, and between sheets on the vertical ruler.
    platform::Color backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const platform::Color &color);
    static platform::Color defaultBackgroundColor();

    // The inner document view when the document view shows sheets.
    KPLDocView *innerDocumentView() const;

private:
    void applyPageUnit();
    // The document view's editor objects when it shows sheets: count and
    // current index; false (and a beep) otherwise or with no objects.
    bool pagingState(unsigned long long &count, unsigned long long &current) const;
    void moveToEditorObject(unsigned long long index);

    platform::NotificationCenter::ObserverToken m_unitObserver;
    platform::Color m_backgroundColor = defaultBackgroundColor();
    // The clip view's frame and bounds at the last reflection: a ruler is
    // redrawn only when its own axis of them changed.
    platform::Rect m_reflectedFrame;
    platform::Rect m_reflectedBounds;
    bool m_reflected = false;
};

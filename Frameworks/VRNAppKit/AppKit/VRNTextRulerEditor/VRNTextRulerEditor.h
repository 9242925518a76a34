#pragma once

#include "AppKit/VRNTextRulerEditor/VRNTabStopSelectorCell.h"
#include "AppKit/VRNTextRulerEditor/VRNTextRulerMarker.h"
#include "AppKit/VRNValueBindings/VRNValueBindings.h"
#include "Graphics/Color.h"
#include "Graphics/Gradient.h"
#include "Interface/Control.h"
#include "Interface/Event.h"
#include "Runtime/IndexSet.h"
#include "Text/TextTab.h"

#include <QList>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

namespace platform {
class Menu;
class MenuItem;
} // namespace platform

class VRNTextRulerEditor;

// Told about finished marker drags; every method is optional.
class VRNTextRulerEditorDelegate
{
public:
    virtual ~VRNTextRulerEditorDelegate() = default;
    // A new tab stop from the selector was released on the ruler.
    virtual void textRulerEditorDidAddMarker(VRNTextRulerEditor &, VRNTextRulerMarker &) {}
    // A tab stop was pulled off the ruler and released off it.
    virtual void textRulerEditorDidRemoveMarker(VRNTextRulerEditor &, VRNTextRulerMarker &) {}
    // Any other grab of a marker on the ruler ended, a click included.
    virtual void textRulerEditorDidMoveMarker(VRNTextRulerEditor &, VRNTextRulerMarker &) {}
};

// The paragraph ruler of in-place text editing: a scale for one text column
// with markers for the first-line head indent, the head indent, the tail
// indent and the tab stops of the edited paragraphs. Markers are dragged
// along the ruler; a new tab stop is pulled out of the selector at the right
// end; a tab stop dragged off the ruler is removed; a marker's context menu
// changes a tab stop's kind or deletes it. Finished changes go back through
// the bindings ("baseWritingDirection", "firstLineHeadIndent", "headIndent",
// "tailIndent", "tabStops", "labelColor"), and the values that come back
// from the model become the editor's state.
//
// Geometry. The editor is not flipped (y grows upward). Markers stand on the
// ruler line at y = 15 and reach up into the marker band (15 to 26); the
// scale hangs below. Locations are in text points: head indents and tab
// stops from the leading end, the tail indent from the trailing end; the
// leading end is the right one for right-to-left text. A location l is drawn
// at origin + l * horizontalScaleFactor from the leading end.
//
// While a marker is grabbed, a feedback view over the text area shows a
// guide line and the value; it lives in the editor's window for that drag.
class VRNTextRulerEditor : public platform::Control
{
    PLATFORM_OBJECT(VRNTextRulerEditor, platform::Control)

public:
    static constexpr double kRulerLineY = 15;
    static constexpr double kBandTop = 26;

    VRNTextRulerEditor() = default;
    explicit VRNTextRulerEditor(const platform::Rect &frame) : platform::Control(frame) {}
    ~VRNTextRulerEditor() override;
    void init() override;

    VRNTextRulerEditorDelegate *delegate() const { return m_delegate; }
    void setDelegate(VRNTextRulerEditorDelegate *delegate) { m_delegate = delegate; }
    std::shared_ptr<VRNTabStopSelectorCell> tabStopSelectorCell() const { return m_selector; }

    // --- appearance
    std::optional<platform::Color> activeBackgroundColor() const { return m_activeColor; }
    void setActiveBackgroundColor(const std::optional<platform::Color> &color);
    std::optional<platform::Color> inactiveBackgroundColor() const { return m_inactiveColor; }
    void setInactiveBackgroundColor(const std::optional<platform::Color> &color);
    std::optional<platform::Gradient> activeBackgroundGradient() const { return m_activeGradient; }
    void setActiveBackgroundGradient(const std::optional<platform::Gradient> &gradient);
    std::optional<platform::Gradient> inactiveBackgroundGradient() const
    {
        return m_inactiveGradient;
    }
    void setInactiveBackgroundGradient(const std::optional<platform::Gradient> &gradient);
    bool respectWindowState() const { return m_respectWindowState; }
    void setRespectWindowState(bool on);
    double numberingFontSize() const { return m_numberingFontSize; }
    void setNumberingFontSize(double size);
    // The text attributes of the scale labels (their font and colour); a new
    // editor takes its class's default, the tool-tips font.
    QVariantMap numberingTextAttributes() const { return m_numberingAttributes; }
    void setNumberingTextAttributes(const QVariantMap &attributes);
    static QVariantMap defaultNumberingTextAttributes();
    static void setDefaultNumberingTextAttributes(const QVariantMap &attributes);

    // --- geometry
    unsigned long long rulerUnitType() const { return m_unit; }
    void setRulerUnitType(unsigned long long unit);
    double rulerOrigin() const { return m_origin; }
    void setRulerOrigin(double origin);
    double rulerWidth() const { return m_width; }
    void setRulerWidth(double width);
    double horizontalScaleFactor() const { return m_scale; }
    void setHorizontalScaleFactor(double scale);

    // --- bound values
    long baseWritingDirection() const { return m_writingDirection; }
    void setBaseWritingDirection(long direction);
    double firstLineHeadIndent() const;
    void setFirstLineHeadIndent(double location);
    double headIndent() const;
    void setHeadIndent(double location);
    double tailIndent() const;
    void setTailIndent(double location);
    // The tab stops in list order: a marker that stands where its tab stands
    // gives that tab, a moved one a new tab of its type at its location.
    QList<platform::TextTab> tabStops() const;
    void setTabStops(const QList<platform::TextTab> &tabStops);
    std::optional<platform::Color> labelColor() const { return m_activeColor; }
    void setLabelColor(const std::optional<platform::Color> &color);

    // Binds one of the six values to a model key path; the model's value
    // comes in at once and on every change.
    void bind(const QString &binding, const platform::ObjectPtr &object, const QString &keyPath);
    void unbind(const QString &binding) { m_bindings.unbind(binding); }
    // Writes the editor's current value of the binding back to the model.
    void propagateBinding(const QString &binding);

    // --- marker geometry (editor coordinates)
    platform::Point displayLocationOfMarker(const VRNTextRulerMarker &marker) const;
    platform::Point imageLocationOfMarker(const VRNTextRulerMarker &marker) const;
    platform::Rect imageRectOfMarker(const VRNTextRulerMarker &marker) const;
    VRNTextRulerMarkerPtr markerAtPoint(const platform::Point &point) const;
    void updateMarkerLocation(VRNTextRulerMarker &marker, const platform::Point &point) const;
    platform::Rect tabStopSelectorCellRect() const;
    bool shouldDrawTabStopSelectorCell() const;
    // "1.00 cm": the marker's location in the ruler's unit.
    QString toolTipTextForMarker(const VRNTextRulerMarker &marker) const;
    // The tool tip at a point: that of the marker there, or empty.
    QString toolTipAtPoint(const platform::Point &point) const;

    // --- the marker list
    std::vector<VRNTextRulerMarkerPtr> rulerMarkers() const { return m_markers; }
    std::vector<VRNTextRulerMarkerPtr> rulerMarkersOfType(unsigned type) const;
    void addRulerMarker(const VRNTextRulerMarkerPtr &marker);
    void setRulerMarkers(const std::vector<VRNTextRulerMarkerPtr> &markers);
    void removeRulerMarker(const VRNTextRulerMarkerPtr &marker);
    void removeAllRulerMarkers();
    void replaceRulerMarker(const VRNTextRulerMarkerPtr &oldMarker,
                            const VRNTextRulerMarkerPtr &newMarker);
    void changeTabOfRulerMarker(const VRNTextRulerMarkerPtr &marker, platform::TextTabType type);
    void removeRulerMarkersOfType(unsigned type);
    // The positions in the marker list of the markers of that kind.
    platform::IndexSet indexesOfRulerMarkersOfType(unsigned type) const;
    VRNTextRulerMarkerPtr firstLineHeadIndentMarker() const;
    VRNTextRulerMarkerPtr headIndentMarker() const;
    VRNTextRulerMarkerPtr tailIndentMarker() const;
    std::vector<VRNTextRulerMarkerPtr> tabStopMarkers() const;
    void setTabStopMarkers(const std::vector<VRNTextRulerMarkerPtr> &markers);

    // --- context menu and its actions (the sender is the menu item)
    std::shared_ptr<platform::Menu>
    contextMenuForTextRulerMarker(const VRNTextRulerMarkerPtr &marker);
    void addTabMarker(platform::Object *sender);
    void removeTabMarker(platform::Object *sender);
    void changeTabMarkerType(platform::Object *sender);

    // The feedback view while a marker is grabbed, else null.
    std::shared_ptr<VRNTextRulerMarkerOverlayView> markerOverlayView() const { return m_overlay; }
    platform::Point convertPointToOverlayView(const platform::Point &point,
                                              const platform::View *view) const;
    void updateTrackingAreasForMarkers();

    // --- platform overrides
    bool isFlipped() const override { return false; }
    bool acceptsFirstMouse(const platform::Event *event) override;
    void mouseDown(const platform::Event &event) override;
    void mouseDragged(const platform::Event &event) override;
    void mouseUp(const platform::Event &event) override;
    void rightMouseDown(const platform::Event &event) override;
    void mouseEntered(const platform::Event &event) override;
    void mouseExited(const platform::Event &event) override;
    void cursorUpdate(const platform::Event &event) override;
    void updateTrackingAreas() override;
    void viewDidMoveToWindow() override;
    void drawRect(const platform::Rect &dirtyRect, platform::GraphicsContext &context) override;

    // Scrolls the text under the ruler while a drag leaves it; true when it
    // scrolled.
    bool autoscrollForDrag(const platform::Event &event);

protected:
    void updateWidgetFromCell() override { setNeedsDisplay(true); }

private:
    void makeOverlay();
    void closeOverlay();
    void updateOverlayWithMarker(const VRNTextRulerMarker *marker);
    void updateOverlayWithFreeMarker(const VRNTextRulerMarkerPtr &marker,
                                     const platform::Point &point);
    platform::Rect imageRectForMarkerAtPoint(const VRNTextRulerMarker &marker,
                                             const platform::Point &point) const;
    void hideCursorForDrag();
    void showCursorAfterDrag();
    VRNTextRulerMarkerPtr markerFromMenuItem(platform::Object *sender) const;
    VRNTextRulerMarkerPtr markerWithId(quintptr id) const;

    // drawing
    void drawBackground(platform::GraphicsContext &context);
    void drawRuler(platform::GraphicsContext &context);
    void drawTabStopSelectorCell(platform::GraphicsContext &context);
    void drawRulerMarkers(platform::GraphicsContext &context);

    VRNTextRulerEditorDelegate *m_delegate = nullptr;
    std::shared_ptr<VRNTabStopSelectorCell> m_selector;
    std::shared_ptr<VRNTextRulerMarkerOverlayView> m_overlay;
    std::optional<platform::Color> m_activeColor;
    std::optional<platform::Color> m_inactiveColor;
    std::optional<platform::Gradient> m_activeGradient;
    std::optional<platform::Gradient> m_inactiveGradient;
    bool m_respectWindowState = true;
    long m_writingDirection = 0;
    unsigned long long m_unit = 2; // centimetres
    double m_origin = 0;
    double m_width = 0;
    double m_scale = 1;
    double m_numberingFontSize = 9;
    QVariantMap m_numberingAttributes;
    std::vector<VRNTextRulerMarkerPtr> m_markers;
    VRNTextRulerMarkerPtr m_selectedMarker;
    VRNTextRulerMarkerPtr m_freeMarker;
    VRNTextRulerMarkerPtr m_deletedMarker;
    bool m_selectedMarkerIsANewMarker = false;
    platform::Point m_lastMouseDownPoint;
    bool m_cursorIsHidden = false;
    VRNValueBindings m_bindings;
};

#pragma once

#include "Geometry/Rect.h"
#include "Geometry/Size.h"
#include "Graphics/Color.h"
#include "Graphics/Image.h"
#include "Graphics/Shadow.h"
#include "Runtime/Object.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace platform {
class Cursor;
}

class VRNGrabpointRepresentation;
class VRNGrabpoint;
using VRNGrabpointPtr = std::shared_ptr<VRNGrabpoint>;
using VRNImagePtr = std::shared_ptr<const platform::Image>;
using VRNCursorPtr = std::shared_ptr<platform::Cursor>;

// Flags of handles (a kind's default flags use the same bits).
namespace VRNGrabpointFlag {
constexpr quint64 NotDrawn = 0x4; // not drawn, skipped by hit tests
constexpr quint64 Disabled = 0x8; // light grey, images at half opacity; skipped by hit tests
constexpr quint64 Selectable = 0x10;
constexpr quint64 SelectMode = 0x20; // a plain click toggles the selection
constexpr quint64 Selected = 0x40;
constexpr quint64 Fixed = 0x80; // not-allowed cursor; left out of some operations
constexpr quint64 Hidden = 0x100;
constexpr quint64 VisibleOnlyWhenSelected = 0x200; // Hidden always holds the opposite of Selected
constexpr quint64 TrackingArea = 0x800;
constexpr quint64 FixedScreenWidth = 0x2000;
constexpr quint64 FixedScreenHeight = 0x4000;
constexpr quint64 Area = 0x20000; // extents and sizes use the bounds
constexpr quint64 AutoSelect = 0x10000000;
} // namespace VRNGrabpointFlag

// Drawing styles of a kind.
enum class VRNGrabpointStyle : quint64 {
    Simple = 0,
    Area = 1,
    Circle = 2,
    Control = 3,
    Image = 4,
    HorizontalLine = 5,
    VerticalLine = 6,
    None = 7,
    Mask = 8,
};

// What owners of kinds answer to rank overlapping handles.
class VRNGrabpointComparison
{
public:
    virtual ~VRNGrabpointComparison() = default;
    // Descending: the first kind's handle wins over the second's.
    virtual int compareGrabpointByPriority(const VRNGrabpoint &first,
                                           const VRNGrabpoint &second) const = 0;
};

// Orderings as the comparisons answer them.
constexpr int VRNOrderedAscending = -1;
constexpr int VRNOrderedSame = 0;
constexpr int VRNOrderedDescending = 1;

// A kind of handle, shared by all handles of one sort (the left-top resize
// handles of all frames): identifier, name, owner, drawing style, default
// size (device pixels), flags, colour, image, shadow and cursor for new
// handles, the operations they allow, and a target and action. It draws its
// handles. Main thread only.
class VRNGrabpoint : public platform::Object
{
    PLATFORM_OBJECT(VRNGrabpoint, platform::Object)

    VRNGrabpoint();
    explicit VRNGrabpoint(const platform::Size &defaultSize);

    static VRNGrabpointPtr createWithDefaultSize(const platform::Size &size);

    // The colour used when neither kind nor handle gives one (the knob
    // colour at first).
    static platform::Color grabpointColor();
    static void setGrabpointColor(const platform::Color &color);
    static platform::Size defaultHitOversize() { return {-2, -2}; }

    platform::Size defaultSize() const { return m_defaultSize; }
    void setDefaultSize(const platform::Size &size);
    quint64 defaultFlags() const { return m_defaultFlags; }
    // Keeps Hidden the opposite of Selected when VisibleOnlyWhenSelected is set.
    void setDefaultFlags(quint64 flags);
    bool checkDefaultFlag(quint64 mask) const { return (m_defaultFlags & mask) != 0; }
    const std::optional<platform::Color> &defaultColor() const { return m_defaultColor; }
    void setDefaultColor(const std::optional<platform::Color> &color);
    const std::optional<platform::Shadow> &shadow() const { return m_shadow; }
    void setShadow(const std::optional<platform::Shadow> &shadow);
    const platform::ObjectPtr &owner() const { return m_owner; }
    void setOwner(const platform::ObjectPtr &owner);
    quint64 identifier() const { return m_identifier; }
    void setIdentifier(quint64 identifier);
    quint64 style() const { return m_style; }
    void setStyle(quint64 style);
    const QString &name() const { return m_name; }
    void setName(const QString &name);
    const VRNImagePtr &defaultImage() const { return m_defaultImage; }
    // Also sets the default size to the image's size (0 x 0 without image).
    void setDefaultImage(const VRNImagePtr &image);
    // The arrow cursor at first.
    const VRNCursorPtr &defaultCursor() const { return m_defaultCursor; }
    void setDefaultCursor(const VRNCursorPtr &cursor);
    quint64 operationMask() const { return m_operationMask; }
    void setOperationMask(quint64 mask);
    platform::ObjectPtr target() const { return m_target.lock(); }
    void setTarget(const platform::ObjectPtr &target) { m_target = target; }
    const QString &action() const { return m_action; }
    void setAction(const QString &action) { m_action = action; }

    // The owner's ranking when it adopts VRNGrabpointComparison, else same.
    int compareByPriority(const VRNGrabpoint &other) const;

    // A kind like this one without operations, target or action.
    VRNGrabpointPtr copy() const;

    // Draws a handle of this kind in the current context (rect: the area
    // being redrawn, unused).
    void drawRect(const platform::Rect &rect, const VRNGrabpointRepresentation &representation,
                  const std::optional<platform::Color> &color) const;

    // The size of an image in points.
    static platform::Size sizeOfImage(const platform::Image &image);

private:
    quint64 m_defaultFlags = 0;
    platform::Size m_defaultSize;
    std::optional<platform::Color> m_defaultColor;
    std::optional<platform::Shadow> m_shadow;
    platform::ObjectPtr m_owner;
    quint64 m_identifier = 0;
    quint64 m_style = 0;
    QString m_name;
    VRNImagePtr m_defaultImage;
    VRNCursorPtr m_defaultCursor;
    quint64 m_operationMask = 0;
    platform::WeakObjectPtr m_target;
    QString m_action;
};

#pragma once

#include "AppKit/Fonts/VRNFontDescriptor.h"
#include "Geometry/Point.h"
#include "Geometry/Rect.h"
#include "Geometry/Size.h"
#include "Graphics/Color.h"
#include "Interface/View.h"
#include "Text/Font.h"

#include <QString>

#include <memory>
#include <optional>

namespace platform {
class GraphicsContext;
}

class VRNFontDisplayView;
using VRNFontDisplayViewPtr = std::shared_ptr<VRNFontDisplayView>;

// Shows a face's name in that face, scaled down to the view's height when it
// is taller. In a font menu it also draws the item's highlight and check
// mark. Flipped: y grows downward from the top-left corner. A real view: it
// shows in windows and menus through its widget.
class VRNFontDisplayView : public platform::View
{
    PLATFORM_OBJECT(VRNFontDisplayView, platform::View)

    // The menu item the view is the custom view of.
    struct MenuItemState
    {
        bool highlighted = false;
        bool on = false;
    };

    explicit VRNFontDisplayView(const platform::Rect &frame = {});
    static VRNFontDisplayViewPtr withFrame(const platform::Rect &frame,
                                           const VRNFontDescriptorPtr &descriptor);

    // The width follows the superview.
    void init() override;
    bool isFlipped() const override { return true; }
    bool resizesWidthWithSuperview() const { return true; }

    VRNFontDescriptorPtr fontDescriptor() const { return m_fontDescriptor; }
    void setFontDescriptor(const VRNFontDescriptorPtr &descriptor)
    {
        m_fontDescriptor = descriptor;
        setNeedsDisplay(true);
    }
    const QString &displayString() const { return m_displayString; }
    void setDisplayString(const QString &text)
    {
        m_displayString = text;
        setNeedsDisplay(true);
    }

    // None while the view is not in a menu item.
    const std::optional<MenuItemState> &menuItem() const { return m_menuItem; }
    void setMenuItem(const std::optional<MenuItemState> &item)
    {
        m_menuItem = item;
        setNeedsDisplay(true);
    }

    // Draws into a context whose user space is the view's (flipped) space.
    void drawRect(platform::GraphicsContext &context, const platform::Rect &dirtyRect) const;
    void drawRect(const platform::Rect &dirtyRect, platform::GraphicsContext &context) override
    {
        drawRect(context, dirtyRect);
    }
    void drawStateImageWithFrame(platform::GraphicsContext &context,
                                 const platform::Rect &frame) const;
    // The layout size does not limit the drawing.
    void drawText(platform::GraphicsContext &context, const QString &text,
                  const platform::Size &layoutSize, const platform::Point &point,
                  const platform::Font &font) const;

    // Width (advances) and height (ascender to descender) of a line of the
    // text in the font.
    static platform::Size textSize(const QString &text, const platform::Font &font);

    static platform::Color selectedControlColor();

private:
    VRNFontDescriptorPtr m_fontDescriptor;
    QString m_displayString;
    std::optional<MenuItemState> m_menuItem;
};

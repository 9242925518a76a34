#pragma once

#include "AppKit/GUIRegistry/VRNGUIElementManager/VRNGUIElementManager.h"
#include "Geometry/Size.h"
#include "Interface/Toolbar.h"

// A document toolbar item. The prototype item is made once, on the first
// request; every request answers a new copy of it, so each toolbar gets an
// item of its own. Minimum and maximum size start at 32 x 32.
class VRNGUIToolbarElement : public VRNGUIElement
{
    PLATFORM_OBJECT(VRNGUIToolbarElement, VRNGUIElement)

    VRNGUIToolbarElement() = default;
    // For the toolbar's standard items (separator, space ...).
    static std::shared_ptr<VRNGUIToolbarElement>
    initForStandardIdentifier(const QString &identifier);

    platform::Size minSize() const { return m_minSize; }
    void setMinSize(const platform::Size &size);
    platform::Size maxSize() const { return m_maxSize; }
    void setMaxSize(const platform::Size &size);

    std::shared_ptr<platform::ToolbarItem> toolbarItem();
    // Stores a copy of the item.
    void setToolbarItem(const std::shared_ptr<platform::ToolbarItem> &item);
    virtual std::shared_ptr<platform::ToolbarItem> createToolbarItem();

    static std::shared_ptr<platform::ToolbarItem> copyItem(const platform::ToolbarItem &item);

private:
    std::shared_ptr<platform::ToolbarItem> m_prototype;
    platform::Size m_minSize{32, 32};
    platform::Size m_maxSize{32, 32};
};

class VRNGUIToolbarManager : public VRNGUIElementManager
{
    PLATFORM_OBJECT(VRNGUIToolbarManager, VRNGUIElementManager)

    static const std::shared_ptr<VRNGUIToolbarManager> &sharedGUIToolbarManager();

    QStringList standardIdentifiers() const { return m_standardIdentifiers; }
    // Replaces the elements of the previous standard identifiers with one new
    // element per identifier, in order.
    void setStandardIdentifiers(const QStringList &identifiers);
    // Every identifier of the index, in no defined order.
    QStringList allowedIdentifiers() const { return identifiers(); }

private:
    QStringList m_standardIdentifiers;
};

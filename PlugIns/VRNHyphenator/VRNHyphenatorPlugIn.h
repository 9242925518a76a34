#pragma once

#include "PlugInInterface/VRNPlugInInterface/VRNHyphenatorPlugInProtocol.h"
#include "PlugInInterface/VRNPlugInInterface/VRNPlugInProtocol.h"

#include <memory>

class VRNHyphenatorInfoPanelController;

// The principal class of the hyphenation plug-in, always loaded. The text
// system finds it by name and calls its class side
// (VRNHyphenatorPlugInProtocol), which forwards to the shared VRNHyphenator;
// the first such call loads the dictionaries. The instance carries the
// plug-in's information panel.
class VRNHyphenatorPlugIn : public VRNAbstractPlugIn, public VRNHyphenatorPlugInInstanceProtocol
{
    PLATFORM_OBJECT(VRNHyphenatorPlugIn, VRNAbstractPlugIn)

    // Makes the information panel's controller (its window is built when first
    // shown) and records the instance as the one initialized last.
    void init() override;

    QStringList availableHyphenationLocaleIdentifiers() const override;

    // Runs the information panel modally, when there is a screen to show it on.
    void showInfoDialog(platform::Object *sender);
    // The panel's close action: orders the window out and ends the modal run.
    void closeInfoDialog(platform::Object *sender);

    const std::shared_ptr<VRNHyphenatorInfoPanelController> &aboutPanelWindowController() const
    {
        return m_aboutPanelWindowController;
    }

    // The class side.
    static platform::IndexSet hyphenate(const QString &word, const QString &locale,
                                        qint16 maxLeadingChars, qint16 minTrailingChars,
                                        qint16 minWordLength);
    static void setCurrentLocaleIdentifier(const QString &identifier);
    // Shows the panel of the instance initialized last; nothing without one.
    static void info();
    static std::shared_ptr<VRNHyphenatorPlugIn> lastInitializedInstance();

private:
    std::shared_ptr<VRNHyphenatorInfoPanelController> m_aboutPanelWindowController;
};

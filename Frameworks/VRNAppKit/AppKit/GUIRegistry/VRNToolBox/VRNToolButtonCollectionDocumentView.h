#pragma once

#include "AppKit/GUIRegistry/VRNToolBox/VRNToolButton.h"
#include "Interface/ScrollView.h"
#include <QHash>
#include <QList>
#include <QMap>
#include <functional>

class VRNToolButtonCollectionView;

// The document view: the window background with each section's rectangle in
// the grid colour, which shows in the gaps between the buttons.
class VRNToolButtonCollectionDocumentView : public platform::View
{
    PLATFORM_OBJECT(VRNToolButtonCollectionDocumentView, platform::View)

    VRNToolButtonCollectionDocumentView() = default;
    explicit VRNToolButtonCollectionDocumentView(const platform::Rect &frame)
        : platform::View(frame)
    {
    }
    bool isFlipped() const override { return true; }
    VRNToolButtonCollectionView *enclosingCollectionView() const;
    void drawRect(const platform::Rect &dirtyRect, platform::GraphicsContext &context) override;
};

#pragma once

#include "PlugInInterface/VRNPlugInInterface/VRNPlugInProtocol.h"
#include "Views/VRNStyleProviders/VRNStrokeStyleProvider.h"

#include <memory>

class KPLDimensionStrokeRasterizer;
class KPLPathTextRasterizer;
class KPLStrokeStyleList;

// The principal class of the StockStrokeStyles plug-in: always loaded. It
// offers five line strokes, by identifier: 1 a dimension line, 2 a rough
// line, 3 a zig-zag line, 4 text along the path, 5 a path decoration. Once
// every plug-in has loaded it registers them as one list on the stroke style
// server. As a class it is their provider: documents store its class name
// and the identifier with every style made here, and find the styles'
// editors by them. A style draws from its own rasterizers, so a document
// whose styles name this class still draws them without the plug-in.
class StockStrokeStylesPlugIn : public VRNAbstractPlugIn
{
    PLATFORM_OBJECT(StockStrokeStylesPlugIn, VRNAbstractPlugIn)

    enum StyleIdentifier : quint64 {
        DimensionLine = 1,
        RoughLine = 2,
        ZigZagLine = 3,
        PathText = 4,
        PathDecorator = 5,
    };

    void init() override;
    // Registers the list (once per process) and the class as the creator of
    // its styles.
    void applicationDidFinishLoadingPlugIns() override;

    // "StockStrokeStylesPlugIn".
    static QString creatorClassName();
    // A new list of the five entries, named from the plug-in's string table.
    static std::shared_ptr<KPLStrokeStyleList> createStrokeStyleList();
    static void populateStrokeStyleList(KPLStrokeStyleList &list);

    // A new style of the identifier for the document model (which may be
    // null: the application-wide managers serve), or null (logged) for an
    // identifier outside 1 to 5. A dimension or path text style needs a
    // current text style: without one its creation fails an assertion.
    static std::shared_ptr<KPLLineStrokeStyle>
    createStyleWithIdentifier(quint64 styleIdentifier, const std::shared_ptr<KPLDoc> &document);
    // A new editor of the identifier's styles, or null outside 1 to 5.
    static std::shared_ptr<VRNAbstractSubPaneViewController>
    editorViewControllerForStyleIdentifier(quint64 styleIdentifier);

    // The set-up of a new dimension line: the current text style, arrow
    // heads with a bar (type 17) at both ends, the measurement in the middle
    // of the line, with its unit.
    static void prepareDimensionStrokeRasterizer(KPLDimensionStrokeRasterizer &rasterizer,
                                                 const std::shared_ptr<KPLDoc> &document);
    // The set-up of a new path text: the current text style, the baseline on
    // the path.
    static void preparePathTextRasterizer(KPLPathTextRasterizer &rasterizer,
                                          const std::shared_ptr<KPLDoc> &document);

    // A localized text of the plug-in's table "StrokeStyleList" (the key
    // itself without an entry).
    static QString localizedString(const QString &key);

    // The class side of the provider.
    class ProviderSide : public VRNStrokeStyleProvider
    {
    public:
        std::shared_ptr<KPLLineStrokeStyle>
        createStyleWithIdentifier(quint64 styleIdentifier,
                                  const std::shared_ptr<KPLDoc> &document) override
        {
            return StockStrokeStylesPlugIn::createStyleWithIdentifier(styleIdentifier, document);
        }
        std::shared_ptr<VRNAbstractSubPaneViewController>
        editorViewControllerForStyleIdentifier(quint64 styleIdentifier) override
        {
            return StockStrokeStylesPlugIn::editorViewControllerForStyleIdentifier(styleIdentifier);
        }
    };
};

#pragma once

#include "AppKitExtensions/PathPlacementProtocols.h"
#include "DocumentModel/Rasterisation/KPLRasterizer.h"
#include "Text/Font.h"
#include "Text/TextStorage.h"

#include <QVariantMap>

// The base of effects that put things along a path instead of stroking it.
class KPLAbstractAdornmentRasterizer : public KPLRasterizer
{
    PLATFORM_OBJECT(KPLAbstractAdornmentRasterizer, KPLRasterizer)

    KPLAbstractAdornmentRasterizer() = default;

    // Plain init is a programming error: adornments are made for a document.
    void init() override;
    void initForDocument(const KPLObjectPtr &document) override;

    double allowanceIgnoringMiterLimit(bool) const { return 0; }
};

// Which way a path text runs: from the path's start to its end, or from its
// end back to its start. Stored as its number; a document's unknown number
// reads as along the path.
enum class KPLPathTextLayoutMode : quint8 { AlongPath = 0, Reversed = 1 };

#pragma once

#include "Views/VRNStyleProviders/VRNStyleProvider.h"

class KPLLineStrokeStyle;

// The class side of a class that makes line stroke styles (the outline
// pane's styles).
class VRNStrokeStyleProvider : public VRNStyleProvider<VRNStrokeStyleProvider, KPLLineStrokeStyle>
{
public:
    ~VRNStrokeStyleProvider() override;
};

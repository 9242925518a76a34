#include "DDVImageContentInspectorViewController.h"

PLATFORM_DEFINE_CLASS(DDVImageContentInspectorViewController, [](platform::Class &) {})

void DDVImageContentInspectorViewController::loadView()
{
    buildView({{"DDVImageContentOpacity", "Opacity", "imageOpacity", {}},
               {"DDVImageContentExposure", "Exposure", "imageExposure", {}},
               {"DDVImageContentSaturation", "Saturation", "imageSaturation", {}}});
}

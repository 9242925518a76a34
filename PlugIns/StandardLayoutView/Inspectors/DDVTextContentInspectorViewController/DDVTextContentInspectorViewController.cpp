#include "DDVTextContentInspectorViewController.h"

PLATFORM_DEFINE_CLASS(DDVTextContentInspectorViewController, [](platform::Class &) {})

void DDVTextContentInspectorViewController::loadView()
{
    buildView({{"DDVTextContentColumns", "Columns", "textColumnNumber", {}},
               {"DDVTextContentGutter", "Gutter", "textFrameBarWidth", {}},
               {"DDVTextContentInsetTop", "Inset top", "topContentInflowDistance", {}},
               {"DDVTextContentInsetBottom", "Inset bottom", "bottomContentInflowDistance", {}},
               {"DDVTextContentInsetLeft", "Inset left", "leftContentInflowDistance", {}},
               {"DDVTextContentInsetRight", "Inset right", "rightContentInflowDistance", {}}});
}

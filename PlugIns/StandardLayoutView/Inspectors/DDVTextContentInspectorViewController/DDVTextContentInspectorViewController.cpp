#include "DDVTextContentInspectorViewController.h"

PLATFORM_DEFINE_CLASS(DDVTextContentInspectorViewController, [](platform::Class &) {})

void DDVTextContentInspectorViewController::loadView()
{
    buildView(
        {{"DDVTextContentColumns", "Columns", "textColumnNumber", {}},
         {"DDVTextContentGutter", "Gutter", "textFrameBarWidth", {}, true},
         {"DDVTextContentInsetTop", "Inset top", "topContentInflowDistance", {}, true},
         {"DDVTextContentInsetBottom", "Inset bottom", "bottomContentInflowDistance", {}, true},
         {"DDVTextContentInsetLeft", "Inset left", "leftContentInflowDistance", {}, true},
         {"DDVTextContentInsetRight", "Inset right", "rightContentInflowDistance", {}, true}});
}

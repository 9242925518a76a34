#include "DDVPDFContentInspectorViewController.h"

PLATFORM_DEFINE_CLASS(DDVPDFContentInspectorViewController, [](platform::Class &) {})

void DDVPDFContentInspectorViewController::loadView()
{
    buildView({{"DDVPDFContentPage", "First page", "PDFStartPageIndex", {}},
               {"DDVPDFContentOpacity", "Opacity", "PDFOpacity", {}}});
}

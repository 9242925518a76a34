#include "DDVPDFContentInspectorViewController.h"

PLATFORM_DEFINE_CLASS(DDVPDFContentInspectorViewController, [](platform::Class &) {})

void DDVPDFContentInspectorViewController::loadView()
{
    buildView({{"DDVPDFContentPage", "Page index", "PDFStartPageIndex", {}},
               {"DDVPDFContentOpacity", "Opacity", "PDFOpacity", {}}});
}

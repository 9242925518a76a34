// What a document archive may make of the style model beyond the data
// classes (which every archive allows): the managers, the registry and the
// colour values that colours wrap and the number formatters of text styles. The display
// transformers of colours are registered by name.

#include "DocumentModel/KPLGenericStyleRepresentation/KPLGenericStyleRepresentation.h"
#include "DocumentModel/KPLSpotColor/KPLSpotColor.h"
#include "DocumentModel/KPLStyleManager/KPLGenericStyleManager.h"
#include "DocumentModel/KPLStyleManager/KPLStyleManagerRegistry.h"
#include "DocumentModel/VRNNaturalNumberFormatter/VRNNaturalNumberFormatter.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

#include "AppKit/Colors/VRNPatternColor/VRNPatternColor.h"
#include "AppKit/Colors/VRNSpotColor/VRNSpotColor.h"
#include "AppKit/Colors/VRNSpotColorSpace/VRNSpotColorSpace.h"

namespace {

[[maybe_unused]] const bool registered = [] {
    VRNKeyedUnarchiver::registerDocumentModelClass(KPLGenericStyleManager::staticClass());
    VRNKeyedUnarchiver::registerDocumentModelClass(KPLStyleManagerRegistry::staticClass());
    VRNKeyedUnarchiver::registerDocumentModelClass(KPLGenericStyleRepresentation::staticClass());
    VRNKeyedUnarchiver::registerDocumentModelClass(VRNSpotColor::staticClass());
    VRNKeyedUnarchiver::registerDocumentModelClass(VRNSpotColorSpace::staticClass());
    VRNKeyedUnarchiver::registerDocumentModelClass(VRNPatternColor::staticClass());
    VRNKeyedUnarchiver::registerDocumentModelClass(VRNNaturalNumberFormatter::staticClass());
    platform::ValueTransformer::setValueTransformer(std::make_shared<VRNCTOpaqueSpotColorsOnly>(),
                                                    QStringLiteral("VRNCTOpaqueSpotColorsOnly"));
    platform::ValueTransformer::setValueTransformer(
        std::make_shared<VRNNoSpotColorsColorTransformer>(),
        QStringLiteral("VRNNoSpotColorsColorTransformer"));
    return true;
}();

} // namespace

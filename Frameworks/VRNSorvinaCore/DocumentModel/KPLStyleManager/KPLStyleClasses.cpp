// What a document archive may make of the style model beyond the data
// classes (which every archive allows): the managers, the registry and the
// colour values that colours wrap and the number formatters of text styles. The display
// transformers of colours are registered by name.

#include "DocumentModel/KPLGenericStyleRepresentation/KPLGenericStyleRepresentation.h"
#include "DocumentModel/KPLSpotColor/KPLSpotColor.h"
#include "DocumentModel/KPLSpotColor/VRNCTOpaqueSpotColorsOnly.h"
#include "DocumentModel/KPLSpotColor/VRNNoSpotColorsColorTransformer.h"
#include "DocumentModel/KPLStyleManager/KPLGenericStyleManager.h"
#include "DocumentModel/KPLStyleManager/KPLStyleManagerRegistry.h"
#include "DocumentModel/KPLTableOfContents/KPLTableOfContentsDataEntry.h"
#include "DocumentModel/KPLWordBook/KPLWordBook.h"
#include "DocumentModel/KPLWordBookManager/KPLWordBookManager.h"
#include "DocumentModel/VRNNaturalNumberFormatter/VRNNaturalNumberFormatter.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"
#include "TextSystem/VRNGenericTextField/VRNGenericTextField.h"
#include "TextSystem/VRNSimpleIndexFormatter/VRNSimpleIndexFormatter.h"
#include "TextSystem/VRNSimpleTableOfContentsFormatter/VRNSimpleTableOfContentsFormatter.h"

#include "AppKit/Colors/VRNPatternColor/VRNPatternColor.h"
#include "AppKit/Colors/VRNSpotColor/VRNSpotColor.h"
#include "AppKit/Colors/VRNSpotColorSpace/VRNSpotColorSpace.h"

namespace {

// The bool exists so that the lambda runs during static initialization; its value carries no
// meaning. The order among translation units is unspecified at that time, so staticClass() and the
// registration calls must not depend on another file's globals being ready.
[[maybe_unused]] const bool registered = [] {
    VRNKeyedUnarchiver::registerDocumentModelClass(KPLGenericStyleManager::staticClass());
    VRNKeyedUnarchiver::registerDocumentModelClass(KPLStyleManagerRegistry::staticClass());
    VRNKeyedUnarchiver::registerDocumentModelClass(KPLGenericStyleRepresentation::staticClass());
    VRNKeyedUnarchiver::registerDocumentModelClass(VRNSpotColor::staticClass());
    VRNKeyedUnarchiver::registerDocumentModelClass(VRNSpotColorSpace::staticClass());
    VRNKeyedUnarchiver::registerDocumentModelClass(VRNPatternColor::staticClass());
    // The list holds addresses because an initializer list cannot hold references; the loop
    // dereferences each one, so these classes go through the same call as those above. A further
    // class of this model that archives should be able to create can simply be added here.
    for (const platform::Class *cls :
         {&VRNNaturalNumberFormatter::staticClass(), &VRNGenericNumberFormatter::staticClass(),
          &VRNGenericIndexFormatter::staticClass(), &VRNSimpleIndexFormatter::staticClass(),
          &VRNGenericTableOfContentsFormatter::staticClass(),
          &VRNSimpleTableOfContentsFormatter::staticClass(),
          &KPLTableOfContentsDataEntry::staticClass(), &VRNGenericTextField::staticClass(),
          &KPLWordBook::staticClass(), &KPLWordBookEntry::staticClass(),
          &KPLWordBookManager::staticClass()})
        VRNKeyedUnarchiver::registerDocumentModelClass(*cls);
    // The names are string literals, separate from the C++ class names, so renaming a class leaves
    // its registered name alone. Changing a literal would break lookups that use the old name. One
    // instance is registered under each name, so whatever looks it up gets an object that is not
    // its own.
    platform::ValueTransformer::setValueTransformer(std::make_shared<VRNCTOpaqueSpotColorsOnly>(),
                                                    QStringLiteral("VRNCTOpaqueSpotColorsOnly"));
    platform::ValueTransformer::setValueTransformer(
        std::make_shared<VRNNoSpotColorsColorTransformer>(),
        QStringLiteral("VRNNoSpotColorsColorTransformer"));
    return true;
}();

} // namespace

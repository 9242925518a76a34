#include "DocumentSystem/VRNPageCountFields/VRNPageCountFields.h"

#include "TextSystem/KPLTextFrameTypeHandler/KPLTextFrameTypeHandler.h"
#include "TextSystem/VRNLayoutManager/VRNLayoutManager.h"
#include "TextSystem/VRNPageNumberTextGenerator/VRNPageNumberTextGenerator.h"
#include "TextSystem/VRNTextStorage/VRNTextStorage.h"

namespace VRNPageCountFields {

void updatePageFieldsOfDocumentModel(const KPLObject &model)
{
    const auto generator = VRNPageNumberTextGenerator::sharedHandler();
    if (!generator)
        return;
    // The fields are the storage's: one layout manager of each walks them.
    for (const auto &storage : KPLTextFrameTypeHandler::textStoragesOfDocument(model))
        for (const auto &manager : storage->layoutManagers())
            if (const auto layoutManager = std::dynamic_pointer_cast<VRNLayoutManager>(manager)) {
                for (const qint64 subType : {qint64(VRNPageNumberTextGenerator::PageNumber),
                                             qint64(VRNPageNumberTextGenerator::PageCount)})
                    layoutManager->invalidateTextFieldsOfTextReplacementGenerator(generator.get(),
                                                                                  subType, false);
                break;
            }
}

} // namespace VRNPageCountFields

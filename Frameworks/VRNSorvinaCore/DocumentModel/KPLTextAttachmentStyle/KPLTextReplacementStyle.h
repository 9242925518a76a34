#pragma once

#include "DocumentModel/KPLTextAttachmentStyle/KPLTextAttachmentStyle.h"

#include "Runtime/Range.h"
#include "Text/AttributedString.h"

// The style of a text field: an attachment whose text a generator makes.
class KPLTextReplacementStyle : public KPLTextAttachmentStyle
{
    PLATFORM_OBJECT(KPLTextReplacementStyle, KPLTextAttachmentStyle)

    KPLTextReplacementStyle() = default;

    KPLTextReplacementGeneratorProtocol *generator() const;
    // "!!GeneratorError!!" when the class makes no text.
    std::shared_ptr<platform::AttributedString>
    generateTextForTextFieldAttachment(const platform::ObjectPtr &attachment,
                                       const platform::ObjectPtr &textStorage, qint64 index,
                                       const KPLObjectPtr &documentModel);
    QVariantMap additionalTextAttributes(const platform::ObjectPtr &attachment, qint64 index);
    platform::Range rangeForAdditionalTextAttributes(const platform::ObjectPtr &attachment,
                                                     qint64 index);
};

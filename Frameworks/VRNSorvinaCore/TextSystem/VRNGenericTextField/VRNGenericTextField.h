#pragma once

#include "Foundation/Coding.h"
#include "Runtime/Object.h"
#include "Text/AttributedString.h"

class VRNTextStorage;
class VRNGenericTextField;
using VRNGenericTextFieldPtr = std::shared_ptr<VRNGenericTextField>;

// The description of a kind of text field by its type name, archived under
// "type". It keeps text styles, needs no recalculation of the fields behind
// it and makes no content of its own.
class VRNGenericTextField : public platform::Object, public platform::Coding
{
    PLATFORM_OBJECT(VRNGenericTextField, platform::Object)

    VRNGenericTextField() = default;

    const QString &typeName() const { return m_typeName; }
    void setTypeName(const QString &typeName) { m_typeName = typeName; }

    bool dissolvesTextStyles() const { return false; }
    bool insertOrRemoveRequireRecalcForBehindFields() const { return false; }
    std::shared_ptr<platform::AttributedString>
    contentAsAttributedString(const platform::AttributeDictionary &attributes,
                              VRNTextStorage *textStorage, qint64 charIndex) const;
    void doubleClickOnFieldInTextStorage(VRNTextStorage *textStorage, qint64 index,
                                         platform::Object *sender);

    // A new description with the same type name.
    VRNGenericTextFieldPtr copyField() const;

    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;

private:
    QString m_typeName = QStringLiteral("");
};

/*
 * Stores the type name of a text field and carries it through copying and archiving; content and
 * double clicks have empty implementations.
 */
#include "VRNGenericTextField.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"

PLATFORM_DEFINE_CLASS(VRNGenericTextField, [](platform::Class &c) { c.setVersion(1); })

std::shared_ptr<platform::AttributedString>
VRNGenericTextField::contentAsAttributedString(const platform::AttributeDictionary &,
                                               VRNTextStorage *, qint64) const
{
    // The result is null, not an empty string, so a caller must test it before use.
    return nullptr;
}

void VRNGenericTextField::doubleClickOnFieldInTextStorage(VRNTextStorage *, qint64,
                                                          platform::Object *)
{
}

VRNGenericTextFieldPtr VRNGenericTextField::copyField() const
{
    // The class is named here, so the copy is a plain VRNGenericTextField whatever the class of
    // this object.
    auto copy = platform::create<VRNGenericTextField>();
    copy->m_typeName = m_typeName;
    return copy;
}

void VRNGenericTextField::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    coder.encodeString(m_typeName, QStringLiteral("type"));
}

bool VRNGenericTextField::initWithCoder(platform::KeyedUnarchiver &coder)
{
    m_typeName = coder.decodeString(QStringLiteral("type"));
    return !coder.hasFailed();
}

/*
 * Binds a style to a handler class by name and forwards the work on attachments to that class.
 * Only the name is stored and archived; the handler or generator object is looked up anew for each
 * call, so a name that no longer resolves shows up as a null lookup and the methods fall back to a
 * default. The text field style looks up the same name under a second protocol to get its text,
 * and the manager creates and finds styles by that name.
 */
#include "KPLTextAttachmentStyle.h"
#include "DocumentModel/KPLTextAttachmentStyle/KPLTextReplacementStyle.h"
#include "DocumentModel/KPLTextAttachmentStyle/KPLTextReplacementStyleManager.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(KPLTextAttachmentStyle, [](platform::Class &c) { c.setVersion(1); })
PLATFORM_DEFINE_CLASS(KPLTextReplacementStyle, [](platform::Class &c) { c.setVersion(1); })
PLATFORM_DEFINE_CLASS(KPLTextReplacementStyleManager, [](platform::Class &c) { c.setVersion(1); })

namespace {

// Gives null alike for an empty name, an unknown class and a class without this protocol on its
// class side, so callers need one null check for all three.
template <typename Protocol> Protocol *classSideOf(const QString &className)
{
    if (className.isEmpty())
        return nullptr;
    const platform::Class *cls = platform::Class::named(className);
    return cls ? cls->classSide<Protocol>() : nullptr;
}

} // namespace

KPLTextAttachmentStyle::~KPLTextAttachmentStyle()
{
    m_handlerClassName.clear();
}

void KPLTextAttachmentStyle::initForDocument(const KPLObjectPtr &document)
{
    KPLGenericStyle::initForDocument(document);
    m_handlerClassName.clear();
}

void KPLTextAttachmentStyle::initWithHandlerClassName(const QString &name,
                                                      const KPLObjectPtr &documentModel)
{
    // Has to come first: it clears the handler name, so in the reverse order the new binding would
    // be lost.
    initForDocument(documentModel);
    setAttachmentHandlerClassName(name, documentModel);
}

KPLGenericStylePtr
KPLTextAttachmentStyle::createStyleForAttachmentHandler(const QString &handlerClassName,
                                                        const KPLObjectPtr &documentModel)
{
    auto *handler = classSideOf<VRNTextAttachmentHandlerProtocol>(handlerClassName);
    return handler ? handler->createStyleForDocument(documentModel) : nullptr;
}

void KPLTextAttachmentStyle::setAttachmentHandlerClassName(const QString &name,
                                                           const KPLObjectPtr &documentModel)
{
    // QString compares null and empty as equal, so the null states are compared too. Going from
    // null to an empty string therefore does not return here but reaches the lookup, which fails
    // and raises. Setting the present name again returns early, and the handler does not
    // initialise the style a second time.
    if (name == m_handlerClassName && name.isNull() == m_handlerClassName.isNull())
        return;
    m_handlerClassName.clear();
    if (name.isNull())
        return;
    auto *handler = classSideOf<VRNTextAttachmentHandlerProtocol>(name);
    if (!handler)
        platform::raise(
            QStringLiteral("Attachment handler cannot be applied to attachment style"),
            QStringLiteral("Handler has to conform to VRNTextAttachmentHandlerProtocol"));
    // Stored before the handler is called, so that the handler finds the style already bound when
    // it fills in the attributes.
    m_handlerClassName = name;
    handler->initAttachmentStyle(*this, documentModel);
}

VRNTextAttachmentHandlerProtocol *KPLTextAttachmentStyle::handler() const
{
    return classSideOf<VRNTextAttachmentHandlerProtocol>(m_handlerClassName);
}

bool KPLTextAttachmentStyle::setupAttachment(const platform::ObjectPtr &attachment,
                                             const KPLObjectPtr &documentModel,
                                             const platform::ObjectPtr &textStorage,
                                             qint64 characterIndex, platform::Error *error)
{
    if (auto *handler = this->handler())
        return handler->setupAttributesOfAttachment(attachment, documentModel, textStorage,
                                                    characterIndex, error);
    // Without a handler there is nothing to set up, which counts as success; the error is left
    // untouched.
    return true;
}

bool KPLTextAttachmentStyle::attachmentNeedsUpdate(const platform::ObjectPtr &attachment,
                                                   const platform::ObjectPtr &textStorage,
                                                   qint64 characterIndex,
                                                   QVariantMap *attributesToChange)
{
    if (auto *handler = this->handler())
        return handler->attachmentNeedsUpdate(attachment, textStorage, characterIndex,
                                              attributesToChange);
    // Without a handler no update is due, and the map of changes is not written.
    return false;
}

bool KPLTextAttachmentStyle::matchesObject(const platform::Object *object) const
{
    const auto *other = platform::cachedCast<const KPLTextAttachmentStyle>(object);
    // A style without a handler name matches nothing, not even itself.
    if (!other || m_handlerClassName.isEmpty() || other->m_handlerClassName != m_handlerClassName)
        return false;
    if (other->attributes() != attributes())
        return false;
    // Each substyle of this style needs a matching one in the other; their order plays no part.
    for (const KPLGenericStylePtr &sub : allSubstyles()) {
        if (!other->containsSubstyleMatching(*sub))
            return false;
    }
    return true;
}

void KPLTextAttachmentStyle::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    KPLGenericStyle::encodeWithCoder(coder);
    // Null is written as an empty variant rather than as a string, so that reading can tell no
    // handler from an empty name.
    if (m_handlerClassName.isNull())
        coder.encodeValue(QVariant(), QStringLiteral("attachmentHandler"));
    else
        coder.encodeString(m_handlerClassName, QStringLiteral("attachmentHandler"));
}

bool KPLTextAttachmentStyle::initWithCoder(platform::KeyedUnarchiver &coder)
{
    if (!KPLGenericStyle::initWithCoder(coder))
        return false;
    const QVariant name = coder.decodeValue(QStringLiteral("attachmentHandler"));
    // A value that is not a string becomes the null name. The name is set directly, without the
    // setter: an unknown class does not raise while a document is read, and the handler does not
    // initialise the style over its archived attributes.
    m_handlerClassName = name.userType() == QMetaType::QString ? name.toString() : QString();
    return !coder.hasFailed();
}

platform::ObjectPtr KPLTextAttachmentStyle::copyWithZone(void *zone, QORReferenceTable &refTable,
                                                         QORCopySpec copySpec,
                                                         QORCopySpec subCopySpec)
{
    platform::ObjectPtr result =
        KPLGenericStyle::copyWithZone(zone, refTable, copySpec, subCopySpec);
    // The base class may hand back this very object, or a reference instead of a copy; the name is
    // carried over only to a real copy. Direct assignment again avoids the handler's
    // initialisation.
    if (result.get() != this && !isReferenceSpec(copySpec))
        static_cast<KPLTextAttachmentStyle *>(result.get())->m_handlerClassName =
            m_handlerClassName;
    return result;
}

KPLTextReplacementGeneratorProtocol *KPLTextReplacementStyle::generator() const
{
    // The class may be a handler and still not offer this protocol, so the result can be null
    // while handler() is not.
    return classSideOf<KPLTextReplacementGeneratorProtocol>(attachmentHandlerClassName());
}

std::shared_ptr<platform::AttributedString>
KPLTextReplacementStyle::generateTextForTextFieldAttachment(const platform::ObjectPtr &attachment,
                                                            const platform::ObjectPtr &textStorage,
                                                            qint64 index,
                                                            const KPLObjectPtr &documentModel)
{
    // Two failures are kept apart: a generator without text gives an empty string, while a missing
    // generator gives the error text below, which shows in the field.
    if (auto *generator = this->generator()) {
        // A generator that answers no text makes an empty field.
        if (auto text = generator->generateTextForTextFieldAttachment(attachment, textStorage,
                                                                      index, documentModel))
            return text;
        return platform::create<platform::AttributedString>();
    }
    return platform::create<platform::AttributedString>(QStringLiteral("!!GeneratorError!!"));
}

QVariantMap KPLTextReplacementStyle::additionalTextAttributes(const platform::ObjectPtr &attachment,
                                                              qint64 index)
{
    auto *generator = this->generator();
    return generator ? generator->additionalTextAttributes(attachment, index) : QVariantMap();
}

platform::Range
KPLTextReplacementStyle::rangeForAdditionalTextAttributes(const platform::ObjectPtr &attachment,
                                                          qint64 index)
{
    auto *generator = this->generator();
    // The not-found range of length 0 tells the caller that there is no place for additional
    // attributes.
    return generator ? generator->rangeForAdditionalTextAttributes(attachment, index)
                     : platform::Range(platform::Range::NotFound, 0);
}

QString KPLTextReplacementStyleManager::managedStyleTypeName() const
{
    return localized(QStringLiteral("TextReplacementStyleTypeName"), QStringLiteral("KPLStyle"));
}

KPLGenericStylePtr
KPLTextReplacementStyleManager::createStyleOfGenerator(const QString &generatorClassName,
                                                       const KPLObjectPtr &documentModel)
{
    // The class must offer both protocols. One that only generates text passes this check but
    // still gives null below, because the handler side is what creates the style.
    if (!classSideOf<KPLTextReplacementGeneratorProtocol>(generatorClassName))
        return nullptr;
    auto *handler = classSideOf<VRNTextAttachmentHandlerProtocol>(generatorClassName);
    return handler ? handler->createStyleForDocument(documentModel) : nullptr;
}

QList<KPLGenericStylePtr>
KPLTextReplacementStyleManager::arrayOfStylesWithGeneratorClassName(const QString &name) const
{
    QList<KPLGenericStylePtr> result;
    for (const KPLGenericStylePtr &style : styles()) {
        // Styles of another kind are skipped, and the matches keep the order of styles().
        auto *attachment = platform::cachedCast<KPLTextAttachmentStyle>(style.get());
        if (attachment && attachment->attachmentHandlerClassName() == name)
            result.append(style);
    }
    return result;
}

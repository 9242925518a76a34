/*
 * Walks an incoming object and its subobjects depth first and exchanges what they bring for what
 * the document already has. mergeObject starts the walk with an empty visited set; a model object
 * goes through mergeSingleObject, which sorts it into style, content or neither, and an object of
 * another kind is tried as a text whose styles are merged in turn. Styles end in mergeStyle, which
 * keeps, replaces or adds them. Failure travels up as false or null and stops the walk without
 * reversing earlier steps.
 */
#include "KPLDocUndoables.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentType/KPLContentType.h"
#include "DocumentModel/KPLContentType/KPLContentTypeRegistry.h"
#include "DocumentModel/KPLGenericStyle/KPLGenericStyle.h"
#include "DocumentModel/KPLStyleManager/KPLGenericStyleManager.h"
#include "DocumentModelCommands/Styles/VRNAddStyleCmd.h"

#include "Commands/ApplicationCommands.h"
#include "Runtime/CachedCast.h"

namespace KPLDocUndoables {

namespace {

const QString MergeErrorDomain = QStringLiteral("KPLDocMergeErrorDomain");

void fail(platform::Error *error, const QString &description)
{
    if (error)
        *error = platform::Error(MergeErrorDomain, 1,
                                 {{platform::LocalizedDescriptionKey, description}});
}

bool mergeTree(KPLDoc &model, const platform::ObjectPtr &object,
               QSet<const platform::Object *> &visited, platform::Error *error)
{
    // Objects reached twice (shared styles, links back up the tree) are
    // merged once.
    if (!object || visited.contains(object.get()))
        return true;
    // Marked before the descent, so a link back to this object ends at the check above instead of
    // recursing without end.
    visited.insert(object.get());
    const auto kplObject = platform::cachedPointerCast<KPLObject>(object);
    if (!kplObject)
        return mergeStylesFromTextObject(model, object, error);
    // Both start afresh for this object. The set holds bare addresses, so keptAlive holds the
    // replaced content types until the merge of this object is over.
    QSet<const platform::Object *> processed{object.get()};
    QList<platform::ObjectPtr> keptAlive;
    if (!mergeSingleObject(model, object, processed, keptAlive, error))
        return false;
    for (const platform::ObjectPtr &sub : kplObject->subobjects())
        if (!mergeTree(model, sub, visited, error))
            return false;
    return true;
}

} // namespace

bool mergeObject(KPLDoc &model, const platform::ObjectPtr &object, platform::Error *error)
{
    QSet<const platform::Object *> visited;
    return mergeTree(model, object, visited, error);
}

bool mergeSingleObject(KPLDoc &model, const platform::ObjectPtr &object,
                       QSet<const platform::Object *> &processed,
                       QList<platform::ObjectPtr> &keptAlive, platform::Error *error)
{
    // A style whose type is 0 is not merged here and goes on to the checks below. A null result
    // counts as failure, also when the document has no manager for the class.
    if (const auto style = platform::cachedPointerCast<KPLGenericStyle>(object);
        style && style->styleType() != 0)
        return mergeStyle(model, style, error) != nullptr;
    if (const auto type = platform::cachedPointerCast<KPLObjectType>(object);
        type && !platform::cachedPointerCast<KPLContentType>(type)) {
        fail(error, QStringLiteral("Only content types can be merged at the moment: %1 is another "
                                   "object type.")
                        .arg(type->typeIdentifier()));
        return false;
    }
    const auto content = platform::cachedPointerCast<KPLContent>(object);
    if (!content)
        return true;
    const auto registry = model.contentTypeRegistry();
    const auto incoming = platform::cachedPointerCast<KPLContentType>(content->objectType());
    if (registry && incoming) {
        // The second lookup follows a possible registration, so the content is switched only when
        // the registry answers with a type object other than the incoming one.
        if (!registry->contentTypeForTypeIdentifier(incoming->typeIdentifier()))
            registry->registerContentType(incoming);
        if (const auto own = registry->contentTypeForTypeIdentifier(incoming->typeIdentifier());
            own && own != incoming) {
            // Kept before setObjectType, which may drop the content's reference, because the next
            // line stores a bare pointer that must stay valid for the caller.
            keptAlive.append(incoming);
            processed.insert(incoming.get());
            content->setObjectType(own);
        }
    }
    // Asked for after the type is settled, so the handler sees the content with the document's
    // type.
    if (KPLContentTypeHandler *handler = content->contentTypeHandler())
        return handler->undoableMergeOfContent(content.get(), &model, processed, error);
    return true;
}

bool mergeStylesFromTextObject(KPLDoc &model, const platform::ObjectPtr &text,
                               platform::Error *error)
{
    bool isText = false;
    const QList<platform::ObjectPtr> styles = KPLDoc::stylesUsedByText(text, &isText);
    if (!isText) {
        fail(error, QStringLiteral("%1 is neither a model object nor a text and cannot be merged.")
                        .arg(text ? text->objectClass().name() : QStringLiteral("nil")));
        return false;
    }
    // Each style starts a walk with a visited set of its own. One met again through another text
    // is recognised by mergeStyle once the manager lists it.
    for (const platform::ObjectPtr &style : styles)
        if (!mergeObject(model, style, error))
            return false;
    return true;
}

KPLGenericStylePtr mergeStyle(KPLDoc &model, const KPLGenericStylePtr &style,
                              platform::Error *error)
{
    const auto manager = model.styleManagerForUsedClass(style->objectClass().name());
    if (!manager)
        return nullptr;
    // Compared by identity: a style the manager already lists needs no command and is returned as
    // it is.
    for (const KPLGenericStylePtr &listed : manager->styles())
        if (listed == style)
            return style;
    if (const KPLGenericStylePtr match = manager->findStyleMatchingObject(style.get())) {
        style->setProtected(false);
        manager->replaceStyle(style, match, style->owners(), nullptr);
        return match;
    }
    const platform::ObjectPtr target = model.baseDocument();
    // The target is set before the preparation, so that the command is prepared for this model's
    // document. Without a base document the command keeps its own target.
    const bool added = VRNAppKit::createAndProcessCommandOfClass(
        VRNAddStyleCmd::staticClass(),
        [&](const VRNCommandPtr &command, platform::Error *e) {
            auto add = std::static_pointer_cast<VRNAddStyleCmd>(command);
            if (target)
                add->setTarget(target);
            return add->prepareWithStyleManager(manager, style, e);
        },
        error);
    return added ? style : nullptr;
}

} // namespace KPLDocUndoables

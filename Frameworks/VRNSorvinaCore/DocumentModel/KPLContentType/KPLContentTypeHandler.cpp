/*
 * Supplies the default behaviour of content type handlers and the table through which contents
 * reach operations that a handler adds by name. The geometry defaults pass straight to the content
 * and ignore the representation, while the import primitives raise, so a handler that holds
 * imported data has to override them. Operations sit in a hash of the handler instance: a caller
 * builds the key with extendedSelector(), can ask respondsToContentOperation(), and then calls
 * performContentOperation().
 */
#include "KPLContentTypeHandler.h"

#include "KPLContentType.h"

#include "DocumentModel/KPLContent/KPLContent.h"

#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(KPLContentTypeHandler, [](platform::Class &c) {
    c.setVersion(1);
    // Types of content handlers are content types; the base class has no
    // identifier of its own, so it makes none.
    c.setClassSide(std::make_shared<KPLObjectTypeHandlerClassSide>(
        KPLObjectTypeHandlerClassSide{QString(), &KPLContentType::staticClass()}));
})

platform::Rect KPLContentTypeHandler::boundsOfContent(KPLContent *content,
                                                      KPLContentRepresentation *)
{
    return content ? content->bounds() : platform::Rect();
}

void KPLContentTypeHandler::setBoundsOfContent(const platform::Rect &bounds, KPLContent *content,
                                               KPLContentRepresentation *)
{
    if (content)
        content->setBounds(bounds);
}

platform::Rect KPLContentTypeHandler::setBoundsOfShapeRepresentation(KPLShapeRepresentation *,
                                                                     const platform::Rect &proposed)
{
    return proposed;
}

platform::Size
KPLContentTypeHandler::originalSizeForContentRepresentation(KPLContentRepresentation *)
{
    return {};
}

void KPLContentTypeHandler::raiseUnrecognizedSelector(const QString &selector) const
{
    // Both values go into one arg() call, which replaces the two markers in a single pass. Chained
    // calls would also replace a "%2" that happened to occur in the class name.
    platform::raise(platform::InvalidArgumentException,
                    QStringLiteral("-[%1 %2]: unrecognized selector sent to instance")
                        .arg(className(), selector));
}

void KPLContentTypeHandler::contentReadDataAtURL(KPLContent *, const QUrl &, const QVariantMap &,
                                                 const ReadCompletion &)
{
    // The exception leaves before the completion is called, so a caller must not count on a
    // completion with success false here.
    raiseUnrecognizedSelector(QStringLiteral("content:readDataAtURL:importOptions:"
                                             "completionHandler:"));
}

bool KPLContentTypeHandler::setContentData(const QVariant &, const QString &, const QUrl &,
                                           KPLContent *, platform::Error *)
{
    // No return follows because raiseUnrecognizedSelector() is declared noreturn. The error
    // argument stays untouched; the failure travels only as the exception.
    raiseUnrecognizedSelector(QStringLiteral("setContentData:ofType:sourceURL:toContent:error:"));
}

bool KPLContentTypeHandler::setContentDataAsSubContent(const QVariant &, KPLContent *, KPLContent *,
                                                       platform::Error *)
{
    raiseUnrecognizedSelector(
        QStringLiteral("setContentData:asSubContentOfContent:toContent:error:"));
}

QString KPLContentTypeHandler::extendedSelector(const QString &selector)
{
    return selector + QStringLiteral("forContent:");
}

bool KPLContentTypeHandler::respondsToContentOperation(const QString &extendedSelector) const
{
    return m_contentOperations.contains(extendedSelector);
}

QVariant KPLContentTypeHandler::performContentOperation(const QString &extendedSelector,
                                                        const QVariantList &arguments,
                                                        KPLContent *content)
{
    const auto it = m_contentOperations.constFind(extendedSelector);
    // The raise does not return, so the end iterator is never dereferenced below.
    if (it == m_contentOperations.constEnd())
        raiseUnrecognizedSelector(extendedSelector);
    return (*it)(*this, arguments, content);
}

void KPLContentTypeHandler::addContentOperation(const QString &extendedSelector,
                                                ContentOperation operation)
{
    // Inserting under a selector that is already present replaces the earlier operation, so a
    // handler can override one its base class registered by adding its own afterwards.
    m_contentOperations.insert(extendedSelector, std::move(operation));
}

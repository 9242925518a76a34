/*
 * Brings the styles used by an object tree into this document's style managers. The walk goes down
 * through sub-objects and named links, hands each typed style to its manager, and follows a
 * content representation into its text. Text is examined through a collector installed from
 * outside, so this code needs no text classes of its own. A style is left alone if listed,
 * replaced by a matching one, or else added.
 */
#include "KPLDoc.h"

#include "DocumentModel/KPLContent/KPLContent.h"
#include "DocumentModel/KPLContentRepresentation/KPLContentRepresentation.h"
#include "DocumentModel/KPLGenericStyle/KPLGenericStyle.h"
#include "DocumentModel/KPLStyleManager/KPLGenericStyleManager.h"
#include "Runtime/CachedCast.h"

namespace {

KPLDoc::TextStyleCollector &textStyleCollector()
{
    // A local static, so it exists even if the collector is set during static initialisation.
    static KPLDoc::TextStyleCollector collector;
    return collector;
}

} // namespace

void KPLDoc::setTextStyleCollector(TextStyleCollector collector)
{
    textStyleCollector() = std::move(collector);
}

QList<platform::ObjectPtr> KPLDoc::stylesUsedByText(const platform::ObjectPtr &text, bool *isText)
{
    // Without the text system no object is a text.
    const TextStyleCollector &collector = textStyleCollector();
    // isText is written on every path and must not be null.
    if (!collector || !text) {
        *isText = false;
        return {};
    }
    *isText = true;
    QList<platform::ObjectPtr> styles = collector(text);
    if (styles.size() == 1 && !styles.first()) {
        // The collector's way of saying "not a text".
        *isText = false;
        return {};
    }
    return styles;
}

void KPLDoc::mergeStylesFromObject(const platform::ObjectPtr &object)
{
    const auto model = platform::cachedPointerCast<KPLObject>(object);
    if (!model)
        return;
    // A text frame's text brings the styles it uses.
    if (const auto representation = platform::cachedPointerCast<KPLContentRepresentation>(model))
        if (const auto content = representation->content())
            mergeStylesFromTextObject(std::static_pointer_cast<platform::Object>(content));
    QList<platform::ObjectPtr> below;
    for (const KPLObjectPtr &sub : model->objects())
        below.append(sub);
    for (const platform::ObjectPtr &linked : model->namedLinks())
        below.append(linked);
    for (const platform::ObjectPtr &sub : below) {
        const auto style = platform::cachedPointerCast<KPLGenericStyle>(sub);
        // Objects with style type 0 are not merged themselves, but the walk still goes through
        // them.
        if (style && style->styleType() != 0)
            mergeStyleWithOwner(style, model);
        mergeStylesFromObject(sub);
    }
}

void KPLDoc::mergeStylesFromTextObject(const platform::ObjectPtr &text)
{
    bool isText = false;
    const QList<platform::ObjectPtr> styles = stylesUsedByText(text, &isText);
    if (!isText)
        return;
    for (const platform::ObjectPtr &style : styles)
        mergeStylesFromObject(style);
}

void KPLDoc::mergeStyleWithOwner(const platform::ObjectPtr &object, const KPLObjectPtr &)
{
    const auto style = platform::cachedPointerCast<KPLGenericStyle>(object);
    if (!style)
        return;
    // A style class with no manager is skipped silently.
    const auto manager = styleManagerForUsedClass(style->objectClass().name());
    if (!manager)
        return;
    // Compared by identity, so a second visit to a shared style changes nothing.
    for (const KPLGenericStylePtr &listed : manager->styles())
        if (listed == style)
            return;
    if (const KPLGenericStylePtr match = manager->findStyleMatchingObject(style.get())) {
        // The owners are switched to the match; a protected style keeps its owners and is not
        // added either.
        if (!style->isProtected())
            manager->replaceStyle(style, match, style->owners(), nullptr);
        return;
    }
    manager->addStyle(style);
}

/*
 * Sizes attributed text through a layout stack built afresh for each call, finds the font a text
 * starts with, and puts an alignment into a set of attributes; nothing is kept between calls.
 */
#include "KPLRasterizerText.h"

#include "Text/LayoutManager.h"
#include "Text/ParagraphStyle.h"
#include "Text/TextAttributes.h"
#include "Text/TextContainer.h"
#include "Text/TextStorage.h"

namespace KPLRasterizing {

platform::Size sizeOfAttributedString(const platform::AttributedString &text)
{
    if (text.length() == 0)
        return {};
    auto storage = platform::create<platform::TextStorage>(text);
    auto layoutManager = platform::create<platform::LayoutManager>();
    layoutManager->setBackgroundLayoutEnabled(false);
    auto container = platform::create<platform::TextContainer>(platform::Size(1.0e7, 1.0e7));
    // Padding would count towards the used width, so it is taken off before the layout is
    // measured.
    container->setLineFragmentPadding(0);
    layoutManager->addTextContainer(container);
    storage->addLayoutManager(layoutManager);
    const platform::Rect used = layoutManager->usedRectForTextContainer(container.get());
    storage->removeLayoutManager(layoutManager.get());
    return used.size;
}

platform::Font fontAtStart(const platform::AttributedString &text)
{
    // Index 0 exists only in non-empty text; empty text and a missing or invalid font share the
    // layout default.
    if (text.length() > 0) {
        const QVariant font = text.attribute(platform::FontAttributeName, 0);
        if (font.canConvert<platform::Font>() && font.value<platform::Font>().isValid())
            return font.value<platform::Font>();
    }
    return platform::LayoutManager::defaultFont();
}

platform::AttributeDictionary
attributesWithAlignment(const platform::AttributeDictionary &attributes, int alignment)
{
    platform::AttributeDictionary result = attributes;
    platform::ParagraphStyle style;
    // Starts from the paragraph style already there, so only its alignment changes; without one a
    // default style is used.
    const QVariant existing = attributes.value(platform::ParagraphStyleAttributeName);
    if (existing.canConvert<platform::ParagraphStyle>())
        style = existing.value<platform::ParagraphStyle>();
    style.alignment = platform::TextAlignment(alignment);
    result.insert(platform::ParagraphStyleAttributeName, QVariant::fromValue(style));
    return result;
}

} // namespace KPLRasterizing

/*
 * Offers a paragraph style's settings as properties and edits its tab stops. Each edit takes a
 * copy of the model's list, changes it and writes the whole list back through setTabStops, so one
 * edit is one write of "tabStops".
 */
#include "VRNKPLTextParagraphStyleViewModel.h"

#include "DocumentModel/KPLTextParagraphStyle/KPLTextParagraphStyle.h"

#include <algorithm>

PLATFORM_DEFINE_CLASS(VRNKPLTextParagraphStyleViewModel, [](platform::Class &c) {
    VRNKPLGenericStyleViewModel::addStyleProperties(
        c, {QStringLiteral("tabStops"), QStringLiteral("textStyle"),
            QStringLiteral("textLocaleString"), QStringLiteral("paragraphAlignment"),
            QStringLiteral("firstLineHeadIndent"), QStringLiteral("headIndent"),
            QStringLiteral("tailIndent"), QStringLiteral("lineSpacing"),
            QStringLiteral("paragraphSpacingBefore"), QStringLiteral("paragraphSpacing"),
            QStringLiteral("lineHeightType"), QStringLiteral("minimumLineHeight"),
            QStringLiteral("maximumLineHeight"), QStringLiteral("lineHeightMultiple"),
            QStringLiteral("baseWritingDirection")});
    // Registered apart from the others because the closing false makes them read-only.
    VRNKPLGenericStyleViewModel::addStyleProperties(
        c, {QStringLiteral("canEditLineHeight"), QStringLiteral("canEditMaximumLineHeight")},
        false);
})

namespace {
// Wraps each tab in a QVariant, since the property is written as a generic list value.
QVariant paragraphVMTabsValue(const QList<platform::TextTab> &tabs)
{
    QVariantList values;
    for (const platform::TextTab &tab : tabs)
        values.append(QVariant::fromValue(tab));
    return values;
}
} // namespace

QList<platform::TextTab> VRNKPLTextParagraphStyleViewModel::tabStops() const
{
    const auto model = std::dynamic_pointer_cast<KPLTextParagraphStyle>(style());
    // A missing style, or one of another class, reads as no tabs.
    return model ? model->tabStops() : QList<platform::TextTab>();
}

bool VRNKPLTextParagraphStyleViewModel::setTabStops(const QList<platform::TextTab> &tabs,
                                                    platform::Error *error)
{
    return setModelValue(paragraphVMTabsValue(tabs), QStringLiteral("tabStops"), error);
}

bool VRNKPLTextParagraphStyleViewModel::addTabStop(const platform::TextTab &tab,
                                                   platform::Error *error)
{
    const auto model = std::dynamic_pointer_cast<KPLTextParagraphStyle>(style());
    // Nothing to edit counts as success: true is returned, nothing is written and the error is
    // left alone.
    if (!model || !model->paragraphStyle())
        return true;
    QList<platform::TextTab> tabs = model->tabStops();
    tabs.append(tab);
    // Kept in the order the paragraph keeps them: by location.
    std::stable_sort(tabs.begin(), tabs.end(),
                     [](const platform::TextTab &a, const platform::TextTab &b) {
                         // Compares locations only. Adding 20 to tabs at 10 and 30 gives 10, 20,
                         // 30; a second tab at 20 lands after the first, because it was appended
                         // last and the sort is stable.
                         return a.location < b.location;
                     });
    return setTabStops(tabs, error);
}

// Builds the tab and leaves the ordering and the missing-style case to addTabStop.
bool VRNKPLTextParagraphStyleViewModel::addTabWithType(platform::TextTabType type, double location,
                                                       platform::Error *error)
{
    return addTabStop(platform::TextTab(type, location), error);
}

bool VRNKPLTextParagraphStyleViewModel::removeTabStop(const platform::TextTab &tab,
                                                      platform::Error *error)
{
    const auto model = std::dynamic_pointer_cast<KPLTextParagraphStyle>(style());
    if (!model || !model->paragraphStyle())
        return true;
    QList<platform::TextTab> tabs = model->tabStops();
    // Takes out every tab equal to the given one. Without a match the unchanged list is still
    // written.
    tabs.removeAll(tab);
    return setTabStops(tabs, error);
}

bool VRNKPLTextParagraphStyleViewModel::removeAllTabStops(platform::Error *error)
{
    const auto model = std::dynamic_pointer_cast<KPLTextParagraphStyle>(style());
    if (!model || !model->paragraphStyle())
        return true;
    // Writes an empty list even when there were no tabs.
    return setTabStops({}, error);
}

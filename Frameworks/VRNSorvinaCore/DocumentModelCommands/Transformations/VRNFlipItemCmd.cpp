/*
 * Mirrors items about a centre point. Each item has a record holding its two flip flags and its
 * centre; the setters fill the record, and apply() later reads it back and passes it to the item's
 * flip together with the command's transform mode.
 */
#include "VRNFlipItemCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"
#include "DocumentModelCommands/Generic/VRNStaticCommandName.h"

#include <cmath>

PLATFORM_DEFINE_CLASS(VRNFlipItemCmd, [](platform::Class &) {})

QString VRNFlipItemCmd::defaultName()
{
    static const VRNStaticCommandName name(QStringLiteral("Flip"),
                                           QStringLiteral("KPLTransformationsCMDs"));
    return name.text();
}

bool VRNFlipItemCmd::prepareWithItem(const platform::ObjectPtr &item, bool flipHorizontal,
                                     bool flipVertical, const platform::Point &center,
                                     platform::Error *)
{
    // The result is true even if the item gets no record, so success does not prove that an item
    // was added.
    setValuesForItem(item, flipHorizontal, flipVertical, center);
    return true;
}

void VRNFlipItemCmd::setValuesForItem(const platform::ObjectPtr &item, bool flipHorizontal,
                                      bool flipVertical, const platform::Point &center)
{
    // recordItem can return null, in which case the item is skipped and its values are dropped.
    if (VRNTransformedItemRecord *record = recordItem(item)) {
        record->flipHorizontal = flipHorizontal;
        record->flipVertical = flipVertical;
        record->centerPoint = center;
    }
}

void VRNFlipItemCmd::apply(KPLRepresentation &item, VRNTransformedItemRecord &record)
{
    item.flip(record.flipHorizontal, record.flipVertical, record.centerPoint, m_transformMode);
}

/*
 * Sets up a style selector pane for strokes by overriding its hooks. Fixed key strings name the
 * values concerned, while the other overrides fetch lists, editors and new styles from the stroke
 * style classes. The pane declares no data of its own, so its state lives in the base class.
 */
#pragma once

#include "Inspectors/DDVStyleSelectorPane/DDVStyleSelectorPane.h"

extern const QString DDVOutlineInspectorPaneIdentifier; // "DDVOutlineInspectorPane"

// The outline of the selected frames: the stroke style of their line
// styles, chosen from the stroke style server's lists and edited below.
class DDVOutlineInspectorPane : public DDVStyleSelectorPane
{
    PLATFORM_OBJECT(DDVOutlineInspectorPane, DDVStyleSelectorPane)

    DDVOutlineInspectorPane() = default;
    void init() override;
    QString paneIdentifier() const override;

protected:
    QString styleKey() const override { return QStringLiteral("lineStyle"); }
    // Names the stroke style inside the line style that styleKey names, so the two keys belong
    // together.
    QString editedStyleKey() const override { return QStringLiteral("lineStrokeStyle"); }
    QString defaultCreatorClassName() const override
    {
        return QStringLiteral("VRNStockStrokeStyles");
    }
    QString visibilityKey() const override { return QStringLiteral("outlineVisiblyState"); }
    QString visibilityTitle() const override;
    std::shared_ptr<VRNAbstractSubPaneViewController>
    providerEditor(const QString &creatorClassName, quint64 styleIdentifier) const override;
    QList<QList<Entry>> serverEntries() const override;
    QString serverListDidChangeNotification() const override;
    platform::ObjectPtr createStyleForEntry(const platform::ObjectPtr &entry) const override;
    QString warningPrefix() const override { return QStringLiteral("DDVOutlineInspectorPane"); }
};

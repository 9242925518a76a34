/*
 * Narrows the general style selector to shadows purely through overrides; the class adds no
 * fields, so whatever state the pane has lives in its base. Fixed answers, such as the keys and
 * the default provider name, are given inline here, while those that need the string table, the
 * style server or a provider are worked out in the .cpp.
 */
#pragma once

#include "Inspectors/DDVStyleSelectorPane/DDVStyleSelectorPane.h"

extern const QString DDVShadowInspectorPaneIdentifier; // "DDVShadowInspectorPane"

// The shadow of the selected frames: the fill style of their shadow
// styles, chosen from the shadow style server's lists and edited below.
class DDVShadowInspectorPane : public DDVStyleSelectorPane
{
    PLATFORM_OBJECT(DDVShadowInspectorPane, DDVStyleSelectorPane)

    DDVShadowInspectorPane() = default;
    void init() override;
    QString paneIdentifier() const override;

protected:
    // The key of the whole shadow style; editedStyleKey below names the fill style, which is the
    // part this pane chooses and edits.
    QString styleKey() const override { return QStringLiteral("shadowStyle"); }
    QString editedStyleKey() const override { return QStringLiteral("shadowFillStyle"); }
    QString defaultCreatorClassName() const override
    {
        return QStringLiteral("VRNDefaultShadowStyleProvider");
    }
    // The key is looked up as text, so its spelling has to stay as it is.
    QString visibilityKey() const override { return QStringLiteral("shadowVisiblyState"); }
    QString visibilityTitle() const override;
    std::shared_ptr<VRNAbstractSubPaneViewController>
    providerEditor(const QString &creatorClassName, quint64 styleIdentifier) const override;
    QList<QList<Entry>> serverEntries() const override;
    QString serverListDidChangeNotification() const override;
    platform::ObjectPtr createStyleForEntry(const platform::ObjectPtr &entry) const override;
    QString warningPrefix() const override { return QStringLiteral("DDVShadowInspectorPane"); }
};

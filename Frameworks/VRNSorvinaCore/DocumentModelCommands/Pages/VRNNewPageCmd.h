#pragma once

#include "VRNPageCmd.h"

#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"

#include "DocumentModelCommands/Generic/VRNStaticCommandName.h"
#include "Runtime/Range.h"

// Inserts new pages at a global page index, in new spreads (two pages a
// spread under double pages). The first do makes the pages, copying the
// layout of template pages when a template range is set, else showing the
// master spread given; undo brings back the spreads as they were before and
// redo those the first do left, so redo brings back the same page objects
// in the same spreads. Its items are the new pages.
class VRNNewPageCmd : public VRNPageCmd
{
    PLATFORM_OBJECT(VRNNewPageCmd, VRNPageCmd)

    VRNNewPageCmd() = default;

    static QString defaultName()
    {
        static const VRNStaticCommandName name(QStringLiteral("NewPages"),
                                               QStringLiteral("KPLPageCMDs"));
        return name.text();
    }
    QString classDefaultName() const override { return defaultName(); }

    // False with an error naming the argument for no pages, an index beyond
    // the pages (the page count appends), no format or a master spread of
    // another document.
    bool prepareWithPageLayoutManager(const KPLPageLayoutManagerPtr &manager, quint64 numberOfPages,
                                      qint64 pageIndex,
                                      const std::shared_ptr<KPLPageFormat> &format,
                                      const KPLPageContainerPtr &masterPageContainer,
                                      platform::Error *error);

    // Set between preparation and processing. A template range of length 0
    // means no template.
    platform::Range templateLayoutPageRange() const { return m_templateLayoutPageRange; }
    void setTemplateLayoutPageRange(const platform::Range &range)
    {
        m_templateLayoutPageRange = range;
    }
    quint64 layoutCopyFlags() const { return m_layoutCopyFlags; }
    void setLayoutCopyFlags(quint64 flags) { m_layoutCopyFlags = flags; }
    KPLPageBorderInsets borderInsets() const { return m_borderInsets; }
    void setBorderInsets(const KPLPageBorderInsets &insets) { m_borderInsets = insets; }
    quint64 columnCount() const { return m_columnCount; }
    void setColumnCount(quint64 count) { m_columnCount = count; }
    double columnBarWidth() const { return m_columnBarWidth; }
    void setColumnBarWidth(double width) { m_columnBarWidth = width; }
    // Re-pair every spread of the manager after inserting and cutting.
    bool reformatPages() const { return m_reformatPages; }
    void setReformatPages(bool state) { m_reformatPages = state; }

    bool verifyArguments(platform::Error *error) override;
    bool doCommand(platform::Error *error) override;
    bool undo(platform::Error *error) override;
    bool redo(platform::Error *error) override;

private:
    // Ends the transaction after a change, or aborts it and fails.
    bool finish(bool changed, const QString &step, platform::Error *error);

    quint64 m_numberOfPages = 0;
    qint64 m_pageIndex = platform::Range::NotFound;
    std::shared_ptr<KPLPageFormat> m_pageFormat;
    KPLPageContainerPtr m_masterPageContainer;
    platform::Range m_templateLayoutPageRange{platform::Range::NotFound, 0};
    quint64 m_layoutCopyFlags = 0;
    KPLPageBorderInsets m_borderInsets;
    quint64 m_columnCount = 0;
    double m_columnBarWidth = 0;
    bool m_reformatPages = false;
};

#pragma once

#include "VRNPageCmd.h"

#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentModelCommands/Generic/VRNStaticCommandName.h"

// Gives pages one page format; undo gives each page the format it had. The
// manager re-pairs the spreads whose pages changed.
class VRNSetPageFormatCmd : public VRNPageCmd
{
    PLATFORM_OBJECT(VRNSetPageFormatCmd, VRNPageCmd)

    VRNSetPageFormatCmd() = default;

    static QString defaultName()
    {
        static const VRNStaticCommandName name(QStringLiteral("ChangePageFormat"),
                                               QStringLiteral("KPLPageCMDs"));
        return name.text();
    }
    QString classDefaultName() const override { return defaultName(); }

    // False with an error naming the argument for a page of another manager
    // or no format.
    bool prepareWithPageLayoutManager(const KPLPageLayoutManagerPtr &manager,
                                      const QList<KPLPageRepresentationPtr> &pages,
                                      const std::shared_ptr<KPLPageFormat> &format,
                                      platform::Error *error);

    bool doCommand(platform::Error *error) override;
    bool undo(platform::Error *error) override;
    bool redo(platform::Error *error) override;
    void doNotify() override;

private:
    QList<std::shared_ptr<KPLPageFormat>> m_oldPageFormats; // one per page, in item order
    std::shared_ptr<KPLPageFormat> m_newPageFormat;
};

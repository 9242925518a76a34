#pragma once

#include "VRNMasterSpreadCmd.h"

#include "DocumentModel/KPLPageFormat/KPLPageFormat.h"
#include "DocumentModelCommands/Generic/VRNStaticCommandName.h"

// Inserts a new master spread of single pages at an index of the master
// page sequence, with the document's border insets and columns. Undo takes
// that very spread out (never the last one), redo puts it back.
class VRNNewMasterSpreadCmd : public VRNMasterSpreadCmd
{
    PLATFORM_OBJECT(VRNNewMasterSpreadCmd, VRNMasterSpreadCmd)

    VRNNewMasterSpreadCmd() = default;

    static QString defaultName()
    {
        static const VRNStaticCommandName name(QStringLiteral("NewMasterSpreads"),
                                               QStringLiteral("KPLSpreadCMDs"));
        return name.text();
    }
    QString classDefaultName() const override { return defaultName(); }

    // False with an error naming the argument for no pages, no format, or
    // an index beyond the master spreads (their count appends).
    bool prepareWithDocumentModel(const std::shared_ptr<KPLDoc> &documentModel,
                                  quint64 numberOfPages,
                                  const std::shared_ptr<KPLPageFormat> &format,
                                  qint64 destinationIndex, platform::Error *error);

    bool doCommand(platform::Error *error) override;
    bool undo(platform::Error *error) override;
    bool redo(platform::Error *error) override;

private:
    quint64 m_numberOfPages = 0;
    qint64 m_destinationIndex = -1;
    std::shared_ptr<KPLPageFormat> m_pageFormat;
    KPLPageBorderInsets m_borderInsets;
    quint64 m_numberOfColumns = 0;
    double m_columnBarWidth = 0;
};

#pragma once

#include "Commands/VRNCommand/VRNCommand.h"

class KPLContentRepresentation;
class KPLDoc;

// Sets the automatic supply or discharge flag of one content representation
// (its only item) and announces the flag before and after the change, so
// the content pipe manager pipes or cuts as the new value asks.
class VRNContentRepresentationAutoPipingSubCmd : public VRNCommand
{
    PLATFORM_OBJECT(VRNContentRepresentationAutoPipingSubCmd, VRNCommand)

    VRNContentRepresentationAutoPipingSubCmd() = default;

    enum Mode : unsigned { NotPrepared = 0, Discharge = 1, Supply = 2 };

    // "ChangePiping" of the content representation command names.
    static QString defaultName();
    QString classDefaultName() const override { return defaultName(); }

    // The representation must belong to a document model (an assertion
    // failure otherwise).
    bool prepareWithContentRepresentation(
        const std::shared_ptr<KPLContentRepresentation> &representation, bool autoSupply,
        platform::Error *error);
    bool prepareWithContentRepresentationAutoDischarge(
        const std::shared_ptr<KPLContentRepresentation> &representation, bool autoDischarge,
        platform::Error *error);

    bool doCommand(platform::Error *error) override;
    bool undo(platform::Error *error) override;
    bool redo(platform::Error *error) override;
    void doNotify() override;

    unsigned mode() const { return m_mode; }
    bool oldFlag() const { return m_oldFlag; }
    bool newFlag() const { return m_newFlag; }
    std::shared_ptr<KPLDoc> documentModel() const { return m_documentModel; }
    std::shared_ptr<KPLContentRepresentation> contentRepresentation() const;

protected:
    void prepare(const std::shared_ptr<KPLContentRepresentation> &representation, unsigned mode,
                 bool flag);
    void setFlag(bool flag);

    std::shared_ptr<KPLDoc> m_documentModel;
    unsigned m_mode = NotPrepared;
    bool m_oldFlag = false;
    bool m_newFlag = false;
};

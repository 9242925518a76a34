#pragma once

#include "DocumentModelCommands/Generic/VRNModelCommand.h"

#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"

#include <QHash>

class KPLContentRepresentation;

// Fits frames and their contents to each other by one adjust rule
// (KPLAdjustRule, 1-8; 0 changes nothing). Each run takes anew, per frame,
// the frame's path bounds and prefix and those of its content
// representation, so undo puts back exactly what that run changed and redo
// adjusts again from where the model stands. The frames and contents
// announce their changes themselves through their edit brackets.
class VRNApplyAdjustRuleCmd : public VRNModelCommand
{
    PLATFORM_OBJECT(VRNApplyAdjustRuleCmd, VRNModelCommand)

    VRNApplyAdjustRuleCmd() = default;

    static QString defaultName();
    QString classDefaultName() const override { return defaultName(); }
    // The localized undo name of a rule; empty for 0, 8 and unknown rules.
    static QString localizedActionNameForRule(unsigned rule);

    // False with an error naming "adjustRule" for a rule above 8.
    bool prepareWithAdjustRule(unsigned rule, const QList<KPLShapeRepresentationPtr> &frames,
                               platform::Error *error);
    // Creates, prepares and processes a command.
    static bool processWithAdjustRule(unsigned rule, const QList<KPLShapeRepresentationPtr> &frames,
                                      platform::Error *error);

    unsigned adjustRule() const { return m_adjustRule; }
    void setAdjustRule(unsigned rule) { m_adjustRule = rule; }

    bool verifyArguments(platform::Error *error) override;
    bool doCommand(platform::Error *error) override;
    bool undo(platform::Error *error) override;
    bool redo(platform::Error *error) override;

private:
    struct Geometry
    {
        platform::Rect pathBounds;
        VRNTransformPrefixPtr transformPrefix;
    };
    struct Record
    {
        Geometry frame;
        std::shared_ptr<KPLContentRepresentation> contentRepresentation;
        Geometry content;
    };

    unsigned m_adjustRule = 0;
    // Per frame (by identity), in item order.
    QList<Record> m_records;
};

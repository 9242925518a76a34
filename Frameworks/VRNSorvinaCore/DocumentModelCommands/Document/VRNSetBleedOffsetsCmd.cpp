/*
 * Changes the four bleed offsets in a document's print settings as one undoable step. Preparing
 * checks the new values and reads the old ones from the current settings; do, redo and undo then
 * go through apply() with one set or the other. Both arrays and the key table share the order top,
 * left, bottom, right, so an index must mean the same edge in all three.
 */
#include "VRNSetBleedOffsetsCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"
#include "DocumentModelCommands/Generic/VRNStaticCommandName.h"

#include "Runtime/Exception.h"

#include <cmath>

PLATFORM_DEFINE_CLASS(VRNSetBleedOffsetsCmd, [](platform::Class &) {})

namespace {

// The print settings' keys in the order top, left, bottom, right.
const QString *bleedOffsetKeys()
{
    // The table is built on the first call and kept, so the returned pointer stays valid. It holds
    // four entries, and callers must keep their index within 0 to 3.
    static const QString keys[] = {
        VRNPrintBleedTopOffsetAttributeName, VRNPrintBleedLeftOffsetAttributeName,
        VRNPrintBleedBottomOffsetAttributeName, VRNPrintBleedRightOffsetAttributeName};
    return keys;
}

} // namespace

QString VRNSetBleedOffsetsCmd::defaultName()
{
    static const VRNStaticCommandName name(QStringLiteral("ChangeBleedOffsets"),
                                           QStringLiteral("KPLDocCMDs"));
    return name.text();
}

bool VRNSetBleedOffsetsCmd::prepareWithDocumentModel(const std::shared_ptr<KPLDoc> &documentModel,
                                                     double leftOffset, double rightOffset,
                                                     double topOffset, double bottomOffset,
                                                     platform::Error *error)
{
    PLATFORM_ASSERT(documentModel,
                    QStringLiteral("Invalid parameter not satisfying: documentModel != nil"));
    // Reorders the parameters to match the key table: left 1, right 2, top 3, bottom 4 are stored
    // as 3, 1, 4, 2. A change of order here must be made in bleedOffsetKeys() too.
    const std::pair<const char *, double> given[] = {{"topOffset", topOffset},
                                                     {"leftOffset", leftOffset},
                                                     {"bottomOffset", bottomOffset},
                                                     {"rightOffset", rightOffset}};
    const platform::PrintInfo printInfo = documentModel->printInfo();
    for (int i = 0; i < 4; ++i) {
        const double value = given[i].second;
        // NaN fails no comparison with zero, so finiteness is tested separately. Zero is accepted.
        if (!std::isfinite(value) || value < 0)
            return VRNRefuseCommandArgument(error, className(), QString::fromUtf8(given[i].first),
                                            QStringLiteral("%1 is no bleed").arg(value));
        // Rounds to single precision and widens again, so 0.1 is stored as about 0.1000000015.
        m_newOffsets[i] = double(float(value));
        m_oldOffsets[i] = printInfo.value(bleedOffsetKeys()[i]);
    }
    // The document becomes the command's item only after all four values have passed.
    setItems({documentModel});
    return true;
}

void VRNSetBleedOffsetsCmd::apply(const Offsets &offsets)
{
    const auto model = firstItem<KPLDoc>();
    if (!model)
        return;
    // Works on the document's whole print settings and replaces four values in them, so the other
    // settings are carried over unchanged.
    platform::PrintInfo printInfo = model->printInfo();
    for (int i = 0; i < 4; ++i)
        printInfo.setValue(offsets[i], bleedOffsetKeys()[i]);
    // The model announces the change of "printInfo" itself.
    model->setPrintInfo(printInfo);
}

bool VRNSetBleedOffsetsCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    doNotify();
    // The first run and redo share one path, so both write the same rounded values.
    return redo(error);
}

bool VRNSetBleedOffsetsCmd::undo(platform::Error *)
{
    apply(m_oldOffsets);
    return true;
}

bool VRNSetBleedOffsetsCmd::redo(platform::Error *)
{
    apply(m_newOffsets);
    return true;
}

void VRNSetBleedOffsetsCmd::doNotify()
{
    doNotifyItemsWithAffectedKeyPaths({QStringLiteral("printInfo")});
    VRNModelCommand::doNotify();
}

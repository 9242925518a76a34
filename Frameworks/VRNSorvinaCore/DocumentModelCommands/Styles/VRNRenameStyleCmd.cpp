/*
 * Sets a style's name and can swap it back, working on the style itself rather than on its
 * manager's list. Preparing stores the new name and reads the old one from the style; do checks
 * the arguments and hands over to redo, and undo writes the stored old name. The manager is
 * consulted only for the type name that goes into the command's own name.
 */
#include "VRNRenameStyleCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"

#include "DocumentModel/KPLStyleManager/KPLGenericStyleManager.h"

#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(VRNRenameStyleCmd, [](platform::Class &) {})

namespace {

QString renameFormat(const QString &typeName)
{
    QString format =
        VRNCommandName(QStringLiteral("RenameStyle"), QStringLiteral("KPLGenericStyleCMDs"));
    format.replace(QStringLiteral("%@"), QStringLiteral("%1"));
    // Closes the gap that an empty type name leaves in the format; a format with no placeholder is
    // returned unchanged.
    return format.contains(QStringLiteral("%1")) ? format.arg(typeName).simplified() : format;
}

} // namespace

QString VRNRenameStyleCmd::defaultName()
{
    return renameFormat(QString());
}

bool VRNRenameStyleCmd::prepareWithStyle(const KPLGenericStylePtr &style, const QString &name,
                                         platform::Error *)
{
    PLATFORM_ASSERT(style, QStringLiteral("Invalid parameter not satisfying: aStyle != nil"));
    // Only a null name is rejected here; an empty but non-null string passes.
    PLATFORM_ASSERT(!name.isNull(),
                    QStringLiteral("Invalid parameter not satisfying: newName != nil"));
    m_styleName = name;
    // The old name must be read now, because after the first do the style no longer carries it.
    m_oldStyleName = style->name();
    setItems({style});
    // A style without a manager of this type is still accepted; the command's name is then not set
    // here.
    if (const auto manager =
            platform::cachedPointerCast<KPLGenericStyleManager>(style->styleManager()))
        setName(renameFormat(manager->managedStyleTypeName()));
    return true;
}

bool VRNRenameStyleCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    return redo(error);
}

bool VRNRenameStyleCmd::undo(platform::Error *)
{
    const auto style = firstItem<KPLGenericStyle>();
    if (!style)
        return false;
    doNotify();
    style->setName(m_oldStyleName);
    return true;
}

bool VRNRenameStyleCmd::redo(platform::Error *)
{
    const auto style = firstItem<KPLGenericStyle>();
    if (!style)
        return false;
    style->setName(m_styleName);
    return true;
}

void VRNRenameStyleCmd::doNotify()
{
    doNotifyItemsWithAffectedKeyPaths({QStringLiteral("name")});
    VRNModelCommand::doNotify();
}

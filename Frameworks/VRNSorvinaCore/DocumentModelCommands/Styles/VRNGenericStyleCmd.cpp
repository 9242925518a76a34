/*
 * Supplies the steps shared by commands on a style manager's list: naming, index checking,
 * announcing the change and looking after the current style index. A command that changes the list
 * calls rememberCurrentIndex before the change and settleCurrentIndex after it, then
 * restoreCurrentIndex from undo and redo. The two saved indexes are meaningful only once a do has
 * gone through that order.
 */
#include "VRNGenericStyleCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"

PLATFORM_DEFINE_CLASS(VRNGenericStyleCmd, [](platform::Class &) {})

QString VRNGenericStyleCmd::formattedName(const QString &key, const QString &typeName)
{
    QString format = VRNCommandName(key, QStringLiteral("KPLGenericStyleCMDs"));
    // The tables use a printf-style object placeholder.
    format.replace(QStringLiteral("%@"), QStringLiteral("%1"));
    // Without a type name, a format such as "Move %1 style" is left with two adjacent spaces,
    // which simplified() reduces to one. A format with no placeholder bypasses arg(), which would
    // warn about a missing argument.
    return format.contains(QStringLiteral("%1")) ? format.arg(typeName).simplified() : format;
}

void VRNGenericStyleCmd::nameAfterManager(const QString &key, const KPLGenericStyleManager *manager)
{
    setName(formattedName(key, manager ? manager->managedStyleTypeName() : QString()));
}

QList<KPLGenericStylePtr> VRNGenericStyleCmd::stylesAtIndexes(const KPLGenericStyleManager &manager,
                                                              const platform::IndexSet &indexes)
{
    const QList<KPLGenericStylePtr> all = manager.styles();
    QList<KPLGenericStylePtr> result;
    // An index outside the list is skipped without an error, so the result can be shorter than the
    // set.
    for (const qint64 index : indexes.indexes())
        if (index >= 0 && index < all.size())
            result.append(all.at(index));
    return result;
}

bool VRNGenericStyleCmd::verifyIndexes(const KPLGenericStyleManager &manager,
                                       const platform::IndexSet &indexes, const QString &argument,
                                       platform::Error *error) const
{
    const qint64 count = manager.countOfStyles();
    // The first and last index bound the whole set, so two comparisons suffice: with 3 styles, {0,
    // 2} passes and {1, 3} is refused. An empty set passes.
    if (!indexes.isEmpty() && (indexes.firstIndex() < 0 || indexes.lastIndex() >= count))
        return VRNRefuseCommandArgument(error, className(), argument,
                                        QStringLiteral("the manager holds %1 styles").arg(count));
    return true;
}

void VRNGenericStyleCmd::doNotify()
{
    doNotifyItemsWithAffectedKeyPaths({QStringLiteral("styles")});
    VRNModelCommand::doNotify();
}

void VRNGenericStyleCmd::rememberCurrentIndex()
{
    if (const KPLGenericStyleManagerPtr manager = styleManager())
        m_currentIndexBefore = manager->indexOfCurrentStyle();
}

void VRNGenericStyleCmd::settleCurrentIndex()
{
    const KPLGenericStyleManagerPtr manager = styleManager();
    if (!manager)
        return;
    const qint64 count = manager->countOfStyles();
    qint64 index = manager->indexOfCurrentStyle();
    // "No current style" is left alone. If two of five styles go while index 4 is current, count
    // is 3 and the index becomes 2.
    if (index != KPLStyleNotFound && index >= count)
        index = count > 0 ? count - 1 : KPLStyleNotFound;
    if (index != manager->indexOfCurrentStyle())
        manager->setIndexOfCurrentStyle(index);
    m_currentIndexAfter = index;
}

void VRNGenericStyleCmd::restoreCurrentIndex(bool afterStep)
{
    const KPLGenericStyleManagerPtr manager = styleManager();
    const qint64 index = afterStep ? m_currentIndexAfter : m_currentIndexBefore;
    if (manager && manager->indexOfCurrentStyle() != index)
        manager->setIndexOfCurrentStyle(index);
}

bool VRNGenericStyleCmd::doByRedoing(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    rememberCurrentIndex();
    // The redo called here must not restore the "after" index, because that is settled only in the
    // next step.
    if (!redo(error))
        return false;
    settleCurrentIndex();
    return true;
}

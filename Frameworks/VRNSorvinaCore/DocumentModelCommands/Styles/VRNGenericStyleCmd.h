#pragma once

#include "DocumentModelCommands/Generic/VRNModelCommand.h"

#include "DocumentModel/KPLStyleManager/KPLGenericStyleManager.h"

// The shape of the commands on the styles of one style manager (the first
// item): names made from a format of the generic style command table filled
// with the manager's style type name, and the "styles" announcement.
class VRNGenericStyleCmd : public VRNModelCommand
{
    PLATFORM_OBJECT(VRNGenericStyleCmd, VRNModelCommand)

    VRNGenericStyleCmd() = default;

    KPLGenericStyleManagerPtr styleManager() const { return firstItem<KPLGenericStyleManager>(); }

    void doNotify() override;

protected:
    // The format of the key filled with the type name (empty without one).
    static QString formattedName(const QString &key, const QString &typeName = QString());
    // Sets the command's name from the key and the manager's type name.
    void nameAfterManager(const QString &key, const KPLGenericStyleManager *manager);
    // The manager's styles at the indexes, in ascending order.
    static QList<KPLGenericStylePtr> stylesAtIndexes(const KPLGenericStyleManager &manager,
                                                     const platform::IndexSet &indexes);
    // False with an error naming the argument when an index lies outside the
    // manager's styles.
    bool verifyIndexes(const KPLGenericStyleManager &manager, const platform::IndexSet &indexes,
                       const QString &argument, platform::Error *error) const;

    // The manager's current style index around a step that changes its list:
    // taken before do, kept inside the list after it (the last style, or
    // none for an empty list), and set back by undo and redo, so that the
    // index never names a style the manager does not hold.
    void rememberCurrentIndex();
    // The do of a command whose redo makes the same change: checks the
    // arguments, then redoes with the current index taken and settled.
    bool doByRedoing(platform::Error *error);
    void settleCurrentIndex();
    void restoreCurrentIndex(bool afterStep);

private:
    qint64 m_currentIndexBefore = KPLStyleNotFound;
    qint64 m_currentIndexAfter = KPLStyleNotFound;
};

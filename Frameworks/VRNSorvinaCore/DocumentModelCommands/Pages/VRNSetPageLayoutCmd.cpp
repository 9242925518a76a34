/*
 * Changes the double-page and right-first-page flags of a document as one undoable step.
 * Preparation copies the document's attributes and lays the two requested flags over the copy. The
 * first do compares both maps, re-pairs the master and layout sequences inside page transactions
 * and records the structure of each before and after. Undo and redo do not reformat again: both go
 * through restore(), which brings back those records and then the two attributes, so they depend
 * on a do that has filled the records.
 */
#include "VRNSetPageLayoutCmd.h"

#include "VRNPageCmd.h"

#include "DocumentModelCommands/Generic/VRNCommandArguments.h"
#include "DocumentModelCommands/Generic/VRNStaticCommandName.h"

#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"

#include "Runtime/CachedCast.h"
#include "Runtime/Exception.h"

PLATFORM_DEFINE_CLASS(VRNSetPageLayoutCmd, [](platform::Class &) {})

QString VRNSetPageLayoutCmd::defaultName()
{
    static const VRNStaticCommandName name(QStringLiteral("ChangePageLayout"),
                                           QStringLiteral("KPLPageCMDs"));
    return name.text();
}

bool VRNSetPageLayoutCmd::prepareWithDocumentModel(const std::shared_ptr<KPLDoc> &documentModel,
                                                   bool doublePages, bool rightFirstPage,
                                                   platform::Error *)
{
    PLATFORM_ASSERT(documentModel,
                    QStringLiteral("Invalid parameter not satisfying: documentModel != nil"));
    // Both maps start equal, so they can differ in these two keys only. The comparison in apply()
    // is against the attributes as they stood at this moment.
    m_oldDocumentAttributes = documentModel->documentAttributes();
    m_newDocumentAttributes = m_oldDocumentAttributes;
    m_newDocumentAttributes.insert(KPLDoublePageAttributeName, doublePages);
    m_newDocumentAttributes.insert(KPLRightFirstPageAttributeName, rightFirstPage);
    setItems({documentModel});
    return true;
}

bool VRNSetPageLayoutCmd::apply(platform::Error *error)
{
    const auto model = firstItem<KPLDoc>();
    const auto layout =
        model ? platform::cachedPointerCast<KPLPageLayoutManager>(model->layoutPageManager())
              : nullptr;
    // Covers a first item that is no document as well as a document without a usable layout
    // manager, before anything has changed.
    if (!layout)
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("documentModel"),
                                        QStringLiteral("it has no layout pages"));
    // A missing key yields an invalid QVariant, whose toBool() is false. A document with neither
    // key therefore counts as single pages without right-first page, and asking for false and
    // false is refused as no change.
    const auto flag = [](const QVariantMap &attributes, const QString &key) {
        return attributes.value(key).toBool();
    };
    const bool doublePages = flag(m_newDocumentAttributes, KPLDoublePageAttributeName);
    const bool rightFirstPage = flag(m_newDocumentAttributes, KPLRightFirstPageAttributeName);
    if (flag(m_oldDocumentAttributes, KPLDoublePageAttributeName) == doublePages &&
        flag(m_oldDocumentAttributes, KPLRightFirstPageAttributeName) == rightFirstPage)
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("doublePages"),
                                        QStringLiteral("the document has that page layout"));
    const auto masters =
        platform::cachedPointerCast<KPLPageLayoutManager>(model->masterPageManager());
    // The record is made even when there are no masters, because restore() asks it for its manager
    // to learn whether masters took part.
    m_masters = VRNPageStructureRecord(masters);
    m_layout = VRNPageStructureRecord(layout);
    if (masters) {
        // keepBefore() has to run ahead of the first setter and keepAfter() behind the end of the
        // transaction: these two states are what undo and redo bring back.
        m_masters.keepBefore();
        masters->beginPageTransaction();
        masters->setDoublePages(doublePages);
        masters->setRightFirstPage(false);
        masters->reformatPageContainers();
        masters->endPageTransaction();
        m_masters.keepAfter();
    }
    m_layout.keepBefore();
    layout->beginPageTransaction();
    layout->setDoublePages(doublePages);
    layout->setRightFirstPage(rightFirstPage);
    layout->reformatPageContainers();
    layout->endPageTransaction();
    m_layout.keepAfter();
    // The same values stand in m_newDocumentAttributes, from which redo sets them again.
    model->setAttribute(KPLDoublePageAttributeName, doublePages);
    model->setAttribute(KPLRightFirstPageAttributeName, rightFirstPage);
    return true;
}

bool VRNSetPageLayoutCmd::restore(bool after, platform::Error *error)
{
    const auto model = firstItem<KPLDoc>();
    const bool withMasters = m_masters.manager() != nullptr;
    // Both records are checked before either is restored, so a failure leaves masters and layout
    // as they are instead of bringing back just one of them.
    if (!model || !m_layout.canRestore(after) || (withMasters && !m_masters.canRestore(after))) {
        platform::setError(
            error, stepFailedError(after ? QStringLiteral("redo") : QStringLiteral("undo")));
        return false;
    }
    if (withMasters)
        m_masters.restore(after);
    m_layout.restore(after);
    // The attributes as they were: a key the document did not have is
    // taken away again.
    const QVariantMap &attributes = after ? m_newDocumentAttributes : m_oldDocumentAttributes;
    // Only these two keys are touched; other attributes keep their present values. The new map
    // holds both keys, so removal can happen on undo only: with no old double-page entry, undo
    // removes the key and redo sets it again.
    for (const QString &key : {KPLDoublePageAttributeName, KPLRightFirstPageAttributeName}) {
        if (attributes.contains(key))
            model->setAttribute(key, attributes.value(key));
        else
            model->removeAttribute(key);
    }
    return true;
}

bool VRNSetPageLayoutCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    // Announced ahead of apply(), while the attributes and spreads still have their old state.
    doNotify();
    return apply(error);
}

bool VRNSetPageLayoutCmd::undo(platform::Error *error)
{
    return restore(false, error);
}

bool VRNSetPageLayoutCmd::redo(platform::Error *error)
{
    return restore(true, error);
}

void VRNSetPageLayoutCmd::doNotify()
{
    doNotifyItemsWithAffectedKeyPaths({QStringLiteral("attributes")});
    VRNModelCommand::doNotify();
}

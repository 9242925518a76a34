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
    m_oldDocumentAttributes = documentModel->documentAttributes();
    m_newDocumentAttributes = m_oldDocumentAttributes;
    m_newDocumentAttributes.insert(KPLDoublePageAttributeName, doublePages);
    m_newDocumentAttributes.insert(KPLRightFirstPageAttributeName, rightFirstPage);
    setItems({documentModel});
    return true;
}

bool VRNSetPageLayoutCmd::apply(bool newFlags, platform::Error *error)
{
    const auto model = firstItem<KPLDoc>();
    const auto layout =
        model ? platform::cachedPointerCast<KPLPageLayoutManager>(model->layoutPageManager())
              : nullptr;
    if (!layout)
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("documentModel"),
                                        QStringLiteral("it has no layout pages"));
    const auto flag = [](const QVariantMap &attributes, const QString &key) {
        return attributes.value(key).toBool();
    };
    const QVariantMap &from = newFlags ? m_oldDocumentAttributes : m_newDocumentAttributes;
    const QVariantMap &to = newFlags ? m_newDocumentAttributes : m_oldDocumentAttributes;
    const bool doublePages = flag(to, KPLDoublePageAttributeName);
    const bool rightFirstPage = flag(to, KPLRightFirstPageAttributeName);
    if (flag(from, KPLDoublePageAttributeName) == doublePages &&
        flag(from, KPLRightFirstPageAttributeName) == rightFirstPage)
        return VRNRefuseCommandArgument(error, className(), QStringLiteral("doublePages"),
                                        QStringLiteral("the document has that page layout"));
    if (const auto masters =
            platform::cachedPointerCast<KPLPageLayoutManager>(model->masterPageManager())) {
        masters->beginPageTransaction();
        masters->setDoublePages(doublePages);
        masters->setRightFirstPage(false);
        masters->reformatPageContainers();
        masters->endPageTransaction();
    }
    layout->beginPageTransaction();
    layout->setDoublePages(doublePages);
    layout->setRightFirstPage(rightFirstPage);
    layout->reformatPageContainers();
    layout->endPageTransaction();
    model->setAttribute(KPLDoublePageAttributeName, doublePages);
    model->setAttribute(KPLRightFirstPageAttributeName, rightFirstPage);
    return true;
}

bool VRNSetPageLayoutCmd::doCommand(platform::Error *error)
{
    if (!verifyArguments(error))
        return false;
    doNotify();
    return apply(true, error);
}

bool VRNSetPageLayoutCmd::undo(platform::Error *error)
{
    return apply(false, error);
}

bool VRNSetPageLayoutCmd::redo(platform::Error *error)
{
    return apply(true, error);
}

void VRNSetPageLayoutCmd::doNotify()
{
    doNotifyItemsWithAffectedKeyPaths({QStringLiteral("attributes")});
    VRNModelCommand::doNotify();
}

/*
 * Finds the pages that use a set of master spreads, gives them another master where needed, and
 * deletes the spreads through commands. The spreads are first reduced to a set of page containers,
 * and the pages of the master and layout sequences are matched against that set. The same search
 * answers whether a replacement is needed and later picks the pages to change. prepare() has to
 * come first, since the other methods work from the spreads and managers it stores.
 */
#include "Dialogs/VRNKPLReplaceMasterPageDialog/VRNKPLReplaceMasterPage.h"

#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModelCommands/Pages/VRNSetMasterPageContainerCmd.h"
#include "DocumentModelCommands/Spreads/VRNDeleteMasterSpreadCmd.h"

#include "Commands/ApplicationCommands.h"

#include <QSet>

using namespace platform;

namespace {

const QString ReplaceMasterTable = QStringLiteral("VRNKPLReplaceMasterPageDialogAdditional");

QString replaceMasterText(const QString &key)
{
    return VRNSorvinaAppKit::localizedString(key, ReplaceMasterTable);
}

QSet<KPLPageContainer *> replaceMasterContainers(const QList<KPLPageContainerRepresentationPtr> &l)
{
    // Null spreads and spreads without a container are skipped, and spreads that share a container
    // count once. The raw pointers serve for comparison and own nothing.
    QSet<KPLPageContainer *> containers;
    for (const auto &spread : l)
        if (const auto container = spread ? spread->pageContainer() : nullptr)
            containers.insert(container.get());
    return containers;
}

QList<KPLPageRepresentationPtr> replaceMasterUsers(const KPLPageLayoutManagerPtr &manager,
                                                   const QSet<KPLPageContainer *> &containers)
{
    QList<KPLPageRepresentationPtr> users;
    if (!manager)
        return users;
    // The enumerator signals its end with null. Pages without a master are passed over, and the
    // matches keep page order.
    KPLPageEnumerator pages = manager->pageEnumerator();
    while (const KPLPageRepresentationPtr page = pages.nextObject())
        if (const auto master = page->masterPageContainer();
            master && containers.contains(master.get()))
            users.append(page);
    return users;
}

} // namespace

void VRNKPLReplaceMasterPage::prepare(const QList<KPLPageContainerRepresentationPtr> &spreads,
                                      const KPLPageLayoutManagerPtr &masterPageManager,
                                      const KPLPageLayoutManagerPtr &layoutPageManager)
{
    // Nothing is worked out here: users and candidates are looked up anew at each call, so the
    // answers follow the document as it is then.
    m_spreads = spreads;
    m_masters = masterPageManager;
    m_layout = layoutPageManager;
}

bool VRNKPLReplaceMasterPage::shouldReplaceBeforeRemove() const
{
    const auto containers = replaceMasterContainers(m_spreads);
    return !replaceMasterUsers(m_masters, containers).isEmpty() ||
           !replaceMasterUsers(m_layout, containers).isEmpty();
}

QList<KPLPageContainerRepresentationPtr> VRNKPLReplaceMasterPage::replacementCandidates() const
{
    QList<KPLPageContainerRepresentationPtr> candidates;
    // Spreads are compared here as representations, not by container as in the search for users.
    // Those without a container are left out, so callers can read a candidate's container name
    // directly.
    if (m_masters)
        for (const auto &spread : m_masters->pageContainerRepresentations())
            if (spread && spread->pageContainer() && !m_spreads.contains(spread))
                candidates.append(spread);
    return candidates;
}

QString VRNKPLReplaceMasterPage::alertText() const
{
    // The wording with a name needs exactly one spread that has a container; other counts, zero
    // included, get the general text.
    if (m_spreads.size() == 1 && m_spreads.first()->pageContainer())
        return replaceMasterText(QStringLiteral("RemoveMasterPageAlertText"))
            .arg(m_spreads.first()->pageContainer()->name());
    return replaceMasterText(QStringLiteral("RemoveMasterPageAlertText2"));
}

QString VRNKPLReplaceMasterPage::replaceQuestion() const
{
    if (m_spreads.size() == 1 && m_spreads.first()->pageContainer())
        return replaceMasterText(QStringLiteral("RemoveAndReplaceTitle"))
            .arg(m_spreads.first()->pageContainer()->name());
    return replaceMasterText(QStringLiteral("RemoveAndReplaceTitle2"));
}

bool VRNKPLReplaceMasterPage::remove(Error *error) const
{
    // The document model is reached through the master page manager, so without that manager, or
    // with a model that is not a KPLDoc, no command is made and the result is false.
    const auto model =
        m_masters ? std::dynamic_pointer_cast<KPLDoc>(m_masters->documentModel()) : nullptr;
    if (!model)
        return false;
    const ObjectPtr target = model->baseDocumentOfModel();
    const QList<KPLPageContainerRepresentationPtr> spreads = m_spreads;
    return VRNAppKit::createAndProcessCommandOfClass(
        VRNDeleteMasterSpreadCmd::staticClass(),
        [&](const VRNCommandPtr &made, Error *prepError) {
            // The cast relies on the class passed as the first argument, so the two must be
            // changed together.
            auto &command = static_cast<VRNDeleteMasterSpreadCmd &>(*made);
            command.setTarget(target);
            command.setName(
                replaceMasterText(QStringLiteral("VRNKPLMasterPageDialogRemoveMasterPage")));
            return command.prepareWithDocumentModel(model, spreads, prepError);
        },
        error);
}

bool VRNKPLReplaceMasterPage::replaceAndRemove(const KPLPageContainerPtr &replacement,
                                               Error *error) const
{
    const auto model =
        m_masters ? std::dynamic_pointer_cast<KPLDoc>(m_masters->documentModel()) : nullptr;
    if (!model)
        return false;
    const ObjectPtr target = model->baseDocumentOfModel();
    // The set is built once, before a command runs, so both passes and the deletion refer to the
    // same spreads.
    const auto containers = replaceMasterContainers(m_spreads);
    const QList<KPLPageContainerRepresentationPtr> spreads = m_spreads;
    return VRNAppKit::processCommandSequenceWithBlock(
        [&](const VRNCommandSequencePtr &sequence, Error *blockError) {
            sequence->setTarget(target);
            // The name goes on the sequence, and the commands inside it are left unnamed, because
            // the sequence is the one undo step.
            sequence->setName(
                replaceMasterText(QStringLiteral("VRNKPLMasterPageDialogRemoveMasterPage")));
            // Master pages first, then layout pages, then the deletion.
            for (const KPLPageLayoutManagerPtr &manager : {m_masters, m_layout}) {
                // The list is complete before the command reassigns masters, so no enumeration is
                // running while pages change. If 3 layout pages and no master page use the
                // spreads, the master pass is skipped and the sequence holds one set-master
                // command and the deletion.
                const auto users = replaceMasterUsers(manager, containers);
                if (users.isEmpty())
                    continue;
                if (!VRNAppKit::createAndProcessCommandOfClass(
                        VRNSetMasterPageContainerCmd::staticClass(),
                        [&](const VRNCommandPtr &made, Error *prepError) {
                            made->setTarget(target);
                            // A null replacement is passed on as it is and leaves these pages
                            // without a master.
                            return static_cast<VRNSetMasterPageContainerCmd &>(*made)
                                .prepareWithPageLayoutManager(manager, users, replacement,
                                                              prepError);
                        },
                        blockError))
                    return false;
            }
            // The deletion comes last, when the pages found above no longer refer to the spreads.
            // Its result becomes the result of the whole block.
            return VRNAppKit::createAndProcessCommandOfClass(
                VRNDeleteMasterSpreadCmd::staticClass(),
                [&](const VRNCommandPtr &made, Error *prepError) {
                    made->setTarget(target);
                    return static_cast<VRNDeleteMasterSpreadCmd &>(*made).prepareWithDocumentModel(
                        model, spreads, prepError);
                },
                blockError);
        },
        error);
}

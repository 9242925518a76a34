/*
 * Removes styles from a style manager after asking the user, and first replaces them by another
 * style where that is required. removeStyles() bundles the request into a configuration and picks
 * one of two paths: a plain confirmation, or a window for choosing the replacement. Both end in
 * commands aimed at the request's document, and the replacement path runs its commands in one
 * sequence that finishes with the same removal step. The completion handler gets true with an
 * empty error when the user declines, so true doesn't prove that styles were removed.
 */
#include "Styles/VRNKPLStyleRemoveDialog/VRNKPLStyleRemoveDialog.h"

#include "Styles/VRNKPLStyleRemoveDialog/VRNKPLStyleReplacementWindowController.h"
#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLGenericStyle/KPLGenericStyle.h"
#include "DocumentModel/KPLStyleManager/KPLGenericStyleManager.h"
#include "DocumentModelCommands/Styles/VRNRemoveStyleCmd.h"
#include "DocumentModelCommands/Styles/VRNReplaceStyleCmd.h"

#include "AppKitExtensions/AlertSuppression.h"
#include "Commands/ApplicationCommands.h"
#include "Commands/VRNCommandSequence/VRNCommandSequence.h"

#include "Interface/Alert.h"
#include "Runtime/IndexSet.h"

#include <QStringList>

using namespace platform;

namespace {

const QString RemoveDialogTable = QStringLiteral("VRNKPLStyleRemoveDialogAdditional");

QString removeDialogText(const QString &key)
{
    return VRNSorvinaAppKit::localizedString(key, RemoveDialogTable);
}

QString removeDialogTypeName(const VRNKPLStyleReplacementConfiguration &configuration)
{
    const auto &manager = configuration.styleManager();
    return manager ? manager->managedStyleTypeName() : QString();
}

// A null style adds an empty name and keeps its separator, so the number of entries still matches
// the number of styles.
QString removeDialogJoinedNames(const QList<KPLGenericStylePtr> &styles)
{
    QStringList names;
    for (const auto &style : styles)
        names.append(style ? style->name() : QString());
    return names.join(QStringLiteral(", "));
}

// The format with the type name and the style names; arg() keeps "%" in
// names as it stands.
QString removeDialogFormat(const QString &key,
                           const VRNKPLStyleReplacementConfiguration &configuration)
{
    // The localized format takes the type name as its first placeholder and the names as its
    // second. Translations may put them in another order but need both numbers.
    const auto &styles = configuration.stylesToRemove();
    const QString names = styles.size() == 1 ? (styles.first() ? styles.first()->name() : QString())
                                             : removeDialogJoinedNames(styles);
    return removeDialogText(key).arg(removeDialogTypeName(configuration), names);
}

// The document the commands go to: the request's, else the one of the
// manager's model, so that a removal never lands on another document that
// happens to be current.
ObjectPtr removeDialogCommandTarget(const VRNKPLStyleReplacementConfiguration &configuration)
{
    if (configuration.document())
        return configuration.document();
    const auto &manager = configuration.styleManager();
    const auto model = manager ? manager->documentModel() : nullptr;
    // With neither a document nor a model the answer is null, and the callers then leave the
    // command's target as it is.
    return model ? model->baseDocumentOfModel() : nullptr;
}

// Compares addresses, so another style with the same name or content doesn't count as contained.
bool removeDialogContainsIdentical(const QList<KPLGenericStylePtr> &styles,
                                   const KPLGenericStyle *style)
{
    return std::any_of(styles.begin(), styles.end(),
                       [style](const KPLGenericStylePtr &s) { return s.get() == style; });
}

} // namespace

QString VRNKPLStyleRemoveDialog::errorDomain()
{
    return QStringLiteral("org.vrn.Sorvina.VRNSorvinaAppKitErrorDomain");
}

VRNKPLStyleRemoveDialog &VRNKPLStyleRemoveDialog::sharedStyleRemoveDialog()
{
    // Created at the first call and never deleted, so no destructor runs for it at program exit.
    static VRNKPLStyleRemoveDialog *dialog = new VRNKPLStyleRemoveDialog;
    return *dialog;
}

std::shared_ptr<VRNKPLStyleReplacementWindowController>
VRNKPLStyleRemoveDialog::replacementWindowController()
{
    // The window controller is created on first use and kept, so later replacements run in the
    // same one and must set its title and styles anew.
    if (!m_replacementWindowController)
        m_replacementWindowController = create<VRNKPLStyleReplacementWindowController>();
    return m_replacementWindowController;
}

// One style that doesn't allow silent replacement is enough to return the whole list. If A, B and
// C need a replacement and only B insists on asking, all three are returned and get the chosen
// style. If none insists, or there is no manager, the list is empty and removeStyles() takes the
// confirmation path.
QList<KPLGenericStylePtr> VRNKPLStyleRemoveDialog::stylesNeedingExplicitReplacement(
    const VRNKPLStyleReplacementConfiguration &configuration)
{
    const auto &manager = configuration.styleManager();
    if (!manager)
        return {};
    const QList<KPLGenericStylePtr> needing =
        manager->stylesThatNeedReplacementBeforeRemovingStyles(configuration.stylesToRemove());
    for (const auto &style : needing)
        if (!style->allowSilentReplacement())
            return needing;
    return {};
}

QList<KPLGenericStylePtr> VRNKPLStyleRemoveDialog::replacementCandidates(
    const VRNKPLStyleReplacementConfiguration &configuration)
{
    const auto &styles = configuration.stylesToRemove();
    const auto &manager = configuration.styleManager();
    QList<KPLGenericStylePtr> candidates;
    if (styles.isEmpty() || !styles.first() || !manager)
        return candidates;
    const Class &kind = styles.first()->objectClass();
    // A candidate must have exactly the class of the first style to remove, as class objects are
    // compared by address and a subclass doesn't match. Styles being removed are left out: with A,
    // B and C of one class and A to be removed, B and C remain.
    for (const auto &style : manager->styles())
        if (&style->objectClass() == &kind && !removeDialogContainsIdentical(styles, style.get()))
            candidates.append(style);
    return candidates;
}

QString
VRNKPLStyleRemoveDialog::confirmationText(const VRNKPLStyleReplacementConfiguration &configuration)
{
    // The singular text is for exactly one style. Any other count takes the text for several.
    return removeDialogFormat(configuration.stylesToRemove().size() == 1
                                  ? QStringLiteral("RemoveStyleAlertText")
                                  : QStringLiteral("RemoveStyleAlertMultiplyText"),
                              configuration);
}

QString
VRNKPLStyleRemoveDialog::replacementTitle(const VRNKPLStyleReplacementConfiguration &configuration)
{
    return removeDialogFormat(configuration.stylesToRemove().size() == 1
                                  ? QStringLiteral("RemoveAndReplaceTitle")
                                  : QStringLiteral("RemoveAndReplaceMultiplyTitle"),
                              configuration);
}

QString VRNKPLStyleRemoveDialog::suppressionIdentifier(
    const VRNKPLStyleReplacementConfiguration &configuration)
{
    const auto &manager = configuration.styleManager();
    // The class name is part of the identifier, so each class of managed styles gets its own and
    // one kind of style doesn't share it with another.
    return QStringLiteral("VRNKplStyle%1RemoveStyleIdentifier")
        .arg(manager ? manager->managedStyleClassName() : QString());
}

void VRNKPLStyleRemoveDialog::removeStyles(const QList<KPLGenericStylePtr> &styles,
                                           const KPLGenericStyleManagerPtr &styleManager,
                                           const ObjectPtr &document,
                                           const std::shared_ptr<UndoManager> &undoManager,
                                           const QString &actionName,
                                           const CompletionHandler &completionHandler)
{
    // The configuration lives on this function's stack and the callbacks further down capture it
    // by reference. They have to run before this call returns, so neither dialog can become
    // asynchronous without copying what they capture.
    const VRNKPLStyleReplacementConfiguration configuration(styles, styleManager, document,
                                                            undoManager, actionName);
    const QList<KPLGenericStylePtr> needing = stylesNeedingExplicitReplacement(configuration);
    if (needing.isEmpty())
        showConfirmation(configuration, completionHandler);
    else
        showReplacement(configuration, needing, completionHandler);
}

void VRNKPLStyleRemoveDialog::showConfirmation(
    const VRNKPLStyleReplacementConfiguration &configuration,
    const CompletionHandler &completionHandler)
{
    // With nothing to remove no alert appears and the completion handler isn't called.
    // showReplacement() does the same.
    if (configuration.stylesToRemove().isEmpty())
        return;
    VRNBeginModalAlert(
        removeDialogText(QStringLiteral("RemoveStyleAlertTitle")),
        removeDialogText(QStringLiteral("YES")), removeDialogText(QStringLiteral("NO")), QString(),
        suppressionIdentifier(configuration), FirstButtonReturn,
        [&](const VRNAlertPtr &, int returnCode) {
            // Declining isn't an error: the handler gets true and no command is created.
            if (returnCode != FirstButtonReturn) {
                completionHandler(true, Error());
                return;
            }
            Error error;
            const bool removed = performRemoval(configuration, &error);
            completionHandler(removed, removed ? Error() : error);
        },
        confirmationText(configuration));
}

void VRNKPLStyleRemoveDialog::showReplacement(
    const VRNKPLStyleReplacementConfiguration &configuration,
    const QList<KPLGenericStylePtr> &needing, const CompletionHandler &completionHandler)
{
    if (configuration.stylesToRemove().isEmpty())
        return;
    const QList<KPLGenericStylePtr> candidates = replacementCandidates(configuration);
    // With no other style of the class left to take over, the user is only told so. Nothing is
    // removed, and the handler gets true as after a cancel.
    if (candidates.isEmpty()) {
        Alert alert;
        alert.setAlertStyle(AlertStyle::Informational);
        alert.setMessageText(removeDialogText(QStringLiteral("RemoveLastObjectAlertTitle")));
        // first() requires a non-empty list, which the check at the top of the method guarantees.
        // The element itself may be null and then gives an empty name.
        const auto &first = configuration.stylesToRemove().first();
        alert.setInformativeText(
            removeDialogText(QStringLiteral("RemoveLastObjectAlertText"))
                .arg(removeDialogTypeName(configuration), first ? first->name() : QString()));
        alert.runModal();
        completionHandler(true, Error());
        return;
    }
    const auto window = replacementWindowController();
    window->setTitle(replacementTitle(configuration));
    window->setReplacementStyleArray(candidates);
    window->runModalWithCompletionHandler([&](long returnCode, const KPLGenericStylePtr &selected) {
        if (returnCode != ReplaceReturnCode) {
            completionHandler(true, Error());
            return;
        }
        Error error;
        // All styles are checked before the first command is created, so a refused choice leaves
        // the document untouched. The selection may be null, which the check refuses as long as
        // some style needs replacing.
        if (!validateReplacement(selected, needing, configuration, &error)) {
            completionHandler(false, error);
            return;
        }
        const bool replaced = performReplacement(configuration, needing, selected, &error);
        completionHandler(replaced, replaced ? Error() : error);
    });
}

// Used on its own after a confirmation and as the last step of performReplacement(). It reports
// failure through its result and the error argument, and leaves calling the completion handler to
// its callers.
bool VRNKPLStyleRemoveDialog::performRemoval(
    const VRNKPLStyleReplacementConfiguration &configuration, Error *error)
{
    const auto &manager = configuration.styleManager();
    const ObjectPtr target = removeDialogCommandTarget(configuration);
    return VRNAppKit::createAndProcessCommandOfClass(
        VRNRemoveStyleCmd::staticClass(),
        [&](const VRNCommandPtr &command, Error *prepError) {
            // The command takes positions in the manager's list, not styles. They are looked up
            // while the command is being prepared, so after a replacement they match the list as
            // it is then. Protected styles are passed over: with A, a protected B and C listed, a
            // request to remove B and C yields only index 2.
            IndexSet indexes;
            const QList<KPLGenericStylePtr> listed =
                manager ? manager->styles() : QList<KPLGenericStylePtr>();
            for (qsizetype i = 0; i < listed.size(); ++i)
                if (!listed[i]->isProtected() &&
                    removeDialogContainsIdentical(configuration.stylesToRemove(), listed[i].get()))
                    indexes.add(qint64(i));
            // The target is set before preparing, so the command already has its document when
            // prepareWithStyleManager() runs.
            if (target)
                command->setTarget(target);
            const bool prepared =
                static_cast<VRNRemoveStyleCmd &>(*command).prepareWithStyleManager(manager, indexes,
                                                                                   prepError);
            command->setName(configuration.actionName());
            return prepared;
        },
        error);
}

bool VRNKPLStyleRemoveDialog::validateReplacement(
    const KPLGenericStylePtr &replacement, const QList<KPLGenericStylePtr> &needing,
    const VRNKPLStyleReplacementConfiguration &configuration, Error *error)
{
    const auto &manager = configuration.styleManager();
    // A single refusal rejects the replacement for the whole group. An empty list passes, since
    // there is nothing to refuse.
    for (const auto &style : needing) {
        if (!replacement || !manager || !manager->canReplaceStyle(style, replacement, {})) {
            if (error)
                *error =
                    Error::withDescription(errorDomain(), ReplacementRefused,
                                           removeDialogText(QStringLiteral("ReplacementRefused")));
            return false;
        }
    }
    return true;
}

// Expects a request that validateReplacement() has accepted: the manager is used below without a
// null check.
bool VRNKPLStyleRemoveDialog::performReplacement(
    const VRNKPLStyleReplacementConfiguration &configuration,
    const QList<KPLGenericStylePtr> &needing, const KPLGenericStylePtr &replacement, Error *error)
{
    const auto &manager = configuration.styleManager();
    const ObjectPtr target = removeDialogCommandTarget(configuration);
    return VRNAppKit::processCommandSequenceWithBlock(
        [&](const VRNCommandSequencePtr &sequence, Error *blockError) {
            sequence->setName(configuration.actionName());
            // Replacing comes before removing, because the styles in this list must have a
            // successor before they go. The first failure ends the block with false, and the
            // removal is then not attempted.
            for (const auto &style : needing) {
                const bool replaced = VRNAppKit::createAndProcessCommandOfClass(
                    VRNReplaceStyleCmd::staticClass(),
                    [&](const VRNCommandPtr &command, Error *prepError) {
                        // The list is read again for each style, so an index never relies on the
                        // state before the previous command.
                        const QList<KPLGenericStylePtr> listed = manager->styles();
                        qint64 index = -1;
                        for (qsizetype i = 0; i < listed.size() && index < 0; ++i)
                            if (listed[i] == style)
                                index = qint64(i);
                        // A style that is no longer listed can't be addressed by index, so
                        // preparation fails with the same error as a refused replacement.
                        if (index < 0) {
                            if (prepError)
                                *prepError = Error::withDescription(
                                    errorDomain(), ReplacementRefused,
                                    removeDialogText(QStringLiteral("ReplacementRefused")));
                            return false;
                        }
                        if (target)
                            command->setTarget(target);
                        return static_cast<VRNReplaceStyleCmd &>(*command).prepareWithStyleManager(
                            manager, index, replacement, prepError);
                    },
                    blockError);
                if (!replaced)
                    return false;
            }
            // The removal gets the block's own error pointer, so its failure is reported like that
            // of a replacement.
            return performRemoval(configuration, blockError);
        },
        error);
}

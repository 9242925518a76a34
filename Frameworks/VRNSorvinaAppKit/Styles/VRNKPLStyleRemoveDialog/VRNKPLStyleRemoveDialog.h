#pragma once

#include "Styles/VRNKPLStyleRemoveDialog/VRNKPLStyleReplacementConfiguration.h"

#include "Runtime/Error.h"

#include <functional>

class VRNKPLStyleReplacementWindowController;

// Removes styles from a style manager on the user's behalf. Styles that
// objects of the document still use may first have to be replaced by another
// style of exactly their class: the dialog asks either for a plain
// confirmation or, in the replacement window, for the style to use instead.
// A removal is one command; a replacement with the removal is one command
// sequence, so either is one undo step named with the caller's action name.
// Protected styles are never removed.
//
// The completion handler runs once, before removeStyles returns (the alert
// and the window are modal): true without error when the styles went or the
// user declined; false with the error when a command failed or the chosen
// replacement was refused (code ReplacementRefused). With no styles it is not
// called. Main thread only.
class VRNKPLStyleRemoveDialog
{
public:
    using CompletionHandler = std::function<void(bool success, const platform::Error &error)>;

    static QString errorDomain(); // "….Sorvina.VRNSorvinaAppKitErrorDomain"
    static constexpr qint64 ReplacementRefused = 4000;
    // The return code of the replacement window's confirming button.
    static constexpr int ReplaceReturnCode = 1;

    // The process's one dialog (its replacement window is reused).
    static VRNKPLStyleRemoveDialog &sharedStyleRemoveDialog();

    void removeStyles(const QList<std::shared_ptr<KPLGenericStyle>> &styles,
                      const std::shared_ptr<KPLGenericStyleManager> &styleManager,
                      const platform::ObjectPtr &document,
                      const std::shared_ptr<platform::UndoManager> &undoManager,
                      const QString &actionName, const CompletionHandler &completionHandler);

    std::shared_ptr<VRNKPLStyleReplacementWindowController> replacementWindowController();

    // ---- The steps, each usable on its own
    // The used styles that must be replaced before the removal; empty when
    // a plain confirmation does (nothing used, or every user accepts a
    // silent replacement).
    static QList<std::shared_ptr<KPLGenericStyle>>
    stylesNeedingExplicitReplacement(const VRNKPLStyleReplacementConfiguration &configuration);
    // The manager's styles of exactly the first style's class that are not
    // among the styles to remove, in list order.
    static QList<std::shared_ptr<KPLGenericStyle>>
    replacementCandidates(const VRNKPLStyleReplacementConfiguration &configuration);
    static QString confirmationText(const VRNKPLStyleReplacementConfiguration &configuration);
    static QString replacementTitle(const VRNKPLStyleReplacementConfiguration &configuration);
    // The key under which the user switches the confirmation off, per kind.
    static QString suppressionIdentifier(const VRNKPLStyleReplacementConfiguration &configuration);

    // One remove command for the unprotected styles to remove.
    static bool performRemoval(const VRNKPLStyleReplacementConfiguration &configuration,
                               platform::Error *error);
    // Whether every owner of each style accepts the replacement (a null
    // replacement is refused).
    static bool validateReplacement(const std::shared_ptr<KPLGenericStyle> &replacement,
                                    const QList<std::shared_ptr<KPLGenericStyle>> &needing,
                                    const VRNKPLStyleReplacementConfiguration &configuration,
                                    platform::Error *error);
    // One sequence: each needing style replaced, then the removal. A failure
    // aborts the sequence, so nothing of it stays done.
    static bool performReplacement(const VRNKPLStyleReplacementConfiguration &configuration,
                                   const QList<std::shared_ptr<KPLGenericStyle>> &needing,
                                   const std::shared_ptr<KPLGenericStyle> &replacement,
                                   platform::Error *error);

private:
    VRNKPLStyleRemoveDialog() = default;
    void showConfirmation(const VRNKPLStyleReplacementConfiguration &configuration,
                          const CompletionHandler &completionHandler);
    void showReplacement(const VRNKPLStyleReplacementConfiguration &configuration,
                         const QList<std::shared_ptr<KPLGenericStyle>> &needing,
                         const CompletionHandler &completionHandler);

    std::shared_ptr<VRNKPLStyleReplacementWindowController> m_replacementWindowController;
};

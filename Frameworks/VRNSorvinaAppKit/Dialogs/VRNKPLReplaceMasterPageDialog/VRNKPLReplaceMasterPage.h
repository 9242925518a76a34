#pragma once

#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"

#include "Runtime/Error.h"

#include <QList>
#include <QString>

#include <memory>

class KPLPageContainer;
class KPLPageLayoutManager;

// Removing master spreads. When no page (master or layout) uses any of them
// a confirmation is enough and one delete command removes them. When pages
// use them, those pages are given a replacement spread (or none) and the
// spreads are deleted, master pages first, then layout pages, then the
// deletion, all in one command sequence: one undo step named "Remove Master
// Page" that restores the spreads and every page's master. A failing step
// rolls the whole sequence back. Main thread.
class VRNKPLReplaceMasterPage
{
public:
    // The spreads to remove and the document's two sequences.
    void prepare(const QList<KPLPageContainerRepresentationPtr> &spreads,
                 const std::shared_ptr<KPLPageLayoutManager> &masterPageManager,
                 const std::shared_ptr<KPLPageLayoutManager> &layoutPageManager);
    const QList<KPLPageContainerRepresentationPtr> &spreads() const { return m_spreads; }
    const std::shared_ptr<KPLPageLayoutManager> &masterPageManager() const { return m_masters; }

    // Whether any page uses one of the spreads.
    bool shouldReplaceBeforeRemove() const;
    // The master spreads that may replace them, in order: every one that is
    // not being removed.
    QList<KPLPageContainerRepresentationPtr> replacementCandidates() const;
    // The confirmation text and the replacement question, for one spread
    // (naming it) or several.
    QString alertText() const;
    QString replaceQuestion() const;

    // The plain deletion: one command.
    bool remove(platform::Error *error) const;
    // Pages that use the spreads get the replacement (null: no master), then
    // the spreads go; one step.
    bool replaceAndRemove(const std::shared_ptr<KPLPageContainer> &replacement,
                          platform::Error *error) const;

private:
    QList<KPLPageContainerRepresentationPtr> m_spreads;
    std::shared_ptr<KPLPageLayoutManager> m_masters;
    std::shared_ptr<KPLPageLayoutManager> m_layout;
};

#pragma once

#include <QList>

#include <memory>
#include <utility>

class KPLContentPipe;
class KPLContentRepresentation;

// The pipes that the members of some chains hold at one moment. Undoing
// and redoing a cut or a link rebuilds the chains with the pipe operations,
// which hand a chain a new pipe (and text) on one side; restoring gives
// each chain back the pipe, content and text storage it held at that
// moment, with the text it holds now, so that the undo steps recorded on
// those objects (text edits, typing) act on the chain's text again.
class VRNPipeAssignment
{
public:
    VRNPipeAssignment() = default;

    // Every member of the pipes of the representations given.
    static VRNPipeAssignment
    ofChainsOf(const QList<std::shared_ptr<KPLContentRepresentation>> &representations);
    // The members recorded, with the pipes they hold now.
    VRNPipeAssignment now() const;

    bool isEmpty() const { return m_entries.isEmpty(); }

    // Each chain whose members were recorded with one pipe, and that holds
    // another one now, moves to the recorded pipe when that pipe has no
    // members.
    void restore() const;

private:
    QList<std::pair<std::shared_ptr<KPLContentRepresentation>, std::shared_ptr<KPLContentPipe>>>
        m_entries;
};

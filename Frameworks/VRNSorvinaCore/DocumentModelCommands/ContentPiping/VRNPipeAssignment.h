#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "Runtime/Range.h"
#include "Text/AttributedString.h"

#include <memory>
#include <utility>
#include <vector>

class KPLContentPipe;
class KPLContentRepresentation;
class KPLGenericStyleRepresentation;
class VRNTextStorage;

// The pipes that the members of some chains hold at one moment. Undoing
// and redoing a cut or a link rebuilds the chains with the pipe operations,
// which hand a chain a new pipe (and text) on one side; restoring gives
// each chain back the pipe, content and text storage it held at that
// moment, with the text it holds now, so that the undo steps recorded on
// those objects (text edits, typing) act on the chain's text again. The
// texts of the chains are recorded with the very values of their runs:
// cutting a text gives its second part copies of its style representations
// and attachments, and joining keeps them, so restoring puts back the
// values each text held at that moment where it holds the same characters.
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
    struct TextRuns
    {
        std::shared_ptr<KPLContentPipe> pipe;
        QString string;
        std::vector<std::pair<platform::Range, platform::AttributeDictionary>> runs;
        std::vector<std::pair<std::shared_ptr<KPLGenericStyleRepresentation>, QStringList>> hints;
    };
    void recordTexts();
    void restoreTexts() const;

    QList<std::pair<std::shared_ptr<KPLContentRepresentation>, std::shared_ptr<KPLContentPipe>>>
        m_entries;
    std::vector<TextRuns> m_texts;
};

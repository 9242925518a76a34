#pragma once

#include "Text/TextView.h"

#include <QStringList>

namespace platform {

class Control;

// Told about the editing of a text field in its window's field editor. Every
// method is optional.
class ControlTextEditingDelegate
{
public:
    virtual ~ControlTextEditingDelegate() = default;
    virtual bool controlTextShouldBeginEditing(Control &, TextView &) { return true; }
    virtual bool controlTextShouldEndEditing(Control &, TextView &) { return true; }
    virtual void controlTextDidBeginEditing(Control &, TextView &) {}
    virtual void controlTextDidChange(Control &, TextView &) {}
    virtual void controlTextDidEndEditing(Control &, TextView &, TextMovement) {}
    // A command of the field editor; true when handled here.
    virtual bool controlTextViewDoCommandBySelector(Control &, TextView &, const QString &)
    {
        return false;
    }
    // Completion candidates for the partial word; *index the one offered.
    virtual QStringList controlTextViewCompletions(Control &, TextView &, const QStringList &words,
                                                   const Range &, long *)
    {
        return words;
    }
};

} // namespace platform

#pragma once

#include "Interface/PopUpButton.h"

#include <QList>

// A pop-up of the styles of a document: its content is a list of style view
// models (or styles), each item titled with the style's name, showing the
// view model's swatch where it has one (colours), the selected item showing
// it too. A value that is no item of the list selects the item whose style
// has the same values (a colour taken from text attributes selects the
// document colour of that value). Without a selection, or with a value no
// style matches, the button shows the no-selection text. Main thread.
class VRNStylePopUpButton : public platform::PopUpButton
{
    PLATFORM_OBJECT(VRNStylePopUpButton, platform::PopUpButton)

public:
    using platform::PopUpButton::PopUpButton;

    void setContent(const QList<platform::ObjectPtr> &content);
    const QList<platform::ObjectPtr> &content() const { return m_content; }
    // The text shown without a selection (the localized "No Selection"
    // unless one is given).
    QString noSelectionPlaceholder() const;
    void setNoSelectionPlaceholder(const QString &text) { m_placeholder = text; }

    // The item of the value: the item of that very style or view model, else
    // the first whose style matches the value; -1 when none does.
    int indexOfItemForObject(const platform::ObjectPtr &object) const;
    // Selects the value's item, or shows the no-selection text.
    void setSelectedObject(const platform::ObjectPtr &object);
    // The style of the selected item, or null.
    platform::ObjectPtr selectedStyle() const;
    bool showsNoSelection() const { return m_showsPlaceholder; }

private:
    void rebuildItems();

    QList<platform::ObjectPtr> m_content;
    QString m_placeholder;
    bool m_showsPlaceholder = false;
};

#pragma once

#include "Interface/PopUpButton.h"

#include <QList>

// A pop-up of the styles of a document: its content is a list of style view
// models (or styles), each item titled with the style's name, showing the
// view model's swatch where it has one (colours), the selected item showing
// it too. A value that is no item of the list selects the item whose style
// has the same values (a colour taken from text attributes selects the
// document colour of that value). Without a selection, or with a value no
// style matches, the button shows the no-selection text. A button that may
// answer "no style" lists an item of its own for it first, which a null
// value selects. Main thread.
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
    // The title of the item standing for no style; a null text (the
    // default) lists no such item.
    QString noStyleItemTitle() const { return m_noStyleTitle; }
    void setNoStyleItemTitle(const QString &title);

    // The item of the value: the item of that very style or view model, else
    // the first whose style matches the value; -1 when none does. A null
    // value answers the no-style item, or -1 without one.
    int indexOfItemForObject(const platform::ObjectPtr &object) const;
    // Selects the value's item, or shows the no-selection text.
    void setSelectedObject(const platform::ObjectPtr &object);
    // The style of the selected item; null for the no-style item and the
    // no-selection text.
    platform::ObjectPtr selectedStyle() const;
    // The no-selection text is the selected item (the user may have chosen
    // a style since it was shown).
    bool showsNoSelection() const { return m_showsPlaceholder && indexOfSelectedItem() == 0; }

private:
    void rebuildItems();
    // The items before the content's: the no-selection text and the
    // no-style item, where shown.
    int leadingItems() const;

    QList<platform::ObjectPtr> m_content;
    QString m_placeholder;
    QString m_noStyleTitle;
    bool m_showsPlaceholder = false;
};

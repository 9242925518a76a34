#pragma once

#include "Inspectors/DDVContentSubPane/DDVContentSubPane.h"

#include <QList>

#include <memory>

class QORLocaleEntity;

// The text settings of the selected text frames: columns, gutter, the
// distances of the text from the frame's edges and the language of the
// text. The language menu offers the languages the program can hyphenate,
// by name, after "Default" (no language of the text's own: its paragraph
// styles or the user's language decide); choosing one sets the language of
// every selected frame's text as one undo step, and the text is laid out
// and hyphenated anew in it. The Hyphenate box turns the breaking of words
// at the line ends on and off for the whole text of the selected frames.
class DDVTextContentInspectorViewController : public DDVContentSubPane
{
    PLATFORM_OBJECT(DDVTextContentInspectorViewController, DDVContentSubPane)

    DDVTextContentInspectorViewController() = default;

    QString identifier() const override
    {
        return QStringLiteral("DDVTextContentInspectorViewController");
    }
    bool supportsMultipleSelection() const override { return true; }
    QString inspectedTypeHandlerClassName() const override
    {
        return QStringLiteral("KPLTextFrameTypeHandler");
    }

    // The languages listed after the first entry and the separator.
    const QList<std::shared_ptr<QORLocaleEntity>> &localeEntities() const
    {
        return m_localeEntities;
    }
    std::shared_ptr<platform::PopUpButton> languagesPopupButton() const { return m_languagesPopup; }
    // The represented object of the separator below the first entry.
    static QString separatorMarker() { return QStringLiteral("__SEP__"); }

    std::shared_ptr<platform::Button> hyphenateBox() const { return m_hyphenateBox; }

    // The action of the language menu.
    void takeLanguage(platform::Object *sender);
    // The action of the Hyphenate box.
    void takeHyphenation(platform::Object *sender);
    void showValues() override;

protected:
    void loadView() override;

private:
    // Fills the menu: "Default", the separator, the languages, and the
    // shown language when the list lacks it.
    void fillLanguageMenu(const QString &shownIdentifier);

    std::shared_ptr<platform::PopUpButton> m_languagesPopup;
    std::shared_ptr<platform::Button> m_hyphenateBox;
    QList<std::shared_ptr<QORLocaleEntity>> m_localeEntities;
};

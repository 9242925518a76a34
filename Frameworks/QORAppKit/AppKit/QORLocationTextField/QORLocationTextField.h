#pragma once

#include "AppKit/QORFieldEditor/QORFieldEditor.h"
#include "Interface/Control.h"

#include <QImage>
#include <QUrl>

// The field editor of location fields: in an empty field every command beeps
// and does nothing; otherwise it completes like any completing editor.
class QORLocationTextFieldEditor : public QORFieldEditor
{
    PLATFORM_OBJECT(QORLocationTextFieldEditor, QORFieldEditor)

public:
    QORLocationTextFieldEditor() = default;
    explicit QORLocationTextFieldEditor(const platform::Rect &frame) : QORFieldEditor(frame) {}
    void doCommandBySelector(const QString &command) override;
};

// An address bar: a one-line field for a URL with the site's icon (or a
// search or network sign) at its left, a reload button that turns into a stop
// button while a page loads at its right, and a translucent bar that grows
// across the field with the loading progress. Typed text is read as a URL.
class QORLocationTextField : public platform::TextField
{
    PLATFORM_OBJECT(QORLocationTextField, platform::TextField)

public:
    // The width of the icon area and of the button area.
    static constexpr double kSideWidth = 20;

    QORLocationTextField() = default;
    explicit QORLocationTextField(const platform::Rect &frame) : platform::TextField(frame) {}
    void init() override;

    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    QUrl reflectedURL() const { return m_reflectedURL; }
    // Also shows the URL's text in the field.
    void setReflectedURL(const QUrl &url);
    QString reloadAction() const { return m_reloadAction; }
    void setReloadAction(const QString &action) { m_reloadAction = action; }
    QString cancelAction() const { return m_cancelAction; }
    void setCancelAction(const QString &action) { m_cancelAction = action; }
    bool showsReloadButton() const { return m_showsReloadButton; }
    void setShowsReloadButton(bool on);
    bool showsSearchButton() const { return m_showsSearchButton; }
    void setShowsSearchButton(bool on);
    // The loading progress, 0 to 1; 0 is idle.
    double progress() const { return m_progress; }
    void setProgress(double value);
    bool isLoading() const { return m_progress != 0; }

    std::shared_ptr<platform::Button> reloadOrCancelButton() const { return m_button; }
    // The text area: the field less the icon area and, with the button shown,
    // the button area.
    platform::Rect titleRect() const;
    void setFrame(const platform::Rect &frame) override;

    // A window's field editor for location fields.
    static std::shared_ptr<QORLocationTextFieldEditor>
    installEditorInWindow(platform::Window &window);

    // The button's click: idle, back to the reflected URL and reload; loading,
    // cancel.
    void reloadOrCancel(platform::Object *sender);

private:
    void layoutParts();
    void updateButton();

    QImage m_image;
    QUrl m_reflectedURL;
    QString m_reloadAction;
    QString m_cancelAction;
    bool m_showsReloadButton = true;
    bool m_showsSearchButton = true;
    double m_progress = 0;
    std::shared_ptr<platform::Button> m_button;
    std::shared_ptr<platform::View> m_icon;
    std::shared_ptr<platform::View> m_progressBar;
};

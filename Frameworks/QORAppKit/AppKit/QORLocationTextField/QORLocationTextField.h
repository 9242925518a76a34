#pragma once

#include "AppKit/QORFieldEditor/QORFieldEditor.h"
#include "AppKit/QORLocationTextField/QORLocationTextFieldCell.h"
#include "Interface/Control.h"
#include "Interface/TextField.h"

#include <QImage>
#include <QUrl>

class QORLocationTextFieldEditor;

// An address bar: a one-line field for a URL with the site's icon (or a
// search or network sign) at its left, a reload button that turns into a stop
// button while a page loads at its right, and a translucent bar that grows
// across the field with the loading progress. Typed text is read as a URL.
// A click in the button area works the button; anywhere else it edits the
// text, with the whole URL selected.
class QORLocationTextField : public platform::TextField
{
    PLATFORM_OBJECT(QORLocationTextField, platform::TextField)

public:
    QORLocationTextField() = default;
    explicit QORLocationTextField(const platform::Rect &frame) : platform::TextField(frame) {}
    void init() override;

    std::shared_ptr<QORLocationTextFieldCell> locationCell() const;

    QImage image() const { return locationCell()->image(); }
    void setImage(const QImage &image);
    QUrl reflectedURL() const { return locationCell()->reflectedURL(); }
    // Also shows the URL's text in the field.
    void setReflectedURL(const QUrl &url);
    QString reloadAction() const { return locationCell()->reloadAction(); }
    void setReloadAction(const QString &action) { locationCell()->setReloadAction(action); }
    QString cancelAction() const { return locationCell()->cancelAction(); }
    void setCancelAction(const QString &action) { locationCell()->setCancelAction(action); }
    bool showsReloadButton() const { return locationCell()->showsReloadButton(); }
    void setShowsReloadButton(bool on);
    bool showsSearchButton() const { return locationCell()->showsSearchButton(); }
    void setShowsSearchButton(bool on);
    // The loading progress, 0 to 1; 0 is idle.
    double progress() const { return locationCell()->progressValue(); }
    void setProgress(double value);
    bool isLoading() const { return progress() != 0; }

    // The text area: the field less the icon area and, with the button shown,
    // the button area.
    platform::Rect titleRect() const;
    // The button area (the zero rectangle while hidden).
    platform::Rect reloadButtonRect() const;

    // A window's field editor for location fields.
    static std::shared_ptr<QORLocationTextFieldEditor>
    installEditorInWindow(platform::Window &window);

    // The button's click: idle, back to the reflected URL and reload; loading,
    // cancel.
    void reloadOrCancel(platform::Object *sender);

protected:
    platform::Rect editingFrame() const override;

private:
    friend class LocationMouseFilter;
    void redisplay();
};

#pragma once

#include "AppKit/QORLocationTextField/QORLocationTextField.h"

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

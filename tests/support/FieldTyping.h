#pragma once

// Typing into a text field as a user does: a click into it, select all,
// the text, Return (or the key given: Tab in a dialog, where Return would
// also press its OK), then a few turns of the event loop.
// Header-only: the test programs that use it link the platform library.

#include "Interface/TextField.h"

#include "TestSupport.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace testsupport {

inline void typeIntoTextField(platform::TextField &field, const QString &text, int spinMs = 20,
                              Qt::Key ending = Qt::Key_Return)
{
    QWidget *widget = field.controlWidget();
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    if (!field.currentEditor()) {
        ASSERT_TRUE(field.selectText(nullptr));
    }
    QWidget *editor = field.currentEditor()->widget();
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, ending);
    spinEventLoop(spinMs);
}

// The same for a field that completes as the user types: after the text the
// user waits for the completion list to follow it (it closes when nothing
// matches) before pressing Return.
inline void typeIntoCompletingTextField(platform::TextField &field, const QString &text,
                                        int settleMs = 300)
{
    QWidget *widget = field.controlWidget();
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    if (!field.currentEditor()) {
        ASSERT_TRUE(field.selectText(nullptr));
    }
    QWidget *editor = field.currentEditor()->widget();
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    spinEventLoop(settleMs);
    QTest::keyClick(field.currentEditor() ? field.currentEditor()->widget() : editor,
                    Qt::Key_Return);
    spinEventLoop(20);
}

} // namespace testsupport

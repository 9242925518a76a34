#pragma once

// The text inspector in a real inspector panel beside a document window
// whose text is being edited, its style list panes and their modal style
// dialogs, worked with real clicks and keys.

#include "TextPaneFixture.h"

#include "AppKit/Inspectors/VRNInspectorController.h"
#include "AppKit/Inspectors/VRNInspectorPanelController.h"
#include "AppKit/Inspectors/VRNInspectorRegistry.h"

#include "Documents/WindowController.h"
#include "Foundation/UndoManager.h"
#include "Interface/Application.h"
#include "Interface/Control.h"
#include "Interface/PopUpButton.h"
#include "Interface/TableView.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"
#include "TestSupport.h"
#include "Text/Font.h"

#include <QPoint>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <memory>

class QTableView;

namespace texttooltests {

struct TextInspectorWindow
{
    std::unique_ptr<TextPane> pane;
    VRNInspectorPanelControllerPtr panel;
    VRNInspectorPaneControllerPtr character;

    ~TextInspectorWindow()
    {
        if (panel)
            panel->window()->close();
        // With the document window gone the registry inspects nothing, so
        // no edited text outlives the test in its inspection set.
        pane.reset();
        VRNInspectorRegistry::sharedRegistry()->updateInspectionSetImmediatelyAndUnconditionally();
        testsupport::spinEventLoop(50);
    }

    template <typename T> std::shared_ptr<T> control(const char *name) const
    {
        return std::dynamic_pointer_cast<T>(
            character->inspectorControls().value(QString::fromLatin1(name)));
    }
    std::shared_ptr<UndoManager> undo() const { return pane->shown->document->undoManager(); }
    void settle() const
    {
        VRNInspectorRegistry::sharedRegistry()->updateInspectionSetImmediatelyAndUnconditionally();
        testsupport::spinEventLoop(60);
    }
    void screenshot(const QString &name) const
    {
        testsupport::spinEventLoop(100);
        const QString path = testsupport::screenshotPath(name);
        panel->window()->widget()->grab().save(path);
        std::printf("screenshot: %s\n", qPrintable(path));
    }
};

std::unique_ptr<TextInspectorWindow> openTextInspector();

Font fontNamed(const char *postScriptName, double size);

// Chooses an item of a pop-up as the user does: a click opens its list,
// the title typed finds the item, Return takes it.
void chooseByTyping(PopUpButton &popup, const QString &title);

// The style list panes below the character pane: 1 text styles, 2
// paragraph styles.
VRNInspectorPaneControllerPtr styleListPaneAt(const TextInspectorWindow &shown, int index);

std::shared_ptr<TableView> styleListTableOf(const VRNInspectorPaneControllerPtr &pane);

QTableView *styleListQtTable(const std::shared_ptr<TableView> &table);

QStringList styleListRows(const std::shared_ptr<TableView> &table);

QPoint styleListRowCenter(const std::shared_ptr<TableView> &table, int row);

void clickStyleRow(const std::shared_ptr<TableView> &table, int row);

void doubleClickStyleRow(const std::shared_ptr<TableView> &table, int row);

void clickStyleListButton(const VRNInspectorPaneControllerPtr &pane, const QString &title);

// The modal style dialog on screen, its controls by name.
struct ShownStyleDialog
{
    ObjectPtr controller;
    WindowPtr window;

    static ShownStyleDialog current()
    {
        ShownStyleDialog shown;
        shown.window = Application::sharedApplication()->modalWindow();
        if (shown.window)
            shown.controller = shown.window->windowController();
        return shown;
    }
    template <typename T = Control> std::shared_ptr<T> control(const char *name) const
    {
        return std::dynamic_pointer_cast<T>(
            objectFromVariant(controller->valueForKey(QString::fromLatin1(name))));
    }
};

// Works the modal dialog once it is up, saves a screenshot of it, then
// clicks OK (or Cancel).
void answerStyleDialog(bool ok, bool *seen, const QString &screenshot,
                       const std::function<void(const ShownStyleDialog &)> &work);
// Types into a field as the user does and leaves it with Tab.
void typeIntoStyleDialogField(TextField &field, const QString &text);

} // namespace texttooltests

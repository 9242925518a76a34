#pragma once

// The Qt widgets behind views and windows. Internal to the interface layer:
// other code reaches them as QWidget through View::widget() and
// Window::widget().

#include <QMainWindow>
#include <QWidget>

namespace platform {

class View;
class Window;

// Whether Qt is delivering an event to a view's or window's widget right now.
// Code that may drop a window's last reference defers it while this holds, so
// no widget is deleted inside its own event handler.
bool hostIsHandlingEvent();

// The control of the window top's key-view loop after from (before it when
// not forward), or the first (last) when from is null or top itself; null
// when there is none (Window::selectKeyViewFollowingWidget).
QWidget *keyViewWidgetFollowing(QWidget *top, QWidget *from, bool forward);

// The widget of one view: paints through the view and turns Qt's input into
// Events for the view's window.
class ViewHost : public QWidget
{
public:
    explicit ViewHost(View *view);
    View *view() const { return m_view; }
    // The view went away first; the widget only waits for deletion.
    void detach() { m_view = nullptr; }

    // Point in this widget's pixels -> window coordinates of the view's window.
    static bool toWindowLocation(const QWidget *widget, const QPointF &local, double *x, double *y);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool event(QEvent *event) override;
    // Input methods reach views that are TextInputClients.
    void inputMethodEvent(QInputMethodEvent *event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    View *m_view;
};

// The top-level widget of a window: menu bar, toolbar, the content view's
// widget as its central widget.
class WindowHost : public QMainWindow
{
public:
    explicit WindowHost(Window *window);
    Window *window() const { return m_window; }
    void detach() { m_window = nullptr; }
    // The widget of the window's top view (its frame view, else its content
    // view): window coordinates are its pixels with y flipped.
    QWidget *contentArea() const { return centralWidget(); }
    // A resize grip at the bottom-right corner, for windows the window
    // manager leaves without a border (null: none).
    QWidget *sizeGrip() const { return m_sizeGrip; }
    void setSizeGrip(QWidget *grip);

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    // Tab in a Qt widget (a button, a pop-up) goes round the window's
    // key-view loop (Window::selectKeyViewFollowingWidget).
    bool focusNextPrevChild(bool next) override;

private:
    void placeSizeGrip();
    Window *m_window;
    QWidget *m_sizeGrip = nullptr;
};

} // namespace platform

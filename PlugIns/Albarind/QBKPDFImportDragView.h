#pragma once

#include "Interface/View.h"

#include <QString>

class QBKPDFImportDragViewDelegate;

// The drop area of the PDF import assistant: a dashed, rounded frame with
// its title in the middle. A file dropped on it, or chosen in the open panel
// that a click on it shows, goes to its delegate by its path. Only the
// first file of a drop counts. The frame and the title take the selection
// colour while a drag hovers over the area.
//
// The delegate is not retained. Main thread.
class QBKPDFImportDragView : public platform::View
{
    PLATFORM_OBJECT(QBKPDFImportDragView, platform::View)

public:
    QBKPDFImportDragView();
    explicit QBKPDFImportDragView(const platform::Rect &frame);

    QBKPDFImportDragViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(QBKPDFImportDragViewDelegate *delegate) { m_delegate = delegate; }
    bool isDragOver() const { return m_dragOver; }

    // Hands the path to the delegate (when there is one).
    void forwardFileToDelegate(const QString &path);
    // How long after the open panel ends the chosen file goes to the
    // delegate, so that the panel is gone first.
    static constexpr int ChosenFileDelayMilliseconds = 700;

    // ---- Drop target (file URLs)
    unsigned draggingEntered(const platform::DraggingInfo &info) override;
    void draggingExited(const platform::DraggingInfo *info) override;
    bool prepareForDragOperation(const platform::DraggingInfo &info) override;
    bool performDragOperation(const platform::DraggingInfo &info) override;
    void concludeDragOperation(const platform::DraggingInfo *info) override;
    // The first local file a drag carries, empty without one.
    static QString firstFilePathOfDrag(const platform::DraggingInfo &info);

    bool acceptsFirstMouse(const platform::Event *event) override;
    // Opens the file chooser (PDF files only, one file).
    void mouseDown(const platform::Event &event) override;

    void drawRect(const platform::Rect &dirtyRect, platform::GraphicsContext &context) override;

private:
    void setDragOver(bool over);

    QBKPDFImportDragViewDelegate *m_delegate = nullptr;
    bool m_dragOver = false;
};

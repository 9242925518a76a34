#pragma once

#include "Entities/QORFileURLEntity/QORFileURLEntity.h"

#include "Interface/View.h"

#include <functional>
#include <vector>

// A grid of file entities with their previews, titles and dates (a
// template or recent-documents browser). Previews are asked for as cells
// are drawn and the grid redraws a cell when its entity's preview version
// changes. Click selects, arrow keys move the selection, a double click or
// Return opens the selected entity through onOpen.
class QOREntityImageBrowserView : public platform::View
{
    PLATFORM_OBJECT(QOREntityImageBrowserView, platform::View)

    QOREntityImageBrowserView() = default;
    explicit QOREntityImageBrowserView(const platform::Rect &frame) : platform::View(frame) {}
    ~QOREntityImageBrowserView() override;

    const std::vector<std::shared_ptr<QORFileURLEntity>> &entities() const { return m_entities; }
    void setEntities(const std::vector<std::shared_ptr<QORFileURLEntity>> &entities);
    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);
    // Size of one cell in points (preview above, two lines of text below).
    platform::Size cellSize() const { return {m_cellSize, m_cellSize + 34}; }
    void setCellSize(double side);
    platform::Rect frameOfCell(int index) const;
    int indexAtPoint(const platform::Point &point) const;
    // How many times cells were redrawn for a new preview.
    int previewRedraws() const { return m_previewRedraws; }

    std::function<void(const std::shared_ptr<QORFileURLEntity> &)> onOpen;

    bool isFlipped() const override { return true; }
    bool acceptsFirstResponder() const override { return true; }
    void drawRect(const platform::Rect &dirtyRect, platform::GraphicsContext &context) override;
    void mouseDown(const platform::Event &event) override;
    void keyDown(const platform::Event &event) override;
    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override;

private:
    int columns() const;
    void stopObserving();

    std::vector<std::shared_ptr<QORFileURLEntity>> m_entities;
    int m_selected = -1;
    double m_cellSize = 96;
    int m_previewRedraws = 0;
};

#pragma once

#include "Foundation/NotificationCenter.h"
#include "Interface/Control.h"
#include "Runtime/Object.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>

class VRNEncodingPopUpButtonCell;
using VRNEncodingPopUpButtonCellPtr = std::shared_ptr<VRNEncodingPopUpButtonCell>;

// The items of an encoding pop-up menu, filled from the encoding manager and
// refilled, keeping the selected encoding, whenever the encodings list
// changes. The last item shows the encodings list and is never selected.
// The cell of a VRNEncodingPopUpButton, which shows it on the desktop's
// pop-up button.
class VRNEncodingPopUpButtonCell : public platform::Cell
{
    PLATFORM_OBJECT(VRNEncodingPopUpButtonCell, platform::Cell)

    struct Item
    {
        QString title;
        QVariant representedObject; // the encoding number, when there is one
        qint64 tag = 0;
        bool enabled = true;
        bool separator = false;
        QString action; // "showPanel:" for the entry that shows the list
        // Where the action goes: the encoding manager for that entry; the
        // action chain when there is none.
        std::weak_ptr<platform::Object> target;
    };

    VRNEncodingPopUpButtonCell();
    // Starts with the given items, as read from an interface description:
    // keeps a default entry when the first item's tag is -1.
    explicit VRNEncodingPopUpButtonCell(QList<Item> decodedItems);
    ~VRNEncodingPopUpButtonCell() override;

    void init() override;

    const QList<Item> &items() const { return m_items; }
    qsizetype numberOfItems() const { return m_items.size(); }
    // -1 without items.
    qsizetype indexOfSelectedItem() const { return m_selected; }
    // The encoding of the selected item; 0xFFFFFFFF when it has none.
    std::uint32_t selectedEncoding() const;

    // Only items before the last one can be selected this way.
    void selectItemAtIndex(qsizetype index);

    void encodingsListChanged();

    // Used by the encoding manager while filling.
    void removeAllItems();
    void addItem(const Item &item);
    void selectItemDirectly(qsizetype index);

private:
    bool hasDefaultEntry() const;

    QList<Item> m_items;
    qsizetype m_selected = -1;
    bool m_decoded = false;
    platform::NotificationCenter::ObserverToken m_observer;
};

// A pop-up button of text encodings: the cell's items on a QComboBox. Its
// value is the selected encoding; choosing the last item sends "showPanel:"
// to its target (the encoding manager) and keeps the selection.
class VRNEncodingPopUpButton : public platform::Control
{
    PLATFORM_OBJECT(VRNEncodingPopUpButton, platform::Control)

    VRNEncodingPopUpButton() = default;
    explicit VRNEncodingPopUpButton(const platform::Rect &frame) : platform::Control(frame) {}
    void init() override;

    VRNEncodingPopUpButtonCell &encodingCell() const
    {
        return static_cast<VRNEncodingPopUpButtonCell &>(*m_cell);
    }

protected:
    QWidget *makeWidget(QWidget *parent) override;
    void updateWidgetFromCell() override;

private:
    void activated(int index);
};

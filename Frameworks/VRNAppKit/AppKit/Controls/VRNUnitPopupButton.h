#pragma once

#include "Graphics/Color.h"
#include "Interface/PopUpButton.h"

#include <QSizeF>

#include <vector>

// A pop-up of the length units (point to inch), each item tagged with its
// unit type, optionally preceded by "Automatic" (tag -1). The selected
// item's tag is the chosen unit.
class VRNUnitPopupButton : public platform::PopUpButton
{
    PLATFORM_OBJECT(VRNUnitPopupButton, platform::PopUpButton)

    VRNUnitPopupButton() = default;
    explicit VRNUnitPopupButton(const platform::Rect &frame, bool withAutomatic = false)
        : platform::PopUpButton(frame), m_withAutomatic(withAutomatic)
    {
    }
    void init() override;

    // Refills the items and selects the unit's item (the first item when
    // none has it).
    void setupCellAndSelectedUnit(int unit, bool withDefaultEntry);
    int tagOfItem(int index) const;
    int selectedTag() const { return tagOfItem(indexOfSelectedItem()); }
    bool selectItemWithTag(int tag);

private:
    bool m_withAutomatic = false;
    std::vector<int> m_tags;
};

// A pop-up that chooses an image resolution (dots per inch, as QSizeF) from
// offered ones. Its face always shows the bound object's current resolution
// as coloured text (red below 72, orange below 300), also when that value is
// not offered; the offered item equal to it is marked. Choosing an item
// writes its resolution to the bound key path; the face follows only through
// the observation of that key path.
class VRNDPIPopUpButton : public platform::PopUpButton
{
    PLATFORM_OBJECT(VRNDPIPopUpButton, platform::PopUpButton)

    VRNDPIPopUpButton() = default;
    explicit VRNDPIPopUpButton(const platform::Rect &frame) : platform::PopUpButton(frame) {}
    ~VRNDPIPopUpButton() override;
    void init() override;

    void setOfferedResolutions(const std::vector<QSizeF> &resolutions);
    const std::vector<QSizeF> &offeredResolutions() const { return m_offered; }
    // The "selectedObject" binding: object and key path of the resolution.
    void bindSelectedObject(const platform::ObjectPtr &object, const QString &keyPath);
    void unbindSelectedObject();

    // What the face shows, and which item is marked (-1 for none).
    QString faceText() const { return m_faceText; }
    platform::Color faceColor() const { return m_faceColor; }
    bool faceIsBold() const { return m_faceBold; }
    int markedIndex() const { return m_marked; }

    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override;

protected:
    void updateWidgetFromCell() override;

private:
    friend class VRNDPIPopUpButtonCell;
    void showValue(const QVariant &value);
    void chooseItem(int index);

    std::vector<QSizeF> m_offered;
    platform::ObjectPtr m_observed;
    QString m_keyPath;
    QString m_faceText;
    platform::Color m_faceColor;
    bool m_faceBold = false;
    int m_marked = -1;
    bool m_connected = false;
};

#pragma once

#include "Runtime/Object.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>

class VRNEncodingPopUpButtonCell;
class VRNEncodingManager;
using VRNEncodingManagerPtr = std::shared_ptr<VRNEncodingManager>;

// Posted (no sender) whenever the list of enabled encodings changes.
extern const QString VRNEncodingsListChangedNotification;

// The text encodings the user wants in encoding menus: kept in the user
// defaults under "Encodings" (absent while the default list is used), edited
// through one check box per available encoding, and used to fill encoding
// pop-up cells. Encodings are string-encoding numbers; NoEncoding stands for
// "no particular encoding" (the "Automatic" entry).
class VRNEncodingManager : public platform::Object
{
    PLATFORM_OBJECT(VRNEncodingManager, platform::Object)

    static constexpr std::uint32_t NoEncoding = 0xFFFFFFFFu;

    // One check box of the encodings list.
    struct CheckBox
    {
        QString title;
        std::uint32_t encoding = NoEncoding;
        bool on = false;
    };

    VRNEncodingManager();

    static VRNEncodingManagerPtr sharedInstance();

    // All available encodings, Unicode ones first, then grouped by script;
    // built once.
    static const QList<std::uint32_t> &allAvailableStringEncodings();
    // The ten encodings offered by default, as core encoding identifiers.
    static const QList<std::uint32_t> &plainTextFileStringEncodingsSupported();
    // Orders two core encodings: Unicode family first (by value), then by
    // classic encoding, then by value. -1, 0 or 1.
    static int encodingCompare(std::uint32_t a, std::uint32_t b);

    // The enabled encodings, loaded from the user defaults or made from the
    // default list on first use.
    QList<std::uint32_t> enabledEncodings();

    // Fills the cell: optionally "Automatic", the enabled encodings (plus the
    // selected one when it is not enabled and there is no default entry), a
    // separator and the entry that shows the encodings list.
    void setupPopUpCell(VRNEncodingPopUpButtonCell &cell, std::uint32_t selectedEncoding,
                        bool withDefaultEntry);

    // The check boxes of the encodings list, one per available encoding.
    const QList<CheckBox> &encodingMatrix() const { return m_encodingMatrix; }
    // Turns the check box of a row on or off (as a click does) without
    // applying it; encodingListChanged() applies.
    void setCheckBoxState(qsizetype row, bool on);

    void setupEncodingsList();
    void noteEncodingListChange(bool writeDefault, bool updateList, bool postNotification);

    bool worksWhenModal() const { return true; }
    // The action of the pop-ups' last entry: shows the encodings list, also
    // while an open or save panel or the import dialog runs.
    void showPanel(platform::Object *sender);

    // Actions of the encodings list.
    void encodingListChanged();
    void clearAll();
    void selectAll();
    void revertToDefault();

    static QString localizedString(const QString &key);

private:
    QList<CheckBox> m_encodingMatrix;
    QList<std::uint32_t> m_encodings;
    bool m_haveEncodings = false;
};

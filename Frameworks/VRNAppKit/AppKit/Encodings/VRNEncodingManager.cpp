/*
 * Keeps the user's list of enabled text encodings and serves it to pop-up cells and to a matrix of
 * check boxes. The list is read from the user defaults on first request, or built from a default
 * set when no list is stored, and then cached in m_encodings, with m_haveEncodings telling whether
 * that cache counts. Edits replace the cache first and then go through noteEncodingListChange,
 * which writes the defaults, refreshes the check boxes and posts the change notification as its
 * three flags ask. The check boxes have to be filled by setupEncodingsList before their states can
 * be set or collected.
 */
#include "VRNEncodingManager.h"

#include "AppKit/Encodings/VRNEncodingPopUpButtonCell.h"
#include "AppKit/EncodingsPanel/VRNSelectEncodingsPanel.h"
#include "Foundation/Bundle.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/UserDefaults.h"
#include "Text/StringEncodings.h"

#include <algorithm>

// The action name registered here is the one setupPopUpCell gives its last item, so both strings
// must change together.
PLATFORM_DEFINE_CLASS(VRNEncodingManager, [](platform::Class &c) {
    c.addAction(QStringLiteral("showPanel:"), &VRNEncodingManager::showPanel);
})

const QString VRNEncodingsListChangedNotification = QStringLiteral("EncodingsListChanged");

namespace {

const QString encodingsKey = QStringLiteral("Encodings");

using platform::StringEncodings;

QVariantList toVariantList(const QList<std::uint32_t> &encodings)
{
    QVariantList list;
    for (std::uint32_t encoding : encodings)
        list.append(QVariant::fromValue<quint32>(encoding));
    return list;
}

} // namespace

VRNEncodingManager::VRNEncodingManager() = default;

VRNEncodingManagerPtr VRNEncodingManager::sharedInstance()
{
    static VRNEncodingManagerPtr shared = platform::create<VRNEncodingManager>();
    return shared;
}

QString VRNEncodingManager::localizedString(const QString &key)
{
    const auto bundle = platform::Bundle::bundleWithIdentifier(QStringLiteral("org.vrn.VRNAppKit"));
    return bundle ? bundle->localizedStringForKey(key, key, QStringLiteral("VRNEncodingManager"))
                  : key;
}

// These are core encoding numbers, not the string encodings kept in m_encodings; enabledEncodings
// converts each one before use.
const QList<std::uint32_t> &VRNEncodingManager::plainTextFileStringEncodingsSupported()
{
    static const QList<std::uint32_t> encodings{0x0100, 0x08000100, 0, 0x0500, 1,
                                                0x0A01, 2,          3, 25,     0x0632};
    return encodings;
}

// Orders the Unicode family first, then by the number of the most compatible classic encoding,
// then by the encoding's own number. Only equal numbers give 0, so the sort result does not depend
// on the input order. With the same classic encoding, 0x0201 comes before 0x0A01.
int VRNEncodingManager::encodingCompare(std::uint32_t a, std::uint32_t b)
{
    if (a == b)
        return 0;
    const std::uint32_t classicA = StringEncodings::mostCompatibleClassicEncoding(a);
    const std::uint32_t classicB = StringEncodings::mostCompatibleClassicEncoding(b);
    const bool unicodeA = classicA == StringEncodings::UnicodeFamily;
    const bool unicodeB = classicB == StringEncodings::UnicodeFamily;
    if (unicodeA != unicodeB)
        return unicodeA ? -1 : 1;
    if (!unicodeA && classicA != classicB)
        return classicA > classicB ? 1 : -1;
    return a > b ? 1 : -1;
}

const QList<std::uint32_t> &VRNEncodingManager::allAvailableStringEncodings()
{
    // Built once and kept for the life of the process. Sorting happens on the core numbers, before
    // conversion, because encodingCompare expects those.
    static const QList<std::uint32_t> encodings = [] {
        QList<std::uint32_t> core = StringEncodings::availableCoreEncodings();
        std::sort(core.begin(), core.end(),
                  [](std::uint32_t a, std::uint32_t b) { return encodingCompare(a, b) < 0; });
        QList<std::uint32_t> result;
        for (std::uint32_t encoding : core) {
            const std::uint32_t converted = StringEncodings::stringEncodingFromCore(encoding);
            // Encodings without a conversion or a display name are dropped, so each check box row
            // has a title.
            if (converted == 0 || converted == StringEncodings::InvalidId ||
                StringEncodings::localizedName(converted).isEmpty())
                continue;
            result.append(converted);
        }
        return result;
    }();
    return encodings;
}

QList<std::uint32_t> VRNEncodingManager::enabledEncodings()
{
    // The flag, not an empty list, marks the cache as filled: after clearAll the list is empty and
    // still valid.
    if (m_haveEncodings)
        return m_encodings;
    m_encodings.clear();
    const QVariant stored =
        platform::UserDefaults::standardUserDefaults()->objectForKey(encodingsKey);
    // A stored empty list also takes this branch and stays empty; the default set is used only
    // when no list is stored.
    if (stored.typeId() == QMetaType::QVariantList) {
        // Values that are no encoding numbers are left out; a value that is
        // no list counts as absent.
        for (const QVariant &value : stored.toList()) {
            bool ok = false;
            const qulonglong number = value.toULongLong(&ok);
            // The range check comes before the narrowing cast: 4294967296 would otherwise wrap to
            // 0.
            if (ok && number <= 0xFFFFFFFFull)
                m_encodings.append(std::uint32_t(number));
        }
    } else {
        for (std::uint32_t core : plainTextFileStringEncodingsSupported()) {
            const std::uint32_t encoding = StringEncodings::stringEncodingFromCore(core);
            if (encoding != StringEncodings::InvalidId)
                m_encodings.append(encoding);
        }
        // The default C string encoding joins the default set, but only once if the conversion
        // already produced it.
        const std::uint32_t cString = StringEncodings::defaultCStringEncoding();
        if (!m_encodings.contains(cString))
            m_encodings.append(cString);
    }
    m_haveEncodings = true;
    return m_encodings;
}

void VRNEncodingManager::setupPopUpCell(VRNEncodingPopUpButtonCell &cell,
                                        std::uint32_t selectedEncoding, bool withDefaultEntry)
{
    // A copy, so that appending the selected encoding below changes this menu and not the enabled
    // list.
    QList<std::uint32_t> encodings = enabledEncodings();
    qsizetype selectedIndex = -1;
    cell.removeAllItems();
    if (withDefaultEntry) {
        VRNEncodingPopUpButtonCell::Item item;
        item.title = localizedString(QStringLiteral("Automatic"));
        item.representedObject = QVariant::fromValue<quint32>(NoEncoding);
        item.tag = -1;
        // Without the automatic entry, a selected encoding that is not enabled is added so it can
        // still be shown. With that entry it is not added, and the selection falls back to index
        // 0, the automatic entry.
        cell.addItem(item);
    } else if (selectedEncoding != NoEncoding && !encodings.contains(selectedEncoding)) {
        encodings.append(selectedEncoding);
    }
    for (std::uint32_t encoding : encodings) {
        VRNEncodingPopUpButtonCell::Item item;
        item.title = StringEncodings::localizedName(encoding);
        // An encoding without a name shows its number padded to eight digits, for example 0xA01 as
        // 0x00000a01.
        if (item.title.isEmpty())
            item.title = QStringLiteral("0x%1").arg(encoding, 8, 16, QLatin1Char('0'));
        item.representedObject = QVariant::fromValue<quint32>(encoding);
        // Taken before the item is added, the count is the index the item will get: with the
        // automatic entry first, the third encoding gets 3.
        if (encoding == selectedEncoding)
            selectedIndex = cell.numberOfItems();
        cell.addItem(item);
    }
    if (cell.numberOfItems() > 0) {
        VRNEncodingPopUpButtonCell::Item separator;
        separator.separator = true;
        separator.enabled = false;
        cell.addItem(separator);
    }
    VRNEncodingPopUpButtonCell::Item customize;
    customize.title = localizedString(QStringLiteral("Customize Encodings List…"));
    customize.action = QStringLiteral("showPanel:");
    customize.target = self();
    cell.addItem(customize);
    // When there are no other entries, index 0 is the customize item itself.
    cell.selectItemDirectly(selectedIndex >= 0 ? selectedIndex : 0);
}

// Changes only the check box; encodingListChanged must follow to carry the state into the enabled
// list. Rows out of range are ignored.
void VRNEncodingManager::setCheckBoxState(qsizetype row, bool on)
{
    if (row >= 0 && row < m_encodingMatrix.size())
        m_encodingMatrix[row].on = on;
}

void VRNEncodingManager::setupEncodingsList()
{
    const QList<std::uint32_t> &all = allAvailableStringEncodings();
    m_encodingMatrix.resize(all.size());
    for (qsizetype row = 0; row < all.size(); ++row) {
        m_encodingMatrix[row].title = StringEncodings::localizedName(all.at(row));
        m_encodingMatrix[row].encoding = all.at(row);
    }
    // Only the boxes are refreshed from the enabled list; nothing is written or announced, since
    // the list itself has not changed.
    noteEncodingListChange(false, true, false);
}

// The defaults are written and the boxes refreshed before the notification goes out, so observers
// find both up to date.
void VRNEncodingManager::noteEncodingListChange(bool writeDefault, bool updateList,
                                                bool postNotification)
{
    if (writeDefault)
        platform::UserDefaults::standardUserDefaults()->setObject(toVariantList(enabledEncodings()),
                                                                  encodingsKey);
    if (updateList) {
        const QList<std::uint32_t> enabled = enabledEncodings();
        for (CheckBox &box : m_encodingMatrix)
            box.on = enabled.contains(box.encoding);
    }
    if (postNotification)
        platform::NotificationCenter::defaultCenter()->post(VRNEncodingsListChangedNotification,
                                                            nullptr);
}

// Rebuilds the enabled list from the check boxes in row order. An enabled encoding that has no row
// is therefore lost here.
void VRNEncodingManager::encodingListChanged()
{
    m_encodings.clear();
    for (const CheckBox &box : m_encodingMatrix)
        if (box.on && box.encoding != NoEncoding)
            m_encodings.append(box.encoding);
    m_haveEncodings = true;
    // The boxes are the source of this change, so they are not refreshed.
    noteEncodingListChange(true, false, true);
}

void VRNEncodingManager::clearAll()
{
    m_encodings.clear();
    m_haveEncodings = true;
    noteEncodingListChange(true, true, true);
}

void VRNEncodingManager::selectAll()
{
    m_encodings = allAvailableStringEncodings();
    m_haveEncodings = true;
    noteEncodingListChange(true, true, true);
}

void VRNEncodingManager::revertToDefault()
{
    // The flag must be reset and the stored list removed before enabledEncodings runs, or it would
    // return the old list. The result is not written back, so the defaults hold no list of their
    // own until the next edit.
    m_encodings.clear();
    m_haveEncodings = false;
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey(encodingsKey);
    enabledEncodings();
    noteEncodingListChange(false, true, true);
}

void VRNEncodingManager::showPanel(platform::Object *sender)
{
    VRNSelectEncodingsPanel::sharedPanel()->showPanel(sender);
}

/*
 * Builds and runs a modal open panel whose accessory view carries import options, and keeps the
 * chosen rule and folder in the user defaults. A single shared object makes the accessory once in
 * its init and lends it to each new panel, so the same controls are refilled from the defaults
 * before a run and read back after it. The static entry point fetches that object, checks that it
 * has an accessory and hands over to runPanel, which leaves the caller's variables alone unless
 * the panel ends with OK. The list of importable types is computed separately from the content
 * handlers.
 */
#include "VRNKPLImport.h"

#include "AppKit/Encodings/VRNEncodingManager.h"
#include "AppKit/Encodings/VRNEncodingPopUpButtonCell.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "Foundation/UserDefaults.h"
#include "Interface/Button.h"
#include "Interface/Menu.h"
#include "Interface/PopUpButton.h"
#include "Interface/SavePanel.h"
#include "Interface/TextField.h"
#include "MediaSystem/KPLImageFrameTypeHandler/KPLImageFrameTypeHandler.h"
#include "MediaSystem/KPLPDFFrameTypeHandler/KPLPDFFrameTypeHandler.h"
#include "Runtime/Log.h"
#include "TextSystem/KPLTextFrameTypeHandler/KPLTextFrameTypeHandler.h"
#include "VRNSorvinaCore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <mutex>

using platform::Rect;

PLATFORM_DEFINE_CLASS(VRNKPLImport, [](platform::Class &c) { c.setVersion(1); })

namespace {

// Looks the key up in the string table named VRNKPLImport, so a new control or adjust rule needs
// its key added there.
QString importString(const QString &key)
{
    return VRNSorvinaCore::localizedString(key, QStringLiteral("VRNKPLImport"));
}

// The adjust rules the pop-up offers, by tag; 0 leaves frame and content
// as placed.
struct AdjustItem
{
    // Serves both as the menu item's tag and as the integer kept in the defaults; if a rule's
    // number changed, a remembered choice would select another row or none.
    unsigned rule;
    const char *key;
};
// The order here is the order in the pop-up. The entry for 0 has to stay first, because runPanel
// falls back to index 0 when the remembered rule has no item.
constexpr AdjustItem AdjustItems[] = {
    {0, "AdjustNone"},
    {KPLAdjustFrameToContent, "AdjustFrameToContent"},
    {KPLAdjustContentStretchedToFrame, "AdjustContentStretchedToFrame"},
    {KPLAdjustOriginalSizeThenFrame, "AdjustOriginalSizeThenFrame"},
    {KPLAdjustContentToOriginalSize, "AdjustContentToOriginalSize"},
    {KPLAdjustContentProportionally, "AdjustContentProportionally"},
    {KPLAdjustContentCoversFrame, "AdjustContentCoversFrame"},
    {KPLAdjustContentFitsInFrame, "AdjustContentFitsInFrame"},
    {KPLAdjustFitThenFrameToContent, "AdjustFitThenFrameToContent"},
};

// Makes a text field behave as a plain caption by switching off editing, selection, bezel and
// background.
std::shared_ptr<platform::TextField> label(const Rect &frame, const QString &text)
{
    auto field = platform::create<platform::TextField>(frame);
    field->setEditable(false);
    field->setSelectable(false);
    field->setBezeled(false);
    field->setDrawsBackground(false);
    field->setStringValue(text);
    return field;
}

// Gives the folder the panel opens in. The remembered one counts only if it is a local folder that
// still exists; after that comes the desktop, and the home folder when there is no desktop folder.
QUrl lastUsedDirectory()
{
    const QVariant stored = platform::UserDefaults::standardUserDefaults()->objectForKey(
        VRNSVImportDefaultLastUsedDirectory);
    // The default may hold a URL or its string form; runPanel writes the string.
    const QUrl url = stored.typeId() == QMetaType::QUrl ? stored.toUrl() : QUrl(stored.toString());
    if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isDir())
        return url;
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return QUrl::fromLocalFile(QFileInfo(desktop).isDir() ? desktop : QDir::homePath());
}

} // namespace

VRNKPLImport::VRNKPLImport() = default;

// The constructor leaves the controls null, so accessoryViewController() answers null until this
// has run.
void VRNKPLImport::init()
{
    platform::Object::init();
    makeAccessory();
}

void VRNKPLImport::makeAccessory()
{
    // The view's origin is at its bottom left: the rows from the top are the
    // adjust rule, the encoding and the rich-text box.
    auto root = platform::create<platform::View>(Rect(0, 0, 460, 96));
    // Rows are 30 apart (y 68, 38 and 8). The pop-ups are 26 high against 22 for the labels, so
    // they start 2 lower to share a centre line: 68 + 11 and 66 + 13 both give 79.
    root->addSubview(label(Rect(8, 68, 150, 22), importString(QStringLiteral("AdjustTitle"))));
    m_importAdjustPopup = platform::create<platform::PopUpButton>(Rect(160, 66, 290, 26));
    addAdjustRuleItems(*m_importAdjustPopup);
    root->addSubview(m_importAdjustPopup);

    root->addSubview(label(Rect(8, 38, 150, 22), importString(QStringLiteral("EncodingTitle"))));
    m_encodingPopupButton = platform::create<VRNEncodingPopUpButton>(Rect(160, 36, 290, 26));
    root->addSubview(m_encodingPopupButton);

    m_noRichTextCheckBox = platform::create<platform::Button>(
        Rect(160, 8, 290, 22), importString(QStringLiteral("IgnoreRichText")),
        platform::ButtonType::Switch);
    root->addSubview(m_noRichTextCheckBox);

    // The panel lays its accessory out by the widget's size.
    root->widget()->setMinimumSize(460, 96);
    // The controller is set last, once all three controls exist, so a non-null controller means
    // that runPanel can use them.
    auto controller = platform::create<platform::ViewController>();
    controller->setView(root);
    m_accessoryViewController = controller;
}

void VRNKPLImport::addAdjustRuleItems(platform::PopUpButton &popUp)
{
    // Clearing first lets a caller fill the same pop-up again without doubling its items.
    popUp.removeAllItems();
    for (const AdjustItem &entry : AdjustItems) {
        auto item = std::make_shared<platform::MenuItem>(
            importString(QString::fromLatin1(entry.key)), QString());
        // The tag, not the title or the position, identifies the rule, so translated titles have
        // no effect on what is stored.
        item->setTag(long(entry.rule));
        popUp.addItem(item);
    }
}

std::shared_ptr<VRNKPLImport> VRNKPLImport::sharedImportObject()
{
    static std::mutex lock;
    static std::shared_ptr<VRNKPLImport> shared;
    // Held while the object is created, so two first calls cannot make two objects. The mutex is
    // not recursive: nothing run by init may call back into this method.
    const std::lock_guard<std::mutex> guard(lock);
    if (!shared) {
        shared = platform::create<VRNKPLImport>();
        // Its accessory view goes while Qt is still there to free its
        // widgets.
        qAddPostRoutine([] {
            // Declared before the guard and therefore destroyed after it: the last reference is
            // dropped, and the widgets freed, once the lock has been released.
            std::shared_ptr<VRNKPLImport> gone;
            const std::lock_guard<std::mutex> release(lock);
            gone.swap(shared);
        });
    }
    return shared;
}

QStringList VRNKPLImport::UTIsForImportType(unsigned mask)
{
    // Kinds are appended in the fixed order image, text, PDF, whatever the mask; 5 gives image
    // types and then PDF types. A type named by two handlers stays once, at its first place, and a
    // mask of 0 gives an empty list.
    QStringList types;
    const auto append = [&types](const QStringList &more) {
        for (const QString &type : more)
            if (!types.contains(type))
                types.append(type);
    };
    if (mask & VRNKPLImportTypeImage) {
        // One image handler is made on first need and kept for later calls.
        static const auto images = platform::create<KPLImageFrameTypeHandler>();
        append(images->supportedUTIsForImport());
    }
    if (mask & VRNKPLImportTypeText)
        append(KPLTextFrameTypeHandler::sharedHandler()->supportedUTIsForImport());
    if (mask & VRNKPLImportTypePDF)
        append(KPLPDFFrameTypeHandler::supportedUTIsForImportList());
    return types;
}

QList<QUrl> VRNKPLImport::selectFilesToImportWithTypes(const QStringList &types,
                                                       bool multiSelection, const QString &title,
                                                       unsigned *adjustRule,
                                                       std::uint32_t *encoding,
                                                       bool *ignoreRichText)
{
    // An empty result covers a missing accessory as well as a cancelled panel; only the first is
    // logged.
    const auto shared = sharedImportObject();
    if (!shared || !shared->accessoryViewController()) {
        platform::log("Cannot import. VRNKPLImport: NO accessory view controller found.");
        return {};
    }
    return shared->runPanel(types, multiSelection, title, adjustRule, encoding, ignoreRichText);
}

QList<QUrl> VRNKPLImport::runPanel(const QStringList &types, bool multiSelection,
                                   const QString &title, unsigned *adjustRule,
                                   std::uint32_t *encoding, bool *ignoreRichText)
{
    const auto defaults = platform::UserDefaults::standardUserDefaults();
    platform::OpenPanel panel;
    const auto accessory = m_accessoryViewController->view();

    // The adjust rule: preselected from the defaults, offered only when the
    // caller asks for a rule.
    m_importAdjustPopup->setEnabled(adjustRule && *adjustRule != 0);
    // A remembered rule without an item gives a negative index, which the next line turns into 0,
    // the AdjustNone row.
    const int adjustIndex = m_importAdjustPopup->indexOfItemWithTag(
        long(defaults->integerForKey(VRNSVImportDefaultAdjustRule)));
    m_importAdjustPopup->selectItemAtIndex(std::max(adjustIndex, 0));

    // The text options.
    const QVariant storedEncoding =
        defaults->objectForKey(VRNSVImportDefaultPlainTextEncodingForRead);
    // A missing default is told apart from a stored 0 by isValid(). The value is read as 64 bits
    // and then narrowed, so encodings above the signed 32-bit range survive.
    const std::uint32_t preselected = storedEncoding.isValid()
                                          ? std::uint32_t(storedEncoding.toLongLong())
                                          : VRNEncodingManager::NoEncoding;
    VRNEncodingManager::sharedInstance()->setupPopUpCell(m_encodingPopupButton->encodingCell(),
                                                         preselected, true);
    // The set-up above worked on the cell, so the button has to be told that its cell changed.
    m_encodingPopupButton->cellDidChange();
    m_noRichTextCheckBox->setState(defaults->boolForKey(VRNSVImportDefaultIgnoreRichText) ? 1 : 0);
    // With either pointer missing, both text controls are shown disabled but still carry the
    // remembered values.
    const bool textOptions = encoding && ignoreRichText;
    m_encodingPopupButton->setEnabled(textOptions);
    m_noRichTextCheckBox->setEnabled(textOptions);

    panel.setAllowsMultipleSelection(multiSelection);
    panel.setTitle(title);
    panel.setDirectoryURL(lastUsedDirectory());
    panel.setAllowedContentTypes(types);
    // The panel is local to this call while the widget belongs to the shared object. A Qt parent
    // deletes its children, so the widget is detached straight after the modal run, before either
    // way out.
    panel.setAccessoryView(accessory->widget());
    const long response = panel.runModal();
    // The accessory outlives the panel.
    accessory->widget()->setParent(nullptr);
    // Cancelling returns before anything is written, so neither the defaults nor the caller's
    // variables change.
    if (response != platform::ModalResponseOK)
        return {};

    // Without a selected item the rule becomes 0. The rule is remembered even when the caller
    // passed no pointer for it.
    const auto adjustItem = m_importAdjustPopup->selectedItem();
    const unsigned chosenRule = adjustItem ? unsigned(adjustItem->tag()) : 0;
    defaults->setInteger(chosenRule, VRNSVImportDefaultAdjustRule);
    if (adjustRule)
        *adjustRule = chosenRule;
    if (ignoreRichText)
        *ignoreRichText = m_noRichTextCheckBox->state() != 0;
    if (encoding)
        *encoding = m_encodingPopupButton->encodingCell().selectedEncoding();

    const QList<QUrl> urls = panel.urls();
    if (urls.isEmpty())
        return {};
    if (urls.last().isLocalFile())
        defaults->setString(
            QUrl::fromLocalFile(QFileInfo(urls.last().toLocalFile()).absolutePath()).toString(),
            VRNSVImportDefaultLastUsedDirectory);
    return urls;
}

/*
 * Moves text between the view and the pasteboard, runs undo and redo, and supplies the context
 * menu and the state of its items. Copy and cut write the selection in the types the view offers;
 * paste takes the first type from the view's own ordered list that the pasteboard holds. Cut and
 * paste change the text through userReplace, with breakUndoCoalescing keeping them apart from a
 * run of typing. Action strings such as "cut:" link menu items to commands, and
 * validateUserInterfaceItem uses the same strings to enable and label them.
 */
#include "TextView.h"
#include "TextView.Private.h"

#include "Foundation/TypeIdentifier.h"
#include "Foundation/UndoManager.h"
#include "Interface/Alert.h"
#include "Interface/Event.h"
#include "Interface/Menu.h"
#include "Interface/Pasteboard.h"
#include "RTFReader.h"
#include "RTFWriter.h"

#include <QCoreApplication>

namespace platform {

// --- pasteboard

QStringList TextView::writablePasteboardTypes() const
{
    if (m_richText)
        return {PasteboardTypeRTF, PasteboardTypeString};
    return {PasteboardTypeString};
}

QStringList TextView::readablePasteboardTypes() const
{
    // The order is a preference: RTF stands first so that a rich view keeps the formatting when
    // both types are present.
    if (m_richText)
        return {PasteboardTypeRTF, PasteboardTypeString};
    return {PasteboardTypeString};
}

bool TextView::writeSelectionToPasteboard(Pasteboard &pasteboard, const QStringList &types)
{
    TextStorage *storage = textStorage();
    // This test comes before clearContents, so a call with nothing selected leaves the
    // pasteboard's contents alone.
    if (!storage || m_selectedRange.length == 0)
        return false;
    pasteboard.clearContents();
    bool wrote = false;
    // Types other than these two are skipped, and one successful write is enough for the result to
    // be true.
    for (const QString &type : types) {
        if (type == PasteboardTypeRTF) {
            wrote |= pasteboard.setData(RTFWriter::write(*storage, m_selectedRange), type);
        } else if (type == PasteboardTypeString) {
            QString text = storage->string().mid(m_selectedRange.location, m_selectedRange.length);
            // An attachment has no plain-text form, so its placeholder character is removed
            // instead of being pasted elsewhere as a stray symbol.
            text.replace(QChar(AttachmentCharacter), QString());
            wrote |= pasteboard.setData(text.toUtf8(), type);
        }
    }
    return wrote;
}

QString TextView::preferredPasteboardType(const QStringList &available,
                                          const QStringList &allowed) const
{
    // The order of allowed decides, not that of the pasteboard: with {String, RTF} available and
    // {RTF, String} allowed, the answer is RTF. An empty string means no match.
    for (const QString &type : allowed)
        if (available.contains(type))
            return type;
    return {};
}

bool TextView::readSelectionFromPasteboard(Pasteboard &pasteboard)
{
    const QString type = preferredPasteboardType(pasteboard.types(), readablePasteboardTypes());
    if (type.isEmpty())
        return false;
    return readSelectionFromPasteboard(pasteboard, type);
}

bool TextView::readSelectionFromPasteboard(Pasteboard &pasteboard, const QString &type)
{
    const QByteArray data = pasteboard.dataForType(type);
    if (type == PasteboardTypeRTF && m_richText) {
        MutableAttributedStringPtr text = RTFReader::read(data);
        // Unreadable RTF fails the paste before any text is touched; there is no second try with
        // the plain string.
        if (!text)
            return false;
        // The loop runs from the end so that a deletion does not shift the indexes still to be
        // visited.
        if (!m_importsGraphics)
            for (qint64 i = text->length() - 1; i >= 0; --i)
                if (text->string().at(i) == QChar(AttachmentCharacter))
                    text->deleteCharactersInRange(Range(i, 1));
        // Breaking before and after makes the paste a step of its own: it neither joins the typing
        // before it nor takes in the typing that follows.
        breakUndoCoalescing();
        const bool done =
            userReplace(rangeForUserTextChange(), *text, EditKind::Other, QStringLiteral("Paste"));
        breakUndoCoalescing();
        return done;
    }
    if (type == PasteboardTypeString) {
        QString text = QString::fromUtf8(data);
        // Line breaks become spaces to keep a field's text on one line; each character is replaced
        // separately, so "\r\n" leaves two spaces.
        if (m_fieldEditor)
            text.replace(u'\n', u' ').replace(u'\r', u' ');
        breakUndoCoalescing();
        const bool done = userReplace(rangeForUserTextChange(), *attributedStringForInsertion(text),
                                      EditKind::Other, QStringLiteral("Paste"));
        breakUndoCoalescing();
        return done;
    }
    return false;
}

void TextView::copy(Object *)
{
    if (m_selectedRange.length == 0) {
        beep();
        return;
    }
    writeSelectionToPasteboard(*Pasteboard::generalPasteboard(), writablePasteboardTypes());
}

void TextView::cut(Object *)
{
    if (m_selectedRange.length == 0 || !isEditable()) {
        beep();
        return;
    }
    // The selection is deleted only once something has reached the pasteboard; otherwise a failed
    // write would lose the text.
    if (!writeSelectionToPasteboard(*Pasteboard::generalPasteboard(), writablePasteboardTypes()))
        return;
    breakUndoCoalescing();
    userReplace(m_selectedRange, AttributedString(), EditKind::Other, QStringLiteral("Cut"));
}

void TextView::paste(Object *)
{
    // A view that is not editable beeps without reading the pasteboard; an editable one beeps when
    // nothing could be pasted.
    if (!isEditable() || !readSelectionFromPasteboard(*Pasteboard::generalPasteboard()))
        beep();
}

void TextView::pasteAsPlainText(Object *)
{
    // Naming the string type takes the plain branch even when the pasteboard also holds RTF.
    if (!isEditable() ||
        !readSelectionFromPasteboard(*Pasteboard::generalPasteboard(), PasteboardTypeString))
        beep();
}

void TextView::pasteAsRichText(Object *sender)
{
    // An ordinary paste already prefers RTF in a rich view, so there is nothing more to do here.
    paste(sender);
}

void TextView::undo(Object *)
{
    breakUndoCoalescing();
    // Marked text was written outside userReplace. Accepting it first turns it into a regular edit
    // before the undo manager is asked what it can take back.
    if (hasMarkedText())
        unmarkText();
    if (auto manager = undoManager(); manager && manager->canUndo())
        manager->undo();
    else
        beep();
}

void TextView::redo(Object *)
{
    breakUndoCoalescing();
    if (auto manager = undoManager(); manager && manager->canRedo())
        manager->redo();
    else
        beep();
}

std::shared_ptr<Menu> TextView::defaultMenu()
{
    // Built on first use and then shared by the text views. Once the post routine has reset it,
    // this method returns null, because a static's initialiser does not run again.
    static std::shared_ptr<Menu> menu = [] {
        auto m = create<Menu>(QStringLiteral("Text"));
        m->addItemWithTitle(QStringLiteral("Cut"), QStringLiteral("cut:"));
        m->addItemWithTitle(QStringLiteral("Copy"), QStringLiteral("copy:"));
        m->addItemWithTitle(QStringLiteral("Paste"), QStringLiteral("paste:"));
        m->addItem(MenuItem::separatorItem());
        m->addItemWithTitle(QStringLiteral("Select All"), QStringLiteral("selectAll:"));
        // The menu's Qt objects go while Qt can still take them.
        if (QCoreApplication::instance())
            qAddPostRoutine([] { menu.reset(); });
        return m;
    }();
    return menu;
}

std::shared_ptr<Menu> TextView::menuForEvent(const Event &event)
{
    // A menu supplied by View comes first; the shared text menu is only the fallback.
    if (auto own = View::menuForEvent(event))
        return own;
    return defaultMenu();
}

bool TextView::validateUserInterfaceItem(const UserInterfaceItem &item)
{
    const QString action = item.action();
    if (action == QLatin1String("cut:") || action == QLatin1String("delete:"))
        return isEditable() && m_selectedRange.length > 0;
    // Copying needs a selection but not an editable view, unlike cut and delete.
    if (action == QLatin1String("copy:"))
        return m_selectedRange.length > 0;
    if (action == QLatin1String("paste:") || action == QLatin1String("pasteAsPlainText:") ||
        action == QLatin1String("pasteAsRichText:"))
        return isEditable() && !Pasteboard::generalPasteboard()
                                    ->availableTypeFromArray(readablePasteboardTypes())
                                    .isEmpty();
    if (action == QLatin1String("undo:") || action == QLatin1String("redo:")) {
        // The menu item names the step it would take back or do again, and
        // only that: with nothing to redo it is plain "Redo" again.
        const auto manager = m_allowsUndo ? undoManager() : nullptr;
        const bool isUndo = action == QLatin1String("undo:");
        // The item arrives const, and only a MenuItem has a title to set. With undo not allowed or
        // no manager, the title is the plain word and the item is disabled.
        if (auto *menuItem = dynamic_cast<const MenuItem *>(&item))
            const_cast<MenuItem *>(menuItem)->setTitle(
                !manager ? (isUndo ? QStringLiteral("Undo") : QStringLiteral("Redo"))
                : isUndo ? manager->undoMenuItemTitle()
                         : manager->redoMenuItemTitle());
        return manager && (isUndo ? manager->canUndo() : manager->canRedo());
    }
    if (action == QLatin1String("selectAll:"))
        return isSelectable();
    // The trait items show the selection's state with their check mark.
    if (action == QLatin1String("addFontTrait:") || action == QLatin1String("underline:")) {
        // Underline has its own test; the other items carry their font trait in the tag.
        const bool on = action == QLatin1String("underline:")
                            ? selectionIsUnderlined(*this)
                            : selectionHasFontTrait(*this, std::uint32_t(item.tag()));
        // The check mark is updated even when the item ends up disabled, so it still shows the
        // state of the selection.
        if (auto *menuItem = dynamic_cast<const MenuItem *>(&item))
            const_cast<MenuItem *>(menuItem)->setState(on ? ControlStateValue::On
                                                          : ControlStateValue::Off);
        return isEditable() && isRichText() && textStorage();
    }
    return View::validateUserInterfaceItem(item);
}

} // namespace platform

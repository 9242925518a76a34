/*
 * Saves the unprotected styles of a style manager to a keyed archive file, and adds the styles of
 * such a file to another manager through undoable commands. Saving encodes the whole list in
 * memory and then replaces the file in one step. Loading reads the file, decodes and checks the
 * complete list, drops the styles the manager already has, and only then touches the document,
 * with the add commands gathered in one sequence. Two panel functions wrap these for the user and
 * present a failure, and a small helper formats a style's shortcut.
 */
#include "Styles/VRNStyleLists/StyleManagerViewModelStyleLists.h"

#include "VRNSorvinaAppKit.h"

#include "DocumentModel/KPLGenericStyle/KPLGenericStyle.h"
#include "DocumentModel/KPLStyleManager/KPLGenericStyleManager.h"
#include "DocumentModelCommands/Styles/VRNAddStyleCmd.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedArchiver.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"
#include "Managers/VRNShortcutManager/VRNShortcutRecorderControl.h"
#include "ViewModels/VRNKPLColorManagerViewModel/VRNKPLColorManagerViewModel.h"
#include "ViewModels/VRNKPLGenericStyleManagerViewModel/VRNKPLGenericStyleManagerViewModel.h"
#include "ViewModels/VRNKPLGenericStyleViewModel/VRNKPLGenericStyleViewModel.h"
#include "ViewModels/VRNKPLTextParagraphStyleManagerViewModel/VRNKPLTextParagraphStyleManagerViewModel.h"
#include "ViewModels/VRNKPLTextStyleManagerViewModel/VRNKPLTextStyleManagerViewModel.h"

#include "Commands/ApplicationCommands.h"
#include "Commands/VRNCommandSequence/VRNCommandSequence.h"

#include "Documents/Document.h"
#include "Foundation/KeyedArchiver.h"
#include "Foundation/RegularFile.h"
#include "Foundation/UndoManager.h"
#include "Interface/Alert.h"
#include "Interface/SavePanel.h"
#include "Interface/Window.h"
#include "Runtime/Exception.h"
#include "Runtime/FileWriteError.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

using namespace platform;

namespace {

const QString StyleListTable =
    QStringLiteral("VRNKPLGenericStyleManagerViewModel+VRNSorvinaAppKitExtensions");
// A list of a few hundred styles is some hundred kilobytes.
constexpr qint64 StyleListMaximumFileSize = 64 * 1024 * 1024;

QString styleListText(const QString &key)
{
    return VRNSorvinaAppKit::localizedString(key, StyleListTable);
}

// The localized text for the key has a placeholder that receives the file name without its
// directory.
Error styleListError(qint64 code, const QString &key, const QString &path)
{
    return Error::withDescription(VRNSorvinaAppKit::styleListErrorDomain(), code,
                                  styleListText(key).arg(QFileInfo(path).fileName()));
}

// The document model of the manager and the document that owns it.
bool styleListDocument(const VRNKPLGenericStyleManagerViewModel &viewModel, KPLObjectPtr *model,
                       ObjectPtr *document)
{
    // Each step depends on the one before, so a missing manager or model leaves the later results
    // null and the function returns false. Both out pointers must be given.
    const auto manager = viewModel.styleManager();
    *model = manager ? manager->documentModel() : nullptr;
    *document = *model ? (*model)->baseDocumentOfModel() : nullptr;
    return *model && *document;
}

// The class is looked up by name and may be null; loadStyleList then rejects the file as being of
// the wrong kind.
const Class *styleListManagedClass(const KPLGenericStyleManager &manager)
{
    return Class::named(manager.managedStyleClassName());
}

void styleListPresent(const Error &error)
{
    // An installed hook takes over the presentation completely; the modal alert is the fallback
    // without one.
    if (const auto &present = VRNAppKit::commandEntryHooks().presentError) {
        present(error);
        return;
    }
    Alert alert;
    alert.setMessageText(error.localizedDescription());
    alert.setInformativeText(error.localizedFailureReason());
    alert.runModal();
}

} // namespace

namespace VRNSorvinaAppKit {

QString styleListErrorDomain()
{
    return QStringLiteral("org.vrn.Sorvina.VRNStyleLists");
}

QString styleListFileType(const VRNKPLGenericStyleManagerViewModel &viewModel)
{
    // The dynamic type decides and the first matching cast wins, so a kind derived from another
    // one here has to be tested before its base.
    if (dynamic_cast<const VRNKPLTextParagraphStyleManagerViewModel *>(&viewModel))
        return SorvinaTextParagraphStyleListType;
    if (dynamic_cast<const VRNKPLTextStyleManagerViewModel *>(&viewModel))
        return SorvinaTextStyleListType;
    if (dynamic_cast<const VRNKPLColorManagerViewModel *>(&viewModel))
        return SorvinaColorStyleListType;
    raise(InvalidArgumentException,
          QStringLiteral("+[%1 styleListFileType]: unrecognized selector sent to class")
              .arg(viewModel.objectClass().name()));
}

QList<KPLGenericStylePtr> stylesForStyleList(const VRNKPLGenericStyleManagerViewModel &viewModel)
{
    // A view model without a manager gives an empty list, which also keeps the save panel from
    // opening.
    QList<KPLGenericStylePtr> styles;
    if (const auto manager = viewModel.styleManager())
        for (const auto &style : manager->styles())
            if (!style->isProtected())
                styles.append(style);
    return styles;
}

bool writeStyleList(const VRNKPLGenericStyleManagerViewModel &viewModel, const QString &path,
                    Error *error)
{
    KPLObjectPtr model;
    ObjectPtr document;
    if (!styleListDocument(viewModel, &model, &document)) {
        setError(error, styleListError(StyleListNoDocument, QStringLiteral("NoDocument"), path));
        return false;
    }
    // The archive is finished in memory before the file is opened, so the file code below deals
    // with one complete block of bytes.
    VRNKeyedArchiver archiver;
    archiver.encodeObjectArray(stylesForStyleList(viewModel), KeyedArchiveRootObjectKey);
    archiver.finishEncoding();
    const QByteArray data = archiver.encodedData();

    QSaveFile file(path);
    // errno is cleared so that a value left by an earlier call is not reported as the reason; if
    // open() sets none, EACCES stands in.
    errno = 0;
    // Unbuffered, so that a short write (a full disk) shows in write().
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        setError(error, fileWriteError(path, errno ? errno : EACCES));
        return false;
    }
    errno = 0;
    // A short write skips commit(), and it is commit() that puts the new file in place of the old
    // one.
    if (file.write(data) != data.size() || !file.commit()) {
        // errno is copied before cancelWriting(), which may change it. EIO stands in when no
        // reason was recorded.
        const int errnum = errno ? errno : EIO;
        file.cancelWriting();
        setError(error, fileWriteError(path, errnum));
        return false;
    }
    return true;
}

bool loadStyleList(const VRNKPLGenericStyleManagerViewModel &viewModel, const QString &path,
                   qint64 *added, Error *error)
{
    // Cleared first, so that the early returns below report that nothing was added.
    if (added)
        *added = 0;
    const auto manager = viewModel.styleManager();
    KPLObjectPtr model;
    ObjectPtr document;
    if (!manager || !styleListDocument(viewModel, &model, &document)) {
        setError(error, styleListError(StyleListNoDocument, QStringLiteral("NoDocument"), path));
        return false;
    }
    Error readError;
    const QByteArray data = readRegularFile(path, StyleListMaximumFileSize, &readError);
    // Empty data stands for a failed read and for an empty file alike; the underlying description
    // is attached only when the read reported an error.
    if (data.isEmpty()) {
        Error failed = styleListError(StyleListUnreadable, QStringLiteral("Unreadable"), path);
        if (!readError.isNull())
            failed.userInfo().insert(QStringLiteral("NSUnderlyingError"),
                                     readError.localizedDescription());
        setError(error, failed);
        return false;
    }

    // Only the document model's classes may be made from the file (what
    // styles hold: sub-styles, tab stops, attribute values), and its root
    // must be a list of styles of the manager's kind.
    QList<ObjectPtr> root;
    {
        VRNKeyedUnarchiver unarchiver(data);
        bool isList = false;
        try {
            // A root of another kind than an array fails the archive.
            isList = unarchiver.containsValueForKey(KeyedArchiveRootObjectKey);
            if (isList)
                root = unarchiver.decodeObjectArray(KeyedArchiveRootObjectKey);
        } catch (const std::exception &) {
            // A decoder that throws fails the archive below, as a damaged
            // file does: nothing of it is used.
            root.clear();
            // An archive that has already failed keeps its own first reason.
            if (!unarchiver.hasFailed())
                unarchiver.failWithReason(QStringLiteral("A style could not be decoded."));
        }
        unarchiver.finishDecoding();
        // Asked after finishDecoding(), so that one test covers failures recorded while decoding,
        // thrown ones and those found at the end.
        if (unarchiver.hasFailed()) {
            setError(error,
                     styleListError(StyleListUnreadable, QStringLiteral("Unreadable"), path));
            return false;
        }
        const Class *kind = styleListManagedClass(*manager);
        // The class must be tested before all_of, since the lambda dereferences it. One null or
        // foreign element rejects the whole list, while an empty list passes and later counts as a
        // successful load of nothing.
        const bool ofKind = isList && kind &&
                            std::all_of(root.begin(), root.end(), [kind](const ObjectPtr &object) {
                                return object && object->isKindOf(*kind);
                            });
        if (!ofKind) {
            setError(error, styleListError(StyleListNotAList, QStringLiteral("NotAList"), path));
            return false;
        }
    }

    // Styles that match one of the manager are left out.
    QList<KPLGenericStylePtr> fresh;
    for (const ObjectPtr &object : root) {
        // The cast is unchecked and relies on the kind test above, so that test has to stay ahead
        // of this loop.
        const auto style = std::static_pointer_cast<KPLGenericStyle>(object);
        if (!manager->findStyleMatchingObject(style.get()))
            fresh.append(style);
    }
    // Returning here avoids an empty command sequence when the manager already has a match for
    // each style.
    if (fresh.isEmpty())
        return true;

    const QString actionName = styleListText(QStringLiteral("StyleListLoaded"))
                                   .arg(viewModel.localizedManagedStyleTypeName());
    // Counts the successful adds and also tells whether the manager has changed since the filter
    // above. For a file with A, an equal A and B, the first A makes it 1, the second A is skipped
    // and B makes it 2.
    qint64 count = 0;
    Error addError;
    // A failed add is kept in addError rather than in the block's own error, so a sequence that
    // ends with some styles added can still report it.
    const bool ended = VRNAppKit::processCommandSequenceWithBlock(
        [&](const VRNCommandSequencePtr &sequence, Error *) {
            sequence->setName(actionName);
            for (const auto &style : fresh) {
                // Two equal styles in one file: the second matches the first.
                if (count > 0 && manager->findStyleMatchingObject(style.get()))
                    continue;
                const bool done = VRNAppKit::createAndProcessCommandOfClass(
                    VRNAddStyleCmd::staticClass(),
                    [&](const VRNCommandPtr &command, Error *prepError) {
                        command->setTarget(document);
                        return static_cast<VRNAddStyleCmd &>(*command).prepareWithStyleManager(
                            manager, style, prepError);
                    },
                    &addError);
                // With three new styles and a failure at the second, the loop stops with a count
                // of 1 and the block returns true, which keeps the first style. A failure at the
                // first style returns false.
                if (!done)
                    break;
                ++count;
            }
            // What was added stays added, as one step.
            return count > 0;
        },
        nullptr);
    // A sequence that did not end counts as nothing added, whatever the loop had reached.
    if (added)
        *added = ended ? count : 0;
    // After a partial load this returns false although *added is above zero, so callers must not
    // read false as an unchanged document.
    if (!addError.isNull()) {
        setError(error, addError);
        return false;
    }
    // The name is set after the sequence has ended, and only if the owner is a Document with an
    // undo manager and something was added.
    if (auto *owner = dynamic_cast<Document *>(document.get()))
        if (const auto undo = owner->undoManager(); undo && ended && count > 0)
            undo->setActionName(actionName);
    return true;
}

void saveStyleListModalForWindow(const VRNKPLGenericStyleManagerViewModel &viewModel,
                                 const std::shared_ptr<Window> &)
{
    // Tested before the panel is made, so the user is not asked for a name when there is nothing
    // to write.
    if (stylesForStyleList(viewModel).isEmpty())
        return;
    SavePanel panel;
    panel.setAllowedContentTypes({styleListFileType(viewModel)});
    panel.setTitle(styleListText(QStringLiteral("SaveStyleList"))
                       .arg(viewModel.localizedManagedStyleTypeName()));
    // A confirmed panel without a URL is treated like a cancelled one.
    if (panel.runModal() != ModalResponseOK || panel.url().isEmpty())
        return;
    Error error;
    if (!writeStyleList(viewModel, panel.url().toLocalFile(), &error))
        styleListPresent(error);
}

void loadStyleListModalForWindow(const VRNKPLGenericStyleManagerViewModel &viewModel,
                                 const std::shared_ptr<Window> &)
{
    OpenPanel panel;
    panel.setAllowedContentTypes({styleListFileType(viewModel)});
    panel.setTitle(styleListText(QStringLiteral("LoadStyleList"))
                       .arg(viewModel.localizedManagedStyleTypeName()));
    if (panel.runModal() != ModalResponseOK || panel.url().isEmpty())
        return;
    Error error;
    // The count is not asked for here; a file whose styles all match existing ones therefore ends
    // without a message.
    if (!loadStyleList(viewModel, panel.url().toLocalFile(), nullptr, &error))
        styleListPresent(error);
}

QString shortcutDescriptorString(const VRNKPLGenericStyleViewModel &viewModel)
{
    const QVariantMap descriptor = viewModel.shortcutDescriptor();
    // The null string is returned here, so the recorder's formatter is not asked about an empty
    // descriptor.
    if (descriptor.isEmpty())
        return {};
    return VRNShortcutRecorderControl::displayStringForShortcut(descriptor);
}

} // namespace VRNSorvinaAppKit

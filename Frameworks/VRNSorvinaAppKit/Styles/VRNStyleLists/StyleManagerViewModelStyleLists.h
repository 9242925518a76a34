#pragma once

// Style lists: the styles of one kind of a document saved to a file and
// loaded into another document. A list file is one keyed archive whose root
// is the array of the manager's unprotected styles, in list order. Character
// styles, paragraph styles and colours have list types of their own.
//
// A list file is outside input: it may make only the document model's
// classes, and its root must be an array of styles of the manager's kind,
// else the load fails with an error and the document is unchanged.

#include "Runtime/Error.h"

#include <QList>
#include <QString>

#include <memory>

class KPLGenericStyle;
class VRNKPLGenericStyleManagerViewModel;
class VRNKPLGenericStyleViewModel;
namespace platform {
class Window;
}

namespace VRNSorvinaAppKit {

QString styleListErrorDomain(); // "….Sorvina.VRNStyleLists"
enum StyleListErrorCode : qint64 {
    StyleListNotAList = 1,   // the root is no array of the manager's styles
    StyleListNoDocument = 2, // the manager belongs to no document
    StyleListUnreadable = 3, // the file could not be read or decoded
};

// The list type of the view model's kind. A view model without a list type
// of its own is a programming error (throws InvalidArgumentException).
QString styleListFileType(const VRNKPLGenericStyleManagerViewModel &viewModel);

// The styles a list of the manager holds: the unprotected ones, in order.
QList<std::shared_ptr<KPLGenericStyle>>
stylesForStyleList(const VRNKPLGenericStyleManagerViewModel &viewModel);

// Writes the list file atomically: the file is replaced only once the whole
// archive is written. False with the error when the manager is in no
// document or the write failed (the old file then stays as it was).
bool writeStyleList(const VRNKPLGenericStyleManagerViewModel &viewModel, const QString &path,
                    platform::Error *error);

// Adds each style of the file that matches no style of the manager, with one
// add command each, and names the undo step after the list when any was
// added. *added (when given) says how many. A file that is no list of the
// manager's kind changes nothing. A failing command stops the load (styles
// added before stay added).
bool loadStyleList(const VRNKPLGenericStyleManagerViewModel &viewModel, const QString &path,
                   qint64 *added, platform::Error *error);

// The save and open panels (a sheet on the window when one is given): a
// manager without unprotected styles shows no save panel. A failure is shown
// to the user.
void saveStyleListModalForWindow(const VRNKPLGenericStyleManagerViewModel &viewModel,
                                 const std::shared_ptr<platform::Window> &window);
void loadStyleListModalForWindow(const VRNKPLGenericStyleManagerViewModel &viewModel,
                                 const std::shared_ptr<platform::Window> &window);

// The style's keyboard shortcut as lists show it: the modifier signs, then
// the key ("Ctrl+Alt+1"), as the shortcut recorder shows it; a null string
// for a style without a shortcut.
QString shortcutDescriptorString(const VRNKPLGenericStyleViewModel &viewModel);

} // namespace VRNSorvinaAppKit

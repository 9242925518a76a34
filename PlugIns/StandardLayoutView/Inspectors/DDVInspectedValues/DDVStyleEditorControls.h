#pragma once

#include "Geometry/Rect.h"
#include "Runtime/Object.h"

#include <QList>
#include <QVariant>
#include <QVariantMap>

#include <memory>

class KPLDoc;
class VRNKPLGenericStyleViewModel;
class VRNNumberField;
class VRNShortcutRecorderControl;

namespace platform {
class Document;
class PopUpButton;
class TextField;
class Window;
} // namespace platform

// Controls the frame inspector's panes and editors make alike.
namespace ddveditor {

// The text of the inspector string table's key; the fallback without one.
QString inspectorString(const char *key, const char *fallback);
// The text of the application kit's string table for the key (OK, Cancel).
QString appKitString(const QString &key);
// A label of the inspector string table's key (the fallback without one).
std::shared_ptr<platform::TextField> label(const platform::Rect &frame, const char *key,
                                           const char *fallback);
// A number field in the user's unit, values in points.
std::shared_ptr<VRNNumberField> numberField(const platform::Rect &frame);
// A number field for a plain number (a count, a fraction), without unit.
std::shared_ptr<VRNNumberField> plainNumberField(const platform::Rect &frame);
// Shows a shared value: the number, "Multiple" as placeholder for the
// multiple-values marker, empty without a value.
void showNumber(VRNNumberField &field, const QVariant &value);

// The colours of the document's colour manager (the application's without a
// document) as items whose represented objects are colour view models.
void fillColorPopup(platform::PopUpButton &popup,
                    const std::shared_ptr<platform::Document> &document);
// Selects the item of the colour (none for another colour or several).
void showColor(platform::PopUpButton &popup, const QVariant &color);
// The colour of the selected item.
platform::ObjectPtr chosenColor(const platform::PopUpButton &popup);

// Renames the style (a dialog edits the name of one style only: none while
// it edits several) to the trimmed text of the field. A name another style
// bears already is refused; the field shows the style's own again.
void takeStyleName(platform::TextField &field, VRNKPLGenericStyleViewModel *style);

// Whether a style dialog's recorder may take the shortcut for a style of the
// document model (null: the application-wide styles): not when a menu item
// or a style has it. A refusal beeps and says on a sheet on the window who
// has the shortcut.
bool styleShortcutMayBeRecorded(VRNShortcutRecorderControl &recorder, const QVariantMap &shortcut,
                                const std::shared_ptr<KPLDoc> &documentModel,
                                const std::shared_ptr<platform::Window> &window);

// The values the expansion and skew combo boxes of text offer: expansion
// factors 0.65 to 1.50, skew in degrees from 15 to -15.
const QList<double> &expansionFactorValues();
const QList<double> &skewFactorValues();

} // namespace ddveditor

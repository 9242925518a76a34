/*
 * Builds the window of a style dialog row by row, runs it application-modally and passes what the
 * user enters to the view models of the edited styles. A kind of dialog calls beginForm() or the
 * single row methods, adds its own controls and finishes with endForm(); windowDidLoad() then
 * makes the array controller and the binder that connect controls to styles. The window has to be
 * loaded before setEditedStyles(), because the styles reach the array controller only if it
 * exists, and runModal() comes last. Both buttons end in closeDialog(), and the tag of the one
 * pressed becomes the result of the run.
 */
#include "DDVEditStyleDialogController.h"

#include "Inspectors/DDVInspectedValues/DDVStyleEditorControls.h"

#include "ViewModels/VRNKPLGenericStyleViewModel/VRNKPLGenericStyleViewModel.h"

#include "Managers/VRNShortcutManager/VRNShortcutManager.h"
#include "Managers/VRNShortcutManager/VRNShortcutRecorderControl.h"

#include "AppKit/Colors/VRNColorLabels/VRNColorLabels.h"
#include "AppKit/QORBinding/QORArrayController.h"
#include "AppKit/QORBinding/QORBinder.h"

#include "Interface/Application.h"
#include "Interface/Button.h"
#include "Interface/TextField.h"
#include "Interface/Window.h"

#include <functional>

using namespace platform;

// The action names registered here are the strings that the rows and buttons pass to setAction(),
// so a name changed in one place must change in the other.
PLATFORM_DEFINE_CLASS(DDVEditStyleDialogController, [](Class &c) {
    using Self = DDVEditStyleDialogController;
    c.addAction(QStringLiteral("closeDialog:"), &Self::closeDialog);
    c.addAction(QStringLiteral("takeName:"), &Self::takeName);
    // The controls by name, for scripting and the tests that work them.
    const auto control = [&c](const QString &key, std::function<ObjectPtr(const Self &)> get) {
        PropertyAccessor accessor;
        accessor.get = [get](const Object &object) {
            return toVariant(get(static_cast<const Self &>(object)));
        };
        c.addProperty(key, std::move(accessor));
    };
    control(QStringLiteral("styleNameTextField"),
            [](const Self &d) { return d.styleNameTextField(); });
    control(QStringLiteral("shortcutRecorder"), [](const Self &d) { return d.shortcutRecorder(); });
    control(QStringLiteral("colorLabelControl"),
            [](const Self &d) { return d.colorLabelControl(); });
    control(QStringLiteral("okButton"), [](const Self &d) { return d.okButton(); });
    control(QStringLiteral("cancelButton"), [](const Self &d) { return d.cancelButton(); });
})

namespace {

// Joins the form's prefix and the name of a part into a key of the inspector table:
// "DDVEditTextStyleDialog" and "Title" give "DDVEditTextStyleDialogTitle".
QString formKey(const char *prefix, const char *name)
{
    return QString::fromLatin1(prefix) + QString::fromLatin1(name);
}

// The dialog for the controls' handlers, which must not keep it alive.
std::function<std::shared_ptr<DDVEditStyleDialogController>()>
weakDialog(const std::shared_ptr<platform::Object> &dialog)
{
    const std::weak_ptr<platform::Object> weak = dialog;
    // The lock gives null once the dialog is gone, so each handler tests the result before using
    // it. The cast is static because the rows pass in only their own dialog.
    return [weak] { return std::static_pointer_cast<DDVEditStyleDialogController>(weak.lock()); };
}

} // namespace

// The form is copied, but its texts are plain pointers: they must outlive the dialog, as string
// literals do.
DDVEditStyleDialogController::DDVEditStyleDialogController(const Form &form) : m_form(form) {}

DDVEditStyleDialogController::~DDVEditStyleDialogController()
{
    // The binder is made in windowDidLoad(), so a dialog that was never shown has none.
    if (m_binder)
        m_binder->unbindAll();
}

QString DDVEditStyleDialogController::dialogString(const char *key, const char *fallback)
{
    return ddveditor::inspectorString(key, fallback);
}

Rect DDVEditStyleDialogController::frameFromTop(double x, double top, double width,
                                                double height) const
{
    // View coordinates run upwards from the bottom, so the distance from the top is turned round:
    // in a form 560 high, a field 24 high at top 16 gets y = 560 - 16 - 24 = 520.
    return Rect(x, m_form.height - top - height, width, height);
}

std::shared_ptr<TextField>
DDVEditStyleDialogController::addLabel(const char *key, const char *fallback, const Rect &frame)
{
    auto field = ddveditor::label(frame, key, fallback);
    field->setStringValue(dialogString(key, fallback));
    // Labels go into the window under construction, so this works only between beginWindow() and
    // endForm().
    m_madeWindow->contentView()->addSubview(field);
    return field;
}

View &DDVEditStyleDialogController::beginForm()
{
    View &content = beginWindow();
    // The three common rows start at 16, 48 and 80 from the top; a kind that uses beginForm()
    // places its own controls below them.
    addNameRow(16);
    addShortcutRow(48);
    addColorLabelRow("ColorLabel", 80, 16, m_form.labelWidth, m_form.fieldX);
    return content;
}

View &DDVEditStyleDialogController::beginWindow()
{
    m_madeWindow = create<Window>(Rect(0, 0, m_form.width, m_form.height), TitledWindowMask);
    // frameFromTop() measures from m_form.height, so the content must have exactly the form's size
    // or every row shifts.
    m_madeWindow->setContentSize({m_form.width, m_form.height});
    m_madeWindow->setTitle(ddveditor::inspectorString(
        formKey(m_form.keyPrefix, "Title").toLatin1().constData(), m_form.title));
    return *m_madeWindow->contentView();
}

void DDVEditStyleDialogController::addNameRow(double top, NameEditing editing)
{
    // The key is kept in a local variable because constData() points into it and has to stay valid
    // during the call to addLabel().
    const QByteArray key = formKey(m_form.keyPrefix, "Name").toLatin1();
    addLabel(key.constData(), "Name:", frameFromTop(16, top + 2, m_form.labelWidth, 22));
    m_nameEditing = editing;
    m_nameField = create<TextField>(frameFromTop(m_form.fieldX, top, m_form.nameWidth, 24));
    // A bound name field gets no action here; the kind's own binding writes the name, and
    // closeDialog() skips takeName() for it as well.
    if (editing == NameEditing::TakenFromField) {
        m_nameField->setTarget(shared_from_this());
        m_nameField->setAction(QStringLiteral("takeName:"));
    }
    m_madeWindow->contentView()->addSubview(m_nameField);
}

void DDVEditStyleDialogController::addShortcutRow(double top)
{
    const QByteArray key = formKey(m_form.keyPrefix, "Shortcut").toLatin1();
    addLabel(key.constData(), "Shortcut:", frameFromTop(16, top + 2, m_form.labelWidth, 22));
    m_shortcutRecorder =
        create<VRNShortcutRecorderControl>(frameFromTop(m_form.fieldX, top, 190, 24));
    const auto dialog = weakDialog(shared_from_this());
    // Asked before a shortcut is accepted. Without a dialog the answer is no, so nothing is
    // recorded for styles that can no longer be reached.
    m_shortcutRecorder->canRecord = [dialog](VRNShortcutRecorderControl &,
                                             const QVariantMap &shortcut) {
        const auto owner = dialog();
        return owner && owner->mayRecordShortcut(shortcut);
    };
    m_shortcutRecorder->allowsUnconditionally = [](VRNShortcutRecorderControl &recorder,
                                                   quint64 flags, quint16 keyCode) {
        return VRNShortcutManager::sharedManager()->recorderShouldUnconditionallyAllowModifierFlags(
            recorder, flags, keyCode, nullptr);
    };
    // Runs after a shortcut was accepted; takeShortcut() then decides whether it goes to a style.
    m_shortcutRecorder->valueChanged = [dialog](const QVariantMap &shortcut) {
        if (const auto owner = dialog())
            owner->takeShortcut(shortcut);
    };
    m_madeWindow->contentView()->addSubview(m_shortcutRecorder);
}

void DDVEditStyleDialogController::addColorLabelRow(const char *name, double top, double captionX,
                                                    double captionWidth, double controlX)
{
    const QByteArray key = formKey(m_form.keyPrefix, name).toLatin1();
    addLabel(key.constData(), "Label:", frameFromTop(captionX, top, captionWidth, 22));
    m_colorLabelControl = create<VRNColorLabelWidget>(frameFromTop(controlX, top + 3, 8 * 16, 16));
    const auto dialog = weakDialog(shared_from_this());
    m_colorLabelControl->valueChanged = [dialog](long labelType) {
        if (const auto owner = dialog())
            owner->takeColorLabel(labelType);
    };
    m_madeWindow->contentView()->addSubview(m_colorLabelControl);
}

void DDVEditStyleDialogController::endForm()
{
    const auto self = shared_from_this();
    const auto button = [&](double x, const char *name, const char *fallback, long tag) {
        const QByteArray key = formKey(m_form.keyPrefix, name).toLatin1();
        // A top of height - 46 with a height of 30 leaves the buttons 16 above the bottom edge,
        // whatever the form's height.
        auto made = create<Button>(frameFromTop(x, m_form.height - 46, 84, 30),
                                   dialogString(key.constData(), fallback));
        // closeDialog() tells the buttons apart by this tag alone and hands it on as the response
        // of the modal run.
        made->setTag(tag);
        made->setTarget(self);
        made->setAction(QStringLiteral("closeDialog:"));
        m_madeWindow->contentView()->addSubview(made);
        return made;
    };
    m_cancelButton = button(m_form.width - 196, "Cancel", "Cancel", 0);
    m_okButton = button(m_form.width - 104, "OK", "OK", 1);
    m_okButton->setKeyEquivalentReturn(true);
    m_cancelButton->setKeyEquivalentEscape(true);
    // The finished window passes to the window controller and m_madeWindow becomes null, so no row
    // can be added after this.
    setWindow(std::exchange(m_madeWindow, nullptr));
}

void DDVEditStyleDialogController::windowDidLoad()
{
    WindowController::windowDidLoad();
    m_arrayController = create<QORArrayController>();
    // With everything selected, the key paths under "selection." cover all edited styles, which
    // lets one control show and change them together.
    m_arrayController->setSelectsAll(true);
    // bindToStyles() uses both objects, so a kind that overrides windowDidLoad() must call this
    // one before it binds its controls.
    m_binder = create<QORBinder>();
}

void DDVEditStyleDialogController::bindToStyles(const std::shared_ptr<Control> &control,
                                                const QString &key, bool writes)
{
    QORBinder::Options options;
    options.placeholders.noSelection = QString();
    options.placeholders.multipleValues = QStringLiteral("\u2013");
    options.writes = writes;
    // The key is looked up on the selection of the array controller: fontPointSize becomes
    // selection.fontPointSize.
    m_binder->bind(control, m_arrayController, QStringLiteral("selection.") + key, options);
}

void DDVEditStyleDialogController::setEditedStyles(
    const QList<std::shared_ptr<VRNKPLGenericStyleViewModel>> &styles)
{
    m_editedStyles = styles;
    // Before the window is loaded there is no array controller; the styles are then only
    // remembered, and loading the window does not hand them over later.
    if (m_arrayController) {
        QList<ObjectPtr> content;
        for (const auto &viewModel : std::as_const(m_editedStyles))
            content.append(viewModel);
        m_arrayController->setContent(content);
    }
}

long DDVEditStyleDialogController::runModal(const std::shared_ptr<KPLDoc> &documentModel)
{
    // Held for the length of the run, because mayRecordShortcut() needs the document to look for
    // other users of a shortcut.
    m_documentModel = documentModel;
    const WindowPtr shown = window();
    // The window is reused, so the unbound controls are set again from the styles at the start of
    // each run.
    showEditedStyles();
    shown->center();
    const auto app = Application::sharedApplication();
    // Read before the modal run, which makes the dialog the key window.
    const WindowPtr previous = app->keyWindow();
    shown->makeFirstResponder(m_nameField);
    const long response = app->runModalForWindow(shown);
    // closeDialog() has already called this when a button ended the run; the call here covers a
    // run that was stopped in another way. Implementations must therefore stand being called
    // twice.
    endEditingStyles();
    m_documentModel.reset();
    if (previous && previous != shown && previous->isVisible())
        previous->makeKeyAndOrderFront(nullptr);
    return response;
}

void DDVEditStyleDialogController::closeDialog(Object *sender)
{
    const auto *control = dynamic_cast<Control *>(sender);
    // A sender that is no control, null included, counts as Cancel.
    const long tag = control ? control->tag() : 0;
    const WindowPtr shown = window();
    if (tag == 1) {
        // Ends the field being edited: a value the field refuses keeps the
        // dialog open, as does a write the document refused.
        if (!shown->makeFirstResponder(shown))
            return;
        if (hasRefusedWrite())
            return;
        // The name is taken only after the checks that may keep the dialog open, and before
        // endEditingStyles(), which lets the kind drop the styles that takeName() needs.
        if (m_nameEditing == NameEditing::TakenFromField)
            takeName(nullptr);
    } else {
        // Cancel does not ask the field for its consent, so a half-typed or refused value cannot
        // hold the dialog open.
        shown->endEditingFor(nullptr, true);
    }
    Application::sharedApplication()->stopModalWithCode(tag);
    shown->orderOut(nullptr);
    endEditingStyles();
}

void DDVEditStyleDialogController::takeName(Object *)
{
    // With several styles, or none, the helper gets null instead of a style, so one name is never
    // given to several.
    ddveditor::takeStyleName(*m_nameField,
                             m_editedStyles.size() == 1 ? m_editedStyles.first().get() : nullptr);
}

void DDVEditStyleDialogController::showEditedStyles()
{
    if (!m_editedStyles.isEmpty())
        m_nameField->setStringValue(m_editedStyles.first()->name());
    // With several styles the field shows the name of the first but cannot be edited.
    m_nameField->setEnabled(m_editedStyles.size() == 1);
    showShortcut();
    showColorLabel();
}

bool DDVEditStyleDialogController::hasRefusedWrite() const
{
    return !m_binder->lastError().isNull();
}

void DDVEditStyleDialogController::showShortcut()
{
    // A form may leave out the shortcut row; the name field and the colour label control are used
    // without such a test, so every form needs those two rows.
    if (!m_shortcutRecorder)
        return;
    // The first style's shortcut when every style has it, none otherwise;
    // it is recorded only while one style is edited.
    QVariantMap shortcut =
        m_editedStyles.isEmpty() ? QVariantMap() : m_editedStyles.first()->shortcutDescriptor();
    // Once cleared, the shortcut stays empty to the end of the loop. For styles with A, B and A,
    // the second clears it and the third differs from the empty map and clears it again.
    for (const auto &viewModel : std::as_const(m_editedStyles))
        if (viewModel->shortcutDescriptor() != shortcut)
            shortcut.clear();
    m_shortcutRecorder->setShortcut(shortcut);
    m_shortcutRecorder->setEnabled(m_editedStyles.size() == 1);
}

void DDVEditStyleDialogController::showColorLabel()
{
    QVariant labelType = m_editedStyles.isEmpty()
                             ? QVariant()
                             : QVariant(qlonglong(m_editedStyles.first()->colorLabelType()));
    // A null value stands for differing labels. Only null is assigned in this loop, so a later
    // style cannot bring a label back: labels 2, 5 and 2 end as none.
    for (const auto &viewModel : std::as_const(m_editedStyles))
        if (QVariant(qlonglong(viewModel->colorLabelType())) != labelType)
            labelType = QVariant();
    m_colorLabelControl->setObjectValue(labelType);
    m_colorLabelControl->setNeedsDisplay(true);
}

bool DDVEditStyleDialogController::mayRecordShortcut(const QVariantMap &shortcut)
{
    return ddveditor::styleShortcutMayBeRecorded(*m_shortcutRecorder, shortcut, m_documentModel,
                                                 window());
}

void DDVEditStyleDialogController::takeShortcut(const QVariantMap &shortcut)
{
    // One style's own key: never given to several styles at once.
    if (m_editedStyles.size() != 1)
        return;
    // Styles that already have the shortcut are skipped, since each write is a command of its own
    // in the undo sequence.
    for (const auto &viewModel : std::as_const(m_editedStyles))
        if (viewModel->shortcutDescriptor() != shortcut)
            viewModel->setValueForKey(shortcut, QStringLiteral("shortcutDescriptor"));
}

void DDVEditStyleDialogController::takeColorLabel(long labelType)
{
    // Unlike the shortcut, a label may be shared, so it goes to all edited styles except those
    // that have it already.
    for (const auto &viewModel : std::as_const(m_editedStyles))
        if (viewModel->colorLabelType() != quint64(labelType))
            viewModel->setValueForKey(qulonglong(labelType), QStringLiteral("colorLabelType"));
}

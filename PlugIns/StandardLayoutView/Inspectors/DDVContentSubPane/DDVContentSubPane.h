#pragma once

#include "AppKit/Inspectors/VRNAbstractSubPaneViewController.h"

#include <QStringList>

#include <memory>

class DDVKeyPathWatcher;
class VRNNumberField;

namespace platform {
class Control;
class PopUpButton;
} // namespace platform

// A part of the frame content pane for one kind of content: it names the
// class of the content type handler whose contents it edits, and shows
// number fields and pop-ups bound to keys of the selected frame controllers.
// Every change is one undo step for all selected frames.
class DDVContentSubPane : public VRNAbstractSubPaneViewController
{
    PLATFORM_OBJECT(DDVContentSubPane, VRNAbstractSubPaneViewController)

    DDVContentSubPane();
    ~DDVContentSubPane() override;
    void init() override;

    // Abstract: the base throws.
    virtual QString inspectedTypeHandlerClassName() const;

    void inspectObjects(const QList<platform::ObjectPtr> &objects) override;

    // The number field of a key (null for a key the sub-pane does not show).
    std::shared_ptr<VRNNumberField> numberFieldForKey(const QString &key) const;
    std::shared_ptr<platform::PopUpButton> popupForKey(const QString &key) const;

    // The action of the fields and pop-ups: writes the sender's value to
    // the key it shows.
    void changeValue(platform::Object *sender);
    virtual void showValues();

protected:
    // Builds the view: one row per field (label key, fallback, model key),
    // from the top; pop-ups list their titles with the tags as values.
    struct Row
    {
        const char *labelKey;
        const char *fallback;
        const char *key;
        // Empty for a number field; else the pop-up's titles (tag = index).
        QStringList choices;
        // A length in the user's unit (else a plain number).
        bool length = false;
    };
    void buildView(const QList<Row> &rows, double extraHeight = 0);

private:
    QList<std::pair<QString, std::shared_ptr<platform::Control>>> m_controls;
    std::unique_ptr<DDVKeyPathWatcher> m_watcher;
};

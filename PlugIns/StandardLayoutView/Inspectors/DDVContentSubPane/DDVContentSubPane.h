#pragma once

#include "AppKit/Inspectors/VRNAbstractSubPaneViewController.h"

#include <QHash>
#include <QStringList>

#include <limits>
#include <memory>
#include <utility>

class DDVKeyPathWatcher;
class VRNNumberField;

namespace platform {
class Button;
class Control;
class Menu;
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

    // Fits the contents of the selected frames proportionally (adjust rule
    // 5), one undo step for all of them, each frame once.
    void makeProportional(platform::Object *sender);
    // The button that does it (null in sub-panes without one); its image
    // shows whether the contents are proportional (also with no or with
    // differing answers) or not.
    std::shared_ptr<platform::Button> makeProportionalButton() const
    {
        return m_proportionalButton;
    }
    bool showsContentProportional() const { return m_showsProportional; }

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
        // A number field's bounds: a value typed outside them is written as
        // the nearest bound.
        double minimum = -std::numeric_limits<double>::infinity();
        double maximum = std::numeric_limits<double>::infinity();
        // A pop-up showing these items instead of the choices (the item's
        // tag is the value; items tagged NotFoundTag are never written).
        std::shared_ptr<platform::Menu> menu = nullptr;
    };
    void buildView(const QList<Row> &rows, double extraHeight = 0);
    // Adds the make-proportional button at that place of the view.
    void addMakeProportionalButton(const platform::Rect &frame);
    // Keys watched besides those of the fields (shown by subclasses).
    void addWatchedKey(const QString &key) { m_extraKeys.append(key); }

private:
    QList<std::pair<QString, std::shared_ptr<platform::Control>>> m_controls;
    QHash<QString, std::pair<double, double>> m_bounds;
    std::unique_ptr<DDVKeyPathWatcher> m_watcher;
    std::shared_ptr<platform::Button> m_proportionalButton;
    bool m_showsProportional = true;
    QStringList m_extraKeys;
};

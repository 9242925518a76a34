#pragma once

#include "Interface/Responder.h"
#include "Interface/View.h"

#include <QString>
#include <QVariant>

#include <memory>

namespace platform {

// Manages one view and the object it shows: it makes the view when first
// asked (loadView, which calls setView, then viewDidLoad) and hands changes
// of the represented object to representedObjectDidChange. It stands in the
// responder chain right after its view, wherever the view goes (view ->
// controller -> superview). The controller owns its view.
class ViewController : public Responder
{
    PLATFORM_OBJECT(ViewController, Responder)

    ViewController();
    ~ViewController() override;

    std::shared_ptr<View> view();
    void setView(const std::shared_ptr<View> &view);
    bool isViewLoaded() const { return bool(m_view); }

    // What the view shows (an object or a value); observers of the key
    // "representedObject" hear changes. setRepresentedObject keeps it;
    // setWeakRepresentedObject links to an object weakly, for an object that
    // owns this controller (a document owns its windows and their panes), so
    // the represented object reads as null once that object is gone.
    QVariant representedObject() const;
    void setRepresentedObject(const QVariant &object);
    void setWeakRepresentedObject(const ObjectPtr &object);

    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }

protected:
    // Makes the view and hands it to setView; the default makes an empty one.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void representedObjectDidChange() {}

private:
    std::shared_ptr<View> m_view;
    QVariant m_representedObject;
    std::weak_ptr<Object> m_weakRepresentedObject;
    QString m_title;
};

using ViewControllerPtr = std::shared_ptr<ViewController>;

} // namespace platform

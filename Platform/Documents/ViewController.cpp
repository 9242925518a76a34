#include "ViewController.h"

namespace platform {

PLATFORM_DEFINE_CLASS(ViewController, [](Class &cls) {
    cls.addProperty(QStringLiteral("representedObject"), &ViewController::representedObject,
                    &ViewController::setRepresentedObject);
})

ViewController::ViewController() = default;

std::shared_ptr<View> ViewController::view()
{
    if (!m_view) {
        loadView();
        if (m_view)
            viewDidLoad();
    }
    return m_view;
}

void ViewController::loadView()
{
    setView(create<View>(Rect(0, 0, 100, 100)));
}

ViewController::~ViewController()
{
    // The view links past the controller again (its links to the controller
    // already read as null).
    if (m_view && !m_view->viewController() && !m_view->nextResponder())
        m_view->setHierarchyNextResponder(nextResponder());
}

void ViewController::setView(const std::shared_ptr<View> &view)
{
    if (view == m_view)
        return;
    if (m_view && m_view->viewController().get() == this)
        m_view->setViewController(nullptr);
    m_view = view;
    // The controller comes right after its view in the chain, also after the
    // view moves to another superview or window.
    if (view)
        view->setViewController(std::static_pointer_cast<Responder>(self()));
}

QVariant ViewController::representedObject() const
{
    if (auto object = m_weakRepresentedObject.lock())
        return toVariant(object);
    return m_representedObject;
}

void ViewController::setRepresentedObject(const QVariant &object)
{
    willChangeValueForKey(QStringLiteral("representedObject"));
    m_representedObject = object;
    m_weakRepresentedObject.reset();
    didChangeValueForKey(QStringLiteral("representedObject"));
    representedObjectDidChange();
}

void ViewController::setWeakRepresentedObject(const ObjectPtr &object)
{
    willChangeValueForKey(QStringLiteral("representedObject"));
    m_representedObject = QVariant();
    m_weakRepresentedObject = object;
    didChangeValueForKey(QStringLiteral("representedObject"));
    representedObjectDidChange();
}

} // namespace platform

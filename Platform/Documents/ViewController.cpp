#include "ViewController.h"

namespace platform {

PLATFORM_DEFINE_CLASS(ViewController, [](Class &cls) {
    cls.addProperty(QStringLiteral("representedObject"), &ViewController::representedObject,
                    &ViewController::setRepresentedObject);
})

ViewController::ViewController() = default;
ViewController::~ViewController() = default;

std::shared_ptr<View> ViewController::view()
{
    if (!m_view) {
        loadView();
        if (m_view)
            setView(m_view);
    }
    return m_view;
}

void ViewController::loadView()
{
    m_view = create<View>(Rect(0, 0, 100, 100));
}

void ViewController::setView(const std::shared_ptr<View> &view)
{
    m_view = view;
    if (!view)
        return;
    // The controller comes right after its view in the chain.
    setNextResponder(view->nextResponder());
    view->setNextResponder(std::static_pointer_cast<Responder>(self()));
    viewDidLoad();
}

void ViewController::setRepresentedObject(const QVariant &object)
{
    willChangeValueForKey(QStringLiteral("representedObject"));
    m_representedObject = object;
    didChangeValueForKey(QStringLiteral("representedObject"));
    representedObjectDidChange();
}

} // namespace platform

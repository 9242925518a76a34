/*
 * Registers the hyphenation plug-in's class and connects its two sides. Calls on the class side go
 * through a small adapter to static methods, which pass them to the shared VRNHyphenator and need
 * no plug-in instance. The information panel does need one: info() looks up the instance recorded
 * last by init() and has it run its panel controller.
 */
#include "VRNHyphenatorPlugIn.h"

#include "VRNHyphenator.h"
#include "VRNHyphenatorInfoPanelController.h"

#include <mutex>

namespace {

// Guards lastInstance, since assigning a weak_ptr while another thread locks it is a data race.
// The pointer is weak so that this global does not keep a plug-in alive.
std::mutex lastInstanceMutex;
std::weak_ptr<VRNHyphenatorPlugIn> lastInstance;

// The plug-in protocol's class side and the hyphenation calls in one object,
// registered under both interfaces.
class VRNHyphenatorPlugInClassSide : public VRNPlugInSingletonClassSide<VRNHyphenatorPlugIn>,
                                     public VRNHyphenatorPlugInProtocol
{
public:
    VRNHyphenatorPlugInClassSide() : VRNPlugInSingletonClassSide(VRNPlugInAlwaysLoaded) {}

    bool respondsToInfo() const override { return true; }
    void info() override { VRNHyphenatorPlugIn::info(); }

    platform::IndexSet hyphenate(const QString &word, const QString &locale, qint16 maxLeadingChars,
                                 qint16 minTrailingChars, qint16 minWordLength) override
    {
        return VRNHyphenatorPlugIn::hyphenate(word, locale, maxLeadingChars, minTrailingChars,
                                              minWordLength);
    }
    void setCurrentLocaleIdentifier(const QString &identifier) override
    {
        VRNHyphenatorPlugIn::setCurrentLocaleIdentifier(identifier);
    }
};

} // namespace

PLATFORM_DEFINE_CLASS(VRNHyphenatorPlugIn, [](platform::Class &c) {
    c.setVersion(1);
    // One object serves all three interfaces, so callers reach the same class side whichever they
    // ask for.
    auto side = std::make_shared<VRNHyphenatorPlugInClassSide>();
    c.setClassSide<VRNPlugInClassProtocol>(side);
    c.setClassSide<VRNHyphenatorPlugInProtocol>(side);
    c.setClassSide<platform::HyphenatorPlugInInterface>(side);
    c.addAction(QStringLiteral("showInfoDialog:"), &VRNHyphenatorPlugIn::showInfoDialog);
    c.addAction(QStringLiteral("closeInfoDialog:"), &VRNHyphenatorPlugIn::closeInfoDialog);
})

void VRNHyphenatorPlugIn::init()
{
    VRNAbstractPlugIn::init();
    m_flags = VRNPlugInAlwaysLoaded;
    m_aboutPanelWindowController = std::make_shared<VRNHyphenatorInfoPanelController>();
    // The plug-in owns the controller and the controller owns this action, so capturing a
    // shared_ptr would form a cycle and neither would be freed. Locking it in the action also
    // keeps the plug-in alive until the panel is closed.
    std::weak_ptr<VRNHyphenatorPlugIn> owner =
        std::static_pointer_cast<VRNHyphenatorPlugIn>(self());
    m_aboutPanelWindowController->setCloseAction([owner] {
        if (auto plugIn = owner.lock())
            plugIn->closeInfoDialog(plugIn.get());
    });
    // Recorded last, when the controller exists, so info() cannot pick up an instance that is
    // still without one. A later init() replaces the entry.
    std::lock_guard lock(lastInstanceMutex);
    lastInstance = std::static_pointer_cast<VRNHyphenatorPlugIn>(self());
}

std::shared_ptr<VRNHyphenatorPlugIn> VRNHyphenatorPlugIn::lastInitializedInstance()
{
    std::lock_guard lock(lastInstanceMutex);
    return lastInstance.lock();
}

QStringList VRNHyphenatorPlugIn::availableHyphenationLocaleIdentifiers() const
{
    return VRNHyphenator::sharedHyphenator()->availableLocales();
}

void VRNHyphenatorPlugIn::showInfoDialog(platform::Object *)
{
    // Locales and folder are asked for at each showing, and the call returns only after the panel
    // has closed.
    if (m_aboutPanelWindowController)
        m_aboutPanelWindowController->runModal(availableHyphenationLocaleIdentifiers(),
                                               VRNHyphenator::userDictionaryFolder());
}

void VRNHyphenatorPlugIn::closeInfoDialog(platform::Object *)
{
    // The controller is kept, so the next showing reuses its window.
    if (m_aboutPanelWindowController)
        m_aboutPanelWindowController->close();
}

platform::IndexSet VRNHyphenatorPlugIn::hyphenate(const QString &word, const QString &locale,
                                                  qint16 maxLeadingChars, qint16 minTrailingChars,
                                                  qint16 minWordLength)
{
    // The tests ask with limits 2, 2 and 4 under en_US and expect 2 and 6 for "hyphenation", that
    // is hy-phen-ation.
    return VRNHyphenator::sharedHyphenator()->hyphenate(word, locale, maxLeadingChars,
                                                        minTrailingChars, minWordLength);
}

void VRNHyphenatorPlugIn::setCurrentLocaleIdentifier(const QString &identifier)
{
    VRNHyphenator::sharedHyphenator()->setCurrentLocaleIdentifier(identifier);
}

void VRNHyphenatorPlugIn::info()
{
    // The shared_ptr held here keeps the instance alive through the modal run. The mutex is
    // already released by then, so another plug-in can initialize while the panel is open.
    if (auto instance = lastInitializedInstance())
        instance->showInfoDialog(nullptr);
}

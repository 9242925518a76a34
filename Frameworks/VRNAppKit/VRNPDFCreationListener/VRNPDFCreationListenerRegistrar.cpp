/*
 * Puts a listener between a PDF context and its destination. The installed observer is handed a
 * new context's destination; startPDF then makes and starts a listener for that PDF and wraps it
 * in the consumer the context writes into. Bytes go from consumer to listener, which passes them
 * to the destination. Releasing the consumer, by call or by destruction, ends the PDF in a fixed
 * order: listener, destination, then the maker's count.
 */
#include "VRNPDFCreationListenerRegistrar.h"

#include "VRNPDFCreationListener.h"

#include "PDF/PDFContext.h"
#include "PDF/PDFContextObserver.h"
#include "PDF/PDFDataConsumer.h"

// The consumer a PDF context writes into while its listener listens.
class VRNPDFCreationListenerRegistrar::Consumer : public platform::PDFDataConsumer
{
public:
    Consumer(std::shared_ptr<VRNPDFCreationListener> listener,
             std::shared_ptr<VRNPDFCreationListener> maker)
        : m_listener(std::move(listener)), m_maker(std::move(maker))
    {
    }
    // Ends the PDF when the writer has not released it; after an explicit release this does
    // nothing. The qualified name avoids virtual dispatch, which a destructor must not rely on.
    ~Consumer() override { Consumer::release(); }

    size_t putBytes(const char *bytes, size_t count) override
    {
        return m_released ? 0 : m_listener->putBytes(bytes, count);
    }
    void release() override
    {
        if (m_released)
            return;
        // Set before the work below, so that a nested release returns at once and the count of
        // active PDFs drops once.
        m_released = true;
        // Comes before the destination's release, because the listener may still write its last
        // bytes and the update there.
        m_listener->releaseInfo();
        if (auto destination = m_listener->originalDataConsumer()) {
            destination->release();
            // The outcome is copied because the destination is let go just below, while hasFailed
            // and failure can still be asked later.
            m_destinationFailed = destination->hasFailed();
            m_destinationFailure = destination->failure();
        }
        m_listener->setOriginalDataConsumer(nullptr);
        m_listener->endPDF();
        if (m_maker)
            m_maker->pdfEnded();
    }
    bool hasFailed() const override { return m_destinationFailed || m_listener->hasFailed(); }
    // Why the destination failed (a full disk, a file grown too large), so
    // that the writer tells the user that rather than a count of bytes.
    platform::Error failure() const override
    {
        if (!m_released)
            if (auto destination = m_listener->originalDataConsumer())
                return destination->failure();
        return m_destinationFailure;
    }

private:
    std::shared_ptr<VRNPDFCreationListener> m_listener;
    std::shared_ptr<VRNPDFCreationListener> m_maker;
    bool m_released = false;
    bool m_destinationFailed = false;
    platform::Error m_destinationFailure;
};

// Attaches the registered listener to each new PDF context.
class VRNPDFCreationListenerRegistrar::Observer : public platform::PDFContextObserver
{
public:
    explicit Observer(std::shared_ptr<VRNPDFCreationListener> listener)
        : m_listener(std::move(listener))
    {
    }
    Attachment attach(std::shared_ptr<platform::PDFDataConsumer> destination) override
    {
        // Without a destination there is nothing to listen to: the null goes back with an empty
        // page hook.
        if (!destination)
            return {std::move(destination), {}};
        std::shared_ptr<VRNPDFCreationListener> pdfListener;
        auto consumer = m_listener->consumerForPDF(std::move(destination), &pdfListener);
        // The consumer keeps the listener alive; the hook holds it weakly, so it does nothing once
        // the PDF's listener is gone.
        std::weak_ptr<VRNPDFCreationListener> weak = pdfListener;
        return {consumer, [weak](platform::PDFPageBoxes &boxes) {
                    if (auto listener = weak.lock())
                        listener->willBeginPageWithMediaBox(&boxes.mediaBox);
                }};
    }

private:
    std::shared_ptr<VRNPDFCreationListener> m_listener;
};

VRNPDFCreationListenerRegistrar &VRNPDFCreationListenerRegistrar::shared()
{
    static VRNPDFCreationListenerRegistrar registrar;
    return registrar;
}

void VRNPDFCreationListenerRegistrar::registerListener(
    const std::shared_ptr<VRNPDFCreationListener> &listener)
{
    std::lock_guard lock(m_lock);
    if (m_registered)
        return;
    platform::PDFContextObserver::install(std::make_shared<Observer>(listener));
    // Set after the install, since isRegistered reads the flag without the lock and must not
    // answer true too early.
    m_registered = true;
}

std::shared_ptr<platform::PDFDataConsumer>
VRNPDFCreationListenerRegistrar::startPDF(const std::shared_ptr<VRNPDFCreationListener> &maker,
                                          std::shared_ptr<platform::PDFDataConsumer> destination,
                                          std::shared_ptr<VRNPDFCreationListener> *pdfListener)
{
    // Made from the maker's runtime class, so that a subclass's hooks serve the PDF too; the base
    // class is the fallback.
    auto listener =
        std::dynamic_pointer_cast<VRNPDFCreationListener>(maker->objectClass().createInstance());
    if (!listener)
        listener = platform::create<VRNPDFCreationListener>();
    listener->beginPDF(maker, std::move(destination));
    maker->pdfBegan();
    if (pdfListener)
        *pdfListener = listener;
    return std::make_shared<Consumer>(listener, maker);
}

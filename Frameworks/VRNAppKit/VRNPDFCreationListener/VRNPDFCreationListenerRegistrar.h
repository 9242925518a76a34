#pragma once

#include <atomic>
#include <memory>
#include <mutex>

namespace platform {
class PDFDataConsumer;
}
class VRNPDFCreationListener;

// The process-wide side of listening to PDF creation: registration, which
// puts the registered listener between every PDF context made from then on
// and its destination, and the start and end of each PDF. Each PDF gets a
// listener of its own (an instance of the registered listener's class, with
// that listener's delegate of the moment), which parses that PDF alone; the
// registered listener parses nothing itself.
//
// Ownership: the registrar holds the registered listener for the rest of the
// process (registration cannot be undone); each PDF's consumer holds its
// PDF's listener and the listener that made it until the PDF is released.
class VRNPDFCreationListenerRegistrar
{
public:
    static VRNPDFCreationListenerRegistrar &shared();

    // Registers `listener` unless one is registered already. Thread-safe.
    void registerListener(const std::shared_ptr<VRNPDFCreationListener> &listener);
    bool isRegistered() const { return m_registered; }

    // Starts listening to one PDF written into `destination` on behalf of
    // `maker`: makes that PDF's listener (given in `pdfListener`) and answers
    // the consumer the PDF context writes into. The destination is released
    // when that consumer is.
    static std::shared_ptr<platform::PDFDataConsumer>
    startPDF(const std::shared_ptr<VRNPDFCreationListener> &maker,
             std::shared_ptr<platform::PDFDataConsumer> destination,
             std::shared_ptr<VRNPDFCreationListener> *pdfListener);

private:
    class Consumer;
    class Observer;

    std::mutex m_lock;
    std::atomic<bool> m_registered{false};
};

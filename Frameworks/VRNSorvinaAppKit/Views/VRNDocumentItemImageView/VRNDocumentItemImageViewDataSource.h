#pragma once

#include <memory>

class KPLDocView;

// Supplies the document view (the inner document view of a document window)
// for which a document item image view builds the views of its item.
class VRNDocumentItemImageViewDataSource
{
public:
    virtual ~VRNDocumentItemImageViewDataSource() = default;
    // Optional; null: no picture.
    virtual std::shared_ptr<KPLDocView> documentView() { return nullptr; }
};

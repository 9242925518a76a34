#pragma once

#include <QString>

class QBKPDFImportDragView;

// Receives the PDF files that are dropped on the PDF import assistant's drop
// area or chosen by clicking it.
class QBKPDFImportDragViewDelegate
{
public:
    virtual ~QBKPDFImportDragViewDelegate() = default;
    virtual void pdfImportDragViewReceivedFileAtPath(QBKPDFImportDragView &view,
                                                     const QString &path) = 0;
};

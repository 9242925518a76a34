#pragma once

#include "Documents/PrintInfo.h"
#include "Foundation/FileWrapper.h"
#include "Runtime/Error.h"
#include "Runtime/Object.h"

#include <QUrl>

#include <memory>

class KPLDoc;
class VRNMediaManager;

// Package directory codes: where things lie inside a document package.
enum VRNDocumentPackageDirectory : quint64 {
    VRNDocumentNoDirectory = 0,
    VRNDocumentContentsDirectory = 1,  // Contents
    VRNDocumentResourceDirectory = 2,  // Contents/Resources
    VRNDocumentQuickLookDirectory = 3, // Contents/QuickLook
    VRNDocumentImageDirectory = 4,     // Contents/Resources/Images
    VRNDocumentPDFDirectory = 5,       // Contents/Resources/PDFs
};

extern const QString kVRNDocumentContentsDirectoryName;  // "Contents"
extern const QString kVRNDocumentResourceDirectoryName;  // "Resources"
extern const QString kVRNDocumentQuickLookDirectoryName; // "QuickLook"
extern const QString kVRNDocumentImageDirectoryName;     // "Images"
extern const QString kVRNDocumentPDFDirectoryName;       // "PDFs"

// The view of a document that the model, the media code and the archivers
// use: its model, its package layout, its media manager and its printing.
// The URL, undo and error operations are the platform document's own.
class VRNSorvinaDocument
{
public:
    virtual ~VRNSorvinaDocument() = default;

    virtual std::shared_ptr<KPLDoc> model() const = 0;
    virtual void setModel(const std::shared_ptr<KPLDoc> &model) = 0;
    virtual platform::FileWrapperPtr documentFileWrapper() const = 0;
    virtual void setDocumentFileWrapper(const platform::FileWrapperPtr &wrapper) = 0;
    virtual std::shared_ptr<VRNMediaManager> mediaManager() const = 0;

    virtual QUrl directoryURLForMediaOfType(const QString &typeIdentifier,
                                            const QUrl &packageURL) const = 0;
    virtual platform::FileWrapperPtr
    directoryFileWrapperForMediaOfType(const QString &typeIdentifier,
                                       const platform::FileWrapperPtr &packageWrapper) const = 0;
    virtual platform::FileWrapperPtr
    fileWrapperForKey(const QString &fileName, quint64 directory,
                      const platform::FileWrapperPtr &packageWrapper) const = 0;
    virtual quint64 directoryForMediaOfType(const QString &typeIdentifier) const = 0;

    // Prints the document through a document view; abstract in the base
    // document class.
    virtual bool printDocumentWithView(const platform::ObjectPtr &documentView,
                                       const platform::PrintInfo &printInfo, bool showsPrintPanel,
                                       platform::Error *error) = 0;
};

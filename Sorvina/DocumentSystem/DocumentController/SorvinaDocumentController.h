#pragma once

#include "DocumentSystem/VRNSorvinaDocumentController/VRNSorvinaDocumentController.h"

// The program's document controller, made at launch before anything asks
// for the shared one. Every document window's toolbar gets the view, guide,
// grouping and stacking items after the document domain's own.
//
// Main thread; lives until Qt shuts down.
class SorvinaDocumentController : public VRNSorvinaDocumentController
{
    PLATFORM_OBJECT(SorvinaDocumentController, VRNSorvinaDocumentController)

    SorvinaDocumentController();
    ~SorvinaDocumentController() override;

    // Makes the program's controller the shared one, once per process (after
    // the application object, so that it ends the action chain); later calls
    // answer the same controller. It is released as Qt shuts down.
    static std::shared_ptr<SorvinaDocumentController> makeShared();

    // The default items of a document window's toolbar: the domain's own,
    // a space when there are any, then the fixed items.
    QStringList
    defaultToolbarItemIdentifiersForDocument(VRNDocument &document,
                                             const platform::ObjectPtr &toolbar) override;
    static QStringList fixedToolbarItemIdentifiers();
};

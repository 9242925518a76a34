#pragma once

#include "Geometry/Rect.h"
#include "PDF/VRNPDFObject/VRNPDFObject.h"

#include <memory>
#include <vector>

class VRNPDFCreationListener;

// What the PDF creation listener tells its delegate while a PDF is written.
// Every method has an empty default. The callbacks come on the thread that
// draws into the PDF context; `listener` is the listener serving that one PDF.
class VRNPDFCreationListenerDelegate
{
public:
    using ObjectPtr = VRNPDFObject::ObjectPtr;

    virtual ~VRNPDFCreationListenerDelegate() = default;

    // An indirect object has been completed and written. A replacement (an
    // indirect object carrying the same object and generation number) is
    // written in the incremental update at the end; null leaves it alone.
    virtual ObjectPtr creationListenerRenderedObject(VRNPDFCreationListener &listener,
                                                     const ObjectPtr &object)
    {
        (void)listener;
        (void)object;
        return nullptr;
    }
    // A dictionary, array or stream has been completed inside its container
    // (null at top level). Not called for what the listener claims for
    // itself (see VRNPDFCreationListener).
    virtual void creationListenerDictionary(VRNPDFCreationListener &listener,
                                            const ObjectPtr &dictionary, const ObjectPtr &container)
    {
        (void)listener;
        (void)dictionary;
        (void)container;
    }
    virtual void creationListenerArray(VRNPDFCreationListener &listener, const ObjectPtr &array,
                                       const ObjectPtr &container)
    {
        (void)listener;
        (void)array;
        (void)container;
    }
    virtual void creationListenerStream(VRNPDFCreationListener &listener, const ObjectPtr &stream,
                                        const ObjectPtr &container)
    {
        (void)listener;
        (void)stream;
        (void)container;
    }
    // The objects about to be written in the update; more replacements may be
    // appended.
    virtual void creationListenerWillRenderReplacements(VRNPDFCreationListener &listener,
                                                        std::vector<ObjectPtr> &replacements)
    {
        (void)listener;
        (void)replacements;
    }
    // A page is about to begin with this media box (in points); it may be
    // changed in place.
    virtual void creationListenerWillBeginPageWithMediaBox(VRNPDFCreationListener &listener,
                                                           platform::Rect *mediaBox)
    {
        (void)listener;
        (void)mediaBox;
    }
};

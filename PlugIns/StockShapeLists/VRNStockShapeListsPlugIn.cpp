/*
 * Offers the stock shapes and lines through the vector shape server and draws them when asked. The
 * first instance to initialise makes the parameter editors, fills one list of areas and one of
 * lines from StockShapeTable, and registers both. Each entry carries the class name and a shape
 * identifier, and setPathOfShape turns such an identifier into a path, either from fixed drawing
 * commands or through StockShapeBuilders. A mutex guards the weak pointer to the registering
 * instance, by which registeredInstance reaches its editors.
 */
#include "VRNStockShapeListsPlugIn.h"

#include "Editors/DGVArcLineEditorViewController.h"
#include "Editors/DGVDoubleCircleEditorViewController.h"
#include "Editors/DGVDoubleRectEditorViewController.h"
#include "Editors/DGVDoubleTriangleEditorViewController.h"
#include "Editors/DGVFlattenRectEditorViewController.h"
#include "Editors/DGVMultiCorneredEditorViewController.h"
#include "Editors/DGVMultiLineEditorViewController.h"
#include "Editors/DGVRoundedCornerEditorViewController.h"
#include "Editors/DGVRoundedRectEditorViewController.h"
#include "Editors/DGVStarEditorViewController.h"
#include "Editors/DGVVariableEdgedLineEditorViewController.h"
#include "Shapes/StockShapeBuilders.h"
#include "VRNStockShapeCreator.h"

#include "AppKit/Transformations/VRNAffineTransform/VRNAffineTransform.h"
#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "DocumentSystem/VRNSorvinaDocumentController/VRNSorvinaDocumentController.h"
#include "KPLVectorShapeServer/KPLVectorShapeServer.h"

#include "Foundation/Bundle.h"

#include "Interface/InterfaceImage.h"
#include "Runtime/Exception.h"

#include <mutex>

// The class acts as an always loaded singleton plug-in and leaves shape creation to
// VRNStockShapeCreator, so the class name stored with an entry or a shape leads to that creator.
PLATFORM_DEFINE_CLASS(VRNStockShapeListsPlugIn, [](platform::Class &c) {
    c.setVersion(1);
    c.setClassSide<VRNPlugInClassProtocol>(
        std::make_shared<VRNPlugInSingletonClassSide<VRNStockShapeListsPlugIn>>(
            VRNPlugInAlwaysLoaded));
    c.setClassSide<KPLVectorShapeCreatorProtocol>(std::make_shared<VRNStockShapeCreator>());
})

namespace {

std::mutex registeredMutex;
// Weak, so it does not keep the plug-in alive: once that instance is gone, registeredInstance
// gives null and the next init registers the lists anew.
std::weak_ptr<VRNStockShapeListsPlugIn> registered;

const QString listTable = QStringLiteral("ListDescr");

// The document controller's server comes first; the shared server is used when the controller or
// its server is null.
std::shared_ptr<KPLVectorShapeServer> vectorShapeServer()
{
    if (const auto controller = VRNSorvinaDocumentController::sharedSorvinaDocumentController())
        if (controller->vectorShapeServer())
            return controller->vectorShapeServer();
    return KPLVectorShapeServer::sharedVectorShapeServer();
}

} // namespace

void VRNStockShapeListsPlugIn::init()
{
    VRNAbstractPlugIn::init();
    m_flags = VRNPlugInAlwaysLoaded;
    // Held until init returns, so registeredInstance on another thread waits for finished lists.
    // The mutex is not recursive: nothing called below may ask for registeredInstance on the same
    // thread.
    std::lock_guard lock(registeredMutex);
    // A further instance leaves here with its editor pointers still null, so the editors have to
    // be fetched from the registered instance.
    if (!registered.expired())
        return;

    roundedRectViewController = platform::create<DGVRoundedRectEditorViewController>();
    arcEditorViewController = platform::create<DGVArcEditorViewController>();
    flattenRectViewController = platform::create<DGVFlattenRectEditorViewController>();
    cornerViewController = platform::create<DGVCornerEditorViewController>();
    roundedCornerViewController = platform::create<DGVRoundedCornerEditorViewController>();
    doubleCircleViewController = platform::create<DGVDoubleCircleEditorViewController>();
    doubleRectViewController = platform::create<DGVDoubleRectEditorViewController>();
    doubleTriangleViewController = platform::create<DGVDoubleTriangleEditorViewController>();
    multiCorneredViewController = platform::create<DGVMultiCorneredEditorViewController>();
    starViewController = platform::create<DGVStarEditorViewController>();
    arcLineViewController = platform::create<DGVArcLineEditorViewController>();
    multiLineEditorViewController = platform::create<DGVMultiLineEditorViewController>();
    variableEdgedLineViewController = platform::create<DGVVariableEdgedLineEditorViewController>();

    const platform::Class &cls = staticClass();
    const auto bundle = platform::Bundle::bundleForClass(cls);
    const QString owner = cls.name();
    const auto listName = [&](const QString &key) {
        return bundle
                   ? bundle->localizedStringForKey(key, QStringLiteral("Not Translated"), listTable)
                   : QStringLiteral("Not Translated");
    };
    const auto server = vectorShapeServer();
    auto areas = KPLVectorShapeList::createWithName(
        listName(QStringLiteral("DefaultShapeListName")), 1, owner);
    createShapesInList(cls, StockShapeTable::areaList(), *areas);
    server->registerList(areas);
    auto lines = KPLVectorShapeList::createWithName(listName(QStringLiteral("DefaultLineListName")),
                                                    0, owner);
    createShapesInList(cls, StockShapeTable::lineList(), *lines);
    server->registerList(lines);
    // Needs an object already owned by a shared_ptr. Set last, so if a step above throws,
    // registered stays expired and a later init can try again.
    registered = std::static_pointer_cast<VRNStockShapeListsPlugIn>(shared_from_this());
}

std::shared_ptr<VRNStockShapeListsPlugIn> VRNStockShapeListsPlugIn::registeredInstance()
{
    std::lock_guard lock(registeredMutex);
    return registered.lock();
}

VRNStockShapeListsPlugIn::EditorPtr
VRNStockShapeListsPlugIn::editorForShapeIdentifier(qint64 shapeIdentifier) const
{
    // A new parametric identifier needs a case here as well as an editor made in init; without the
    // case its shape gets no editor.
    switch (shapeIdentifier) {
    case StockShapeRoundedRect:
        return roundedRectViewController;
    case StockShapeArc:
        return arcEditorViewController;
    case StockShapeFlattenRect:
        return flattenRectViewController;
    case StockShapeCorner:
        return cornerViewController;
    case StockShapeRoundedCorner:
        return roundedCornerViewController;
    case StockShapeDoubleCircle:
        return doubleCircleViewController;
    case StockShapeDoubleRect:
        return doubleRectViewController;
    case StockShapeDoubleTriangle:
        return doubleTriangleViewController;
    case StockShapeMultiCornered:
        return multiCorneredViewController;
    case StockShapeStar:
        return starViewController;
    case StockShapeArcLine:
        return arcLineViewController;
    case StockShapeMultiLine:
        return multiLineEditorViewController;
    case StockShapeVariableEdgedLine:
        return variableEdgedLineViewController;
    default:
        return nullptr;
    }
}

void VRNStockShapeListsPlugIn::createShapesInList(const platform::Class &owner,
                                                  const StockShapeDescriptor *const *descriptors,
                                                  KPLVectorShapeList &list)
{
    const auto bundle = platform::Bundle::bundleForClass(owner);
    // A missing name or bundle gives a null image, so the entry is still listed, only without a
    // picture.
    const auto imageNamed = [&](const char *name, const char *type) {
        if (!name || !bundle)
            return QImage();
        const QString path =
            bundle->pathForResource(QString::fromLatin1(name), QString::fromLatin1(type));
        // Drawn for the screen at twice the resolution; a file that cannot be
        // read gives no image.
        return path.isEmpty() ? QImage() : platform::renderInterfaceImage(path, 2);
    };
    // The table carries no length; the null pointer at its end stops the loop, so even an empty
    // table needs that null.
    for (; *descriptors; ++descriptors) {
        const StockShapeDescriptor &descriptor = **descriptors;
        const QString name =
            bundle ? bundle->localizedStringForKey(QString::fromUtf8(descriptor.nameKey),
                                                   QStringLiteral("not named"), listTable)
                   : QStringLiteral("not named");
        auto entry =
            KPLVectorShapeListEntry::createWithCreator(owner.name(), descriptor.shapeIdentifier);
        // Having no fixed paths marks a shape as parametric. setPathOfShape uses the same test to
        // choose between commands and builder, so the two must agree.
        if (!descriptor.paths)
            entry->setShapeIsManagedByCreator(true);
        if (descriptor.imageName)
            entry->setImage(imageNamed(descriptor.imageName, descriptor.imageType));
        if (descriptor.clipImageName)
            entry->setClipImage(imageNamed(descriptor.clipImageName, descriptor.clipImageType));
        // An empty translation leaves the entry with the name it was created with.
        if (!name.isEmpty())
            entry->setName(name);
        list.addEntry(entry);
    }
}

void VRNStockShapeListsPlugIn::setPathOfShape(KPLVectorShape &shape, quint64 shapeIdentifier,
                                              const platform::Rect &bounds, int mode)
{
    const StockShapeDescriptor &descriptor = StockShapeTable::objectForIdentifier(shapeIdentifier);
    // Leaves before beginEditing, so no edit is left open and the shape stays as it was.
    if (descriptor.shapeIdentifier == KPLVectorShapeNoIdentifier)
        return;
    // The bounds before this rebuild: a resized arc or ring scales its radii by them.
    const platform::Rect oldBounds = shape.isEmpty() ? platform::Rect() : shape.bounds();
    // Each way out from here on has to reach endEditing, which is why the failed build below
    // closes the edit before it throws.
    shape.beginEditing();
    platform::BezierPath path;
    path.copyAttributesFrom(shape.bezierPath());
    // Set after the copy, so it holds whatever rule the attributes of the old path bring along.
    path.setWindingRule(platform::WindingRule::NonZero);
    if (descriptor.paths) {
        shape.convertToUnmanaged();
        // Only the first path of the descriptor is drawn.
        StockShapeTable::processCommands(path, descriptor.paths[0].commands);
        if (!path.isEmpty()) {
            const platform::Rect built = path.bounds();
            // Moves the centre of the path to the origin before scaling. A path from 0 to 100
            // across and 0 to 50 down has its middle at (50, 25); shifted by (-50, -25) it runs
            // from -50 to 50 and from -25 to 25. An empty path has no middle to move and is
            // skipped.
            path.transformUsingAffineTransform(
                platform::AffineTransform::translation(-built.midX(), -built.midY()));
        }
        StockShapeBuilders::scaleShapeToBounds(path, false, bounds);
        shape.setBezierPath(path);
    } else {
        // The creator and identifier go in before the attributes, because storing the defaults
        // below already rebuilds the shape and that rebuild depends on them.
        shape.setCreatorClassName(staticClass().name());
        shape.setShapeIdentifier(qint64(shapeIdentifier));
        // Other modes keep the stored parameters, so a resize or update does not put the user's
        // values back to the defaults.
        if (mode == ShapeUpdateModeNew) {
            // Storing the defaults rebuilds the shape once (an update); the
            // build below starts from an empty path again.
            shape.setShapeCreatorAttributes(
                StockShapeTable::shapeCreatorAttributes(qint64(shapeIdentifier), bounds));
        }
        // Read after the defaults are stored, so a new shape is built from them. This is a copy:
        // changes to it reach the shape only through setShapeCreatorAttributes.
        QVariantMap attributes = shape.shapeCreatorAttributes();
        const bool scalesRadii =
            mode == ShapeUpdateModeResize &&
            (shapeIdentifier == StockShapeArc || shapeIdentifier == StockShapeArcLine ||
             shapeIdentifier == StockShapeDoubleCircle);
        if (scalesRadii) {
            using namespace StockShapeKeys;
            // Radii grow with their side: from an old width of 100 to a new one of 150, sx is 1.5
            // and an x radius of 50 becomes 75. An old side of zero gives the factor 1, which
            // keeps the radius and avoids a division by zero.
            const double sx =
                oldBounds.size.width != 0 ? bounds.size.width / oldBounds.size.width : 1;
            const double sy =
                oldBounds.size.height != 0 ? bounds.size.height / oldBounds.size.height : 1;
            attributes.insert(XRadius, attributes.value(XRadius).toDouble() * sx);
            attributes.insert(YRadius, attributes.value(YRadius).toDouble() * sy);
        }
        if (!StockShapeBuilders::build(path, qint64(shapeIdentifier), attributes, bounds)) {
            shape.endEditing();
            throw platform::Exception(
                QStringLiteral("Invalid dynamic object type."),
                QStringLiteral("Shape modifier cannot handle dynamic identifier %1")
                    .arg(shapeIdentifier));
        }
        shape.setBezierPath(path);
        // The scaled radii are the shape's parameters from now on.
        if (scalesRadii)
            shape.setShapeCreatorAttributes(attributes);
    }
    // Both kinds of path are already fitted to the bounds, so the point transform starts afresh
    // instead of carrying over the one from the previous path.
    shape.setPointTransform(VRNAffineTransform::transform());
    shape.endEditing();
}

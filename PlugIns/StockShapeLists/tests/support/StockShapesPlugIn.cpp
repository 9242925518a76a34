/*
 * Loads the stock shapes plug-in for the tests and reaches its class by name through the runtime.
 * Loading has to come first: stockCreator looks the class up by name, and stockShape gives null as
 * long as there is no creator. Apart from that, subpathsOf turns a path into plain point lists
 * that tests can compare.
 */
#include "StockShapesPlugIn.h"

#include "PlugInInterface/VRNPlugInInterface/VRNPlugInProtocol.h"

#include "Foundation/Bundle.h"
#include "Runtime/Class.h"

#include <gtest/gtest.h>

namespace stockshapetests {

bool loadStockShapesPlugIn()
{
    // The initialiser of the static runs once, so a failed load is not tried again: later callers
    // get the same false without a second recorded failure.
    static const bool loaded = [] {
        const auto bundle = platform::Bundle::bundleWithPath(
            QStringLiteral(SORVINA_BINARY_DIR "/Sorvina/PlugIns/StockShapeLists.plugin"));
        platform::Error error;
        if (!bundle || !bundle->load(&error)) {
            ADD_FAILURE() << error.localizedDescription().toStdString();
            return false;
        }
        const platform::Class *cls = bundle->principalClass();
        auto *side = cls ? cls->classSide<VRNPlugInClassProtocol>() : nullptr;
        if (!side || !side->initializePlugIn(bundle) || side->flags() != VRNPlugInAlwaysLoaded) {
            ADD_FAILURE() << "The stock shapes plug-in has no plug-in class side.";
            return false;
        }
        return side->sharedPlugInInstance() != nullptr;
    }();
    return loaded;
}

KPLVectorShapeCreatorProtocol *stockCreator()
{
    const platform::Class *cls = platform::Class::named(QStringLiteral("VRNStockShapeListsPlugIn"));
    return cls ? cls->classSide<KPLVectorShapeCreatorProtocol>() : nullptr;
}

KPLVectorShapePtr stockShape(quint64 identifier, const platform::Size &size)
{
    KPLVectorShapeCreatorProtocol *creator = stockCreator();
    return creator ? creator->shape(identifier, size) : nullptr;
}

std::vector<Subpath> subpathsOf(const platform::BezierPath &path)
{
    std::vector<Subpath> result;
    platform::Point points[3];
    for (int index = 0; index < path.elementCount(); ++index) {
        switch (path.elementAt(index, points)) {
        case platform::PathElement::MoveTo:
            result.push_back({{points[0]}, false, 0});
            break;
        case platform::PathElement::LineTo:
            // back() needs an existing subpath, so the path has to begin with a MoveTo.
            result.back().points.push_back(points[0]);
            break;
        case platform::PathElement::CurveTo:
            // A curve fills the array with two control points and then its end point, hence index
            // 2.
            result.back().points.push_back(points[2]);
            ++result.back().curves;
            break;
        case platform::PathElement::ClosePath:
            result.back().closed = true;
            break;
        }
    }
    return result;
}

} // namespace stockshapetests

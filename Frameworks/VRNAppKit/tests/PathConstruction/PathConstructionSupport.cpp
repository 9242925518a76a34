// The shared path helpers of the geometry tests, built into this program too.
#include "../Geometry/GeometryTestSupport.cpp"

#pragma once

#include "AppKit/Transformations/VRNAffineTransform/VRNAffineTransform.h"

#include "Foundation/Coding.h"
#include "Geometry/Rect.h"
#include "Runtime/Object.h"

#include <QList>

// What copied or dragged frames travel in: the copies, the size of the
// object they came from, the transform from the copied group to that object
// and the union of the copies' bounds in its coordinates.
//
// Archived under "_pasteArray", "_superObjectSize",
// "_transformationToSuperObject" and "_objectUnion".
class VRNPasteboardObject : public platform::Object, public platform::Coding
{
    PLATFORM_OBJECT(VRNPasteboardObject, platform::Object)

    VRNPasteboardObject();

    void addObject(const platform::ObjectPtr &object) { m_pasteArray.append(object); }
    // A new list holding the current objects.
    QList<platform::ObjectPtr> objects() const { return m_pasteArray; }

    platform::Size superObjectSize() const { return m_superObjectSize; }
    void setSuperObjectSize(const platform::Size &size) { m_superObjectSize = size; }
    // Stored without copying; may be null after reading an archive without it.
    VRNAffineTransformPtr transformationToSuperObject() const
    {
        return m_transformationToSuperObject;
    }
    void setTransformationToSuperObject(const VRNAffineTransformPtr &transform)
    {
        m_transformationToSuperObject = transform;
    }

    void resetUnionRect() { m_objectUnion = platform::Rect{}; }
    // A rectangle of zero width or height contributes nothing.
    void unionWithRect(const platform::Rect &rect) { m_objectUnion = m_objectUnion.united(rect); }
    platform::Rect unionRect() const { return m_objectUnion; }
    void setUnionRect(const platform::Rect &rect) { m_objectUnion = rect; }

    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;

private:
    QList<platform::ObjectPtr> m_pasteArray;
    platform::Size m_superObjectSize;
    VRNAffineTransformPtr m_transformationToSuperObject;
    platform::Rect m_objectUnion;
};

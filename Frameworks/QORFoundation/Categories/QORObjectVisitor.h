#pragma once

#include "Runtime/Object.h"

// What walks an object graph asks before and tells while visiting an object.
// Any object can be visited.
class QORObjectVisitor
{
public:
    virtual ~QORObjectVisitor();

    virtual bool shouldVisitObject(const platform::ObjectPtr &object) = 0;
    // Setting *stop ends the walk.
    virtual void visitObject(const platform::ObjectPtr &object, bool *stop) = 0;
};

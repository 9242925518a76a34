// The vector shape view model: reads through to its shape, writes through
// undoable property commands, and tells observers of every change of the
// shape's values and of the shape itself.

#include "DocumentTestSupport.h"

#include "DocumentModel/KPLVectorShape/KPLVectorShape.h"
#include "ViewModels/VRNKPLVectorShapeViewModel/VRNKPLVectorShapeViewModel.h"

#include "Foundation/UndoManager.h"

#include <gtest/gtest.h>

using namespace coretests;

namespace {

// Counts per key path, because one counter is attached to several keys at once. A key is entered
// with 0 at its first notice, and value() gives 0 for a key that was not heard.
struct VectorShapeNoticeCounter : platform::KeyValueObserver
{
    QHash<QString, int> notices;
    void observeValueForKeyPath(const QString &keyPath, platform::Object *,
                                const platform::KeyValueChange &, void *) override
    {
        ++notices[keyPath];
    }
};

// Each call makes a new shape, so two results have the same outline but are different objects. No
// document is passed in, yet writes made within a step still reach that document's undo manager,
// as the tests below show.
KPLVectorShapePtr unitSquare()
{
    return KPLVectorShape::shapeWithBezierPath(platform::BezierPath::withRect({0, 0, 1, 1}));
}

} // namespace

TEST(VectorShapeViewModel, ParameterWritesAreUndoableCommandsThatObserversHear)
{
    TestDomainScope domains;
    const VRNDocumentPtr document = domains.makeDocument();
    ASSERT_TRUE(document);
    const auto shape = unitSquare();
    const QVariantMap before{{QStringLiteral("Sides"), 4}};
    // Set outside a step, so it is the starting state and not something to undo.
    shape->setShapeCreatorAttributes(before);
    const auto viewModel = VRNKPLVectorShapeViewModel::viewModelForVectorShape(shape);
    EXPECT_EQ(viewModel->vectorShape(), shape);
    VectorShapeNoticeCounter counter;
    viewModel->addObserver(&counter, QStringLiteral("shapeCreatorAttributes"));

    // Inserting an existing key replaces its value, so the copy holds Sides = 6 while the original
    // keeps 4 for the comparison after undo.
    QVariantMap after = before;
    after.insert(QStringLiteral("Sides"), 6);
    ASSERT_TRUE(TestDomainScope::step(document, [&](platform::Error *) {
        viewModel->setShapeCreatorAttributes(after);
        return true;
    }));
    EXPECT_EQ(shape->shapeCreatorAttributes(), after);
    EXPECT_EQ(viewModel->shapeCreatorAttributes(), after);
    EXPECT_GE(counter.notices.value(QStringLiteral("shapeCreatorAttributes")), 1);

    // The same dictionary again is no command and no undo step.
    ASSERT_TRUE(TestDomainScope::step(document, [&](platform::Error *) {
        viewModel->setShapeCreatorAttributes(after);
        return true;
    }));
    // The setter was called twice but one undo empties the stack, so the repeated dictionary left
    // no step. Redo then brings back 6.
    const auto undo = document->undoManager();
    undo->undo();
    EXPECT_EQ(shape->shapeCreatorAttributes(), before);
    EXPECT_FALSE(undo->canUndo());
    undo->redo();
    EXPECT_EQ(shape->shapeCreatorAttributes(), after);
    // The counter goes out of scope before the view model, so it is removed while both exist.
    viewModel->removeObserver(&counter, QStringLiteral("shapeCreatorAttributes"));
}

TEST(VectorShapeViewModel, FollowsAReplacedShapeAndReadsNothingWithout)
{
    TestDomainScope domains;
    const VRNDocumentPtr document = domains.makeDocument();
    ASSERT_TRUE(document);
    const auto first = unitSquare();
    const auto second = unitSquare();
    second->setCreatorClassName(QStringLiteral("SomeCreator"));
    second->setShapeCreatorAttributes({{QStringLiteral("Rays"), 5}});
    const auto viewModel = VRNKPLVectorShapeViewModel::viewModelForVectorShape(first);
    // A plain shape has no creator class name and so does not count as managed.
    EXPECT_FALSE(viewModel->isManagedByCreator());

    VectorShapeNoticeCounter counter;
    for (const char *key : {"creatorClassName", "shapeCreatorAttributes", "managedByCreator"})
        viewModel->addObserver(&counter, QString::fromLatin1(key));
    // Exchanging the shape changes all three values, and observers hear once for each key.
    // managedByCreator depends on the class name but must not be announced a second time for it.
    // The exchange is made outside a step and is no undoable edit: canUndo() is still false
    // further down.
    viewModel->setVectorShape(second);
    for (const char *key : {"creatorClassName", "shapeCreatorAttributes", "managedByCreator"})
        EXPECT_EQ(counter.notices.value(QString::fromLatin1(key)), 1) << key;
    EXPECT_EQ(viewModel->creatorClassName(), QStringLiteral("SomeCreator"));
    EXPECT_TRUE(viewModel->isManagedByCreator());
    EXPECT_EQ(viewModel->shapeCreatorAttributes().value(QStringLiteral("Rays")).toInt(), 5);

    // Two view models of one shape are equal and hash alike; one without a
    // shape is equal only to itself.
    const auto other = VRNKPLVectorShapeViewModel::viewModelForVectorShape(second);
    EXPECT_TRUE(viewModel->isEqual(*other));
    // Equal view models must hash alike to work as keys in hashed containers.
    EXPECT_EQ(viewModel->hash(), other->hash());
    const auto empty = VRNKPLVectorShapeViewModel::viewModelForVectorShape(nullptr);
    const auto otherEmpty = VRNKPLVectorShapeViewModel::viewModelForVectorShape(nullptr);
    EXPECT_TRUE(empty->isEqual(*empty));
    EXPECT_FALSE(empty->isEqual(*otherEmpty));

    // Without a shape nothing reads and nothing is written.
    ASSERT_TRUE(TestDomainScope::step(document, [&](platform::Error *) {
        // Both writes are dropped without an error, and the check of the undo manager below
        // confirms that they left no command.
        empty->setShapeCreatorAttributes({{QStringLiteral("Rays"), 7}});
        empty->setCreatorClassName(QStringLiteral("Other"));
        return true;
    }));
    EXPECT_TRUE(empty->shapeCreatorAttributes().isEmpty());
    EXPECT_TRUE(empty->creatorClassName().isEmpty());
    EXPECT_FALSE(document->undoManager()->canUndo());

    // The creator class name is written through a command too.
    ASSERT_TRUE(TestDomainScope::step(document, [&](platform::Error *) {
        // A null name clears the creator, and with it the managed state that is derived from the
        // name.
        viewModel->setCreatorClassName(QString());
        return true;
    }));
    EXPECT_FALSE(second->isManagedByCreator());
    // The first notice came from the exchanged shape and the second from this write, so the
    // derived key follows edits of the current shape as well.
    EXPECT_EQ(counter.notices.value(QStringLiteral("managedByCreator")), 2);
    // The name must return to the shape itself, not just to the view model, so it is read from the
    // shape.
    document->undoManager()->undo();
    EXPECT_EQ(second->creatorClassName(), QStringLiteral("SomeCreator"));
    for (const char *key : {"creatorClassName", "shapeCreatorAttributes", "managedByCreator"})
        viewModel->removeObserver(&counter, QString::fromLatin1(key));
}

#pragma once

// Small stand-ins for the classes of the document model that sit above the
// object tree (the model root, pages, frames, styles, colours) and for the
// platform document that carries commands and notifications.

#include "CommandTestDocument.h"

#include "DocumentModel/KPLData/KPLData.h"
#include "DocumentModel/KPLList/KPLList.h"
#include "DocumentModel/KPLRepresentation/KPLRepresentation.h"
#include "DocumentModel/KPLView/KPXAbstractView.h"

#include "Commands/VRNCommand/VRNCommand.h"
#include "Commands/VRNCommandProcessor/VRNCommandTargetDocument.h"
#include "Commands/VRNCommandProcessor/VRNStandardCommandManager.h"
#include "Commands/VRNModelChangeNotification/VRNModelChangeNotificationCenterProvider.h"

#include <QStringList>

namespace modeltests {

using TestBaseDocument = testsupport::CommandTestDocument;

// Records the messages the tree sends it: one line per message.
class Recorder
{
public:
    QStringList log;
};

// The model root.
class TestDoc : public KPLData, public KPLDocumentModelRoot
{
    PLATFORM_OBJECT(TestDoc, KPLData)

    platform::ObjectPtr baseDocument() const override { return base; }
    platform::ObjectPtr base; // strong in the stand-in; the real root is owned by its document
};

class TestPage : public KPLList
{
    PLATFORM_OBJECT(TestPage, KPLList)
};

class TestStyle;

// A frame with a position, a label and a linked style (named link "style"),
// all of them properties for key-value coding and archived.
class TestFrame : public KPLData
{
    PLATFORM_OBJECT(TestFrame, KPLData)

    double x() const { return m_x; }
    void setX(double x) { setValueNotifying(m_x, x, QStringLiteral("x")); }
    QString label() const { return m_label; }
    void setLabel(QString label) { setValueNotifying(m_label, label, QStringLiteral("label")); }
    std::shared_ptr<TestStyle> style() const;
    void setStyle(std::shared_ptr<TestStyle> style);
    QString presentablePropertyNameForKey(const QString &key) const override
    {
        return key == QStringLiteral("x") ? QStringLiteral("Horizontal Position") : QString();
    }
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    double m_x = 0;
    QString m_label;

    // Counts the hooks of a move between document models.
    int willMoveCount = 0;
    int didMoveCount = 0;
    void objectWillMoveToDocumentModel(const KPLObjectPtr &) override { ++willMoveCount; }
    void objectDidMoveToDocumentModel(const KPLObjectPtr &) override { ++didMoveCount; }
};

class TestStyle : public KPLData
{
    PLATFORM_OBJECT(TestStyle, KPLData)

    QString styleName() const { return m_styleName; }
    void setStyleName(QString name)
    {
        setValueNotifying(m_styleName, name, QStringLiteral("styleName"));
    }
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    QString m_styleName;
};

class TestColor : public KPLData
{
    PLATFORM_OBJECT(TestColor, KPLData)
};

// A node outside the model layer (a controller-layer object).
class TestViewNode : public KPLObject
{
    PLATFORM_OBJECT(TestViewNode, KPLObject)
    TestViewNode() { ++made; }
    static inline int made = 0;
    KPLObjectClassLayer classLayer() const override { return KPLObjectControllerClassLayer; }
};

// An owner that writes down every change message it hears.
class ListeningOwner : public KPLData
{
    PLATFORM_OBJECT(ListeningOwner, KPLData)

    QStringList heard;
    void kplObjectChanged(KPLObject *) override { heard << QStringLiteral("changed"); }
    void kplObjectDataChangedFrom(KPLObject *, const platform::ObjectPtr &,
                                  const platform::ObjectPtr &) override
    {
        heard << QStringLiteral("data");
    }
    void kplObjectDidInsertSubObject(KPLObject *, KPLObject *, qint64 index) override
    {
        heard << QStringLiteral("insert %1").arg(index);
    }
    void kplObjectWillRemoveSubObject(KPLObject *owner, KPLObject *subObject) override
    {
        heard << QStringLiteral("willRemove %1").arg(owner->indexOfObjectIdenticalTo(subObject));
    }
    void kplObjectDidRemoveSubObject(KPLObject *, KPLObject *) override
    {
        heard << QStringLiteral("didRemove");
    }
    void kplObjectSubObjectAtIndex(KPLObject *, qint64 a, qint64 b) override
    {
        heard << QStringLiteral("exchange %1 %2").arg(a).arg(b);
    }
    void kplListInsertedSubObject(KPLObject *, KPLObject *, qint64 index) override
    {
        heard << QStringLiteral("listInsert %1").arg(index);
    }
    void kplListRemovedSubObject(KPLObject *, KPLObject *) override
    {
        heard << QStringLiteral("listRemove");
    }
    void kplDataDidChange(KPLObject *) override { heard << QStringLiteral("dataDidChange"); }
};

// A model whose root has a base document (so objects join it).
struct Model
{
    std::shared_ptr<TestBaseDocument> document;
    std::shared_ptr<TestDoc> root;
};
Model makeModel();

} // namespace modeltests

namespace modeltests {

// Whether two object graphs have the same shape: classes, attributes, data,
// listed sub-objects and named links, where every object of one maps to
// exactly one object of the other (so sharing and cycles must match too).
// why names the first difference.
bool sameGraph(const platform::ObjectPtr &a, const platform::ObjectPtr &b, QString *why = nullptr);

// Counts the distinct objects of a graph.
int countObjects(const platform::ObjectPtr &root);

} // namespace modeltests

namespace modeltests {

// A document model of stand-ins: pages holding frames, styles linked from the
// root, colours each shared by two styles, frames linking styles, and one
// cycle (the first frame links the root under "document").
struct StandInModel
{
    Model model;
    KPLObjectList colors, styles, frames;
};
StandInModel buildStandInModel(int pages, int framesPerPage, int styles);
// Unlinks every "document" link below the root, so the graph can go.
void breakCycles(const KPLObjectPtr &root);

} // namespace modeltests

namespace modeltests {

// A representation whose path is its bounds rectangle; counts how often it
// is drawn in phase 0.
class TestShape : public KPLRepresentation
{
    PLATFORM_OBJECT(TestShape, KPLRepresentation)
    platform::Rect m_bounds;
    static inline int drawn = 0;
    platform::Rect bounds() const override { return m_bounds; }
    void setBounds(const platform::Rect &bounds, KPLTransformMode) override { m_bounds = bounds; }
    platform::Rect boundsOversize() const override { return m_bounds; }
    void drawContentsRect(const platform::Rect &, quint64, int phase, KPXAbstractView *) override
    {
        if (phase == 0)
            ++drawn;
    }
};
std::shared_ptr<TestShape> shape(const platform::Rect &bounds);

// Two distinct type objects that are equal (same identifier and handler
// class name): for checks that compare types by identity.
std::pair<std::shared_ptr<KPLObjectType>, std::shared_ptr<KPLObjectType>> equalTypeTwins();

// The document view at the root of a view tree: writes down redisplay
// requests, selection changes and errors it is asked to present.
class TestDocumentView : public platform::Object, public KPLDocumentViewRoot
{
    PLATFORM_OBJECT(TestDocumentView, platform::Object)
    QList<platform::Rect> requests;
    int selectionChanges = 0;
    QList<platform::Error> presented;
    platform::Size pixel{1, 1};
    void setNeedsDisplayInRect(const platform::Rect &rect) override { requests.append(rect); }
    void selectionDidChange() override { ++selectionChanges; }
    bool presentError(const platform::Error &error) override
    {
        presented.append(error);
        return true;
    }
    platform::Size screenPixelSize() const override { return pixel; }
    // The part of the document shown; none when "not in a window".
    std::optional<platform::Rect> visible;
    std::optional<platform::Rect> visibleDocumentRect() const override { return visible; }
};

// Sends the commands made through the application's command entry to a
// document (as to the current one), each undo group opened by hand, for the
// life of the object.
class CommandEntry
{
public:
    explicit CommandEntry(const std::shared_ptr<TestBaseDocument> &document);
    ~CommandEntry();
    CommandEntry(const CommandEntry &) = delete;
    CommandEntry &operator=(const CommandEntry &) = delete;
    // One undo step around the work; answers the work's result.
    bool step(const std::function<bool(platform::Error *)> &work);

private:
    std::shared_ptr<TestBaseDocument> m_document;
};

} // namespace modeltests

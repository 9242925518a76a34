#pragma once

#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"

#include "Runtime/Range.h"

class KPLHelplineShapeRepresentation;
class KPLPageContainer;
class KPLPageContainerLayer;
class KPLPageFormat;
class KPLPageRepresentation;
using KPLPageRepresentationPtr = std::shared_ptr<KPLPageRepresentation>;

// The object as a T when it is one (class test through the class registry:
// cheaper than a cross-library dynamic cast on the paths that re-pair
// hundreds of spreads), else null.
template <typename T> std::shared_ptr<T> kplObjectOfClass(const platform::ObjectPtr &object)
{
    return object && object->isKindOf(T::staticClass()) ? std::static_pointer_cast<T>(object)
                                                        : nullptr;
}

// The page margins in points.
struct KPLPageBorderInsets
{
    double top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const KPLPageBorderInsets &) const = default;
};

// Where a page stands in its spread, read back from its origin.
enum KPLPageType : quint64 {
    KPLPageTypeSingle = 0, // on the spine
    KPLPageTypeLeft = 1,   // left of the spine
    KPLPageTypeRight = 2,  // right of the spine
    KPLPageTypeUnknown = quint64(-1),
};

// The named link of a page's master spread.
extern const QString KPLPageLinkMasterContainer; // "_MasterContainer"
extern const QString KPLPageRepresentationDidChangeNotificationName;

// What a page tells its owners (the page layer of its spread), controller
// owners and delegates. Every message is optional.
class KPLPageChangeReceiver
{
public:
    virtual ~KPLPageChangeReceiver() = default;
    virtual void kplPageRepresentationPageFormatChanged(KPLObject * /*page*/,
                                                        const platform::ObjectPtr & /*old*/,
                                                        const platform::ObjectPtr & /*format*/)
    {
    }
    virtual void kplPageRepresentationGlobalPageIndexChanged(KPLObject * /*page*/,
                                                             qint64 /*oldIndex*/,
                                                             qint64 /*newIndex*/)
    {
    }
    virtual void kplPageRepresentationBorderShapeChanged(KPLObject * /*page*/,
                                                         const platform::ObjectPtr & /*old*/,
                                                         const platform::ObjectPtr & /*shape*/)
    {
    }
    virtual void kplPageRepresentationColumnsShapeChanged(KPLObject * /*page*/) {}
    virtual void kplPageRepresentationMasterContainerChanged(KPLObject * /*page*/,
                                                             const platform::ObjectPtr & /*old*/,
                                                             const platform::ObjectPtr & /*master*/)
    {
    }
    virtual void kplPageRepresentationMasterLayerInserted(KPLObject * /*page*/,
                                                          KPLObject * /*layerRepresentation*/,
                                                          qint64 /*index*/)
    {
    }
    virtual void kplPageRepresentationMasterLayerRemoved(KPLObject * /*page*/,
                                                         KPLObject * /*layerRepresentation*/)
    {
    }
};

// One page of a spread: a shape representation whose outline is the page
// format (a rectangle centred on the page's origin), placed in the spread by
// its transform prefix. It carries its index in the page sequence, its
// margins with the border guide made from them, its text columns with their
// column guides, and the link to the master spread shown on it.
//
// Owned by the page layer of its spread. Archived under "_borderInset"
// (left, top, right, bottom as a rectangle), "_globalPageIndex",
// "_pageContainerRepIndex", "_columns" and "_columnBarWidth" after the shape
// representation's keys (class version 1). Main thread only.
class KPLPageRepresentation : public KPLShapeRepresentation
{
    PLATFORM_OBJECT(KPLPageRepresentation, KPLShapeRepresentation)

    KPLPageRepresentation() = default;

    static KPLPageRepresentationPtr
    pageRepresentationWithFormat(const std::shared_ptr<KPLPageFormat> &format,
                                 const VRNTransformPrefixPtr &prefix,
                                 const KPLObjectPtr &documentModel);
    // With its margins and columns: the guides are built once.
    static KPLPageRepresentationPtr pageRepresentationWithFormat(
        const std::shared_ptr<KPLPageFormat> &format, const VRNTransformPrefixPtr &prefix,
        const KPLObjectPtr &documentModel, const KPLPageBorderInsets &insets, quint64 columnCount,
        double columnBarWidth);
    void initForDocument(const KPLObjectPtr &documentModel) override;

    QString defaultModelChangeNotificationName() const override;
    QString controllerClassName() const override;

    // ---- Format
    // Null when the outline is not a page format.
    std::shared_ptr<KPLPageFormat> pageFormat() const;
    void setPageFormat(const std::shared_ptr<KPLPageFormat> &format);
    // Only page formats: anything else is recorded with the error tracker
    // and throws KPLOBJInvalArgException, the page keeping its outline. A
    // new format rebuilds the guides and is announced.
    void setData(const platform::ObjectPtr &data) override;
    platform::Size pageSize() const { return pageBounds().size; }
    platform::Rect pageBounds() const;
    // The page itself: its shadow and decorations belong to its view.
    platform::Rect boundsOversize() const override { return pageBounds(); }

    // ---- Indexes (Range::NotFound when unset)
    // A page sequence may owe its pages their numbers for a while inside an
    // edit bracket (KPLPageLayoutManager); reading a number first has every
    // such sequence give them, so a reader never sees a stale one.
    qint64 globalPageIndex() const
    {
        if (Q_UNLIKELY(s_sequencesOwingPageNumbers != 0))
            numberPagesOfEverySequence();
        return m_globalPageIndex;
    }
    // How many page sequences owe their pages numbers (main thread only).
    static inline int s_sequencesOwingPageNumbers = 0;
    // Announces a real change.
    void setGlobalPageIndex(qint64 index);
    qint64 pageContainerRepresentationIndex() const { return m_spreadIndex; }
    void setPageContainerRepresentationIndex(qint64 index) { m_spreadIndex = index; }

    // ---- Margins and columns
    KPLPageBorderInsets borderInsets() const { return m_borderInsets; }
    // Changes (and rebuilds the guides) only when some component differs by
    // more than 0.001 pt.
    void setBorderInsets(const KPLPageBorderInsets &insets);
    double topBorderInset() const { return m_borderInsets.top; }
    double leftBorderInset() const { return m_borderInsets.left; }
    double bottomBorderInset() const { return m_borderInsets.bottom; }
    double rightBorderInset() const { return m_borderInsets.right; }
    void setTopBorderInset(double inset) { setBorderInset(&KPLPageBorderInsets::top, inset); }
    void setLeftBorderInset(double inset) { setBorderInset(&KPLPageBorderInsets::left, inset); }
    void setBottomBorderInset(double inset) { setBorderInset(&KPLPageBorderInsets::bottom, inset); }
    void setRightBorderInset(double inset) { setBorderInset(&KPLPageBorderInsets::right, inset); }
    quint64 columnCount() const { return m_columnCount; }
    void setColumnCount(quint64 count);
    double columnBarWidth() const { return m_columnBarWidth; }
    void setColumnBarWidth(double width);

    // ---- Master spread
    std::shared_ptr<KPLPageContainer> masterPageContainer() const;
    // Null unlinks; a change is announced.
    void setMasterPageContainer(const std::shared_ptr<KPLPageContainer> &master);

    // ---- Guides
    std::shared_ptr<KPLHelplineShapeRepresentation> borderShape() const;
    void setBorderShape(const std::shared_ptr<KPLHelplineShapeRepresentation> &guide);
    QList<std::shared_ptr<KPLHelplineShapeRepresentation>> columnShapes() const;
    void setColumnShapes(const QList<std::shared_ptr<KPLHelplineShapeRepresentation>> &guides);
    void updateBorderShape();
    void updateColumnShapes();

    // ---- Place
    KPLPageType pageType() const;
    // The page layer that owns the page, or null.
    std::shared_ptr<KPLPageContainerLayer> pageLayerContainer() const;
    static bool globalPageIndexLess(const KPLPageRepresentation *a, const KPLPageRepresentation *b)
    {
        return a->globalPageIndex() < b->globalPageIndex();
    }

    // The master spread's layer insertions and removals reach the page as
    // its owner; they are announced as master layer changes.
    void kplContentDidInsertSubRepresentation(KPLObject *content, KPLObject *subRepresentation,
                                              qint64 index) override;
    void kplContentDidRemoveSubRepresentation(KPLObject *content,
                                              KPLObject *subRepresentation) override;

    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    QORCopySpec copySpec(QORCopySpec spec) override { return spec == 4 ? 3 : spec; }
    // A copy has no master spread and no indexes.
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;

    QString description() const override;

private:
    static void numberPagesOfEverySequence();
    void setBorderInset(double KPLPageBorderInsets::*side, double inset);
    void announce(const std::function<void(KPLPageChangeReceiver &)> &send);

    qint64 m_globalPageIndex = platform::Range::NotFound;
    qint64 m_spreadIndex = platform::Range::NotFound;
    KPLPageBorderInsets m_borderInsets;
    quint64 m_columnCount = 1;
    double m_columnBarWidth = 0;
};

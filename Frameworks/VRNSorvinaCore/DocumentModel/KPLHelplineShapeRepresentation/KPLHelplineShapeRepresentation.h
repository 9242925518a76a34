#pragma once

#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"

#include <optional>

class KPLHelplineShapeRepresentation;
class KPLPageRepresentation;
using KPLHelplineShapeRepresentationPtr = std::shared_ptr<KPLHelplineShapeRepresentation>;

// Kinds of guide.
enum : quint64 {
    KPLHelplineUserType = 1000,       // drawn by the user on a spread
    KPLHelplinePageBorderType = 1001, // the page's margins
    KPLHelplinePageColumnType = 1002, // one text column of a page
    KPLHelplineAlertType = quint64(-1),
};
// Guide flags: 4 a horizontal line, 8 a vertical line. The page guides carry
// 19 (border) and 17 (column); bits 1, 2 and 16 are kept as they are.
inline constexpr quint64 KPLHelplineHorizontalLineFlag = 4;
inline constexpr quint64 KPLHelplineVerticalLineFlag = 8;
inline constexpr quint64 KPLHelplinePageBorderFlags = 19;
inline constexpr quint64 KPLHelplinePageColumnFlags = 17;

// A guide: a line or outline shown on the pages to help place items. It
// draws its outline as a thin help line in the colour the document settings
// give its type, and carries no line or fill style. User guides stand on the
// guide layer of a spread; the border and column guides of a page are
// sub-representations of the page.
//
// Archived under "_helplineType" and "_helplineFlags" after the shape
// representation's keys (class version 1). A guide whose placement is not
// finite fails the archive.
class KPLHelplineShapeRepresentation : public KPLShapeRepresentation
{
    PLATFORM_OBJECT(KPLHelplineShapeRepresentation, KPLShapeRepresentation)

    KPLHelplineShapeRepresentation() = default;

    static KPLHelplineShapeRepresentationPtr
    helplineShapeWithShape(const std::shared_ptr<KPLVectorShape> &shape, quint64 type,
                           quint64 flags, const VRNTransformPrefixPtr &prefix,
                           const KPLObjectPtr &documentModel);
    // The page's format inset by its border insets; mirrored on left pages
    // (the left inset is the inner margin). Protected. Null without format.
    static KPLHelplineShapeRepresentationPtr
    pageBorderHelplineShapeForPage(const KPLPageRepresentation &page,
                                   const KPLObjectPtr &documentModel);
    // One guide per text column of the border guide, left to right.
    static QList<KPLHelplineShapeRepresentationPtr>
    pageColumnHelplineShapesForPage(const KPLPageRepresentation &page,
                                    const KPLObjectPtr &documentModel);
    // The rectangles of those guides in the page's space: the border's (null
    // without format) and the columns' within the given border rectangle.
    static std::optional<platform::Rect> pageBorderRectForPage(const KPLPageRepresentation &page);
    static QList<platform::Rect> pageColumnRectsForPage(const KPLPageRepresentation &page,
                                                        const platform::Rect &border);
    // Gives the guide the outline and placement that a guide made for the
    // rectangle has (its outline centred on the origin, placed at the
    // rectangle's centre): a page's guides follow its format in place. Does
    // nothing for a rectangle that gives no valid outline.
    void reshapeToRect(const platform::Rect &rect);

    void initForDocument(const KPLObjectPtr &documentModel) override;

    quint64 helplineType() const { return m_helplineType; }
    void setHelplineType(quint64 type) { m_helplineType = type; }
    quint64 helplineFlags() const { return m_helplineFlags; }
    void setHelplineFlags(quint64 flags) { m_helplineFlags = flags; }

    QString controllerClassName() const override;
    // A horizontal or vertical guide is a line and reads back as one.
    bool keepsCollapsedOutline() const override { return true; }
    // Guides have no styles.
    void createStylesIfNeeded() override {}
    // A help line is one device pixel wide whatever its shape: the drawn
    // extent is the outline's bounds with a point around them.
    platform::Rect boundsOversize() const override;

    // Phases 0 and 1, with the outline shown: a column guide strokes its two
    // vertical edges, every other guide its whole outline, as help lines.
    void drawContentsRect(const platform::Rect &rect, quint64 flags, int phase,
                          KPXAbstractView *view) override;
    // The colour of the type: the document's GUI colour setting for the
    // three guide types, red for the alert type, none for other types.
    std::optional<platform::Color> helplineColor() const;

    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    // Never shared by two owners: spec 4 copies as 3.
    QORCopySpec copySpec(QORCopySpec spec) override { return spec == 4 ? 3 : spec; }
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;

private:
    quint64 m_helplineType = KPLHelplineUserType;
    quint64 m_helplineFlags = 0;
};

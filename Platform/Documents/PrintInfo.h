#pragma once

#include "Geometry/Size.h"

#include <QMetaType>
#include <QString>
#include <QVariantMap>

class QPageLayout;

namespace platform {

enum class PaperOrientation {
    Portrait = 0,
    Landscape = 1,
};

// Keys of PrintInfo::dictionary() for the settings the value holds itself.
// Other keys of the dictionary are settings of the program and its plug-ins;
// they carry their owner's prefix ("VRN...", a plug-in's own) so that they do
// not meet, and travel with the value unchanged.
extern const QString PrintPaperName;            // string, a QPageSize key ("A4", "Letter")
extern const QString PrintPaperSize;            // string "{width, height}" in points
extern const QString PrintLeftMargin;           // number, points
extern const QString PrintRightMargin;          // number, points
extern const QString PrintTopMargin;            // number, points
extern const QString PrintBottomMargin;         // number, points
extern const QString PrintOrientation;          // number, PaperOrientation
extern const QString PrintScalingFactor;        // number, 1 for 100 %
extern const QString PrintHorizontallyCentered; // bool
extern const QString PrintVerticallyCentered;   // bool

// How a document is laid out on printer paper: the paper (name and size in
// points, as oriented: a landscape A4 is 842 x 595), the margins in points,
// orientation, scaling and whether the printed area is centred on the paper.
// A value; the printing Parts carry it from the document to the print dialog
// and the printing system.
class PrintInfo
{
public:
    // A4 or, where the locale measures in inches, US Letter; 72 points of
    // margin at the sides and 90 at top and bottom; portrait, 100 %,
    // centred.
    PrintInfo();

    // The shared print info that new documents start from.
    static PrintInfo sharedPrintInfo();
    static void setSharedPrintInfo(const PrintInfo &printInfo);

    const QString &paperName() const { return m_paperName; }
    // Also sets the size of that paper (as oriented); an unknown name only
    // changes the name.
    void setPaperName(const QString &name);
    Size paperSize() const { return m_paperSize; }
    // A custom size (as oriented); the paper name becomes the QPageSize key of
    // a standard paper of that size, or empty. Sizes that are not positive
    // and finite are refused.
    void setPaperSize(const Size &size);

    // Name and size as they stand, for papers that a printer or an archive
    // names (sizes as for setPaperSize).
    void setPaper(const QString &name, const Size &size);

    double leftMargin() const { return m_left; }
    double rightMargin() const { return m_right; }
    double topMargin() const { return m_top; }
    double bottomMargin() const { return m_bottom; }
    // Negative or non-finite margins are refused.
    void setLeftMargin(double points);
    void setRightMargin(double points);
    void setTopMargin(double points);
    void setBottomMargin(double points);

    PaperOrientation orientation() const { return m_orientation; }
    // Turning the paper swaps the paper size's width and height.
    void setOrientation(PaperOrientation orientation);

    double scalingFactor() const { return m_scaling; }
    // Factors that are not positive and finite are refused.
    void setScalingFactor(double factor);

    bool isHorizontallyCentered() const { return m_horizontallyCentered; }
    void setHorizontallyCentered(bool centered) { m_horizontallyCentered = centered; }
    bool isVerticallyCentered() const { return m_verticallyCentered; }
    void setVerticallyCentered(bool centered) { m_verticallyCentered = centered; }

    // The paper size less the margins, in points.
    Size imageablePageSize() const;

    // Every setting under its key (the keys above and the prefixed ones).
    QVariantMap dictionary() const;
    // A setting by key: a key above sets that setting (a value of the wrong
    // kind is refused with false); any other key is kept as it stands, and an
    // invalid QVariant removes it.
    bool setValue(const QVariant &value, const QString &key);
    // The setting under the key, as dictionary() holds it, without building
    // the dictionary.
    QVariant value(const QString &key) const;

    // To and from Qt's page layout, in points. The layout's page size is the
    // unturned paper with its orientation; its margins belong to the turned
    // page, as ours do.
    QPageLayout toPageLayout() const;
    static PrintInfo fromPageLayout(const QPageLayout &layout);

    friend bool operator==(const PrintInfo &a, const PrintInfo &b) = default;

private:
    QString m_paperName;
    Size m_paperSize;
    double m_left = 72;
    double m_right = 72;
    double m_top = 90;
    double m_bottom = 90;
    PaperOrientation m_orientation = PaperOrientation::Portrait;
    double m_scaling = 1;
    bool m_horizontallyCentered = true;
    bool m_verticallyCentered = true;
    QVariantMap m_extra;
};

} // namespace platform

Q_DECLARE_METATYPE(platform::PrintInfo)

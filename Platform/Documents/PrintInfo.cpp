/*
 * Keeps print settings as a value and translates them to and from Qt's page layout, a map under
 * string keys and a keyed archive. The paper size is held in points as the paper is turned, so it
 * is swapped back to portrait wherever a standard paper is looked up or Qt wants the unturned
 * page. Setters leave the old value in place when they refuse a new one, while setValue also
 * reports the refusal. One shared instance, copied in and out under a mutex, serves as the
 * starting point for others. The archive coding is registered during static initialization and
 * works through the public methods.
 */
#include "PrintInfo.h"

#include "Foundation/Coding.h"
#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"

#include <QLocale>
#include <QMarginsF>
#include <QMutex>
#include <QPageLayout>
#include <QPageSize>

#include <cmath>

namespace platform {

const QString PrintPaperName = QStringLiteral("PrintPaperName");
const QString PrintPaperSize = QStringLiteral("PrintPaperSize");
const QString PrintLeftMargin = QStringLiteral("PrintLeftMargin");
const QString PrintRightMargin = QStringLiteral("PrintRightMargin");
const QString PrintTopMargin = QStringLiteral("PrintTopMargin");
const QString PrintBottomMargin = QStringLiteral("PrintBottomMargin");
const QString PrintOrientation = QStringLiteral("PrintOrientation");
const QString PrintScalingFactor = QStringLiteral("PrintScalingFactor");
const QString PrintHorizontallyCentered = QStringLiteral("PrintHorizontallyCentered");
const QString PrintVerticallyCentered = QStringLiteral("PrintVerticallyCentered");

namespace {

// Infinity would pass the comparison alone, hence the test for finiteness; NaN fails both.
bool isPositive(double v)
{
    return std::isfinite(v) && v > 0;
}
// Zero is a valid margin, unlike a zero size or scaling factor.
bool isMargin(double v)
{
    return std::isfinite(v) && v >= 0;
}

// The paper's nominal size in points: Qt rounds a size asked for in points
// to whole points (A4 would be 595 x 842, 209.903 x 297.039 mm), so the
// size comes from the unit the paper is defined in.
Size portraitSizeOf(const QPageSize &page)
{
    const QSizeF defined = page.definitionSize();
    switch (page.definitionUnits()) {
    case QPageSize::Millimeter:
        // A4 is defined as 210 x 297 mm, which gives about 595.28 x 841.89 points.
        return Size(defined.width() * 72.0 / 25.4, defined.height() * 72.0 / 25.4);
    case QPageSize::Inch:
        return Size(defined.width() * 72.0, defined.height() * 72.0);
    case QPageSize::Point:
        return Size::fromQSizeF(defined);
    default:
        break;
    }
    // Papers defined in the remaining units, such as Pica or Didot, take the way through Qt's size
    // in millimetres.
    const QSizeF millimetres = page.size(QPageSize::Millimeter);
    return Size(millimetres.width() * 72.0 / 25.4, millimetres.height() * 72.0 / 25.4);
}

// The key of the standard paper of that (unturned) size, or empty.
QString standardPaperKey(const Size &portrait)
{
    // FuzzyMatch forgives a difference of a few points but not a turned paper, so callers must
    // swap a landscape size first.
    const QPageSize::PageSizeId id =
        QPageSize::id(portrait.toQSizeF(), QPageSize::Point, QPageSize::FuzzyMatch);
    return id == QPageSize::Custom ? QString() : QPageSize::key(id);
}

// Finds a paper by its key in any letter case, so "a4" gives A4. Custom is the answer for "no such
// paper" and is therefore skipped in the search.
QPageSize::PageSizeId idForKey(const QString &key)
{
    for (int i = 0; i < int(QPageSize::LastPageSize); ++i) {
        const auto id = QPageSize::PageSizeId(i);
        if (id != QPageSize::Custom && QPageSize::key(id).compare(key, Qt::CaseInsensitive) == 0)
            return id;
    }
    return QPageSize::Custom;
}

// Guards both the pointer below and the object it points to.
QMutex sharedMutex;
// Stays null until setSharedPrintInfo is first called.
PrintInfo *shared = nullptr;

} // namespace

PrintInfo::PrintInfo()
{
    const QLocale locale;
    // Only the US system selects Letter; a locale with the UK imperial system gets A4.
    const bool inches = locale.measurementSystem() == QLocale::ImperialUSSystem;
    setPaperName(inches ? QStringLiteral("Letter") : QStringLiteral("A4"));
}

PrintInfo PrintInfo::sharedPrintInfo()
{
    QMutexLocker lock(&sharedMutex);
    // The copy is made while the lock is held. Before anything has been shared, each call builds
    // new defaults and does not store them.
    return shared ? *shared : PrintInfo();
}

void PrintInfo::setSharedPrintInfo(const PrintInfo &printInfo)
{
    QMutexLocker lock(&sharedMutex);
    if (shared)
        *shared = printInfo;
    else
        shared = new PrintInfo(printInfo);
}

void PrintInfo::setPaperName(const QString &name)
{
    // Stored before the lookup, so that an unknown name is kept while the size stays as it was.
    m_paperName = name;
    const QPageSize::PageSizeId id = idForKey(name);
    if (id == QPageSize::Custom)
        return;
    // Takes Qt's own spelling of the key, so "letter" is stored as "Letter".
    m_paperName = QPageSize::key(id);
    // The table size is portrait; for landscape, A4 becomes about 841.89 x 595.28.
    Size size = portraitSizeOf(QPageSize(id));
    if (m_orientation == PaperOrientation::Landscape)
        std::swap(size.width, size.height);
    m_paperSize = size;
}

void PrintInfo::setPaperSize(const Size &size)
{
    if (!isPositive(size.width) || !isPositive(size.height))
        return;
    m_paperSize = size;
    Size portrait = size;
    if (m_orientation == PaperOrientation::Landscape)
        std::swap(portrait.width, portrait.height);
    // Only the name is derived here, the size stays exactly as given: 595 x 842 is named "A4" but
    // is not changed to 595.28 x 841.89.
    m_paperName = standardPaperKey(portrait);
}

void PrintInfo::setLeftMargin(double points)
{
    if (isMargin(points))
        m_left = points;
}

void PrintInfo::setRightMargin(double points)
{
    if (isMargin(points))
        m_right = points;
}

void PrintInfo::setTopMargin(double points)
{
    if (isMargin(points))
        m_top = points;
}

void PrintInfo::setBottomMargin(double points)
{
    if (isMargin(points))
        m_bottom = points;
}

void PrintInfo::setOrientation(PaperOrientation orientation)
{
    // Without this return, setting the same orientation twice would swap the size and leave it at
    // odds with the orientation.
    if (orientation == m_orientation)
        return;
    m_orientation = orientation;
    std::swap(m_paperSize.width, m_paperSize.height);
}

void PrintInfo::setScalingFactor(double factor)
{
    if (isPositive(factor))
        m_scaling = factor;
}

Size PrintInfo::imageablePageSize() const
{
    // Margins wider than the paper give zero, not a negative size: 100 points of width with
    // margins of 72 and 72 yields 0, not -44.
    return {std::max(0.0, m_paperSize.width - m_left - m_right),
            std::max(0.0, m_paperSize.height - m_top - m_bottom)};
}

QVariantMap PrintInfo::dictionary() const
{
    // Starting from the program's settings lets the inserts below win if a key should ever be the
    // same.
    QVariantMap map = m_extra;
    map.insert(PrintPaperName, m_paperName);
    map.insert(PrintPaperSize, stringFromSize(m_paperSize));
    map.insert(PrintLeftMargin, m_left);
    map.insert(PrintRightMargin, m_right);
    map.insert(PrintTopMargin, m_top);
    map.insert(PrintBottomMargin, m_bottom);
    map.insert(PrintOrientation, int(m_orientation));
    map.insert(PrintScalingFactor, m_scaling);
    map.insert(PrintHorizontallyCentered, m_horizontallyCentered);
    map.insert(PrintVerticallyCentered, m_verticallyCentered);
    return map;
}

// Must return the same form as dictionary() for each key, for example the size as a string and the
// orientation as an int. An unknown key gives an invalid QVariant.
QVariant PrintInfo::value(const QString &key) const
{
    if (key == PrintPaperName)
        return m_paperName;
    if (key == PrintPaperSize)
        return stringFromSize(m_paperSize);
    if (key == PrintLeftMargin)
        return m_left;
    if (key == PrintRightMargin)
        return m_right;
    if (key == PrintTopMargin)
        return m_top;
    if (key == PrintBottomMargin)
        return m_bottom;
    if (key == PrintOrientation)
        return int(m_orientation);
    if (key == PrintScalingFactor)
        return m_scaling;
    if (key == PrintHorizontallyCentered)
        return m_horizontallyCentered;
    if (key == PrintVerticallyCentered)
        return m_verticallyCentered;
    return m_extra.value(key);
}

bool PrintInfo::setValue(const QVariant &value, const QString &key)
{
    // QVariant would convert the string "72" to a number, so strings are refused by type even when
    // they parse.
    const auto number = [&value](double *out) {
        bool ok = false;
        *out = value.toDouble(&ok);
        return ok && value.typeId() != QMetaType::QString;
    };
    double v = 0;
    // The margin is written only after both checks, so a refused value leaves it untouched.
    const auto setMargin = [&](double &margin) {
        if (!number(&v) || !isMargin(v))
            return false;
        margin = v;
        return true;
    };
    if (key == PrintPaperName) {
        if (value.typeId() != QMetaType::QString)
            return false;
        // This also replaces the size when the name is a known paper, so the order matters when a
        // name and a custom size are both set by key.
        setPaperName(value.toString());
        return true;
    }
    if (key == PrintPaperSize) {
        if (value.typeId() != QMetaType::QString)
            return false;
        const Size size = sizeFromString(value.toString());
        // Checked here as well because setPaperSize refuses silently, and the caller would be told
        // true.
        if (!isPositive(size.width) || !isPositive(size.height))
            return false;
        setPaperSize(size);
        return true;
    }
    if (key == PrintLeftMargin)
        return setMargin(m_left);
    if (key == PrintRightMargin)
        return setMargin(m_right);
    if (key == PrintTopMargin)
        return setMargin(m_top);
    if (key == PrintBottomMargin)
        return setMargin(m_bottom);
    if (key == PrintOrientation) {
        // Compared before the cast to int, which would turn 0.5 into 0 and accept it as portrait.
        if (!number(&v) || (v != 0 && v != 1))
            return false;
        // A change of orientation swaps the stored size, so a size set by key beforehand is turned
        // along with it.
        setOrientation(PaperOrientation(int(v)));
        return true;
    }
    if (key == PrintScalingFactor) {
        if (!number(&v) || !isPositive(v))
            return false;
        m_scaling = v;
        return true;
    }
    if (key == PrintHorizontallyCentered || key == PrintVerticallyCentered) {
        // Numbers are refused here, even 0 and 1.
        if (value.typeId() != QMetaType::Bool)
            return false;
        (key == PrintHorizontallyCentered ? m_horizontallyCentered : m_verticallyCentered) =
            value.toBool();
        return true;
    }
    // From here on the key is none of ours. An empty one is refused, and removing a key that is
    // absent still counts as success.
    if (key.isEmpty())
        return false;
    if (value.isValid())
        m_extra.insert(key, value);
    else
        m_extra.remove(key);
    return true;
}

// Skips the lookups of setPaperName and setPaperSize, so name and size need not agree. The size
// must already be turned to match the current orientation.
void PrintInfo::setPaper(const QString &name, const Size &size)
{
    if (!isPositive(size.width) || !isPositive(size.height))
        return;
    m_paperName = name;
    m_paperSize = size;
}

QPageLayout PrintInfo::toPageLayout() const
{
    // QPageLayout expects the portrait size and applies the orientation itself; passing the turned
    // size would turn it twice.
    Size portrait = m_paperSize;
    if (m_orientation == PaperOrientation::Landscape)
        std::swap(portrait.width, portrait.height);
    const QPageSize::PageSizeId id = idForKey(m_paperName);
    // A named paper keeps its identity only when its size is still the size
    // we hold (a custom size may have been set after the name).
    QPageSize page;
    // The tolerance keeps a rounded size recognizable: 595 x 842 is within 0.5 points of A4's
    // 595.28 x 841.89. In the other branch, ExactMatch stops Qt from replacing a custom size with
    // a standard one close to it.
    if (id != QPageSize::Custom && equalSizes(portraitSizeOf(QPageSize(id)), portrait, 0.5))
        page = QPageSize(id);
    else
        page = QPageSize(portrait.toQSizeF(), QPageSize::Point, m_paperName, QPageSize::ExactMatch);
    QPageLayout layout(page,
                       m_orientation == PaperOrientation::Landscape ? QPageLayout::Landscape
                                                                    : QPageLayout::Portrait,
                       QMarginsF(m_left, m_top, m_right, m_bottom), QPageLayout::Point);
    return layout;
}

PrintInfo PrintInfo::fromPageLayout(const QPageLayout &layout)
{
    // Scaling, centring and the program's own settings have no place in a page layout, so they
    // keep their defaults.
    PrintInfo info;
    const QPageSize page = layout.pageSize();
    // Assigned directly, without setOrientation and its swap, because the size is computed afresh
    // below.
    info.m_orientation = layout.orientation() == QPageLayout::Landscape
                             ? PaperOrientation::Landscape
                             : PaperOrientation::Portrait;
    Size size = portraitSizeOf(page);
    if (info.m_orientation == PaperOrientation::Landscape)
        std::swap(size.width, size.height);
    info.m_paperSize = size;
    // A custom page loses its own name here: it gets the key of a matching standard paper, or
    // none.
    info.m_paperName =
        page.id() == QPageSize::Custom ? standardPaperKey(portraitSizeOf(page)) : page.key();
    // Qt converts the margins to points, whatever unit the layout uses.
    const QMarginsF margins = layout.margins(QPageLayout::Point);
    info.m_left = margins.left();
    info.m_top = margins.top();
    info.m_right = margins.right();
    info.m_bottom = margins.bottom();
    return info;
}

namespace {

// In keyed archives: an entry of its own named "PlatformPrintInfo" whose keys
// are those of dictionary(); the prefixed settings of the program go under
// "settings" as one dictionary, so that their names never meet ours.
const bool registered = [] {
    // Runs as this constant is initialized, so the coding is registered without an explicit call.
    qRegisterMetaType<PrintInfo>();
    ValueCoding coding;
    coding.metaType = qMetaTypeId<PrintInfo>();
    coding.name = QStringLiteral("PlatformPrintInfo");
    coding.encode = [](const QVariant &value, KeyedArchiver &coder) {
        const PrintInfo info = value.value<PrintInfo>();
        coder.encodeString(info.paperName(), PrintPaperName);
        coder.encodeString(stringFromSize(info.paperSize()), PrintPaperSize);
        coder.encodeDouble(info.leftMargin(), PrintLeftMargin);
        coder.encodeDouble(info.rightMargin(), PrintRightMargin);
        coder.encodeDouble(info.topMargin(), PrintTopMargin);
        coder.encodeDouble(info.bottomMargin(), PrintBottomMargin);
        coder.encodeInt32(int(info.orientation()), PrintOrientation);
        coder.encodeDouble(info.scalingFactor(), PrintScalingFactor);
        coder.encodeBool(info.isHorizontallyCentered(), PrintHorizontallyCentered);
        coder.encodeBool(info.isVerticallyCentered(), PrintVerticallyCentered);
        // Taking our ten keys out of the full dictionary leaves just the program's settings. A new
        // built-in setting needs its key in this list, or it would be written twice.
        QVariantMap settings = info.dictionary();
        for (const QString &key :
             {PrintPaperName, PrintPaperSize, PrintLeftMargin, PrintRightMargin, PrintTopMargin,
              PrintBottomMargin, PrintOrientation, PrintScalingFactor, PrintHorizontallyCentered,
              PrintVerticallyCentered})
            settings.remove(key);
        if (!settings.isEmpty())
            coder.encodeDictionary(settings, QStringLiteral("settings"));
    };
    coding.decode = [](KeyedUnarchiver &coder) -> QVariant {
        // Records the reason on the coder and returns the invalid QVariant that stands for "no
        // value".
        const auto fail = [&coder] {
            coder.failWithReason(
                QStringLiteral("The print settings of the archive are malformed."));
            return QVariant();
        };
        PrintInfo info;
        const int orientation = coder.decodeInt32(PrintOrientation);
        if (orientation != 0 && orientation != 1)
            return fail();
        // Must come before the size, which is archived as turned. Done afterwards, it would swap
        // an archived landscape 842 x 595 into 595 x 842.
        info.setOrientation(PaperOrientation(orientation));
        const Size size = sizeFromString(coder.decodeString(PrintPaperSize));
        // setPaper would ignore such a size and leave the default paper, hiding the damage.
        if (!isPositive(size.width) || !isPositive(size.height))
            return fail();
        info.setPaper(coder.decodeString(PrintPaperName), size);
        const double left = coder.decodeDouble(PrintLeftMargin);
        const double right = coder.decodeDouble(PrintRightMargin);
        const double top = coder.decodeDouble(PrintTopMargin);
        const double bottom = coder.decodeDouble(PrintBottomMargin);
        const double scaling = coder.decodeDouble(PrintScalingFactor);
        // The setters below refuse bad numbers silently, so they are checked here to fail the
        // whole value instead of mixing in defaults.
        if (!isMargin(left) || !isMargin(right) || !isMargin(top) || !isMargin(bottom) ||
            !isPositive(scaling))
            return fail();
        info.setLeftMargin(left);
        info.setRightMargin(right);
        info.setTopMargin(top);
        info.setBottomMargin(bottom);
        info.setScalingFactor(scaling);
        info.setHorizontallyCentered(coder.decodeBool(PrintHorizontallyCentered));
        info.setVerticallyCentered(coder.decodeBool(PrintVerticallyCentered));
        const QVariantMap settings = coder.decodeDictionary(QStringLiteral("settings"));
        // setValue refuses an empty key, and one refused entry rejects the whole value.
        for (auto it = settings.cbegin(); it != settings.cend(); ++it)
            if (!info.setValue(it.value(), it.key()))
                return fail();
        // Catches a failure that any of the decode calls recorded on the coder; the reason is
        // already there, so fail() is not used.
        if (coder.hasFailed())
            return QVariant();
        return QVariant::fromValue(info);
    };
    return ValueCoding::registerCoding(std::move(coding));
}();

} // namespace

} // namespace platform

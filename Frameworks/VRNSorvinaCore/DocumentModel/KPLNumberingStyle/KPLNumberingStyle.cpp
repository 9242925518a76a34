/*
 * Turns a list of level numbers into a text such as "2.3", using a number type for each level plus
 * a prefix, a postfix and a separator. All four settings live in the style's attribute dictionary,
 * and the getters and setters convert to and from it. Setters skip values already stored and wrap
 * real changes in change announcements. The number types can also be read and written as rows of
 * descriptors, which end up in the same attribute. The manager gives a new document one such style
 * and makes it current.
 */
#include "KPLNumberingStyle.h"

#include "Categories/NumberExtensions.h"
#include "Runtime/CachedCast.h"

const QString KPLNumberingStyleTypesAttributeName = QStringLiteral("numberTypes");
const QString KPLNumberingStylePrefixAttributeName = QStringLiteral("Prefix");
const QString KPLNumberingStylePostfixAttributeName = QStringLiteral("Postfix");
const QString KPLNumberingStyleSeparatorAttributeName = QStringLiteral("Separator");
const QString KPLNumberingStyleDidChangeNotificationName =
    QStringLiteral("KPLNumberingStyleDidChangeNotification");

PLATFORM_DEFINE_CLASS(KPLNumberingStyle, [](platform::Class &c) {
    c.setVersion(1);
    c.addProperty(QStringLiteral("prefix"), &KPLNumberingStyle::prefix,
                  &KPLNumberingStyle::setPrefix);
    c.addProperty(QStringLiteral("postfix"), &KPLNumberingStyle::postfix,
                  &KPLNumberingStyle::setPostfix);
    c.addProperty(QStringLiteral("separator"), &KPLNumberingStyle::separator,
                  &KPLNumberingStyle::setSeparator);
    c.addProperty(QStringLiteral("numberTypeDescriptors"),
                  &KPLNumberingStyle::numberTypeDescriptors,
                  &KPLNumberingStyle::setNumberTypeDescriptors);
})
PLATFORM_DEFINE_CLASS(KPLNumberingStyleManager, [](platform::Class &c) { c.setVersion(1); })

void KPLNumberingStyle::initForDocument(const KPLObjectPtr &document)
{
    // The base class sets up first, so that the defaults below are written on top of its state.
    // Six levels get type 0; deeper ones fall back to decimal when formatted.
    KPLGenericStyle::initForDocument(document);
    setName(localized(QStringLiteral("DefaultNumberingStyleName"), QStringLiteral("KPLStyle")));
    setAttribute(KPLNumberingStyleTypesAttributeName, QVariantList{0, 0, 0, 0, 0, 0});
    setAttribute(KPLNumberingStylePrefixAttributeName, QStringLiteral(""));
    setAttribute(KPLNumberingStylePostfixAttributeName, QStringLiteral(""));
    setAttribute(KPLNumberingStyleSeparatorAttributeName, QStringLiteral("."));
}

QList<qint64> KPLNumberingStyle::numberTypes() const
{
    QList<qint64> types;
    for (const QVariant &value : attribute(KPLNumberingStyleTypesAttributeName).toList())
        types.append(value.toLongLong());
    return types;
}

void KPLNumberingStyle::setNumberTypes(const QList<qint64> &types)
{
    // An empty list equals what numberTypes() returns when nothing is stored, so the validity test
    // lets an empty list still be written explicitly the first time.
    if (types == numberTypes() && attribute(KPLNumberingStyleTypesAttributeName).isValid())
        return;
    QVariantList values;
    for (qint64 type : types)
        values.append(type);
    // Both keys are views of one attribute, so both are announced around the single write. The did
    // calls come in reverse order to keep the pairs nested.
    willChangeValueForKey(QStringLiteral("numberTypes"));
    willChangeValueForKey(QStringLiteral("numberTypeDescriptors"));
    setStyleAttribute(KPLNumberingStyleTypesAttributeName, values);
    didChangeValueForKey(QStringLiteral("numberTypeDescriptors"));
    didChangeValueForKey(QStringLiteral("numberTypes"));
}

// Shared by the three text setters: key names the stored attribute, property the observed key, and
// the two differ in case for the same setting ("Prefix" and "prefix"). An empty value is still
// stored when the attribute is missing, because a missing attribute does not count as equal.
void KPLNumberingStyle::setStringAttribute(const QString &key, const QString &value,
                                           const char *property)
{
    const QVariant stored = attribute(key);
    if (stored.isValid() && stored.toString() == value)
        return;
    const QString name = QString::fromLatin1(property);
    willChangeValueForKey(name);
    setStyleAttribute(key, value);
    didChangeValueForKey(name);
}

void KPLNumberingStyle::setPrefix(const QString &prefix)
{
    setStringAttribute(KPLNumberingStylePrefixAttributeName, prefix, "prefix");
}

void KPLNumberingStyle::setPostfix(const QString &postfix)
{
    setStringAttribute(KPLNumberingStylePostfixAttributeName, postfix, "postfix");
}

void KPLNumberingStyle::setSeparator(const QString &separator)
{
    setStringAttribute(KPLNumberingStyleSeparatorAttributeName, separator, "separator");
}

// Rows are built afresh on each call, with rowIndex counting from 1: types 0 and 2 give rows (0,
// 1) and (2, 2). Changing a returned row leaves the style as it was until the rows are set again.
QVariantList KPLNumberingStyle::numberTypeDescriptors() const
{
    QVariantList rows;
    const QList<qint64> types = numberTypes();
    for (qsizetype i = 0; i < types.size(); ++i)
        rows.append(QVariantMap{{QStringLiteral("numberType"), types[i]},
                                {QStringLiteral("rowIndex"), qint64(i + 1)}});
    return rows;
}

// The order of the rows decides the level; rowIndex is ignored. A row without a numberType yields
// type 0.
void KPLNumberingStyle::setNumberTypeDescriptors(const QVariantList &descriptors)
{
    QList<qint64> types;
    for (const QVariant &row : descriptors)
        types.append(row.toMap().value(QStringLiteral("numberType")).toLongLong());
    setNumberTypes(types);
}

// Prefix and postfix are added even when no level is left. With decimal levels, prefix "(",
// postfix ")" and separator ".", the numbers 2 and 3 give "(2.3)".
QString KPLNumberingStyle::numberingStringForNumbers(const QVariantList &numbers) const
{
    const QList<qint64> types = numberTypes();
    QString text = prefix();
    qsizetype levels = numbers.size();
    // The first invalid or null entry ends the numbering, and later numbers are dropped: 1, null,
    // 3 gives just "1".
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        if (!numbers[i].isValid() || numbers[i].isNull()) {
            levels = i;
            break;
        }
    }
    const QString separator = this->separator();
    for (qsizetype i = 0; i < levels; ++i) {
        const QVariant &number = numbers[i];
        // Strings are ruled out by type, since QVariant reports them as convertible to an integer
        // whatever they contain.
        const bool isNumber = number.canConvert<qint64>() &&
                              number.userType() != QMetaType::QString &&
                              number.userType() != QMetaType::QVariantList &&
                              number.userType() != QMetaType::QVariantMap;
        // Levels beyond the stored types are decimal.
        const qint64 type = i < types.size() ? types[i] : QORNumberingDecimal;
        // A level that is not a number becomes empty text but keeps its separator, so 1, "x", 3
        // gives "1..3".
        const QString level =
            isNumber ? QORFoundation::numberToStringWithType(number, type) : QString();
        text += level;
        if (i + 1 < levels)
            text += separator;
    }
    return text + postfix();
}

// Formats with the first level's type, or decimal when no types are stored; the separator plays no
// part.
QString KPLNumberingStyle::numberingStringForNumber(qint64 number) const
{
    const QList<qint64> types = numberTypes();
    return prefix() +
           QORFoundation::numberToStringWithType(number,
                                                 types.isEmpty() ? QORNumberingDecimal : types[0]) +
           postfix();
}

// Equality is decided by attributes and substyles; an object that is not a generic style never
// matches.
bool KPLNumberingStyle::matchesObject(const platform::Object *object) const
{
    const auto *other = platform::cachedCast<const KPLGenericStyle>(object);
    return other && matchesAttributesAndSubstyles(*other);
}

QString KPLNumberingStyle::defaultModelChangeNotificationName() const
{
    return KPLNumberingStyleDidChangeNotificationName;
}

QSet<QString> KPLNumberingStyle::observableKeyPaths() const
{
    // Extends the base class's set, so observers of a numbering style also follow the generic
    // style's keys.
    QSet<QString> paths = KPLGenericStyle::observableKeyPaths();
    paths << QStringLiteral("prefix") << QStringLiteral("postfix") << QStringLiteral("separator")
          << QStringLiteral("numberTypes");
    return paths;
}

void KPLNumberingStyleManager::initForDocument(const KPLObjectPtr &document)
{
    KPLGenericStyleManager::initForDocument(document);
    // The same style object is added to the manager before it is made current.
    auto style = createForDocument<KPLNumberingStyle>(document);
    addStyle(style);
    setCurrentStyleIdenticalTo(style.get());
}

QString KPLNumberingStyleManager::managedStyleTypeName() const
{
    return localized(QStringLiteral("NumberingStyleTypeName"), QStringLiteral("KPLStyle"));
}

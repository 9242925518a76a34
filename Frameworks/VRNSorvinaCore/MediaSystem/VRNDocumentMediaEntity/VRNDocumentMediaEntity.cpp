/*
 * Backs one row of a media list, standing either for a medium or, once a shape representation is
 * set, for one frame that shows it. The text and state getters are worked out on each call from
 * the media proxy and that frame, which are read under m_lock. mediaProperties joins the proxy's
 * own properties with those of entityProperties and turns them into nested key/value nodes for
 * display. Some getters call others with the lock already taken, so m_lock has to be one that the
 * same thread can take again.
 */
#include "VRNDocumentMediaEntity.h"

#include "DocumentModel/KPLDoc/KPLDoc.h"
#include "DocumentModel/KPLPageContainer/KPLPageContainer.h"
#include "DocumentModel/KPLPageContainerRepresentation/KPLPageContainerRepresentation.h"
#include "DocumentModel/KPLPageLayoutManager/KPLPageLayoutManager.h"
#include "DocumentModel/KPLPageRepresentation/KPLPageRepresentation.h"
#include "DocumentModel/KPLShapeRepresentation/KPLShapeRepresentation.h"
#include "MediaSystem/VRNMediaProxy/VRNMediaProxy.h"
#include "VRNSorvinaCore.h"

#include "Foundation/TypeIdentifier.h"

#include <QLocale>

#include <algorithm>

// Setting a frame changes the form of mediaName, not just its content, hence the dependency on
// shapeRepresentation. warningLevel names only stateIcon because it is worked out from nothing
// else.
PLATFORM_DEFINE_CLASS(VRNDocumentMediaEntity, [](platform::Class &c) {
    c.addKeyPathsAffecting(QStringLiteral("mediaName"),
                           {QStringLiteral("representedObject.fileName"),
                            QStringLiteral("shapeRepresentation"),
                            QStringLiteral("representedObject.dataVersion")});
    c.addKeyPathsAffecting(QStringLiteral("stateIcon"),
                           {QStringLiteral("representedObject.mediaState"),
                            QStringLiteral("representedObject.mediaWarnings"),
                            QStringLiteral("representedObject.dataVersion")});
    c.addKeyPathsAffecting(QStringLiteral("warningLevel"), {QStringLiteral("stateIcon")});
    c.addKeyPathsAffecting(QStringLiteral("mediaProperties"),
                           {QStringLiteral("shapeRepresentation"),
                            QStringLiteral("representedObject.mediaProperties"),
                            QStringLiteral("representedObject.dataVersion")});
    c.addProperty(QStringLiteral("mediaName"), &VRNDocumentMediaEntity::mediaName);
    c.addProperty(QStringLiteral("pageString"), &VRNDocumentMediaEntity::pageString);
    c.addProperty(QStringLiteral("warningLevel"), &VRNDocumentMediaEntity::warningLevel);
    c.addProperty(QStringLiteral("mediaProperties"), &VRNDocumentMediaEntity::mediaProperties);
})

const QStringList VRNDocumentMediaEntityProperties = {
    QStringLiteral("PixelSize"),  QStringLiteral("PageIndex"),    QStringLiteral("LayerName"),
    QStringLiteral("ColorModel"), QStringLiteral("ColorProfile"), QStringLiteral("EffectiveDPI")};

namespace {

const QString KeyKey = QStringLiteral("key");
const QString ValueKey = QStringLiteral("value");
const QString ChildrenKey = QStringLiteral("children");
const QString ToolTipKey = QStringLiteral("toolTip");

enum class PropertyTree { Media, Entity, Image };

QString localizedKey(const QString &key, PropertyTree tree)
{
    switch (tree) {
    case PropertyTree::Media: {
        const QString name = VRNMediaProxy::presentablePropertyNameForKey(key);
        return name.isEmpty() ? key : name;
    }
    case PropertyTree::Entity:
        return VRNDocumentMediaEntity::localizedPropertyName(key);
    case PropertyTree::Image:
        return key;
    }
    return key;
}

QString plainString(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QDateTime)
        return QLocale().toString(value.toDateTime(), QLocale::ShortFormat);
    return value.toString();
}

// Builds one node a key, sorted by the raw key and not by the label shown. Maps become child nodes
// with an empty value, lists a single comma-separated text, and only plain values get a tool tip.
QVariantList propertyNodes(const QVariantMap &properties, PropertyTree tree)
{
    QStringList keys = properties.keys();
    std::sort(keys.begin(), keys.end());
    QVariantList nodes;
    for (const QString &key : keys) {
        const QVariant value = properties.value(key);
        QVariantMap node{{KeyKey, localizedKey(key, tree)}};
        if (value.metaType().id() == QMetaType::QVariantMap) {
            node.insert(ValueKey, QString());
            // A map nested in the entity tree takes its labels from the media names; the other
            // trees pass their own kind down.
            node.insert(ChildrenKey,
                        propertyNodes(value.toMap(),
                                      tree == PropertyTree::Entity ? PropertyTree::Media : tree));
        } else if (value.metaType().id() == QMetaType::QVariantList) {
            QStringList members;
            for (const QVariant &member : value.toList())
                members.append(plainString(member));
            node.insert(ValueKey, members.join(QStringLiteral(", ")));
        } else {
            QString text = plainString(value);
            // These formats depend on the tree as well as the key, so an image property of the
            // same name keeps its plain text. In an English locale a file size of 1536 reads 1.50
            // KiB (1,536).
            if (tree == PropertyTree::Media && key == VRNMediaPropertyFileSize)
                text =
                    QStringLiteral("%1 (%2)").arg(QLocale().formattedDataSize(value.toLongLong()),
                                                  QLocale().toString(value.toLongLong()));
            else if (tree == PropertyTree::Media && key == VRNMediaPropertyFileUTI)
                text = platform::TypeIdentifier::preferredFilenameExtension(value.toString());
            else if (tree == PropertyTree::Entity && value.canConvert<QSizeF>() &&
                     value.metaType().id() == QMetaType::QSizeF)
                text = QStringLiteral("%1 x %2")
                           .arg(qRound64(value.toSizeF().width()))
                           .arg(qRound64(value.toSizeF().height()));
            node.insert(ValueKey, text);
            node.insert(ToolTipKey, text);
        }
        nodes.append(node);
    }
    return nodes;
}

} // namespace

VRNDocumentMediaEntityPtr
VRNDocumentMediaEntity::treeNodeWithRepresentedObject(const std::shared_ptr<VRNMediaProxy> &proxy)
{
    auto entity = platform::create<VRNDocumentMediaEntity>();
    entity->m_proxy = proxy;
    return entity;
}

std::shared_ptr<KPLShapeRepresentation> VRNDocumentMediaEntity::shapeRepresentation() const
{
    std::lock_guard guard(m_lock);
    return m_frame;
}

void VRNDocumentMediaEntity::setShapeRepresentation(
    const std::shared_ptr<KPLShapeRepresentation> &frame)
{
    // Both notifications are sent outside the guarded block, so this method does not itself hold
    // m_lock while observers run and read the entity back.
    willChangeValueForKey(QStringLiteral("shapeRepresentation"));
    {
        std::lock_guard guard(m_lock);
        m_frame = frame;
    }
    didChangeValueForKey(QStringLiteral("shapeRepresentation"));
}

QString VRNDocumentMediaEntity::localizedPropertyName(const QString &key)
{
    return VRNSorvinaCore::localizedString(key, QStringLiteral("VRNDocumentMediaEntity"));
}

QString VRNDocumentMediaEntity::mediaName() const
{
    std::lock_guard guard(m_lock);
    const QString name = m_proxy ? m_proxy->fileName() : QString();
    if (m_frame)
        return name;
    // Without a frame the number of child nodes is added, so a medium with three children reads
    // like photo.tif (3).
    return QStringLiteral("%1 (%2)").arg(name).arg(m_children.size());
}

// Gives a short text for the place of the frame: its page number counted from 1, a master page's
// prefix or M and its number, C for the cover, a spread number in brackets when it is on no page,
// and ! when no place is found.
QString VRNDocumentMediaEntity::pageString() const
{
    std::lock_guard guard(m_lock);
    if (!m_frame)
        return QStringLiteral("!");
    const KPLPageLayoutManagerPtr manager =
        KPLPageLayoutManager::pageLayoutManagerOfObject(*m_frame);
    if (!manager)
        return QStringLiteral("!");
    KPLPageContainerRepresentationPtr spread;
    KPLPageContainerLayerRepresentationPtr layer;
    KPLPageRepresentationPtr page;
    manager->pageInfosForRepresentation(*m_frame, &spread, &layer, &page);
    const auto model = std::dynamic_pointer_cast<KPLDoc>(m_frame->documentModel());
    if (page) {
        const qint64 number = page->globalPageIndex() + 1;
        // The managers are compared before the plain number is used, since a master page's index
        // alone would read like that of a document page.
        if (model && manager == model->masterPageManager()) {
            const KPLPageContainerPtr master = spread ? spread->pageContainer() : nullptr;
            if (master && !master->prefix().isEmpty())
                return master->prefix();
            return QStringLiteral("M%1").arg(number);
        }
        if (model && manager == model->coverPageManager())
            return QStringLiteral("C");
        return QString::number(number);
    }
    // No page was found, but the frame may still belong to a spread: spread index 1 gives [2]. The
    // start value -1 keeps an index that was not filled in from being shown.
    qint64 spreadIndex = -1;
    if (manager->pageContainerRepresentationForObject(*m_frame, nullptr, &spreadIndex) &&
        spreadIndex >= 0)
        return QStringLiteral("[%1]").arg(spreadIndex + 1);
    return QStringLiteral("!");
}

VRNMediaEntityStateIcon VRNDocumentMediaEntity::stateIcon() const
{
    std::lock_guard guard(m_lock);
    if (!m_proxy)
        return VRNMediaEntityStateIcon::Caution;
    // Missing is tested before warnings, so a missing medium is reported as unavailable whatever
    // warnings it has.
    if (m_proxy->isMissing())
        return VRNMediaEntityStateIcon::Unavailable;
    if (m_proxy->mediaWarnings() != 0)
        return VRNMediaEntityStateIcon::PartiallyAvailable;
    return VRNMediaEntityStateIcon::Available;
}

int VRNDocumentMediaEntity::warningLevel() const
{
    switch (stateIcon()) {
    case VRNMediaEntityStateIcon::Unavailable:
        return 2;
    case VRNMediaEntityStateIcon::PartiallyAvailable:
        return 1;
    // Caution, the state without a proxy, gives 0 just as Available does.
    default:
        return 0;
    }
}

QVariantMap VRNDocumentMediaEntity::entityProperties() const
{
    std::lock_guard guard(m_lock);
    QVariantMap properties;
    // Needs a frame, so a node for the medium alone adds nothing from here to mediaProperties.
    if (!m_proxy || !m_frame)
        return properties;
    // Both sides must be positive, or no size is listed; propertyNodes prints the QSizeF as whole
    // numbers, such as 1920 x 1080.
    if (m_proxy->pixelWidth() > 0 && m_proxy->pixelHeight() > 0)
        properties.insert(QStringLiteral("PixelSize"),
                          QSizeF(m_proxy->pixelWidth(), m_proxy->pixelHeight()));
    properties.insert(QStringLiteral("PageIndex"), pageString());
    const QString model = m_proxy->colorModel();
    if (!model.isEmpty())
        properties.insert(QStringLiteral("ColorModel"), model);
    return properties;
}

QVariantList VRNDocumentMediaEntity::mediaProperties() const
{
    std::lock_guard guard(m_lock);
    if (!m_proxy)
        return {};
    QVariantMap media = m_proxy->mediaProperties();
    // take removes the image properties from the map, so they show only under the details node and
    // not a second time among the media properties; without them the map is empty and that node is
    // left out.
    const QVariantMap image = media.take(VRNMediaPropertyImageProperties).toMap();
    QVariantList nodes = propertyNodes(media, PropertyTree::Media);
    nodes += propertyNodes(entityProperties(), PropertyTree::Entity);
    const QVariantList imageNodes = propertyNodes(image, PropertyTree::Image);
    if (!imageNodes.isEmpty())
        nodes.append(QVariantMap{{KeyKey, localizedPropertyName(QStringLiteral("DetailsNode"))},
                                 {ValueKey, QString()},
                                 {ChildrenKey, imageNodes}});
    return nodes;
}

bool VRNDocumentMediaEntity::canUpdateEmbeddedMediaFromSource() const
{
    std::lock_guard guard(m_lock);
    return m_proxy &&
           (m_proxy->type() == VRNMediaProxyEmbeddedType ||
            m_proxy->type() == VRNMediaProxyInMemoryType) &&
           m_proxy->hasAccessibleBookmark();
}

bool VRNDocumentMediaEntity::updateEmbeddedMediaFromSource(platform::Error *error)
{
    // The lock is held for the whole update, so getters on other threads wait for it. The storage
    // type is checked only by canUpdateEmbeddedMediaFromSource, and the early false leaves error
    // untouched.
    std::lock_guard guard(m_lock);
    if (!m_proxy || !m_proxy->hasAccessibleBookmark())
        return false;
    return m_proxy->updateFileWrapperForBookmark(m_proxy->fileWrapper(), error);
}

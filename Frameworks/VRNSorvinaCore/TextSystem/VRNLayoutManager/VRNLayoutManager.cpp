#include "VRNLayoutManager.h"

#include "TextSystem/VRNATSTypesetter/VRNATSTypesetter.h"
#include "TextSystem/VRNGlyphGenerator/VRNGlyphGenerator.h"
#include "TextSystem/VRNTextContainer/VRNTextContainer.h"

#include "Foundation/VRNErrorTracker/VRNErrorTracker.h"

#include "Categories/MapTableExtensions.h"

#include "Text/TextStorage.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

using namespace platform;

PLATFORM_DEFINE_CLASS(VRNLayoutManager, [](Class &c) { c.setVersion(2); })

void VRNLayoutManager::init()
{
    Super::init();
    setTypesetter(std::make_shared<VRNATSTypesetter>());
    setGlyphGenerator(create<VRNGlyphGenerator>());
    setHyphenationFactor(0.9f);
    const QCoreApplication *application = QCoreApplication::instance();
    setBackgroundLayoutEnabled(application && QThread::currentThread() == application->thread());
}

void VRNLayoutManager::insertTextContainer(const TextContainerPtr &container, qint64 index)
{
    if (!std::dynamic_pointer_cast<VRNTextContainer>(container)) {
        VRN_REPORT_ERROR(container, &staticClass(),
                         QStringLiteral("text container to insert into layout manager is not of "
                                        "class VRNTextContainer"));
        return;
    }
    Super::insertTextContainer(container, index);
}

void VRNLayoutManager::removeTextContainerAtIndex(qint64 index)
{
    const auto &containers = textContainers();
    if (index < 0 || index >= qint64(containers.size()))
        return;
    if (!std::dynamic_pointer_cast<VRNTextContainer>(containers[std::size_t(index)])) {
        VRN_REPORT_ERROR(containers[std::size_t(index)], &staticClass(),
                         QStringLiteral("text container to remove from layout manager is not of "
                                        "class VRNTextContainer"));
        return;
    }
    Super::removeTextContainerAtIndex(index);
}

unsigned VRNLayoutManager::layoutOptions() const
{
    return Super::layoutOptions() & ~3u;
}

TextContainer *VRNLayoutManager::textContainerAtCharacterIndex(qint64 index, bool upstream,
                                                               bool avoidAdditionalLayout)
{
    const auto &containers = textContainers();
    if (!textStorage() || containers.empty())
        return nullptr;
    index = std::clamp<qint64>(index, 0, textStorage()->length());
    auto containerOf = [&](qint64 glyph) -> TextContainer * {
        if (!isValidGlyphIndex(glyph))
            return nullptr;
        if (avoidAdditionalLayout && glyph >= firstUnlaidGlyphIndex())
            return nullptr;
        return textContainerForGlyphAtIndex(glyph);
    };
    const Range characters = upstream && index > 0 ? Range(index - 1, 1) : Range(index, 0);
    const qint64 g = glyphRangeForCharacterRange(characters).location;
    TextContainer *container = nullptr;
    if (isValidGlyphIndex(g))
        container = containerOf(g);
    else if (!avoidAdditionalLayout || firstUnlaidCharacterIndex() >= textStorage()->length())
        container = extraLineFragmentTextContainer();
    if (!upstream && !container) {
        if (g == 0)
            container = containers.front().get();
        else if (index > 0)
            container = containerOf(glyphRangeForCharacterRange(Range(index - 1, 1)).location);
    }
    if (!container)
        container = g != 0 ? containerOf(g) : containers.back().get();
    return container;
}

ObjectPtr VRNLayoutManager::copyWithZone(void *, QORReferenceTable &refTable, QORCopySpec copySpec,
                                         QORCopySpec subCopySpec)
{
    const ObjectPtr me = self();
    if (const auto found = refTable.find(me); found != refTable.end())
        return found->second;
    if (copySpec == 1 || copySpec == 4) {
        QORFoundation::setObjectIfAbsent(refTable, me, me);
        return me;
    }
    auto copy = std::dynamic_pointer_cast<VRNLayoutManager>(objectClass().createInstance());
    copy->setHyphenationFactor(hyphenationFactor());
    QORFoundation::setObjectIfAbsent(refTable, ObjectPtr(copy), me);
    TextStorage *storage = textStorage();
    if (!storage)
        return copy;
    const ObjectPtr original = storage->self();
    std::shared_ptr<TextStorage> storageCopy;
    if (const auto found = refTable.find(original); found != refTable.end()) {
        storageCopy = std::dynamic_pointer_cast<TextStorage>(found->second);
    } else if (subCopySpec != 1 && subCopySpec != 4) {
        storageCopy =
            std::dynamic_pointer_cast<TextStorage>(storage->objectClass().createInstance());
        if (storageCopy) {
            storageCopy->setAttributedString(*storage);
            QORFoundation::setObjectIfAbsent(refTable, ObjectPtr(storageCopy), original);
        }
    }
    if (storageCopy)
        storageCopy->addLayoutManager(copy);
    else
        storage->addLayoutManager(copy);
    return copy;
}

QORCopySpec VRNLayoutManager::copySpec(QORCopySpec)
{
    return 3;
}

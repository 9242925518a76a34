#include "VRNArchivedPrintInfo.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Runtime/CachedCast.h"

PLATFORM_DEFINE_CLASS(VRNArchivedPrintInfo, [](platform::Class &c) { c.setVersion(1); })

namespace {
const QString PrintInfoKey = QStringLiteral("printInfo");
}

QByteArray VRNArchivedPrintInfo::archivedData(const platform::PrintInfo &printInfo)
{
    auto archived = platform::create<VRNArchivedPrintInfo>();
    archived->setPrintInfo(printInfo);
    return platform::KeyedArchiver::archivedData(archived);
}

std::optional<platform::PrintInfo> VRNArchivedPrintInfo::printInfoFromData(const QByteArray &data,
                                                                           platform::Error *error)
{
    const auto archived = platform::cachedPointerCast<VRNArchivedPrintInfo>(
        platform::KeyedUnarchiver::unarchivedObject(data, {&staticClass()}, error));
    if (!archived)
        return std::nullopt;
    return archived->printInfo();
}

void VRNArchivedPrintInfo::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    coder.encodeDictionary(m_printInfo.dictionary(), PrintInfoKey);
}

bool VRNArchivedPrintInfo::initWithCoder(platform::KeyedUnarchiver &coder)
{
    platform::PrintInfo printInfo;
    QVariantMap settings = coder.decodeDictionary(PrintInfoKey);
    // Turning the paper swaps its size, and a paper name sets the size of
    // that paper as turned: orientation first, then the size, then the name.
    // Settings of the wrong kind are left at their defaults.
    for (const QString &key :
         {platform::PrintOrientation, platform::PrintPaperSize, platform::PrintPaperName}) {
        if (settings.contains(key))
            printInfo.setValue(settings.take(key), key);
    }
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        printInfo.setValue(it.value(), it.key());
    m_printInfo = printInfo;
    return true;
}

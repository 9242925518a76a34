#pragma once

#include "Documents/PrintInfo.h"
#include "Foundation/Coding.h"
#include "Runtime/Error.h"
#include "Runtime/Object.h"

#include <optional>

// Print settings as an archivable object: the settings dictionary of a
// platform::PrintInfo under "printInfo". Used for the default print settings
// of new documents, which travel in the user defaults as a keyed archive.
class VRNArchivedPrintInfo : public platform::Object, public platform::Coding
{
    PLATFORM_OBJECT(VRNArchivedPrintInfo, platform::Object)

    VRNArchivedPrintInfo() = default;

    const platform::PrintInfo &printInfo() const { return m_printInfo; }
    void setPrintInfo(const platform::PrintInfo &printInfo) { m_printInfo = printInfo; }

    // A keyed archive with the settings under "root".
    static QByteArray archivedData(const platform::PrintInfo &printInfo);
    // The settings of such an archive; empty with the error for anything else
    // (this class is the only one the archive may name).
    static std::optional<platform::PrintInfo> printInfoFromData(const QByteArray &data,
                                                                platform::Error *error);

    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;

private:
    platform::PrintInfo m_printInfo;
};

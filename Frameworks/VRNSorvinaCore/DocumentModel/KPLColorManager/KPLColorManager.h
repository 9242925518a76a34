#pragma once

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLStyleManager/KPLGenericStyleManager.h"
#include "DocumentSystem/VRNKeyedArchiver/VRNKeyedUnarchiver.h"

class VRNSpotColorSpace;

// The manager of a document's colours of every kind. A new one holds the
// standard colours (transparent, CMYK white, black, registration, cyan,
// magenta, yellow; black current) and owns the registration colour space
// (attribute "regColorSpace", archived with it). Equal colours may stand in
// the list more than once.
//
// Look-ups that find or add a colour for a value (standardColor,
// colorWithNSColor) answer only a colour whose value equals the one asked
// for; the ordering of colours alone would take any colour of a space with
// as many components.
class KPLColorManager : public KPLGenericStyleManager, public VRNFinishDecoding
{
    PLATFORM_OBJECT(KPLColorManager, KPLGenericStyleManager)

    KPLColorManager() = default;

    void initForDocument(const KPLObjectPtr &document) override;

    QString managedStyleClassName() const override { return QStringLiteral("KPLColor"); }
    QString managedStyleTypeName() const override;
    bool allowsDoublettes() const override { return true; }

    std::shared_ptr<VRNSpotColorSpace> registrationColorSpace() const;
    void setRegistrationColorSpace(const std::shared_ptr<VRNSpotColorSpace> &space);

    // The listed colour equal to standard colour N, added when missing.
    KPLColorPtr standardColor(int index);
    KPLColorPtr colorWithColorSpace(const platform::ColorSpacePtr &space,
                                    const KPLColorComponents &components);
    KPLColorPtr colorWithNSColor(const platform::Color &color);
    // The first listed colour whose value equals the colour, else null.
    KPLColorPtr findColorWithNSColor(const platform::Color &color) const;
    KPLColorPtr findColorEqualTo(const KPLColor &color) const;
    KPLColorPtr findRegistrationColor() const;
    KPLColorPtr colorWithHint(const QString &hint) const;

    QList<KPLColorPtr> colorArrayOfListType(unsigned listType) const;
    // Null for all kinds (no filter).
    std::function<bool(const KPLColor &)> filterPredicateForListType(unsigned listType) const;
    static bool colorMatchesListType(const KPLColor &color, unsigned listType);

    // Registers the manager for every colour class name the registry has no
    // manager for yet.
    static void registerColorClassesForStyleManager(const KPLGenericStyleManagerPtr &manager,
                                                    KPLStyleManagerRegistry &registry);
    void registerAsDefaultInRegistry(KPLStyleManagerRegistry &registry) override;

    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    void finishDecodingWithCoder(VRNKeyedUnarchiver &coder) override;
    QORCopySpec copySpec(QORCopySpec spec) override { return (spec == 3 || spec == 5) ? 4 : spec; }

private:
    KPLColorPtr findOrAdd(const KPLColorPtr &color);
    void createRegistrationColorSpace();
};

#pragma once

#include "DocumentModel/KPLColor/KPLColor.h"

extern const QString KPLColorRepresentationLinkColor; // "KPLColorRepresentationLinkColor"

// A colour stop of a gradation: a link to a document colour, a position
// 0..1 and an emphasis, the point of the transition to the next stop where
// it is half-way (0.5 is linear). The stop keeps its colour's components in
// the last colour space asked for.
class KPLColorRepresentation : public KPLData,
                               public KPLGenericStyleUsageProtocol,
                               public KPLSubobjectObserver
{
    PLATFORM_OBJECT(KPLColorRepresentation, KPLData)

    KPLColorRepresentation() = default;
    ~KPLColorRepresentation() override;

    static std::shared_ptr<KPLColorRepresentation>
    colorRepresentationWithColor(const KPLColorPtr &color, double position = 0);
    void initWithColor(const KPLColorPtr &color);
    // Takes the current colour of the document's colour manager.
    void initForDocument(const KPLObjectPtr &document) override;
    void init() override;

    KPLColorPtr color() const;
    void setColor(const KPLColorPtr &color);
    double gradationColorPosition() const { return m_position; }
    void setGradationColorPosition(double position);
    double gradationEmphasis() const { return m_emphasis; }
    void setGradationEmphasis(double emphasis);

    // The colour's components converted into the space (cached per space).
    KPLColorComponents colorComponents(const platform::ColorSpacePtr &space);
    bool isEqual(const KPLColorRepresentation &other) const;
    int compareGradationColorPosition(const KPLColorRepresentation &other) const;

    bool allowSilentReplacementOfStyle(KPLGenericStyle *) override { return false; }
    bool shouldReplaceStyle(KPLGenericStyle *style, KPLGenericStyle *replacement) override;
    void replaceStyle(KPLGenericStyle *style, const KPLGenericStylePtr &replacement) override;

    QSet<QString> observableKeyPaths() const override;
    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override;
    void observableWasAdded(KPLObject *observable) override;
    void observableWillBeRemoved(KPLObject *observable) override;

    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;
    QORCopySpec copySpec(QORCopySpec spec) override { return spec == 4 ? 3 : spec; }

private:
    QSet<const KPLObject *> m_observed; // the colour while observed
    platform::ColorSpacePtr m_cachedSpace;
    double m_position = 0;
    double m_emphasis = 0.5;
    KPLColorComponents m_cachedComponents;
};
using KPLColorRepresentationPtr = std::shared_ptr<KPLColorRepresentation>;

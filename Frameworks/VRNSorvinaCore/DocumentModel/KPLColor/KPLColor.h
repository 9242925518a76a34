#pragma once

#include "DocumentModel/KPLGenericStyle/KPLGenericStyle.h"

#include "Graphics/Color.h"

class VRNSpotColor;
class KPLColor;
using KPLColorPtr = std::shared_ptr<KPLColor>;

extern const QString KPLColorHintAttributeKey;          // "KPLColorHintAttributeKey"
extern const QString KPLColorDidChangeNotificationName; // "KPLColorDidChangeNotification"

// Colour space models as colours report them.
enum KPLColorSpaceModel : int {
    KPLColorSpaceModelUnknown = -1,
    KPLColorSpaceModelGray = 0,
    KPLColorSpaceModelRGB = 1,
    KPLColorSpaceModelCMYK = 2,
    KPLColorSpaceModelLab = 3,
    KPLColorSpaceModelDeviceN = 4,
    KPLColorSpaceModelIndexed = 5,
    KPLColorSpaceModelPattern = 6,
};
int KPLColorSpaceModelOfSpace(const platform::ColorSpacePtr &space);
// The generic space of a model: grey, CMYK, and RGB for every other model.
platform::ColorSpacePtr KPLGenericColorSpaceForModel(int model);

// Five values 0..1, laid out by model: grey (white, alpha), RGB (red, green,
// blue, alpha), CMYK (cyan, magenta, yellow, black, alpha). Unused trailing
// values are 0.
struct KPLColorComponents
{
    double values[5] = {0, 0, 0, 0, 0};
    double &operator[](int i) { return values[i]; }
    double operator[](int i) const { return values[i]; }
    friend bool operator==(const KPLColorComponents &a, const KPLColorComponents &b)
    {
        for (int i = 0; i < 5; ++i) {
            if (a.values[i] != b.values[i])
                return false;
        }
        return true;
    }
};

// The colour list kinds (bit masks).
enum KPLColorListType : unsigned {
    KPLColorListProcessColors = 2,
    KPLColorListGradations = 4,
    KPLColorListRegistrationColors = 8,
    KPLColorListSpotColors = 0x10,
    KPLColorListAll = 30,
};

// The value a document colour wraps: a platform colour, or a spot colour
// (a tint of a named ink).
struct KPLColorValue
{
    platform::Color color;
    std::shared_ptr<VRNSpotColor> spot;

    bool isSpot() const { return bool(spot); }
    // What drawing sets: the spot colour's separation colour, or the colour.
    platform::Color drawingColor() const;
    friend bool operator==(const KPLColorValue &a, const KPLColorValue &b);
};

// A colour of a document: what fills, lines, text, shadows and colour stops
// link instead of holding a colour value, so that changing it in the
// document's colour list changes every use. It wraps one colour value and
// adds a name that may be generated from the components, the overprint flag
// and a hint. Edit flag 1 of the class: the colour value changed.
class KPLColor : public KPLGenericStyle
{
    PLATFORM_OBJECT(KPLColor, KPLGenericStyle)

    KPLColor() = default;

    // Standard colours: 0 transparent, 1 CMYK black, 2 CMYK white, 3 cyan,
    // 4 magenta, 5 yellow, 6 RGB black, 7 RGB white.
    static constexpr int StandardColorCount = 8;
    static KPLColorPtr createStandardColor(int index, const KPLObjectPtr &document);
    static KPLColorPtr createStandardColor(int index, const QString &name,
                                           const KPLObjectPtr &document);
    static KPLColorPtr createColorForDocument(const KPLObjectPtr &document);
    static KPLColorPtr createColor(const platform::ColorSpacePtr &space,
                                   const KPLColorComponents &components,
                                   const KPLObjectPtr &document);
    static KPLColorPtr createColorWithNSColor(const platform::Color &color,
                                              const KPLObjectPtr &document);

    // A new colour is RGB black, opaque, flags 0, not overprinting.
    void initForDocument(const KPLObjectPtr &document) override;

    // ---- The wrapped value
    const platform::Color &NSColorObject() const { return m_value.color; }
    // An invalid colour throws KPLOBJInvalArgException.
    void setNSColorObject(const platform::Color &color);
    const KPLColorValue &colorValue() const { return m_value; }
    // A null spot colour throws KPLOBJInvalArgException.
    void setSpotColorObject(const std::shared_ptr<VRNSpotColor> &spot);
    void setColorValue(const KPLColorValue &value);
    platform::ColorSpacePtr colorSpace() const;
    void setColorSpace(const platform::ColorSpacePtr &space);
    int colorSpaceModel() const;
    void setColorSpaceModel(int model);

    // ---- Components
    void getColorComponents(KPLColorComponents *components) const;
    void setColorComponents(const KPLColorComponents &components);
    KPLColorComponents setAlphaValueOfComponents(const KPLColorComponents &components,
                                                 double alpha) const;
    double componentValueAtIndex(int index) const;
    void setComponentValueAtIndex(double value, int index);
    double firstComponent() const { return componentValueAtIndex(0); }
    double secondComponent() const { return componentValueAtIndex(1); }
    double thirdComponent() const { return componentValueAtIndex(2); }
    double fourthComponent() const { return componentValueAtIndex(3); }
    void setFirstComponent(double v) { setComponentValueAtIndex(v, 0); }
    void setSecondComponent(double v) { setComponentValueAtIndex(v, 1); }
    void setThirdComponent(double v) { setComponentValueAtIndex(v, 2); }
    void setFourthComponent(double v) { setComponentValueAtIndex(v, 3); }
    bool componentAvailable(int count) const;
    bool alphaComponentAvailable() const;
    double alphaComponent() const;
    void setAlphaComponent(double alpha);
    virtual double opacity() const { return alphaComponent(); }
    virtual void setOpacity(double opacity) { setAlphaComponent(opacity); }
    bool isTransparent() const { return alphaComponent() == 0; }
    virtual bool isOpaque() const { return alphaComponent() == 1; }

    // ---- Kinds
    virtual bool isGradationColor() const { return count() > 1; }
    virtual bool isSpotColor() const { return false; }
    virtual bool isRegistrationColor() const { return false; }
    bool isStandardColor() const { return isMemberOf(staticClass()); }

    // ---- Flags, overprint, hint, naming
    quint64 colorFlags() const;
    void setColorFlags(quint64 flags);
    bool checkColorFlag(quint64 flag) const { return (colorFlags() & flag) != 0; }
    void changeColorFlag(quint64 flag, bool state);
    bool colorNameDefinedByColor() const { return checkColorFlag(1); }
    void setColorNameDefinedByColor(bool on) { changeColorFlag(1, on); }
    bool overprints() const { return m_overprints; }
    void setOverprints(bool overprints) { m_overprints = overprints; }
    QString hint() const { return attribute(KPLColorHintAttributeKey).toString(); }
    void setHint(const QString &hint);
    QString name() const override;
    virtual QString colorDescription() const;

    // ---- Matching and ordering
    int valueCompareWith(const KPLGenericStyle *style) const override;
    bool matchesObject(const platform::Object *object) const override;
    bool matchesColorValue(const KPLColorValue &value) const { return m_value == value; }

    // ---- Drawing: the colour becomes the current colour(s) of the
    // calling thread's graphics context.
    void set() const;
    void setFill() const;
    void setStroke() const;

    // ---- Editing and change
    void processEditing() override;
    QString defaultModelChangeNotificationName() const override;
    QSet<QString> observableKeyPaths() const override;
    QString stringTableForClass(const platform::Class &cls) const override;
    QString description() const override;

    void encodeWithCoder(platform::KeyedArchiver &coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver &coder) override;
    platform::ObjectPtr copyWithZone(void *zone, QORReferenceTable &refTable, QORCopySpec copySpec,
                                     QORCopySpec subCopySpec) override;
    QORCopySpec copySpec(QORCopySpec spec) override { return (spec == 3 || spec == 5) ? 4 : spec; }

protected:
    void refreshGeneratedName();

private:
    KPLColorValue m_value;
    quint64 m_flags = 0;
    mutable QString m_generatedName;
    bool m_overprints = false;
};

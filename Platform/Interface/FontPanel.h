#pragma once

#include "Runtime/Object.h"
#include "Text/AttributedString.h"
#include "Text/Font.h"

#include <QPointer>
#include <QStringList>

#include <cstdint>

class QWidget;

namespace platform {

// The application's one font panel: a floating panel listing the installed
// families, the faces of the chosen family and the sizes, and beside it the
// typography panel, which shows the OpenType features of the chosen face and
// sets the ligatures.
//
// The panel shows what the selection of the focused text holds
// (setPanelFont, or setSelectedAttributes). A choice of the user sends
// "changeFont:" (family, face, size) or "changeAttributes:" (typography)
// along the action chain with the panel as sender. The receiver asks
// convertFont() or convertAttributes() what each run of its selection
// becomes, so a run keeps what the user did not change: a new family keeps
// each run's size and the nearest weight, width and slant; a new size keeps
// each run's face.
//
// Main thread only; the panel lives until the process ends.
class FontPanel : public Object
{
    PLATFORM_OBJECT(FontPanel, Object)

    enum class Change { None, Family, Face, Size, Ligatures };

    // The standard sizes offered in the size list.
    static const QList<double> &standardSizes();

    FontPanel() = default;
    ~FontPanel() override;

    static std::shared_ptr<FontPanel> sharedFontPanel();

    // What the selection shows: its first font, and whether the selection
    // holds more than one. Sends nothing.
    void setPanelFont(const Font &font, bool isMultiple);
    // The same from the selection's attributes (font and ligatures).
    void setSelectedAttributes(const AttributeDictionary &attributes, bool isMultiple);
    const Font &panelFont() const { return m_font; }
    bool isMultiple() const { return m_multiple; }
    int ligatures() const { return m_ligatures; }

    // The user's last choice, and what it makes of a font or of a run's
    // attributes. A font the choice cannot convert (a family without faces,
    // a size that is not positive) comes back unchanged.
    Change lastChange() const { return m_change; }
    Font convertFont(const Font &font) const;
    AttributeDictionary convertAttributes(const AttributeDictionary &attributes) const;

    // The user's choices, as the panel's lists and buttons make them; each
    // sends its action. A family or face that is not installed, or a size
    // that is not positive and finite, is ignored.
    void chooseFamily(const QString &familyName);
    void chooseFace(const QString &postScriptName);
    void chooseSize(double pointSize);
    void chooseLigatures(int ligatures);

    void orderFront();
    void close();
    bool isVisible() const;

    // The font-trait choices of the menus (Bold, Italic): whether a face is
    // bold (weight 8 or more) or italic, and the face of its family nearest
    // to it with the trait added or taken away, at the same size. A family
    // without such a face gives the font back unchanged.
    static bool fontHasTrait(const Font &font, std::uint32_t trait);
    static Font convertFontTrait(const Font &font, std::uint32_t trait, bool add);

    // The typography panel.
    bool hasTypographyPanel() const { return true; }
    void orderFrontTypographyPanel();
    void toggleTypographyPanel();
    bool isTypographyPanelVisible() const;

    // The panels' widgets, for embedding and tests (made on first use).
    QWidget *panelWidget() const;
    QWidget *typographyWidget() const;

    // The OpenType layout features of a face (substitution and positioning
    // tags such as "liga" or "smcp"), sorted, each once; empty for no face.
    static QStringList featureTagsOfFont(const Font &font);
    // A readable name for a feature tag ("smcp": "Small Capitals"); the tag
    // itself when it has none.
    static QString featureName(const QString &tag);

private:
    struct Widgets;
    void send(Change change, const QString &action);
    void refreshWidgets();
    Widgets &widgets() const;

    Font m_font;
    bool m_multiple = false;
    int m_ligatures = 1;
    Change m_change = Change::None;
    QString m_chosenFamily;
    QString m_chosenFace;
    double m_chosenSize = 0;
    mutable std::unique_ptr<Widgets> m_widgets;
    bool m_refreshing = false;
};

} // namespace platform

/*
 * Runs the font panel and its typography window: it holds a current font, a ligature setting and
 * the latest choice, and shows them in Qt widgets built on first use. A click reaches one of the
 * choose methods, which updates that state and calls send; send records the kind of change,
 * refreshes the widgets and sends an action with the panel as sender. The receiver can then pass
 * its own fonts or attributes to convertFont or convertAttributes, which apply just the latest
 * change. Calls that set the selection refresh the widgets without sending an action.
 */
#include "Interface/FontPanel.h"

#include "Interface/Application.h"
#include "Text/FontManager.h"
#include "Text/TextAttributes.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDoubleValidator>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>

namespace platform {

PLATFORM_DEFINE_CLASS(FontPanel, [](Class &) {})

struct FontPanel::Widgets
{
    // Becomes null by itself when Qt destroys the window. The plain pointers below are owned by
    // one of the two windows and must not be used after that window is gone.
    QPointer<QWidget> panel;
    QListWidget *families = nullptr;
    QListWidget *faces = nullptr;
    QLineEdit *sizeField = nullptr;
    QListWidget *sizes = nullptr;
    QLabel *sample = nullptr;
    QPointer<QWidget> typography;
    QButtonGroup *ligatures = nullptr;
    QListWidget *features = nullptr;
    QLabel *featuresTitle = nullptr;
};

namespace {

// Where a face stands among the faces of its family.
struct FaceTraits
{
    // On the scale of FontManager's members. This code asks for 5 as the regular weight and 9 as
    // bold, and counts 8 and up as bold.
    int weight = 5;
    std::uint32_t traits = 0;
};

FaceTraits traitsOfFont(const Font &font)
{
    const QList<FontMember> members = FontManager::availableMembersOfFontFamily(font.familyName());
    for (const FontMember &member : members)
        if (member.postScriptName == font.postScriptName())
            return {member.weight, member.traits};
    // A face fontconfig does not list under its family: judge by its name.
    FaceTraits guess;
    // "Bold Italic" gives weight 9 with the italic trait. "SemiBold" also contains "Bold" and gets
    // 9. Width is not guessed.
    const QString style = font.styleName();
    if (style.contains(QLatin1String("Bold"), Qt::CaseInsensitive))
        guess.weight = 9;
    if (style.contains(QLatin1String("Italic"), Qt::CaseInsensitive) ||
        style.contains(QLatin1String("Oblique"), Qt::CaseInsensitive))
        guess.traits |= ItalicFontMask;
    return guess;
}

// The face of a family that comes nearest to the given weight, slant and
// width; an empty name for a family without faces.
QString nearestFace(const QString &familyName, const FaceTraits &wanted)
{
    constexpr std::uint32_t widthMask = NarrowFontMask | ExpandedFontMask | CondensedFontMask;
    QString best;
    int bestScore = 0;
    for (const FontMember &member : FontManager::availableMembersOfFontFamily(familyName)) {
        // Lower is nearer. One step of weight costs 4, a wrong slant 20 and a wrong width 10. For
        // a wanted bold italic (9), a regular italic of weight 5 scores 16 and beats an upright
        // bold at 20.
        int score = 4 * std::abs(member.weight - wanted.weight);
        if ((member.traits & ItalicFontMask) != (wanted.traits & ItalicFontMask))
            score += 20;
        if ((member.traits & widthMask) != (wanted.traits & widthMask))
            score += 10;
        // The empty check accepts the first face whatever its score. The strict comparison keeps
        // the earlier face on a tie, so the order of the member list matters.
        if (best.isEmpty() || score < bestScore) {
            best = member.postScriptName;
            bestScore = score;
        }
    }
    return best;
}

QString sizeText(double size)
{
    // Gives "12" for 12.0 and "10.5" for 10.5. The size rows store this same text, so a size is
    // found by comparing strings, not doubles.
    return QString::number(size, 'g', 6);
}

QStringList sortedFamilies()
{
    QStringList families = FontManager::availableFontFamilies();
    std::sort(families.begin(), families.end(), [](const QString &a, const QString &b) {
        // Names that differ just in case are ordered by the case-sensitive comparison, which keeps
        // the order the same from run to run.
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return families;
}

void selectRowWithData(QListWidget *list, const QString &value)
{
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->data(Qt::UserRole).toString() == value) {
            list->setCurrentRow(row);
            list->scrollToItem(list->item(row));
            return;
        }
    }
    // Nothing matched, as for size 15, which is not a standard one: the old row must not stay
    // current.
    list->setCurrentRow(-1);
}

} // namespace

FontPanel::~FontPanel()
{
    // The shared panel goes after the application object; its windows went
    // as Qt shut down (sharedFontPanel).
    if (QCoreApplication::instance() && m_widgets) {
        // The two windows have no parent widget to delete them. The pointers are null if a window
        // went earlier, and deleting null does nothing.
        delete m_widgets->panel.data();
        delete m_widgets->typography.data();
    }
}

std::shared_ptr<FontPanel> FontPanel::sharedFontPanel()
{
    static const std::shared_ptr<FontPanel> shared = [] {
        auto panel = create<FontPanel>();
        // The shared panel outlives the application object, and Qt leaves
        // windows still there when it shuts down to their owners: its
        // windows go as Qt shuts down, while they can still be destroyed.
        if (QCoreApplication::instance())
            qAddPostRoutine([] {
                // qAddPostRoutine takes a plain function, so the lambda can't capture the panel
                // and fetches it again. That is possible because the routine runs after the static
                // has been initialized.
                const auto &widgets = sharedFontPanel()->m_widgets;
                if (widgets) {
                    delete widgets->panel.data();
                    delete widgets->typography.data();
                }
            });
        return panel;
    }();
    return shared;
}

const QList<double> &FontPanel::standardSizes()
{
    static const QList<double> sizes{9, 10, 11, 12, 13, 14, 18, 24, 36, 48, 64, 72, 96, 144, 288};
    return sizes;
}

// --- what the selection shows

void FontPanel::setPanelFont(const Font &font, bool isMultiple)
{
    m_font = font;
    m_multiple = isMultiple;
    // Only the display follows: no action is sent, and the latest choice stays in force for
    // convertFont.
    refreshWidgets();
}

void FontPanel::setSelectedAttributes(const AttributeDictionary &attributes, bool isMultiple)
{
    // A missing attribute counts as 1, the default, and numbers outside the range are pulled in,
    // so 5 becomes 2. This must come before setPanelFont, whose refresh checks the button for
    // m_ligatures.
    m_ligatures = attributes.contains(LigatureAttributeName)
                      ? std::clamp(attributes.value(LigatureAttributeName).toInt(), 0, 2)
                      : 1;
    setPanelFont(attributes.value(FontAttributeName).value<Font>(), isMultiple);
}

// --- conversion

Font FontPanel::convertFont(const Font &font) const
{
    if (!font.isValid())
        return font;
    std::optional<Font> converted;
    // Applies the latest choice alone, so the other properties of each font survive: a size change
    // over mixed text keeps the families apart.
    switch (m_change) {
    case Change::Family: {
        // The face is searched anew for each font, by that font's own weight and slant. Bold text
        // therefore gets the bold face of the new family, where there is one, and regular text the
        // regular face.
        const QString face = nearestFace(m_chosenFamily, traitsOfFont(font));
        if (!face.isEmpty())
            converted = Font::withPostScriptName(face, font.pointSize());
        break;
    }
    case Change::Face:
        // A PostScript name identifies one complete face, so family, weight and slant are replaced
        // together and just the size is kept.
        converted = Font::withPostScriptName(m_chosenFace, font.pointSize());
        break;
    case Change::Size:
        converted = font.withSize(m_chosenSize);
        break;
    case Change::None:
    // Ligatures are not part of a font; convertAttributes handles them.
    case Change::Ligatures:
        break;
    }
    // Without a usable face the font comes back as it was, so a caller can pass its fonts through
    // without checking for failure.
    return converted ? *converted : font;
}

bool FontPanel::fontHasTrait(const Font &font, std::uint32_t trait)
{
    if (!font.isValid())
        return false;
    const FaceTraits traits = traitsOfFont(font);
    // Bold is read from the weight, not from the trait bits, to agree with convertFontTrait, which
    // asks for it by weight.
    if (trait == BoldFontMask)
        return traits.weight >= 8;
    return (traits.traits & trait) != 0;
}

Font FontPanel::convertFontTrait(const Font &font, std::uint32_t trait, bool add)
{
    if (!font.isValid() || fontHasTrait(font, trait) == add)
        return font;
    FaceTraits wanted = traitsOfFont(font);
    // The old weight is not remembered. A light face of weight 3 made bold asks for 9, and taking
    // bold away again asks for 5, not 3.
    if (trait == BoldFontMask)
        wanted.weight = add ? 9 : 5;
    else if (add)
        wanted.traits |= trait;
    else
        wanted.traits &= ~trait;
    // The other wanted traits still count, so adding bold to an italic prefers a bold italic: an
    // upright bold costs 20 more.
    const QString face = nearestFace(font.familyName(), wanted);
    if (face.isEmpty() || face == font.postScriptName())
        return font;
    const std::optional<Font> converted = Font::withPostScriptName(face, font.pointSize());
    // The nearest face may not have the trait either (a family without a
    // bold face): then nothing changes.
    if (!converted || fontHasTrait(*converted, trait) != add)
        return font;
    return *converted;
}

AttributeDictionary FontPanel::convertAttributes(const AttributeDictionary &attributes) const
{
    AttributeDictionary converted = attributes;
    // After a font choice the attributes come back unchanged, the font among them; convertFont
    // deals with that.
    if (m_change == Change::Ligatures) {
        if (m_ligatures == 1)
            converted.remove(LigatureAttributeName); // the text system's default
        else
            converted.insert(LigatureAttributeName, m_ligatures);
    }
    return converted;
}

// --- choices

void FontPanel::chooseFamily(const QString &familyName)
{
    // This face is for the panel's own font. The receiver's fonts are matched separately from
    // m_chosenFamily, which is why the family name is stored and not this face.
    const QString face = nearestFace(familyName, traitsOfFont(m_font));
    // A family without faces is ignored: the earlier choice stays and no action goes out.
    if (face.isEmpty())
        return;
    m_chosenFamily = familyName;
    const double size = m_font.isValid() ? m_font.pointSize() : 12.0;
    if (std::optional<Font> font = Font::withPostScriptName(face, size))
        m_font = *font;
    send(Change::Family, QStringLiteral("changeFont:"));
}

void FontPanel::chooseFace(const QString &postScriptName)
{
    const double size = m_font.isValid() ? m_font.pointSize() : 12.0;
    // The face is opened before anything is stored, so a name that fails leaves both the panel's
    // font and the earlier choice alone.
    const std::optional<Font> font = Font::withPostScriptName(postScriptName, size);
    if (!font)
        return;
    m_chosenFace = postScriptName;
    m_font = *font;
    send(Change::Face, QStringLiteral("changeFont:"));
}

void FontPanel::chooseSize(double pointSize)
{
    // Turns away zero, negative sizes, infinities and NaN before they can reach a font.
    if (!std::isfinite(pointSize) || pointSize <= 0)
        return;
    m_chosenSize = pointSize;
    // Without a valid font the panel has nothing to resize, but the size is stored and sent all
    // the same, so the receiver's fonts can still take it.
    if (m_font.isValid())
        if (std::optional<Font> font = m_font.withSize(pointSize))
            m_font = *font;
    send(Change::Size, QStringLiteral("changeFont:"));
}

void FontPanel::chooseLigatures(int ligatures)
{
    // 0, 1 and 2 are also the ids of the None, Standard and All buttons.
    m_ligatures = std::clamp(ligatures, 0, 2);
    send(Change::Ligatures, QStringLiteral("changeAttributes:"));
}

void FontPanel::send(Change change, const QString &action)
{
    // Must be set before the action goes out, because the receiver may call convertFont or
    // convertAttributes while sendAction is still running.
    m_change = change;
    // What the receiver converts is one whole font now: the selection no
    // longer holds several.
    m_multiple = false;
    refreshWidgets();
    if (auto *app = Application::instance())
        app->sendAction(action, nullptr, this);
}

// --- features

QStringList FontPanel::featureTagsOfFont(const Font &font)
{
    if (!font.isValid())
        return {};
    const QByteArray path = font.filePath().toLocal8Bit();
    hb_blob_t *blob = hb_blob_create_from_file_or_fail(path.constData());
    if (!blob)
        return {};
    hb_face_t *face = hb_face_create(blob, unsigned(font.faceIndex()));
    // The face holds its own reference to the blob, so this gives up just the local one; the file
    // data lives until hb_face_destroy.
    hb_blob_destroy(blob);
    QStringList tags;
    // Substitution and positioning features sit in separate tables, so both are read into one
    // list.
    for (hb_tag_t table : {HB_OT_TAG_GSUB, HB_OT_TAG_GPOS}) {
        unsigned offset = 0;
        hb_tag_t found[64];
        for (;;) {
            // Holds the room in the buffer going in and the number of tags written coming out, so
            // it is reset each round. With 70 tags the first round gives 64 and the second 6; the
            // offset then reaches 70 and the loop ends.
            unsigned count = 64;
            const unsigned total =
                hb_ot_layout_table_get_feature_tags(face, table, offset, &count, found);
            for (unsigned i = 0; i < count; ++i) {
                // hb_tag_to_string writes four characters and no terminating zero.
                char text[5] = {};
                hb_tag_to_string(found[i], text);
                const QString tag = QString::fromLatin1(text, 4);
                // The same tag can be listed several times, for different scripts and languages or
                // in both tables; it is shown once.
                if (!tags.contains(tag))
                    tags.append(tag);
            }
            offset += count;
            // The zero check ends the loop even if the total were never reached.
            if (count == 0 || offset >= total)
                break;
        }
    }
    hb_face_destroy(face);
    tags.sort();
    return tags;
}

QString FontPanel::featureName(const QString &tag)
{
    // Built on the first call, so the names stay in the language that was installed at that
    // moment.
    static const QHash<QString, QString> names{
        {QStringLiteral("aalt"), QObject::tr("Access All Alternates")},
        {QStringLiteral("c2sc"), QObject::tr("Capitals to Small Capitals")},
        {QStringLiteral("calt"), QObject::tr("Contextual Alternates")},
        {QStringLiteral("case"), QObject::tr("Case-Sensitive Forms")},
        {QStringLiteral("ccmp"), QObject::tr("Glyph Composition")},
        {QStringLiteral("clig"), QObject::tr("Contextual Ligatures")},
        {QStringLiteral("cpsp"), QObject::tr("Capital Spacing")},
        {QStringLiteral("dlig"), QObject::tr("Discretionary Ligatures")},
        {QStringLiteral("dnom"), QObject::tr("Denominators")},
        {QStringLiteral("fina"), QObject::tr("Final Forms")},
        {QStringLiteral("frac"), QObject::tr("Fractions")},
        {QStringLiteral("hlig"), QObject::tr("Historical Ligatures")},
        {QStringLiteral("init"), QObject::tr("Initial Forms")},
        {QStringLiteral("isol"), QObject::tr("Isolated Forms")},
        {QStringLiteral("kern"), QObject::tr("Kerning")},
        {QStringLiteral("liga"), QObject::tr("Standard Ligatures")},
        {QStringLiteral("lnum"), QObject::tr("Lining Figures")},
        {QStringLiteral("locl"), QObject::tr("Localized Forms")},
        {QStringLiteral("mark"), QObject::tr("Mark Positioning")},
        {QStringLiteral("medi"), QObject::tr("Medial Forms")},
        {QStringLiteral("mkmk"), QObject::tr("Mark to Mark Positioning")},
        {QStringLiteral("numr"), QObject::tr("Numerators")},
        {QStringLiteral("onum"), QObject::tr("Oldstyle Figures")},
        {QStringLiteral("ordn"), QObject::tr("Ordinals")},
        {QStringLiteral("pnum"), QObject::tr("Proportional Figures")},
        {QStringLiteral("salt"), QObject::tr("Stylistic Alternates")},
        {QStringLiteral("sinf"), QObject::tr("Scientific Inferiors")},
        {QStringLiteral("smcp"), QObject::tr("Small Capitals")},
        {QStringLiteral("subs"), QObject::tr("Subscript")},
        {QStringLiteral("sups"), QObject::tr("Superscript")},
        {QStringLiteral("swsh"), QObject::tr("Swash")},
        {QStringLiteral("tnum"), QObject::tr("Tabular Figures")},
        {QStringLiteral("zero"), QObject::tr("Slashed Zero")},
    };
    // The number loses its leading zero: "ss03" gives "Stylistic Set 3".
    if (tag.size() == 4 && tag.startsWith(QLatin1String("ss")) && tag.at(2).isDigit() &&
        tag.at(3).isDigit())
        return QObject::tr("Stylistic Set %1").arg(tag.mid(2).toInt());
    // An unknown tag comes back unchanged, and refreshWidgets uses that to tell that there is no
    // name.
    return names.value(tag, tag);
}

// --- the windows

FontPanel::Widgets &FontPanel::widgets() const
{
    if (!m_widgets)
        m_widgets = std::make_unique<Widgets>();
    Widgets &w = *m_widgets;
    // The windows are built once and reused. If Qt has destroyed the panel, the pointer is null
    // and building starts again.
    if (w.panel)
        return w;
    // Asking for a widget is const to callers, but the click handlers and the first refresh change
    // the panel.
    auto *self = const_cast<FontPanel *>(this);

    auto *panel = new QWidget(nullptr, Qt::Tool);
    panel->setObjectName(QStringLiteral("FontPanel"));
    panel->setWindowTitle(QObject::tr("Fonts"));
    auto *columns = new QHBoxLayout;
    // Adds one titled column, with the extra widget between title and list. A column with an extra
    // gets a quarter to a third of the stretch of the others: 1 against 3.
    auto column = [&](const QString &title, QWidget *content, QWidget *extra = nullptr) {
        auto *box = new QVBoxLayout;
        box->addWidget(new QLabel(title));
        if (extra)
            box->addWidget(extra);
        box->addWidget(content, 1);
        columns->addLayout(box, extra ? 1 : 3);
    };
    w.families = new QListWidget;
    w.families->setObjectName(QStringLiteral("families"));
    for (const QString &family : sortedFamilies()) {
        auto *item = new QListWidgetItem(family, w.families);
        // The handlers and selectRowWithData read this stored value, not the displayed text, so
        // the two may differ, as they do for faces.
        item->setData(Qt::UserRole, family);
    }
    w.faces = new QListWidget;
    w.faces->setObjectName(QStringLiteral("faces"));
    w.sizeField = new QLineEdit;
    w.sizeField->setObjectName(QStringLiteral("size"));
    // With a validator set, QLineEdit emits returnPressed just for acceptable input, here 0.1 to
    // 9999 with at most two decimals.
    w.sizeField->setValidator(new QDoubleValidator(0.1, 9999, 2, w.sizeField));
    w.sizes = new QListWidget;
    w.sizes->setObjectName(QStringLiteral("sizes"));
    for (double size : standardSizes()) {
        auto *item = new QListWidgetItem(sizeText(size), w.sizes);
        item->setData(Qt::UserRole, sizeText(size));
    }
    column(QObject::tr("Family"), w.families);
    column(QObject::tr("Typeface"), w.faces);
    column(QObject::tr("Size"), w.sizes, w.sizeField);
    auto *layout = new QVBoxLayout(panel);
    layout->addLayout(columns, 1);
    auto *bottom = new QHBoxLayout;
    w.sample = new QLabel;
    w.sample->setObjectName(QStringLiteral("sample"));
    bottom->addWidget(w.sample, 1);
    auto *typographyButton = new QPushButton(QObject::tr("Typography…"));
    typographyButton->setObjectName(QStringLiteral("typographyButton"));
    bottom->addWidget(typographyButton);
    layout->addLayout(bottom);
    panel->resize(560, 320);

    QObject::connect(w.families, &QListWidget::itemClicked, panel, [self](QListWidgetItem *item) {
        if (!self->m_refreshing)
            self->chooseFamily(item->data(Qt::UserRole).toString());
    });
    // The name is copied out of the item before chooseFace runs. That call refreshes the widgets,
    // which clears this list and deletes the clicked item.
    QObject::connect(w.faces, &QListWidget::itemClicked, panel, [self](QListWidgetItem *item) {
        if (!self->m_refreshing)
            self->chooseFace(item->data(Qt::UserRole).toString());
    });
    QObject::connect(w.sizes, &QListWidget::itemClicked, panel, [self](QListWidgetItem *item) {
        if (!self->m_refreshing)
            self->chooseSize(item->data(Qt::UserRole).toString().toDouble());
    });
    QObject::connect(w.sizeField, &QLineEdit::returnPressed, panel, [self] {
        bool ok = false;
        const double size = self->m_widgets->sizeField->text().toDouble(&ok);
        if (ok)
            self->chooseSize(size);
    });
    QObject::connect(typographyButton, &QPushButton::clicked, panel,
                     [self] { self->toggleTypographyPanel(); });
    w.panel = panel;

    auto *typography = new QWidget(nullptr, Qt::Tool);
    typography->setObjectName(QStringLiteral("TypographyPanel"));
    typography->setWindowTitle(QObject::tr("Typography"));
    auto *typeLayout = new QVBoxLayout(typography);
    auto *ligatureBox = new QGroupBox(QObject::tr("Ligatures"));
    auto *ligatureLayout = new QVBoxLayout(ligatureBox);
    w.ligatures = new QButtonGroup(typography);
    const QStringList choices{QObject::tr("None"), QObject::tr("Standard"), QObject::tr("All")};
    for (int i = 0; i < choices.size(); ++i) {
        auto *button = new QRadioButton(choices[i]);
        button->setObjectName(QStringLiteral("ligatures%1").arg(i));
        // The id is the ligature value itself, so idClicked passes it straight to chooseLigatures
        // and refreshWidgets finds the button by m_ligatures.
        w.ligatures->addButton(button, i);
        ligatureLayout->addWidget(button);
    }
    typeLayout->addWidget(ligatureBox);
    w.featuresTitle = new QLabel;
    typeLayout->addWidget(w.featuresTitle);
    w.features = new QListWidget;
    w.features->setObjectName(QStringLiteral("features"));
    // The features are listed for information; they can't be switched here.
    w.features->setSelectionMode(QAbstractItemView::NoSelection);
    typeLayout->addWidget(w.features, 1);
    typography->resize(260, 360);
    QObject::connect(w.ligatures, &QButtonGroup::idClicked, typography, [self](int id) {
        if (!self->m_refreshing)
            self->chooseLigatures(id);
    });
    w.typography = typography;

    // Has to wait until both windows exist: refreshWidgets gives up without a panel and also fills
    // the ligature buttons and the feature list.
    self->refreshWidgets();
    return w;
}

QWidget *FontPanel::panelWidget() const
{
    return widgets().panel;
}

QWidget *FontPanel::typographyWidget() const
{
    return widgets().typography;
}

void FontPanel::refreshWidgets()
{
    // Before the windows are built the state lives in the members alone; widgets() shows it when
    // it builds them.
    if (!m_widgets || !m_widgets->panel)
        return;
    Widgets &w = *m_widgets;
    // While this is set the click handlers do nothing, so filling the widgets can't be taken for a
    // choice and sent as an action.
    m_refreshing = true;
    const bool valid = m_font.isValid();
    selectRowWithData(w.families, valid ? m_font.familyName() : QString());
    w.faces->clear();
    if (valid) {
        for (const FontMember &member :
             FontManager::availableMembersOfFontFamily(m_font.familyName())) {
            auto *item = new QListWidgetItem(member.styleName, w.faces);
            item->setData(Qt::UserRole, member.postScriptName);
        }
    }
    // The rows must be rebuilt first, since the face can be found just among those of its own
    // family.
    selectRowWithData(w.faces, valid ? m_font.postScriptName() : QString());
    w.sizeField->setText(valid ? sizeText(m_font.pointSize()) : QString());
    selectRowWithData(w.sizes, valid ? sizeText(m_font.pointSize()) : QString());
    if (!valid)
        w.sample->setText(QString());
    else if (m_multiple)
        w.sample->setText(QObject::tr("Multiple fonts selected"));
    else
        w.sample->setText(
            QStringLiteral("%1 %2 – %3 pt")
                .arg(m_font.familyName(), m_font.styleName(), sizeText(m_font.pointSize())));
    if (QAbstractButton *button = w.ligatures->button(m_ligatures))
        button->setChecked(true);
    w.features->clear();
    // Opens the font file again at each refresh. A font that isn't valid gives an empty list.
    const QStringList tags = featureTagsOfFont(m_font);
    for (const QString &tag : tags) {
        const QString name = featureName(tag);
        // The list given to the constructor owns the item. A named tag shows as "Standard
        // Ligatures (liga)" and an unnamed one as the bare tag, without the spaces that pad short
        // tags to four characters.
        new QListWidgetItem(name == tag ? tag.trimmed()
                                        : QStringLiteral("%1 (%2)").arg(name, tag.trimmed()),
                            w.features);
    }
    w.featuresTitle->setText(tags.isEmpty() ? QObject::tr("No OpenType features")
                                            : QObject::tr("Features of this typeface:"));
    m_refreshing = false;
}

void FontPanel::orderFront()
{
    // Builds the windows on the first call. Raising matters when the panel is already shown but
    // lies behind another window.
    QWidget *panel = panelWidget();
    panel->show();
    panel->raise();
}

void FontPanel::close()
{
    // The windows are hidden, not destroyed, and none are built just to be closed. The font and
    // the latest choice are kept.
    if (m_widgets) {
        if (m_widgets->panel)
            m_widgets->panel->hide();
        if (m_widgets->typography)
            m_widgets->typography->hide();
    }
}

bool FontPanel::isVisible() const
{
    // Tests the pointers directly because panelWidget() would build the windows merely to answer.
    return m_widgets && m_widgets->panel && m_widgets->panel->isVisible();
}

void FontPanel::orderFrontTypographyPanel()
{
    QWidget *typography = typographyWidget();
    typography->show();
    typography->raise();
}

void FontPanel::toggleTypographyPanel()
{
    QWidget *typography = typographyWidget();
    if (typography->isVisible())
        typography->hide();
    else
        orderFrontTypographyPanel();
}

bool FontPanel::isTypographyPanelVisible() const
{
    return m_widgets && m_widgets->typography && m_widgets->typography->isVisible();
}

} // namespace platform

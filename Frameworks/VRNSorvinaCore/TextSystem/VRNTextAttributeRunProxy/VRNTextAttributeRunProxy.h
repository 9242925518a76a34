#pragma once

#include "ViewModels/VRNViewModelChild/VRNViewModelChild.h"

#include "Foundation/VRNAttributeRunDescriptor/VRNAttributeRunDescriptor.h"

#include <map>

class KPLColor;
class KPLColorManager;
class KPLGenericStyle;
class KPLGenericStyleRepresentation;
class KPLTextContainerViewSharing;
class VRNKPLColorViewModel;
class VRNKPLTextParagraphStyleViewModel;
class VRNKPLTextStyleViewModel;

// One run of uniform attributes of the selection being edited (or the
// typing attributes, range {NotFound, 0}), as inspectors and the text ruler
// see it. Reading a property reads the run's attributes as they were when
// the proxy was made; setting one changes the proxy's own copy and at once
// applies the change to the run's range through the current system text
// view, as one undoable text edit named after the attribute. Document
// colours and styles are offered as the document's own objects.
//
// The proxy owns its editing state (the sharing lists its proxies and each
// proxy owns the sharing); the cycle ends when the sharing empties its list,
// which it does on every selection change and when editing ends.
class VRNTextAttributeRunProxy : public VRNAttributeRunDescriptor
{
    PLATFORM_OBJECT(VRNTextAttributeRunProxy, VRNAttributeRunDescriptor)

    VRNTextAttributeRunProxy() = default;
    // Null sharing is a programming error (AssertionFailure).
    void initWithAttributes(const platform::AttributeDictionary &attributes,
                            const platform::Range &range,
                            const std::shared_ptr<KPLTextContainerViewSharing> &sharing);
    static std::shared_ptr<VRNTextAttributeRunProxy>
    proxyWithAttributes(const platform::AttributeDictionary &attributes,
                        const platform::Range &range,
                        const std::shared_ptr<KPLTextContainerViewSharing> &sharing);

    std::shared_ptr<KPLTextContainerViewSharing> sharedData() const { return m_sharing; }

    // Applies the change through the sharing's current text view: a font
    // change, a paragraph style change (the proxy's own paragraph style
    // representation is dropped first), or a change of the whole attribute
    // set; then names the undo step after the attribute.
    void didChangePropertyValueForName(const QString &attributeName, const QString &hint) override;
    // The values the text view asks for, run by run: the proxy's font
    // whatever font is given, a copy of the proxy's whole attributes, its
    // paragraph style.
    platform::Font convertFont(const platform::Font &font) const;
    platform::AttributeDictionary convertAttributes(const platform::AttributeDictionary &) const;
    platform::ParagraphStyle convertParagraphStyle(const platform::ParagraphStyle &style) const;

    // Blur radius 1.5, offset (2, -2), in the document's CMYK black when the
    // document has it.
    platform::TextShadow defaultShadow() const override;
    // The colour manager of the text's document, or null.
    std::shared_ptr<KPLColorManager> colorManager() const;

    // Document colours: the first document colour equal to the run's colour
    // of that kind (null without one); setting applies the colour's value.
    std::shared_ptr<KPLColor> foregroundDocumentColor() const;
    void setForegroundDocumentColor(const std::shared_ptr<KPLColor> &color);
    std::shared_ptr<KPLColor> backgroundDocumentColor() const;
    void setBackgroundDocumentColor(const std::shared_ptr<KPLColor> &color);
    std::shared_ptr<KPLColor> underlineDocumentColor() const;
    void setUnderlineDocumentColor(const std::shared_ptr<KPLColor> &color);
    std::shared_ptr<KPLColor> strikethroughDocumentColor() const;
    void setStrikethroughDocumentColor(const std::shared_ptr<KPLColor> &color);
    std::shared_ptr<KPLColor> strokeDocumentColor() const;
    void setStrokeDocumentColor(const std::shared_ptr<KPLColor> &color);
    std::shared_ptr<KPLColor> shadowDocumentColor() const;
    void setShadowDocumentColor(const std::shared_ptr<KPLColor> &color);

    // Document styles of the run; setting applies the style to the run's
    // range (the proxy's own attributes stay as they are).
    std::shared_ptr<KPLGenericStyle> documentTextStyle() const;
    void setDocumentTextStyle(const std::shared_ptr<KPLGenericStyle> &style);
    std::shared_ptr<KPLGenericStyle> documentParagraphStyle() const;
    void setDocumentParagraphStyle(const std::shared_ptr<KPLGenericStyle> &style);
    // The proxy's own representation attributes (the text is not changed).
    std::shared_ptr<KPLGenericStyleRepresentation> documentTextStyleRepresentation() const;
    void setDocumentTextStyleRepresentation(
        const std::shared_ptr<KPLGenericStyleRepresentation> &representation);
    std::shared_ptr<KPLGenericStyleRepresentation> documentParagraphStyleRepresentation() const;
    void setDocumentParagraphStyleRepresentation(
        const std::shared_ptr<KPLGenericStyleRepresentation> &representation);

    // View models of the run's document colours and styles, for inspectors
    // to bind to. The style view models are made with the proxy; a colour's
    // is made one run-loop turn after it is first asked for, and each is
    // made anew a turn after its colour or style became another object
    // (null, or the old one, until then).
    std::shared_ptr<VRNKPLColorViewModel> foregroundColorViewModel() const;
    std::shared_ptr<VRNKPLColorViewModel> backgroundColorViewModel() const;
    std::shared_ptr<VRNKPLColorViewModel> shadowColorViewModel() const;
    std::shared_ptr<VRNKPLColorViewModel> strokeColorViewModel() const;
    std::shared_ptr<VRNKPLColorViewModel> strikethroughColorViewModel() const;
    std::shared_ptr<VRNKPLColorViewModel> underlineColorViewModel() const;
    std::shared_ptr<VRNKPLTextStyleViewModel> documentTextStyleViewModel() const;
    std::shared_ptr<VRNKPLTextParagraphStyleViewModel> documentTextParagraphStyleViewModel() const;
    // The same by property name ("foregroundColorViewModel" ...).
    std::shared_ptr<VRNViewModel> viewModelNamed(const QString &key) const;

private:
    std::shared_ptr<KPLColor> documentColorMatching(const platform::Color &color) const;
    mutable std::map<QString, VRNViewModelChild> m_viewModels;

    std::shared_ptr<KPLTextContainerViewSharing> m_sharing;
};

using VRNTextAttributeRunProxyPtr = std::shared_ptr<VRNTextAttributeRunProxy>;

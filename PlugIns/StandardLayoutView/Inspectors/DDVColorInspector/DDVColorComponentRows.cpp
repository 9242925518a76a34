/*
 * Builds and updates the four rows of caption, slider and number field that edit a colour's
 * components, and fills the pop-up of colour spaces. build creates the controls and has to run
 * before showModel, showRow and showScales, which use them without a null test. Those three are
 * independent: one sets the fields' formats, one the visibility, one the slider tracks, so a
 * caller that changes the model calls each of them. Sliders and fields share the range 0 to 1;
 * only the formatter's multiplier turns it into per cent or 255.
 */
#include "DDVColorComponentRows.h"

#include "Inspectors/DDVInspectedValues/DDVStyleEditorControls.h"

#include "AppKit/Controls/VRNNumberField.h"
#include "AppKit/VRNColorScaleSlider/VRNColorScaleSlider.h"

#include "Interface/MenuItem.h"
#include "Interface/PopUpButton.h"
#include "Interface/TextField.h"
#include "Interface/View.h"

using namespace platform;

namespace {

const char *const componentValueKeys[] = {"firstComponent", "secondComponent", "thirdComponent",
                                          "fourthComponent"};
const char *const componentNameKeys[] = {
    "localizedFirstComponentName", "localizedSecondComponentName", "localizedThirdComponentName",
    "localizedFourthComponentName"};

// The scale types of sliders 1 to 4 for a colour-space model; -1 draws no
// scale (the slider's type is unsigned: anything above 12 draws none).
std::array<int, 4> componentScaleTypes(int model)
{
    switch (model) {
    case 0:
        return {0, -1, -1, -1};
    case 2:
        return {4, 5, 6, 12};
    default:
        return {1, 2, 3, -1};
    }
}

} // namespace

QString DDVColorComponentRows::valueKey(int index)
{
    return QString::fromLatin1(componentValueKeys[index]);
}

QString DDVColorComponentRows::nameKey(int index)
{
    return QString::fromLatin1(componentNameKeys[index]);
}

void DDVColorComponentRows::build(View &content, const Layout &layout)
{
    const double height = content.bounds().height();
    // Turns a distance from the top into the view's bottom-up coordinates: in a view 300 high, a
    // row 24 high with top 40 starts at y = 300 - 40 - 24 = 236.
    const auto at = [height](double x, double top, double width, double rowHeight) {
        return Rect(x, height - top - rowHeight, width, rowHeight);
    };
    for (std::size_t i = 0; i < 4; ++i) {
        const double top = layout.firstTop + double(i) * 30;
        captions[i] = ddveditor::label(at(16, top + 2, layout.captionWidth, 22), "", "");
        content.addSubview(captions[i]);
        sliders[i] = create<VRNColorScaleSlider>(at(layout.sliderX, top, layout.sliderWidth, 24));
        sliders[i]->setMinValue(0);
        sliders[i]->setMaxValue(1);
        content.addSubview(sliders[i]);
        fields[i] = create<VRNNumberField>(at(layout.fieldX, top, layout.fieldWidth, 24));
        content.addSubview(fields[i]);
    }
}

void DDVColorComponentRows::showModel(int model)
{
    const bool percent = model == 0 || model == 2;
    for (const auto &field : fields) {
        field->setFieldStyle(0);
        const auto formatter = field->numberFormatter();
        formatter->setMinimumFractionDigits(percent ? 2 : 0);
        formatter->setMaximumFractionDigits(percent ? 2 : 0);
        // The multiplier changes the text only, not the value: 0.2 reads as 20.00 per cent for
        // grey and CMYK and as 51 for RGB. The limits below are therefore given as 0 and 1, not as
        // 100 or 255.
        formatter->setMultiplier(percent ? 100.0 : 255.0);
        formatter->setMinimum(0.0);
        formatter->setMaximum(1.0);
        field->setNumberStyle(percent ? VRNNumberFormatter::PercentStyle
                                      : VRNNumberFormatter::PlainUnitStyle);
    }
}

void DDVColorComponentRows::showRow(int index, bool shown)
{
    const auto row = std::size_t(index);
    captions[row]->setHidden(!shown);
    sliders[row]->setHidden(!shown);
    fields[row]->setHidden(!shown);
}

void DDVColorComponentRows::showScales(const std::optional<Color> &color, int model)
{
    const std::array<int, 4> types =
        color ? componentScaleTypes(model) : std::array<int, 4>{-1, -1, -1, -1};
    for (std::size_t i = 0; i < 4; ++i) {
        sliders[i]->setColor(color);
        sliders[i]->setDrawsTrackAsColorScaleType(unsigned(types[i]));
        sliders[i]->redisplay();
    }
}

void ddvShowColorSpaceChoices(PopUpButton &popup, const std::vector<DDVColorSpaceChoice> &choices,
                              const ColorSpacePtr &space)
{
    popup.removeAllItems();
    for (std::size_t i = 0; i < choices.size(); ++i) {
        popup.addItemWithTitle(choices[i].name);
        // The tag holds the index into the choices, the same number that ddvIndexOfColorSpace
        // answers for the selection below.
        popup.itemAtIndex(int(i))->setTag(long(i));
    }
    popup.selectItemAtIndex(ddvIndexOfColorSpace(choices, space));
}

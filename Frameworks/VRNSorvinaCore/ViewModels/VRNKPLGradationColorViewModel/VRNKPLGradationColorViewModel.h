#pragma once

#include "ViewModels/VRNKPLColorViewModel/VRNKPLColorViewModel.h"
#include "ViewModels/VRNViewModelMirror/VRNViewModelMirror.h"

#include "Geometry/Rect.h"

class KPLColorRepresentation;
class KPLGradationColor;
class VRNKPLColorRepresentationViewModel;

// The change signal a colour swatch listens to: something a swatch shows
// has changed (a stop's colour, position or emphasis). No value goes with it.
extern const QString VRNNeedsUpdateOfVisualRepresentationsVPKey;

// The view model of a gradation colour: the colour's values, and its stops
// mirrored one to one in "colorRepresentationViewModels" (ordered by
// position, as the gradation keeps them). Adding and removing a stop is one
// undoable command each; the list follows the gradation's own notices.
// The gradation's swatch ("colorImage") is announced as changed whenever a
// stop changes how it looks.
class VRNKPLGradationColorViewModel : public VRNKPLColorViewModel
{
    PLATFORM_OBJECT(VRNKPLGradationColorViewModel, VRNKPLColorViewModel)

    VRNKPLGradationColorViewModel();
    ~VRNKPLGradationColorViewModel() override;

    void initWithStyle(const KPLGenericStylePtr &style) override;
    std::shared_ptr<KPLGradationColor> gradationColor() const;

    QList<std::shared_ptr<KPLColorRepresentation>> colorRepresentations() const;
    qint64 numberOfColorRepresentations() const;
    const QList<platform::ObjectPtr> &colorRepresentationViewModels() const
    {
        return m_stops.items();
    }
    std::shared_ptr<VRNKPLColorRepresentationViewModel>
    colorRepresentationViewModelAt(qsizetype index) const;
    VRNViewModelMirror &mutableArrayOfColorRepresentationViewModels() { return m_stops; }

    // One add-stop command (the stop goes to its place by position); false
    // with the error when the command failed, the gradation then unchanged.
    bool addColorRepresentation(const std::shared_ptr<KPLColorRepresentation> &stop,
                                platform::Error *error = nullptr);
    // One remove-stop command; false with the error without a stop there.
    bool removeColorRepresentationAtIndex(qint64 index, platform::Error *error = nullptr);
    // Removes the stop if the gradation holds that very stop; nothing (true)
    // otherwise.
    bool removeColorRepresentation(const KPLColorRepresentation *stop,
                                   platform::Error *error = nullptr);

    // Draws the gradation into the current context: axial at the angle for
    // type 0, radial otherwise.
    void drawGradationColorInRect(const platform::Rect &rect, quint64 drawingType,
                                  double angle) const;
    QImage colorImageWithSize(const platform::Size &size) const override;

    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override;

private:
    VRNViewModelMirror m_stops;
};

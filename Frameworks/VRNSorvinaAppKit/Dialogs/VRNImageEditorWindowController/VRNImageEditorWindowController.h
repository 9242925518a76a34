#pragma once

#include "Dialogs/VRNImageEditorWindowController/VRNHistogramWorker.h"

#include "Documents/WindowController.h"
#include "Foundation/NotificationCenter.h"

#include <QImage>
#include <QList>

#include <memory>

class VRNHistogramView;
class VRNMultiHandleSlider;

namespace platform {
class Button;
class Slider;
class UndoManager;
} // namespace platform

// The image adjustment panel, one per application: input levels and gamma
// on one three-handle slider ("black", "mid", "white"), exposure and
// saturation sliders, automatic enhancement and reset, and a live
// histogram of the picture as the screen shows it. It edits the image
// contents the inspector registry inspects, through their controllers:
// every change is the controllers' own undoable property command, so the
// panel keeps no model state.
//
// The histogram is computed off the main thread by a VRNHistogramWorker
// from a snapshot of the corrected picture taken here on the main thread;
// the result is published on the main thread. It shows only while exactly
// one image is inspected. Main thread.
class VRNImageEditorWindowController : public platform::WindowController
{
    PLATFORM_OBJECT(VRNImageEditorWindowController, platform::WindowController)

public:
    VRNImageEditorWindowController();
    ~VRNImageEditorWindowController() override;

    static std::shared_ptr<VRNImageEditorWindowController> sharedController();

    // The registry's inspected objects, kept when they are frame views of
    // valid image contents; the undo manager is the registry's.
    void updateUsingInspectorRegistry();
    // Frame views (or content views) in; the image contents' representation
    // controllers kept, in order.
    void inspectObjects(const QList<platform::ObjectPtr> &objects);
    const QList<platform::ObjectPtr> &inspectedObjects() const { return m_inspected; }
    platform::ObjectPtr controllerUsedForHistogram() const { return m_histogramSource; }
    std::shared_ptr<platform::UndoManager> undoManager() const { return m_undoManager.lock(); }
    // Undo and Redo in the panel act on the inspected document.
    std::shared_ptr<platform::UndoManager> windowWillReturnUndoManager(platform::Window &) override
    {
        return m_undoManager.lock();
    }

    // Takes the snapshot of the histogram source and schedules one
    // computation (a computation already scheduled takes the newest
    // snapshot after it).
    void updateHistogramImage();
    const QImage &histogramImage() const { return m_histogramImage; }
    const VRNHistogramWorker &histogramWorker() const { return m_worker; }
    // The corrected picture of a content representation controller, at most
    // 512 pixels on its longer side; null without one.
    static QImage screenPictureOfController(const platform::Object &controller);

    // Actions.
    void enhanceImage(platform::Object *sender);
    void resetFiltering(platform::Object *sender);
    void exposureChanged(platform::Object *sender);
    void saturationChanged(platform::Object *sender);
    // The levels slider's values (handle name to value): gamma, then levels.
    void levelsChanged(const QVariantMap &values);

    std::shared_ptr<VRNMultiHandleSlider> levelsSlider() const { return m_levels; }
    std::shared_ptr<platform::Slider> exposureSlider() const { return m_exposure; }
    std::shared_ptr<platform::Slider> saturationSlider() const { return m_saturation; }
    std::shared_ptr<VRNHistogramView> histogramView() const { return m_histogramView; }
    std::shared_ptr<platform::Button> enhanceButton() const { return m_enhance; }
    std::shared_ptr<platform::Button> resetButton() const { return m_reset; }

protected:
    void loadWindow() override;

private:
    void showValues();
    void setHistogramSource(const platform::ObjectPtr &controller);
    void writeToInspected(const QVariant &value, const QString &key);

    QList<platform::ObjectPtr> m_inspected;
    platform::ObjectPtr m_histogramSource;
    std::weak_ptr<platform::UndoManager> m_undoManager;
    QImage m_histogramImage;
    VRNHistogramWorker m_worker;
    std::shared_ptr<VRNHistogramView> m_histogramView;
    std::shared_ptr<VRNMultiHandleSlider> m_levels;
    std::shared_ptr<platform::Slider> m_exposure;
    std::shared_ptr<platform::Slider> m_saturation;
    std::shared_ptr<platform::Button> m_enhance;
    std::shared_ptr<platform::Button> m_reset;
    QList<platform::NotificationCenter::ObserverToken> m_observers;
    bool m_showingValues = false;
};

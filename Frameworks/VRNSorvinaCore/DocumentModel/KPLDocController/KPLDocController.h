#pragma once

#include "DocumentModel/KPLColor/KPLColor.h"
#include "DocumentModel/KPLController/KPLController.h"
#include "DocumentModel/KPLDoc/KPLDoc.h"

#include <functional>

class KPLDocController;

// Who shows the document (the document window's canvas): told when a change
// needs a redraw, when the sheets must be laid out again, and before a page
// sequence adds, removes or rearranges pages.
class KPLDocControllerDelegate
{
public:
    virtual ~KPLDocControllerDelegate() = default;
    virtual void documentViewModelNeedsDisplay(KPLDocController *controller) = 0;
    virtual void documentViewModelNeedsReimposing(KPLDocController *controller) = 0;
    virtual void documentViewModelPreparesForPageTransaction(KPLDocController *controller) = 0;
};

// The kinds of style-manager view models the controller keeps.
enum class KPLDocStyleManagerViewModelKind {
    Colors = 1,
    TextStyles = 2,
    TextParagraphStyles = 4,
    NumberingStyles = 8,
};

// The document view model: the one object through which views, dialogs and
// inspectors read and change the document-wide settings of a model root.
// Every property reads through to the model (nothing is cached but the four
// style-manager view models) and every change goes through one undoable
// set-property command on the model's document, never by setting the model
// directly. Properties are key-value observable through their dependencies
// on the model ("document.attributes", "document.printInfo", ...).
//
// Ownership: owned by its document (VRNDocument::documentViewModel); holds
// its model as controlled object; the delegate is held weakly. Main thread.
class KPLDocController : public KPLController, public KPLDocChangeReceiver
{
    PLATFORM_OBJECT(KPLDocController, KPLController)

    KPLDocController() = default;
    ~KPLDocController() override;

    // The inherited set-up, then the observation of the model.
    void initWithControlledObject(const KPLObjectPtr &object);

    std::shared_ptr<KPLDoc> document() const;
    void setDocument(const std::shared_ptr<KPLDoc> &document);

    std::shared_ptr<KPLDocControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<KPLDocControllerDelegate> &delegate)
    {
        m_delegate = delegate;
    }

    void transferValuesToView() override {}

    // ---- Pass-through properties (nil, NO or 0 without a document)
    platform::PrintInfo printInfo() const;
    void setPrintInfo(const platform::PrintInfo &printInfo);
    VRNPrintMarksInfo printMarksInfo() const;
    std::shared_ptr<KPLTextParagraphStyleManager> textParagraphStyleManager() const;
    QString documentDomainIdentifier() const;
    std::shared_ptr<KPLContentTypeRegistry> contentTypeRegistry() const;
    KPLContentTypePtr contentTypeForKey(const QString &typeIdentifier) const;
    KPLObjectPtr layoutPageManager() const;
    KPLObjectPtr masterPageManager() const;
    KPLObjectPtr coverPageManager() const;
    bool hasCover() const;
    qint64 documentTag() const;
    QVariantMap documentAttributes() const;
    void setDocumentAttributes(const QVariantMap &attributes);
    QString metadataTitle() const;
    void setMetadataTitle(const QString &title);
    QString metadataAuthor() const;
    void setMetadataAuthor(const QString &author);
    QString metadataComment() const;
    void setMetadataComment(const QString &comment);
    QDateTime metadataCreationDate() const;
    QDateTime metadataModificationDate() const;
    std::shared_ptr<KPLColor> registrationColor() const;

    // ---- Page settings (read-only)
    bool hasDoublePages() const { return attributeValue(KPLDoublePageAttributeName).toBool(); }
    bool hasRightFirstPage() const
    {
        return attributeValue(KPLRightFirstPageAttributeName).toBool();
    }
    quint64 numberOfDocumentColumns() const
    {
        return attributeValue(KPLDocColumnsAttributeName).toULongLong();
    }
    double documentColumnSpacing() const
    {
        return attributeValue(KPLDocColumnsDistanceAttributeName).toDouble();
    }
    double documentTopBorder() const
    {
        return attributeValue(KPLDocTopBorderAttributeName).toDouble();
    }
    double documentLeftBorder() const
    {
        return attributeValue(KPLDocLeftBorderAttributeName).toDouble();
    }
    double documentRightBorder() const
    {
        return attributeValue(KPLDocRightBorderAttributeName).toDouble();
    }
    double documentBottomBorder() const
    {
        return attributeValue(KPLDocBottomBorderAttributeName).toDouble();
    }

    // ---- Display, grid, guide and smart-guide settings: each setter runs a
    // set-property command on "attributes.<name>" (always a command).
    bool boolSetting(const QString &attribute) const { return attributeValue(attribute).toBool(); }
    quint64 unsignedSetting(const QString &attribute) const
    {
        return attributeValue(attribute).toULongLong();
    }
    void setBoolSetting(const QString &attribute, bool value);
    void setUnsignedSetting(const QString &attribute, quint64 value);
    void setDoubleSetting(const QString &attribute, double value);

    bool displayOverprint() const { return boolSetting(KPLDisplayOverprintAttributeName); }
    void setDisplayOverprint(bool on) { setBoolSetting(KPLDisplayOverprintAttributeName, on); }
    bool displayDocumentGrid() const { return boolSetting(KPLDisplayGridAttributeName); }
    void setDisplayDocumentGrid(bool on) { setBoolSetting(KPLDisplayGridAttributeName, on); }
    quint64 documentGridGUIColorType() const
    {
        return unsignedSetting(KPLGridGUIColorTypeAttributeName);
    }
    void setDocumentGridGUIColorType(quint64 type)
    {
        setUnsignedSetting(KPLGridGUIColorTypeAttributeName, type);
    }
    bool displayDocumentGridInFront() const
    {
        return boolSetting(KPLDisplayGridInFrontAttributeName);
    }
    void setDisplayDocumentGridInFront(bool on)
    {
        setBoolSetting(KPLDisplayGridInFrontAttributeName, on);
    }
    // Kept at single precision, as the grid stores it.
    double documentGridRectWidth() const
    {
        return double(float(attributeValue(KPLGridRectWidthAttributeName).toDouble()));
    }
    void setDocumentGridRectWidth(double width)
    {
        setDoubleSetting(KPLGridRectWidthAttributeName, width);
    }
    double documentGridRectHeight() const
    {
        return double(float(attributeValue(KPLGridRectHeightAttributeName).toDouble()));
    }
    void setDocumentGridRectHeight(double height)
    {
        setDoubleSetting(KPLGridRectHeightAttributeName, height);
    }
    quint64 documentGridHorSubRects() const
    {
        return unsignedSetting(KPLGridHorSubRectsAttributeName);
    }
    void setDocumentGridHorSubRects(quint64 count)
    {
        setUnsignedSetting(KPLGridHorSubRectsAttributeName, count);
    }
    quint64 documentGridVerSubRects() const
    {
        return unsignedSetting(KPLGridVerSubRectsAttributeName);
    }
    void setDocumentGridVerSubRects(quint64 count)
    {
        setUnsignedSetting(KPLGridVerSubRectsAttributeName, count);
    }
    bool snapToDocumentGrid() const { return boolSetting(KPLSnapToGridAttributeName); }
    void setSnapToDocumentGrid(bool on) { setBoolSetting(KPLSnapToGridAttributeName, on); }
    bool displayHelplines() const { return boolSetting(KPLDisplayHelplinesAttributeName); }
    void setDisplayHelplines(bool on) { setBoolSetting(KPLDisplayHelplinesAttributeName, on); }
    bool displayHelplinesInFront() const
    {
        return boolSetting(KPLDisplayHelplinesInFrontAttributeName);
    }
    void setDisplayHelplinesInFront(bool on)
    {
        setBoolSetting(KPLDisplayHelplinesInFrontAttributeName, on);
    }
    bool snapToHelplines() const { return boolSetting(KPLSnapToHelplinesAttributeName); }
    void setSnapToHelplines(bool on) { setBoolSetting(KPLSnapToHelplinesAttributeName, on); }
    quint64 helplineGUIColorType() const
    {
        return unsignedSetting(KPLHelplineGUIColorTypeAttributeName);
    }
    void setHelplineGUIColorType(quint64 type)
    {
        setUnsignedSetting(KPLHelplineGUIColorTypeAttributeName, type);
    }
    bool protectHelplines() const { return boolSetting(KPLProtectHelplinesAttributeName); }
    void setProtectHelplines(bool on) { setBoolSetting(KPLProtectHelplinesAttributeName, on); }
    quint64 pageHelplinesGUIColorType() const
    {
        return unsignedSetting(KPLPageHelplinesGUIColorTypeAttributeName);
    }
    void setPageHelplinesGUIColorType(quint64 type)
    {
        setUnsignedSetting(KPLPageHelplinesGUIColorTypeAttributeName, type);
    }
    quint64 columnHelplinesGUIColorType() const
    {
        return unsignedSetting(KPLColumnHelplinesGUIColorTypeAttributeName);
    }
    void setColumnHelplinesGUIColorType(quint64 type)
    {
        setUnsignedSetting(KPLColumnHelplinesGUIColorTypeAttributeName, type);
    }
    bool displayFrameHelplines() const
    {
        return boolSetting(KPLDisplayFrameHelplinesAttributeName);
    }
    void setDisplayFrameHelplines(bool on)
    {
        setBoolSetting(KPLDisplayFrameHelplinesAttributeName, on);
    }
    bool displaySmartGuides() const { return boolSetting(KPLShowSmartGuidesAttributeName); }
    void setDisplaySmartGuides(bool on) { setBoolSetting(KPLShowSmartGuidesAttributeName, on); }
    quint64 smartGuidesGUIColorType() const
    {
        return unsignedSetting(KPLSmartGuidesGUIColorTypeAttributeName);
    }
    void setSmartGuidesGUIColorType(quint64 type)
    {
        setUnsignedSetting(KPLSmartGuidesGUIColorTypeAttributeName, type);
    }
    quint64 smartGuidesOptions() const
    {
        return unsignedSetting(KPLSmartGuidesOptionsAttributeName);
    }
    void setSmartGuidesOptions(quint64 options)
    {
        setUnsignedSetting(KPLSmartGuidesOptionsAttributeName, options);
    }

    // ---- Style-manager view models. The first read after the manager
    // changed answers the old view model (null at first) and schedules one
    // rebuild in a later turn of the main run loop, announced as a change of
    // the property; reads before it runs schedule nothing more. The view
    // models are made by the factory their classes install.
    using ViewModelFactory = std::function<platform::ObjectPtr(
        KPLDocStyleManagerViewModelKind kind, const std::shared_ptr<KPLGenericStyleManager> &)>;
    static void setStyleManagerViewModelFactory(ViewModelFactory factory);
    platform::ObjectPtr colorManagerViewModel();
    platform::ObjectPtr textStyleManagerViewModel();
    platform::ObjectPtr textParagraphStyleManagerViewModel();
    platform::ObjectPtr numberingStyleManagerViewModel();
    platform::ObjectPtr styleManagerViewModel(KPLDocStyleManagerViewModelKind kind);

    // ---- The model's print settings
    // The print-settings key paths of the model; all of them ask for
    // reimposing except the two mark line widths, which ask for a redraw.
    static QSet<QString> printInfoKeyPaths();
    static QSet<QString> modelKeyPathsToObserve() { return printInfoKeyPaths(); }
    static QSet<QString> modelKeyPathsThatCauseReimposing() { return printInfoKeyPaths(); }

    // From the model root.
    void documentModelWillStartPageTransaction(KPLObject *model, KPLObject *manager) override;
    void documentModelNeedsReimposing(KPLObject *model, KPLObject *manager) override;

    // A set-property command on the document's document: none when the key
    // already holds the very value; a failure is logged.
    void setDocumentValue(const QVariant &value, const QString &key);
    void setDocumentValueForKeyPath(const QVariant &value, const QString &keyPath);

    void observeValueForKeyPath(const QString &keyPath, platform::Object *object,
                                const platform::KeyValueChange &change, void *context) override;

private:
    // What the read gives of the document, or the empty value without one.
    template <typename Read>
    auto fromDocument(Read read) const -> decltype(read(std::declval<KPLDoc &>()))
    {
        const auto document = this->document();
        return document ? read(*document) : decltype(read(*document))();
    }
    QVariant attributeValue(const QString &attribute) const;
    void beginModelObservation();
    void endModelObservation();
    bool processSetProperty(const QVariant &value, const QString &key, bool keyPath,
                            platform::Error *error);

    std::weak_ptr<KPLDocControllerDelegate> m_delegate;
    KPLDoc *m_observedDocument = nullptr;
    struct CachedViewModel
    {
        platform::ObjectPtr viewModel;
        std::weak_ptr<KPLGenericStyleManager> manager; // the one it was made for
    };
    QMap<int, CachedViewModel> m_viewModels;
    unsigned m_scheduledViewModelUpdates = 0;
};
